// The cursor in force as the hover moves between frames with and without their own art,
// the show counter, and what a device with and without a hardware cursor is sent.

#include "Engine/Frame/FrCursor.h"

#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestFrame.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class FrameCursors : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        m_a = FrameCreate(0, 0, 0, TestFrameProc<1>, 0, nullptr);
        m_b = FrameCreate(0, 0, 0, TestFrameProc<1>, 0, nullptr);
        FrameRegisterMessage(m_a, FRAME_MSG_CURSOR_SHOW);
        s_testFrameCalls.clear();
    }
    void TearDown() override {
        IFrameCursorChoose(nullptr);
        FrameSetDefaultCursor(0);
        FrameFixture::TearDown();
    }
    static const FrameCursorArt* Active() { return IFrameCursorGetActiveArt(); }
    static const FrameCursorArt* Standard(uint32_t cursor) { return IFrameCursorGetStandardArt(cursor); }
    static const FrameCursorArt* Own(uint32_t frameId) { return IFrameGet(frameId)->cursor.m_art; }
    static TestFrameLog ShowLog() {
        TestFrameLog log;
        for (const TestFrameCall& call : s_testFrameCalls)
            if (call.msgId == FRAME_MSG_CURSOR_SHOW)
                log.push_back("show" + std::to_string(call.wparam));
        s_testFrameCalls.clear();
        return log;
    }

    uint32_t m_a = 0, m_b = 0;
};

TEST_F(FrameCursors, TheCursorInForceFollowsTheHoveredFrame) {
    EXPECT_EQ(Active(), Standard(0));
    FrameSetDefaultCursor(3);
    EXPECT_EQ(Active(), Standard(3));
    // A frame without art shows the arrow, not the default cursor; no frame the default.
    IFrameCursorChoose(IFrameGet(m_a));
    EXPECT_EQ(Active(), Standard(0));
    IFrameCursorChoose(nullptr);
    EXPECT_EQ(Active(), Standard(3));

    // Art on a frame that is not hovered switches nothing until it is.
    FrameSetCursor(m_b, 2);
    ASSERT_NE(Own(m_b), nullptr);
    EXPECT_EQ(Active(), Standard(3));
    IFrameCursorChoose(IFrameGet(m_b));
    EXPECT_EQ(Active(), Own(m_b));
    EXPECT_EQ(Own(m_b)->hotX, Standard(2)->hotX);
    EXPECT_FALSE(Own(m_b)->arrow);

    // On the hovered frame without art it switches at once.
    IFrameCursorChoose(IFrameGet(m_a));
    FrameSetCursor(m_a, 0);
    EXPECT_EQ(Active(), Own(m_a));
    EXPECT_TRUE(Own(m_a)->arrow);
    // The owner keeps owning once its art is cleared: the default cursor does not take over.
    FrameClearCursor(m_a);
    EXPECT_EQ(Own(m_a), nullptr);
    EXPECT_EQ(Active(), Standard(0));
    FrameSetDefaultCursor(4);
    EXPECT_EQ(Active(), Standard(0));

    // A freed owner leaves the default cursor in force.
    IFrameCursorChoose(IFrameGet(m_b));
    FrameDestroy(m_b);
    EXPECT_EQ(Active(), Standard(4));
}

TEST_F(FrameCursors, ArtSetFromAFileIsInForceAtOnceUntilTheNextHoverChange) {
    IFrameCursorChoose(IFrameGet(m_a));
    FrameSetCursorArt(m_b, u"no such cursor.tga", 3, 4);
    EXPECT_EQ(Active(), Own(m_b));
    IFrameCursorChoose(nullptr);
    EXPECT_EQ(Active(), Standard(0));
    // A texture copied into a frame without art starts from the arrow and switches a hovered
    // owner at once.
    IFrameCursorChoose(IFrameGet(m_a));
    FrameSetCursorTexture(m_a, Standard(3)->texture);
    EXPECT_EQ(Active(), Own(m_a));
    EXPECT_NE(Own(m_a)->texture, Standard(3)->texture);
}

