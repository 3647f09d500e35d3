#include "Client/Ui/Char/UiChSelect.h"

#include "Engine/Frame/FrMsg.h"

uint32_t UiChSelectProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case UI_CH_SELECT_MSG_GET_SELECTED:
        if (lparam)
            *(int32_t*)lparam = -1;
        return 0;
    case UI_CH_SELECT_MSG_SET_FOCUS:
    case UI_CH_SELECT_MSG_STORE_CLOSED:
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
