#include "Tests/Support/TestScreen.h"

#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Event/EvtRec.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/Gles3/GlTestSupport.h"
#include "Tests/Support/TestPicture.h"

#include <math.h>
#include <stdio.h>
#include <cstdlib>
#include <stdlib.h>
#include <string.h>

namespace {

// The worker number the test thread drives the context as.
constexpr unsigned SCREEN_WORKER = 100;

// The screen being opened or running; the context's handlers find it here.
TestScreen* s_screen;

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace

uint32_t TestScreen::Bits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

TestScreen::TestScreen(const TestScreenParams& params) : m_params(params) {
    if (s_screen || !PropIsDefault()) {
        ADD_FAILURE() << "one screen at a time, on a thread without a property context";
        return;
    }
    GlTestUseOffscreen();
    IoInit();
    m_sdl = OsSdlAcquire();
    if (!m_sdl) {
        ADD_FAILURE() << "SDL could not be held";
        return;
    }
    // Unpaced: a pump runs whenever the test asks for one, and only the test's thread pumps
    // the context (the pool's workers would take it otherwise).
    EventSetFrameRate(0);
    IEventTestSetWorker(SCREEN_WORKER);
    ExeTimeTestSetMs(TEST_SCREEN_START_MS);
    const bool playback = !m_params.playbackFile.empty();
    if (m_params.sized && !playback) {
        // Converted by the first pump, before the time set starts the frame system: it
        // finds the size and DPI already there, as at a real start.
        SetClientSize(m_params.width, m_params.height);
        SetDpi(m_params.dpi, m_params.dpi);
    }
    s_screen = this;
    if (playback) {
        std::u16string file = Wide(m_params.playbackFile);
        m_context = EventCreatePlaybackContext(OnTimeSet, file.c_str());
    } else {
        std::u16string file = Wide(m_params.recordFile);
        m_context = EventCreateAppContext(OnTimeSet, 0, nullptr, file.empty() ? nullptr : file.c_str());
    }
    if (!m_context) {
        ADD_FAILURE() << "the event context was not made";
        s_screen = nullptr;
        return;
    }
    m_now = TimeGetSystemMs();
    // A playback's first pump only reads the file; its time set comes with the next.
    for (unsigned i = 0; i < 3 && !m_device && !m_ended; ++i)
        Pump(m_now);
    m_open = m_device && FrameSystemIsInitialized() && !m_ended;
    EXPECT_TRUE(m_open) << "the frame system did not start";
}

TestScreen::~TestScreen() {
    if (m_context && !m_ended)
        Quit();
    EXPECT_TRUE(m_ended || !m_context) << "the context did not end";
    if (m_context) {
        EXPECT_EQ(GlEglGetRefCount(), 0u);
    }
    if (m_sdl)
        OsSdlRelease();
    PropContextSet(nullptr);
    if (s_screen == this)
        s_screen = nullptr;
}

// The off-screen window tells its own size and DPI when the device makes it; the screen's
// parameters say what the window is, so those messages are dropped.
static void DropWindowStart() {
    bool quit = false;
    while (OsInputPumpMessage(&quit)) {
    }
    OsInputMsg record;
    for (;;) {
        memset(&record, 0, sizeof(record));
        if (!OsInputRead(&record))
            break;
        if (record.data)
            MemFree(record.data);
    }
}

// The start-up of the interface, inside the context as the program's own is.
void TestScreen::OnTimeSet(const EventHeader*, const void*) {
    TestScreen* screen = s_screen;
    if (!screen || screen->m_device)
        return;
    screen->m_prop = PropContextGet();
    EventSetHandler(EVENT_QUIT, OnQuit, 0);
    screen->m_device = GlTestCreateDevice((int)screen->m_params.width, (int)screen->m_params.height);
    if (!screen->m_device || !GrDeviceValidate(screen->m_device)) {
        ADD_FAILURE() << "the device did not open";
        return;
    }
    DropWindowStart();
    FrameSystemInit(screen->m_device);
    if (screen->m_params.start)
        screen->m_params.start();
}

void TestScreen::OnQuit(const EventHeader*, const void*) {
    TestScreen* screen = s_screen;
    if (!screen)
        return;
    screen->Shutdown();
}

void TestScreen::Shutdown() {
    FrameSystemShutdown();
    if (m_device) {
        HandleClose(m_device);
        m_device = nullptr;
    }
    m_ended = true;
    m_open = false;
}

void TestScreen::Pump(uint32_t now) {
    ++m_pumps;
    EventRunContexts(now, SCREEN_WORKER);
    // The test body goes on inside the context.
    if (!m_ended && m_prop)
        PropContextSet(m_prop);
}

void TestScreen::Tick(unsigned count) {
    for (unsigned i = 0; i < count && m_context && !m_ended; ++i) {
        if (!m_pending.empty()) {
            unsigned bytes = (unsigned)m_pending.size();
            EXPECT_TRUE(EventPostStream(m_context, m_pending.data(), &bytes));
            EXPECT_EQ(bytes, m_pending.size());
            m_pending.clear();
            // Dispatched before the tick, without moving the clock.
            Pump(m_now);
            if (m_ended)
                break;
        }
        m_now += m_params.tickMs;
        Pump(m_now);
    }
}

void TestScreen::Advance(float seconds) {
    unsigned ms = (unsigned)lroundf(seconds * 1000.0f);
    unsigned ticks = m_params.tickMs ? (ms + m_params.tickMs - 1) / m_params.tickMs : 1;
    Tick(ticks ? ticks : 1);
}

uint32_t TestScreen::NowMs() const {
    return TimeGetMs();
}

unsigned TestScreen::RunToEnd(unsigned maxTicks) {
    unsigned ticks = 0;
    while (!m_ended && ticks < maxTicks) {
        Tick();
        ++ticks;
    }
    EXPECT_TRUE(m_ended) << "the recording did not end within " << maxTicks << " ticks";
    return ticks;
}

void TestScreen::Quit() {
    if (!m_context || m_ended)
        return;
    if (!m_prop) {
        // Never started: nothing of it can run any more.
        ADD_FAILURE() << "the context never reached its time set (" << m_pumps << " pumps, flags 0x" << std::hex
                      << EventContextGetFlags(m_context) << ")";
        m_ended = true;
        return;
    }
    if (m_params.playbackFile.empty())
        EventQuit();
    else
        EventContextQuit();
    // The quit reschedules the context by the system clock, which the stepped clock may
    // trail.
    for (unsigned i = 0; i < 100 && !m_ended; ++i) {
        uint32_t system = TimeGetSystemMs();
        if ((int32_t)(system - m_now) > 0)
            m_now = system;
        Pump(m_now);
        m_now += m_params.tickMs;
    }
}

std::vector<uint32_t> TestScreen::Picture() const {
    if (!m_device)
        return std::vector<uint32_t>((size_t)m_params.width * m_params.height, 0);
    return GlTestRead(m_device, m_params.width, m_params.height);
}

void TestScreen::ExpectPicture(const std::string& referencePath, int channelTolerance, size_t maxDiffering) const {
    std::vector<uint32_t> picture = Picture();
    TestExpectPicture(referencePath, picture.data(), m_params.width, m_params.height, channelTolerance, maxDiffering);
}

// Window messages

void TestScreen::PostWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    OsWindowMsg msg = {0, message, wParam, lParam, nullptr};
    OsInputPost(&msg);
}

