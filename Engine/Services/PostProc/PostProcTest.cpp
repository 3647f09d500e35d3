// Transitions, setters and pass bits, without a device.
#include "Engine/Services/PostProc/PostProc.h"

#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestSupport.h"

#include <functional>
#include <memory>

namespace {

constexpr float THRESHOLD = 1.0f / 512;

class PostProcTest : public ::testing::Test {
protected:
    void SetUp() override { PostProcShutdown(); }
    void TearDown() override { PostProcShutdown(); }
    static void Run(float seconds, float dt = 1.0f / 60) {
        for (float t = 0; t < seconds; t += dt)
            PostProcManagerUpdate(dt);
    }
};

TEST_F(PostProcTest, TargetsAreBlendedInAndOutByTheWeight) {
    struct Expect {
        uint32_t activeTargets;
        uint32_t passBits;
        float weight;
        float level;
        float motionBlur[2];
        float tint[2];
        float tintColor[3];
    };
    struct Case {
        const char* what;
        std::function<void()> run;
        Expect expect;
        float tolerance;
    };
    const Case cases[] = {
        {"nothing set: the defaults", [] { Run(0.1f); },
         {0, 0, 0, 0, {0, 1}, {0, 1}, {1, 1, 1}}, 0},
        {"a target level blended in", [] {
             PostProcSetBaseLevel(0.25f, false);
             PostProcBeginTransition(0.25f);
             PostProcSetTargetLevel(1.5f);
             Run(10);  // the level's own smoothing time is 1 s
         },
         {POST_TARGET_LEVEL, POST_EFFECT_BLOOM, 1, 1.5f, {0, 1}, {0, 1}, {1, 1, 1}}, 1e-3f},
        {"the end of the transition restores the bases and clears the word", [] {
             PostProcSetBaseLevel(0.25f, false);
             PostProcBeginTransition(0.25f);
             PostProcSetTargetLevel(1.5f);
             PostProcSetTargetParams(0.5f, 1.5f);
             Run(3);
             PostProcEndTransition(0.25f);
             Run(3);
         },
         {0, POST_EFFECT_BLOOM, 0, 0.25f, {0, 1}, {0, 1}, {1, 1, 1}}, THRESHOLD},
        {"an end at time 0 drops the targets at once", [] {
             PostProcBeginTransition(0.25f);
             PostProcSetTargetTint(0.5f, 0x804020, 0.5f);
             Run(3);
             PostProcEndTransition(0);
             PostProcManagerUpdate(1.0f / 60);
         },
         // The weight keeps its velocity: it moves, but stays below the threshold.
         {0, 0, 0, 0, {0, 1}, {0, 1}, {1, 1, 1}}, THRESHOLD},
        {"the motion-blur pair and the tint jump to their first targets", [] {
             PostProcBeginTransition(0.25f);
             Run(3);
             PostProcSetTargetParams(0.5f, 1.5f);
             PostProcSetTargetTint(0.5f, 0x804020, 0.75f);
             PostProcManagerUpdate(1.0f / 60);
         },
         {POST_TARGET_PARAMS | POST_TARGET_TINT, POST_EFFECT_MOTION_BLUR | POST_EFFECT_SATURATION_TINT, 1,
          0, {0.5f, 1.5f}, {0.5f, 0.75f}, {128 / 255.0f, 64 / 255.0f, 32 / 255.0f}}, 1e-3f},
        // The tint colour follows its target from the current colour frame by frame.
        {"halfway in, the targets are half blended", [] {
             PostProcSetBaseTint(0, 0xFFFFFF, 1);
             PostProcSetTargetTint(0.5f, 0x000000, 0.5f);
             PostProcBeginTransition(1);
             // The weight takes two steps an update.
             while (IPostProcGetState().weight < 0.5f)
                 PostProcManagerUpdate(0.001f);
         },
         {POST_TARGET_TINT, POST_EFFECT_SATURATION_TINT, 0.5f, 0, {0, 1}, {0.25f, 0.75f}, {0, 0, 0}},
         0.02f},
        {"a transition begun without targets only moves the weight", [] {
             PostProcSetBaseLevel(0.5f, true);
             PostProcSetBaseTint(0.25f, 0x0000FF, 0.5f);
             PostProcBeginTransition(0.25f);
             Run(3);
         },
         {0, POST_EFFECT_BLOOM | POST_EFFECT_SATURATION_TINT, 1, 0.5f, {0, 1}, {0.25f, 0.5f}, {0, 0, 1}}, 1e-3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PostProcShutdown();
        c.run();
        const PostProcState& s = IPostProcGetState();
        const Expect& e = c.expect;
        EXPECT_EQ(s.activeTargets, e.activeTargets);
        EXPECT_EQ(s.passBits, e.passBits);
        EXPECT_NEAR(s.weight, e.weight, c.tolerance);
        EXPECT_NEAR(s.level, e.level, c.tolerance);
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(s.motionBlur[i], e.motionBlur[i], c.tolerance) << i;
            EXPECT_NEAR(s.tint[i], e.tint[i], c.tolerance) << i;
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(s.tintColor[i], e.tintColor[i], c.tolerance) << i;
    }
}

TEST_F(PostProcTest, LaterTargetsAreFollowedNotJumpedTo) {
    PostProcSetBaseLevel(0.5f, false);
    PostProcBeginTransition(0.1f);
    PostProcSetTargetLevel(2.0f);
    // The first target starts from the base level.
    PostProcManagerUpdate(0);
    EXPECT_FLOAT_EQ(IPostProcGetState().level, 0.5f);
    Run(10);
    EXPECT_NEAR(IPostProcGetState().level, 2.0f, 1e-3f);
    PostProcSetTargetLevel(1.0f);
    PostProcManagerUpdate(1.0f / 60);
    float level = IPostProcGetState().level;
    EXPECT_GT(level, 1.5f);
    EXPECT_LT(level, 2.0f);

    // The distortion starts with no amplitude at the new frequency and speed, phase 0; the
    // phase advances by speed × dt.
    PostProcSetDistortion(0.1f, 3.0f, 2.0f);
    EXPECT_EQ(IPostProcGetState().distortion[2], 0.0f);
    PostProcManagerUpdate(0.25f);
    const PostProcState& s = IPostProcGetState();
    EXPECT_GT(s.distortion[0], 0.0f);
    EXPECT_LT(s.distortion[0], 0.1f);
    EXPECT_FLOAT_EQ(s.distortion[1], 3.0f);
    EXPECT_FLOAT_EQ(s.distortion[2], 0.5f);
    EXPECT_EQ(s.activeTargets, POST_TARGET_LEVEL | POST_TARGET_DISTORTION);
}

TEST_F(PostProcTest, PassBitsStartAboveTheirThresholds) {
    struct Case {
        float level;
        float tintAmount;
        float saturation;
        uint32_t passBits;
    };
    const Case cases[] = {
        {0, 0, 1, 0},
        {THRESHOLD, 0, 1, 0},
        {0.002f, 0, 1, POST_EFFECT_BLOOM},
        {0, THRESHOLD, 1, 0},
        {0, 0.002f, 1, POST_EFFECT_SATURATION_TINT},
        {0, 0, 0.98f, 0},
        {0, 0, 0.979f, POST_EFFECT_SATURATION_TINT},
        {-1, 0, 1.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.tintAmount << " " << c.saturation);
        PostProcSetBaseLevel(c.level, false);
        PostProcSetBaseTint(c.tintAmount, 0xFFFFFF, c.saturation);
        PostProcManagerUpdate(1.0f / 60);
        EXPECT_EQ(IPostProcGetState().passBits, c.passBits);
    }
}

TEST_F(PostProcTest, ResetAndShutdownRestoreTheDefaults) {
    EXPECT_FALSE(PostProcIsInitialized());
    // No device: nothing is allowed, and the module still counts as set up.
    PostProcSetEffectMask(0x7F);
    EXPECT_TRUE(PostProcIsInitialized());
    EXPECT_EQ(IPostProcGetState().effectMask, 0u);
    EXPECT_EQ(PostProcGetTexture(POST_SURFACE_SCENE), nullptr);

    PostProcSetBaseLevel(0.7f, true);
    PostProcSetBaseTint(0.3f, 0x102030, 0.2f);
    PostProcBeginTransition(0.5f);
    PostProcSetTargetParams(0.4f, 1.2f);
    Run(0.5f);
    PostProcResetEffects();
    EXPECT_EQ(IPostProcGetState().weight, 0.0f);
    EXPECT_EQ(IPostProcGetState().weightTarget, 0.0f);
    EXPECT_EQ(IPostProcGetState().activeTargets, 0u);
    PostProcManagerUpdate(1.0f / 60);
    const PostProcState& s = IPostProcGetState();
    EXPECT_EQ(s.activeTargets, 0u);
    EXPECT_EQ(s.level, 0.0f);
    EXPECT_EQ(s.motionBlur[0], 0.0f);
    EXPECT_EQ(s.motionBlur[1], 1.0f);
    EXPECT_EQ(s.tint[0], 0.0f);
    EXPECT_EQ(s.tint[1], 1.0f);
    EXPECT_EQ(s.tintColor[0], 1.0f);
    EXPECT_EQ(s.passBits, 0u);

    PostProcShutdown();
    EXPECT_FALSE(PostProcIsInitialized());
}

// The render-target set on a device whose driver entry records and answers as scripted.
class PostProcTargetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_prop = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_prop);
        IGrTransformResetStacks();
        m_driver = std::make_unique<CGrDdiRecorder>(GR_INTERFACE_DX9);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_NE(m_device, nullptr);
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        const uint32_t metrics[][2] = {{GR_METRIC_WIDTH, 64},
                                       {GR_METRIC_HEIGHT, 32},
                                       {POST_METRIC_CAPABILITIES, 0x104000},
                                       {POST_METRIC_VIDEO_MEMORY, 0x2000000}};
        for (const auto& m : metrics)
            GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, m[0], m[1]);
        ASSERT_TRUE(GrDeviceValidate(m_device));
    }
    void TearDown() override {
        PostProcShutdown();
        HandleCloseOptional(m_device);
        m_driver.reset();
        IGrModelShutdown();
        IGrTransformResetStacks();
        IGrTransformShutdown();
        IGrDeviceForgetChoice();
        IGrIdShutdown();
        IGrMaterialConstantShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_prop);
    }
    unsigned Count(uint32_t type) const { return (unsigned)m_driver->OfType(type).size(); }

    PropContext* m_prop = nullptr;
    std::unique_ptr<CGrDdiRecorder> m_driver;
    HGrDevice m_device = nullptr;
};

