#include "Client/AgentView/AvSelectTarget.h"

static uint32_t s_manualTarget;

void AvSelectAgent(uint32_t agent) {
    s_manualTarget = agent;
}

uint32_t AvSelectGetManualTarget() {
    return s_manualTarget;
}
