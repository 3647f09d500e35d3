#include "Engine/Controls/CtlView.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlUtils.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTouch.h"

#include <algorithm>
#include <math.h>

namespace {

constexpr uint32_t SIZE_STYLES = FRAME_STYLE_SIZE_PARENT | FRAME_STYLE_SIZE_ANCESTOR;
constexpr uint32_t HSCROLL_STYLES = (uint32_t)CTL_SCROLL_STYLE_HORIZONTAL | (uint32_t)FRAME_STYLE_SIZE_PARENT;
constexpr uint32_t VSCROLL_STYLES = FRAME_STYLE_SIZE_PARENT;
constexpr uint32_t HEADER_MARGINS = FrameMargins::TOP | FrameMargins::FILL_H | FrameMargins::CONSUME_V;
constexpr float BAR_GAP = 4;
constexpr int32_t DEFAULT_WHEEL_STEP = 32;
constexpr float WHEEL_NOTCH = 120;
// A drag scrolls along an axis once its first move points this much along it.
constexpr float DRAG_AXIS_SHARE = 0.7f;
// Start distance 1, band 3 to 6 inches, scale 0.1 to 0.2 inch, in inches.
constexpr CtlViewSettings DEFAULT_SETTINGS = {1, 3, 0.1f, 6, 0.2f, 1};
// Class flag bit 0 of the view: bars float over the content.
constexpr uint32_t VIEW_FLAG_OVERLAY_BARS = 0x1;

struct CScrollView {
    int32_t m_wheelStep = DEFAULT_WHEEL_STEP;
    uint32_t m_frame = 0;
    int32_t m_showScrollBars = 1;
    int32_t m_overlayScrollBars = 0;
    CtlWheelAccumulator m_wheel;
    CtlTouchDrag m_drag = {};
    int32_t m_touchId = -1;
    // The page's size after the last layout, for the page-changed notify.
    Vec2 m_pageSize = {0, 0};
};

CScrollView* State(const FrameMsgHdr& hdr) {
    CScrollView* view = (CScrollView*)*hdr.param;
    CTL_CHECK(view, "ptr");
    return view;
}

uint32_t Clip(uint32_t viewId) {
    return FrameGetChild(viewId, CTL_VIEW_CHILD_CLIP);
}

uint32_t Page(uint32_t viewId) {
    const uint32_t clip = Clip(viewId);
    return clip ? FrameGetChild(clip, 0) : 0;
}

// The clip frame passes its page's control notifies on as its own.
uint32_t ClipProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code >= FRAME_NOTIFY_EX) {
            FrameNotify(hdr.frameId, n.code, n.data, n.param);
            return 0;
        }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

CtlViewScrollData ScrollData(uint32_t barId) {
    CtlViewScrollData data = {0, 0, 0, 0};
    if (!barId)
        return data;
    CtlScrollRange range = {0, 0};
    FrameSendMessage(barId, CTL_SCROLL_MSG_GET_SIZE, 0, (uintptr_t)&data.size);
    FrameSendMessage(barId, CTL_SCROLL_MSG_GET_RANGE, 0, (uintptr_t)&range);
    FrameSendMessage(barId, CTL_SCROLL_MSG_GET_POS, 0, (uintptr_t)&data.pos);
    data.min = range.min;
    data.max = range.max;
    return data;
}

int32_t BarPos(uint32_t barId) {
    int32_t pos = 0;
    if (barId)
        FrameSendMessage(barId, CTL_SCROLL_MSG_GET_POS, 0, (uintptr_t)&pos);
    return pos;
}

void UpdateOffset(uint32_t viewId) {
    const uint32_t clip = Clip(viewId);
    if (!clip)
        return;
    const int32_t h = BarPos(FrameGetChild(viewId, CTL_VIEW_CHILD_HSCROLL));
    const int32_t v = BarPos(FrameGetChild(viewId, CTL_VIEW_CHILD_VSCROLL));
    FrameSetOffset(clip, {(float)-h, (float)v});
}

