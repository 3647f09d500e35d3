#pragma once
// A point on a walkable plane of the current map: plane 0 is the terrain ground, n > 0 the
// walkable surface n of a prop. The trapezoid is the path maps' cache of where the point
// lies; no one but the path maps sets it.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

struct PathPosition {
    Vec2 position;
    uint32_t plane;
    const void* trapezoid;
};
