#include "Client/Ui/Store/StoreCategoryPage.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Math.h"
#include "Client/Const/Tool/ConstStore.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/Store/StoreArt.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Client/Ui/Store/StoreShopCart.h"
#include "Client/Ui/Store/StoreTile.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t TITLE_TEXT_STYLE = 8;
constexpr uint32_t TITLE_TEXTS[] = {32943, 32944};
constexpr float ARROW_SIDE = 16, LIST_X = 10, SLIDE_DONE_BELOW = 0.01f;
constexpr uint32_t SORT_LAST = 0xffffffff;

constexpr uint8_t SORT_KEYS[] = {
    2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0,  10, 99, 99, 99, 99, 99,
    99, 99, 38, 39, 40, 41, 2,  3,  4,  5,  6,  7,  50, 50, 50, 50, 50, 50, 48, 49, 50, 51, 52, 53, 54,
    55, 56, 57, 58, 59, 60, 29, 50, 20, 21, 22, 11, 61, 1,  2,  3,  4,  1,  30, 31, 0,  36, 37, 0,  45,
    46, 0,  32, 33, 0,  40, 41, 42, 0,  43, 44, 0,  23, 24, 25, 38, 39, 0,  47, 48, 0,  34, 35, 0,  0,
};
static_assert(sizeof(SORT_KEYS) == STORE_ITEMS, "one key per row");

StoreShopCart* GetCart() {
    StoreShopCart* cart = nullptr;
    FrameBroadcastMessage(STORE_MSG_GET_CART, 0, (uintptr_t)&cart);
    return cart;
}

// Whether tile a belongs after tile b: only a strictly lower key moves a tile forward, so
// equal keys keep the category's order.
bool TileAfter(uint32_t a, uint32_t b) {
    uint32_t rowA = FrameSendMessage(a, STORE_TILE_MSG_GET_ROW, 0, 0);
    uint32_t rowB = FrameSendMessage(b, STORE_TILE_MSG_GET_ROW, 0, 0);
    return StoreCategorySortKey(rowB) < StoreCategorySortKey(rowA);
}

class CTitle;
std::vector<CTitle*> s_titles;

class CTitle : public CCtlInstance {
public:
    CTitle() { s_titles.push_back(this); }
    ~CTitle() { s_titles.erase(std::find(s_titles.begin(), s_titles.end(), this)); }

    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }

    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        uint32_t arrow = FrameCreate(frame, 0, STORE_CATEGORY_TITLE_CHILD_ARROW, CtlImgProc, 0, nullptr);
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, STORE_ART_TILE_ARROW);
        if (HGrMaterial material = StoreCreateArtMaterial(path, false)) {
            CtlImgSetTexture(arrow, material, {ARROW_SIDE, ARROW_SIDE}, {1, 1}, {0, 0});
            HandleClose(material);
        }
        uint32_t text = FrameCreate(frame, 0, STORE_CATEGORY_TITLE_CHILD_TEXT, CtlTextProc, 0, nullptr);
        FrameSetTextStyle(text, TITLE_TEXT_STYLE);
        FrameFade(text, 0, 0, 0, FRAME_FADE_FROM_SOURCE);
    }

    void Set(uint32_t category) {
        m_category = category;
        uint32_t text = Child(STORE_CATEGORY_TITLE_CHILD_TEXT);
        if (category == STORE_CATEGORY_NONE) {
            FrameFade(text, STORE_CATEGORY_SLIDE_SECONDS, 1, 0, 0);
            return;
        }
        CtlTextSetCodedText(text, TextBuildCoded(StoreCategoryTitleTextId(category)));
        FrameFade(text, STORE_CATEGORY_SLIDE_SECONDS, 0, 1, 0);
    }

    void Layout(const FrameLayoutMsg& msg) {
        float m = FrameGetFontHeight(ThisFrame()) / 2, top = msg.clientHeight;
        uint32_t text = Child(STORE_CATEGORY_TITLE_CHILD_TEXT);
        Vec2 size = text ? FrameGetDesiredSize(text) : Vec2{0, 0};
        float row = std::max(ARROW_SIDE, size.y);
        FrameSetRect(Child(STORE_CATEGORY_TITLE_CHILD_ARROW), {m, top - (row + ARROW_SIDE) / 2}, {ARROW_SIDE, ARROW_SIDE});
        float x = 2 * m + ARROW_SIDE;
        FrameSetRect(text, {x, top - (row + size.y) / 2}, {std::max(0.0f, msg.clientWidth - x - m), size.y});
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case STORE_CATEGORY_TITLE_MSG_SET: Set((uint32_t)wparam); break;
        case FRAME_MSG_LAYOUT: Layout(*(const FrameLayoutMsg*)wparam); break;
        case FRAME_MSG_MEASURE: {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            uint32_t text = Child(STORE_CATEGORY_TITLE_CHILD_TEXT);
            Vec2 size = text ? FrameGetDesiredSize(text) : Vec2{0, 0};
            float m = FrameGetFontHeight(ThisFrame()) / 2;
            *msg.size = {msg.width, std::max(ARROW_SIDE, size.y) + 2 * m};
            break;
        }
        default: return false;
        }
        *result = 0;
        return true;
    }

    uint32_t m_category = STORE_CATEGORY_NONE;
};

