#include "Engine/Event/EvtTimer.h"

#include "Tests/Support/TestSupport.h"

#include <vector>

namespace {

struct Fired {
    uintptr_t param;
    float seconds;
};

std::vector<Fired> s_fired;
EvtTimerQueue* s_timers;
uint32_t s_now;

void OnTimer(const EventHeader* header, const void* data) {
    EXPECT_EQ(header->id, EVENT_TIMER);
    EXPECT_EQ(header->bytes, sizeof(EventTimerData));
    EXPECT_EQ(header->handled, nullptr);
    EventTimerData timer;
    memcpy(&timer, data, sizeof(timer));
    s_fired.push_back({timer.param, timer.seconds});
}

std::vector<uintptr_t> Params() {
    std::vector<uintptr_t> params;
    for (const Fired& fired : s_fired)
        params.push_back(fired.param);
    s_fired.clear();
    return params;
}

struct TimerFixture : ::testing::Test {
    TimerFixture() {
        s_timers = &timers;
        s_fired.clear();
    }
    ~TimerFixture() override { EvtTimerFree(&timers); }

    EvtTimerQueue timers;
};

TEST_F(TimerFixture, DueOrderWithTiesInTheOrderSet) {
    const float seconds[] = {0.5f, 0.1f, 0.5f, 0.1f, 0.3f, 0.1f, 0.5f, 0.1f};
    for (uintptr_t i = 0; i < std::size(seconds); ++i)
        EvtTimerSet(&timers, 1000, seconds[i], OnTimer, i);
    EvtTimerRun(&timers, 1099);
    EXPECT_EQ(Params(), (std::vector<uintptr_t>{}));
    EvtTimerRun(&timers, 1100);
    EXPECT_EQ(Params(), (std::vector<uintptr_t>{1, 3, 5, 7}));
    EvtTimerRun(&timers, 2000);
    EXPECT_EQ(Params(), (std::vector<uintptr_t>{4, 0, 2, 6}));
    uint32_t due;
    EXPECT_FALSE(EvtTimerGetFirstDue(&timers, &due));
}

TEST_F(TimerFixture, OrderHoldsAcrossTheClockWrap) {
    const uint32_t now = 0xFFFFFF00;
    EvtTimerSet(&timers, now, 0.5f, OnTimer, 1);   // due after the wrap
    EvtTimerSet(&timers, now, 0.1f, OnTimer, 2);   // due before it
    EvtTimerSet(&timers, now, 0.5f, OnTimer, 3);
    uint32_t due;
    ASSERT_TRUE(EvtTimerGetFirstDue(&timers, &due));
    EXPECT_EQ(due, now + 100);
    EvtTimerRun(&timers, now + 600);
    EXPECT_EQ(Params(), (std::vector<uintptr_t>{2, 1, 3}));
}

TEST_F(TimerFixture, HandlerGetsSecondsSinceSetting) {
    EvtTimerSet(&timers, 1000, 0.25f, OnTimer, 9);
    EvtTimerRun(&timers, 1500);
    ASSERT_EQ(s_fired.size(), 1u);
    EXPECT_FLOAT_EQ(s_fired[0].seconds, 0.5f);
}

TEST_F(TimerFixture, KillNeedsHandlerAndParameter) {
    EvtTimerSet(&timers, 0, 1.0f, OnTimer, 1);
    EvtTimerSet(&timers, 0, 1.0f, OnTimer, 2);
    EXPECT_FALSE(EvtTimerKill(&timers, OnTimer, 3));
    EXPECT_TRUE(EvtTimerKill(&timers, OnTimer, 1));
    EXPECT_FALSE(EvtTimerKill(&timers, OnTimer, 1));
    EvtTimerRun(&timers, 1000);
    EXPECT_EQ(Params(), (std::vector<uintptr_t>{2}));
}

// Param 1 repeats every 10 ms; param 2 adds a timer that is already due.
void OnRepeat(const EventHeader* header, const void* data) {
    OnTimer(header, data);
    EventTimerData timer;
    memcpy(&timer, data, sizeof(timer));
    uintptr_t param = timer.param;
    if (param == 1)
        EvtTimerSet(s_timers, s_now, 0.01f, OnRepeat, 1);
    if (param == 2)
        EvtTimerSet(s_timers, s_now, 0.0f, OnTimer, 3);
}

TEST_F(TimerFixture, HandlersSetTimersAgain) {
    s_now = 0;
    EvtTimerSet(&timers, s_now, 0.01f, OnRepeat, 1);
    EvtTimerSet(&timers, s_now, 0.015f, OnRepeat, 2);
    std::vector<uintptr_t> seen;
    for (s_now = 10; s_now <= 30; s_now += 10) {
        EvtTimerRun(&timers, s_now);
        std::vector<uintptr_t> params = Params();
        seen.insert(seen.end(), params.begin(), params.end());
        seen.push_back(0);
    }
    EXPECT_EQ(seen, (std::vector<uintptr_t>{1, 0, 2, 1, 3, 0, 1, 0}));
}

}  // namespace