void CreatePage(uint32_t viewId, const CtlViewFrameDesc& desc) {
    const uint32_t clip = Clip(viewId);
    FrameDestroyChildren(clip);
    FrameCreate(clip, desc.styles | SIZE_STYLES, 0, desc.proc, desc.createParam, nullptr);
    FrameInvalidateLayout(viewId);
}

bool RectsDiffer(const FrameBox& a, const FrameBox& b) {
    return fabsf(a.x0 - b.x0) >= FRAME_RECT_TOLERANCE || fabsf(a.y0 - b.y0) >= FRAME_RECT_TOLERANCE ||
           fabsf(a.x1 - b.x1) >= FRAME_RECT_TOLERANCE || fabsf(a.y1 - b.y1) >= FRAME_RECT_TOLERANCE;
}

// Makes the bar of the child code when missing, with the skin's proc on top, shows it as
// the view says and docks it at its edge; the room loses the bar and the gap beside it.
void PlaceBar(CScrollView* view, uint32_t childCode, uint32_t styles, FrameProc skin, uint32_t margins,
              uint32_t edge, FrameBox* room) {
    const uint32_t viewId = view->m_frame;
    uint32_t bar = FrameGetChild(viewId, childCode);
    if (!bar) {
        bar = FrameCreate(viewId, styles, childCode, CtlScrollProc, 0, nullptr);
        if (skin)
            FrameSubclass(bar, skin, 0);
    }
    FrameShow(bar, view->m_showScrollBars != 0);
    FrameSetMargins(bar, margins | edge, room, nullptr);
    FrameMarginsApplyEdge(BAR_GAP, edge, room);
}

void DestroyBar(uint32_t viewId, uint32_t childCode) {
    if (const uint32_t bar = FrameGetChild(viewId, childCode))
        FrameDestroy(bar);
}

