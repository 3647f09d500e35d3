// The waiting dialog: unseen for its first seconds, at once with the command-line flag, and
// its cancel button told to the creator without closing it.

#include "Client/Param/Param.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/Dialog/DlgNetCancel.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestTexts.h"
#include "Engine/Frame/FrTimer.h"
#include "Tests/Support/TestFrame.h"

#include <vector>

namespace {

class DlgNetCancelTest : public UiDialogFixture {};

TEST_F(DlgNetCancelTest, UnseenForThreeSeconds) {
    uint32_t frame = DlgNetCancelCreate(m_parent, 0, 8);
    EXPECT_FALSE(Seen(frame));
    IFrameTimerRun(1.5f);
    IFrameTimerRun(1.4f);
    EXPECT_FALSE(Seen(frame));
    IFrameTimerRun(0.2f);
    EXPECT_TRUE(Seen(frame));

    // One destroyed before its time never shows, and its timer goes with it.
    uint32_t quick = DlgNetCancelCreate(m_parent, 0, 13);
    IFrameTimerRun(1);
    FrameDestroy(quick);
    IFrameTimerRun(5);
    EXPECT_FALSE(FrameIsValid(quick));
}

TEST_F(DlgNetCancelTest, TheCommandLineFlagShowsItAtOnce) {
    ParamSetFlag(DLG_NET_CANCEL_PARAM_FLAG_NO_DELAY, 1);
    uint32_t frame = DlgNetCancelCreate(m_parent, 0, 8);
    IFrameTimerRun(0);
    EXPECT_TRUE(Seen(frame));
}

TEST_F(DlgNetCancelTest, CancelIsToldToTheCreatorAndTheDialogStays) {
    uint32_t frame = DlgNetCancelCreate(m_parent, 0, 8);
    uint32_t button = FrameGetChild(frame, DLG_MSG_CTL_BTN2);
    ASSERT_NE(button, 0u);
    s_testFrameCalls.clear();
    FrameNotify(button, FRAME_NOTIFY_EX, 0, 0);
    EXPECT_EQ(ParentNotifies(), (std::vector<uint32_t>{DLG_NET_CANCEL_NOTIFY_CANCEL}));
    EXPECT_TRUE(FrameIsValid(frame));
}

}  // namespace
