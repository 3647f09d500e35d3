#pragma once
// Projectiles in flight.

#include "Base/Rtl/Array.h"

typedef struct HandleRec* HGrModel;

void AvProjUpdateAll(float dt, TArray<HGrModel>* models);
void AvProjShutdown();
