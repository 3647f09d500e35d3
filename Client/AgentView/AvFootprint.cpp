#include "Client/AgentView/AvFootprint.h"

void AvFootprintInit() {}

void AvFootprintShutdown() {}

void AvFootprintCollect(TArray<HGrModel>*) {}
