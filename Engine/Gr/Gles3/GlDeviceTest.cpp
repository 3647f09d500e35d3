#include "Engine/Gr/Gles3/GlDevice.h"

#include "Engine/Gr/Gles3/GlTestSupport.h"
#include "Engine/Gr/Window/Linux/Win32Window.h"
#include "Tests/Support/TestSupport.h"

#ifdef MG_SANITIZE
#include <sanitizer/lsan_interface.h>
#endif
#include <math.h>

namespace {

class GlDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GlTestUseOffscreen(); }
    void SetUp() override { ASSERT_TRUE(OsSdlAcquire()); }
    void TearDown() override {
        for (HGrDevice device : m_devices)
            HandleClose(device);
        m_devices.clear();
        EXPECT_EQ(GlEglGetRefCount(), 0u);
        IGrIdShutdown();
        OsSdlRelease();
    }
    HGrDevice Create(int width, int height) {
        HGrDevice device = GlTestCreateDevice(width, height);
        if (device)
            m_devices.push_back(device);
        return device;
    }
    std::vector<HGrDevice> m_devices;
};

uint32_t Dispatch(GlContext* context, const void* record) {
    uint32_t advance;
    return GlDdiDispatch(context->devIndex, context, record, &advance);
}

}  // namespace

// The first check makes the surface and publishes the capability word and the memory.
TEST_F(GlDeviceTest, TheFirstCheckMakesTheSurfaceAndWritesTheMetrics) {
    HGrDevice device = Create(64, 48);
    ASSERT_NE(device, nullptr);
    GlContext* context = GlTestContext(device);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->devSurface, EGL_NO_SURFACE);
    EXPECT_NE(context->devContext, EGL_NO_CONTEXT);
    ASSERT_TRUE(GrDeviceValidate(device));
    EXPECT_NE(context->devSurface, EGL_NO_SURFACE);
    EXPECT_EQ(context->surfaceWidth, 64);
    EXPECT_EQ(context->surfaceHeight, 48);
    EXPECT_EQ(GrDeviceGetModeMetric(device, GR_MODE_WINDOWED, 19), 0x07B3C1F1u);
    for (uint32_t mode = 0; mode < GR_MODES; ++mode)
        EXPECT_EQ(GrDeviceGetModeMetric(device, mode, 25), 0x4000000u) << mode;
    EXPECT_EQ(GrDeviceGetMetric(device, GR_METRIC_WIDTH), 64u);
    EXPECT_EQ(GrDeviceGetMetric(device, GR_METRIC_HEIGHT), 48u);
    EXPECT_EQ(context->frameNumber, 1u);
    EXPECT_GE(context->maxAnisotropy, 1.0f);
    GLint viewport[4];
    GL_CALL(glGetIntegerv)(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 48);
}

// Clears read back exactly; the viewport follows its fractions of the surface.
TEST_F(GlDeviceTest, ClearsReadBackExactlyOverColoursAndViewports) {
    HGrDevice device = Create(40, 30);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(GrDeviceValidate(device));
    const struct {
        uint32_t color;
        GrViewport viewport;
        GLint expect[4];
    } cases[] = {
        {0xFF000000, {0, 0, 1, 1}, {0, 0, 40, 30}},
        {0xFFFF0000, {0.5f, 0, 1, 1}, {20, 0, 20, 30}},
        {0xFF00FF00, {0, 0.5f, 0.5f, 1}, {0, 15, 20, 15}},
        {0xFF0000FF, {0.25f, 0.1f, 0.75f, 0.9f}, {10, 3, 20, 24}},
        {0xFF123456, {0, 0, 1, 1}, {0, 0, 40, 30}},
        {0xFFFFFFFF, {0.1f, 0.1f, 0.1f, 0.1f}, {4, 3, 0, 0}},
    };
    for (const auto& c : cases) {
        GrDeviceSetViewport(device, c.viewport);
        GrDeviceClear(device, 1, c.color);
        std::vector<uint32_t> pixels = GlTestRead(device, 40, 30);
        for (uint32_t p : pixels)
            ASSERT_EQ(p, c.color) << std::hex << c.color;
        GLint viewport[4];
        GL_CALL(glGetIntegerv)(GL_VIEWPORT, viewport);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(viewport[i], c.expect[i]) << std::hex << c.color << " " << i;
        GrDeviceEndFrame(device);
    }
    EXPECT_GT(GlTestContext(device)->frameNumber, 6u);
}

