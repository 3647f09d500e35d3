#include "Client/Ui/Char/UiChDialogs.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Ui/Char/UiChSelect.h"
#include "Client/Ui/Char/UiChSelectList.h"
#include "Client/Ui/Dialog/DlgNetCancel.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Game/UiDlgMsg.h"
#include "Client/Ui/UiError.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Client/Ui/UiNameCreator.h"
#include "Net/Cli/GcApi.h"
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

#include <string.h>
#include <vector>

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

constexpr uint32_t RENAME_CANCEL_STYLE = 0x442300, RENAME_OK_STYLE = 0x444300, CHILD_STYLE = 0x300;
constexpr uint32_t WAIT_STYLE = 0x30, LINE_STYLE = 0x20300, QUESTION_STYLE = 0x254000;
constexpr unsigned FEATURE_PAID_RENAMES = 89;
constexpr uint32_t CLICK = 7, NAME_CHANGED = 7;
// The rename result: {result, new name, old name}.
constexpr unsigned RENAME_RESULT_BYTES = 4 + 2 * 2 * UI_CH_NAME_UNITS;

// What the two rename dialogs share: the old name, the buttons, the rename under a wait and
// the server's answer.
class CUiChRenameBase : public UiCtlInstance {
public:
    void OnFrameEnable(uintptr_t) override {
        if (!Built())
            return;
        FrameEnable(Child(m_nameChild), FrameIsEnabled(ThisFrame()));
        UpdateButtons();
    }
    void OnFrameNet(uintptr_t wparam) override {
        const FramePostedMsg& posted = *(const FramePostedMsg*)wparam;
        if (posted.messageId == m_event)
            OnResult(posted.data, posted.bytes);
    }
    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        FrameBox margins = {0, 0, msg.clientWidth, msg.clientHeight};
        FrameMarginsParams button = {};
        button.inputMask = FrameMarginsParams::INPUT_WIDTH;
        button.width = RENAME_BUTTON_WIDTH;
        FrameBox row = margins;
        FrameSetMargins(Child(UI_CH_RENAME_CHILD_OK), FrameMargins::BOTTOM | FrameMargins::LEFT | FrameMargins::CONSUME_H,
                        &row, &button);
        FrameSetMargins(Child(UI_CH_RENAME_CHILD_CANCEL),
                        FrameMargins::BOTTOM | FrameMargins::RIGHT | FrameMargins::CONSUME_H, &row, &button);
        constexpr uint32_t STACK = FrameMargins::TOP | FrameMargins::FILL_H | FrameMargins::CONSUME_V;
        for (uint32_t code : m_stack)
            if (uint32_t child = Child(code))
                FrameSetMargins(child, STACK, &margins, nullptr);
    }

