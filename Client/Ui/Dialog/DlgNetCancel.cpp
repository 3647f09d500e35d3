#include "Client/Ui/Dialog/DlgNetCancel.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Param/Param.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Text/Text.h"

constexpr uint32_t TEXT_CANCEL = 24;
constexpr uint32_t TEXT_WAITING = 342;
constexpr uint32_t TIMER_SHOW = 0;
// The cancel button, kept open after it so the creator decides, and the chrome's style.
constexpr uint32_t CLASS_STYLE = 0x101001;

uint32_t DlgNetCancelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE: {
        const FrameClassCreate& create = *(const FrameClassCreate*)wparam;
        *create.style |= CLASS_STYLE;
        *create.baseProc = DlgMsgProc;
        return 0;
    }
    case FRAME_MSG_TIMER: {
        const FrameMsgTimer* timer = (const FrameMsgTimer*)wparam;
        ASSERT(timer->code == TIMER_SHOW);
        FrameShow(hdr.frameId, true);
        FrameSetFocus(hdr.frameId);
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t DlgNetCancelCreate(uint32_t parentId, uint32_t style, uint32_t childCode) {
    uint32_t frame = FrameCreate(parentId, style, childCode, DlgNetCancelProc, 0, nullptr);
    float delay = ParamGetFlag(DLG_NET_CANCEL_PARAM_FLAG_NO_DELAY) ? 0 : DLG_NET_CANCEL_DELAY;
    FrameSendMessage(frame, DLG_MSG_MSG_SET_BTN2_TEXT, (uintptr_t)TextBuildCoded(TEXT_CANCEL), 0);
    FrameSendMessage(frame, DLG_MSG_MSG_SET_TEXT, (uintptr_t)TextBuildCoded(TEXT_WAITING), 0);
    FrameShow(frame, false);
    FrameSetTimer(frame, TIMER_SHOW, delay);
    FrameSubclass(frame, UiCtlDlgProc, 0);
    return frame;
}
