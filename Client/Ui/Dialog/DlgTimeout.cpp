#include "Client/Ui/Dialog/DlgTimeout.h"

#include "Base/Rtl/Array.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Text/Text.h"

#include <math.h>
#include <string>

constexpr uint32_t TEXT_COUNT_DOWN = 1416;
constexpr uint32_t CLASS_STYLE = 0x14000;

// The body as created, which every step shows with the seconds left.
typedef TArray<char16_t> KeptText;

static void OnTimer(const FrameMsgHdr& hdr, const FrameMsgTimer& timer) {
    const KeptText* kept = (const KeptText*)*hdr.param;
    uint32_t count = timer.code;
    float rounded = roundf(timer.elapsed);
    // A frame that lost several seconds skips the numbers it missed.
    uint32_t passed = rounded <= 0 ? 0 : rounded >= (float)count ? count : (uint32_t)rounded;
    uint32_t left = count - passed;
    TArray<char16_t> text;
    if (kept && kept->Count())
        TextBufferSetArgs(&text, TEXT_COUNT_DOWN, {{TEXT_PARAM_CODED1, kept->Ptr()}, {TEXT_PARAM_NUM1, left}});
    else
        TextBufferSetArgs(&text, TEXT_COUNT_DOWN, {{TEXT_PARAM_NUM1, left}});
    FrameSendMessage(hdr.frameId, DLG_MSG_MSG_SET_TEXT, (uintptr_t)text.Ptr(), 0);
    if (left) {
        FrameSetTimer(hdr.frameId, left, 1);
        return;
    }
    uint32_t frame = hdr.frameId;
    FrameNotify(frame, DLG_TIMEOUT_NOTIFY_EXPIRED, 0, 0);
    if (FrameIsValid(frame))
        FrameDestroy(frame);
}

uint32_t DlgTimeoutProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE: {
        const FrameClassCreate& create = *(const FrameClassCreate*)wparam;
        *create.style |= CLASS_STYLE;
        *create.baseProc = DlgMsgProc;
        *create.baseParam = create.createParam;
        return 0;
    }
    case FRAME_MSG_CREATE: {
        const char16_t* body = *(const char16_t* const*)wparam;
        KeptText* kept = new KeptText;
        if (body && TextValidateCoded(body))
            kept->Add(body, (unsigned)std::char_traits<char16_t>::length(body) + 1);
        *hdr.param = (uintptr_t)kept;
        break;
    }
    case FRAME_MSG_DESTROY:
        delete (KeptText*)*hdr.param;
        *hdr.param = 0;
        break;
    case FRAME_MSG_TIMER:
        OnTimer(hdr, *(const FrameMsgTimer*)wparam);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
