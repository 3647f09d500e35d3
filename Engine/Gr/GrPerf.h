#pragma once
// The graphics device's performance counters, as the network client reads them. No device
// exists yet: every counter reads 0 (unknown) until one does.

enum : unsigned {
    GR_PERF_COUNTER_FRAME_MS = 4,  // frame time in milliseconds
};

enum : unsigned {
    GR_PERF_PERIOD_AVERAGE = 3,
};

unsigned GrPerfGetCounter(unsigned counter, unsigned period);
