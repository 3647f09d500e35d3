#include "Client/Ui/UiLoading.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Frame/FrApi.h"

static uint32_t s_frame;
static UiLoadingInfo s_info;

uint32_t UiLoadingFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE: {
        const UiLoadingInfo* info = *(const UiLoadingInfo* const*)wparam;
        ASSERT(info);
        ASSERT(!s_frame);
        s_frame = hdr.frameId;
        s_info = *info;
        break;
    }
    case FRAME_MSG_DESTROY:
        s_frame = 0;
        break;
    case UI_LOADING_MSG_FADE_OUT:
        // The fade itself is drawn over the world by the picture it shows; without one the
        // screen simply goes.
        FrameDestroy(hdr.frameId);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

bool UiLoadingGetInfo(UiLoadingInfo* info) {
    if (!s_frame)
        return false;
    *info = s_info;
    return true;
}
