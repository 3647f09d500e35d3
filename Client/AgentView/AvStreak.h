#pragma once
// Weapon and effect streaks.

#include "Base/Rtl/Array.h"

typedef struct HandleRec* HGrModel;

void AvStreakUpdateAll(float dt, TArray<HGrModel>* models);
void AvStreakShutdown();
