#include "Client/Ui/Controls/UiCtlDlg.h"

#include "Engine/Controls/CtlDef.h"
#include "Engine/Dialog/DlgMsg.h"

// The chrome's looks (title bar, close button, frame art) come with the game's control
// looks; until then a dialog under it keeps the engine's.
uint32_t UiCtlDlgProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CLASS_CREATE)
        return 0;
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlMsgBoxProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CLASS_CREATE) {
        const FrameClassCreate& create = *(const FrameClassCreate*)wparam;
        *create.baseProc = DlgMsgProc;
        *create.baseParam = create.createParam;
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
