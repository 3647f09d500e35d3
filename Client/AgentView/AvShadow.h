#pragma once
// Agent shadows; at its start here: the quality setting and the per-frame calls of the
// agent views.

#include <stdint.h>

void AvShadowStartup();
void AvShadowShutdown();
// The camera agent ranks first.
void AvShadowRankByAgent(uint32_t cameraAgent);
void AvShadowFinishTransitions();
uint32_t AvShadowGetQuality();
void AvShadowSetQuality(uint32_t quality);
