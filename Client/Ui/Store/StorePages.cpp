#include "Client/Ui/Store/StorePages.h"

#include "Client/Ui/Store/StoreMsg.h"
#include "Engine/Controls/CtlInstance.h"

namespace {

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

uint32_t StoreCategoryViewProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CCategoryView>(hdr, wparam, lparam);
}

#define STORE_PLAIN_PAGE(name) \
    uint32_t name(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) { \
        return CtlInstanceProc<CPlainPage>(hdr, wparam, lparam); \
    }
STORE_PLAIN_PAGE(StoreCategoryTabsProc)
STORE_PLAIN_PAGE(StorePromoPageProc)
STORE_PLAIN_PAGE(StoreReservedPageProc)
