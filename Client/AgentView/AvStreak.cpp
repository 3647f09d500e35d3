#include "Client/AgentView/AvStreak.h"

void AvStreakUpdateAll(float, TArray<HGrModel>*) {}

void AvStreakShutdown() {}
