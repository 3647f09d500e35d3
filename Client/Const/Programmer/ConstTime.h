#pragma once
// Dates, clock times and durations as coded text, written alike by every window in every
// language: the words and their order come from the string files. Results live in the text
// context's scratch buffers like any built text. Times are 64-bit file times.

#include <stdint.h>

enum : unsigned {
    CONST_TIME_CLOCK_24_HOUR = 0x1,
    CONST_TIME_CLOCK_AM_PM = 0x2,    // the half-day text; not with CONST_TIME_CLOCK_24_HOUR
    CONST_TIME_CLOCK_TWO_DIGIT_HOUR = 0x4,
    CONST_TIME_CLOCK_UTC = 0x8,      // else local time
};

struct ConstTimeElapsedDesc {
    uint32_t timeUnit;  // TIME_UNIT_*: second to year
    uint32_t count;
};

// Day of the week, day, month name and year, local time.
const char16_t* ConstTimeFormatDateLong(uint64_t time);
// Day, month and year as numbers, local time; the flag chooses between the two forms.
const char16_t* ConstTimeFormatDate(uint64_t time, bool flag);
// h:mm:ss, or mm:ss below an hour; the hours keep at most three digits.
const char16_t* ConstTimeFormatHms(uint32_t seconds);
const char16_t* ConstTimeFormatElapsedDesc(const ConstTimeElapsedDesc& simpleElapsedDesc);
// The count of the largest unit the seconds fill (TimeGetDurationUnit).
const char16_t* ConstTimeFormatElapsed(uint32_t seconds);
const char16_t* ConstTimeFormatHoursMinutes(uint32_t seconds);
const char16_t* ConstTimeGetMonthName(unsigned month, bool abbreviated);
// flags: CONST_TIME_CLOCK_*.
const char16_t* ConstTimeFormatClock(uint64_t time, unsigned flags);
