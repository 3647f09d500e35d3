// The model doll: the camera's short turn and mouse flags, a part asked for before the model
// exists, zoom limits, the whole-figure part while zooming, the frozen clock of a fully hidden
// figure, and the backdrop colour's style check.

#include "Client/Ui/Game/GmDoll.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Time.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Composite/CpsMonster.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestModelFile.h"

#include <gtest/gtest.h>

#include <math.h>

namespace {

constexpr float PI = 3.14159265f;

TEST(GmDollCameraTest, YawTurnsTheShortWay) {
    // The target is atan2(-d.y, -d.x); the pair's second value lies within half a turn of
    // the current yaw (taken within one turn, keeping its sign).
    const struct {
        float yaw;
        Vec3 direction;
        float current, target;
    } cases[] = {
        {0.1f, {-1, 0, 0}, 0.1f, 0},                      // straight ahead
        {PI / 2, {0, -1, 0}, PI / 2, PI / 2},             // already there
        {3.0f, {1, 0.01f, 0}, 3.0f, atan2f(-0.01f, -1) + 2 * PI},  // just past the seam: forward
        {-3.0f, {1, -0.01f, 0}, -3.0f, atan2f(0.01f, -1) - 2 * PI},
        {2 * PI + 0.2f, {-1, 0, 0}, fmodf(2 * PI + 0.2f, 2 * PI), 0},  // a whole turn drops
    };
    for (const auto& c : cases) {
        float pair[2];
        GmDollYawPair(c.yaw, c.direction, pair);
        EXPECT_NEAR(pair[0], c.current, 1e-5f) << c.yaw;
        EXPECT_NEAR(pair[1], c.target, 1e-5f) << c.yaw;
        EXPECT_LE(fabsf(pair[1] - pair[0]), PI + 1e-5f) << c.yaw;
    }
}

TEST(GmDollCameraTest, MouseFlagsFollowRotationAndZoomPart) {
    EXPECT_EQ(GmDollMouseFlags(false, false), 0x51u);
    EXPECT_EQ(GmDollMouseFlags(true, false), 0x55u);
    EXPECT_EQ(GmDollMouseFlags(false, true), 0x73u);
    EXPECT_EQ(GmDollMouseFlags(true, true), 0x77u);
}

TEST(GmDollCameraTest, EyeMovesFromTheFigureViewToThePartView) {
    const Vec3 at{1, 2, -30};
    Vec3 whole = GmDollEye(at, 0, 0, 5), part = GmDollEye(at, 0, 1, 5);
    // Yaw 0 faces -x: the eye stands on +x, lifted above the point at zoom 0.
    EXPECT_NEAR(whole.x, 1 + 110 * 0.99254614f, 1e-3f);
    EXPECT_NEAR(whole.z, -30 - 13.405627f, 1e-3f);
    EXPECT_NEAR(part.x, 1 + 110, 1e-3f);
    EXPECT_NEAR(part.z, -30 + 5, 1e-3f);
    EXPECT_NEAR(whole.y, 2, 1e-4f);
}

constexpr uint32_t FIGURE_FILE = 0x6601;

// A doll frame under the recorded "Game", on a recording device, with a figure's model file
// in an archive of the test's own.
class GmDollTest : public UiDialogFixture, protected TestGrDevice {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        if (PropGetSlot(PROP_SLOT_TIME) && !((TimeContext*)PropGetSlot(PROP_SLOT_TIME))->realTime)
            TimeSetRealTime(TIME_FILE_TIME_2001, 1000);
        PropContext* context = PropContextGet();
        PropContextSet(nullptr);
        ASSERT_TRUE(m_archive.Create("GmDollTest"));
        PropContextSet(context);
        ASSERT_NO_FATAL_FAILURE(StartGrDevice());
        const TestModelGeometry boxes = ModelTestBoxes(3);
        TestModelSkeleton skeleton;
        skeleton.actionPoints = {{0x9a20, {0, 0, -50}, 0, 0}, {0x8ebf, {0, 0, -30}, 0, 0}};
        ASSERT_TRUE(TestModelWriteArchive(FIGURE_FILE, 2, TestModelExpanded(&boxes, &skeleton)));
    }
    void TearDown() override {
        if (m_doll)
            FrameDestroy(m_doll);
        if (m_composite)
            HandleClose(m_composite);
        ModelShutdown();
        IGrMaterialConstantShutdown();
        // The frames' cursors hold textures of the device: the frames go first.
        UiDialogFixture::TearDown();
        StopGrDevice();
        IGrModelShutdown();
        PropContextSet(nullptr);
        m_archive.Close();
    }
    void MakeDoll(uint32_t style = 0) { m_doll = FrameCreate(m_parent, 0x80 | style, 1, GmDollProc, 0, nullptr); }
    void ShowFigure() {
        if (!m_composite)
            m_composite = CompositeCreateMonster(FIGURE_FILE, 0, Vec3{0, 0, 0}, nullptr, nullptr);
        FrameSendMessage(m_doll, DOLL_MSG_SET_COMPOSITE, (uintptr_t)&m_composite, 0);
    }
    void RenderFrame(float seconds) {
        FrameRender3dMsg msg{seconds, {0, 0, 1, 1}};
        IFrameSendMessage(IFrameGet(m_doll), FRAME_MSG_RENDER_3D, (uintptr_t)&msg, 0);
        GrDeviceEndFrame(m_device);  // the queued models are the device's until the frame ends
    }
    void Wheel(uint32_t msgId, float amount) {
        FrameMouseMsg msg{};
        msg.amount = amount;
        IFrameSendMessage(IFrameGet(m_doll), msgId, (uintptr_t)&msg, 0);
    }
    void Focus(uint32_t part, bool immediate) {
        GmDollFocusPart focus{part, immediate ? 1u : 0u};
        FrameSendMessage(m_doll, DOLL_MSG_FOCUS_PART, (uintptr_t)&focus, 0);
    }
    GmDollView View() {
        GmDollView view{};
        EXPECT_TRUE(GmDollGetView(m_doll, &view));
        return view;
    }

