#include "Client/Const/Programmer/ConstTime.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsTime.h"
#include "Base/Rtl/StrFormat.h"
#include "Base/Rtl/Time.h"
#include "Client/Const/Const.h"
#include "Engine/Text/Text.h"

#include "Client/Const/Gen/ConstTime.inc"

static_assert(arrsize(s_monthAbbrevStr) == arrsize(s_monthStr));

enum : uint32_t {
    TEXT_DATE_LONG = 1631,
    TEXT_DATE_NUMERIC = 1630,
    TEXT_DATE_NUMERIC_OTHER = 61774,
    TEXT_HMS = 31895,
    TEXT_MS = 31896,
    TEXT_COUNT_AND_UNIT = 1635,
    TEXT_HOURS_MINUTES = 59835,
    TEXT_BEFORE_NOON = 1632,
    TEXT_AFTER_NOON = 1633,
    TEXT_CLOCK_AM_PM = 1634,
    TEXT_CLOCK = 100275,
};

static uint32_t MonthText(unsigned month, bool abbreviated) {
    ASSERT(month);
    ASSERT(month < arrsize(s_monthStr));
    return abbreviated ? s_monthAbbrevStr[month] : s_monthStr[month];
}

const char16_t* ConstTimeFormatDateLong(uint64_t time) {
    OsTimeDesc desc;
    OsTimeToDescLocal(time, &desc);
    unsigned dayOfWeek = (unsigned)desc.dayOfWeek;
    ASSERT(dayOfWeek < arrsize(s_dayStr));
    const char16_t* dayName = TextBuildCoded(s_dayStr[dayOfWeek]);
    const char16_t* monthName = TextBuildCoded(MonthText((unsigned)desc.month, false));
    return TextBuildCodedArgs(TEXT_DATE_LONG, {{TEXT_PARAM_CODED1, dayName},
                                               {TEXT_PARAM_NUM2, (uint32_t)desc.day},
                                               {TEXT_PARAM_CODED3, monthName},
                                               {TEXT_PARAM_NUM4, (uint32_t)desc.year}});
}

const char16_t* ConstTimeFormatDate(uint64_t time, bool flag) {
    OsTimeDesc desc;
    OsTimeToDescLocal(time, &desc);
    return TextBuildCodedArgs(flag ? TEXT_DATE_NUMERIC : TEXT_DATE_NUMERIC_OTHER,
                              {{TEXT_PARAM_NUM2, (uint32_t)desc.day},
                               {TEXT_PARAM_NUM3, (uint32_t)desc.month},
                               {TEXT_PARAM_NUM4, (uint32_t)desc.year}});
}

const char16_t* ConstTimeFormatHms(uint32_t seconds) {
    unsigned hours = seconds / 3600;
    unsigned minutes = seconds % 3600 / 60;
    char16_t minuteText[3];
    char16_t secondText[3];
    StrPrintf(minuteText, arrsize(minuteText), u"%02u", minutes);
    StrPrintf(secondText, arrsize(secondText), u"%02u", seconds % 60);
    if (!hours)
        return TextBuildCodedArgs(TEXT_MS, {{TEXT_PARAM_STR2, minuteText}, {TEXT_PARAM_STR3, secondText}});
    // Room for three digits: 1000 hours and more lose their last digits.
    char16_t hourText[4];
    StrPrintf(hourText, arrsize(hourText), u"%02u", hours);
    return TextBuildCodedArgs(TEXT_HMS, {{TEXT_PARAM_STR1, hourText},
                                         {TEXT_PARAM_STR2, minuteText},
                                         {TEXT_PARAM_STR3, secondText}});
}

const char16_t* ConstTimeFormatElapsedDesc(const ConstTimeElapsedDesc& simpleElapsedDesc) {
    ASSERT(simpleElapsedDesc.timeUnit < arrsize(s_unitStrs));
    const char16_t* unit = TextBuildCoded(s_unitStrs[simpleElapsedDesc.timeUnit]);
    return TextBuildCodedArgs(TEXT_COUNT_AND_UNIT, {{TEXT_PARAM_NUM1, simpleElapsedDesc.count},
                                                    {TEXT_PARAM_CODED1, unit}});
}

const char16_t* ConstTimeFormatElapsed(uint32_t seconds) {
    TimeDuration duration = TimeGetDurationUnit(seconds);
    return ConstTimeFormatElapsedDesc({duration.unit, duration.count});
}

const char16_t* ConstTimeFormatHoursMinutes(uint32_t seconds) {
    const char16_t* hourUnit = TextBuildCoded(s_unitStrs[TIME_UNIT_HOUR]);
    const char16_t* minuteUnit = TextBuildCoded(s_unitStrs[TIME_UNIT_MINUTE]);
    return TextBuildCodedArgs(TEXT_HOURS_MINUTES, {{TEXT_PARAM_NUM1, seconds / 3600},
                                                   {TEXT_PARAM_CODED1, hourUnit},
                                                   {TEXT_PARAM_NUM2, seconds % 3600 / 60},
                                                   {TEXT_PARAM_CODED2, minuteUnit}});
}

const char16_t* ConstTimeGetMonthName(unsigned month, bool abbreviated) {
    return TextBuildCoded(MonthText(month, abbreviated));
}

const char16_t* ConstTimeFormatClock(uint64_t time, unsigned flags) {
    bool use24 = flags & CONST_TIME_CLOCK_24_HOUR;
    bool showAmPm = flags & CONST_TIME_CLOCK_AM_PM;
    ASSERT(!showAmPm || !use24);
    OsTimeDesc desc;
    if (flags & CONST_TIME_CLOCK_UTC)
        OsTimeToDescUtc(time, &desc);
    else
        OsTimeToDescLocal(time, &desc);

    unsigned hour = (unsigned)desc.hour;
    if (!use24) {
        hour %= 12;
        if (!hour)
            hour = 12;
    }
    char16_t hourText[3];
    char16_t minuteText[3];
    StrPrintf(hourText, arrsize(hourText), (flags & CONST_TIME_CLOCK_TWO_DIGIT_HOUR) ? u"%02u" : u"%u", hour);
    StrPrintf(minuteText, arrsize(minuteText), u"%02u", (unsigned)desc.minute);
    const char16_t* halfDay = TextBuildCoded(desc.hour < 12 ? TEXT_BEFORE_NOON : TEXT_AFTER_NOON);
    return TextBuildCodedArgs(showAmPm ? TEXT_CLOCK_AM_PM : TEXT_CLOCK, {{TEXT_PARAM_STR1, hourText},
                                                                        {TEXT_PARAM_STR2, minuteText},
                                                                        {TEXT_PARAM_CODED3, halfDay}});
}
