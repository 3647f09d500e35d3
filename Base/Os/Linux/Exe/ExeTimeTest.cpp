#include "Base/Os/Linux/Exe/ExeTime.h"

#include "Base/Os/Linux/Exe/OsTime.h"
#include "Tests/Support/TestSupport.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

// In a fresh process (the child of a death test) the clock starts at most 65,536 ms
// below 0x80000000 or below 2^32.
TEST(ExeTime, StartsJustBelowABoundary) {
    EXPECT_EXIT(
        {
            uint32_t now = ExeTimeGetMs();
            uint32_t toSign = 0x80000000u - now;
            uint32_t toWrap = 0u - now;
            exit(toSign <= 0x10000 || toWrap <= 0x10000 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ExeTime, LaterComparesBySignedDifference) {
    EXPECT_TRUE(ExeTimeIsLater(0x80000010u, 0x7FFFFFF0u));
    EXPECT_TRUE(ExeTimeIsLater(0x00000010u, 0xFFFFFFF0u));
    EXPECT_FALSE(ExeTimeIsLater(0xFFFFFFF0u, 0x00000010u));
    EXPECT_FALSE(ExeTimeIsLater(5, 5));
}

TEST(ExeTime, SystemTimeIsTheFileTimeOfNow) {
    uint64_t before = (uint64_t)time(nullptr);
    uint64_t seconds = ExeTimeGetSystemTime() / 10000000 - 11644473600ull;
    uint64_t after = (uint64_t)time(nullptr);
    // time() reads the coarse clock, which may trail the precise one by a tick.
    EXPECT_GE(seconds + 1, before);
    EXPECT_LE(seconds, after + 1);
}

TEST(ExeTime, TestClockCanBeMovedAcrossTheWrap) {
    ExeTimeTestSetMs(0xFFFFFFF0u);
    uint32_t now = ExeTimeGetMs();
    EXPECT_LT(now - 0xFFFFFFF0u, 1000u);
}

TEST(ExeTime, AHeldTestClockStandsUntilItIsSetAgain) {
    ExeTimeTestHoldMs(0xFFFFFFFEu);
    uint32_t held = ExeTimeGetMs();
    usleep(3000);
    EXPECT_EQ(held, 0xFFFFFFFEu);
    EXPECT_EQ(ExeTimeGetMs(), 0xFFFFFFFEu);
    // The monotonic time of the held reading is now, give or take the tick.
    uint64_t ns = ExeTimeMsToMonotonicNs(0xFFFFFFFEu + 10);
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t nowNs = (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
    EXPECT_NEAR((double)ns, (double)nowNs + 10e6, 2e6);
    ExeTimeTestSetMs(5);
    usleep(3000);
    EXPECT_GE(ExeTimeGetMs(), 7u);
}

static ExeClock MakeClock(uint64_t counter, uint32_t ms) {
    ExeClock clock;
    clock.frequency = 10000000;
    clock.baseCounter = counter;
    clock.baseMs = clock.lastMs = ms;
    return clock;
}

constexpr uint64_t TICKS_PER_MS = 10000;

TEST(ExeClock, FollowsTheCounterWithinTheWindow) {
    ExeClock clock = MakeClock(1000 * TICKS_PER_MS, 0xFFFFFF00u);
    // 300.5 ms of counter, the tick count 40 ms behind: still within 100 ms.
    EXPECT_EQ(ExeClockGetMsAt(&clock, 1300 * TICKS_PER_MS + 5000, 0xFFFFFF00u + 260), 0xFFFFFF00u + 300);
    EXPECT_EQ(clock.lastMs, 0xFFFFFF00u + 300);
    EXPECT_EQ(clock.baseMs, 0xFFFFFF00u);
}

TEST(ExeClock, MovesItsBaseBySecondsWithoutChangingTheResult) {
    ExeClock clock = MakeClock(0, 100);
    EXPECT_EQ(ExeClockGetMsAt(&clock, 1500 * TICKS_PER_MS, 1550), 1600u);
    EXPECT_EQ(clock.baseMs, 1100u);
    EXPECT_EQ(clock.baseCounter, 1000 * TICKS_PER_MS);
    EXPECT_EQ(ExeClockGetMsAt(&clock, 1600 * TICKS_PER_MS, 1700), 1700u);
}

TEST(ExeClock, ResynchronisesToTheTickCount) {
    // The tick count ran 5 s ahead of the counter: take it.
    ExeClock clock = MakeClock(0, 1000);
    EXPECT_EQ(ExeClockGetMsAt(&clock, 10 * TICKS_PER_MS, 6000), 6000u);
    EXPECT_EQ(clock.baseCounter, 10 * TICKS_PER_MS);
    EXPECT_EQ(clock.baseMs, 6000u);
}

TEST(ExeClock, NeverRunsBackwardsWhenTheTickCountJumpsBack) {
    struct Case {
        uint32_t back;
    };
    const Case cases[] = {{101}, {5000}, {0x7FFFFFF0u}};
    for (const Case& c : cases) {
        ExeClock clock = MakeClock(0, 0xFFFFFFF0u);
        uint32_t previous = ExeClockGetMsAt(&clock, 50 * TICKS_PER_MS, 0xFFFFFFF0u + 50);
        uint64_t counter = 50 * TICKS_PER_MS;
        uint32_t ms = 0xFFFFFFF0u + 50 - c.back;
        for (int step = 0; step < 20; ++step) {
            counter += 3 * TICKS_PER_MS;
            ms += 3;
            uint32_t now = ExeClockGetMsAt(&clock, counter, ms);
            EXPECT_FALSE(ExeTimeIsLater(previous, now)) << c.back << " step " << step;
            previous = now;
        }
    }
}

TEST(ExeClock, TracksTheRealClocks) {
    ExeClock clock;
    ExeClockInit(&clock);
    uint32_t first = ExeClockGetMs(&clock);
    timespec step = {0, 20 * 1000000};
    nanosleep(&step, nullptr);
    uint32_t second = ExeClockGetMs(&clock);
    EXPECT_FALSE(ExeTimeIsLater(first, second));
    uint32_t ms = ExeTimeGetMs();
    EXPECT_LE(ms - second < 0x80000000u ? ms - second : second - ms, 100u);
}
