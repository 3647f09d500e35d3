#pragma once
// The program's clocks. The millisecond clock wraps: compare two of its times only by
// their signed difference, ExeTimeIsLater (a, b) or (int)(a - b) > 0.

#include <stdint.h>

// Milliseconds; starts within a minute of a sign or wrap boundary so that code which
// compares times wrongly fails early.
uint32_t ExeTimeGetMs();
// 100-nanosecond intervals since 1601-01-01 UTC.
uint64_t ExeTimeGetSystemTime();

// The CLOCK_MONOTONIC moment, in nanoseconds, at which ExeTimeGetMs reaches ms (taken
// within 2^31 ms of now); what the timer thread sleeps until.
uint64_t ExeTimeMsToMonotonicNs(uint32_t ms);

inline bool ExeTimeIsLater(uint32_t a, uint32_t b) {
    return (int32_t)(a - b) > 0;
}

// A per-thread precise millisecond clock that never runs backwards and stays within
// 100 ms of ExeTimeGetMs.
struct ExeClock {
    uint64_t frequency;
    uint64_t baseCounter;
    uint32_t baseMs;
    uint32_t lastMs;
};

void ExeClockInit(ExeClock* clock);
uint32_t ExeClockGetMs(ExeClock* clock);
// The same step over readings the caller made: counter c and millisecond clock m.
uint32_t ExeClockGetMsAt(ExeClock* clock, uint64_t c, uint32_t m);

// Tests only: moves the millisecond clock so that it reads ms now (it runs on from there).
void ExeTimeTestSetMs(uint32_t ms);
// Tests only: stops the millisecond clock at ms, so a loaded machine cannot move it between
// a test's steps; the next ExeTimeTestSetMs starts it again from its own value.
void ExeTimeTestHoldMs(uint32_t ms);
