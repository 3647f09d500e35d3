#include "Client/AgentView/AvGhost.h"

void PendingGhostPoll() {}

void AvGhostUpdateAll(float, TArray<HGrModel>*) {}

void AvGhostShutdown() {}