// The record and the target agree on the image's top-left part: a smaller record gets that
// part, a larger one keeps what the target lacks.
TEST_F(GlDeviceTest, ReadsIntoASmallerAndALargerRecordTakeTheTopLeftPart) {
    HGrDevice device = Create(32, 24);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(GrDeviceValidate(device));
    GrDeviceClear(device, 1, 0xFF0000FF);
    GrDeviceFlush(device);
    // The top 8 rows red, the left 4 columns of the rest green (GL counts rows bottom up).
    GL_CALL(glEnable)(GL_SCISSOR_TEST);
    GL_CALL(glScissor)(0, 16, 32, 8);
    GL_CALL(glClearColor)(1, 0, 0, 1);
    GL_CALL(glClear)(GL_COLOR_BUFFER_BIT);
    GL_CALL(glScissor)(0, 0, 4, 16);
    GL_CALL(glClearColor)(0, 1, 0, 1);
    GL_CALL(glClear)(GL_COLOR_BUFFER_BIT);
    GL_CALL(glDisable)(GL_SCISSOR_TEST);
    auto expected = [](uint32_t x, uint32_t y) -> uint32_t {
        if (y < 8)
            return 0xFFFF0000;
        return x < 4 ? 0xFF00FF00 : 0xFF0000FF;
    };
    const struct {
        uint32_t width, height;
    } sizes[] = {{32, 24}, {16, 12}, {5, 20}, {50, 40}};
    for (const auto& s : sizes) {
        std::vector<uint32_t> pixels = GlTestRead(device, s.width, s.height, 0x11223344);
        for (uint32_t y = 0; y < s.height; ++y)
            for (uint32_t x = 0; x < s.width; ++x) {
                uint32_t want = x < 32 && y < 24 ? expected(x, y) : 0x11223344;
                ASSERT_EQ(pixels[y * s.width + x], want) << s.width << "x" << s.height << " at " << x << "," << y;
            }
    }
    GrDeviceEndFrame(device);
}

// The check that cannot make the surface fails, so the front end keeps its bits and the
// next check makes it.
TEST_F(GlDeviceTest, AFailedSurfaceIsRetriedByTheNextCheck) {
    HGrDevice device = Create(32, 32);
    ASSERT_NE(device, nullptr);
    GlContext* context = GlTestContext(device);
    ASSERT_TRUE(GrDeviceValidate(device));
    // A size no surface can have: EGL refuses it.
    GrDeviceSetModeMetric(device, GR_MODE_FULL_SCREEN, GR_METRIC_WIDTH, (uint32_t)-16);
    GrDeviceSetModeMetric(device, GR_MODE_FULL_SCREEN, GR_METRIC_HEIGHT, 16);
    GrDeviceSetMode(device, GR_MODE_FULL_SCREEN);
    GlTestLog log;
    EXPECT_FALSE(GrDeviceValidate(device));
    EXPECT_EQ(context->devSurface, EGL_NO_SURFACE);
    EXPECT_NE(IGrDeviceGet(device)->m_pending, 0u);
    EXPECT_EQ(log.Count("eglCreateSurface failed: EGL error 0x300c"), 1u);
    uint32_t reset[2] = {sizeof(DdiCmd), DDI_CMD_RESET};
    EXPECT_EQ(Dispatch(context, reset), DDI_RESULT_NO_DEVICE);
    DdiCmdPresent present = {{sizeof(present), DDI_CMD_PRESENT}, 0};
    EXPECT_EQ(Dispatch(context, &present), DDI_RESULT_NO_DEVICE);
    GrDeviceSetModeMetric(device, GR_MODE_FULL_SCREEN, GR_METRIC_WIDTH, 48);
    GrDeviceSetModeMetric(device, GR_MODE_FULL_SCREEN, GR_METRIC_HEIGHT, 16);
    EXPECT_TRUE(GrDeviceValidate(device));
    ASSERT_NE(context->devSurface, EGL_NO_SURFACE);
    EXPECT_EQ(context->surfaceWidth, 48);
    EXPECT_EQ(context->surfaceHeight, 16);
    GrDeviceClear(device, 1, 0xFF808080);
    std::vector<uint32_t> pixels = GlTestRead(device, 48, 16);
    EXPECT_EQ(pixels[0], 0xFF808080u);
    EXPECT_EQ(pixels.back(), 0xFF808080u);
    GrDeviceEndFrame(device);
    EXPECT_EQ(Dispatch(context, reset), DDI_RESULT_OK);
}

