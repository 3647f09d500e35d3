#include "Tests/Support/TestScreen.h"

#include "Base/Os/Linux/OsInput.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Event/EvtOs.h"
#include "Engine/Frame/FrApi.h"

#include <gtest/gtest-spi.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> s_events;

// "<id>:<words>" for what the handlers saw, the time step as "tick <ms>".
void Note(const EventHeader* header, const void* data) {
    std::string line = header->id == EVENT_TICK ? "tick " : std::to_string(header->id) + ":";
    for (unsigned i = 0; i + 4 <= header->bytes; i += 4)
        line += (i ? "," : "") + std::to_string(EventGetU32(data, i / 4));
    s_events.push_back(line);
}

std::string F(float value) {
    return std::to_string(TestScreen::Bits(value));
}

}  // namespace

// What the harness promises its users: every tick moves the context's clock by exactly the
// tick length, input of every kind arrives as its engine event with the payload the event
// layer defines, posted events before the tick's time step and window messages after it.
TEST_SCREEN(TestScreenTest, TicksStepTheClockAndInjectedInputArrivesAsEngineEvents) {
    TestScreenParams params;
    params.width = 320;
    params.height = 240;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    EXPECT_TRUE(FrameSystemIsInitialized());
    for (unsigned id : {EVENT_TICK, EVENT_CHAR, EVENT_DPI_CHANGED, EVENT_PAD_AXIS, EVENT_PAD_BUTTON_DOWN, EVENT_KEY_DOWN,
                        EVENT_KEY_UP, EVENT_MOUSE_DOWN, EVENT_MOUSE_MOVE, EVENT_MOUSE_UP, EVENT_MOUSE_WHEEL,
                        EVENT_CLIENT_SIZE, EVENT_TOUCH_DOWN, EVENT_TOUCH_UP})
        EventSetHandler(id, Note, 100);

    const uint32_t start = screen.NowMs();
    screen.Tick(3);
    EXPECT_EQ(screen.NowMs() - start, 48u);
    screen.SetTickMs(40);
    screen.Tick();
    EXPECT_EQ(screen.NowMs() - start, 88u);
    // The window's show told the input side its client size: a window message, so after the
    // first tick's time step.
    EXPECT_EQ(s_events, (std::vector<std::string>{"tick 16", "39:320,240", "tick 16", "tick 16", "tick 40"}));
    screen.SetTickMs(16);

    // Positions are normalised by the client size, y up from the bottom row.
    const std::string x = F(10.0f / 320), y = F(1.0f - 21.0f / 240);
    struct Case {
        std::function<void()> inject;
        std::string event;
        bool posted = false;  // an engine event, which comes before the time step
    };
    const Case cases[] = {
        {[&] { screen.KeyDown(30); }, "26:30,0,0"},
        {[&] { screen.KeyUp(30); }, "27:30,0,0"},
        {[&] { screen.Char(u'a'); }, "3:97,0,0"},
        {[&] { screen.MouseMove(10, 20); }, "32:5,0," + x + "," + y + ",0,0"},
        {[&] { screen.MouseDown(1, 10, 20); }, "30:1,0," + x + "," + y + ",2,0"},
        {[&] { screen.MouseUp(1, 10, 20); }, "33:1,0," + x + "," + y + ",0,0"},
        {[&] { screen.Wheel(-120, 10, 20); }, "34:" + F(-120) + ",0," + x + "," + y + ",0,0"},
        {[&] { screen.TouchDown(3, 10, 20); }, "43:3," + x + "," + y + ",0,8"},
        {[&] { screen.TouchUp(3, 10, 20); }, "45:3," + x + "," + y + ",0,0"},
        {[&] { screen.SetDpi(120, 144); }, "10:120,144"},
        {[&] { screen.PadAxis(1, 0, 0.5f, -0.25f); }, "13:1,0," + F(0.5f) + "," + F(-0.25f), true},
        {[&] { screen.PadButton(1, 2, true); }, "14:1,2", true},
        {[&] { screen.Post(EVENT_CHAR, {0x263A, 0, 4}); }, "3:9786,0,4", true},
    };
    for (const Case& c : cases) {
        s_events.clear();
        c.inject();
        screen.Tick();
        const std::vector<std::string> want =
            c.posted ? std::vector<std::string>{c.event, "tick 16"} : std::vector<std::string>{"tick 16", c.event};
        EXPECT_EQ(s_events, want);
    }

    // Posted events come before the time step, window messages after it.
    s_events.clear();
    screen.Char(u'w');
    screen.Post(EVENT_CHAR, {'p', 0, 0});
    screen.Tick();
    EXPECT_EQ(s_events, (std::vector<std::string>{"3:112,0,0", "tick 16", "3:119,0,0"}));

    // The size a test sets is what the event layer reports from then on.
    screen.SetClientSize(200, 100);
    screen.Tick();
    uint32_t size[2];
    EventOsGetClientSize(size);
    EXPECT_EQ(size[0], 200u);
    EXPECT_EQ(size[1], 100u);

    // An event of the wrong size, or one without handlers, is the test's mistake.
    EXPECT_NONFATAL_FAILURE(screen.Post(EVENT_CHAR, {1, 2}), "does not take 8 bytes");
    EXPECT_NONFATAL_FAILURE(screen.Post(EVENT_SIGNAL, {1}), "has no handlers");
}
