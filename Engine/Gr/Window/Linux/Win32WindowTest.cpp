#include "Engine/Gr/Window/Linux/Win32Window.h"

#include "Base/Os/Linux/OsInput.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Mem.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestXvfb.h"

#include <SDL2/SDL.h>

#include <stdlib.h>
#include <string.h>
#include <vector>

// Built twice: on SDL's headless driver, and on a private X display without a window
// manager (so the frame margins measure 0 there as well).
#ifndef MG_WINDOW_TEST_X11
#define MG_WINDOW_TEST_X11 0
#endif
#if MG_WINDOW_TEST_X11
#define WINDOW_SUITE Win32WindowX
#else
#define WINDOW_SUITE Win32WindowOffscreen
#endif

namespace {

// One display for the whole program: SDL stays bound to the display it started on.
TestXvfb* s_x;
std::string s_skip;

struct Recorder {
    std::vector<Win32WindowEvent> events;
    std::vector<uint32_t> Types(uint32_t from = 0) const {
        std::vector<uint32_t> types;
        for (const Win32WindowEvent& e : events)
            if (e.type >= from)
                types.push_back(e.type);
        return types;
    }
};

void Record(const Win32WindowEvent* event, void* user) {
    static_cast<Recorder*>(user)->events.push_back(*event);
}

class WINDOW_SUITE : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
#if MG_WINDOW_TEST_X11
        s_x = new TestXvfb;
        if (!s_x->Start(144))
            s_skip = s_x->Reason();
#else
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
#endif
    }
    static void TearDownTestSuite() {
        delete s_x;
        s_x = nullptr;
    }
    void SetUp() override {
        if (!s_skip.empty())
            GTEST_SKIP() << s_skip;
        ASSERT_TRUE(OsSdlAcquire());
        Drain();
    }
    // SDL stays started: stopping it unloads the libraries it loaded, and what they keep
    // would then read as leaks.
    void TearDown() override {
        for (Win32Window* w : m_windows)
            w->Destroy();
        m_windows.clear();
        if (OsSdlIsHeld()) {
            Drain();
            SDL_SetModState(KMOD_NONE);
            OsSdlRelease();
        }
    }

    Win32Window* Create(Recorder* recorder, uint32_t flags = 0) {
        Win32Window* w = Win32WindowCreate("Device window test", flags, Record, recorder);
        if (w)
            m_windows.push_back(w);
        return w;
    }
    void Destroy(Win32Window* w) {
        for (size_t i = 0; i < m_windows.size(); ++i)
            if (m_windows[i] == w)
                m_windows.erase(m_windows.begin() + (long)i);
        w->Destroy();
    }
    // Takes every waiting event, as the event pump does; true when one asked to quit.
    bool Pump() {
        bool quit = false;
        SDL_PumpEvents();
        while (OsInputPumpMessage(&quit)) {
        }
        return quit;
    }
    // Every queued input record.
    std::vector<OsInputMsg> Records() {
        Pump();
        std::vector<OsInputMsg> records;
        OsInputMsg msg;
        for (;;) {
            memset(&msg, 0, sizeof(msg));
            if (!OsInputRead(&msg))
                break;
            records.push_back(msg);
            if (msg.data)
                MemFree(msg.data);
        }
        return records;
    }
    void Drain() {
        Records();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        OsInputShutdown();
    }
    static void PushKey(Win32Window* w, SDL_Scancode scancode, uint16_t mod) {
        SDL_Event e;
        memset(&e, 0, sizeof(e));
        e.type = SDL_KEYDOWN;
        e.key.windowID = w->m_windowId;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    static void PushWindowEvent(Win32Window* w, uint8_t event, int data1 = 0, int data2 = 0) {
        SDL_Event e;
        memset(&e, 0, sizeof(e));
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = w->m_windowId;
        e.window.event = event;
        e.window.data1 = data1;
        e.window.data2 = data2;
        SDL_PushEvent(&e);
    }
    static void PushClick(Win32Window* w, uint32_t which) {
        SDL_Event e;
        memset(&e, 0, sizeof(e));
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = w->m_windowId;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.clicks = 1;
        e.button.x = 10;
        e.button.y = 20;
        SDL_PushEvent(&e);
    }
    // SDL's headless driver keeps no frame styles and makes no cursors.
    static bool FramesChange() { return MG_WINDOW_TEST_X11 != 0; }
    static bool MakesCursors() { return MG_WINDOW_TEST_X11 != 0; }
    static unsigned Count(const std::vector<OsInputMsg>& records, uint32_t kind) {
        unsigned n = 0;
        for (const OsInputMsg& r : records)
            n += r.kind == kind;
        return n;
    }

    // The windows the test made, destroyed after it; their recorders outlive them.
    std::vector<Win32Window*> m_windows;
    Recorder m_recorders[2];
};

}  // namespace