class CPage;
std::vector<CPage*> s_pages;

class CPage : public CCtlInstance {
public:
    CPage() { s_pages.push_back(this); }
    ~CPage() { s_pages.erase(std::find(s_pages.begin(), s_pages.end(), this)); }

    uint32_t View() const { return FrameGetChild(ThisFrame(), STORE_CATEGORY_PAGE_CHILD_VIEW); }
    uint32_t List() const { return View() ? CtlViewGetPageId(View()) : 0; }
    uint32_t Title() const { return View() ? CtlViewGetHeaderId(View()) : 0; }

    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        uint32_t view = FrameCreate(frame, STORE_CATEGORY_VIEW_STYLES, STORE_CATEGORY_PAGE_CHILD_VIEW, UiCtlViewProc,
                                    0, nullptr);
        CtlViewSetHeader(view, {0, StoreCategoryTitle, 0});
        CtlViewSetPage(view, {0, CtlFrameListProc, 0});
        CtlFrameListSetSortProc(List(), TileAfter);
        const uint32_t messages[] = {FRAME_MSG_PREPARE,           UI_MSG_ACCOUNT_CHAPTERS_UPDATE,
                                     STORE_MSG_ADD_TO_CART,       STORE_MSG_CATEGORY_CHANGED,
                                     STORE_MSG_ITEM_SHOW_DETAILS, STORE_MSG_REMOVE_FROM_CART,
                                     STORE_MSG_UPDATE_IN_CART,    STORE_MSG_DETAILS_RESET};
        for (uint32_t msg : messages)
            FrameRegisterMessage(frame, msg);
    }

    void Fill() {
        uint32_t list = List();
        if (m_category == STORE_CATEGORY_NONE || !list)
            return;
        ++m_refills;
        FrameSendMessage(list, CTL_FRAME_LIST_MSG_CLEAR, 0, 0);
        CtlViewSetVScrollPos(View(), 0);
        StoreShopCart* cart = GetCart();
        const ConstStoreCategory* rows = ConstStoreGetCategory(m_category);
        if (cart && rows)
            for (uint32_t slot = rows->first; slot <= rows->last && slot < STORE_ITEMS; ++slot) {
                const ConstStoreItem* item = ConstStoreGetSortedItem(slot);
                if (item && StoreItemIsAvailable(cart, item->index))
                    CtlFrameListAddItem(list, 0, item->index, StoreItemTile, item->index);
            }
        if (!CtlFrameListIsEmpty(list))
            CtlFrameListSort(list);
        FrameSendMessage(Title(), STORE_CATEGORY_TITLE_MSG_SET, m_category, 0);
    }

    void FillKeepingScroll() {
        int32_t pos = CtlViewGetVScrollData(View()).pos;
        Fill();
        CtlViewSetVScrollPos(View(), pos);
    }

    void Slide(float dt) {
        MathSmoothDamp1(&m_slide, dt);
        if (m_slide.target == 0 && m_slide.current < SLIDE_DONE_BELOW) {
            m_slide.target = 1;
            Fill();
            // Every tile hears which row is open, so its own is marked.
            if (uint32_t list = List())
                for (uint32_t row = 0; row < STORE_ITEMS; ++row)
                    if (uint32_t tile = CtlFrameListGetItemFrameId(list, row))
                        FrameSendMessage(tile, STORE_TILE_MSG_MARK, m_shownRow, 0);
        }
        FrameSetOrigin(View(), {LIST_X, FrameGetRootSize().y * (m_slide.current - 1)});
    }

    void SetCategory(uint32_t category) {
        if (category == m_category)
            return;
        m_category = category;
        if (m_slide.target != 0) {
            m_slide.target = 0;
            FrameSendMessage(Title(), STORE_CATEGORY_TITLE_MSG_SET, STORE_CATEGORY_NONE, 0);
        }
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case FRAME_MSG_PREPARE: Slide(wparam ? *(const float*)wparam : 0); break;
        case STORE_MSG_CATEGORY_CHANGED: SetCategory((uint32_t)wparam); break;
        case STORE_MSG_ITEM_SHOW_DETAILS: m_shownRow = (uint32_t)wparam; break;
        case STORE_MSG_DETAILS_RESET: Fill(); break;
        case UI_MSG_ACCOUNT_CHAPTERS_UPDATE:
        case STORE_MSG_ADD_TO_CART:
        case STORE_MSG_REMOVE_FROM_CART:
        case STORE_MSG_UPDATE_IN_CART: FillKeepingScroll(); break;
        case FRAME_MSG_LAYOUT: {
            const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
            if (uint32_t view = View())
                FrameSetSize(view, {msg.clientWidth, msg.clientHeight});
            return false;
        }
        default: return false;
        }
        *result = 0;
        return true;
    }

    MathSmooth1 m_slide = {STORE_CATEGORY_SLIDE_SECONDS, 0, 0, 0};
    uint32_t m_category = STORE_CATEGORY_NONE;
    uint32_t m_shownRow = 0xffffffff;
    uint32_t m_refills = 0;
};

