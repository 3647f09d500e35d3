#include "Client/Ui/Store/StorePages.h"

#include "Client/Ui/Store/StoreArt.h"
#include "Client/Ui/Store/StoreCategoryPage.h"
#include "Client/Ui/Store/StoreDetails.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Base/Rtl/Math.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/Store/StoreShopCart.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t PANEL_STYLES = 0x300;
constexpr uint32_t TAB_STYLES[] = {0x10300, 0x1300};
constexpr uint32_t TAB_CATEGORIES[] = {1, 0};

constexpr uint32_t PROMO_TEXTS[STORE_PROMO_TEXTS][4] = {
    {63737, 63737, 63737, 63737}, {75236, 75236, 75236, 75236}, {75240, 75240, 75241, 75242},
    {63494, 63494, 63494, 63494}, {63611, 63611, 63611, 63611}, {63728, 63728, 63728, 63728},
    {63729, 63729, 63729, 63729}, {63438, 63438, 63438, 63438}, {63731, 63731, 63732, 63733},
    {63730, 63730, 63730, 63730}, {63736, 63736, 63736, 63736}, {63735, 63735, 63735, 63735},
};

constexpr uint8_t FEATURED_ORDER_0[] = {17, 66, 14, 65, 7, 8, 9, 10, 11, 12, 64, 31, 32,
                                       33, 34, 35, 36, 0, 1, 2, 3, 4, 5, 67, 63};
constexpr uint8_t FEATURED_ORDER_1[] = {90, 91, 92, 87, 88, 89, 83, 86, 84, 80, 85, 81, 82, 76,
                                       74, 75, 79, 77, 78, 73, 71, 72, 70, 68, 69, 61, 58, 59,
                                       60, 62, 56, 49, 54, 55, 37, 38, 39, 40, 41, 42, 19};
constexpr float DETAILS_SLIDE_SECONDS = 0.25f, PANEL_SLIDE_SECONDS = 0.125f;
constexpr float PANEL_WIDTH = 290, PANEL_TOP = 66;
constexpr uint32_t STORE_VIEW_CHILD_FLY = 3, FLY_STYLE = 0x20, FLY_LAYER = 3;

StoreShopCart* GetCart() {
    StoreShopCart* cart = nullptr;
    FrameBroadcastMessage(STORE_MSG_GET_CART, 0, (uintptr_t)&cart);
    return cart;
}

class CCategoryView;
std::vector<CCategoryView*> s_views;