TEST_F(WINDOW_SUITE, CreationTellsTheDriverAndTheInputSide) {
    Recorder& recorder = m_recorders[0];
    unsigned shown = Win32WindowGetShownCount();
    Win32Window* w = Create(&recorder);
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events[0].type, WIN32_WINDOW_EVENT_CREATE);
    EXPECT_EQ(recorder.events[0].a, (intptr_t)w);
    EXPECT_EQ(Win32WindowGetShownCount(), shown + 1);
    EXPECT_EQ(w->m_mode, WIN32_WINDOW_MODE_WINDOWED);
    EXPECT_EQ(w->m_frameStyle, WIN32_WINDOW_STYLE_FRAMED);

    const Win32WindowHandle* handle = w->GetHwnd();
    EXPECT_EQ(handle->sdlWindow, w->m_window);
#if MG_WINDOW_TEST_X11
    EXPECT_NE(handle->x11Window, 0u);
    EXPECT_NE(handle->x11Display, nullptr);
    int dpi = 144;
#else
    EXPECT_EQ(handle->x11Window, 0u);
    int dpi = 96;
#endif
    EXPECT_EQ(w->GetMonitor(), 0);
    EXPECT_EQ(w->m_dpi, dpi);
    std::vector<OsInputMsg> records = Records();
    ASSERT_EQ(Count(records, OS_MSG_DPI), 1u);
    for (const OsInputMsg& r : records)
        if (r.kind == OS_MSG_DPI) {
            EXPECT_EQ(r.x, dpi);
            EXPECT_EQ(r.y, dpi);
        }
    // No window manager: the frame measures nothing.
    for (int32_t margin : w->m_margins)
        EXPECT_EQ(margin, 0);
}

TEST_F(WINDOW_SUITE, NothingIsMadeWithoutHoldingSdl) {
    OsSdlRelease();
    Recorder& recorder = m_recorders[0];
    EXPECT_EQ(Create(&recorder), nullptr);
    EXPECT_TRUE(recorder.events.empty());
    ASSERT_TRUE(OsSdlAcquire());
}

