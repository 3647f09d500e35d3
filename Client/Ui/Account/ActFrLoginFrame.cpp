#include "Client/Ui/Account/ActFrLoginFrame.h"

#include "Engine/Frame/FrApi.h"

static uint32_t AutoLoginProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == ACT_FR_LOGIN_MSG_AUTO)
        return 0;
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t ActFrLoginProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameCreate(hdr.frameId, 0, ACT_FR_LOGIN_CHILD_AUTO, AutoLoginProc, 0, nullptr);
    return FrameDefProc(hdr, wparam, lparam);
}