void Layout(const FrameMsgHdr& hdr, CScrollView* view, const FrameLayoutMsg& msg) {
    const uint32_t viewId = hdr.frameId;
    const uint32_t page = Page(viewId);
    if (!page)
        return;
    const uint32_t style = hdr.style;
    const bool allowV = style & (CTL_VIEW_STYLE_SCROLL_ON_LEFT | CTL_VIEW_STYLE_SCROLL_ON_RIGHT);
    const bool allowH = style & (CTL_VIEW_STYLE_SCROLL_ON_BOTTOM | CTL_VIEW_STYLE_SCROLL_ON_TOP);
    const bool always = style & CTL_VIEW_STYLE_SCROLL_ALWAYS;

    FrameBox room = {0, 0, msg.clientWidth, msg.clientHeight};
    const uint32_t header = FrameGetChild(viewId, CTL_VIEW_CHILD_HEADER);
    const bool headerShown = header && FrameIsShown(header);
    if (headerShown) {
        Vec2 occupied = {0, 0};
        FrameMarginsAddOccupied(header, HEADER_MARGINS, &room, &occupied, nullptr);
    }
    const FrameBox measuredRoom = room;
    Vec2 pageSize = FrameMeasure(page, {allowH ? 0 : room.x1 - room.x0, allowV ? 0 : room.y1 - room.y0});
    if (!FrameIsValid(viewId))
        return;

    FrameProc skin = nullptr;
    FrameSendMessage(viewId, CTL_VIEW_MSG_GET_SCROLL_PROC, 0, (uintptr_t)&skin);
    const uint32_t consumeH = view->m_overlayScrollBars ? 0 : (uint32_t)FrameMargins::CONSUME_H;
    const uint32_t consumeV = view->m_overlayScrollBars ? 0 : (uint32_t)FrameMargins::CONSUME_V;

    if (allowV && (always || room.y1 - room.y0 + FRAME_RECT_TOLERANCE < pageSize.y))
        PlaceBar(view, CTL_VIEW_CHILD_VSCROLL, VSCROLL_STYLES, skin, FrameMargins::FILL_V | consumeH,
                 style & CTL_VIEW_STYLE_SCROLL_ON_LEFT ? FrameMargins::LEFT : FrameMargins::RIGHT, &room);
    else
        DestroyBar(viewId, CTL_VIEW_CHILD_VSCROLL);
    if (allowH && (always || room.x1 - room.x0 + FRAME_RECT_TOLERANCE < pageSize.x))
        PlaceBar(view, CTL_VIEW_CHILD_HSCROLL, HSCROLL_STYLES, skin, FrameMargins::FILL_H | consumeV,
                 style & CTL_VIEW_STYLE_SCROLL_ON_BOTTOM ? FrameMargins::BOTTOM : FrameMargins::TOP, &room);
    else
        DestroyBar(viewId, CTL_VIEW_CHILD_HSCROLL);
    if (!FrameIsValid(viewId) || !FrameIsValid(page))
        return;
    const uint32_t hbar = FrameGetChild(viewId, CTL_VIEW_CHILD_HSCROLL);
    const uint32_t vbar = FrameGetChild(viewId, CTL_VIEW_CHILD_VSCROLL);

    // The header keeps the strip above the room that it took, as wide as the room is now.
    if (headerShown) {
        FrameBox strip = {room.x0, room.y1, room.x1, msg.clientHeight};
        FrameSetMargins(header, HEADER_MARGINS, &strip, nullptr);
    }

    const float roomW = room.x1 - room.x0, roomH = room.y1 - room.y0;
    if (RectsDiffer(room, measuredRoom)) {
        pageSize = FrameMeasure(page, {hbar ? 0 : roomW, vbar ? 0 : roomH});
        if (!FrameIsValid(viewId) || !FrameIsValid(page))
            return;
    }

    if (vbar) {
        const CtlScrollRange range = {0, MathCeilToInt(pageSize.y)};
        FrameSendMessage(vbar, CTL_SCROLL_MSG_SET_SIZE, (uint32_t)std::max(0, MathRound(roomH)), 0);
        FrameSendMessage(vbar, CTL_SCROLL_MSG_SET_RANGE, (uintptr_t)&range, 0);
    }
    if (hbar) {
        const CtlScrollRange range = {0, MathCeilToInt(pageSize.x)};
        FrameSendMessage(hbar, CTL_SCROLL_MSG_SET_SIZE, (uint32_t)std::max(0, MathRound(roomW)), 0);
        FrameSendMessage(hbar, CTL_SCROLL_MSG_SET_RANGE, (uintptr_t)&range, 0);
    }

    const uint32_t clip = Clip(viewId);
    FrameSetMargins(clip, FrameMargins::FILL_H | FrameMargins::FILL_V, &room, nullptr);
    const float x = style & CTL_VIEW_STYLE_ALIGN_RIGHT && pageSize.x < roomW ? roomW - pageSize.x : 0;
    const float y = style & CTL_VIEW_STYLE_ALIGN_BOTTOM && pageSize.y < roomH ? 0 : roomH - pageSize.y;
    FrameSetRectEx(page, {x, y}, pageSize, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    UpdateOffset(viewId);

    const bool barShown = view->m_showScrollBars && (hbar || vbar);
    const uint32_t wheel = FRAME_MOUSE_FLAG_WHEEL;
    FrameSetMouseFlags(viewId, barShown ? wheel : 0, barShown ? 0 : wheel);

    if (RectsDiffer({0, 0, pageSize.x, pageSize.y}, {0, 0, view->m_pageSize.x, view->m_pageSize.y})) {
        view->m_pageSize = pageSize;
        CtlViewPageChanged changed = {pageSize.x, pageSize.y, ScrollData(hbar), ScrollData(vbar)};
        FrameNotify(viewId, CTL_VIEW_NOTIFY_PAGE_CHANGED, (uintptr_t)&changed, 0);
    }
}

void ScrollBy(uint32_t barId, int32_t delta) {
    if (barId && delta)
        FrameSendMessage(barId, CTL_SCROLL_MSG_SCROLL_BY, (uintptr_t)(intptr_t)delta, 0);
}

// A notify from one of the bars; false for the others.
bool BarNotify(CScrollView* view, const FrameNotification& n) {
    if (n.childCode != CTL_VIEW_CHILD_HSCROLL && n.childCode != CTL_VIEW_CHILD_VSCROLL)
        return false;
    const uint32_t bar = n.frameId;
    uint32_t size = 0;
    switch (n.code) {
    case CTL_SCROLL_NOTIFY_LINE_NEXT:
        ScrollBy(bar, view->m_wheelStep);
        return true;
    case CTL_SCROLL_NOTIFY_LINE_PREV:
        ScrollBy(bar, -view->m_wheelStep);
        return true;
    case CTL_SCROLL_NOTIFY_PAGE_NEXT:
    case CTL_SCROLL_NOTIFY_PAGE_PREV: {
        FrameSendMessage(bar, CTL_SCROLL_MSG_GET_SIZE, 0, (uintptr_t)&size);
        const int32_t page = (int32_t)size - view->m_wheelStep;
        ScrollBy(bar, n.code == CTL_SCROLL_NOTIFY_PAGE_NEXT ? page : -page);
        return true;
    }
    case CTL_SCROLL_NOTIFY_POS:
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, n.data, 0);
        UpdateOffset(view->m_frame);
        return true;
    default:
        return false;
    }
}

