// The delete confirmation: Delete follows whether the typed text is the name once blanks are
// trimmed and collapsed (capitals still count), and the buttons tell the screen and close the
// dialog.

#include "Client/Ui/Char/UiChDialogs.h"

#include "Client/Ui/Game/Social/NameConfirm.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"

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
