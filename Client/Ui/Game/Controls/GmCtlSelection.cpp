#include "Client/Ui/Game/Controls/GmCtlSelection.h"

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"

// The marks live in the frame's user data: the item that owns the frame asks for them.
uint32_t GmCtlSelectionProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case GM_CTL_SELECTION_MSG_SET_HOVER:
    case GM_CTL_SELECTION_MSG_SET_SELECTED: {
        uintptr_t bit = hdr.msgId == GM_CTL_SELECTION_MSG_SET_HOVER ? 1 : 2;
        uintptr_t marks = FrameGetUserData(hdr.frameId);
        FrameSetUserData(hdr.frameId, wparam ? marks | bit : marks & ~bit);
        return 0;
    }
    case GM_CTL_SELECTION_MSG_GET_MARKS:
        if (lparam)
            *(uint32_t*)lparam = (uint32_t)FrameGetUserData(hdr.frameId);
        return 0;
    default: return FrameDefProc(hdr, wparam, lparam);
    }
}
