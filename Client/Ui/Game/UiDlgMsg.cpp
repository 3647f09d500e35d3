#include "Client/Ui/Game/UiDlgMsg.h"

#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Engine/Dialog/DlgMsg.h"

uint32_t UiDlgMsgProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CLASS_CREATE) {
        const FrameClassCreate& create = *(const FrameClassCreate*)wparam;
        *create.baseProc = DlgMsgProc;
        *create.baseParam = create.createParam;
    } else if (hdr.msgId == DLG_MSG_MSG_GET_SKIN && lparam) {
        *(DlgMsgSkin*)lparam = {UiCtlBtnProc, UiCtlViewProc};
    }
    return FrameDefProc(hdr, wparam, lparam);
}
