// The store frame's side of the shop session: when each request goes out, the replies read
// and checked, the waiting and error dialogs and their retries.

#include "Base/Rtl/Log.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Dialog/DlgNetCancel.h"
#include "Client/Ui/Store/StoreFrameImpl.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Client/Ui/UiError.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"

namespace IUi {
namespace Store {

namespace {

constexpr uint32_t TEXT_CHECKOUT_WAIT = 41250;
constexpr uint32_t CHECKOUT_WAIT_STYLE = 0x30;
constexpr uint32_t ERROR_NOTIFY_DISMISSED = 7;
constexpr uint32_t ERROR_NOTIFY_RETRY = 8;

void DestroyChild(uint32_t frame, uint32_t code) {
    if (uint32_t child = FrameGetChild(frame, code))
        FrameDestroy(child);
}

}  // namespace

void CStore::StartShop() {
    uint32_t frame = ThisFrame();
    DestroyChild(frame, STORE_CHILD_NET_WAIT);
    DlgNetCancelCreate(frame, 0, STORE_CHILD_NET_WAIT);
    NetGameClientShopInit();
}

void CStore::StartCheckout() {
    uint32_t frame = ThisFrame();
    FrameEnable(frame, false);
    StoreCheckoutRequest request = {};
    if (uint32_t page = Child(STORE_CHILD_CHECKOUT))
        FrameSendMessage(page, STORE_CHECKOUT_MSG_GET, (uintptr_t)&request, 0);
    if (request.count > NET_SHOP_CHECKOUT_ITEMS)
        request.count = NET_SHOP_CHECKOUT_ITEMS;
    // Only lines of quantity 0: nothing to buy, so nothing is asked.
    if (!request.count) {
        LogWrite(LOG_TYPE_PERF, "Store: no line to buy; checkout not sent");
        FrameEnable(frame, true);
        return;
    }
    DestroyChild(frame, STORE_CHILD_CHECKOUT_WAIT);
    uint32_t wait = FrameCreate(frame, CHECKOUT_WAIT_STYLE, STORE_CHILD_CHECKOUT_WAIT, CtlTextProc,
                                (uintptr_t)TextBuildCoded(TEXT_CHECKOUT_WAIT), nullptr);
    FrameSubclass(wait, UiCtlDlgProc, 0);
    NetGameClientShopCheckout(request.count, request.productCode, request.quantity, 0);
}

void CStore::OnFrameNet(uintptr_t wparam) {
    const FramePostedMsg& posted = *(const FramePostedMsg*)wparam;
    switch (posted.messageId) {
    case GC_EVENT_SHOP_INIT: OnShopInit(posted.data, posted.bytes); break;
    case GC_EVENT_SHOP_CATALOG: OnFrameNetCatalog(posted.data, posted.bytes); break;
    case GC_EVENT_SHOP_CHECKOUT: OnShopCheckout(posted.data, posted.bytes); break;
    default: break;
    }
}

void CStore::OnShopInit(const void* data, uint32_t bytes) {
    uint32_t frame = ThisFrame();
    DestroyChild(frame, STORE_CHILD_NET_WAIT);
    DestroyChild(frame, STORE_CHILD_ACCOUNT_WAIT);
    uint32_t error = GC_ERROR_BAD_REPLY;
    if (data && bytes >= sizeof(uint32_t))
        error = *(const uint32_t*)data;
    else
        LogWrite(LOG_TYPE_ERROR, "Store: session start reply of %u bytes refused", bytes);
    if (!error) {
        NetGameClientShopGetCatalog();
        return;
    }
    uint32_t code = error == NET_ERR_SHOP_START_REFUSED ? STORE_CHILD_ERROR_REFUSED : STORE_CHILD_ERROR_INIT;
    UiErrorCreateFromResult(frame, code, GC_EVENT_SHOP_INIT, {&error, sizeof(error)});
}

void CStore::OnFrameNetCatalog(const void* data, uint32_t bytes) {
    LogWriteW(LOG_TYPE_PERF, u"%s", u"IUi::Store::CStore::OnFrameNetCatalog");
    StoreCatalogReply reply;
    StoreShopReadCatalog(data, bytes, &reply);
    if (reply.error) {
        DestroyChild(ThisFrame(), STORE_CHILD_ERROR_CATALOG);
        UiErrorCreateFromResult(ThisFrame(), STORE_CHILD_ERROR_CATALOG, GC_EVENT_SHOP_CATALOG,
                                {&reply, sizeof(reply)});
        return;
    }
    StoreShopCartSetPrices(&m_cart, reply);
    ReplaceState(STORE_STATE_CHECKOUT);
    UiInterfaceStateSetParentOf(&m_state, STORE_STATE_CHECKOUT, STORE_STATE_DISPLAY);
    if (m_showPromotion == 1) {
        FrameBroadcastMessage(STORE_MSG_SHOW_PROMOTION, 0, 0);
        m_showPromotion = 0;
    }
    FrameEnable(ThisFrame(), true);
    OnCartChanged();
}

void CStore::OnShopCheckout(const void* data, uint32_t bytes) {
    StoreCheckoutReply reply;
    StoreShopReadCheckout(data, bytes, &reply);
    DestroyChild(ThisFrame(), STORE_CHILD_CHECKOUT_WAIT);
    m_lastCheckoutError = reply.error;
    if (reply.error) {
        DestroyChild(ThisFrame(), STORE_CHILD_ERROR_CHECKOUT);
        UiErrorCreateFromResult(ThisFrame(), STORE_CHILD_ERROR_CHECKOUT, GC_EVENT_SHOP_CHECKOUT,
                                {&reply, sizeof(reply)});
        FrameBroadcastMessage(STORE_MSG_CHECKOUT_COMPLETE, 0, 0);
        return;
    }
    ReplaceState(STORE_STATE_CONFIRMATION);
    if (UiInterfaceStateGetReturn(&m_state) != (int32_t)STORE_STATES) {
        UiInterfaceStateSetReturn(&m_state, STORE_STATES);
        UpdateState();
    }
    if (uint32_t confirm = Child(STORE_CHILD_CONFIRM))
        FrameSendMessage(confirm, STORE_CONFIRM_MSG_REPLY, (uintptr_t)&reply, 0);
    StoreShopCartNotePurchase(&m_cart, reply);
    FrameEnable(ThisFrame(), true);
    FrameBroadcastMessage(STORE_MSG_CHECKOUT_COMPLETE, 1, 0);
}

bool CStore::OnErrorNotify(uint32_t childCode, uint32_t notifyCode) {
    bool dismissed = notifyCode == ERROR_NOTIFY_DISMISSED, retry = notifyCode == ERROR_NOTIFY_RETRY;
    bool waiting = State() == STORE_STATE_GET_CATALOG;
    switch (childCode) {
    case STORE_CHILD_ERROR_INIT:
        if (dismissed) {
            if (waiting)
                Close();
            else
                FrameEnable(ThisFrame(), true);
        } else if (retry && waiting) {
            RestartShop();
        }
        return true;
    case STORE_CHILD_ERROR_CATALOG:
        if (dismissed)
            Close();
        else if (retry)
            NetGameClientShopGetCatalog();
        return true;
    case STORE_CHILD_ERROR_CHECKOUT:
        if (dismissed) {
            FrameEnable(ThisFrame(), true);
        } else if (retry) {
            // The server still works on the last checkout: a second one could buy twice.
            if (m_lastCheckoutError == NET_ERR_TRANSACTION_IN_PROGRESS) {
                LogWrite(LOG_TYPE_PERF, "Store: checkout still in progress; not sent again");
                FrameEnable(ThisFrame(), true);
            } else {
                StartCheckout();
            }
        }
        return true;
    case STORE_CHILD_ERROR_REFUSED:
        if (dismissed) {
            if (waiting)
                Close();
            else
                FrameEnable(ThisFrame(), true);
        }
        return true;
    default:
        return false;
    }
}

}  // namespace Store
}  // namespace IUi
