#pragma once
// Time as the program reads it. While event contexts exist, a context that carries a clock
// record runs on its own simulated real time; otherwise these read the system clocks.
// 64-bit times are file times: 100 ns units since 1601-01-01 UTC. Calendar seconds and
// minutes count from 2001-01-01 00:00 UTC.

#include <stdint.h>

// The context clock record, kept in PROP_SLOT_TIME.
struct TimeContext {
    uint64_t realTime;    // 0 = not started
    uint32_t realTimeMs;
};

enum : unsigned {
    TIME_CLOCK_MODE_SYSTEM = 0,    // no event context yet
    TIME_CLOCK_MODE_CONTEXTS = 1,  // event contexts exist: their clock records count
    TIME_CLOCK_MODE_ENDED = 2,     // the last event context is gone
};

// 2001-01-01 00:00 UTC as a file time.
constexpr uint64_t TIME_FILE_TIME_2001 = 126227808000000000ull;

enum : unsigned {
    TIME_UNIT_SECOND = 0,
    TIME_UNIT_MINUTE = 1,
    TIME_UNIT_HOUR = 2,
    TIME_UNIT_DAY = 3,
    TIME_UNIT_WEEK = 4,
    TIME_UNIT_MONTH = 5,
    TIME_UNIT_YEAR = 6,
};

struct TimeDuration {
    unsigned unit;   // TIME_UNIT_*
    unsigned count;  // whole units
};

uint32_t TimeGetMs();        // wraps: compare by signed difference
uint32_t TimeGetSystemMs();  // always the system's millisecond clock
uint64_t TimeGet64();
uint32_t TimeGetSeconds();
uint32_t TimeGetMinutes();

uint64_t TimeSecondsToFileTime(uint32_t seconds);
uint32_t TimeFileTimeToSeconds(uint64_t time);

// The current context's clock: started once, then advanced by its event pump.
void TimeSetRealTime(uint64_t realTime, uint32_t ms);
uint32_t TimeAdvance(uint32_t ms);  // the new millisecond count

TimeDuration TimeGetDurationUnit(uint32_t seconds);

// Written by the event layer as its contexts come and go.
void TimeSetClockMode(unsigned mode);
unsigned TimeGetClockMode();

// The property layer's slot procedures for PROP_SLOT_TIME.
void* ITimeContextCreate();
void ITimeContextDestroy(void* value);
