#include "Base/Os/Linux/Exe/OsTime.h"

#include "Tests/Support/TestSupport.h"

#include <stdlib.h>

static OsTimeDesc Desc(int year, int month, int day, int hour, int minute, int second) {
    OsTimeDesc desc = {};
    desc.year = year;
    desc.month = month;
    desc.day = day;
    desc.hour = hour;
    desc.minute = minute;
    desc.second = second;
    return desc;
}

static void ExpectDesc(uint64_t time, const OsTimeDesc& expected, int dayOfWeek) {
    OsTimeDesc desc;
    OsTimeToDescUtc(time, &desc);
    EXPECT_EQ(desc.year, expected.year);
    EXPECT_EQ(desc.month, expected.month);
    EXPECT_EQ(desc.day, expected.day);
    EXPECT_EQ(desc.hour, expected.hour);
    EXPECT_EQ(desc.minute, expected.minute);
    EXPECT_EQ(desc.second, expected.second);
    EXPECT_EQ(desc.dayOfWeek, dayOfWeek);
}

TEST(OsTime, PackedDatesCountFrom1900) {
    EXPECT_EQ(OsTimeFromPackedDate(0), 94354848000000000ull);
    ExpectDesc(OsTimeFromPackedDate(0), Desc(1900, 1, 1, 0, 0, 0), 1);
    ExpectDesc(OsTimeFromPackedDate(0x003C0001), Desc(1900, 1, 2, 1, 0, 0), 2);
    // 0xFFFF days and 1439 minutes: the last packed moment.
    ExpectDesc(OsTimeFromPackedDate(0x059FFFFF), Desc(2079, 6, 6, 23, 59, 0), 2);
}

TEST(OsTime, DescRoundTripsThroughSystemTime) {
    const OsTimeDesc cases[] = {
        Desc(1601, 1, 1, 0, 0, 0), Desc(1970, 1, 1, 0, 0, 0), Desc(2000, 2, 29, 12, 30, 45),
        Desc(2001, 1, 1, 0, 0, 0), Desc(2038, 1, 19, 3, 14, 8), Desc(2100, 12, 31, 23, 59, 59),
    };
    for (const OsTimeDesc& desc : cases) {
        uint64_t time = OsTimeFromDesc(&desc);
        OsTimeDesc back;
        OsTimeToDescUtc(time, &back);
        EXPECT_EQ(back.year, desc.year);
        EXPECT_EQ(back.month, desc.month);
        EXPECT_EQ(back.day, desc.day);
        EXPECT_EQ(back.hour, desc.hour);
        EXPECT_EQ(back.minute, desc.minute);
        EXPECT_EQ(back.second, desc.second);
    }
    OsTimeDesc start = Desc(1601, 1, 1, 0, 0, 0);
    EXPECT_EQ(OsTimeFromDesc(&start), 0u);
    OsTimeDesc millennium = Desc(2001, 1, 1, 0, 0, 0);
    EXPECT_EQ(OsTimeFromDesc(&millennium), 126227808000000000ull);
    ExpectDesc(126227808000000000ull, millennium, 1);
}

TEST(OsTime, InvalidDatesGiveZero) {
    const OsTimeDesc cases[] = {
        Desc(1900, 2, 29, 0, 0, 0), Desc(2001, 2, 29, 0, 0, 0), Desc(2001, 4, 31, 0, 0, 0),
        Desc(2001, 13, 1, 0, 0, 0), Desc(2001, 0, 1, 0, 0, 0),  Desc(2001, 1, 0, 0, 0, 0),
        Desc(2001, 1, 1, 24, 0, 0), Desc(2001, 1, 1, 0, 60, 0), Desc(2001, 1, 1, 0, 0, 60),
        Desc(1600, 12, 31, 0, 0, 0), Desc(30828, 1, 1, 0, 0, 0), Desc(2001, 1, 1, -1, 0, 0),
    };
    for (const OsTimeDesc& desc : cases)
        EXPECT_EQ(OsTimeFromDesc(&desc), 0u) << desc.year << "-" << desc.month << "-" << desc.day;
}

TEST(OsTime, LocalDescDiffersFromUtcOnlyByTheZone) {
    setenv("TZ", "UTC", 1);
    OsTimeDesc utc, local;
    OsTimeToDescUtc(126227808000000000ull, &utc);
    OsTimeToDescLocal(126227808000000000ull, &local);
    EXPECT_EQ(local.year, utc.year);
    EXPECT_EQ(local.hour, utc.hour);
    EXPECT_EQ(local.dayOfWeek, utc.dayOfWeek);
}

TEST(OsTime, NullDescStops) {
    EXPECT_ASSERT(OsTimeToDescUtc(0, nullptr), "desc");
    EXPECT_ASSERT(OsTimeToDescLocal(0, nullptr), "desc");
}

TEST(OsTime, CounterConversions) {
    uint64_t frequency = OsTimeGetCounterFrequency();
    EXPECT_EQ(OsTimeCounterToMs(frequency), 1000u);
    EXPECT_EQ(OsTimeCounterToMs(frequency * 86400), 86400000u);
    EXPECT_EQ(OsTimeCounterToUs(frequency / 1000), 1000u);
    EXPECT_EQ(OsTimeCounterToUs(frequency * 5000), (uint32_t)5000000000ull);
    uint64_t first = OsTimeGetCounter();
    EXPECT_GE(OsTimeGetCounter(), first);
}

TEST(OsTime, ClockFlagsFromThePicture) {
    struct Case {
        const char16_t* picture;
        unsigned flags;
    };
    const Case cases[] = {
        {u"HH:mm:ss", 5}, {u"H:mm:ss", 1},    {u"hh:mm:ss tt", 6}, {u"h:mm:ss tt", 2},
        {u"h:mm", 0},     {u"hh:mm", 4},      {u"tt hh:mm", 6},    {u"H:hh", 5},
        {u"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OsTimeClockFlagsFromPicture(c.picture), c.flags);
}

TEST(OsTime, ClockFlagsOfTheCLocale) {
    // The C locale's time format is "%H:%M:%S": a 24-hour clock with two-digit hours.
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(OsTimeGetLocaleClockFlags(), OS_TIME_CLOCK_24_HOUR | OS_TIME_CLOCK_TWO_DIGIT_HOURS);
}
