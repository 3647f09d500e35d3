#include "Client/Ui/Game/CharCreate/CrName.h"

#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Game/CharCreate/CharCreate.h"
#include "Client/Ui/Game/CharCreate/CrContext.h"
#include "Client/Ui/UiNameCreator.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

namespace {

constexpr uint32_t STYLE_CHILD = 0x300;
constexpr uint32_t TEXT_LABEL = 359;
constexpr int32_t LABEL_TEXT_STYLE = 7;
constexpr uint32_t LABEL_COLOR = 0xffffeab8;

class CCrName : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        if (!hdr.param || !*hdr.param)
            return false;
        uint32_t control = FrameGetChild(hdr.frameId, CR_NAME_CHILD_CONTROL);
        *result = 0;
        if (hdr.msgId == CR_NAME_MSG_GET) {
            char16_t* dest = (char16_t*)wparam;
            if (dest && lparam) {
                dest[0] = 0;
                if (control)
                    FrameSendMessage(control, UI_NAME_CREATOR_MSG_GET_TEXT, lparam, (uintptr_t)dest);
                dest[lparam - 1] = 0;
            }
            return true;
        }
        if (hdr.msgId == CR_NAME_MSG_FINISH) {
            if (control)
                FrameSendMessage(control, UI_NAME_CREATOR_MSG_DROP_FOCUS, 0, 0);
            return true;
        }
        return false;
    }

    void OnFrameCreate(uintptr_t wparam) override {
        m_context = wparam ? *(CrContext* const*)wparam : nullptr;
        uint32_t frame = ThisFrame();
        uint32_t label = FrameCreate(frame, STYLE_CHILD, CR_NAME_CHILD_LABEL, CtlTextProc,
                                     (uintptr_t)TextBuildCoded(TEXT_LABEL), u"Label");
        FrameSetTextStyle(label, LABEL_TEXT_STYLE);
        uint32_t color = LABEL_COLOR;
        FrameSendMessage(label, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&color, 0);
        uint32_t control = FrameCreate(frame, STYLE_CHILD, CR_NAME_CHILD_CONTROL, UiNameCreatorProc,
                                       NAME_CREATOR_TYPE_CHARACTER, u"NameCreator");
        FrameSetFocus(control);
    }

    // The creator tells 7 whenever it checked the text again.
    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.childCode != CR_NAME_CHILD_CONTROL || n.code != FRAME_NOTIFY_EX || !m_context)
            return;
        uint32_t valid = 0;
        FrameSendMessage(FrameGetChild(ThisFrame(), CR_NAME_CHILD_CONTROL), UI_NAME_CREATOR_MSG_GET_VALID, 0,
                         (uintptr_t)&valid);
        m_context->SetNameValid(valid != 0);
    }

private:
    CrContext* m_context = nullptr;
};

}  // namespace

uint32_t CrNameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CCrName>(hdr, wparam, lparam);
}
