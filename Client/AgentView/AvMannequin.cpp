#include "Client/AgentView/AvMannequin.h"

void AvMannequinCollect(float, TArray<HGrModel>*) {}

void AvMannequinShutdown() {}
