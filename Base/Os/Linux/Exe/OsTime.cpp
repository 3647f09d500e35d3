#include "Base/Os/Linux/Exe/OsTime.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <langinfo.h>
#include <locale.h>
#include <string.h>
#include <time.h>

// The counter ticks in 100 ns units, like the system time.
static constexpr uint64_t COUNTER_FREQUENCY = 10000000;
static constexpr uint64_t TICKS_PER_SECOND = 10000000;
// 1601-01-01 to 1970-01-01 in seconds.
static constexpr int64_t UNIX_EPOCH_SECONDS = 11644473600ll;
static constexpr unsigned PICTURE_CHARS = 64;

uint64_t OsTimeGetCounter() {
    timespec ts;
    bool result = clock_gettime(CLOCK_MONOTONIC, &ts) == 0;
    ASSERT(result);
    return (uint64_t)ts.tv_sec * COUNTER_FREQUENCY + (uint64_t)ts.tv_nsec / 100;
}

uint64_t OsTimeGetCounterFrequency() {
    return COUNTER_FREQUENCY;
}

uint64_t OsTimeCounterToMs(uint64_t ticks) {
    return ticks * 1000 / COUNTER_FREQUENCY;
}

uint32_t OsTimeCounterToUs(uint64_t ticks) {
    return (uint32_t)(ticks * 1000000 / COUNTER_FREQUENCY);
}

uint64_t OsTimeFromPackedDate(uint32_t packed) {
    uint64_t days = packed & 0xFFFF;
    uint64_t minutes = packed >> 16;
    return (days * 86400 + minutes * 60) * TICKS_PER_SECOND + OS_TIME_1900;
}

static void DescFromTm(const tm* parts, OsTimeDesc* desc) {
    desc->year = parts->tm_year + 1900;
    desc->month = parts->tm_mon + 1;
    desc->day = parts->tm_mday;
    desc->dayOfWeek = parts->tm_wday;
    desc->hour = parts->tm_hour;
    desc->minute = parts->tm_min;
    desc->second = parts->tm_sec;
}

static void ToDesc(uint64_t time, OsTimeDesc* desc, bool local) {
    ASSERT(desc);
    time_t seconds = (time_t)((int64_t)(time / TICKS_PER_SECOND) - UNIX_EPOCH_SECONDS);
    tm parts;
    if (!(local ? localtime_r(&seconds, &parts) : gmtime_r(&seconds, &parts))) {
        memset(desc, 0, sizeof(*desc));
        return;
    }
    DescFromTm(&parts, desc);
}

void OsTimeToDescUtc(uint64_t time, OsTimeDesc* desc) {
    ToDesc(time, desc, false);
}

void OsTimeToDescLocal(uint64_t time, OsTimeDesc* desc) {
    ToDesc(time, desc, true);
}

static bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
static int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    unsigned yearOfEra = (unsigned)(year - era * 400);
    unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + (int64_t)dayOfEra - 719468;
}

uint64_t OsTimeFromDesc(const OsTimeDesc* desc) {
    static const int s_monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The range of dates the system time can name.
    if (desc->year < 1601 || desc->year > 30827 || desc->month < 1 || desc->month > 12)
        return 0;
    int monthDays = s_monthDays[desc->month - 1] + (desc->month == 2 && IsLeapYear(desc->year));
    if (desc->day < 1 || desc->day > monthDays || desc->hour < 0 || desc->hour > 23 || desc->minute < 0 ||
        desc->minute > 59 || desc->second < 0 || desc->second > 59)
        return 0;
    int64_t days = DaysFromCivil(desc->year, (unsigned)desc->month, (unsigned)desc->day);
    int64_t seconds = days * 86400 + desc->hour * 3600 + desc->minute * 60 + desc->second + UNIX_EPOCH_SECONDS;
    return (uint64_t)seconds * TICKS_PER_SECOND;
}

static bool PictureHas(const char16_t* picture, char16_t ch) {
    for (; *picture; ++picture)
        if (*picture == ch)
            return true;
    return false;
}

static bool PictureHasTwoDigitHours(const char16_t* picture) {
    for (; picture[0] && picture[1]; ++picture)
        if ((picture[0] | 0x20) == 'h' && (picture[1] | 0x20) == 'h')
            return true;
    return false;
}

unsigned OsTimeClockFlagsFromPicture(const char16_t* picture) {
    unsigned flags = PictureHasTwoDigitHours(picture) ? (unsigned)OS_TIME_CLOCK_TWO_DIGIT_HOURS : 0;
    if (PictureHas(picture, 'H'))
        return flags | OS_TIME_CLOCK_24_HOUR;
    if (PictureHas(picture, 't'))
        flags |= OS_TIME_CLOCK_AM_PM;
    return flags;
}

static void PictureAppend(char16_t* picture, unsigned* length, const char* text) {
    for (; *text && *length + 1 < PICTURE_CHARS; ++text)
        picture[(*length)++] = (char16_t)*text;
    picture[*length] = 0;
}

// The C library describes time formats as strftime conversions; the clock flags are read
// from the picture form ("HH:mm:ss", "h:mm:ss tt"). Literal letters are dropped so that
// they cannot pass for hours or markers.
static void PictureFromStrftime(const char* format, char16_t* picture) {
    unsigned length = 0;
    picture[0] = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            char literal[2] = {*p, 0};
            if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')))
                PictureAppend(picture, &length, literal);
            continue;
        }
        ++p;
        while (*p && strchr("-_0^#EO", *p))
            ++p;
        const char* part = "";
        switch (*p) {
            case 'H': part = "HH"; break;
            case 'k': part = "H"; break;
            case 'I': part = "hh"; break;
            case 'l': part = "h"; break;
            case 'M': part = "mm"; break;
            case 'S': part = "ss"; break;
            case 'p':
            case 'P': part = "tt"; break;
            case 'r': part = "hh:mm:ss tt"; break;
            case 'R': part = "HH:mm"; break;
            case 'T': part = "HH:mm:ss"; break;
            case 0: --p; break;
            default: break;
        }
        PictureAppend(picture, &length, part);
    }
}

unsigned OsTimeGetLocaleClockFlags() {
    locale_t userLocale = newlocale(LC_TIME_MASK, "", (locale_t)0);
    locale_t locale = userLocale ? userLocale : newlocale(LC_TIME_MASK, "C", (locale_t)0);
    const char* format = locale ? nl_langinfo_l(T_FMT, locale) : "%H:%M:%S";
    char16_t picture[PICTURE_CHARS];
    PictureFromStrftime(format, picture);
    if (locale)
        freelocale(locale);
    return OsTimeClockFlagsFromPicture(picture);
}
