#pragma once
// Traffic counters: bytes received and sent by the interactive context's connections, in
// eight buckets of 512 ms stamps, for a bytes-per-second rate over the last 4 s.

#include <stdint.h>

enum : unsigned {
    MSG_PERF_RECV = 0,
    MSG_PERF_SEND = 1,
};

// What each read and each flush adds for the TCP/IP headers.
constexpr unsigned MSG_PERF_PACKET_OVERHEAD = 52;

void MsgPerfAdd(unsigned counter, unsigned bytes);
unsigned MsgPerfGetRate(unsigned counter);

// The same at a given millisecond clock reading, for tests.
void IMsgPerfAddAt(unsigned counter, unsigned bytes, uint32_t nowMs);
unsigned IMsgPerfGetRateAt(unsigned counter, uint32_t nowMs);
// Empties both counters.
void IMsgPerfReset();