TEST_F(PostProcTargetsTest, AFailedCheckFallsBackUntilTheMaskIsSetAgain) {
    // The first surface tested (6) cannot be drawn into; 7, 4 and 5 are not tried.
    m_driver->Script(DDI_CMD_SET_RENDER_TARGET, DDI_RESULT_FAILED);
    m_driver->Clear();
    PostProcSetEffectMask(POST_EFFECT_BLOOM | POST_EFFECT_SATURATION_TINT);
    EXPECT_EQ(IPostProcGetState().effectMask, 0x11u);
    EXPECT_TRUE(IPostProcGetState().renderTargetsFailed);
    EXPECT_EQ(Count(DDI_CMD_SET_RENDER_TARGET), 2u);  // surface 6, then the window again
    EXPECT_EQ(Count(DDI_CMD_RESET), 0u);
    for (uint32_t surface = 0; surface < POST_SURFACES; ++surface)
        EXPECT_EQ(PostProcGetTexture(surface), nullptr) << surface;
    uint32_t dims[2];
    IPostProcGetDims(POST_SURFACE_SCENE, dims);
    EXPECT_EQ(dims[0], 0u);

    // Frames fall back to the plain scene, and the set is not tried again.
    PostProcSetBaseLevel(0.5f, false);
    PostProcManagerUpdate(1.0f / 60);
    TArray<HGrModel> models;
    m_driver->Clear();
    PostProcManagerRender(&models, nullptr, true, 0xFF000000);
    EXPECT_EQ(Count(DDI_CMD_SET_RENDER_TARGET), 0u);
    EXPECT_TRUE(IPostProcGetState().renderTargetsFailed);

    // Setting the mask again builds and tests the set afresh: the surfaces of 0x11 (4, 5, 6)
    // each drawn into once, and the device reset after the check.
    m_driver->Clear();
    PostProcSetEffectMask(POST_EFFECT_BLOOM | POST_EFFECT_SATURATION_TINT);
    EXPECT_FALSE(IPostProcGetState().renderTargetsFailed);
    EXPECT_EQ(Count(DDI_CMD_SET_RENDER_TARGET), 4u);
    EXPECT_EQ(Count(DDI_CMD_RESET), 1u);
    for (uint32_t surface : {4u, 5u, 6u})
        EXPECT_NE(PostProcGetTexture(surface), nullptr) << surface;
    IPostProcGetDims(POST_SURFACE_QUARTER_0, dims);
    EXPECT_EQ(dims[0], 16u);
    EXPECT_EQ(dims[1], 8u);

    // A frame at the same size and reset count leaves the set as it is; after a reset of the
    // driver's device the set is tested again first.
    for (bool reset : {false, true, false}) {
        SCOPED_TRACE(reset);
        if (reset)
            IGrDeviceNotifyReset(IGrDeviceGet(m_device)->m_id);
        PostProcManagerUpdate(1.0f / 60);
        m_driver->Clear();
        PostProcManagerRender(&models, nullptr, true, 0xFF000000);
        GrDeviceEndFrame(m_device);
        EXPECT_EQ(Count(DDI_CMD_RESET), reset ? 1u : 0u);
        EXPECT_FALSE(IPostProcGetState().renderTargetsFailed);
    }
}

}  // namespace
