#pragma once
// Ghost effect models and the effects still waiting for their model files.

#include "Base/Rtl/Array.h"

typedef struct HandleRec* HGrModel;

void PendingGhostPoll();
void AvGhostUpdateAll(float dt, TArray<HGrModel>* models);
void AvGhostShutdown();
