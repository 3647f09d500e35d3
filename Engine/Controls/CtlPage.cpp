#include "Engine/Controls/CtlPage.h"

#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"

#include <math.h>
#include <vector>

namespace {

// The page frame sizes its ancestor; the tab clicks on the press and sizes its parent.
constexpr uint32_t PAGE_ADD_STYLES = FRAME_STYLE_SIZE_ANCESTOR;
constexpr uint32_t TAB_STYLES = (uint32_t)CTL_BTN_STYLE_CLICK_ON_PRESS | FRAME_STYLE_SIZE_PARENT;
constexpr int32_t TAB_LAYER_BACK = -1;
constexpr int32_t TAB_LAYER_FRONT = 1;

struct CtlPageState {
    int32_t m_current = -1;
};

uint32_t ChildOf(uint32_t frameId, int32_t code) {
    return FrameGetChild(frameId, (uint32_t)code);
}

uint32_t TabOf(uint32_t frameId, int32_t pageCode) {
    return ChildOf(frameId, ~pageCode);
}

std::vector<uint32_t> Children(uint32_t frameId, bool tabs) {
    std::vector<uint32_t> ids;
    for (uint32_t child = FrameGetRelative(frameId, FRAME_RELATION_FIRST_CHILD, 0); child;
         child = FrameGetRelative(frameId, FRAME_RELATION_NEXT_SIBLING, child))
        if (CtlPageIsBtnCode((int32_t)FrameGetChildCode(child)) == tabs)
            ids.push_back(child);
    return ids;
}

bool IsSingleTab(uint32_t frameId, uint32_t style) {
    return (style & CTL_PAGE_STYLE_HIDE_SINGLE_TAB) && Children(frameId, true).size() < 2;
}

CtlPageMetrics GetMetrics(uint32_t frameId, bool singleTab) {
    CtlPageMetrics metrics = {};
    FrameSendMessage(frameId, CTL_PAGE_MSG_GET_METRICS, singleTab ? 1 : 0, (uintptr_t)&metrics);
    return metrics;
}

// Pushes the skin's proc (an empty class when it has none) and remembers where it went.
void PushSkin(uint32_t frameId, FrameProc proc) {
    FrameSetUserData(frameId, FrameSubclass(frameId, proc, 0));
}

void ReplaceSkin(uint32_t frameId, FrameProc proc) {
    FrameReplaceClass(frameId, (unsigned)FrameGetUserData(frameId), proc, 0);
}

void Select(const FrameMsgHdr& hdr, CtlPageState* state, int32_t pageCode, bool notify) {
    const uint32_t frameId = hdr.frameId;
    CTL_CHECK(!CtlPageIsBtnCode(pageCode), "!IsBtnCode(pageCode)");
    if (pageCode == state->m_current)
        return;
    const uint32_t page = ChildOf(frameId, pageCode);
    CTL_CHECK(page, "pageFrame");
    if (state->m_current != -1) {
        if (const uint32_t old = ChildOf(frameId, state->m_current))
            FrameShow(old, false);
        if (const uint32_t oldTab = TabOf(frameId, state->m_current)) {
            CtlBtnSetChecked(oldTab, 0);
            FrameSetLayer(oldTab, TAB_LAYER_BACK);
        }
    }
    FrameShow(page, true);
    if (const uint32_t tab = TabOf(frameId, pageCode)) {
        CtlBtnSetChecked(tab, 1);
        FrameSetLayer(tab, TAB_LAYER_FRONT);
    }
    FrameInvalidate(frameId);
    FrameInvalidateLayout(frameId);
    if (hdr.style & (CTL_PAGE_STYLE_FIT_PAGE_HEIGHT | CTL_PAGE_STYLE_FIT_PAGE_WIDTH))
        FrameUpdateLayout(frameId);
    state->m_current = pageCode;
    FrameBringToFront(page);
    if (notify)
        FrameNotify(frameId, CTL_PAGE_NOTIFY_SELECT, (uintptr_t)pageCode, 0);
}

uint32_t AddPage(const FrameMsgHdr& hdr, CtlPageState* state, const CtlPageItem& item) {
    const uint32_t frameId = hdr.frameId;
    CTL_CHECK(!CtlPageIsBtnCode(item.pageCode), "!IsBtnCode(item.code)");
    const uint32_t page = FrameCreate(frameId, item.pageStyles | PAGE_ADD_STYLES | FRAME_STYLE_HIDDEN,
                                      (uint32_t)item.pageCode, item.pageProc, item.pageParam, nullptr);
    const uint32_t tab = FrameCreate(frameId, TAB_STYLES, (uint32_t)~item.pageCode, CtlBtnProc, item.tabParam, nullptr);
    FrameSetLayer(tab, TAB_LAYER_BACK);

    const CtlPageMetrics metrics = GetMetrics(frameId, IsSingleTab(frameId, hdr.style));
    PushSkin(tab, metrics.tabProc);
    PushSkin(page, metrics.pageProc);

    const bool hideSingle = hdr.style & CTL_PAGE_STYLE_HIDE_SINGLE_TAB;
    if (state->m_current == -1) {
        Select(hdr, state, item.pageCode, false);
        if (hideSingle)
            FrameShow(tab, false);
    } else if (hideSingle) {
        for (uint32_t other : Children(frameId, false))
            if (other != page)
                ReplaceSkin(other, metrics.pageProc);
        for (uint32_t other : Children(frameId, true))
            if (other != tab) {
                ReplaceSkin(other, metrics.tabProc);
                FrameShow(other, true);
            }
    }
    FrameInvalidate(frameId);
    FrameInvalidateLayout(frameId);
    return page;
}

struct TabWidth {
    uint32_t id;
    float width;
};

// Cuts the widest tabs down step by step until the row fits the room or every tab shares
// it equally; the cap the tabs' widths are limited to.
float FitTabs(const std::vector<TabWidth>& tabs, float room, float gap) {
    float cap = INFINITY;
    const float n = (float)tabs.size();
    for (;;) {
        float total = 0, widest = 0;
        for (const TabWidth& tab : tabs) {
            const float width = fminf(tab.width, cap);
            total += gap + width;
            if (width < cap)
                widest = fmaxf(widest, width);
        }
        if (room >= total)
            return cap;
        // Nothing left below the cap (a room too small even for the gaps): the equal share
        // ends it, where trying the same cap again would never stop.
        if (widest < room / n || widest == 0)
            return room / n;
        cap = widest;
    }
}

void Layout(const FrameMsgHdr& hdr, const FrameLayoutMsg& msg) {
    const uint32_t frameId = hdr.frameId;
    const float w = msg.clientWidth, h = msg.clientHeight;
    const bool single = IsSingleTab(frameId, hdr.style);
    const CtlPageMetrics metrics = GetMetrics(frameId, single);
    float pageHeight = h;
    if (!single) {
        std::vector<TabWidth> tabs;
        for (uint32_t tab : Children(frameId, true))
            if (FrameIsShown(tab))
                tabs.push_back({tab, FrameMeasure(tab, {0, 0}).x});
        const bool wrap = hdr.style & CTL_PAGE_STYLE_WRAP_TABS;
        const float cap = wrap ? INFINITY : FitTabs(tabs, fmaxf(0, w - metrics.leftInset), metrics.tabGap);
        float x = metrics.leftInset;
        float rowTop = h;
        for (const TabWidth& tab : tabs) {
            const float width = fmaxf(fminf(tab.width, cap), metrics.minTabWidth);
            // A tab wider than the control still starts its row rather than leave one empty.
            if (wrap && x > metrics.leftInset && x + width + metrics.tabGap > w) {
                x = metrics.leftInset;
                rowTop -= metrics.rowHeight;
            }
            FrameSetRect(tab.id, {x, rowTop - metrics.rowHeight}, {width, metrics.rowHeight});
            x += width + metrics.tabGap;
        }
        pageHeight = fmaxf(0, rowTop - metrics.rowHeight - metrics.pageGap);
    }
    for (uint32_t page : Children(frameId, false)) {
        FrameSetRect(page, {0, 0}, {w, pageHeight});
        if (!FrameIsValid(frameId))
            return;
    }
    if (hdr.style & CTL_PAGE_STYLE_WRAP_TABS)
        FrameUpdateLayout(frameId);
}

void Measure(const FrameMsgHdr& hdr, const CtlPageState& state, const FrameMeasureMsg& msg) {
    const uint32_t frameId = hdr.frameId;
    Vec2 size = {0, 0}, current = {0, 0};
    for (uint32_t page : Children(frameId, false)) {
        const Vec2 s = FrameMeasure(page, {msg.width, msg.height});
        if (!FrameIsValid(frameId))
            return;
        size = {fmaxf(size.x, s.x), fmaxf(size.y, s.y)};
        if ((int32_t)FrameGetChildCode(page) == state.m_current)
            current = s;
    }
    if (hdr.style & CTL_PAGE_STYLE_FIT_PAGE_HEIGHT)
        size.y = current.y;
    if (hdr.style & CTL_PAGE_STYLE_FIT_PAGE_WIDTH)
        size.x = current.x;
    const bool single = IsSingleTab(frameId, hdr.style);
    const CtlPageMetrics metrics = GetMetrics(frameId, single);
    if (hdr.style & CTL_PAGE_STYLE_WRAP_TABS) {
        float lowest = INFINITY, highest = -INFINITY, tallest = 0;
        for (uint32_t tab : Children(frameId, true)) {
            if (!FrameIsShown(tab))
                continue;
            const FrameBox r = FrameGetFrameRect(tab);
            lowest = fminf(lowest, r.y0);
            highest = fmaxf(highest, r.y0);
            tallest = fmaxf(tallest, r.y1 - r.y0);
        }
        if (tallest > 0)
            size.y += metrics.rowHeight * floorf((highest - lowest) / tallest);
    }
    if (!single)
        size.y += metrics.rowHeight;
    *msg.size = size;
}

void OnChildNotify(const FrameMsgHdr& hdr, CtlPageState* state, const FrameNotification& n) {
    const int32_t code = (int32_t)n.childCode;
    if (!CtlPageIsBtnCode(code)) {
        if (n.code >= FRAME_NOTIFY_EX) {
            const CtlPageNotify notify = {code, n.code, n.data};
            FrameNotify(hdr.frameId, CTL_PAGE_NOTIFY_PAGE, (uintptr_t)&notify, 0);
        }
    } else if (n.code == CTL_BTN_NOTIFY_CLICKED) {
        Select(hdr, state, ~code, true);
    }
}

}  // namespace

