#pragma once
// Level-of-detail overrides: nesting counters that force every model to full detail and
// keep impostors from being drawn. Callers pair each true with a false; the counters are
// not clamped.

void ModelForceFullDetail(bool on);
void ModelSuppressImpostors(bool on);
int ModelGetFullDetailCount();
int ModelGetImpostorSuppressCount();

// --- The model view stack at its least, for the map's passes (its full form comes with the
// level-of-detail work): the viewer's position and direction the detail levels measure from.
#include "Base/Rtl/MathTypes.h"

void ModelViewSet(Vec3 position, Vec3 direction);
