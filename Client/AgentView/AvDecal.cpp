#include "Client/AgentView/AvDecal.h"

void AvDecalInit() {}

void AvDecalShutdown() {}

void AvDecalTick(float) {}
