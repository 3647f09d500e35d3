#include "Client/AgentView/AvProj.h"

void AvProjUpdateAll(float, TArray<HGrModel>*) {}

void AvProjShutdown() {}