// Two devices share the display and each draws on its own surface.
TEST_F(GlDeviceTest, TwoContextsShareOneDisplay) {
    uint32_t inits = GlEglGetInitCount();
    HGrDevice first = Create(16, 16);
    HGrDevice second = Create(24, 8);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GlEglGetRefCount(), 2u);
    EXPECT_LE(GlEglGetInitCount(), inits + 1);
    ASSERT_TRUE(GrDeviceValidate(first));
    ASSERT_TRUE(GrDeviceValidate(second));
    GrDeviceClear(first, 1, 0xFFFF00FF);
    GrDeviceFlush(first);
    GrDeviceClear(second, 1, 0xFF00FFFF);
    GrDeviceFlush(second);
    std::vector<uint32_t> a = GlTestRead(first, 16, 16);
    std::vector<uint32_t> b = GlTestRead(second, 24, 8);
    EXPECT_EQ(a[0], 0xFFFF00FFu);
    EXPECT_EQ(a.back(), 0xFFFF00FFu);
    EXPECT_EQ(b[0], 0xFF00FFFFu);
    EXPECT_EQ(b.back(), 0xFF00FFFFu);
    GrDeviceEndFrame(first);
    GrDeviceEndFrame(second);
    HandleClose(first);
    m_devices.erase(m_devices.begin());
    EXPECT_EQ(GlEglGetRefCount(), 1u);
    GrDeviceClear(second, 1, 0xFF010203);
    EXPECT_EQ(GlTestRead(second, 24, 8)[5], 0xFF010203u);
    GrDeviceEndFrame(second);
}

TEST_F(GlDeviceTest, HazeAndHeightHaze) {
    HGrDevice device = Create(8, 8);
    ASSERT_NE(device, nullptr);
    GlContext* context = GlTestContext(device);
    const struct {
        float start, end;
        uint32_t on;
    } cases[] = {{10, 110, 1}, {50, 50, 1}, {0, 0, 0}, {20, 10, 0}, {-5, 0, 0}};
    for (const auto& c : cases) {
        DdiCmdSetHaze haze = {{sizeof(haze), DDI_CMD_SET_HAZE}, 0x80FF8000, c.start, c.end, 0};
        EXPECT_EQ(Dispatch(context, &haze), DDI_RESULT_OK);
        EXPECT_EQ(context->hazeOn, c.on) << c.start << " " << c.end;
        if (!c.on)
            continue;
        for (float f : context->hazeRange)
            EXPECT_TRUE(isfinite(f)) << c.start << " " << c.end;
        EXPECT_FLOAT_EQ(context->hazeColor[0], 1.0f);
        EXPECT_FLOAT_EQ(context->hazeColor[1], 128.0f / 255.0f);
        EXPECT_FLOAT_EQ(context->hazeColor[3], 1.0f);
        EXPECT_EQ(context->hazeColorArgb, 0x80FF8000u);
        // Fully hazed at the end, clear before the start.
        if (c.end > c.start) {
            EXPECT_NEAR(context->hazeRange[3] - c.end * context->hazeRange[2], 0.0f, 1e-3f);
        }
        EXPECT_GT(context->hazeRange[2], 0.0f);
    }
    DdiCmdSetHaze ramp = {{sizeof(ramp), DDI_CMD_SET_HAZE}, 0, 10, 110, 1};
    Dispatch(context, &ramp);
    EXPECT_FLOAT_EQ(context->hazeRange[2], 1.0f / 100.0f);
    EXPECT_FLOAT_EQ(context->hazeRange[3], 1.1f);
    DdiCmdSetHazeHeight height = {{sizeof(height), DDI_CMD_SET_HAZE_HEIGHT}, 10, 30, 0};
    Dispatch(context, &height);
    EXPECT_EQ(context->hazeHeightOn, 1u);
    EXPECT_FLOAT_EQ(context->hazeHeight[1], 1.0f / 40.0f);
    EXPECT_FLOAT_EQ(context->hazeHeight[3], 1.5f);
    height.second = 10;
    Dispatch(context, &height);
    EXPECT_EQ(context->hazeHeightOn, 0u);
}

