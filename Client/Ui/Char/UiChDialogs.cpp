#include "Client/Ui/Char/UiChDialogs.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Ui/Char/UiChSelectList.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlEditBox.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Game/Social/NameConfirm.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextCoded.h"

namespace {

// The edit keeps the player's capitals: one that capitalised words would make any spelling
// of the name's capitals match.
constexpr uint32_t PROMPT_STYLE = 0x300, EDIT_STYLE = 0x20300;
constexpr uint32_t DELETE_STYLE = 0x44300, CANCEL_STYLE = 0x42300;
constexpr uint32_t DIALOG_EFFECTS = 8;
constexpr float BUTTON_WIDTH = 120;
constexpr uint32_t TYPED_CHARS = 64;

class CUiChDelete : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) { *create.baseProc = CtlDefDlgProc; }

    void OnFrameCreate(uintptr_t wparam) override {
        const char16_t* name = *(const char16_t* const*)wparam;
        ASSERT_MSG(name, "msg.createParam");
        UiChNameCopy(m_name, name);
        uint32_t frame = ThisFrame();
        FrameSendMessage(frame, CTL_TEXT_MSG_SET_EFFECTS, DIALOG_EFFECTS, 0);
        uint32_t prompt = FrameCreate(frame, PROMPT_STYLE, NAME_CONFIRM_CHILD_PROMPT, CtlTextProc, 0, nullptr);
        CtlTextSetCodedText(prompt, TextBuildCodedArgs(UI_CH_DELETE_TEXT_PROMPT, {{TEXT_PARAM_STR1, m_name}}));
        uint32_t edit = FrameCreate(frame, EDIT_STYLE, NAME_CONFIRM_CHILD_EDIT, UiCtlEditProc, 0, nullptr);
        // Room for the name with blanks around and between its words.
        CtlEditSetMaxChars(edit, TYPED_CHARS);
        uint32_t ok = FrameCreate(frame, DELETE_STYLE, NAME_CONFIRM_CHILD_OK, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetCodedText(ok, TextBuildCoded(UI_CH_DELETE_TEXT_DELETE));
        FrameEnable(ok, false);
        uint32_t cancel = FrameCreate(frame, CANCEL_STYLE, NAME_CONFIRM_CHILD_CANCEL, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetCodedText(cancel, TextBuildCoded(UI_CH_DELETE_TEXT_CANCEL));
        FrameSetFocus(edit);
    }
    void OnFrameChildNotify(uintptr_t wparam) override {
        NameConfirmOnChildNotify(ThisFrame(), m_name, *(const FrameNotification*)wparam);
    }
    void OnFrameMeasure(uintptr_t wparam) override { NameConfirmMeasure(ThisFrame(), *(const FrameMeasureMsg*)wparam); }
    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        uint32_t frame = ThisFrame();
        float line = FrameGetFontHeight(frame);
        FrameBox margins = {0, 0, msg.clientWidth, msg.clientHeight};
        // The buttons in a row along the bottom, then the prompt and the edit from the top.
        FrameMarginsParams button = {};
        button.inputMask = FrameMarginsParams::INPUT_WIDTH;
        button.width = BUTTON_WIDTH;
        FrameBox row = margins;
        FrameSetMargins(FrameGetChild(frame, NAME_CONFIRM_CHILD_OK), FrameMargins::BOTTOM | FrameMargins::LEFT |
                                                                          FrameMargins::CONSUME_H, &row, &button);
        FrameSetMargins(FrameGetChild(frame, NAME_CONFIRM_CHILD_CANCEL), FrameMargins::BOTTOM | FrameMargins::RIGHT |
                                                                              FrameMargins::CONSUME_H, &row, &button);
        constexpr uint32_t STACK = FrameMargins::TOP | FrameMargins::FILL_H | FrameMargins::CONSUME_V;
        FrameSetMargins(FrameGetChild(frame, NAME_CONFIRM_CHILD_PROMPT), STACK, &margins, nullptr);
        FrameMarginsApplyEdge(line, STACK, &margins);
        FrameSetMargins(FrameGetChild(frame, NAME_CONFIRM_CHILD_EDIT), STACK, &margins, nullptr);
    }

private:
    char16_t m_name[UI_CH_NAME_UNITS] = {};
};

}  // namespace

uint32_t UiChDeleteProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CUiChDelete>(hdr, wparam, lparam);
}