void TestScreen::SetClientSize(uint32_t width, uint32_t height) {
    PostWindowMessage(OS_WM_SIZE, 0, OsInputPackPoint((int)width, (int)height));
}

void TestScreen::SetDpi(uint32_t dpiX, uint32_t dpiY) {
    PostWindowMessage(OS_WM_DPI, (uintptr_t)((dpiX & 0xFFFF) | (dpiY & 0xFFFF) << 16), 0);
}

void TestScreen::KeyDown(unsigned key, bool repeat) {
    unsigned scancode = OsInputScancodeFromKey((int)key);
    EXPECT_NE(scancode, 0u) << "key " << key << " has no scan code";
    PostWindowMessage(OS_WM_KEY_DOWN, scancode, repeat ? OS_WM_KEY_REPEAT : 0);
}

void TestScreen::KeyUp(unsigned key) {
    unsigned scancode = OsInputScancodeFromKey((int)key);
    EXPECT_NE(scancode, 0u) << "key " << key << " has no scan code";
    PostWindowMessage(OS_WM_KEY_UP, scancode, 0);
}

void TestScreen::Char(char16_t unit, bool repeat) {
    PostWindowMessage(OS_WM_CHAR, unit, repeat ? OS_WM_KEY_REPEAT : 0);
}

void TestScreen::MouseMove(int x, int y) {
    PostWindowMessage(OS_WM_MOUSE_MOVE, 0, OsInputPackPoint(x, y));
}

