#include "Client/Ui/Game/CharCreate/CrBodyScale.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/Game/CharCreate/CrContext.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

namespace {

constexpr uint32_t TEXT_LABEL = 418;
constexpr uint32_t LABEL_COLOR = 0xffffeab8;

class CCrBodyScale : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (!hdr.param || !*hdr.param)
            return false;
        CCrBodyScale* self = static_cast<CCrBodyScale*>(UiCtlInstanceGet(hdr));
        // A new word (another sex or profession, or the scale set elsewhere) moves the slider.
        if ((hdr.msgId == CREATE_MSG_APPEARANCE_CHANGED && wparam == CHAR_APPEARANCE_BODY_SCALE) ||
            hdr.msgId == CREATE_MSG_SEX_CHANGED || hdr.msgId == CREATE_MSG_PROFESSION_CHANGED) {
            self->ShowValue();
            return true;
        }
        return false;
    }

    void OnFrameCreate(uintptr_t wparam) override {
        m_context = wparam ? *(CrContext* const*)wparam : nullptr;
        ASSERT_MSG(m_context, "msg.createParam");
        uint32_t frame = ThisFrame();
        uint32_t label = FrameCreate(frame, 0, CR_BODY_SCALE_CHILD_LABEL, CtlTextProc,
                                     (uintptr_t)TextBuildCoded(TEXT_LABEL), u"Label");
        FrameSetTextStyle(label, 8);
        uint32_t color = LABEL_COLOR;
        FrameSendMessage(label, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&color, 0);
        uint32_t slider = FrameCreate(frame, CTL_SLIDER_STYLE_VERTICAL, CR_BODY_SCALE_CHILD_SLIDER, UiCtlSliderProc, 0,
                                      u"ScaleSlider");
        CtlSliderRange range = {CR_BODY_SCALE_MIN, CR_BODY_SCALE_MAX};
        FrameSendMessage(slider, CTL_SLIDER_MSG_SET_RANGE, (uintptr_t)&range, 0);
        ShowValue();
        FrameSetForm(frame, u"CharCreate-AppearanceBodyScale");
        for (uint32_t msg : {(uint32_t)CREATE_MSG_APPEARANCE_CHANGED, (uint32_t)CREATE_MSG_SEX_CHANGED,
                             (uint32_t)CREATE_MSG_PROFESSION_CHANGED})
            FrameRegisterMessage(frame, msg);
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.childCode != CR_BODY_SCALE_CHILD_SLIDER ||
            (n.code != CTL_SLIDER_NOTIFY_CHANGED && n.code != CTL_SLIDER_NOTIFY_RELEASED))
            return;
        int32_t value = (int32_t)n.data;
        if (value < CR_BODY_SCALE_MIN || value > CR_BODY_SCALE_MAX)
            return;
        m_context->SetProperty(CHAR_APPEARANCE_BODY_SCALE, value);
    }

private:
    void ShowValue() {
        if (uint32_t slider = FrameGetChild(ThisFrame(), CR_BODY_SCALE_CHILD_SLIDER))
            FrameSendMessage(slider, CTL_SLIDER_MSG_SET_VALUE, (uintptr_t)m_context->GetBodyScale(), 0);
    }

    CrContext* m_context = nullptr;
};

}  // namespace

uint32_t CrBodyScaleProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CCrBodyScale>(hdr, wparam, lparam);
}