TEST_F(FrameCursors, TheShowCounterActsOnlyWhenTheShownStateFlips) {
    struct Step {
        bool show;
        bool result;  // shown before the step
        bool shown;   // after it
        const char* broadcast;
    } const steps[] = {
        {false, true, false, "show0"},  // 0 -> -1
        {false, false, false, ""},      // -1 -> -2
        {true, false, false, ""},       // -2 -> -1: still hidden, so nothing is said
        {true, false, true, "show1"},   // -1 -> 0
        {true, true, true, ""},         // 0 -> 1
        {false, true, true, ""},        // 1 -> 0: still shown, the device keeps its cursor
        {false, true, false, "show0"},  // 0 -> -1
        {true, false, true, "show1"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        EXPECT_EQ(FrameShowCursor(s.show), s.result);
        EXPECT_EQ(FrameIsCursorShown(), s.shown);
        EXPECT_EQ(ShowLog(), *s.broadcast ? TestFrameLog({s.broadcast}) : TestFrameLog());
    }
}

TEST_F(FrameCursors, TheEventSystemsMouseLockHidesAndShowsTheCursor) {
    uint32_t began = 0, ended = 1;
    EventHeader header = {EVENT_HEADER_FLAG_LIVE, EVENT_MOUSE_LOCK, 4, nullptr, nullptr};
    IFrameCursorOnShowState(&header, &began);
    EXPECT_FALSE(FrameIsCursorShown());
    IFrameCursorOnShowState(&header, &ended);
    EXPECT_TRUE(FrameIsCursorShown());
    EXPECT_EQ(ShowLog(), TestFrameLog({"show0", "show1"}));
    // A recorded payload of another size is dropped.
    uint64_t wide = 0;
    header.bytes = 8;
    IFrameCursorOnShowState(&header, &wide);
    EXPECT_TRUE(FrameIsCursorShown());
}

TEST_F(FrameCursors, MisuseStops) {
    EXPECT_ASSERT(FrameSetCursor(0, 1), "frameId");
    EXPECT_ASSERT(FrameSetCursor(m_a, FRAME_CURSORS), "cursor < arrsize(s_sysArt)");
    EXPECT_ASSERT(FrameSetDefaultCursor(FRAME_CURSORS), "cursor < arrsize(s_sysArt)");
    EXPECT_ASSERT(FrameSetStandardCursorArt(FRAME_CURSORS, u"a.tga", 0, 0), "cursor < FRAME_CURSORS");
    EXPECT_ASSERT(FrameSetCursorTexture(m_a, nullptr), "texture");
    EXPECT_ASSERT(FrameSetCursorImage(m_a, nullptr), "filename");
}

TEST_F(FrameCursors, AnArtFileThatCannotBeLoadedIsLoggedAndTheArtKeepsItsPicture) {
    TestLogLines log;
    const FrameCursorArt* before = Standard(1);
    HGrTexture texture = before->texture;
    FrameSetStandardCursorArt(1, u"no such cursor.tga", 5, 6);
    EXPECT_EQ(Standard(1)->texture, texture);
    EXPECT_EQ(Standard(1)->hotX, 0);
    // A frame's new art shows the placeholder rather than nothing.
    IFrameCursorChoose(IFrameGet(m_a));
    FrameSetCursorArt(m_a, u"no such cursor.tga", 5, 6);
    ASSERT_NE(Own(m_a), nullptr);
    EXPECT_NE(Own(m_a)->texture, nullptr);
    EXPECT_EQ(Active(), Own(m_a));
    // Each refusal says so, naming the file (the texture system adds its own lines).
    const std::string refusal =
        "Frame: The cursor art file 'no such cursor.tga' cannot be loaded; the cursor keeps its art.";
    unsigned refusals = 0;
    for (const std::string& line : log.ReadErrors())
        refusals += line == refusal;
    EXPECT_EQ(refusals, 2u);
}

// ---- The device's side, on the recording driver: the capability word of metric 19 says
// whether the device has a hardware cursor, and is set before the frame system starts.

class FrameCursorDevice : public FrameFixture {
protected:
    void StartWith(uint32_t caps) {
        IGrTransformResetStacks();
        m_driver = std::make_unique<CGrDdiRecorder>(GR_INTERFACE_DX9);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_NE(m_device, nullptr);
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_CAPS, caps);
        FrameFixture::SetUp();
        m_a = FrameCreate(0, 0, 0, TestFrameProc<1>, 0, nullptr);
        FrameRegisterMessage(m_a, FRAME_MSG_CURSOR_SHOW);
        s_testFrameCalls.clear();
        Commands();
    }
    void SetUp() override {}
    void TearDown() override {
        if (m_device) {
            IFrameCursorChoose(nullptr);
            FrameFixture::TearDown();
            HandleClose(m_device);
        }
        m_driver.reset();
        IGrTransformResetStacks();
        IGrTransformShutdown();
        IGrDeviceForgetChoice();
        IGrIdShutdown();
    }
    // The cursor commands the device sent since the last call: hot spot, or "none".
    std::vector<std::string> Commands() {
        GrDeviceFlushQueues(IGrDeviceGet(m_device));
        std::vector<std::string> out;
        for (const GrDdiRecord& record : m_driver->OfType(DDI_CMD_SET_CURSOR)) {
            const DdiCmdSetCursor cmd = record.As<DdiCmdSetCursor>();
            out.push_back(cmd.textureId == DDI_INVALID_ID
                              ? "none"
                              : std::to_string(cmd.hotSpotX) + "," + std::to_string(cmd.hotSpotY));
            m_lastTextureId = cmd.textureId;
        }
        m_driver->Clear();
        return out;
    }
    uint32_t ActiveTextureId() const { return IGrTextureGetId(IGrTextureGet(IFrameCursorGetActiveArt()->texture)); }

    std::unique_ptr<CGrDdiRecorder> m_driver;
    HGrDevice m_device = nullptr;
    uint32_t m_a = 0;
    uint32_t m_lastTextureId = DDI_INVALID_ID;
    typedef std::vector<std::string> Sent;
};