void EndTouch(CScrollView* view) {
    view->m_touchId = -1;
    view->m_drag.state = CTL_TOUCH_DRAG_IDLE;
}

void TouchMove(CScrollView* view, const FrameTouchMsg& msg) {
    const uint32_t viewId = view->m_frame;
    const uint32_t hbar = FrameGetChild(viewId, CTL_VIEW_CHILD_HSCROLL);
    const uint32_t vbar = FrameGetChild(viewId, CTL_VIEW_CHILD_VSCROLL);
    if (CtlTouchDragFeed(&view->m_drag, {msg.x, msg.y}, CtlViewGetSettings())) {
        const Vec2 d = view->m_drag.lastDelta;
        const float length = sqrtf(d.x * d.x + d.y * d.y);
        const Vec2 unit = length > 0 ? Vec2{d.x / length, d.y / length} : Vec2{0, 0};
        if ((fabsf(unit.y) > DRAG_AXIS_SHARE && vbar) || (fabsf(unit.x) > DRAG_AXIS_SHARE && hbar)) {
            FrameCancelTouch(msg.index);
        } else {
            EndTouch(view);
            return;
        }
    }
    if (view->m_drag.state != CTL_TOUCH_DRAG_DRAGGING)
        return;
    const Vec2 d = view->m_drag.lastDelta;
    ScrollBy(hbar, -MathRound(d.x));
    ScrollBy(vbar, MathRound(d.y));
}

void EnsureVisible(uint32_t viewId, const FrameBox& rect) {
    if (const uint32_t hbar = FrameGetChild(viewId, CTL_VIEW_CHILD_HSCROLL)) {
        const CtlScrollRange range = {MathFloorToInt(rect.x0), MathCeilToInt(rect.x1)};
        FrameSendMessage(hbar, CTL_SCROLL_MSG_ENSURE_VISIBLE, (uintptr_t)&range, 0);
    }
    if (const uint32_t vbar = FrameGetChild(viewId, CTL_VIEW_CHILD_VSCROLL)) {
        CtlScrollRange bounds = {0, 0};
        CtlScrollGetRange(&bounds, vbar);
        // Vertical positions count down from the page's top.
        const CtlScrollRange range = {bounds.max - MathCeilToInt(rect.y1), bounds.max - MathFloorToInt(rect.y0)};
        FrameSendMessage(vbar, CTL_SCROLL_MSG_ENSURE_VISIBLE, (uintptr_t)&range, 0);
    }
}

