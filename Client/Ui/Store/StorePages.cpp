#include "Client/Ui/Store/StorePages.h"

#include "Client/Const/Tool/ConstStore.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Client/Ui/Store/StoreShopCart.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrRect.h"

#include <algorithm>
#include <string.h>
#include <vector>

namespace {

StoreShopCart* GetCart() {
    StoreShopCart* cart = nullptr;
    FrameBroadcastMessage(STORE_MSG_GET_CART, 0, (uintptr_t)&cart);
    return cart;
}

class CNavBar;
std::vector<CNavBar*> s_navBars;

class CNavBar : public CCtlInstance {
public:
    CNavBar() { s_navBars.push_back(this); }
    ~CNavBar() { s_navBars.erase(std::find(s_navBars.begin(), s_navBars.end(), this)); }
    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        switch (hdr.msgId) {
        case STORE_NAVBAR_MSG_CART_RECT:
            // The cart button is the bar itself until the bar has its buttons: {x, y, width, height}.
            if (lparam) {
                FrameBox box = FrameGetClientRect(ThisFrame());
                float* rect = (float*)lparam;
                rect[0] = box.x0;
                rect[1] = box.y0;
                rect[2] = box.x1 - box.x0;
                rect[3] = box.y1 - box.y0;
            }
            break;
        case STORE_NAVBAR_MSG_RESET: m_cartReady = false; break;
        case STORE_NAVBAR_MSG_CART_READY: m_cartReady = wparam != 0; break;
        default: return false;
        }
        *result = 0;
        return true;
    }
    bool m_cartReady = false;
};

class CCategoryView : public CCtlInstance {
public:
    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t* result) {
        if (hdr.msgId != STORE_VIEW_MSG_RESET)
            return false;
        FrameBroadcastMessage(STORE_MSG_STORE_RESET, 0, 0);
        *result = 0;
        return true;
    }
};

class CPlainPage : public CCtlInstance {};

}  // namespace

uint32_t StoreNavBarProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CNavBar>(hdr, wparam, lparam);
}

bool StoreNavBarIsCartReady(uint32_t navBarId) {
    for (const CNavBar* bar : s_navBars)
        if (bar->ThisFrame() == navBarId)
            return bar->m_cartReady;
    return false;
}

uint32_t StoreCategoryViewProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CCategoryView>(hdr, wparam, lparam);
}

#define STORE_PLAIN_PAGE(name) \
    uint32_t name(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) { \
        return CtlInstanceProc<CPlainPage>(hdr, wparam, lparam); \
    }
STORE_PLAIN_PAGE(StoreCategoryTabsProc)
STORE_PLAIN_PAGE(StorePromoPageProc)
STORE_PLAIN_PAGE(StoreStartPageProc)
STORE_PLAIN_PAGE(StoreLogoProc)
STORE_PLAIN_PAGE(StoreTopBarProc)
STORE_PLAIN_PAGE(StoreReservedPageProc)
