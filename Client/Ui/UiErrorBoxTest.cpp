// The error box: its message box's style by link and modality, and the one button that tells
// the parent and closes the box, also when the parent's answer closed it first.

#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiError.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestTexts.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestFrame.h"

#include <vector>

namespace {

class UiErrorBoxTest : public UiDialogFixture {};

TEST_F(UiErrorBoxTest, TheMessageBoxStyleFollowsLinkAndModality) {
    struct Case {
        bool link, modal;
        uint32_t frameStyle, boxStyle;
    } cases[] = {
        {false, false, 160, 0x188000}, {true, false, 4256, 0x108000},
        {false, true, 8352, 0x588000}, {true, true, 12448, 0x508000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UiErrorMsgBoxStyle(c.frameStyle), c.boxStyle);
        uint32_t frame = UiErrorCreate(m_parent, 17, TextBuildCoded(1258), c.link, c.modal);
        ASSERT_NE(frame, 0u);
        EXPECT_EQ(FrameGetChild(m_parent, 17), frame);
        EXPECT_NE(FrameGetChild(frame, 0), 0u);
        FrameDestroy(frame);
    }
}

TEST_F(UiErrorBoxTest, TheButtonTellsTheParentAndTheBoxGoes) {
    uint32_t frame = UiErrorCreate(m_parent, 16, TextBuildCoded(1258), false, false);
    uint32_t button = FrameGetChild(FrameGetChild(frame, 0), DLG_MSG_CTL_BTN5);
    ASSERT_NE(button, 0u);
    s_testFrameCalls.clear();
    FrameNotify(button, FRAME_NOTIFY_EX, 0, 0);
    EXPECT_EQ(ParentNotifies(), (std::vector<uint32_t>{UI_ERROR_NOTIFY_OK}));
    EXPECT_FALSE(FrameIsValid(frame));

    // A parent that closes the box in its answer: the box is not destroyed twice.
    uint32_t again = UiErrorCreate(m_parent, 16, TextBuildCoded(1258), false, false);
    s_testFrameClasses[0].handler = [again](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && FrameIsValid(again))
            FrameDestroy(again);
        return false;
    };
    FrameNotify(FrameGetChild(FrameGetChild(again, 0), DLG_MSG_CTL_BTN5), FRAME_NOTIFY_EX, 0, 0);
    EXPECT_FALSE(FrameIsValid(again));
}

TEST_F(UiErrorBoxTest, TheCodeChoosesTheBox) {
    struct Case {
        uint32_t code;
        FrameProc proc;
        uint32_t frameStyle;
        uint32_t boxStyle;
    } cases[] = {
        {5, UiErrorDlgProc, 160, 0x188000},
        {227, UiErrorDlgProc, 8352, 0x588000},
        {104, UiErrorQuestionProc, 160, 0x49000},
    };
    for (const Case& c : cases) {
        uint32_t frame = UiErrorCreateForCode(m_parent, 16, c.code);
        ASSERT_NE(frame, 0u);
        EXPECT_EQ(IFrameGet(frame)->style & 0xFFFF, c.frameStyle) << c.code;
        uint32_t box = FrameGetChild(frame, 0);
        ASSERT_NE(box, 0u);
        EXPECT_EQ(IFrameGet(box)->style & c.boxStyle, c.boxStyle) << c.code;
        FrameDestroy(frame);
    }
}

// The question's first button declines (8), its second agrees (7).
TEST_F(UiErrorBoxTest, TheQuestionsButtonsAnswerEightAndSeven) {
    for (uint32_t button : {DLG_MSG_CTL_BTN5, DLG_MSG_CTL_BTN2}) {
        uint32_t frame = UiErrorCreateForCode(m_parent, 16, 104);
        s_testFrameCalls.clear();
        FrameNotify(FrameGetChild(FrameGetChild(frame, 0), button), FRAME_NOTIFY_EX, 0, 0);
        EXPECT_EQ(ParentNotifies(), (std::vector<uint32_t>{button == DLG_MSG_CTL_BTN5 ? 8u : 7u}));
        EXPECT_FALSE(FrameIsValid(frame));
    }
}

bool s_updateStarts = false;
unsigned s_updateAsked = 0, s_quits = 0;
bool StartUpdate() {
    ++s_updateAsked;
    return s_updateStarts;
}
void Quit() {
    ++s_quits;
}

// Code 58 offers the program's update: its text framed with the code, the update and "no"
// on the buttons; the update that starts ends the program, one that cannot is logged and the
// box answers 7 as the other button does.
TEST_F(UiErrorBoxTest, CodeFiftyEightOffersTheUpdate) {
    IUiErrorSetUpdateHooks(StartUpdate, Quit);
    struct Case {
        uint32_t button;
        bool starts;
        unsigned asked, quits;
        std::vector<uint32_t> notifies;
    } cases[] = {
        {DLG_MSG_CTL_BTN2, true, 0, 0, {UI_ERROR_NOTIFY_OK}},
        {DLG_MSG_CTL_BTN5, false, 1, 0, {UI_ERROR_NOTIFY_OK}},
        {DLG_MSG_CTL_BTN5, true, 1, 1, {}},
    };
    for (const Case& c : cases) {
        s_updateStarts = c.starts;
        s_updateAsked = s_quits = 0;
        uint32_t frame = UiErrorCreateForCode(m_parent, 16, 58);
        uint32_t box = FrameGetChild(frame, 0);
        ASSERT_NE(box, 0u);
        EXPECT_EQ(IFrameGet(frame)->style & 0xFFFF, 160u);
        s_testFrameCalls.clear();
        FrameNotify(FrameGetChild(box, c.button), FRAME_NOTIFY_EX, 0, 0);
        EXPECT_EQ(s_updateAsked, c.asked) << c.button;
        EXPECT_EQ(s_quits, c.quits) << c.button;
        EXPECT_EQ(ParentNotifies(), c.notifies) << c.button;
        if (FrameIsValid(frame))
            FrameDestroy(frame);
    }
    IUiErrorSetUpdateHooks(nullptr, nullptr);
}

}  // namespace
