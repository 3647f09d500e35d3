#include "Client/Ui/Controls/UiCtlSpinner.h"

#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"

namespace {

struct Spinner {
    uintptr_t range[2];
};

}  // namespace

uint32_t UiCtlSpinnerProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    Spinner* spinner = hdr.param ? (Spinner*)*hdr.param : nullptr;
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE:
        *hdr.param = (uintptr_t) new Spinner{{0, 0}};
        FrameCreate(hdr.frameId, 0, UI_CTL_SPINNER_CHILD_DOWN, UiCtlBtnProc, 0, nullptr);
        FrameCreate(hdr.frameId, 0, UI_CTL_SPINNER_CHILD_UP, UiCtlBtnProc, 0, nullptr);
        return 0;
    case FRAME_MSG_DESTROY:
        delete spinner;
        *hdr.param = 0;
        break;
    case FRAME_MSG_LAYOUT: {
        // Frame coordinates grow upwards: the up arrow takes the top half.
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        const Vec2 half = {msg.clientWidth, msg.clientHeight / 2};
        FrameSetRect(FrameGetChild(hdr.frameId, UI_CTL_SPINNER_CHILD_DOWN), {0, 0}, half);
        FrameSetRect(FrameGetChild(hdr.frameId, UI_CTL_SPINNER_CHILD_UP), {0, half.y}, half);
        return 0;
    }
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code == FRAME_NOTIFY_EX && n.childCode <= UI_CTL_SPINNER_CHILD_UP) {
            FrameNotify(hdr.frameId, n.childCode == UI_CTL_SPINNER_CHILD_UP ? UI_CTL_SPINNER_NOTIFY_UP
                                                                             : UI_CTL_SPINNER_NOTIFY_DOWN,
                        0, 0);
            return 0;
        }
        break;
    }
    case UI_CTL_SPINNER_MSG_SET_RANGE:
        if (spinner)
            spinner->range[0] = wparam, spinner->range[1] = lparam;
        return 0;
    case UI_CTL_SPINNER_MSG_GET_RANGE:
        if (spinner) {
            ((uintptr_t*)lparam)[0] = spinner->range[0];
            ((uintptr_t*)lparam)[1] = spinner->range[1];
        }
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