// A present after a reported reset skips the swap but counts the frame; the window's
// destruction leaves presents doing nothing.
TEST_F(GlDeviceTest, PresentsCountFramesAndTheWindowCanGo) {
    HGrDevice device = Create(8, 8);
    ASSERT_NE(device, nullptr);
    GlContext* context = GlTestContext(device);
    ASSERT_TRUE(GrDeviceValidate(device));
    DdiCmdPresent present = {{sizeof(present), DDI_CMD_PRESENT}, 1};
    EXPECT_EQ(Dispatch(context, &present), DDI_RESULT_OK);
    EXPECT_EQ(context->frameNumber, 2u);
    context->frameNumber = 0xFFFFFFFF;
    present.resetSeen = 0;
    EXPECT_EQ(Dispatch(context, &present), DDI_RESULT_OK);
    EXPECT_EQ(context->frameNumber, 1u);
    DdiWindow window = nullptr;
    DdiCmdGetWindow get = {{sizeof(get), DDI_CMD_GET_WINDOW}, &window};
    EXPECT_EQ(Dispatch(context, &get), DDI_RESULT_OK);
    EXPECT_NE(window, nullptr);
    DdiCmd destroy = {sizeof(destroy), DDI_CMD_DESTROY_WINDOW};
    EXPECT_EQ(Dispatch(context, &destroy), DDI_RESULT_OK);
    EXPECT_EQ(context->devWindow, nullptr);
    EXPECT_EQ(context->devMode, GR_MODE_HIDDEN);
    EXPECT_EQ(Dispatch(context, &get), DDI_RESULT_OK);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(Dispatch(context, &present), DDI_RESULT_OK);
    EXPECT_EQ(context->frameNumber, 1u);
    DdiCmdCheckDevice check = {{sizeof(check), DDI_CMD_CHECK_DEVICE}, 0xFFFFFFFF};
    EXPECT_EQ(Dispatch(context, &check), DDI_RESULT_OK);
}

// Clip planes are stored whole; in a frame they take effect at once, else at the next check.
TEST_F(GlDeviceTest, ClipPlanesAndRenderTargets) {
    HGrDevice device = Create(8, 8);
    ASSERT_NE(device, nullptr);
    GlContext* context = GlTestContext(device);
    ASSERT_TRUE(GrDeviceValidate(device));
    struct {
        DdiCmdSetClipPlanes cmd;
        DdiClipPlane planes[2];
    } clip = {{{sizeof(clip), DDI_CMD_SET_CLIP_PLANES}, 0, 2}, {{1, 0, 0, 1}, {0, 1, 0, 2}}};
    EXPECT_EQ(Dispatch(context, &clip), DDI_RESULT_OK);
    EXPECT_EQ(context->clipPlaneStore.Count(), 2u);
    EXPECT_EQ(context->clipPlanes, 0u);
    EXPECT_FLOAT_EQ(context->clipPlaneStore[1].d, 2.0f);
    clip.cmd.inFrame = 1;
    clip.cmd.planeCount = 1;
    EXPECT_EQ(Dispatch(context, &clip), DDI_RESULT_OK);
    EXPECT_EQ(context->clipPlanes, 1u);
    EXPECT_EQ(context->clipPlaneStore.Count(), 1u);
    // A texture without a GL object answers 8 with the target recorded; the window again
    // resets the viewport to the surface.
    DdiCmdSetRenderTarget target = {{sizeof(target), DDI_CMD_SET_RENDER_TARGET}, 7, DDI_INVALID_ID, 1};
    EXPECT_EQ(Dispatch(context, &target), DDI_RESULT_NO_MEMORY);
    EXPECT_EQ(IGlDeviceGetRenderTarget(context), 7u);
    target.colorId = DDI_INVALID_ID;
    EXPECT_EQ(Dispatch(context, &target), DDI_RESULT_OK);
    EXPECT_EQ(context->boundFramebuffer, 0u);
    EXPECT_EQ(context->depthDisabled, 0u);
}

