#include "Engine/Gr/Gles3/GlDevice.h"

#include "Base/Os/Linux/OsInput.h"
#include "Engine/Gr/Gles3/GlTestSupport.h"
#include "Engine/Gr/Window/Linux/Win32Window.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestXvfb.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <functional>

namespace {

// One display for the whole program: SDL and the EGL display stay bound to it.
TestXvfb* s_x;
std::string s_skip;

class GlDeviceXTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GlTestPinSoftware();
        unsetenv("SDL_VIDEODRIVER");
        s_x = new TestXvfb;
        if (!s_x->Start())
            s_skip = s_x->Reason();
    }
    static void TearDownTestSuite() {
        delete s_x;
        s_x = nullptr;
    }
    void SetUp() override {
        if (!s_skip.empty())
            GTEST_SKIP() << s_skip;
        ASSERT_TRUE(OsSdlAcquire());
    }
    void TearDown() override {
        if (m_device)
            HandleClose(m_device);
        IGrIdShutdown();
        if (OsSdlIsHeld()) {
            Pump();
            OsInputShutdown();
            OsSdlRelease();
        }
    }
    static void Pump() {
        bool quit = false;
        SDL_PumpEvents();
        while (OsInputPumpMessage(&quit)) {
        }
    }
    // Pumps the window's messages until the condition holds or a generous bound passes.
    static bool PumpUntil(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            Pump();
            if (done())
                return true;
            SDL_WaitEventTimeout(nullptr, 10);
        }
        return false;
    }
    HGrDevice m_device = nullptr;
};

}  // namespace

// A window surface on the SDL window: clear, read back, swap onto the screen.
TEST_F(GlDeviceXTest, ClearSwapAndReadBackOnTheWindow) {
    m_device = GlTestCreateDevice(64, 48);
    ASSERT_NE(m_device, nullptr);
    GrDeviceSetTitle(m_device, u"Gl device test");
    ASSERT_TRUE(GrDeviceValidate(m_device));
    GlContext* context = GlTestContext(m_device);
    EXPECT_EQ(context->surfaceIsWindow, 1u);
    EXPECT_TRUE(GlEglIsX11());
    EXPECT_EQ(context->surfaceWidth, 64);
    EXPECT_EQ(context->surfaceHeight, 48);
    TestXWindow window;
    ASSERT_TRUE(s_x->FindWindow("Gl device test", &window));
    EXPECT_EQ(window.width, 64);
    EXPECT_EQ(window.height, 48);
    GrDeviceClear(m_device, 1, 0xFF20A040);
    std::vector<uint32_t> pixels = GlTestRead(m_device, 64, 48);
    EXPECT_EQ(pixels[0], 0xFF20A040u);
    EXPECT_EQ(pixels.back(), 0xFF20A040u);
    GrDeviceEndFrame(m_device);
    std::vector<uint8_t> bgr;
    ASSERT_TRUE(PumpUntil([&] {
        return s_x->Screenshot(window.x, window.y, 64, 48, &bgr) && bgr[0] == 0x40 && bgr[1] == 0xA0 &&
               bgr[2] == 0x20;
    }));
    size_t last = bgr.size() - 3;
    EXPECT_EQ(bgr[last], 0x40);
    EXPECT_EQ(bgr[last + 1], 0xA0);
    EXPECT_EQ(bgr[last + 2], 0x20);
}

// The window's moves and resizes reach the metrics, and the next check follows them with a
// surface of the new size.
TEST_F(GlDeviceXTest, MovesAndResizesReachTheMetrics) {
    m_device = GlTestCreateDevice(64, 48);
    ASSERT_NE(m_device, nullptr);
    ASSERT_TRUE(GrDeviceValidate(m_device));
    GlContext* context = GlTestContext(m_device);
    SDL_Window* sdl = context->devWindow->GetHwnd()->sdlWindow;
    SDL_SetWindowSize(sdl, 96, 72);
    EXPECT_TRUE(PumpUntil([&] {
        return GrDeviceGetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH) == 96 &&
               GrDeviceGetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT) == 72;
    }));
    // SDL reports no move of its own making; a user's drag arrives as this event.
    SDL_Event moved = {};
    moved.type = SDL_WINDOWEVENT;
    moved.window.windowID = SDL_GetWindowID(sdl);
    moved.window.event = SDL_WINDOWEVENT_MOVED;
    moved.window.data1 = 100;
    moved.window.data2 = 120;
    SDL_PushEvent(&moved);
    EXPECT_TRUE(PumpUntil([&] {
        return GrDeviceGetModeMetric(m_device, GR_MODE_WINDOWED, 6) == 100 &&
               GrDeviceGetModeMetric(m_device, GR_MODE_WINDOWED, 7) == 120;
    }));
    ASSERT_TRUE(GrDeviceValidate(m_device));
    EXPECT_EQ(context->surfaceWidth, 96);
    EXPECT_EQ(context->surfaceHeight, 72);
    GrDeviceClear(m_device, 1, 0xFF0000FF);
    std::vector<uint32_t> pixels = GlTestRead(m_device, 96, 72);
    EXPECT_EQ(pixels.back(), 0xFF0000FFu);
    GrDeviceEndFrame(m_device);
}

// What the options' display change writes, carried out on the window: the full-screen mode
// at a chosen size, then the windowed mode back (the revert) at the size it had. Vertical
// sync and gamma go to the window too; a display without a gamma ramp only logs.
TEST_F(GlDeviceXTest, AFullScreenChangeAndItsRevertReachTheWindow) {
    m_device = GlTestCreateDevice(64, 48);
    ASSERT_NE(m_device, nullptr);
    GrDeviceSetTitle(m_device, u"Gl display change");
    ASSERT_TRUE(GrDeviceValidate(m_device));
    GlContext* context = GlTestContext(m_device);
    GrDeviceSetModeMetric(m_device, GR_MODE_FULL_SCREEN, GR_METRIC_WIDTH, 320);
    GrDeviceSetModeMetric(m_device, GR_MODE_FULL_SCREEN, GR_METRIC_HEIGHT, 240);
    GrDeviceSetModeMetric(m_device, GR_MODE_FULL_SCREEN, 15, 0);
    GrDeviceSetModeMetric(m_device, GR_MODE_FULL_SCREEN, 4, 0x18000);
    GrDeviceSetMode(m_device, GR_MODE_FULL_SCREEN);
    ASSERT_TRUE(GrDeviceValidate(m_device));
    EXPECT_EQ(context->devMode, (uint32_t)GR_MODE_FULL_SCREEN);
    EXPECT_EQ(context->swapInterval, 0);
    EXPECT_FLOAT_EQ(context->devWindow->m_gamma, 1.5f);
    // Full screen stays on the desktop's mode: the window covers the display, whose size
    // only the input queue is told of.
    TestXWindow window;
    ASSERT_TRUE(s_x->FindWindow("Gl display change", &window));
    GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
    ASSERT_TRUE(GrDeviceValidate(m_device));
    EXPECT_EQ(context->devMode, (uint32_t)GR_MODE_WINDOWED);
    EXPECT_EQ(context->swapInterval, 1);
    EXPECT_TRUE(PumpUntil([&] {
        return s_x->FindWindow("Gl display change", &window) && window.width == 64 && window.height == 48;
    })) << window.width << " x " << window.height;
    EXPECT_EQ(context->surfaceWidth, 64);
    EXPECT_EQ(context->surfaceHeight, 48);
}