class CCategoryView : public CCtlInstance {
public:
    CCategoryView() { s_views.push_back(this); }
    ~CCategoryView() { s_views.erase(std::find(s_views.begin(), s_views.end(), this)); }
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }

    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        uint32_t panel = FrameCreate(frame, PANEL_STYLES, STORE_VIEW_CHILD_PANEL, StoreCategoryPage, 0, nullptr);
        FrameSubclass(panel, StorePanelFrame, 0);
        for (uint32_t code : {STORE_VIEW_CHILD_DETAILS1, STORE_VIEW_CHILD_DETAILS2}) {
            uint32_t view = FrameCreate(frame, STORE_CATEGORY_VIEW_STYLES, code, UiCtlViewProc, 0, nullptr);
            CtlViewSetPage(view, {0, StoreDetailsPage, 0});
            FrameSubclass(view, StorePanelFrame, 0);
            FrameFade(view, 0, 0, 0, FRAME_FADE_FROM_SOURCE);
        }
        uint32_t category = STORE_CATEGORY_NONE;
        FrameBroadcastMessage(STORE_MSG_GET_CATEGORY, 0, (uintptr_t)&category);
        SelectCategory(category);
        const uint32_t messages[] = {FRAME_MSG_PREPARE, STORE_MSG_ITEM_SHOW_DETAILS, STORE_MSG_CATEGORY_CHANGED};
        for (uint32_t msg : messages)
            FrameRegisterMessage(frame, msg);
    }

    void SelectCategory(uint32_t category) {
        if (category == m_category)
            return;
        m_category = category;
        if (category >= STORE_CATEGORY_NONE) {
            m_panel.target = 0;
            return;
        }
        const StoreShopCart* cart = GetCart();
        const uint8_t* order = category == 0 ? FEATURED_ORDER_0 : FEATURED_ORDER_1;
        unsigned count = category == 0 ? sizeof(FEATURED_ORDER_0) : sizeof(FEATURED_ORDER_1);
        for (unsigned i = 0; cart && i < count; ++i)
            if (StoreItemIsAvailable(cart, order[i])) {
                ShowRow(order[i]);
                m_panel.target = 1;
                return;
            }
        m_panel.target = 0;
    }

    void ShowRow(uint32_t row) {
        if (row == m_shownRow)
            return;
        m_shownRow = row;
        bool toFirst = m_front == 2;
        m_slide1.target = toFirst ? 1.0f : 0.0f;
        m_slide2.target = toFirst ? 0.0f : 1.0f;
        m_front = toFirst ? 1 : 2;
        uint32_t arriving = Child(toFirst ? STORE_VIEW_CHILD_DETAILS1 : STORE_VIEW_CHILD_DETAILS2);
        uint32_t leaving = Child(toFirst ? STORE_VIEW_CHILD_DETAILS2 : STORE_VIEW_CHILD_DETAILS1);
        FrameFade(leaving, DETAILS_SLIDE_SECONDS, 1, 0, 0);
        FrameFade(arriving, DETAILS_SLIDE_SECONDS, 0, 1, 0);
        if (row == STORE_VIEW_ROW_NONE)
            return;
        if (uint32_t page = arriving ? CtlViewGetPageId(arriving) : 0)
            FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, row, 0);
        FrameBroadcastMessage(STORE_MSG_ITEM_SHOW_DETAILS, row, 0);
    }

    // A unit added in a details view flies from its description into the cart button.
    void OnChildNotify(const FrameNotification& note) {
        if ((note.childCode != STORE_VIEW_CHILD_DETAILS1 && note.childCode != STORE_VIEW_CHILD_DETAILS2) ||
            note.code != FRAME_NOTIFY_EX || !note.data)
            return;
        const StoreDetailsAdded& added = *(const StoreDetailsAdded*)note.data;
        const uint32_t frame = ThisFrame();
        const FrameBox client = FrameGetClientRect(frame);
        StoreFlyToCartParam param = {};
        param.fileId = added.fileId;
        param.startX = added.x - client.x0;
        param.startY = added.y - client.y0;
        param.startW = added.width;
        param.startH = added.height;
        float cart[4] = {};
        FrameNotify(frame, FRAME_NOTIFY_EX, (uintptr_t)cart, 0);
        if (!FrameIsValid(frame))
            return;
        param.endX = (cart[0] + cart[2]) / 2;
        param.endY = cart[3];
        param.endW = cart[2] - cart[0];
        param.endSide = cart[3] - cart[1];
        if (uint32_t old = Child(STORE_VIEW_CHILD_FLY))
            FrameDestroy(old);
        uint32_t fly = FrameCreate(frame, FLY_STYLE, STORE_VIEW_CHILD_FLY, StoreFlyToCart, (uintptr_t)&param, nullptr);
        FrameSetLayer(fly, FLY_LAYER);
    }

    void Animate(float dt) {
        MathSmoothDamp1(&m_slide1, dt);
        MathSmoothDamp1(&m_slide2, dt);
        MathSmoothDamp1(&m_panel, dt);
        FrameBox box = FrameGetClientRect(ThisFrame());
        float w = box.x1 - box.x0, h = box.y1 - box.y0;
        FrameSetRect(Child(STORE_VIEW_CHILD_PANEL), {m_panel.current * 330 - 340, PANEL_TOP},
                     {PANEL_WIDTH, std::max(0.0f, h - PANEL_TOP)});
        Vec2 space = {std::max(0.0f, w - PANEL_WIDTH - 50), std::max(0.0f, h - 75 - 110)};
        const MathSmooth1* slides[] = {&m_slide1, &m_slide2};
        for (uint32_t i = 0; i < 2; ++i) {
            uint32_t view = Child(STORE_VIEW_CHILD_DETAILS1 + i);
            FrameSetRect(view, {(1 - slides[i]->current) * w + PANEL_WIDTH + 25, std::max(0.0f, h - space.y - 25)},
                         space);
        }
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case STORE_VIEW_MSG_RESET:
            if (m_category != STORE_CATEGORY_NONE) {
                m_category = STORE_CATEGORY_NONE;
                m_panel.target = 0;
            }
            FrameBroadcastMessage(STORE_MSG_STORE_RESET, 0, 0);
            break;
        case STORE_MSG_CATEGORY_CHANGED: SelectCategory((uint32_t)wparam); break;
        case STORE_MSG_ITEM_SHOW_DETAILS: ShowRow((uint32_t)wparam); break;
        case FRAME_MSG_PREPARE: Animate(wparam ? *(const float*)wparam : 0); break;
        default: return false;
        }
        *result = 0;
        return true;
    }

    uint32_t m_front = 2;
    uint32_t m_category = 0xffffffff;
    MathSmooth1 m_slide1 = {DETAILS_SLIDE_SECONDS, 0, 0, 0};
    MathSmooth1 m_slide2 = {DETAILS_SLIDE_SECONDS, 0, 0, 0};
    uint32_t m_shownRow = STORE_VIEW_ROW_NONE;
    MathSmooth1 m_panel = {PANEL_SLIDE_SECONDS, 0, 0, 0};
};

// Child i opens category TAB_CATEGORIES[i].
class CCategoryTabs : public CCtlInstance {
public:
    void OnCreate(uintptr_t) {
        for (uint32_t i = 0; i < 2; ++i)
            FrameCreate(ThisFrame(), TAB_STYLES[i], i, StoreArtButton,
                        (uintptr_t)TextBuildCoded(StoreCategoryTitleTextId(TAB_CATEGORIES[i])), nullptr);
    }
    void OnChildNotify(const FrameNotification& note) {
        if (note.childCode < 2 && note.code == FRAME_NOTIFY_EX)
            FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, TAB_CATEGORIES[note.childCode], 0);
    }
};

class CPlainPage : public CCtlInstance {};

}  // namespace

uint32_t StoreCategoryViewProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CCategoryView>(hdr, wparam, lparam);
}

#define STORE_PLAIN_PAGE(name) \
    uint32_t name(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) { \
        return CtlInstanceProc<CPlainPage>(hdr, wparam, lparam); \
    }
STORE_PLAIN_PAGE(StoreReservedPageProc)

uint32_t StoreCategoryTabsProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CCategoryTabs>(hdr, wparam, lparam);
}

uint32_t StorePromoTextId(unsigned line, uint32_t currency) {
    return line < STORE_PROMO_TEXTS && currency < 4 ? PROMO_TEXTS[line][currency] : 0;
}

bool IStoreCategoryViewGet(uint32_t frameId, uint32_t* front, uint32_t* shownRow, float* panelTarget) {
    for (CCategoryView* view : s_views)
        if (view->ThisFrame() == frameId) {
            *front = view->m_front;
            *shownRow = view->m_shownRow;
            *panelTarget = view->m_panel.target;
            return true;
        }
    return false;
}
