#pragma once
// Direction queries: a ray walked through the trapezoids of the start's plane, across
// portals, stopping at the first wall or sliding along the walls until the distance is spent.
// Declared in Path.h as PathQueryDirection.

#include "Engine/Map/Path/PathData.h"

constexpr unsigned PATH_DIR_BOUND = 500;     // trapezoid changes per walk, passes, barriers per slide
constexpr unsigned PATH_DIR_CORNER_TRIES = 21;
constexpr float PATH_DIR_END_MARGIN = 1024;  // a walk's end further out of the map is not written
