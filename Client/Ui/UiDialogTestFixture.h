#pragma once
// A dialog test's world, driven from the test's thread: the preferences and the frame texts in
// an interactive context (the chrome makes textures, which only such a context may), the frame
// root and a recorded parent frame "Game" for the dialogs to tell what happens.

#include "Base/Os/Linux/Install/InInstallTestInit.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrTestContext.h"
#include "Base/Rtl/Time.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestTexts.h"
#include "Tests/Support/TestFrame.h"

#include <vector>

class UiDialogFixture : public prtest::PrefFixture, protected TestFrameTexts {
protected:
    void SetUp() override {
        // The log-in dialog of the pre-game that "Game" hosts reads the installation's territory.
        TestInstallInit();
        PrefFixture::SetUp();
        OpenContext();
        PropContextSet(nullptr);
        PropContextDestroy(TestFrameTexts::m_context);
        TestFrameTexts::m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(TestFrameTexts::m_context);
        IFrameCreateRoot();
        LoadTexts();
        for (TestFrameClassSpec& spec : s_testFrameClasses)
            spec = TestFrameClassSpec();
        s_testFrameCalls.clear();
        m_parent = FrameCreate(0, 0, 2, TestFrameProc<0>, 0, u"Game");
    }
    void TearDown() override {
        for (TestFrameClassSpec& spec : s_testFrameClasses)
            spec = TestFrameClassSpec();
        IFrameDestroyRoot();
        IFrameReleaseIds();
        s_testFrameCalls.clear();
        CloseContext();
        ParamReset();
        PrefFixture::TearDown();
    }
    // The "Game" frame hosts the pre-game, whose scene releases models by the context's clock.
    static void UseRealClock() { TimeSetRealTime(1, TimeGetSystemMs()); }
    static bool Seen(uint32_t frame) { return FrameIsValid(frame) && FrameIsVisible(frame); }
    // The notify codes the parent was told, in order.
    std::vector<uint32_t> ParentNotifies() {
        std::vector<uint32_t> codes;
        for (const TestFrameCall& call : s_testFrameCalls)
            if (call.proc == 0 && call.msgId == FRAME_MSG_CHILD_NOTIFY && call.notifyCode >= FRAME_NOTIFY_EX)
                codes.push_back(call.notifyCode);
        return codes;
    }

    uint32_t m_parent = 0;
};
