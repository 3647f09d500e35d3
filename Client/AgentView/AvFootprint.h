#pragma once
// Footprints left by walking characters.

#include "Base/Rtl/Array.h"

typedef struct HandleRec* HGrModel;

void AvFootprintInit();
void AvFootprintShutdown();
// Appends the footprint models of this frame.
void AvFootprintCollect(TArray<HGrModel>* models);
