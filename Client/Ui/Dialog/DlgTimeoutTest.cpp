// The count-down dialog: the steps it counts, the seconds a slow frame skips, and the one
// notify 10 at zero after which it is gone.

#include "Client/Param/Param.h"
#include "Client/Pref/PrTestContext.h"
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

// Driven from the test's thread in an interactive context, since the chrome makes textures.
class DlgTimeoutTest : public prtest::PrefFixture, protected TestFrameTexts {
protected:
    void SetUp() override {
        PrefFixture::SetUp();
        OpenContext();
        PropContextSet(nullptr);
        PropContextDestroy(TestFrameTexts::m_context);
        TestFrameTexts::m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(TestFrameTexts::m_context);
        IFrameCreateRoot();
        LoadTexts();
        s_testFrameCalls.clear();
        m_parent = FrameCreate(0, 0, 2, TestFrameProc<0>, 0, u"Game");
    }
    void TearDown() override {
        IFrameDestroyRoot();
        IFrameReleaseIds();
        s_testFrameCalls.clear();
        CloseContext();
        ParamReset();
        PrefFixture::TearDown();
    }
    static bool Seen(uint32_t frame) { return FrameIsValid(frame) && FrameIsVisible(frame); }
    std::vector<uint32_t> ParentNotifies() {
        std::vector<uint32_t> codes;
        for (const TestFrameCall& call : s_testFrameCalls)
            if (call.proc == 0 && call.msgId == FRAME_MSG_CHILD_NOTIFY && call.notifyCode >= FRAME_NOTIFY_EX)
                codes.push_back(call.notifyCode);
        return codes;
    }

    uint32_t m_parent = 0;
};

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
