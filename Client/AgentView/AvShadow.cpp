#include "Client/AgentView/AvShadow.h"

static uint32_t s_quality = 1;

void AvShadowStartup() {}

void AvShadowShutdown() {}

void AvShadowRankByAgent(uint32_t) {}

void AvShadowFinishTransitions() {}

uint32_t AvShadowGetQuality() {
    return s_quality;
}

void AvShadowSetQuality(uint32_t quality) {
    s_quality = quality;
}
