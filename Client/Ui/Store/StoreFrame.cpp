#include "Client/Ui/Store/StoreFrame.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Lang/Lang.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Dialog/DlgNetCancel.h"
#include "Client/Ui/Game/UiDlgMsg.h"
#include "Client/Ui/Store/StoreArt.h"
#include "Client/Ui/Store/StoreFile.h"
#include "Client/Ui/Store/StoreFrameImpl.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Client/Ui/Store/StorePages.h"
#include "Client/Ui/UiError.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiLanguage.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"

#include <algorithm>
#include <string>
#include <vector>

namespace IUi {
namespace Store {

namespace {

constexpr float PAGE_FADE_SECONDS = 0.25f;
constexpr uint32_t TEXT_CANCEL = 24, TEXT_NEXT = 28, TEXT_PREV = 27, TEXT_CHECKOUT_NEXT = 37736;
constexpr uint32_t TEXT_LEAVE_QUESTION = 38537, TEXT_YES = 25, TEXT_NO = 26;
constexpr uint32_t TEXT_TIMEOUT = 41252, TEXT_OK = 23, TEXT_WARNING = 40542, TEXT_LANGUAGE_REFUSED = 40930;
constexpr uint32_t LEAVE_QUESTION_STYLE = 0x254030, TIMEOUT_NOTICE_STYLE = 0x88030;
constexpr uint32_t BTN_STYLE_BACK = CTL_BTN_STYLE_PUSHLIKE | 0x2000;
constexpr uint32_t BTN_STYLE_FORWARD = CTL_BTN_STYLE_PUSHLIKE | 0x4000;
constexpr uint32_t MUSIC_MODE_DEFAULT = 4;
constexpr int32_t MUSIC_VARIANT_DEFAULT = (int32_t)0xf1145736;
constexpr uint32_t STATE_MASK_NOT_DISPLAY = 0xfffffeff;

const char16_t* const STATE_NAMES[STORE_STATES] = {
    u"STORE_STATE_CHECKOUT",       u"STORE_STATE_CONFIRMATION", u"STORE_STATE_CREATE_LOGIN",
    u"STORE_STATE_CREATE_NEW",     u"STORE_STATE_GET_CATALOG",  u"STORE_STATE_LOGIN_EXISTING",
    u"STORE_STATE_PHONE_PAYMENT",  u"STORE_STATE_PROMO",        u"STORE_STATE_DISPLAY",
    u"STORE_STATE_STORE_CAMPAIGN", u"STORE_STATE_STORE_UPGRADE",
};

// The state forms applied after "Store-Base"; null: none.
const char16_t* const STATE_FORMS[STORE_STATES] = {
    u"Store-Checkout", nullptr, u"Store-CreateNew", u"Store-CreateNew", u"Store-Link", u"Store-Link",
    u"Store-PhonePay", nullptr, nullptr,            nullptr,            nullptr,
};

constexpr uint32_t Bit(uint32_t state) {
    return 1u << state;
}

enum : uint32_t {
    PAGE_FOCUS = 1,
    PAGE_ENABLE_BY_LINK = 2,
    PAGE_PANEL = 4,
};

struct PageRow {
    const char16_t* name;
    FrameProc proc;
    uint32_t states;
    int32_t layer;
    uint32_t flags;
    uint32_t style;    // what the button classes add
    uint32_t caption;  // the buttons' text id
};

const PageRow PAGES[STORE_PAGES] = {
    {u"BtnCancel", UiCtlBtnProc, Bit(4) | Bit(5), 1, 0, BTN_STYLE_BACK, TEXT_CANCEL},
    {u"BtnNext", UiCtlBtnProc, Bit(3) | Bit(4), 1, PAGE_ENABLE_BY_LINK, BTN_STYLE_FORWARD, TEXT_NEXT},
    {u"BtnPrev", UiCtlBtnProc, Bit(0) | Bit(2) | Bit(3) | Bit(6), 1, 0, BTN_STYLE_BACK, TEXT_PREV},
    {u"BtnShopPrev", UiCtlBtnProc, Bit(9) | Bit(10), 1, 0, BTN_STYLE_BACK, TEXT_PREV},
    {u"Categories", StoreCategoryTabsProc, Bit(7) | Bit(9) | Bit(10), 2, 0, 0, 0},
    {u"Checkout", StoreCheckoutPageProc, Bit(0), 0, PAGE_FOCUS | PAGE_PANEL, 0, 0},
    {u"CheckoutNext", UiCtlBtnProc, Bit(0), 0, 0, BTN_STYLE_FORWARD, TEXT_CHECKOUT_NEXT},
    {u"Confirm", StoreConfirmPageProc, Bit(1), 0, PAGE_FOCUS | PAGE_PANEL, 0, 0},
    {u"CreateLogin", StoreReservedPageProc, Bit(2), 0, PAGE_FOCUS | PAGE_PANEL, 0, 0},
    {u"CreateNew", StoreReservedPageProc, Bit(3), 0, PAGE_FOCUS | PAGE_PANEL, 0, 0},
    {u"NewNext", StoreReservedPageProc, Bit(2), 0, PAGE_ENABLE_BY_LINK, 0, 0},
    {u"Logo", StoreLogoProc, STATE_MASK_NOT_DISPLAY, 5, 0, 0, 0},
    {u"Promo", StorePromoPageProc, Bit(7), 2, PAGE_FOCUS, 0, 0},
    {u"NavBar", StoreNavBarProc, Bit(7) | Bit(8) | Bit(9) | Bit(10), 4, 0, 0, 0},
    {u"StartPage", StoreStartPageProc, Bit(8), 1, PAGE_FOCUS, 0, 0},
    {u"Store", StoreCategoryViewProc, Bit(9) | Bit(10), 0, 0, 0, 0},
    {u"TopBar", StoreTopBarProc, Bit(7) | Bit(8) | Bit(9) | Bit(10), -1, 0, 0, 0},
    {u"Warning", CtlTextProc, Bit(0) | Bit(6) | Bit(9) | Bit(10), 0, 0, 0, TEXT_WARNING},
};

// The store messages the frame listens to, in the order it registers them.
const uint32_t STORE_MESSAGES[] = {STORE_MSG_ADD_TO_CART,      STORE_MSG_SET_CATEGORY,    STORE_MSG_GET_CART,
                                   STORE_MSG_ITEM_SHOW_DETAILS, STORE_MSG_REMOVE_FROM_CART, STORE_MSG_SHOW_PROMOTION,
                                   STORE_MSG_UPDATE_IN_CART};

std::vector<CStore*> s_stores;

bool IsBrowsing(uint32_t state) {
    return state == STORE_STATE_DISPLAY || state == STORE_STATE_STORE_CAMPAIGN || state == STORE_STATE_STORE_UPGRADE;
}

bool IsCategory(uint32_t state) {
    return state == STORE_STATE_STORE_CAMPAIGN || state == STORE_STATE_STORE_UPGRADE;
}

}  // namespace

CStore* StoreGet(uint32_t storeFrameId) {
    for (CStore* store : s_stores)
        if (store->ThisFrame() == storeFrameId)
            return store;
    return nullptr;
}

CStore::CStore() {
    StoreShopCartInit(&m_cart);
    UiInterfaceStateInit(&m_state, STORE_STATES, STORE_STATE_GET_CATALOG);
    s_stores.push_back(this);
}

CStore::~CStore() {
    s_stores.erase(std::find(s_stores.begin(), s_stores.end(), this));
}

void CStore::OnClassCreate(const FrameClassCreate& create) {
    *create.style |= 0x80;
}

uint32_t CStore::Child(uint32_t code) const {
    return FrameGetChild(ThisFrame(), code);
}

void CStore::OnFrameCreate(uintptr_t createParam) {
    const StoreCreateParam* param = *(const StoreCreateParam* const*)createParam;
    StoreCreateParam none = {};
    if (!param)
        param = &none;
    m_reserved = param->reserved;
    StoreShopCartSetPromotionFlags(&m_cart, param->promotionFlags);
    m_showPromotion = param->showPromotion;
    StoreSceneCreate(&m_scene);
    uint32_t frame = ThisFrame();
    for (uint32_t msg : {(uint32_t)FRAME_MSG_FRAME_TIME, (uint32_t)FRAME_MSG_LANGUAGE, (uint32_t)FRAME_MSG_POSTED,
                         (uint32_t)FRAME_MSG_PREPARE, (uint32_t)UI_MSG_GAME_LEAVE})
        FrameRegisterMessage(frame, msg);
    for (uint32_t msg : STORE_MESSAGES)
        FrameRegisterMessage(frame, msg);
    StartShop();
    // The store shows only some text languages; another one gives way to the default.
    uint32_t reason = 0;
    int32_t language = UiLanguageGetUse(LANGUAGE_USE_TEXT);
    if (language >= 0 && !UiLanguageCheck(language, LANGUAGE_USE_TEXT, &reason)) {
        UiLanguageApplyDefault();
        if (reason == UI_LANGUAGE_REFUSED_STORE) {
            std::u16string name = TextBuildCoded(LangGetNameId((uint32_t)language));
            const char16_t* text = TextBuildCodedArgs(TEXT_LANGUAGE_REFUSED, {{TEXT_PARAM_CODED1, name.c_str()}});
            UiErrorCreate(0, 0, text, false, false);
        }
    }
}

void CStore::OnFrameDestroy() {
    UiLanguageRestoreSaved();
    StoreSceneRelease(&m_scene);
    StoreFileFreeAll();
    NetGameClientShopEnd();
    SndSetMusicMode(MUSIC_MODE_DEFAULT, MUSIC_VARIANT_DEFAULT);
    m_cart.entries.Clear();
}

void CStore::OnFrameMsg76(uintptr_t) {
    StoreShopCartSwitchLocale(&m_cart);
}

void CStore::OnFrameInputUpdate(uintptr_t wparam) {
    if (wparam)
        StoreSceneAdvance(&m_scene, ((const FrameTimeMsg*)wparam)->smoothed);
}

void CStore::OnFrameRender3d(uintptr_t wparam) {
    StoreSceneRender(&m_scene, ThisFrame(), wparam ? ((const FrameRender3dMsg*)wparam)->seconds : 0);
}

void CStore::OnFrameInitData(uintptr_t wparam) {
    if (wparam)
        StoreSceneBuildOverlay(ThisFrame(), State(), (const void*)wparam);
}

void CStore::OnFramePrepare(uintptr_t) {
    StoreScenePrefetch(State());
}

void CStore::ReplaceState(uint32_t state) {
    LogWriteW(LOG_TYPE_PERF, u"%s from old state %s to new state %s", u"IUi::Store::CStore::ReplaceState",
              StoreStateName(State()), StoreStateName(state));
    if (UiInterfaceStateChange(&m_state, state))
        UpdateState();
}

void CStore::UpdateState() {
    uint32_t state = State();
    ASSERT_MSG(UiInterfaceStateIsValid(&m_state, state), "m_state.ValidateState(state)");
    LogWriteW(LOG_TYPE_PERF, u"CStore::UpdateState: %s", StoreStateName(state));
    StoreSceneUpdate(&m_scene, state, m_detailRow);
    uint32_t frame = ThisFrame();
    for (uint32_t code = 0; code < STORE_PAGES; ++code) {
        const PageRow& row = PAGES[code];
        uint32_t page = Child(code);
        if (row.states & Bit(state)) {
            if (page) {
                FrameFade(page, PAGE_FADE_SECONDS, 0, 1, 0);
            } else {
                uintptr_t param = row.proc == CtlTextProc ? (uintptr_t)TextBuildCoded(row.caption) : 0;
                page = FrameCreate(frame, row.style, code, row.proc, param, row.name);
                if (row.proc == UiCtlBtnProc)
                    CtlBtnSetCodedText(page, TextBuildCoded(row.caption));
                FrameSetLayer(page, row.layer);
                FrameFade(page, PAGE_FADE_SECONDS, 0, 1, FRAME_FADE_FROM_SOURCE);
                if (row.flags & PAGE_PANEL)
                    FrameSubclass(page, StorePanelFrame, 0);
            }
            if ((row.flags & PAGE_FOCUS) && !FrameIsAncestor(page, FrameGetFocus()))
                FrameSetFocus(page);
            bool enable = !(row.flags & PAGE_ENABLE_BY_LINK) || UiInterfaceStateGetReturn(&m_state) != -1;
            FrameEnable(page, enable);
        } else if (page) {
            FrameFade(page, PAGE_FADE_SECONDS, 1, 0, 0);
            FrameEnable(page, false);
        }
    }
    FrameSetForm(frame, u"Store-Base");
    if (STATE_FORMS[state])
        FrameSetForm(frame, STATE_FORMS[state]);
    FrameInvalidate(frame);
}

void CStore::SetReturnState(uint32_t state) {
    if (UiInterfaceStateGetReturn(&m_state) != (int32_t)state) {
        UiInterfaceStateSetReturn(&m_state, state);
        UpdateState();
    }
}

void CStore::ClearReturnState() {
    if (UiInterfaceStateGetReturn(&m_state) != -1) {
        UiInterfaceStateSetReturnOf(&m_state, State(), (uint32_t)-1);
        UpdateState();
    }
}

void CStore::GoBack() {
    UiInterfaceStateGoParent(&m_state);
    UpdateState();
    if (IsCategory(State()))
        OnCartChanged();
}

void CStore::GoHome() {
    uint32_t state = State();
    if (state == STORE_STATE_PROMO)
        GoBack();
    else if (IsCategory(state))
        ReplaceState(STORE_STATE_DISPLAY);
}

void CStore::Close() {
    uint32_t frame = ThisFrame();
    FrameEnable(frame, false);
    FrameFade(frame, PAGE_FADE_SECONDS, 1, 0, FRAME_FADE_DESTROY);
    FrameNotify(frame, FRAME_NOTIFY_EX, 0, 0);
}

void CStore::OnCartChanged() {
    LogWriteW(LOG_TYPE_PERF, u"%s", u"IUi::Store::CStore::OnCartChanged");
    uint32_t state = State();
    uint32_t navBar = Child(STORE_CHILD_NAV_BAR), checkout = Child(STORE_CHILD_CHECKOUT);
    if (StoreShopCartIsReady(&m_cart)) {
        if (state == STORE_STATE_CHECKOUT) {
            FrameSendMessage(checkout, STORE_MSG_UPDATE_CART, 0, 0);
        } else if (IsBrowsing(state)) {
            FrameSendMessage(navBar, STORE_NAVBAR_MSG_CART_READY, 1, 0);
            if (UiInterfaceStateGetReturn(&m_state) != STORE_STATE_CHECKOUT) {
                UiInterfaceStateSetReturn(&m_state, STORE_STATE_CHECKOUT);
                UpdateState();
            }
        }
        return;
    }
    if (state == STORE_STATE_CHECKOUT) {
        if (!m_cart.entries.Count())
            GoBack();
        FrameSendMessage(Child(STORE_CHILD_CHECKOUT), STORE_MSG_UPDATE_CART, 0, 0);
        ClearReturnState();
        FrameSendMessage(Child(STORE_CHILD_NAV_BAR), STORE_NAVBAR_MSG_CART_READY, 0, 0);
    } else if (IsBrowsing(state)) {
        ClearReturnState();
        FrameSendMessage(navBar, STORE_NAVBAR_MSG_CART_READY, 0, 0);
    }
}

bool CStore::OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
    if (hdr.msgId < STORE_MSG_ADD_TO_CART || hdr.msgId > STORE_MSG_DETAILS_RESET)
        return false;
    ASSERT_MSG(hdr.param, "hdr.param");
    CStore* store = static_cast<CStore*>(UiCtlInstanceGet(hdr));
    store->OnStoreMessage(hdr.msgId, wparam, lparam);
    *result = 0;
    return true;
}

void CStore::OnStoreMessage(uint32_t msgId, uintptr_t wparam, uintptr_t lparam) {
    switch (msgId) {
    case STORE_MSG_ADD_TO_CART:
    case STORE_MSG_UPDATE_IN_CART:
    case STORE_MSG_REMOVE_FROM_CART:
        OnCartChanged();
        break;
    case STORE_MSG_GET_CART:
        if (lparam)
            *(StoreShopCart**)lparam = &m_cart;
        break;
    case STORE_MSG_GET_CATEGORY: {
        uint32_t state = State();
        ASSERT_MSG(state >= STORE_STATE_STORE_START, "currentState >= STORE_STATE_STORE_START");
        ASSERT_MSG(state <= STORE_STATE_STORE_LAST, "currentState <= STORE_STATE_STORE_LAST");
        if (lparam)
            *(uint32_t*)lparam = state - STORE_STATE_STORE_START;
        break;
    }
    case STORE_MSG_SET_CATEGORY: {
        // The senders are the store's own pages: a category beyond the last is their mistake.
        uint32_t category = (uint32_t)wparam;
        ASSERT_MSG(category <= STORE_STATE_STORE_LAST - STORE_STATE_STORE_START, "category <= 1");
        if (State() == STORE_STATE_PROMO)
            UiInterfaceStateGoParent(&m_state);
        ReplaceState(category + STORE_STATE_STORE_START);
        OnCartChanged();
        FrameBroadcastMessage(STORE_MSG_CATEGORY_CHANGED, category, 0);
        break;
    }
    case STORE_MSG_SHOW_PROMOTION:
        UiInterfaceStateSet(&m_state, STORE_STATE_PROMO);
        UiInterfaceStateSetParentOf(&m_state, STORE_STATE_PROMO, STORE_STATE_DISPLAY);
        UpdateState();
        break;
    case STORE_MSG_ITEM_SHOW_DETAILS:
        m_detailRow = (uint32_t)wparam;
        StoreSceneUpdate(&m_scene, State(), m_detailRow);
        break;
    default:
        break;
    }
}

void CStore::OnFrameChildNotify(uintptr_t wparam) {
    const FrameNotification& note = *(const FrameNotification*)wparam;
    uint32_t code = note.code;
    bool click = code == STORE_NOTIFY_CLICK;
    switch (note.childCode) {
    case STORE_CHILD_BTN_CANCEL:
    case STORE_CHILD_BTN_PREV:
        if (click) {
            StorePlayClickSound();
            GoBack();
        }
        break;
    case STORE_CHILD_BTN_NEXT:
        if (click) {
            StorePlayClickSound();
            UiInterfaceStateReturn(&m_state);
            UpdateState();
        }
        break;
    case STORE_CHILD_BTN_SHOP_PREV:
        if (click) {
            StorePlayClickSound();
            ReplaceState(STORE_STATE_DISPLAY);
        }
        break;
    case STORE_CHILD_CHECKOUT:
        if (State() != STORE_STATE_CHECKOUT)
            break;
        if (code == STORE_NOTIFY_SECOND) {
            FrameFade(Child(STORE_CHILD_CHECKOUT), PAGE_FADE_SECONDS, 1, 0, 0);
            uint32_t box = FrameCreate(ThisFrame(), TIMEOUT_NOTICE_STYLE, STORE_CHILD_TIMEOUT_NOTICE, UiDlgMsgProc,
                                       (uintptr_t)TextBuildCoded(TEXT_TIMEOUT), nullptr);
            FrameSubclass(box, UiCtlDlgProc, 0);
            FrameSendMessage(box, DLG_MSG_MSG_SET_BTN5_TEXT, (uintptr_t)TextBuildCoded(TEXT_OK), 0);
        } else if (click) {
            if (note.data)
                SetReturnState(STORE_STATES);
            else
                ClearReturnState();
        }
        break;
    case STORE_CHILD_CHECKOUT_NEXT:
        if (click) {
            StorePlayClickSound();
            StartCheckout();
        }
        break;
    case STORE_CHILD_CONFIRM:
        if (click) {
            Close();
        } else if (code == STORE_NOTIFY_SECOND) {
            StoreShopCartClear(&m_cart);
            UiInterfaceStateSet(&m_state, STORE_STATE_DISPLAY);
            ClearReturnState();
            UpdateState();
            FrameSendMessage(Child(STORE_CHILD_STORE), STORE_VIEW_MSG_RESET, 0, 0);
        }
        break;
    case STORE_CHILD_LOGO:
    case STORE_CHILD_PROMO:
        if (click)
            GoHome();
        break;
    case STORE_CHILD_NAV_BAR:
        if (code == STORE_NAVBAR_NOTIFY_CHECKOUT) {
            if (UiInterfaceStateGetReturn(&m_state) != STORE_STATE_CHECKOUT) {
                UiInterfaceStateSetReturn(&m_state, STORE_STATE_CHECKOUT);
                UpdateState();
            }
            UiInterfaceStateReturn(&m_state);
            UpdateState();
            FrameSendMessage(Child(STORE_CHILD_CHECKOUT), STORE_MSG_UPDATE_CART, 0, 0);
        } else if (code == STORE_NAVBAR_NOTIFY_LEAVE) {
            if (!m_cart.entries.Count()) {
                Close();
            } else if (!Child(STORE_CHILD_LEAVE_QUESTION)) {
                uint32_t box = FrameCreate(ThisFrame(), LEAVE_QUESTION_STYLE, STORE_CHILD_LEAVE_QUESTION,
                                           UiDlgMsgProc, (uintptr_t)TextBuildCoded(TEXT_LEAVE_QUESTION), nullptr);
                FrameSubclass(box, UiCtlDlgProc, 0);
                FrameSendMessage(box, DLG_MSG_MSG_SET_BTN6_TEXT, (uintptr_t)TextBuildCoded(TEXT_YES), 0);
                FrameSendMessage(box, DLG_MSG_MSG_SET_BTN4_TEXT, (uintptr_t)TextBuildCoded(TEXT_NO), 0);
            }
        }
        break;
    case STORE_CHILD_STORE:
        if (click && note.data) {
            // The fly-to-cart's target: the cart button in the category view's coordinates.
            float rect[4] = {};
            uint32_t navBar = Child(STORE_CHILD_NAV_BAR);
            if (navBar)
                FrameSendMessage(navBar, STORE_NAVBAR_MSG_CART_RECT, 0, (uintptr_t)rect);
            Vec2 low = FrameMapPoint(navBar, {rect[0], rect[1]}, Child(STORE_CHILD_STORE));
            float* out = (float*)note.data;
            out[0] = low.x;
            out[1] = low.y;
            out[2] = low.x + rect[2];
            out[3] = low.y + rect[3];
        }
        break;
    case STORE_CHILD_LEAVE_QUESTION:
        if (code == DLG_MSG_NOTIFY_BTN6) {
            StoreShopCartClear(&m_cart);
            FrameSendMessage(Child(STORE_CHILD_NAV_BAR), STORE_NAVBAR_MSG_RESET, 0, 0);
        }
        break;
    case STORE_CHILD_NET_WAIT:
        if (code == DLG_NET_CANCEL_NOTIFY_CANCEL)
            Close();
        break;
    case STORE_CHILD_TIMEOUT_NOTICE:
        if (code == DLG_MSG_NOTIFY_BTN5)
            Close();
        break;
    default:
        OnErrorNotify(note.childCode, code);
        break;
    }
}

}  // namespace Store
}  // namespace IUi

