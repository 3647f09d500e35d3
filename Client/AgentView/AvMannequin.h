#pragma once
// Mannequins: character models placed without an agent.

#include "Base/Rtl/Array.h"

typedef struct HandleRec* HGrModel;

void AvMannequinCollect(float dt, TArray<HGrModel>* models);
void AvMannequinShutdown();