    TestDataArchive m_archive;
    uint32_t m_doll = 0;
    HComposite m_composite = nullptr;
};

TEST_F(GmDollTest, APartAskedForBeforeTheModelIsFramedOnceItIsReady) {
    MakeDoll();
    Focus(2, true);
    GmDollView view = View();
    EXPECT_FALSE(view.hasModel);
    EXPECT_EQ(view.pendingPart, 2u);
    EXPECT_EQ(view.currentPart, DOLL_PARTS);

    ShowFigure();
    ASSERT_TRUE(View().hasModel);
    RenderFrame(0.016f);
    view = View();
    EXPECT_TRUE(view.ready);
    EXPECT_EQ(view.currentPart, 2u);
    EXPECT_EQ(view.pendingPart, DOLL_PARTS);
    EXPECT_NEAR(view.fovTarget, 0.53f, 1e-6f);
    // Framed at once: the field of view is there already.
    EXPECT_NEAR(view.fov, 0.53f, 0.05f);
}

TEST_F(GmDollTest, ZoomStaysWithinZeroAndOneAndNeedsAZoomPart) {
    MakeDoll();
    ShowFigure();
    RenderFrame(0.016f);
    // No zoom part: neither wheel nor vertical motion zooms.
    Wheel(FRAME_MSG_MOUSE_WHEEL, 400);
    EXPECT_EQ(View().zoom, 0);
    FrameMouseMsg motion{};
    motion.y = 300;
    IFrameSendMessage(IFrameGet(m_doll), FRAME_MSG_MOUSE_DELTA, (uintptr_t)&motion, 0);
    EXPECT_EQ(View().zoom, 0);

    GmDollInteraction interaction{1, 0, 2};
    FrameSendMessage(m_doll, DOLL_MSG_SET_INTERACTION, (uintptr_t)&interaction, 0);
    for (float amount : {200.0f, 5000.0f, -100.0f, -9000.0f, 250.0f}) {
        Wheel(FRAME_MSG_MOUSE_WHEEL, amount);
        GmDollView view = View();
        EXPECT_GE(view.zoom, 0) << amount;
        EXPECT_LE(view.zoom, 1) << amount;
        EXPECT_EQ(view.zoom, view.zoomTarget);
    }
    EXPECT_NEAR(View().zoom, 0.5f, 1e-6f);
    // Fully in: the field of view is the part's.
    Wheel(FRAME_MSG_MOUSE_WHEEL, 5000);
    EXPECT_NEAR(View().fov, 0.53f, 1e-5f);
}