TEST_F(WINDOW_SUITE, FitRectOverGivenRectangles) {
    const Win32WindowRect monitor = {0, 0, 1920, 1080};
    const Win32WindowRect work = {0, 40, 1920, 1080};  // a panel along the top
    const Win32WindowRect sysWork = {0, 0, 1600, 900};
    const Win32WindowRect second = {1920, 0, 3200, 1024};
    struct Case {
        const char* name;
        uint32_t style;
        bool hasMonitor, child, keepCorner;
        int32_t topMargin;
        Win32WindowRect monitor, work, requested, expected;
    } cases[] = {
        {"fits as asked", 0, true, false, false, 30, monitor, work, {100, 200, 900, 800}, {100, 200, 900, 800}},
        {"oversized: shrunk below the title bar", 0, true, false, false, 30, monitor, work, {-50, -50, 4000, 3000},
         {-50, 70, 1870, 1080}},
        {"keep corner", 0, true, false, true, 30, monitor, work, {500, 500, 1300, 1100}, {0, 70, 800, 670}},
        {"left clamp keeps the margin on screen", 0, true, false, false, 30, monitor, work, {-2000, 100, -1200, 500},
         {-770, 100, 30, 500}},
        {"right clamp", 0, true, false, false, 30, monitor, work, {1910, 100, 2710, 500}, {1890, 100, 2690, 500}},
        {"bottom clamp", 0, true, false, false, 30, monitor, work, {10, 1500, 410, 1900}, {10, 1080, 410, 1480}},
        {"a child has no title bar", 0, true, true, false, 30, monitor, work, {10, 0, 410, 2000}, {10, 40, 410, 1080}},
        {"no monitor: x stays", 0, false, false, false, 30, {0, 0, 800, 600}, sysWork, {-3000, 10, -2000, 300},
         {-3000, 30, -2000, 320}},
        // The width is bounded by the wider of the monitor's and the system's work areas.
        {"width up to the wider work area", 0, true, false, false, 0, second, second, {1920, 0, 4000, 500},
         {1920, 0, 3520, 500}},
        {"work area", 1, true, false, false, 30, monitor, work, {5, 5, 6, 6}, work},
        {"monitor", 2, true, false, true, 30, monitor, work, {5, 5, 6, 6}, monitor},
    };
    for (const Case& c : cases) {
        Win32WindowFitInput in = {c.style, c.hasMonitor, c.child, c.topMargin, c.monitor, c.work, sysWork};
        Win32WindowRect out;
        Win32WindowFit(in, c.requested, c.keepCorner, &out);
        EXPECT_EQ(out.left, c.expected.left) << c.name;
        EXPECT_EQ(out.top, c.expected.top) << c.name;
        EXPECT_EQ(out.right, c.expected.right) << c.name;
        EXPECT_EQ(out.bottom, c.expected.bottom) << c.name;
    }
}

TEST_F(WINDOW_SUITE, FitRectOnTheWindowsMonitor) {
    Recorder& recorder = m_recorders[0];
    Win32Window* w = Create(&recorder);
    ASSERT_NE(w, nullptr);
    SDL_Rect bounds, usable;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    Win32WindowRect out;
    // Framed and oversized: the whole work area, the title bar's margin being 0 here.
    w->FitRect(&out, {-100, -100, 10000, 10000}, false);
    EXPECT_EQ(out.top, usable.y);
    EXPECT_EQ(out.right - out.left, usable.w);
    EXPECT_EQ(out.bottom - out.top, usable.h);
    w->FitRect(&out, {300, 200, 500, 300}, true);
    EXPECT_EQ(out.left, usable.x);
    EXPECT_EQ(out.top, usable.y);
    EXPECT_EQ(out.right, usable.x + 200);

    w->SetMode(WIN32_WINDOW_MODE_WINDOWED, WIN32_WINDOW_STYLE_WORK_AREA, nullptr);
    w->FitRect(&out, {1, 2, 3, 4}, false);
    EXPECT_EQ(out.left, usable.x);
    EXPECT_EQ(out.right, usable.x + usable.w);
    EXPECT_EQ(out.bottom, usable.y + usable.h);
    w->SetMode(WIN32_WINDOW_MODE_WINDOWED, WIN32_WINDOW_STYLE_MONITOR, nullptr);
    w->FitRect(&out, {1, 2, 3, 4}, false);
    EXPECT_EQ(out.left, bounds.x);
    EXPECT_EQ(out.top, bounds.y);
    EXPECT_EQ(out.right, bounds.x + bounds.w);
    EXPECT_EQ(out.bottom, bounds.y + bounds.h);
    if (FramesChange()) {
        EXPECT_EQ(SDL_GetWindowFlags(w->m_window) & SDL_WINDOW_BORDERLESS, (uint32_t)SDL_WINDOW_BORDERLESS);
    }
}

