#pragma once
// The store's window object, shared by the frame (StoreFrame.cpp) and its shop transactions
// (StoreShop.cpp).

#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Store/StoreFrame.h"
#include "Client/Ui/Store/StoreScene.h"
#include "Client/Ui/Store/StoreShopCart.h"
#include "Client/Ui/UiInterfaceState.h"

#include <stdint.h>

namespace IUi {
namespace Store {

class CStore : public UiCtlInstance {
public:
    CStore();
    ~CStore();

    void OnFrameCreate(uintptr_t createParam) override;
    void OnFrameDestroy() override;
    void OnFrameMsg76(uintptr_t) override;
    void OnFrameNet(uintptr_t posted) override;
    void OnFrameChildNotify(uintptr_t notification) override;
    // The backdrop: springs, drawing, overlay and the pictures' prefetch.
    void OnFrameInputUpdate(uintptr_t frameTime) override;
    void OnFrameRender3d(uintptr_t render) override;
    void OnFrameInitData(uintptr_t buildContent) override;
    void OnFramePrepare(uintptr_t seconds) override;

    // The store messages, answered before the dispatcher.
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
    static void OnClassCreate(const FrameClassCreate& create);
    void OnStoreMessage(uint32_t msgId, uintptr_t wparam, uintptr_t lparam);

    // States.
    void ReplaceState(uint32_t state);
    void UpdateState();
    void SetReturnState(uint32_t state);
    void ClearReturnState();
    void GoBack();
    void GoHome();
    void Close();
    void OnCartChanged();
    uint32_t State() const { return UiInterfaceStateGet(&m_state); }
    uint32_t Child(uint32_t code) const;

    // Shop transactions (StoreShop.cpp).
    void StartShop();
    void RestartShop() { StartShop(); }
    void StartCheckout();
    void OnShopInit(const void* data, uint32_t bytes);
    void OnFrameNetCatalog(const void* data, uint32_t bytes);
    void OnShopCheckout(const void* data, uint32_t bytes);
    // Notifications of children 24-27; false when the child is none of them.
    bool OnErrorNotify(uint32_t childCode, uint32_t notifyCode);

    StoreShopCart m_cart;
    uint32_t m_reserved = 0;
    uint32_t m_detailRow = STORE_ROW_NONE;
    uint32_t m_showPromotion = 0;
    UiInterfaceState m_state;
    // The last checkout's result: the try-again answer of a checkout the server still
    // processes must not buy a second time.
    uint32_t m_lastCheckoutError = 0;
    StoreScene m_scene;
};

CStore* StoreGet(uint32_t storeFrameId);

}  // namespace Store
}  // namespace IUi
