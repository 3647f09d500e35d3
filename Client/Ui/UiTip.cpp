#include "Client/Ui/UiTip.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrRelation.h"

#include <algorithm>

namespace {

constexpr uint32_t CHILD_TEXT = 0;
// The text fills the tip and takes no pointer input: the tip's owner keeps it.
constexpr uint32_t TEXT_STYLE = 0x280;

struct TipObject {
    uint32_t frameId;
    IUiTipContent* content;  // the live tip's; null for the plain tip
};

uint32_t CreateText(uint32_t tipId) {
    const uint32_t text = FrameCreate(tipId, TEXT_STYLE, CHILD_TEXT, CtlTextMlProc, 0, nullptr);
    FrameSetMouseFlags(text, 0, ~0u);
    return text;
}

void ShowContentText(const TipObject& tip) {
    CtlTextMlSetCodedText(FrameGetChild(tip.frameId, CHILD_TEXT), tip.content->Text());
}

uint32_t Measure(const FrameMsgHdr& hdr, uintptr_t wparam) {
    const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
    const float limit = UiTipWidthLimit(hdr.style);
    // An unbounded width (0 or less) leaves only the limit.
    const float width = msg.width > 0 ? std::min(limit, msg.width) : limit;
    *msg.size = FrameMeasure(FrameGetChild(hdr.frameId, CHILD_TEXT), {width, msg.height});
    return 0;
}

// Shared by both tips: the tip frame look below, and the object's end.
bool CommonMsg(const FrameMsgHdr& hdr, uintptr_t wparam, uint32_t* result) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = UiCtlTipFrameProc;
        *result = 0;
        return true;
    case FRAME_MSG_MEASURE:
        *result = Measure(hdr, wparam);
        return true;
    default:
        return false;
    }
}

}  // namespace

float UiTipWidthLimit(uint32_t style) {
    if (style & UI_TIP_STYLE_NARROW)
        return 200;
    if (style & UI_TIP_STYLE_WIDE)
        return 600;
    return 400;
}

uint32_t UiTipTextProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    uint32_t result;
    if (CommonMsg(hdr, wparam, &result))
        return result;
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE: {
        ASSERT(!*hdr.param);
        const char16_t* codedText = *(const char16_t* const*)wparam;
        ASSERT(codedText);
        *hdr.param = (uintptr_t) new TipObject{hdr.frameId, nullptr};
        const uint32_t text = CreateText(hdr.frameId);
        if (codedText)
            CtlTextMlSetCodedText(text, codedText);
        break;
    }
    case FRAME_MSG_DESTROY:
        delete (TipObject*)*hdr.param;
        *hdr.param = 0;
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiTipLiveProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    uint32_t result;
    if (CommonMsg(hdr, wparam, &result))
        return result;
    // The class-wide messages come without a param word.
    TipObject* tip = hdr.param ? (TipObject*)*hdr.param : nullptr;
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE: {
        ASSERT(!tip);
        const UiTipLiveParam* param = *(const UiTipLiveParam* const*)wparam;
        ASSERT(param && param->factory);
        tip = new TipObject{hdr.frameId, param && param->factory ? param->factory(param) : nullptr};
        *hdr.param = (uintptr_t)tip;
        CreateText(hdr.frameId);
        if (tip->content) {
            ShowContentText(*tip);
            TArray<uint32_t> msgIds;
            tip->content->Messages(&msgIds);
            for (unsigned i = 0; i < msgIds.Count(); ++i)
                FrameRegisterMessage(hdr.frameId, msgIds[i]);
        }
        break;
    }
    case FRAME_MSG_DESTROY:
        if (tip) {
            delete tip->content;
            delete tip;
            *hdr.param = 0;
        }
        break;
    default:
        if (hdr.frameId && tip && tip->content && tip->content->Filter(hdr, wparam, lparam))
            ShowContentText(*tip);
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
