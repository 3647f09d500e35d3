#include "Base/Rtl/Time.h"

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/Prop.h"
#include "Tests/Support/TestSupport.h"

#include <thread>

// 2024-01-01 00:00 UTC.
static constexpr uint64_t FILE_TIME_2024 = (1704067200ull + 11644473600ull) * 10000000ull;
static constexpr uint32_t SECONDS_2001_TO_2024 = 725760000;

class TimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
    }
    void TearDown() override {
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    PropContext* m_context = nullptr;
};

TEST_F(TimeTest, WithoutEventContextsTheSystemClockCounts) {
    TimeSetRealTime(FILE_TIME_2024, 5);
    uint32_t before = ExeTimeGetMs();
    uint32_t ms = TimeGetMs();
    uint32_t after = ExeTimeGetMs();
    EXPECT_FALSE(ExeTimeIsLater(before, ms));
    EXPECT_FALSE(ExeTimeIsLater(ms, after));

    uint64_t systemBefore = ExeTimeGetSystemTime();
    uint64_t time = TimeGet64();
    EXPECT_GE(time, systemBefore);
    EXPECT_LE(time, ExeTimeGetSystemTime());

    // Once the last event context has gone, the contexts' clocks no longer count either.
    TimeSetClockMode(TIME_CLOCK_MODE_ENDED);
    EXPECT_NE(TimeGet64(), FILE_TIME_2024);
}

TEST_F(TimeTest, WithEventContextsAContextRunsOnItsOwnClock) {
    TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
    TimeSetRealTime(FILE_TIME_2024, 0xFFFFFF00);
    EXPECT_EQ(TimeGetMs(), 0xFFFFFF00u);
    EXPECT_EQ(TimeGet64(), FILE_TIME_2024);
    EXPECT_EQ(TimeGetSeconds(), SECONDS_2001_TO_2024);
    EXPECT_EQ(TimeGetMinutes(), SECONDS_2001_TO_2024 / 60);

    // The millisecond count wraps; the 64-bit time does not.
    EXPECT_EQ(TimeAdvance(0x200), 0x100u);
    EXPECT_EQ(TimeGetMs(), 0x100u);
    EXPECT_EQ(TimeGet64(), FILE_TIME_2024 + 0x200ull * 10000);
    EXPECT_EQ(TimeAdvance(60000), 0x100u + 60000);
    EXPECT_EQ(TimeGetMinutes(), SECONDS_2001_TO_2024 / 60 + 1);

    // Another thread, or a context without a clock record, reads the system clock.
    uint64_t other = 0;
    std::thread([&] { other = TimeGet64(); }).join();
    EXPECT_GT(other, FILE_TIME_2024 + 3600ull * 10000000);
}

TEST_F(TimeTest, ClockMisuseStops) {
    TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
    EXPECT_ASSERT(TimeGetMs(), "context->realTime");
    EXPECT_ASSERT(TimeGet64(), "context->realTime");
    EXPECT_ASSERT(TimeAdvance(1), "context->realTime");
    EXPECT_ASSERT(TimeSetRealTime(0, 0), "realTime");
    TimeSetRealTime(FILE_TIME_2024, 0);
    EXPECT_ASSERT(TimeSetRealTime(FILE_TIME_2024, 0), "!context->realTime");
}

TEST(Time, CalendarConversions) {
    EXPECT_EQ(TimeSecondsToFileTime(0), 126227808000000000ull);
    EXPECT_EQ(TimeSecondsToFileTime(SECONDS_2001_TO_2024), FILE_TIME_2024);
    EXPECT_EQ(TimeFileTimeToSeconds(FILE_TIME_2024 + 9999999), SECONDS_2001_TO_2024);
    EXPECT_EQ(TimeFileTimeToSeconds(126227808000000000ull), 0u);
    // Before 2001 the count runs back from it.
    EXPECT_EQ(TimeFileTimeToSeconds(126227808000000000ull - 10000000), (uint32_t)-1);
    EXPECT_EQ(TimeSecondsToFileTime(0xFFFFFFFF), 0xFFFFFFFFull * 10000000 + 126227808000000000ull);

    // The system clock: now is after 2024 as a calendar count too.
    EXPECT_GT(TimeGetSeconds(), SECONDS_2001_TO_2024);
    uint32_t before = (uint32_t)(ExeTimeGetSystemTime() / 600000000) - 210379680;
    uint32_t minutes = TimeGetMinutes();
    EXPECT_GE(minutes, before);
    EXPECT_LE(minutes, (uint32_t)(ExeTimeGetSystemTime() / 600000000) - 210379680);
}

TEST(Time, DurationUnitIsTheLargestThatFits) {
    struct Case {
        uint32_t seconds;
        unsigned unit;
        unsigned count;
    };
    const Case cases[] = {
        {0, TIME_UNIT_SECOND, 0},         {59, TIME_UNIT_SECOND, 59},      {60, TIME_UNIT_MINUTE, 1},
        {3599, TIME_UNIT_MINUTE, 59},     {3600, TIME_UNIT_HOUR, 1},       {86399, TIME_UNIT_HOUR, 23},
        {86400, TIME_UNIT_DAY, 1},        {604799, TIME_UNIT_DAY, 6},      {604800, TIME_UNIT_WEEK, 1},
        {2629743, TIME_UNIT_WEEK, 4},     {2629744, TIME_UNIT_MONTH, 1},   {31556925, TIME_UNIT_MONTH, 11},
        {31556926, TIME_UNIT_YEAR, 1},    {0xFFFFFFFF, TIME_UNIT_YEAR, 136},
    };
    for (const Case& c : cases) {
        TimeDuration duration = TimeGetDurationUnit(c.seconds);
        EXPECT_EQ(duration.unit, c.unit) << c.seconds;
        EXPECT_EQ(duration.count, c.count) << c.seconds;
    }
}
