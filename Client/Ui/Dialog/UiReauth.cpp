#include "Client/Ui/Dialog/UiReauth.h"

#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/UiError.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

namespace {

constexpr uint32_t STYLE_BUTTON = 0x644000;
constexpr uint32_t STYLE_TEXT = 0x24000;
constexpr uint32_t TEXT_BUTTON = 485;
constexpr uint32_t TEXT_BODY = 484;
// The re-authentication frame's outcome as this panel hears it: 7 when it gave up.
constexpr uint32_t DIALOG_NOTIFY_CLOSED = 7;

class CReauth : public UiCtlInstance {
public:
    void OnFrameCreate(uintptr_t) override {
        uint32_t button = FrameCreate(ThisFrame(), STYLE_BUTTON, UI_REAUTH_CHILD_BUTTON, UiCtlBtnProc, 0, nullptr);
        FrameSendMessage(button, CTL_BTN_MSG_SET_CODED_TEXT, (uintptr_t)TextBuildCoded(TEXT_BUTTON), 0);
        uint32_t text = FrameCreate(ThisFrame(), STYLE_TEXT, UI_REAUTH_CHILD_TEXT, CtlTextProc, 0, nullptr);
        CtlTextSetCodedText(text, TextBuildCoded(TEXT_BODY));
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        uint32_t button = FrameGetChild(ThisFrame(), UI_REAUTH_CHILD_BUTTON);
        if (n.childCode == UI_REAUTH_CHILD_BUTTON && n.code == CTL_BTN_NOTIFY_CLICKED) {
            // One dialog at a time: the button comes back when it is closed.
            if (FrameGetChild(ThisFrame(), UI_REAUTH_CHILD_DIALOG))
                return;
            FrameEnable(button, false);
            UiErrorCreateReauth(ThisFrame(), UI_REAUTH_CHILD_DIALOG);
        } else if (n.childCode == UI_REAUTH_CHILD_DIALOG && n.code == DIALOG_NOTIFY_CLOSED) {
            FrameEnable(button, true);
        }
        // A log-in done changes nothing here: the friends window replaces the panel once the
        // friends service answers.
    }

    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        float w = msg.clientWidth, h = msg.clientHeight;
        FrameSetRect(FrameGetChild(ThisFrame(), UI_REAUTH_CHILD_TEXT), {0.125f * w, 0.45f * h}, {0.75f * w, 0.5f * h});
        uint32_t button = FrameGetChild(ThisFrame(), UI_REAUTH_CHILD_BUTTON);
        Vec2 size = FrameGetDesiredSize(button);
        FrameSetRect(button, {(w - size.x) / 2, 0.25f * h}, size);
    }
};

}  // namespace

uint32_t UiReauthProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CReauth>(hdr, wparam, lparam);
}

uint32_t UiReauthCreate(uint32_t parentId, uint32_t childCode) {
    return FrameCreate(parentId, UI_REAUTH_STYLE, childCode, UiReauthProc, 0, nullptr);
}