TEST_F(WINDOW_SUITE, AltEnterSwitchesByMode) {
    Recorder& recorder = m_recorders[0];
    Win32Window* w = Create(&recorder);
    ASSERT_NE(w, nullptr);
    Pump();
    struct Case {
        uint32_t mode;
        std::vector<uint32_t> expected;
    } cases[] = {
        {WIN32_WINDOW_MODE_WINDOWED, {WIN32_WINDOW_EVENT_FULL_SCREEN}},
        {WIN32_WINDOW_MODE_FULL_SCREEN, {WIN32_WINDOW_EVENT_WINDOWED}},
        {WIN32_WINDOW_MODE_HIDDEN, {}},
    };
    for (const Case& c : cases) {
        w->SetMode(c.mode, WIN32_WINDOW_STYLE_FRAMED, nullptr);
        Pump();
        recorder.events.clear();
        PushKey(w, SDL_SCANCODE_RETURN, KMOD_LALT);
        Pump();
        EXPECT_EQ(recorder.Types(WIN32_WINDOW_EVENT_FULL_SCREEN), c.expected) << "mode " << c.mode;
    }
}

TEST_F(WINDOW_SUITE, KeysAndWindowChangesBecomeEvents) {
    Recorder& recorder = m_recorders[0];
    Win32Window* w = Create(&recorder);
    ASSERT_NE(w, nullptr);
    Pump();
    recorder.events.clear();
    PushKey(w, SDL_SCANCODE_TAB, 0);
    PushKey(w, SDL_SCANCODE_X, KMOD_LALT);
    PushKey(w, SDL_SCANCODE_A, 0);  // an ordinary key is no event
    PushWindowEvent(w, SDL_WINDOWEVENT_MOVED, -20, 35);
    PushWindowEvent(w, SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480);
    Pump();
    SDL_SetModState(KMOD_LSHIFT);
    PushKey(w, SDL_SCANCODE_TAB, KMOD_LSHIFT);
    Pump();
    SDL_SetModState(KMOD_NONE);
    // Only the events injected here: the X server may add its own moves and sizes.
    std::vector<Win32WindowEvent> events;
    for (const Win32WindowEvent& e : recorder.events)
        if ((e.type == WIN32_WINDOW_EVENT_MOVE && e.a == -20) || (e.type == WIN32_WINDOW_EVENT_SIZE && e.a == 640) ||
            e.type == WIN32_WINDOW_EVENT_TAB || e.type == WIN32_WINDOW_EVENT_SYS_CHAR)
            events.push_back(e);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].type, WIN32_WINDOW_EVENT_TAB);
    EXPECT_EQ(events[0].a, 0);
    EXPECT_EQ(events[1].type, WIN32_WINDOW_EVENT_SYS_CHAR);
    EXPECT_EQ(events[1].a, 'x');
    EXPECT_EQ(events[2].type, WIN32_WINDOW_EVENT_MOVE);
    EXPECT_EQ(events[2].b, 35);
    EXPECT_EQ(events[3].type, WIN32_WINDOW_EVENT_SIZE);
    EXPECT_EQ(events[3].b, 480);
    EXPECT_EQ(events[4].type, WIN32_WINDOW_EVENT_TAB);
    EXPECT_EQ(events[4].a, 1);

    // A maximise is a switch to full screen, the window itself staying restored.
    recorder.events.clear();
    PushWindowEvent(w, SDL_WINDOWEVENT_MAXIMIZED);
    Pump();
    EXPECT_EQ(recorder.Types(WIN32_WINDOW_EVENT_FULL_SCREEN), std::vector<uint32_t>{WIN32_WINDOW_EVENT_FULL_SCREEN});
    EXPECT_FALSE(SDL_GetWindowFlags(w->m_window) & SDL_WINDOW_MAXIMIZED);
}