TEST_F(GmDollTest, WholeFigureWhileZoomingKeepsTheCameraAndLetsGoOfANearFullZoom) {
    MakeDoll();
    ShowFigure();
    RenderFrame(0.016f);
    GmDollInteraction interaction{1, 0, 2};
    FrameSendMessage(m_doll, DOLL_MSG_SET_INTERACTION, (uintptr_t)&interaction, 0);
    const struct {
        float wheel;  // zoom = 2 x wheel x 0.001
        float zoomAfter;
    } cases[] = {{250, 0.5f}, {440, 0.88f}, {460, 0}, {500, 0}};
    for (const auto& c : cases) {
        Wheel(FRAME_MSG_MOUSE_WHEEL, -5000);
        Wheel(FRAME_MSG_MOUSE_WHEEL, c.wheel);
        GmDollView before = View();
        Focus(6, false);
        GmDollView after = View();
        EXPECT_NEAR(after.zoomTarget, c.zoomAfter, 1e-5f) << c.wheel;
        EXPECT_EQ(after.fovTarget, before.fovTarget) << c.wheel;
        EXPECT_EQ(after.lookAtTarget.z, before.lookAtTarget.z) << c.wheel;
        EXPECT_EQ(after.currentPart, 6u);
    }
}

TEST_F(GmDollTest, EveryComponentHiddenStopsTheClock) {
    MakeDoll();
    ShowFigure();
    RenderFrame(0.016f);
    EXPECT_TRUE(View().animating);
    FrameSendMessage(m_doll, DOLL_MSG_SET_HIDDEN_COMPONENTS, 0xFFFFFFFF, 0);
    EXPECT_FALSE(View().animating);
    RenderFrame(0.5f);  // nothing is advanced or drawn
    EXPECT_EQ(View().hiddenMask, 0xFFFFFFFFu);
    FrameSendMessage(m_doll, DOLL_MSG_SET_HIDDEN_COMPONENTS, 0, 0);
    EXPECT_TRUE(View().animating);
}

TEST_F(GmDollTest, BackgroundColourFollowsItsTargetAndSnapsWhenImmediate) {
    MakeDoll(DOLL_STYLE_BACKGROUND);
    GmDollBackgroundColor colour{{200, 100, 50, 255}, 0};
    FrameSendMessage(m_doll, DOLL_MSG_SET_BACKGROUND_COLOR, (uintptr_t)&colour, 0);
    GmDollView view = View();
    EXPECT_EQ(view.backgroundTarget[0], 200);
    EXPECT_EQ(view.backgroundCurrent[0], 0);
    colour.immediate = 1;
    FrameSendMessage(m_doll, DOLL_MSG_SET_BACKGROUND_COLOR, (uintptr_t)&colour, 0);
    EXPECT_EQ(View().backgroundCurrent[1], 100);
}

using GmDollDeathTest = GmDollTest;

TEST_F(GmDollDeathTest, BackgroundColourWithoutItsStyleStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MakeDoll();
    GmDollBackgroundColor colour{{1, 2, 3, 4}, 1};
    EXPECT_DEATH(FrameSendMessage(m_doll, DOLL_MSG_SET_BACKGROUND_COLOR, (uintptr_t)&colour, 0),
                 "FrameTestStyles\\(m_frame, DOLL_STYLE_BACKGROUND\\)");
}

}  // namespace
