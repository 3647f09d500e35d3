// The delete confirmation: Delete follows whether the typed text is the name once blanks are
// trimmed and collapsed (capitals still count), and the buttons tell the screen and close the
// dialog.

#include "Client/Ui/Char/UiChDialogs.h"

#include "Client/Ui/Char/UiChSelect.h"
#include "Client/Ui/Game/Social/NameConfirm.h"
#include "Client/Ui/UiNameCreator.h"
#include "Net/Cli/GcApi.h"
#include "Tests/Support/TestLogLines.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"

#include <string.h>
#include <string>

namespace {

TEST(NameConfirmTest, TypedNamesMatchOnceTheirBlanksAreCollapsed) {
    struct Case {
        const char16_t* typed;
        bool matches;
    } cases[] = {
        {u"Abel Bryn", true},
        {u"  Abel   Bryn  ", true},
        {u"Abel\tBryn", true},
        {u"ABEL BRYN", false},
        {u"Abel bRyn", false},
        {u"AbelBryn", false},
        {u"Abel Bry", false},
        {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameConfirmMatches(c.typed, u"Abel Bryn"), c.matches) << std::u16string(c.typed).size();
    EXPECT_FALSE(NameConfirmMatches(nullptr, u"Abel"));
}

class UiChDeleteTest : public UiDialogFixture {
protected:
    uint32_t Open() {
        m_dialog = FrameCreate(m_parent, 0x30, 15, UiChDeleteProc, (uintptr_t)m_name, nullptr);
        return m_dialog;
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_dialog, code); }
    // The edit's text as typed: typing notifies the change, which setting the text does not.
    void Type(const char16_t* text) {
        uint32_t edit = Child(NAME_CONFIRM_CHILD_EDIT);
        CtlEditSetText(edit, text);
        FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    }
    bool DeleteEnabled() const { return FrameIsEnabled(Child(NAME_CONFIRM_CHILD_OK)); }
    // The notifications the screen (the test parent) got from the dialog.
    std::vector<std::pair<uint32_t, uintptr_t>> Told() const {
        std::vector<std::pair<uint32_t, uintptr_t>> told;
        for (const TestFrameCall& c : s_testFrameCalls)
            if (c.frameId == m_parent && c.msgId == FRAME_MSG_CHILD_NOTIFY && c.notifyFrame == m_dialog &&
                c.notifyCode >= NAME_CONFIRM_NOTIFY_OK)
                told.push_back({c.notifyCode, ((const FrameNotification*)c.wparam)->data});
        return told;
    }

    char16_t m_name[20] = u"Abel Bryn";
    uint32_t m_dialog = 0;
};

TEST_F(UiChDeleteTest, DeleteWaitsForTheNameAndTellsItOnce) {
    Open();
    TArray<char16_t> prompt;
    CtlTextGetCodedText(Child(NAME_CONFIRM_CHILD_PROMPT), &prompt);
    EXPECT_EQ(std::u16string(prompt.Ptr()),
              std::u16string(TextBuildCodedArgs(UI_CH_DELETE_TEXT_PROMPT, {{TEXT_PARAM_STR1, u"Abel Bryn"}})));
    EXPECT_FALSE(DeleteEnabled());
    Type(u"abel");
    EXPECT_FALSE(DeleteEnabled());
    Type(u" Abel  Bryn ");
    EXPECT_TRUE(DeleteEnabled());
    Type(u"abel bryn");
    EXPECT_FALSE(DeleteEnabled()) << "the edit keeps the capitals as typed";
    Type(u"Abel BRYN");
    EXPECT_FALSE(DeleteEnabled());
    Type(u"Abel Bryn");
    ASSERT_TRUE(DeleteEnabled());

    s_testFrameCalls.clear();
    uint32_t dialog = m_dialog;
    FrameNotify(Child(NAME_CONFIRM_CHILD_OK), 7, 0, 0);
    std::vector<std::pair<uint32_t, uintptr_t>> told;
    for (const TestFrameCall& c : s_testFrameCalls)
        if (c.frameId == m_parent && c.msgId == FRAME_MSG_CHILD_NOTIFY && c.notifyFrame == dialog &&
            c.notifyCode >= NAME_CONFIRM_NOTIFY_OK)
            told.push_back({c.notifyCode, 0});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, (uint32_t)NAME_CONFIRM_NOTIFY_OK);
    EXPECT_FALSE(FrameIsValid(dialog)) << "the dialog goes after telling";
}

