#pragma once
// Timed triggers of the agent views and the pools of queued actions and effects.

#include <stdint.h>

// A fired trigger as its view gets it.
struct AvTriggerRecord {
    uint32_t code;
};

void AvTriggerResetClock();
void AvTriggerTick(float dt);
void AvTriggerShutdown();
void AvRecordPoolsShutdown();
// Seconds since the clock was reset.
double AvTriggerGetClock();
