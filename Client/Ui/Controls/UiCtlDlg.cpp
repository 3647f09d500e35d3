#include "Client/Ui/Controls/UiCtlDlg.h"

#include "Engine/Controls/CtlDef.h"
#include "Engine/Dialog/DlgMsg.h"

uint32_t UiCtlMsgBoxProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CLASS_CREATE) {
        const FrameClassCreate& create = *(const FrameClassCreate*)wparam;
        *create.baseProc = DlgMsgProc;
        *create.baseParam = create.createParam;
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
