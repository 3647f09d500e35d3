#pragma once
// Direction queries: a ray walked through the trapezoids of the start's plane, across
// portals, stopping at the first wall or sliding along the walls until the distance is spent.

#include "Engine/Map/Path/PathData.h"

constexpr unsigned PATH_DIR_BOUND = 500;     // trapezoid changes per walk, passes, barriers per slide
constexpr unsigned PATH_DIR_CORNER_TRIES = 21;
constexpr float PATH_DIR_END_MARGIN = 1024;  // a walk's end further out of the map is not written

// mode PATH_DIR_STRAIGHT stops at the first wall, PATH_DIR_SLIDE follows the walls. direction
// has unit length; the written points carry their planes and trapezoids. False when a bound
// is exceeded (pathCount 0); a start that does not locate gives no points and true.
constexpr unsigned PATH_DIR_SLIDE = 0;
constexpr unsigned PATH_DIR_STRAIGHT = 1;
bool PathQueryDirection(PathState* path, const PathPosition& start, const Vec2& direction, float distance,
                        unsigned mode, unsigned maxCount, unsigned* pathCount, PathPosition* pathArray);
