#pragma once
// A whole interface screen without a display: the OpenGL ES device on Mesa's llvmpipe (SDL
// on its off-screen driver), the application's event context with the frame system started
// on it, driven by fixed-length ticks whose clock the test steps, so nothing the interface
// does (double clicks, taps, holds, fades, the caret) reads real time.
//
// An interactive event context can be made only once in a process (its end winds the whole
// program down), so every screen lives in a process of its own: write screen tests with
// TEST_SCREEN, which runs the body in a child process, and keep them in a test program
// without other frame fixtures.
//
//     TEST_SCREEN(FrameScreenTest, ABoxIsDrawn) {
//         TestScreen screen({640, 480, 96});
//         ASSERT_TRUE(screen.IsOpen());
//         uint32_t box = FrameCreate(0, 0, 0, MyBoxProc, 0, nullptr);
//         ... place it ...
//         screen.Tick();                      // the layout, the content and the drawing
//         screen.ExpectPicture(MG_FRAME_TEST_DATA "/box.png");
//         screen.MouseMove(100, 50);          // client pixels, from the top-left
//         screen.MouseDown(0, 100, 50);
//         screen.Advance(0.2f);               // ticks until 0.2 s have passed
//         screen.PadButton(0, 1, true);       // an engine event with its payload
//         screen.Tick();
//     }
//
// A test that needs two processes (a recording, then its playback) calls
// TestScreenRunAlone once for each.
//
// Nothing is drawn before the first Tick. The frame system smooths its time step: the frame
// time of the first ticks starts near 0.03 s and settles at the tick length, while the sum
// of the frame times follows the clock. The off-screen window's own size and DPI messages
// at its creation are dropped: the parameters say what the window is.
//
// Only the test's thread pumps the context (the pool's workers leave it alone), and between
// ticks the test body runs inside it (its property context is current), so the body calls
// the frame interfaces as a handler would.
//
// Input goes in two ways: window messages (the helpers named after the input) take the
// operating-system path and are turned into engine events by the event layer as a real
// window's are; Post puts any engine event in with its payload as Engine/Event defines it
// (the gamepad has no window message). Both reach the handlers during the next Tick: posted
// events first, in a pump of their own that does not advance the clock, then the tick's time
// step, the window messages and the render tick.
//
// With a playback file the screen replays a recording instead: one recorded frame a tick,
// as fast as the test ticks, the constructor replaying up to the first one. The frame
// system then starts in capture mode when the current folder holds a "Capture" folder.
// With a record file the session is written there when the screen closes. Build what both
// runs show in the start hook, so the replay draws onto the same interface.

#include "Base/Os/Linux/OsInput.h"
#include "Engine/Event/EvtTypes.h"
#include "Engine/Gr/GrDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdint.h>
#include <string>
#include <vector>

struct EventContext;
struct PropContext;

struct TestScreenParams {
    // The device's surface and the window's client area, in pixels.
    uint32_t width = 640;
    uint32_t height = 480;
    // Both axes; 96 is a scale of 1.
    uint32_t dpi = 96;
    // The length of one tick; the context's clock moves by it each Tick.
    uint32_t tickMs = 16;
    // False: no size or DPI before the first tick (the root stays unsized until SetClientSize).
    bool sized = true;
    // Non-empty: an application context that records its session into this file.
    std::string recordFile{};
    // Non-empty: a playback context of this record file instead of the application context.
    std::string playbackFile{};
    // The interface's start-up: called inside the context right after the frame system has
    // started, before any tick (a playback replays its recording onto what it builds).
    std::function<void()> start{};
};

// The clock the context starts at: its millisecond clock reads this (give or take the
// millisecond the start takes) at the first time step.
constexpr uint32_t TEST_SCREEN_START_MS = 0x10000000;

class TestScreen {
public:
    explicit TestScreen(const TestScreenParams& params = TestScreenParams());
    // The frame system shut down on the context's quit, the context ended (a record file
    // written), the device and SDL released; a test failure when an EGL reference is left.
    ~TestScreen();
    TestScreen(const TestScreen&) = delete;
    TestScreen& operator=(const TestScreen&) = delete;