void SetBarPos(uint32_t viewId, uint32_t childCode, int32_t pos) {
    const uint32_t bar = FrameGetChild(viewId, childCode);
    if (!bar || BarPos(bar) == pos)
        return;
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, (uintptr_t)(intptr_t)pos, 0);
    UpdateOffset(viewId);
}

bool IsOwnMessage(uint32_t msgId) {
    return msgId >= CTL_VIEW_MSG_SHOW_HEADER && msgId <= CTL_VIEW_MSG_GET_HEADER;
}

}  // namespace

uint32_t CtlViewProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CLASS_REGISTER:
        if (!CtlViewHasSettings())
            CtlViewSetSettings(DEFAULT_SETTINGS);
        return FrameDefProc(hdr, wparam, lparam);
    case FRAME_MSG_CREATE: {
        CTL_CHECK(!*hdr.param, "!*hdr.param");
        CTL_CHECK(!((hdr.style & CTL_VIEW_STYLE_SCROLL_ON_LEFT) && (hdr.style & CTL_VIEW_STYLE_SCROLL_ON_RIGHT)),
                  "!(FrameTestStyles(m_frame, CTL_VIEW_STYLE_SCROLL_ON_LEFT) && FrameTestStyles(m_frame, "
                  "CTL_VIEW_STYLE_SCROLL_ON_RIGHT))");
        CTL_CHECK(!((hdr.style & CTL_VIEW_STYLE_SCROLL_ON_BOTTOM) && (hdr.style & CTL_VIEW_STYLE_SCROLL_ON_TOP)),
                  "!(FrameTestStyles(m_frame, CTL_VIEW_STYLE_SCROLL_ON_BOTTOM) && FrameTestStyles(m_frame, "
                  "CTL_VIEW_STYLE_SCROLL_ON_TOP))");
        CScrollView* view = new CScrollView;
        view->m_frame = frameId;
        view->m_overlayScrollBars = hdr.flags & VIEW_FLAG_OVERLAY_BARS ? 1 : 0;
        CtlWheelInit(&view->m_wheel, WHEEL_NOTCH, CTL_WHEEL_RESTART_AT_TURN);
        *hdr.param = (uintptr_t)view;
        const uint32_t clip = FrameCreate(frameId, SIZE_STYLES, CTL_VIEW_CHILD_CLIP, ClipProc, 0, nullptr);
        FrameSetOffset(clip, {0, 0});
        FrameSetMouseFlags(clip, 0, FRAME_MOUSE_FLAGS_ALL);
        FrameSetTouchFlags(frameId, FRAME_TOUCH_FLAG_ACCEPT, 0);
        if (const CtlViewFrameDesc* page = (const CtlViewFrameDesc*)*(const uintptr_t*)wparam)
            CreatePage(frameId, *page);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        delete (CScrollView*)*hdr.param;
        *hdr.param = 0;
        return 0;
    default:
        break;
    }
    if (!hdr.param)
        return FrameDefProc(hdr, wparam, lparam);
    CScrollView* view = State(hdr);

    switch (hdr.msgId) {
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (BarNotify(view, n))
            return 0;
        if (n.childCode == CTL_VIEW_CHILD_CLIP && n.code >= FRAME_NOTIFY_EX) {
            FrameNotify(frameId, n.code, n.data, n.param);
            return 0;
        }
        break;
    }
    case FRAME_MSG_LAYOUT:
        Layout(hdr, view, *(const FrameLayoutMsg*)wparam);
        if (!FrameIsValid(frameId))
            return 0;
        break;
    case FRAME_MSG_MEASURE: {
        const uint32_t page = Page(frameId);
        if (!page)
            break;
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        const Vec2 size = FrameMeasure(page, {msg.width, msg.height});
        *msg.size = {msg.width > 0 ? std::min(size.x, msg.width) : size.x,
                     msg.height > 0 ? std::min(size.y, msg.height) : size.y};
        return 0;
    }
    case FRAME_MSG_MOUSE_WHEEL: {
        const float amount = ((const FrameMouseMsg*)wparam)->amount;
        if (CtlWheelFeed(&view->m_wheel, amount) != 0) {
            uint32_t bar = FrameGetChild(frameId, CTL_VIEW_CHILD_VSCROLL);
            if (!bar)
                bar = FrameGetChild(frameId, CTL_VIEW_CHILD_HSCROLL);
            ScrollBy(bar, amount > 0 ? -view->m_wheelStep : view->m_wheelStep);
        }
        return 0;
    }
    case FRAME_MSG_TOUCH_DOWN: {
        const FrameTouchMsg& msg = *(const FrameTouchMsg*)wparam;
        if (view->m_touchId < 0 && msg.over) {
            view->m_touchId = (int32_t)msg.index;
            CtlTouchDragStart(&view->m_drag, {msg.x, msg.y});
            if (lparam)
                *(uint32_t*)lparam = msg.value == 0 ? 1 : 0;
        }
        break;
    }
    case FRAME_MSG_TOUCH_MOVE: {
        const FrameTouchMsg& msg = *(const FrameTouchMsg*)wparam;
        if (view->m_touchId >= 0 && msg.index == (uint32_t)view->m_touchId)
            TouchMove(view, msg);
        break;
    }
    case FRAME_MSG_TOUCH_UP:
    case FRAME_MSG_TOUCH_CANCEL:
        if (view->m_touchId >= 0 && ((const FrameTouchMsg*)wparam)->index == (uint32_t)view->m_touchId)
            EndTouch(view);
        break;
    case FRAME_MSG_GAMEPAD_QUERY:
        if (const uint32_t page = Page(frameId))
            ((FrameGamepadQuery*)lparam)->targetFrameId = page;
        return 0;
    case FRAME_MSG_FOCUS:
        if (const uint32_t page = Page(frameId))
            IFrameSendMessage(IFrameGet(page), hdr.msgId, wparam, lparam);
        break;
    case CTL_VIEW_MSG_GET_HEADER:
        CTL_CHECK(lparam, "headerId");
        *(uint32_t*)lparam = FrameGetChild(frameId, CTL_VIEW_CHILD_HEADER);
        return 0;
    case CTL_VIEW_MSG_GET_HSCROLL:
        CTL_CHECK(lparam, "scrollData");
        *(CtlViewScrollData*)lparam = ScrollData(FrameGetChild(frameId, CTL_VIEW_CHILD_HSCROLL));
        return 0;
    case CTL_VIEW_MSG_GET_VSCROLL:
        CTL_CHECK(lparam, "scrollData");
        *(CtlViewScrollData*)lparam = ScrollData(FrameGetChild(frameId, CTL_VIEW_CHILD_VSCROLL));
        return 0;
    case CTL_VIEW_MSG_GET_SCROLL_PROC:
        return 0;
    case CTL_VIEW_MSG_GET_PAGE:
        CTL_CHECK(lparam, "pageId");
        *(uint32_t*)lparam = Page(frameId);
        return 0;
    case CTL_VIEW_MSG_SHOW_SCROLL_BARS:
        view->m_showScrollBars = wparam ? 1 : 0;
        FrameInvalidateLayout(frameId);
        return 0;
    case CTL_VIEW_MSG_ENSURE_VISIBLE: {
        const FrameBox* rect = (const FrameBox*)wparam;
        CTL_CHECK(rect && rect->x0 <= rect->x1 && rect->y0 <= rect->y1, "MathRectIsValid(data)");
        EnsureVisible(frameId, *rect);
        return 0;
    }
    case CTL_VIEW_MSG_SET_HEADER: {
        const CtlViewFrameDesc* desc = (const CtlViewFrameDesc*)wparam;
        CTL_CHECK(desc, "header");
        if (const uint32_t old = FrameGetChild(frameId, CTL_VIEW_CHILD_HEADER))
            FrameDestroy(old);
        FrameCreate(frameId, desc->styles | SIZE_STYLES, CTL_VIEW_CHILD_HEADER, desc->proc, desc->createParam,
                    nullptr);
        FrameInvalidateLayout(frameId);
        return 0;
    }
    case CTL_VIEW_MSG_SET_HSCROLL_POS:
        SetBarPos(frameId, CTL_VIEW_CHILD_HSCROLL, (int32_t)(intptr_t)wparam);
        return 0;
    case CTL_VIEW_MSG_SET_WHEEL_STEP:
        view->m_wheelStep = (int32_t)(intptr_t)wparam;
        return 0;
    case CTL_VIEW_MSG_SET_PAGE: {
        const CtlViewFrameDesc* desc = (const CtlViewFrameDesc*)wparam;
        CTL_CHECK(desc, "page");
        CreatePage(frameId, *desc);
        return 0;
    }
    case CTL_VIEW_MSG_SET_VSCROLL_POS:
        SetBarPos(frameId, CTL_VIEW_CHILD_VSCROLL, (int32_t)(intptr_t)wparam);
        return 0;
    case CTL_VIEW_MSG_SHOW_HEADER: {
        const uint32_t header = FrameGetChild(frameId, CTL_VIEW_CHILD_HEADER);
        CTL_CHECK(header, "headerId");
        FrameShow(header, wparam != 0);
        FrameInvalidateLayout(frameId);
        return 0;
    }
    default:
        // The page answers what the view does not, so callers can talk to it through the view.
        if (hdr.msgId >= FRAME_MSG_EX && !IsOwnMessage(hdr.msgId))
            if (const uint32_t page = Page(frameId))
                FrameSendMessage(page, hdr.msgId, wparam, lparam);
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t CtlViewGetHeaderId(uint32_t frameId) {
    uint32_t id = 0;
    FrameSendMessage(frameId, CTL_VIEW_MSG_GET_HEADER, 0, (uintptr_t)&id);
    return id;
}

