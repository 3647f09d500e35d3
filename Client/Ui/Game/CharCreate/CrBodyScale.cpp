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
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrRect.h"
#include "Client/Ui/Pregame/UiPregame.h"
#include "Engine/Text/Text.h"

#include <math.h>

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
                             (uint32_t)CREATE_MSG_PROFESSION_CHANGED, (uint32_t)FRAME_MSG_PREPARE})
            FrameRegisterMessage(frame, msg);
    }

    void OnFrameShow(uintptr_t wparam) override {
        if (wparam)
            FrameFade(ThisFrame(), 1.0f, 0.0f, 1.0f, 0);
    }

    // The right half of the screen, which the creation screen fills.
    void OnFrameLayout(uintptr_t) override {
        Vec2 screen = ScreenSize();
        FrameSetRect(ThisFrame(), Vec2{screen.x / 2, 0}, Vec2{screen.x / 2, screen.y});
    }

    // The slider follows the creation model's extent on the screen: where its smallest and
    // largest builds end, as the pre-game frame reports them.
    void OnFramePrepare(uintptr_t) override {
        uint32_t pregame = m_context->GetPregameFrame();
        float extent[2] = {0, 0};
        if (pregame && FrameIsValid(pregame))
            FrameSendMessage(pregame, UI_PREGAME_CTL_EXTENT, 0, (uintptr_t)extent);
        uint32_t slider = FrameGetChild(ThisFrame(), CR_BODY_SCALE_CHILD_SLIDER);
        if (!slider)
            return;
        bool valid = CrBodyScaleExtentValid(extent[0], extent[1]);
        bool moved = !valid || m_lastTop == 0 || fabsf(extent[1] - m_lastTop) > 0.1f * fabsf(m_lastTop) ||
                     FrameGetOpacity(slider) < 0.2f;
        if (moved)
            PlaceSlider(valid, extent[0], extent[1]);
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
    Vec2 ScreenSize() const {
        uint32_t parent = FrameGetParent(ThisFrame());
        if (!parent)
            return FrameGetRootSize();
        FrameBox box = FrameGetClientRect(parent);
        return Vec2{box.x1 - box.x0, box.y1 - box.y0};
    }

    void PlaceSlider(bool valid, float low, float high) {
        uint32_t frame = ThisFrame();
        uint32_t slider = FrameGetChild(frame, CR_BODY_SCALE_CHILD_SLIDER);
        if (!valid) {
            if (m_sliderShown)
                FrameFade(slider, 1.0f, 1.0f, 0.0f, 0);
            m_sliderShown = false;
            m_lastTop = 0;
            return;
        }
        if (!m_sliderShown || FrameGetOpacity(slider) < 1.0f)
            FrameFade(slider, 1.0f, FrameGetOpacity(slider), 1.0f, 0);
        m_sliderShown = true;
        m_lastTop = high;
        float rect[4];
        CrBodyScaleSliderRect(low, high, ScreenSize().y, rect);
        FrameSetRect(slider, Vec2{rect[0], rect[1]}, Vec2{rect[2] - rect[0], rect[3] - rect[1]});
        if (uint32_t label = FrameGetChild(frame, CR_BODY_SCALE_CHILD_LABEL))
            FrameSetRect(label, Vec2{rect[0] - 40, rect[3] + 4}, Vec2{120, 20});
    }

    void ShowValue() {
        if (uint32_t slider = FrameGetChild(ThisFrame(), CR_BODY_SCALE_CHILD_SLIDER))
            FrameSendMessage(slider, CTL_SLIDER_MSG_SET_VALUE, (uintptr_t)m_context->GetBodyScale(), 0);
    }

    CrContext* m_context = nullptr;
    float m_lastTop = 0;
    bool m_sliderShown = false;
};

}  // namespace

bool CrBodyScaleExtentValid(float low, float high) {
    if (low == 0 && high == 0)
        return false;
    return high <= 1 && low >= -1;
}

void CrBodyScaleSliderRect(float low, float high, float screenHeight, float rect[4]) {
    float y0 = (low + 1) * 0.5f * screenHeight, y1 = (high + 1) * 0.5f * screenHeight;
    if (y1 < y0) {
        float t = y0;
        y0 = y1;
        y1 = t;
    }
    rect[0] = CR_BODY_SCALE_SLIDER_X;
    rect[1] = y0;
    rect[2] = CR_BODY_SCALE_SLIDER_X + CR_BODY_SCALE_SLIDER_WIDTH;
    rect[3] = y1;
}

uint32_t CrBodyScaleProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CCrBodyScale>(hdr, wparam, lparam);
}
