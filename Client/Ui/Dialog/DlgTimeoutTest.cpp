// The count-down dialog: the steps it counts, the seconds a slow frame skips, and the one
// notify 10 at zero after which it is gone.

#include "Client/Param/Param.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Dialog/DlgTimeout.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestTexts.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestFrame.h"

#include <vector>

namespace {

class DlgTimeoutTest : public UiDialogFixture {};

TEST_F(DlgTimeoutTest, CountsDownSkippingLostSecondsAndEndsWithOneNotify) {
    uint32_t frame = FrameCreate(m_parent, 32, 3, DlgTimeoutProc, (uintptr_t)TextBuildCoded(5), nullptr);
    FrameSubclass(frame, UiCtlDlgProc, 0);
    FrameSetTimer(frame, 15, 0);
    s_testFrameCalls.clear();
    IFrameTimerRun(0);
    IFrameTimerRun(1);
    EXPECT_TRUE(FrameIsValid(frame));
    // A frame that takes twelve seconds leaves two.
    IFrameTimerRun(12.2f);
    EXPECT_TRUE(FrameIsValid(frame));
    EXPECT_TRUE(ParentNotifies().empty());
    IFrameTimerRun(1);
    EXPECT_TRUE(FrameIsValid(frame));
    IFrameTimerRun(1);
    EXPECT_FALSE(FrameIsValid(frame));
    EXPECT_EQ(ParentNotifies(), (std::vector<uint32_t>{DLG_TIMEOUT_NOTIFY_EXPIRED}));
    IFrameTimerRun(5);
    EXPECT_EQ(ParentNotifies(), (std::vector<uint32_t>{DLG_TIMEOUT_NOTIFY_EXPIRED}));
}

TEST_F(DlgTimeoutTest, ALongerStepThanTheCountEndsItAtOnce) {
    uint32_t frame = FrameCreate(m_parent, 32, 3, DlgTimeoutProc, 0, nullptr);
    FrameSetTimer(frame, 3, 0);
    IFrameTimerRun(0);
    s_testFrameCalls.clear();
    IFrameTimerRun(30);
    EXPECT_FALSE(FrameIsValid(frame));
    EXPECT_EQ(ParentNotifies(), (std::vector<uint32_t>{DLG_TIMEOUT_NOTIFY_EXPIRED}));
}

}  // namespace