using IUi::Store::CStore;

uint32_t StoreFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CStore>(hdr, wparam, lparam);
}

uint32_t StoreFrameCreate(uint32_t gameFrameId, const StoreCreateParam& param) {
    return FrameCreate(gameFrameId, STORE_FRAME_STYLE, CONTROL_STORE, StoreFrameProc, (uintptr_t)&param, u"Store");
}

const char16_t* StoreStateName(uint32_t state) {
    return state < STORE_STATES ? IUi::Store::STATE_NAMES[state] : u"STORE_STATE_INVALID";
}

uint32_t IStoreFrameGetState(uint32_t storeFrameId) {
    CStore* store = IUi::Store::StoreGet(storeFrameId);
    return store ? store->State() : STORE_STATES;
}

int32_t IStoreFrameGetReturn(uint32_t storeFrameId) {
    CStore* store = IUi::Store::StoreGet(storeFrameId);
    return store ? UiInterfaceStateGetReturn(&store->m_state) : -1;
}

int32_t IStoreFrameGetParent(uint32_t storeFrameId, uint32_t state) {
    CStore* store = IUi::Store::StoreGet(storeFrameId);
    return store && state < STORE_STATES ? store->m_state.states[state].parent : -1;
}

uint32_t IStoreFrameGetShowPromotion(uint32_t storeFrameId) {
    CStore* store = IUi::Store::StoreGet(storeFrameId);
    return store ? store->m_showPromotion : 0;
}

uint32_t IStoreFrameGetDetailRow(uint32_t storeFrameId) {
    CStore* store = IUi::Store::StoreGet(storeFrameId);
    return store ? store->m_detailRow : STORE_ROW_NONE;
}

StoreShopCart* IStoreFrameGetCart(uint32_t storeFrameId) {
    CStore* store = IUi::Store::StoreGet(storeFrameId);
    return store ? &store->m_cart : nullptr;
}