TEST_F(UiChDeleteTest, CancelTellsAndCloses) {
    Open();
    s_testFrameCalls.clear();
    FrameNotify(Child(NAME_CONFIRM_CHILD_CANCEL), 7, 0, 0);
    std::vector<std::pair<uint32_t, uintptr_t>> told = Told();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, (uint32_t)NAME_CONFIRM_NOTIFY_CANCEL);
    EXPECT_FALSE(FrameIsValid(m_dialog));

    // A parent that closes the dialog on the notification leaves nothing to destroy.
    s_testFrameClasses[0].handler = [](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY &&
            ((const FrameNotification*)wparam)->code == NAME_CONFIRM_NOTIFY_CANCEL)
            FrameDestroy(((const FrameNotification*)wparam)->frameId);
        return false;
    };
    Open();
    FrameNotify(Child(NAME_CONFIRM_CHILD_CANCEL), 7, 0, 0);
    EXPECT_FALSE(FrameIsValid(m_dialog));
}

TEST_F(UiChDeleteTest, TheMeasureHoldsThePromptTheEditAndTheButtons) {
    Open();
    Vec2 size = {0, 0};
    FrameMeasureMsg msg = {1000, 1000, &size};
    NameConfirmMeasure(m_dialog, msg);
    EXPECT_GE(size.x, 240.0f);
    EXPECT_GT(size.y, 2 * FrameGetFontHeight(m_dialog));
}

}  // namespace

namespace {

// The rename dialog: OK waits for a valid name other than the old one; the server's answer
// for this rename closes it with both names, one for another rename is not its own.
class UiChRenameTest : public UiDialogFixture {
protected:
    void Open(const char16_t* name) {
        m_dialog = FrameCreate(m_parent, 0x30, 20, UiChRenameProc, (uintptr_t)name, nullptr);
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_dialog, code); }
    void Type(const char16_t* text) {
        uint32_t edit = FrameGetChild(Child(UI_CH_RENAME_CHILD_NAME), UI_NAME_CREATOR_CHILD_EDIT);
        FrameSendMessage(edit, CTL_EDIT_MSG_SET_TEXT, (uintptr_t)text, 0);
        FrameNotify(edit, FRAME_NOTIFY_EX, 0, 0);
    }
    bool OkEnabled() const { return FrameIsEnabled(Child(UI_CH_RENAME_CHILD_OK)); }
    void Result(uint32_t result, const char16_t* newName, const char16_t* oldName) {
        uint8_t payload[84] = {};
        memcpy(payload, &result, 4);
        for (unsigned i = 0; i < 19 && newName[i]; ++i)
            memcpy(payload + 4 + 2 * i, &newName[i], 2);
        for (unsigned i = 0; i < 19 && oldName[i]; ++i)
            memcpy(payload + 44 + 2 * i, &oldName[i], 2);
        FramePostedMsg posted = {GC_EVENT_CHARACTER_RENAME, 0, sizeof(payload), payload};
        IFrameSendMessage(IFrameGet(m_dialog), FRAME_MSG_POSTED, (uintptr_t)&posted, 0);
    }
    std::vector<UiChSelectRename> Renamed() const {
        std::vector<UiChSelectRename> out;
        for (const TestFrameCall& c : s_testFrameCalls)
            if (c.frameId == m_parent && c.msgId == FRAME_MSG_CHILD_NOTIFY && c.notifyFrame == m_dialog &&
                c.notifyCode == UI_CH_DIALOG_NOTIFY_DONE)
                out.push_back(m_lastRename);
        return out;
    }

    uint32_t m_dialog = 0;
    UiChSelectRename m_lastRename = {};
};

TEST_F(UiChRenameTest, OkWaitsForANewValidName) {
    Open(u"Ann Lee");
    EXPECT_FALSE(OkEnabled()) << "nothing typed";
    Type(u"Ann Lee");
    EXPECT_FALSE(OkEnabled()) << "the old name";
    Type(u"Ann");
    EXPECT_FALSE(OkEnabled()) << "not a valid name";
    Type(u"Bea Lee");
    EXPECT_TRUE(OkEnabled());
    FrameEnable(m_dialog, false);
    EXPECT_FALSE(OkEnabled());
    EXPECT_FALSE(FrameIsEnabled(Child(UI_CH_RENAME_CHILD_CANCEL)));
    FrameEnable(m_dialog, true);
    EXPECT_TRUE(OkEnabled());
}