// A depth clear needs depth writes: the draw's cache is turned back on first.
TEST_F(GlDeviceTest, ADepthClearTurnsDepthWritesBackOn) {
    HGrDevice device = Create(8, 8);
    ASSERT_NE(device, nullptr);
    GlContext* context = GlTestContext(device);
    ASSERT_TRUE(GrDeviceValidate(device));
    EXPECT_EQ(context->drawSelected.depthWrite, 1u);
    GL_CALL(glDepthMask)(GL_FALSE);
    context->drawSelected.depthWrite = 0;
    context->targetDepthTexture = {5, 8, 8};
    DdiCmdBeginScene clear = {{sizeof(clear), DDI_CMD_BEGIN_SCENE}, 2, 0};
    EXPECT_EQ(Dispatch(context, &clear), DDI_RESULT_OK);
    GLboolean mask = GL_FALSE;
    GL_CALL(glGetBooleanv)(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);
    EXPECT_EQ(context->drawSelected.depthWrite, 1u);
    EXPECT_EQ(context->targetDepthTexture.texture, 0u);
    clear.clearFlags = 0;
    EXPECT_EQ(Dispatch(context, &clear), DDI_RESULT_OK);
    EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);
}

// Outside a frame the viewport is only stored (the pending bit applies it); in a frame it
// needs the surface.
TEST_F(GlDeviceTest, TheViewportWaitsForTheFrameAndTheSurface) {
    HGrDevice device = Create(20, 10);
    ASSERT_NE(device, nullptr);
    GlContext* context = GlTestContext(device);
    DdiCmdSetViewport viewport = {{sizeof(viewport), DDI_CMD_SET_VIEWPORT}, 0.5f, 0, 1, 1, 1};
    EXPECT_EQ(Dispatch(context, &viewport), DDI_RESULT_NO_DEVICE);
    viewport.inFrame = 0;
    EXPECT_EQ(Dispatch(context, &viewport), DDI_RESULT_OK);
    EXPECT_FLOAT_EQ(context->viewportFractions[0], 0.5f);
    ASSERT_TRUE(GrDeviceValidate(device));
    GLint box[4];
    GL_CALL(glGetIntegerv)(GL_VIEWPORT, box);
    EXPECT_EQ(box[0], 10);
    EXPECT_EQ(box[2], 10);
    EXPECT_EQ(box[3], 10);
}

