#include "Client/Ui/Store/StoreStartPage.h"

#include "Client/Const/Tool/ConstStore.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/Store/StoreArt.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Client/Ui/Store/StorePages.h"
#include "Client/Ui/Store/StorePromoBanner.h"
#include "Client/Ui/Store/StoreShopCart.h"
#include "Client/Ui/Store/StoreTile.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t TEXT_HEADLINE = 73491, TEXT_CAPTION = 73493, TEXT_SECTION_MORE = 73492;
constexpr uint32_t SECTION_HEADINGS[] = {73494, 73495};
constexpr uint32_t HEADLINE_TEXT_STYLE = 9, HEADING_TEXT_STYLE = 8, MORE_TEXT_STYLE = 1;
constexpr uint32_t FEATURED_VIEW_STYLES = 0x20300, SECTION_ITEM_STYLES = 0x300;
constexpr float BANNER_GAP = 3, HEADER_TEXT_GAP = 50;

struct FlagValue {
    uint32_t flag, value;
};
constexpr FlagValue BANNER_TYPES[] = {
    {0x4, 1},      {0x8, 4},      {0x20, 7},     {0x40, 8},     {0x40000, 20},
    {0x80, 9},     {0x80000, 21}, {0x100, 10},   {0x200, 11},   {0x400, 12},
    {0x4000, 16},  {0x8000, 17},  {0x10000, 18}, {0x20000, 19},
};
constexpr FlagValue OFFER_ROWS[] = {
    {0x20, 73}, {0x8, 61}, {0x40, 76}, {0x40000, 95}, {0x80, 79},
    {0x80000, 98}, {0x200, 83}, {0x400, 87}, {0x20000, 92},
};

uint32_t FirstMatch(const FlagValue* table, unsigned count, uint32_t flags, uint32_t none) {
    for (unsigned i = 0; i < count; ++i)
        if (flags & table[i].flag)
            return table[i].value;
    return none;
}

StoreShopCart* GetCart() {
    StoreShopCart* cart = nullptr;
    FrameBroadcastMessage(STORE_MSG_GET_CART, 0, (uintptr_t)&cart);
    return cart;
}

Vec2 Desired(uint32_t frame) {
    return frame ? FrameGetDesiredSize(frame) : Vec2{0, 0};
}

uint32_t CreateText(uint32_t parent, uint32_t code, uint32_t styles, uint32_t textId, uint32_t textStyle) {
    uint32_t text = FrameCreate(parent, styles, code, CtlTextProc, (uintptr_t)TextBuildCoded(textId), nullptr);
    FrameSetTextStyle(text, textStyle);
    return text;
}

// ---- Section header and section.

class CSectionHeader : public CCtlInstance {
public:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    void OnCreate(uintptr_t createParam) {
        m_section = (uint32_t)createParam;
        uint32_t frame = ThisFrame();
        uint32_t heading = CreateText(frame, 1, 0, SECTION_HEADINGS[m_section < 2 ? m_section : 1], HEADING_TEXT_STYLE);
        FrameSetMouseFlags(heading, 0, FRAME_MOUSE_FLAGS_ALL);
        CreateText(frame, 0, 0, TEXT_SECTION_MORE, MORE_TEXT_STYLE);
        FrameSetMouseFlags(frame, 1, 0);
    }
    void Open() {
        FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, m_section, 0);
        StorePlayClickSound();
    }
    void OnChildNotify(const FrameNotification& note) {
        if (note.childCode == 0 && note.code == 8)
            Open();
    }
    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case FRAME_MSG_MOUSE_DOWN:
            if (!wparam || ((const FrameMouseMsg*)wparam)->button != 0)
                return false;
            Open();
            break;
        case FRAME_MSG_LAYOUT: {
            const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
            float m = FrameGetFontHeight(ThisFrame()) / 2, top = msg.clientHeight;
            Vec2 heading = Desired(Child(1)), more = Desired(Child(0));
            FrameSetRect(Child(1), {m, top - m - heading.y}, heading);
            FrameSetRect(Child(0), {m + heading.x + HEADER_TEXT_GAP, top - m - more.y}, more);
            break;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            float m = FrameGetFontHeight(ThisFrame()) / 2;
            Vec2 heading = Desired(Child(1)), more = Desired(Child(0));
            *msg.size = {heading.x + HEADER_TEXT_GAP + more.x + 2 * m, std::max(heading.y, more.y) + 2 * m};
            break;
        }
        default: return false;
        }
        *result = 0;
        return true;
    }
    uint32_t m_section = STORE_FEATURED_SECTION;
};

// The featured tiles side by side.
void RowLayout(const uint32_t* items, unsigned count, const FrameLayoutMsg&) {
    float x = 0;
    for (unsigned i = 0; i < count; ++i) {
        Vec2 size = Desired(items[i]);
        FrameSetRect(items[i], {x, 0}, size);
        x += size.x;
    }
}

void RowMeasure(const uint32_t* items, unsigned count, const FrameMeasureMsg& msg) {
    Vec2 total = {0, 0};
    for (unsigned i = 0; i < count; ++i) {
        Vec2 size = Desired(items[i]);
        total.x += size.x;
        total.y = std::max(total.y, size.y);
    }
    *msg.size = total;
}

