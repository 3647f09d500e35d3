#include "Client/AgentView/AvTrigger.h"

static double s_clock;

void AvTriggerResetClock() {
    s_clock = 0;
}

void AvTriggerTick(float dt) {
    s_clock += dt;
}

void AvTriggerShutdown() {}

void AvRecordPoolsShutdown() {}

double AvTriggerGetClock() {
    return s_clock;
}