// Vertical sync follows its metric (on while unset) and a new surface takes it again; gamma
// reaches the window as a ramp (16.16 fixed point, 0 the identity).
TEST_F(GlDeviceTest, VerticalSyncAndGammaFollowTheirMetrics) {
    HGrDevice device = Create(32, 32);
    ASSERT_NE(device, nullptr);
    GlContext* context = GlTestContext(device);
    ASSERT_TRUE(GrDeviceValidate(device));
    EXPECT_EQ(context->swapInterval, 1);
    struct Case {
        uint32_t vsync;
        int32_t interval;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{7, 1}, Case{0, 0}}) {
        GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, 15, c.vsync);
        ASSERT_TRUE(GrDeviceValidate(device));
        EXPECT_EQ(context->swapInterval, c.interval) << c.vsync;
    }
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 40);
    context->swapInterval = -1;
    ASSERT_TRUE(GrDeviceValidate(device));
    EXPECT_EQ(context->swapInterval, 0);

    struct Gamma {
        uint32_t fixed;
        float gamma;
    };
    for (const Gamma& g : {Gamma{131072, 2.0f}, Gamma{0, 1.0f}, Gamma{32768, 0.5f}, Gamma{0xFFFFFFFF, 1.0f}}) {
        GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, 4, g.fixed);
        ASSERT_TRUE(GrDeviceValidate(device));
        EXPECT_FLOAT_EQ(context->devWindow->m_gamma, g.gamma) << g.fixed;
    }
}

// The multi-sampling level takes effect with the next surface, by the check that its change
// marks or by a reset: the surface has the level's samples (llvmpipe offers 4, so levels 1 to
// 3 get 4 and level 4's 8 falls back to them), a texture made before stays, and clearing
// still reads back exactly.
TEST_F(GlDeviceTest, MultiSamplingTakesItsSamplesWithTheNextSurfaceAndObjectsStay) {
#ifdef MG_SANITIZE
    // The sanitizer build finds blocks of Mesa's software rasteriser left from the
    // multi-sampled surfaces after the driver destroyed them and their contexts; the leak check
    // looks past what this test makes of them.
    __lsan::ScopedDisabler mesaSampleBuffers;
#endif
    HGrDevice device = Create(32, 32);
    ASSERT_NE(device, nullptr);
    GlContext* context = GlTestContext(device);
    ASSERT_TRUE(GrDeviceValidate(device));
    GLint samples = -1;
    GL_CALL(glGetIntegerv)(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 0);
    GLuint texture = 0;
    GL_CALL(glGenTextures)(1, &texture);
    GL_CALL(glBindTexture)(GL_TEXTURE_2D, texture);
    const uint32_t texel = 0xFF00FF00;
    GL_CALL(glTexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
    GL_CALL(glBindTexture)(GL_TEXTURE_2D, 0);

    struct Case {
        uint32_t level;
        bool byReset;
        GLint samples;
    };
    const Case cases[] = {
        {3, false, 4}, {3, true, 4}, {0, false, 0}, {1, true, 4}, {4, false, 4}, {99, false, 4}, {0, true, 0},
        {4, true, 4},
    };
    GlTestLog log;
    uint32_t color = 0xFF102030;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << (c.byReset ? " by reset" : " by check"));
        if (c.byReset) {
            GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, 5, c.level);
            IGrDeviceGet(device)->m_pending = 0;  // only the reset makes the surface again
            uint32_t reset[2] = {sizeof(DdiCmd), DDI_CMD_RESET};
            ASSERT_EQ(Dispatch(context, reset), DDI_RESULT_OK);
        } else {
            GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, 5, c.level);
            ASSERT_TRUE(GrDeviceValidate(device));
        }
        ASSERT_NE(context->devSurface, EGL_NO_SURFACE);
        EGLint configSamples = -1;
        EGL_CALL(eglGetConfigAttrib)(GlEglGetDisplay(), context->eglConfig, EGL_SAMPLES, &configSamples);
        EXPECT_EQ(configSamples, c.samples);
        GL_CALL(glGetIntegerv)(GL_SAMPLES, &samples);
        EXPECT_EQ(samples, c.samples);
        EXPECT_TRUE(GL_CALL(glIsTexture)(texture));
        color += 0x00040404;
        GrDeviceClear(device, 1, color);
        for (uint32_t p : GlTestRead(device, 32, 32))
            ASSERT_EQ(p, color);
        GrDeviceEndFrame(device);
    }
    // Said when the configuration changes, not at every surface.
    EXPECT_EQ(log.Count("No EGL configuration with 8 samples; 4 samples instead"), 1u);
    GL_CALL(glDeleteTextures)(1, &texture);
}