protected:
    static constexpr float RENAME_BUTTON_WIDTH = 100;

    void CreateCommon(uintptr_t wparam, uint32_t event, uint32_t nameChild) {
        const char16_t* name = *(const char16_t* const*)wparam;
        ASSERT_MSG(name, "msg.createParam");
        UiChNameCopy(m_oldName, name);
        m_event = event;
        m_nameChild = nameChild;
        uint32_t frame = ThisFrame();
        uint32_t cancel = FrameCreate(frame, RENAME_CANCEL_STYLE, UI_CH_RENAME_CHILD_CANCEL, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetCodedText(cancel, TextBuildCoded(UI_CH_RENAME_TEXT_CANCEL));
        uint32_t ok = FrameCreate(frame, RENAME_OK_STYLE, UI_CH_RENAME_CHILD_OK, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetCodedText(ok, TextBuildCoded(UI_CH_RENAME_TEXT_OK));
        FrameRegisterMessage(frame, FRAME_MSG_POSTED);
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    void EnteredName(char16_t* out) const {
        char16_t name[UI_CH_NAME_UNITS] = {};
        FrameSendMessage(Child(m_nameChild), UI_NAME_CREATOR_MSG_GET_TEXT, UI_CH_NAME_UNITS, (uintptr_t)name);
        name[UI_CH_NAME_UNITS - 1] = 0;
        UiChNameCopy(out, name);
    }
    // Whether the name entry holds a valid name other than the old one.
    bool NewNameReady() const {
        uint32_t valid = 0;
        FrameSendMessage(Child(m_nameChild), UI_NAME_CREATOR_MSG_GET_VALID, 0, (uintptr_t)&valid);
        char16_t name[UI_CH_NAME_UNITS];
        EnteredName(name);
        return valid && UiChNameCompare(name, m_oldName) != 0;
    }
    // Children notify while they are being made: the buttons wait for the last of them.
    bool Built() const { return m_built; }
    virtual void UpdateButtons() = 0;
    virtual void Rename() = 0;
    virtual void OnRenamed() {}
    bool OnCommonNotify(const FrameNotification& n) {
        switch (n.childCode) {
        case UI_CH_RENAME_CHILD_CANCEL:
            if (n.code == CLICK) {
                uint32_t frame = ThisFrame();
                FrameNotify(frame, UI_CH_DIALOG_NOTIFY_CANCEL, 0, 0);
                if (FrameIsValid(frame))
                    FrameDestroy(frame);
            }
            return true;
        case UI_CH_RENAME_CHILD_WAIT:
            if (n.code == DLG_NET_CANCEL_NOTIFY_CANCEL)
                NetGameClientCancel(m_event);
            return true;
        default:
            return false;
        }
    }
    void Start() {
        EnteredName(m_newName);
        FrameEnable(ThisFrame(), false);
        DlgNetCancelCreate(ThisFrame(), WAIT_STYLE, UI_CH_RENAME_CHILD_WAIT);
        Rename();
    }
    void OnResult(const void* data, uint32_t bytes) {
        if (!data || bytes < RENAME_RESULT_BYTES) {
            LogWrite(LOG_TYPE_ERROR, "Rename result of %u bytes: ignored", bytes);
            return;
        }
        uint32_t result;
        char16_t newName[UI_CH_NAME_UNITS], oldName[UI_CH_NAME_UNITS];
        memcpy(&result, data, 4);
        memcpy(newName, (const uint8_t*)data + 4, sizeof(newName));
        memcpy(oldName, (const uint8_t*)data + 4 + sizeof(newName), sizeof(oldName));
        newName[UI_CH_NAME_UNITS - 1] = oldName[UI_CH_NAME_UNITS - 1] = 0;
        // One rename runs at a time: a result for other names is not this dialog's.
        if (UiChNameCompare(oldName, m_oldName) != 0 || UiChNameCompare(newName, m_newName) != 0) {
            LogWrite(LOG_TYPE_ERROR, "Rename result for another rename: ignored");
            return;
        }
        uint32_t frame = ThisFrame();
        if (uint32_t wait = Child(UI_CH_RENAME_CHILD_WAIT))
            FrameDestroy(wait);
        FrameEnable(frame, true);
        if (result == 0) {
            OnRenamed();
            UiChSelectRename renamed = {};
            UiChNameCopy(renamed.oldName, m_oldName);
            UiChNameCopy(renamed.newName, m_newName);
            FrameNotify(frame, UI_CH_DIALOG_NOTIFY_DONE, (uintptr_t)&renamed, 0);
            if (FrameIsValid(frame))
                FrameDestroy(frame);
        } else if (result != 1) {
            UiErrorCreateFromResult(frame, UI_CH_RENAME_CHILD_ERROR, m_event, {data, bytes});
        }
    }

    char16_t m_oldName[UI_CH_NAME_UNITS] = {};
    char16_t m_newName[UI_CH_NAME_UNITS] = {};
    uint32_t m_event = 0;
    uint32_t m_nameChild = 0;
    std::vector<uint32_t> m_stack;  // the children stacked from the top, in order
    bool m_built = false;
};

class CUiChRename : public CUiChRenameBase {
public:
    void OnFrameCreate(uintptr_t wparam) override {
        CreateCommon(wparam, GC_EVENT_CHARACTER_RENAME, UI_CH_RENAME_CHILD_NAME);
        uint32_t frame = ThisFrame();
        uint32_t entry = FrameCreate(frame, CHILD_STYLE, UI_CH_RENAME_CHILD_NAME, UiNameCreatorProc,
                                     NAME_CREATOR_TYPE_CHARACTER, nullptr);
        uint32_t text = FrameCreate(frame, CHILD_STYLE, UI_CH_RENAME_CHILD_TEXT, CtlTextProc, 0, nullptr);
        CtlTextSetCodedText(text, TextBuildCodedArgs(UI_CH_RENAME_TEXT_EXPLAIN, {{TEXT_PARAM_STR1, m_oldName}}));
        m_stack = {UI_CH_RENAME_CHILD_TEXT, UI_CH_RENAME_CHILD_NAME};
        m_built = true;
        FrameSetFocus(entry);
        UpdateButtons();
    }
    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (OnCommonNotify(n))
            return;
        if (n.childCode == UI_CH_RENAME_CHILD_NAME && n.code == NAME_CHANGED)
            UpdateButtons();
        else if (n.childCode == UI_CH_RENAME_CHILD_OK && n.code == CLICK)
            Start();
    }

private:
    void UpdateButtons() override {
        if (!Built())
            return;
        bool enabled = FrameIsEnabled(ThisFrame());
        FrameEnable(Child(UI_CH_RENAME_CHILD_CANCEL), enabled);
        FrameEnable(Child(UI_CH_RENAME_CHILD_OK), enabled && NewNameReady());
    }
    void Rename() override { NetGameClientRenameCharacter(m_oldName, m_newName); }
};

// The paid rename: the name typed again as confirmation, the credits left, and a last question.
class CUiChPaidRename : public CUiChRenameBase {
public:
    void OnFrameCreate(uintptr_t wparam) override {
        CreateCommon(wparam, GC_EVENT_CHARACTER_PAID_RENAME, UI_CH_PAID_CHILD_NAME);
        uint32_t frame = ThisFrame();
        uint32_t confirm = FrameCreate(frame, EDIT_STYLE, UI_CH_PAID_CHILD_CONFIRM, UiCtlEditProc, 0, nullptr);
        CtlEditSetMaxChars(confirm, TYPED_CHARS);
        FrameCreate(frame, CHILD_STYLE, UI_CH_PAID_CHILD_NAME, UiNameCreatorProc, NAME_CREATOR_TYPE_CHARACTER, nullptr);
        uint32_t credits = FrameCreate(frame, CHILD_STYLE, UI_CH_PAID_CHILD_CREDITS, CtlTextMlProc, 0, nullptr);
        FrameSendMessage(credits, CTL_TEXT_ML_MSG_SET_CODED_TEXT,
                         (uintptr_t)TextBuildCodedArgs(UI_CH_PAID_TEXT_CREDITS,
                                                       {{TEXT_PARAM_STR1, m_oldName}, {TEXT_PARAM_NUM1, Credits()}}),
                         0);
        uint32_t confirmLabel = FrameCreate(frame, CHILD_STYLE, UI_CH_PAID_CHILD_CONFIRM_LABEL, CtlTextProc, 0, nullptr);
        CtlTextSetCodedText(confirmLabel, TextBuildCoded(UI_CH_PAID_TEXT_CONFIRM_LABEL));
        uint32_t nameLabel = FrameCreate(frame, CHILD_STYLE, UI_CH_PAID_CHILD_NAME_LABEL, CtlTextProc, 0, nullptr);
        CtlTextSetCodedText(nameLabel, TextBuildCoded(UI_CH_PAID_TEXT_NAME_LABEL));
        uint32_t creditLine = FrameCreate(frame, LINE_STYLE, UI_CH_PAID_CHILD_CREDIT_LINE, CtlTextProc, 0, nullptr);
        CtlTextSetCodedText(creditLine, TextBuildCoded(Credits() > 0 ? UI_CH_PAID_TEXT_HAS_CREDITS
                                                                     : UI_CH_PAID_TEXT_NO_CREDITS));
        uint32_t match = FrameCreate(frame, LINE_STYLE, UI_CH_PAID_CHILD_MATCH_LINE, CtlTextProc, 0, nullptr);
        CtlTextSetCodedText(match, TextBuildCoded(UI_CH_PAID_TEXT_NAME_LABEL));
        m_stack = {UI_CH_PAID_CHILD_CREDITS,      UI_CH_PAID_CHILD_CREDIT_LINE, UI_CH_PAID_CHILD_CONFIRM_LABEL,
                   UI_CH_PAID_CHILD_CONFIRM,      UI_CH_PAID_CHILD_MATCH_LINE,  UI_CH_PAID_CHILD_NAME_LABEL,
                   UI_CH_PAID_CHILD_NAME};
        m_built = true;
        FrameSetFocus(confirm);
        UpdateButtons();
    }
    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (OnCommonNotify(n))
            return;
        switch (n.childCode) {
        case UI_CH_PAID_CHILD_CONFIRM:
        case UI_CH_PAID_CHILD_NAME:
            if (n.code == NAME_CHANGED)
                UpdateButtons();
            break;
        case UI_CH_RENAME_CHILD_OK:
            if (n.code == CLICK && !Child(UI_CH_PAID_CHILD_QUESTION)) {
                uint32_t box = FrameCreate(ThisFrame(), QUESTION_STYLE, UI_CH_PAID_CHILD_QUESTION, UiDlgMsgProc,
                                           (uintptr_t)TextBuildCoded(UI_CH_PAID_TEXT_QUESTION), nullptr);
                FrameSubclass(box, UiCtlDlgProc, 0);
                FrameSendMessage(box, DLG_MSG_MSG_SET_BTN6_TEXT, (uintptr_t)TextBuildCoded(UI_CH_PAID_TEXT_YES), 0);
                FrameSendMessage(box, DLG_MSG_MSG_SET_BTN4_TEXT, (uintptr_t)TextBuildCoded(UI_CH_PAID_TEXT_NO), 0);
            }
            break;
        case UI_CH_PAID_CHILD_QUESTION:
            if (n.code == DLG_MSG_NOTIFY_BTN6)
                Start();
            break;
        default:
            break;
        }
    }

private:
    static uint32_t Credits() {
        int64_t left = (int64_t)NetGameClientGetFeatureCount(FEATURE_PAID_RENAMES) - NetGameClientGetRenamesUsed();
        return left > 0 ? (uint32_t)left : 0;
    }
    bool ConfirmationMatches() const {
        uint32_t edit = Child(UI_CH_PAID_CHILD_CONFIRM);
        uint32_t length = CtlEditGetTextLength(edit);
        std::vector<char16_t> typed(length + 1, 0);
        CtlEditGetText(edit, length + 1, typed.data());
        return NameConfirmMatches(typed.data(), m_oldName);
    }
    void UpdateButtons() override {
        if (!Built())
            return;
        bool enabled = FrameIsEnabled(ThisFrame());
        FrameEnable(Child(UI_CH_RENAME_CHILD_CANCEL), enabled);
        if (!enabled) {
            FrameEnable(Child(UI_CH_RENAME_CHILD_OK), false);
            return;
        }
        bool matches = ConfirmationMatches();
        CtlTextSetCodedText(Child(UI_CH_PAID_CHILD_MATCH_LINE),
                            TextBuildCoded(matches ? UI_CH_PAID_TEXT_MATCH : UI_CH_PAID_TEXT_NO_MATCH));
        FrameEnable(Child(UI_CH_RENAME_CHILD_OK), NewNameReady() && matches && Credits() > 0);
    }
    void Rename() override { NetGameClientPaidRenameCharacter(m_oldName, m_newName); }
    void OnRenamed() override { NetGameClientAddRenameUsed(); }
};

}  // namespace

uint32_t UiChRenameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CUiChRename>(hdr, wparam, lparam);
}

uint32_t UiChPaidRenameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CUiChPaidRename>(hdr, wparam, lparam);
}

uint32_t UiChDeleteProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CUiChDelete>(hdr, wparam, lparam);
}