TEST_F(WINDOW_SUITE, ACloseRequestLeavesTheWindowOpen) {
    Recorder& recorder = m_recorders[0];
    Win32Window* w = Create(&recorder);
    ASSERT_NE(w, nullptr);
    Records();
    recorder.events.clear();
    PushWindowEvent(w, SDL_WINDOWEVENT_CLOSE);
    bool quit = Pump();
    // Reading the queue would destroy a window whose close reached it.
    Records();
    EXPECT_FALSE(quit);
    EXPECT_EQ(SDL_GetWindowFromID(w->m_windowId), w->m_window);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(WINDOW_SUITE, HiddenKeepsTheStyleAndTheInputSideHearsNothing) {
    Recorder& recorder = m_recorders[0];
    unsigned shown = Win32WindowGetShownCount();
    Win32Window* w = Create(&recorder);
    ASSERT_NE(w, nullptr);
    w->SetMode(WIN32_WINDOW_MODE_WINDOWED, WIN32_WINDOW_STYLE_WORK_AREA, nullptr);
    Records();
    PushClick(w, 0);
    EXPECT_EQ(Count(Records(), OS_MSG_BUTTON_DOWN), 1u);

    w->SetMode(WIN32_WINDOW_MODE_HIDDEN, WIN32_WINDOW_STYLE_FRAMED, nullptr);
    EXPECT_EQ(Win32WindowGetShownCount(), shown);
    if (FramesChange()) {
        EXPECT_TRUE(SDL_GetWindowFlags(w->m_window) & SDL_WINDOW_BORDERLESS);
    }
    EXPECT_EQ(w->m_frameStyle, WIN32_WINDOW_STYLE_FRAMED);
    PushClick(w, 0);
    EXPECT_EQ(Count(Records(), OS_MSG_BUTTON_DOWN), 0u);
    w->SetMode(WIN32_WINDOW_MODE_HIDDEN, WIN32_WINDOW_STYLE_FRAMED, nullptr);
    EXPECT_EQ(Win32WindowGetShownCount(), shown);
    w->SetMode(WIN32_WINDOW_MODE_WINDOWED, WIN32_WINDOW_STYLE_FRAMED, nullptr);
    EXPECT_EQ(Win32WindowGetShownCount(), shown + 1);
    if (FramesChange()) {
        EXPECT_FALSE(SDL_GetWindowFlags(w->m_window) & SDL_WINDOW_BORDERLESS);
    }
}

TEST_F(WINDOW_SUITE, ClicksMadeFromTouchNeverReachTheQueue) {
    Recorder& recorder = m_recorders[0];
    Win32Window* w = Create(&recorder);
    ASSERT_NE(w, nullptr);
    Records();
    PushClick(w, SDL_TOUCH_MOUSEID);
    EXPECT_EQ(Count(Records(), OS_MSG_BUTTON_DOWN), 0u);
    PushClick(w, 0);
    std::vector<OsInputMsg> records = Records();
    ASSERT_EQ(Count(records, OS_MSG_BUTTON_DOWN), 1u);
    for (const OsInputMsg& r : records)
        if (r.kind == OS_MSG_BUTTON_DOWN) {
            EXPECT_EQ(r.x, 10);
            EXPECT_EQ(r.y, 20);
        }
}

TEST_F(WINDOW_SUITE, ColourCursorsFromTwoFormatsOnly) {
    Recorder& recorder = m_recorders[0];
    Win32Window* w = Create(&recorder);
    ASSERT_NE(w, nullptr);
    constexpr unsigned N = WIN32_WINDOW_CURSOR_SIZE * WIN32_WINDOW_CURSOR_SIZE;
    std::vector<uint32_t> argb(N, 0x00123456);
    std::vector<uint16_t> rgb565(N, 0xF81F);  // magenta
    std::vector<uint8_t> alpha(N, 255);
    alpha[0] = 127;  // transparent below half
    alpha[1] = 128;
    for (uint32_t format = 0; format < 27; ++format) {
        const void* colour = format == 5 ? (const void*)rgb565.data() : (const void*)argb.data();
        // SDL's headless driver makes no cursors at all.
        bool accepted = (format == 0 || format == 5) && MakesCursors();
        EXPECT_EQ(w->SetCursorImage(format, colour, alpha.data(), 3, 4), accepted) << "format " << format;
        EXPECT_EQ(w->m_cursor != nullptr, accepted) << "format " << format;
    }
    w->RemoveCursor();
    EXPECT_EQ(w->m_cursor, nullptr);

    std::vector<uint32_t> pixels(N);
    ASSERT_TRUE(Win32WindowCursorPixels(0, argb.data(), alpha.data(), pixels.data()));
    EXPECT_EQ(pixels[0], 0x00123456u);
    EXPECT_EQ(pixels[1], 0xFF123456u);
    ASSERT_TRUE(Win32WindowCursorPixels(5, rgb565.data(), alpha.data(), pixels.data()));
    EXPECT_EQ(pixels[1], 0xFFFF00FFu);
    EXPECT_FALSE(Win32WindowCursorPixels(1, argb.data(), alpha.data(), pixels.data()));
}

TEST_F(WINDOW_SUITE, TheLastShownWindowGoingQuits) {
    Recorder& first = m_recorders[0];
    Recorder& second = m_recorders[1];
    Win32Window* a = Create(&first);
    Win32Window* b = Create(&second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    unsigned shown = Win32WindowGetShownCount();
    Pump();
    b->SetMode(WIN32_WINDOW_MODE_HIDDEN, 0, nullptr);
    Destroy(b);
    EXPECT_EQ(second.events.back().type, WIN32_WINDOW_EVENT_DESTROY);
    EXPECT_EQ(Win32WindowGetShownCount(), shown - 1);
    EXPECT_FALSE(Pump());
    Destroy(a);
    EXPECT_EQ(first.events.back().type, WIN32_WINDOW_EVENT_DESTROY);
    EXPECT_EQ(Win32WindowGetShownCount(), shown - 2);
    EXPECT_TRUE(Pump());
}

// Shown at the size it was made with, a window hears no size change from the display; the
// input side must learn the client size all the same, or nothing is ever laid out for it.
TEST_F(WINDOW_SUITE, ShowingTellsTheInputSideTheClientSize) {
    Recorder& recorder = m_recorders[0];
    Win32Window* w = Create(&recorder);
    ASSERT_NE(w, nullptr);
    Records();
    w->Show();
    Pump();
    Win32WindowRect rect;
    w->GetClientRect(&rect);
    std::vector<OsInputMsg> records = Records();
    ASSERT_GE(Count(records, OS_MSG_SIZE), 1u);
    for (const OsInputMsg& r : records)
        if (r.kind == OS_MSG_SIZE) {
            EXPECT_EQ(r.x, rect.right - rect.left);
            EXPECT_EQ(r.y, rect.bottom - rect.top);
            EXPECT_GT(r.x, 0);
        }
}

TEST_F(WINDOW_SUITE, ClientRectAndMoves) {
    Recorder& recorder = m_recorders[0];
    Win32Window* w = Create(&recorder);
    ASSERT_NE(w, nullptr);
    w->Move(50, 60, 320, 240);
    w->Show();
    Pump();
    Win32WindowRect rect;
    w->GetClientRect(&rect);
    EXPECT_EQ(rect.right - rect.left, 320);
    EXPECT_EQ(rect.bottom - rect.top, 240);
    EXPECT_FALSE(w->IsMinimized());

    w->SetFullScreenSize(800, 600);
    w->SetMode(WIN32_WINDOW_MODE_FULL_SCREEN, 0, nullptr);
    w->GetClientRect(&rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 800);
    EXPECT_EQ(rect.bottom, 600);
    // In full screen a move only tells the input side the size.
    Records();
    recorder.events.clear();
    w->Move(0, 0, 1024, 700);
    std::vector<OsInputMsg> records = Records();
    ASSERT_EQ(Count(records, OS_MSG_SIZE), 1u);
    for (const OsInputMsg& r : records)
        if (r.kind == OS_MSG_SIZE) {
            EXPECT_EQ(r.x, 1024);
            EXPECT_EQ(r.y, 700);
        }
    for (const Win32WindowEvent& e : recorder.events)
        EXPECT_NE(e.type, WIN32_WINDOW_EVENT_SIZE);
}