TEST_F(UiChRenameTest, TheServersAnswerForThisRenameClosesIt) {
    TestLogLines log;
    Open(u"Ann Lee");
    Type(u"Bea Lee");
    FrameNotify(Child(UI_CH_RENAME_CHILD_OK), 7, 0, 0);
    EXPECT_FALSE(FrameIsEnabled(m_dialog)) << "disabled while the server answers";
    EXPECT_NE(Child(UI_CH_RENAME_CHILD_WAIT), 0u);

    // Another rename's answer, and one too short: logged, and the dialog still waits.
    log.Read();
    Result(0, u"Cy Lee", u"Ann Lee");
    EXPECT_TRUE(FrameIsValid(m_dialog));
    EXPECT_FALSE(FrameIsEnabled(m_dialog));
    FramePostedMsg shortMsg = {GC_EVENT_CHARACTER_RENAME, 0, 8, "12345678"};
    IFrameSendMessage(IFrameGet(m_dialog), FRAME_MSG_POSTED, (uintptr_t)&shortMsg, 0);
    EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{"Rename result for another rename: ignored",
                                                         "Rename result of 8 bytes: ignored"}));
    EXPECT_TRUE(FrameIsValid(m_dialog));

    // Cancelled: nothing changes but the wait.
    Result(1, u"Bea Lee", u"Ann Lee");
    EXPECT_TRUE(FrameIsValid(m_dialog));
    EXPECT_TRUE(FrameIsEnabled(m_dialog));
    EXPECT_EQ(Child(UI_CH_RENAME_CHILD_WAIT), 0u);

    // Taken: the screen hears both names and the dialog goes.
    FrameNotify(Child(UI_CH_RENAME_CHILD_OK), 7, 0, 0);
    s_testFrameCalls.clear();
    s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        const FrameNotification* n = (const FrameNotification*)wparam;
        if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && n->code == UI_CH_DIALOG_NOTIFY_DONE)
            m_lastRename = *(const UiChSelectRename*)n->data;
        return false;
    };
    uint32_t dialog = m_dialog;
    Result(0, u"Bea Lee", u"Ann Lee");
    std::vector<UiChSelectRename> renamed = Renamed();
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(std::u16string(renamed[0].oldName), u"Ann Lee");
    EXPECT_EQ(std::u16string(renamed[0].newName), u"Bea Lee");
    EXPECT_FALSE(FrameIsValid(dialog));
}

}  // namespace

namespace {

// The paid rename: the typed-again name lights its match line; without a credit left OK
// stays off whatever is typed, and the credit count never shows below 0.
class UiChPaidRenameTest : public UiDialogFixture {
protected:
    void Open(const char16_t* name) {
        m_dialog = FrameCreate(m_parent, 0x30, 19, UiChPaidRenameProc, (uintptr_t)name, nullptr);
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_dialog, code); }
    void Confirm(const char16_t* text) {
        uint32_t edit = Child(UI_CH_PAID_CHILD_CONFIRM);
        CtlEditSetText(edit, text);
        FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    }
    void NewName(const char16_t* text) {
        uint32_t edit = FrameGetChild(Child(UI_CH_PAID_CHILD_NAME), UI_NAME_CREATOR_CHILD_EDIT);
        FrameSendMessage(edit, CTL_EDIT_MSG_SET_TEXT, (uintptr_t)text, 0);
        FrameNotify(edit, FRAME_NOTIFY_EX, 0, 0);
    }
    std::u16string Coded(uint32_t code) const {
        TArray<char16_t> coded;
        CtlTextGetCodedText(Child(code), &coded);
        return coded.Count() ? std::u16string(coded.Ptr()) : std::u16string();
    }

    uint32_t m_dialog = 0;
};

TEST_F(UiChPaidRenameTest, WithoutCreditsOkStaysOff) {
    NetGameClientAddRenameUsed();  // more renames used than bought
    Open(u"Ann Lee");
    EXPECT_EQ(Coded(UI_CH_PAID_CHILD_CREDIT_LINE), std::u16string(TextBuildCoded(UI_CH_PAID_TEXT_NO_CREDITS)));
    EXPECT_EQ(Coded(UI_CH_PAID_CHILD_MATCH_LINE), std::u16string(TextBuildCoded(UI_CH_PAID_TEXT_NO_MATCH)));
    Confirm(u" Ann  Lee");
    EXPECT_EQ(Coded(UI_CH_PAID_CHILD_MATCH_LINE), std::u16string(TextBuildCoded(UI_CH_PAID_TEXT_MATCH)));
    NewName(u"Bea Lee");
    EXPECT_FALSE(FrameIsEnabled(Child(UI_CH_RENAME_CHILD_OK))) << "no credit left";
    EXPECT_TRUE(FrameIsEnabled(Child(UI_CH_RENAME_CHILD_CANCEL)));
    Confirm(u"Ann Le");
    EXPECT_EQ(Coded(UI_CH_PAID_CHILD_MATCH_LINE), std::u16string(TextBuildCoded(UI_CH_PAID_TEXT_NO_MATCH)));

    s_testFrameCalls.clear();
    FrameNotify(Child(UI_CH_RENAME_CHILD_CANCEL), 7, 0, 0);
    bool cancelled = false;
    for (const TestFrameCall& c : s_testFrameCalls)
        cancelled |= c.frameId == m_parent && c.msgId == FRAME_MSG_CHILD_NOTIFY &&
                     c.notifyCode == UI_CH_DIALOG_NOTIFY_CANCEL;
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(FrameIsValid(m_dialog));
}

}  // namespace