uint32_t CtlViewGetPageId(uint32_t frameId) {
    uint32_t id = 0;
    FrameSendMessage(frameId, CTL_VIEW_MSG_GET_PAGE, 0, (uintptr_t)&id);
    return id;
}

CtlViewScrollData CtlViewGetHScrollData(uint32_t frameId) {
    CtlViewScrollData data = {0, 0, 0, 0};
    FrameSendMessage(frameId, CTL_VIEW_MSG_GET_HSCROLL, 0, (uintptr_t)&data);
    return data;
}

CtlViewScrollData CtlViewGetVScrollData(uint32_t frameId) {
    CtlViewScrollData data = {0, 0, 0, 0};
    FrameSendMessage(frameId, CTL_VIEW_MSG_GET_VSCROLL, 0, (uintptr_t)&data);
    return data;
}

void CtlViewShowScrollBars(uint32_t frameId, bool show) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_SHOW_SCROLL_BARS, show ? 1 : 0, 0);
}

void CtlViewEnsureVisible(uint32_t frameId, const FrameBox& rect) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_ENSURE_VISIBLE, (uintptr_t)&rect, 0);
}

void CtlViewSetHeader(uint32_t frameId, const CtlViewFrameDesc& header) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_SET_HEADER, (uintptr_t)&header, 0);
}

void CtlViewSetHScrollPos(uint32_t frameId, int32_t pos) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_SET_HSCROLL_POS, (uintptr_t)(intptr_t)pos, 0);
}

void CtlViewSetWheelStep(uint32_t frameId, int32_t pixels) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_SET_WHEEL_STEP, (uintptr_t)(intptr_t)pixels, 0);
}

void CtlViewSetPage(uint32_t frameId, const CtlViewFrameDesc& page) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_SET_PAGE, (uintptr_t)&page, 0);
}

void CtlViewSetVScrollPos(uint32_t frameId, int32_t pos) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_SET_VSCROLL_POS, (uintptr_t)(intptr_t)pos, 0);
}

void CtlViewShowHeader(uint32_t frameId, bool show) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_SHOW_HEADER, show ? 1 : 0, 0);
}