class CSection : public CCtlInstance {
public:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    void OnCreate(uintptr_t createParam) {
        uint32_t frame = ThisFrame();
        FrameCreate(frame, 0, STORE_SECTION_CHILD_HEADER, StoreStartSectionHeader, createParam, nullptr);
        uint32_t list = FrameCreate(frame, 0, STORE_SECTION_CHILD_LIST, CtlFrameListProc, 0, nullptr);
        CtlFrameListSetLayoutProc(list, RowLayout);
        CtlFrameListSetMeasureProc(list, RowMeasure);
        StoreStartSectionFill(frame);
    }
    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case FRAME_MSG_LAYOUT: {
            const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
            Vec2 header = Desired(Child(STORE_SECTION_CHILD_HEADER)), list = Desired(Child(STORE_SECTION_CHILD_LIST));
            float top = msg.clientHeight;
            FrameSetRect(Child(STORE_SECTION_CHILD_HEADER), {0, top - header.y}, {msg.clientWidth, header.y});
            FrameSetRect(Child(STORE_SECTION_CHILD_LIST), {0, top - header.y - list.y}, list);
            break;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            Vec2 header = Desired(Child(STORE_SECTION_CHILD_HEADER)), list = Desired(Child(STORE_SECTION_CHILD_LIST));
            *msg.size = {std::max(header.x, list.x), header.y + list.y};
            break;
        }
        default: return false;
        }
        *result = 0;
        return true;
    }
};

// ---- Start page.

class CStartPage;
std::vector<CStartPage*> s_startPages;

class CStartPage : public CCtlInstance {
public:
    CStartPage() { s_startPages.push_back(this); }
    ~CStartPage() { s_startPages.erase(std::find(s_startPages.begin(), s_startPages.end(), this)); }
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }

    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        const StoreShopCart* cart = GetCart();
        m_flags = cart ? cart->promotionFlags : 0;
        CreateText(frame, STORE_START_CHILD_HEADLINE, 0, TEXT_HEADLINE, HEADLINE_TEXT_STYLE);
        uint32_t caption = FrameCreate(frame, 0, STORE_START_CHILD_CAPTION, FrameDefProc, 0, nullptr);
        uint32_t captionText = CreateText(caption, 0, 0, TEXT_CAPTION, HEADLINE_TEXT_STYLE);
        FrameShow(captionText, false);
        FrameCreate(frame, 0, STORE_START_CHILD_BANNER, StorePromoBanner, StoreStartBannerType(m_flags), nullptr);
        uint32_t view =
            FrameCreate(frame, FEATURED_VIEW_STYLES, STORE_START_CHILD_FEATURED, UiCtlViewProc, 0, nullptr);
        CtlViewSetPage(view, {0, CtlFrameListProc, 0});
        m_section = CtlFrameListAddItem(CtlViewGetPageId(view), SECTION_ITEM_STYLES, STORE_FEATURED_SECTION,
                                        StoreStartSection, STORE_FEATURED_SECTION);
    }

    void OnChildNotify(const FrameNotification& note) {
        if (note.childCode != STORE_START_CHILD_BANNER || note.code != FRAME_NOTIFY_EX)
            return;
        const ConstStoreItem* item = ConstStoreFindItem(StoreStartOfferRow(m_flags));
        if (!item)
            return;
        FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, item->category, 0);
        FrameBroadcastMessage(STORE_MSG_ITEM_SHOW_DETAILS, item->index, 0);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        if (hdr.msgId != FRAME_MSG_LAYOUT)
            return false;
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        float m = FrameGetFontHeight(ThisFrame()) / 2, w = msg.clientWidth, y = msg.clientHeight - m;
        Vec2 headline = Desired(Child(STORE_START_CHILD_HEADLINE)), caption = Desired(Child(STORE_START_CHILD_CAPTION));
        float row = std::max(headline.y, caption.y);
        FrameSetRect(Child(STORE_START_CHILD_HEADLINE), {m, y - row}, {headline.x, row});
        FrameSetRect(Child(STORE_START_CHILD_CAPTION), {w - m - caption.x, y - row}, {caption.x, row});
        y -= row;
        Vec2 banner = Desired(Child(STORE_START_CHILD_BANNER));
        FrameSetRect(Child(STORE_START_CHILD_BANNER), {m, y - banner.y}, {w - 2 * m, banner.y});
        y -= banner.y + BANNER_GAP;
        FrameSetRect(Child(STORE_START_CHILD_FEATURED), {m, 0}, {w - 2 * m, std::max(0.0f, y)});
        *result = 0;
        return true;
    }

    uint32_t m_flags = 0;
    uint32_t m_section = 0;
};

}  // namespace

uint32_t StoreStartBannerType(uint32_t promotionFlags) {
    return FirstMatch(BANNER_TYPES, sizeof(BANNER_TYPES) / sizeof(BANNER_TYPES[0]), promotionFlags,
                      STORE_BANNER_DEFAULT);
}

uint32_t StoreStartOfferRow(uint32_t promotionFlags) {
    return FirstMatch(OFFER_ROWS, sizeof(OFFER_ROWS) / sizeof(OFFER_ROWS[0]), promotionFlags, STORE_ROW_NONE);
}

uint32_t StoreStartSection(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CSection>(hdr, wparam, lparam);
}

uint32_t StoreStartSectionHeader(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CSectionHeader>(hdr, wparam, lparam);
}

uint32_t StoreStartPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CStartPage>(hdr, wparam, lparam);
}

uint32_t IStoreStartPageGetSection(uint32_t frameId) {
    for (CStartPage* page : s_startPages)
        if (page->ThisFrame() == frameId)
            return page->m_section;
    return 0;
}