TEST_F(FrameCursorDevice, AHardwareCursorIsSentTheArtInForceWhenItChanges) {
    ASSERT_NO_FATAL_FAILURE(StartWith(FRAME_CURSOR_CAPS_HARDWARE | 0x1));
    EXPECT_FALSE(IFrameCursorIsSoftware());
    IFrameCursorUpdate();
    EXPECT_EQ(Commands(), Sent({"0,0"}));
    EXPECT_EQ(m_lastTextureId, ActiveTextureId());
    // Nothing changed: nothing is sent.
    IFrameCursorUpdate();
    EXPECT_EQ(Commands(), Sent());

    FrameSetCursor(m_a, 3);
    IFrameCursorChoose(IFrameGet(m_a));
    IFrameCursorUpdate();
    EXPECT_EQ(Commands(), Sent({"0,0"}));
    EXPECT_EQ(m_lastTextureId, ActiveTextureId());

    // Hidden: the device shows no cursor at once and gets no art while hidden; shown again,
    // the art in force is sent at the next update.
    FrameShowCursor(false);
    EXPECT_EQ(Commands(), Sent({"none"}));
    IFrameCursorChoose(nullptr);
    IFrameCursorUpdate();
    EXPECT_EQ(Commands(), Sent());
    FrameShowCursor(false);
    FrameShowCursor(true);
    IFrameCursorUpdate();
    EXPECT_EQ(Commands(), Sent());
    FrameShowCursor(true);
    EXPECT_EQ(Commands(), Sent());
    IFrameCursorUpdate();
    EXPECT_EQ(Commands(), Sent({"0,0"}));
    EXPECT_EQ(m_lastTextureId, ActiveTextureId());

    // A hide at counter 1 leaves the device cursor as it is.
    FrameShowCursor(true);
    FrameShowCursor(false);
    IFrameCursorUpdate();
    EXPECT_EQ(Commands(), Sent());
    EXPECT_TRUE(FrameIsCursorShown());
}

TEST_F(FrameCursorDevice, WithoutAHardwareCursorTheModelIsUsedAndTheDeviceIsToldNothing) {
    ASSERT_NO_FATAL_FAILURE(StartWith(0x1));
    EXPECT_TRUE(IFrameCursorIsSoftware());
    IFrameCursorUpdate();
    FrameShowCursor(false);
    EXPECT_FALSE(FrameIsCursorShown());
    FrameShowCursor(true);
    FrameSetCursor(m_a, 2);
    IFrameCursorChoose(IFrameGet(m_a));
    IFrameCursorUpdate();
    EXPECT_EQ(Commands(), Sent());
    TestFrameLog shows;
    for (const TestFrameCall& call : s_testFrameCalls)
        if (call.msgId == FRAME_MSG_CURSOR_SHOW)
            shows.push_back("show");
    EXPECT_EQ(shows, TestFrameLog());
}

}  // namespace
