#pragma once
// A point on one of the map's walkable planes, as agents, routes and queries pass it.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

struct PathTrapezoid;

// plane 0 is the ground, n > 0 a prop surface. trapezoid caches where the point was last
// located; queries ignore it on input unless they say otherwise.
struct PathPosition {
    Vec2 position;
    uint32_t plane;
    const PathTrapezoid* trapezoid;
};