uint32_t CtlPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE: {
        CTL_CHECK(!*hdr.param, "!obj");
        CtlPageState* state = new CtlPageState;
        *hdr.param = (uintptr_t)state;
        return 0;
    }
    case FRAME_MSG_DESTROY: {
        CtlPageState* state = (CtlPageState*)*hdr.param;
        CTL_CHECK(state, "obj");
        delete state;
        *hdr.param = 0;
        return 0;
    }
    default:
        break;
    }
    // The class-wide messages carry no param word.
    CtlPageState* state = hdr.param ? (CtlPageState*)*hdr.param : nullptr;
    if (!state)
        return FrameDefProc(hdr, wparam, lparam);
    switch (hdr.msgId) {
    case FRAME_MSG_CHILD_NOTIFY:
        OnChildNotify(hdr, state, *(const FrameNotification*)wparam);
        if (!FrameIsValid(frameId))
            return 0;
        break;
    case FRAME_MSG_LAYOUT:
        Layout(hdr, *(const FrameLayoutMsg*)wparam);
        return 0;
    case FRAME_MSG_MEASURE:
        Measure(hdr, *state, *(const FrameMeasureMsg*)wparam);
        return 0;
    case CTL_PAGE_MSG_ADD_PAGE: {
        CTL_CHECK(wparam, "item");
        const uint32_t page = AddPage(hdr, state, *(const CtlPageItem*)wparam);
        if (lparam)
            *(uint32_t*)lparam = page;
        return 0;
    }
    case CTL_PAGE_MSG_DISABLE_PAGE:
    case CTL_PAGE_MSG_ENABLE_PAGE: {
        const int32_t pageCode = (int32_t)wparam;
        CTL_CHECK(!CtlPageIsBtnCode(pageCode), "!IsBtnCode(pageCode)");
        if (const uint32_t tab = TabOf(frameId, pageCode))
            FrameEnable(tab, hdr.msgId == CTL_PAGE_MSG_ENABLE_PAGE);
        return 0;
    }
    case CTL_PAGE_MSG_GET_CURRENT:
        CTL_CHECK(lparam, "code");
        *(int32_t*)lparam = state->m_current;
        return 0;
    case CTL_PAGE_MSG_GET_PAGE_FRAME: {
        const int32_t code = (int32_t)wparam;
        CTL_CHECK(!CtlPageIsBtnCode(code), "!IsBtnCode(code)");
        CTL_CHECK(lparam, "itemFrame");
        *(uint32_t*)lparam = ChildOf(frameId, code);
        return 0;
    }
    case CTL_PAGE_MSG_GET_PAGE_CODE: {
        const int32_t btnCode = (int32_t)wparam;
        CTL_CHECK(CtlPageIsBtnCode(btnCode), "IsBtnCode(btnCode)");
        CTL_CHECK(lparam, "pageCode");
        *(int32_t*)lparam = ~btnCode;
        return 0;
    }
    case CTL_PAGE_MSG_IS_PAGE_ENABLED: {
        const int32_t pageCode = (int32_t)wparam;
        CTL_CHECK(!CtlPageIsBtnCode(pageCode), "!IsBtnCode(pageCode)");
        CTL_CHECK(lparam, "isEnabled");
        const uint32_t tab = TabOf(frameId, pageCode);
        CTL_CHECK(tab, "btnFrame");
        *(int32_t*)lparam = FrameIsEnabled(tab) ? 1 : 0;
        return 0;
    }
    case CTL_PAGE_MSG_SELECT:
        Select(hdr, state, (int32_t)wparam, false);
        return 0;
    case CTL_PAGE_MSG_GET_METRICS:
        CTL_CHECK(lparam, "metrics");
        *(CtlPageMetrics*)lparam = {nullptr, nullptr, 0, 1, 0, 20, 0};
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t CtlPageAddPage(uint32_t frameId, uintptr_t tabParam, uint32_t pageStyles, int32_t pageCode,
                        FrameProc pageProc, uintptr_t pageParam) {
    const CtlPageItem item = {tabParam, pageStyles, pageCode, pageProc, pageParam};
    uint32_t page = 0;
    FrameSendMessage(frameId, CTL_PAGE_MSG_ADD_PAGE, (uintptr_t)&item, (uintptr_t)&page);
    return page;
}

uint32_t CtlPageGetPageFrame(uint32_t frameId, int32_t pageCode) {
    uint32_t page = 0;
    FrameSendMessage(frameId, CTL_PAGE_MSG_GET_PAGE_FRAME, (uintptr_t)pageCode, (uintptr_t)&page);
    return page;
}

int32_t CtlPageGetPageCode(uint32_t frameId, int32_t btnCode) {
    int32_t pageCode = -1;
    FrameSendMessage(frameId, CTL_PAGE_MSG_GET_PAGE_CODE, (uintptr_t)btnCode, (uintptr_t)&pageCode);
    return pageCode;
}

bool CtlPageIsPageEnabled(uint32_t frameId, int32_t pageCode) {
    int32_t enabled = 0;
    FrameSendMessage(frameId, CTL_PAGE_MSG_IS_PAGE_ENABLED, (uintptr_t)pageCode, (uintptr_t)&enabled);
    return enabled != 0;
}