    // The device, the context and the frame system all started.
    bool IsOpen() const { return m_open; }
    // The context has ended (a playback at its end, or Quit).
    bool HasEnded() const { return m_ended; }
    HGrDevice Device() const { return m_device; }
    EventContext* Context() const { return m_context; }
    uint32_t Width() const { return m_params.width; }
    uint32_t Height() const { return m_params.height; }

    // Ticks: one pump each, the clock moved by the tick length first.
    void Tick(unsigned count = 1);
    // As many ticks as cover seconds (at least one).
    void Advance(float seconds);
    void SetTickMs(uint32_t ms) { m_params.tickMs = ms; }
    uint32_t TickMs() const { return m_params.tickMs; }
    // The context's millisecond clock (TimeGetMs inside it).
    uint32_t NowMs() const;
    // Playback: ticks until the recording has ended (at most maxTicks); the ticks it took.
    unsigned RunToEnd(unsigned maxTicks = 10000);
    // The context quits on the next pump, which this runs; the frame system shuts down.
    void Quit();

    // The rendered picture of the last tick as ARGB words, top row first.
    std::vector<uint32_t> Picture() const;
    // That picture against a reference PNG (TestExpectPicture; MG_UPDATE_PICTURES=1 writes it).
    void ExpectPicture(const std::string& referencePath, int channelTolerance = 3, size_t maxDiffering = 24) const;

    // Window messages, positions in client pixels from the top-left. A client size other
    // than the parameters' leaves the device's surface (and Picture) as it was.
    void SetClientSize(uint32_t width, uint32_t height);
    void SetDpi(uint32_t dpiX, uint32_t dpiY);
    void KeyDown(unsigned key, bool repeat = false);  // engine key codes 0 to 116
    void KeyUp(unsigned key);
    void Char(char16_t unit, bool repeat = false);
    void MouseMove(int x, int y);
    void MouseDown(unsigned button, int x, int y, bool doubleClick = false);  // 0 left, 1 right, 2 middle
    void MouseUp(unsigned button, int x, int y);
    void Wheel(int delta, int x, int y);  // 120 a notch
    void MouseLeave();
    void TouchDown(unsigned contact, int x, int y);
    void TouchMove(unsigned contact, int x, int y);
    void TouchUp(unsigned contact, int x, int y);
    void FocusLost();
    void FocusGained();
    // Any window message (Base/Os/Linux/OsInput.h).
    void PostWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

    // Engine events: id below EVENTS, the payload as its handlers read it (a fixed-size id
    // needs exactly its size).
    void Post(unsigned id, const void* data, unsigned bytes);
    void Post(unsigned id, const std::vector<uint32_t>& words);
    void PadConnect(unsigned pad);
    void PadDisconnect(unsigned pad);
    // axis 0 left stick, 1 right stick (x, y), 2 left trigger, 3 right trigger (x).
    void PadAxis(unsigned pad, unsigned axis, float x, float y = 0);
    // button: the bit number of OS_PAD_* (1 A, 2 B ...).
    void PadButton(unsigned pad, unsigned button, bool down);

    // The words of a float, for payloads.
    static uint32_t Bits(float value);

private:
    static void OnTimeSet(const EventHeader* header, const void* data);
    static void OnQuit(const EventHeader* header, const void* data);
    void Shutdown();
    void Pump(uint32_t now);

    TestScreenParams m_params;
    EventContext* m_context = nullptr;
    PropContext* m_prop = nullptr;
    HGrDevice m_device = nullptr;
    bool m_open = false;
    bool m_ended = false;
    bool m_sdl = false;
    uint32_t m_now = 0;
    unsigned m_pumps = 0;
    std::vector<uint8_t> m_pending;  // engine events as record-file records
};

// Runs body in a child process of the test (see above) and fails the test when the child
// fails; the child's failures are shown.
void TestScreenRunAlone(void (*body)());

#define TEST_SCREEN(suite, name)                                          \
    static void suite##_##name##_ScreenBody();                            \
    TEST(suite, name) { TestScreenRunAlone(suite##_##name##_ScreenBody); } \
    static void suite##_##name##_ScreenBody()
