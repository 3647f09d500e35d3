#include "Base/Rtl/Time.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"

#include <atomic>

static constexpr uint64_t FILE_TIME_PER_SECOND = 10000000;
static constexpr uint64_t FILE_TIME_PER_MS = 10000;
static constexpr uint64_t FILE_TIME_PER_MINUTE = 600000000;
static constexpr uint32_t MINUTES_1601_TO_2001 = 210379680;

static std::atomic<unsigned> s_clockMode;

// The current context's clock record when contexts run on their own time, else null.
static TimeContext* GetClockRecord() {
    if (s_clockMode.load(std::memory_order_acquire) != TIME_CLOCK_MODE_CONTEXTS)
        return nullptr;
    TimeContext* context = (TimeContext*)PropGetSlot(PROP_SLOT_TIME);
    if (context)
        ASSERT(context->realTime);
    return context;
}

uint32_t TimeGetMs() {
    TimeContext* context = GetClockRecord();
    return context ? context->realTimeMs : ExeTimeGetMs();
}

uint32_t TimeGetSystemMs() {
    return ExeTimeGetMs();
}

uint64_t TimeGet64() {
    TimeContext* context = GetClockRecord();
    return context ? context->realTime : ExeTimeGetSystemTime();
}

uint32_t TimeGetSeconds() {
    return TimeFileTimeToSeconds(TimeGet64());
}

uint32_t TimeGetMinutes() {
    return (uint32_t)(TimeGet64() / FILE_TIME_PER_MINUTE) - MINUTES_1601_TO_2001;
}

uint64_t TimeSecondsToFileTime(uint32_t seconds) {
    return seconds * FILE_TIME_PER_SECOND + TIME_FILE_TIME_2001;
}

uint32_t TimeFileTimeToSeconds(uint64_t time) {
    // Signed, so that a time before 2001 counts back from it.
    return (uint32_t)((int64_t)(time - TIME_FILE_TIME_2001) / (int64_t)FILE_TIME_PER_SECOND);
}

void TimeSetRealTime(uint64_t realTime, uint32_t ms) {
    ASSERT(realTime);
    TimeContext* context = (TimeContext*)PropGetSlot(PROP_SLOT_TIME);
    ASSERT(context);
    ASSERT(!context->realTime);
    context->realTime = realTime;
    context->realTimeMs = ms;
}

uint32_t TimeAdvance(uint32_t ms) {
    TimeContext* context = (TimeContext*)PropGetSlot(PROP_SLOT_TIME);
    ASSERT(context);
    ASSERT(context->realTime);
    context->realTime += ms * FILE_TIME_PER_MS;
    context->realTimeMs += ms;
    return context->realTimeMs;
}

TimeDuration TimeGetDurationUnit(uint32_t seconds) {
    // Seconds per unit, largest first; a year and a month are their average lengths.
    static const uint32_t s_unitSeconds[] = {31556926, 2629744, 604800, 86400, 3600, 60};
    static const unsigned s_units[] = {TIME_UNIT_YEAR, TIME_UNIT_MONTH, TIME_UNIT_WEEK,
                                       TIME_UNIT_DAY,  TIME_UNIT_HOUR,  TIME_UNIT_MINUTE};
    for (unsigned i = 0; i < sizeof(s_units) / sizeof(s_units[0]); ++i)
        if (seconds >= s_unitSeconds[i])
            return {s_units[i], seconds / s_unitSeconds[i]};
    return {TIME_UNIT_SECOND, seconds};
}

void TimeSetClockMode(unsigned mode) {
    s_clockMode.store(mode, std::memory_order_release);
}

unsigned TimeGetClockMode() {
    return s_clockMode.load(std::memory_order_acquire);
}

void* ITimeContextCreate() {
    return MEM_ALLOC(sizeof(TimeContext), MEM_FLAG_ZERO);
}

void ITimeContextDestroy(void* value) {
    MemFree(value);
}
