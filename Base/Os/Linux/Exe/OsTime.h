#pragma once
// The high-resolution counter, system times and their calendar forms. A system time
// counts 100-nanosecond intervals since 1601-01-01 UTC.

#include <stdint.h>

// The system time of 1900-01-01 00:00 UTC, the origin of packed dates.
constexpr uint64_t OS_TIME_1900 = 94354848000000000ull;

struct OsTimeDesc {
    int32_t year;
    int32_t month;      // 1-12
    int32_t day;        // 1-31
    int32_t dayOfWeek;  // 0 = Sunday
    int32_t hour;
    int32_t minute;
    int32_t second;
};

uint64_t OsTimeGetCounter();
uint64_t OsTimeGetCounterFrequency();
// ticks × 1000 / frequency, the product taken modulo 2^64: meant for differences.
uint64_t OsTimeCounterToMs(uint64_t ticks);
// ticks × 1,000,000 / frequency, cut to 32 bits.
uint32_t OsTimeCounterToUs(uint64_t ticks);

// Packed date: low 16 bits days since 1900-01-01, high 16 bits minutes into the day.
uint64_t OsTimeFromPackedDate(uint32_t packed);
void OsTimeToDescUtc(uint64_t time, OsTimeDesc* desc);
void OsTimeToDescLocal(uint64_t time, OsTimeDesc* desc);
// desc taken as UTC (day of the week ignored); 0 when it is not a valid date.
uint64_t OsTimeFromDesc(const OsTimeDesc* desc);

enum : unsigned {
    OS_TIME_CLOCK_24_HOUR = 1,
    OS_TIME_CLOCK_AM_PM = 2,
    OS_TIME_CLOCK_TWO_DIGIT_HOURS = 4,
};
// OS_TIME_CLOCK_* of the user's locale time format.
unsigned OsTimeGetLocaleClockFlags();
// The same for a time picture ("HH:mm:ss", "h:mm:ss tt").
unsigned OsTimeClockFlagsFromPicture(const char16_t* picture);
