#pragma once
// Ground decals of the agent views.

void AvDecalInit();
void AvDecalShutdown();
void AvDecalTick(float dt);
