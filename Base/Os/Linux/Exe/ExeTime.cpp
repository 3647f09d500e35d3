#include "Base/Os/Linux/Exe/ExeTime.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsTime.h"

#include <atomic>
#include <time.h>

// 1601-01-01 to 1970-01-01 in 100 ns units.
static constexpr uint64_t UNIX_EPOCH_FILE_TIME = 116444736000000000ull;

static uint64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

static uint32_t TickCount(uint64_t ns) {
    return (uint32_t)(ns / 1000000);
}

// Starts the clock just below 0x80000000 or 2^32, so a sign or wrap boundary comes
// within about a minute.
static uint32_t OffsetFor(uint32_t t) {
    uint32_t v = ((t & 0x80) ? 0x7FFF0000u : 0xFFFF0000u) | (t & 0xFFFF);
    return (v - t) | 1;
}

static std::atomic<uint32_t>& Offset() {
    static std::atomic<uint32_t> s_offset{OffsetFor(TickCount(MonotonicNs()))};
    return s_offset;
}

static const bool s_offsetAtLoad = (Offset(), true);

// The held reading of ExeTimeTestHoldMs, or -1 while the clock runs.
static std::atomic<int64_t> s_heldMs{-1};

static uint32_t NowAt(uint64_t ns) {
    int64_t held = s_heldMs.load(std::memory_order_relaxed);
    if (held >= 0)
        return (uint32_t)held;
    return TickCount(ns) + Offset().load(std::memory_order_relaxed);
}

uint32_t ExeTimeGetMs() {
    return NowAt(MonotonicNs());
}

uint64_t ExeTimeGetSystemTime() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (uint64_t)ts.tv_sec * 10000000ull + (uint64_t)ts.tv_nsec / 100 + UNIX_EPOCH_FILE_TIME;
}

uint64_t ExeTimeMsToMonotonicNs(uint32_t ms) {
    uint64_t ns = MonotonicNs();
    uint32_t now = NowAt(ns);
    int64_t tick = (int64_t)(ns / 1000000) + (int32_t)(ms - now);
    return tick > 0 ? (uint64_t)tick * 1000000 : 0;
}

void ExeTimeTestSetMs(uint32_t ms) {
    Offset().store(ms - TickCount(MonotonicNs()));
    s_heldMs.store(-1);
}

void ExeTimeTestHoldMs(uint32_t ms) {
    ExeTimeTestSetMs(ms);
    s_heldMs.store(ms);
}

void ExeClockInit(ExeClock* clock) {
    clock->frequency = OsTimeGetCounterFrequency();
    clock->baseCounter = OsTimeGetCounter();
    clock->baseMs = clock->lastMs = ExeTimeGetMs();
}

uint32_t ExeClockGetMs(ExeClock* clock) {
    uint64_t c = OsTimeGetCounter();
    return ExeClockGetMsAt(clock, c, ExeTimeGetMs());
}

uint32_t ExeClockGetMsAt(ExeClock* clock, uint64_t c, uint32_t m) {
    uint64_t g = (c - clock->baseCounter) * 1000 / clock->frequency;
    uint32_t candidate = clock->baseMs + (uint32_t)g;
    if (candidate - m <= 100 || m - candidate <= 100) {
        clock->lastMs = candidate;
        // Moving the base by exactly one second keeps the product small and the result unchanged.
        if (g > 1000 && m - clock->baseMs > 1000) {
            clock->baseMs += 1000;
            clock->baseCounter += clock->frequency;
        }
        return candidate;
    }

    // Drifted too far from the millisecond clock: start again from it, never going back.
    uint32_t result = (clock->lastMs - m < 0x7FFFFFFF) ? clock->lastMs : m;
    clock->baseCounter = c;
    clock->baseMs = clock->lastMs = result;
    return result;
}
