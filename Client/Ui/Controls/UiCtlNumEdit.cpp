#include "Client/Ui/Controls/UiCtlNumEdit.h"

#include "Client/Ui/Controls/UiCtlEditBox.h"
#include "Engine/Controls/CtlEdit.h"

uint32_t UiCtlNumEditProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CLASS_CREATE) {
        // The edit's own filter lets only digits through.
        const FrameClassCreate& c = *(const FrameClassCreate*)wparam;
        *c.style |= CTL_EDIT_STYLE_NUMERIC;
        *c.baseProc = UiCtlEditProc;
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
