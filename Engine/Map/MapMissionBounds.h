#pragma once
// The current map's preview camera under the name the interface uses for it: the two points
// of its mission record, eye first. Unlike the map core's own call it may be asked without a
// map (a screen deciding whether it can show a still of the map): then it says so.

#include "Base/Rtl/MathTypes.h"

// False, with both points left alone, when no map exists.
bool MapGetMissionBounds(Vec3* eye, Vec3* target);