template <typename T>
T* Find(const std::vector<T*>& all, uint32_t frameId) {
    for (T* one : all)
        if (one->ThisFrame() == frameId)
            return one;
    return nullptr;
}

}  // namespace

uint32_t StoreCategorySortKey(uint32_t rowId) {
    return rowId < STORE_ITEMS ? SORT_KEYS[rowId] : SORT_LAST;
}

uint32_t StoreCategoryTitleTextId(uint32_t category) {
    return category < 2 ? TITLE_TEXTS[category] : 0;
}

uint32_t StoreCategoryPage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CPage>(hdr, wparam, lparam);
}

uint32_t StoreCategoryTitle(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CTitle>(hdr, wparam, lparam);
}

uint32_t IStoreCategoryPageGetList(uint32_t frameId) {
    CPage* page = Find(s_pages, frameId);
    return page ? page->List() : 0;
}

bool IStoreCategoryPageGetSlide(uint32_t frameId, float* current, float* target) {
    CPage* page = Find(s_pages, frameId);
    if (!page)
        return false;
    *current = page->m_slide.current;
    *target = page->m_slide.target;
    return true;
}

uint32_t IStoreCategoryPageGetCategory(uint32_t frameId) {
    CPage* page = Find(s_pages, frameId);
    return page ? page->m_category : STORE_CATEGORY_NONE;
}

uint32_t IStoreCategoryPageGetRefills(uint32_t frameId) {
    CPage* page = Find(s_pages, frameId);
    return page ? page->m_refills : 0;
}

uint32_t IStoreCategoryTitleGetCategory(uint32_t frameId) {
    CTitle* title = Find(s_titles, frameId);
    return title ? title->m_category : STORE_CATEGORY_NONE;
}
