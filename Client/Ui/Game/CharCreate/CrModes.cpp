#include "Client/Ui/Game/CharCreate/CrModes.h"

#include "Client/Friend/Cli/FriendFeature.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Controls/UiCtlModeIcon.h"
#include "Client/Ui/Game/CharCreate/CrContext.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

namespace {

struct Toggle {
    uint32_t label;
    uint32_t icon;
    uint32_t flag;
    uint32_t style;
    const char16_t* name;
};
constexpr Toggle TOGGLES[CR_MODES_TOGGLES] = {
    {79790, 0, CREATE_FLAG_MODE_A, 0, u"ModeA"},
    {79878, 1, CREATE_FLAG_SELF_FOUND, 0, u"SelfFound"},
    {79792, 3, CREATE_FLAG_MODE_CHAPTER1, 0x10000, u"ModeChapter1"},
};
constexpr uint32_t ICON_CHILD = 1;

class CCrModes : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
        if (!hdr.param || !*hdr.param)
            return false;
        CCrModes* self = static_cast<CCrModes*>(UiCtlInstanceGet(hdr));
        if (hdr.msgId == CREATE_MSG_CHAPTER_CHANGED || (hdr.msgId == CREATE_MSG_FLAGS_CHANGED && !self->m_changing)) {
            self->Rebuild();
            return true;
        }
        return false;
    }

    void OnFrameCreate(uintptr_t wparam) override {
        m_context = wparam ? *(CrContext* const*)wparam : nullptr;
        FrameRegisterMessage(ThisFrame(), CREATE_MSG_CHAPTER_CHANGED);
        FrameRegisterMessage(ThisFrame(), CREATE_MSG_FLAGS_CHANGED);
        Rebuild();
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (!m_context || n.childCode >= CR_MODES_TOGGLES)
            return;
        if (n.code != CTL_BTN_NOTIFY_CHECKED && n.code != CTL_BTN_NOTIFY_UNCHECKED)
            return;
        m_changing = true;
        if (n.code == CTL_BTN_NOTIFY_CHECKED)
            m_context->SetFlags(TOGGLES[n.childCode].flag);
        else
            m_context->ClearFlags(TOGGLES[n.childCode].flag);
        m_changing = false;
    }

private:
    bool Offered(uint32_t toggle) const {
        if (!m_context || m_context->IsPvp())
            return false;
        if (toggle == CR_MODES_CHILD_SELF_FOUND)
            return FeatureIsEnabled(CR_FEATURE_SELF_FOUND);
        if (toggle == CR_MODES_CHILD_CHAPTER1)
            return m_context->GetChapter() == 1;
        return true;
    }

    void Rebuild() {
        uint32_t frame = ThisFrame();
        for (uint32_t code = 0; code < CR_MODES_TOGGLES; ++code) {
            if (uint32_t child = FrameGetChild(frame, code))
                FrameDestroy(child);
        }
        for (uint32_t code = 0; code < CR_MODES_TOGGLES; ++code) {
            if (!Offered(code))
                continue;
            const Toggle& toggle = TOGGLES[code];
            uint32_t button = FrameCreate(frame, CTL_BTN_STYLE_CHECKBOX | toggle.style, code, UiCtlBtnProc, 0,
                                          toggle.name);
            FrameSetClassFlags(button, UiCtlBtnProc, UI_CTL_BTN_CHECK_BOX, 0);
            CtlBtnSetCodedText(button, TextBuildCoded(toggle.label));
            // Checked from the context: a flag set elsewhere shows, and one cleared by a
            // chapter change no longer does.
            CtlBtnSetChecked(button, m_context->TestFlags(toggle.flag) ? 1 : 0);
            uint32_t icon = FrameCreate(button, 0, ICON_CHILD, UiCtlModeIconProc, toggle.icon, nullptr);
            FrameSendMessage(icon, UI_CTL_MODE_ICON_MSG_TIP, 1, 0);
        }
        FrameInvalidate(frame);
    }

    CrContext* m_context = nullptr;
    bool m_changing = false;
};

}  // namespace

uint32_t CrModesProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CCrModes>(hdr, wparam, lparam);
}