void TestScreen::MouseDown(unsigned button, int x, int y, bool doubleClick) {
    PostWindowMessage(doubleClick ? OS_WM_BUTTON_DBLCLK : OS_WM_BUTTON_DOWN, button, OsInputPackPoint(x, y));
}

void TestScreen::MouseUp(unsigned button, int x, int y) {
    PostWindowMessage(OS_WM_BUTTON_UP, button, OsInputPackPoint(x, y));
}

void TestScreen::Wheel(int delta, int x, int y) {
    PostWindowMessage(OS_WM_WHEEL, (uintptr_t)(intptr_t)delta, OsInputPackPoint(x, y));
}

void TestScreen::MouseLeave() {
    PostWindowMessage(OS_WM_MOUSE_LEAVE, 0, 0);
}

void TestScreen::TouchDown(unsigned contact, int x, int y) {
    PostWindowMessage(OS_WM_TOUCH_DOWN, contact, OsInputPackPoint(x, y));
}

void TestScreen::TouchMove(unsigned contact, int x, int y) {
    PostWindowMessage(OS_WM_TOUCH_MOVE, contact, OsInputPackPoint(x, y));
}

void TestScreen::TouchUp(unsigned contact, int x, int y) {
    PostWindowMessage(OS_WM_TOUCH_UP, contact, OsInputPackPoint(x, y));
}

void TestScreen::FocusLost() {
    PostWindowMessage(OS_WM_FOCUS_LOST, 0, 0);
}

void TestScreen::FocusGained() {
    PostWindowMessage(OS_WM_FOCUS_GAINED, 0, 0);
}

// Engine events, as record-file records for the context's replay queue.

void TestScreen::Post(unsigned id, const void* data, unsigned bytes) {
    if (id >= EVENTS) {
        ADD_FAILURE() << "event " << id << " has no handlers";
        return;
    }
    if (!m_params.playbackFile.empty()) {
        ADD_FAILURE() << "a playback takes no posted events";
        return;
    }
    int fixed = EvtRecGetSize(id);
    if (fixed >= 0 ? bytes != (unsigned)fixed : bytes > 0xFFFF) {
        ADD_FAILURE() << "event " << id << " does not take " << bytes << " bytes";
        return;
    }
    m_pending.push_back((uint8_t)(id | HDR_ID_FLAG_SOURCE));
    if (fixed < 0) {
        m_pending.push_back((uint8_t)bytes);
        m_pending.push_back((uint8_t)(bytes >> 8));
    }
    const uint8_t* bytesIn = (const uint8_t*)data;
    m_pending.insert(m_pending.end(), bytesIn, bytesIn + bytes);
}

void TestScreen::Post(unsigned id, const std::vector<uint32_t>& words) {
    Post(id, words.data(), (unsigned)(words.size() * 4));
}

void TestScreen::PadConnect(unsigned pad) {
    Post(EVENT_PAD_CONNECTED, {pad});
}

void TestScreen::PadDisconnect(unsigned pad) {
    Post(EVENT_PAD_DISCONNECTED, {pad});
}

void TestScreen::PadAxis(unsigned pad, unsigned axis, float x, float y) {
    Post(EVENT_PAD_AXIS, {pad, axis, Bits(x), Bits(y)});
}

void TestScreen::PadButton(unsigned pad, unsigned button, bool down) {
    Post(down ? EVENT_PAD_BUTTON_DOWN : EVENT_PAD_BUTTON_UP, {pad, button});
}

// The child process

namespace {

void RunChild(void (*body)()) {
    body();
    // The files the body's screen wrote (captures, a recording) are on disk before it ends.
    IoDestroy(IO_INFINITE);
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result->GetTestPartResult(i);
        if (part.failed())
            fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "", part.line_number(),
                    part.message());
    }
    fflush(stdout);
    fflush(stderr);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

}  // namespace

void TestScreenRunAlone(void (*body)()) {
    EXPECT_EXIT(RunChild(body), ::testing::ExitedWithCode(0), "");
}
