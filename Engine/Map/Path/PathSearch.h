#pragma once
// Route search: best first over the trapezoids of the planes, through portals, then the
// funnel; an unreachable goal gives the route to the point over or under it, or a straight
// probe toward it.

#include "Engine/Map/Path/PathData.h"

// Up to maxCount route points from start (not written) to goal; limit bounds the route's cost.
void PathSearch(PathState* path, const PathPosition& start, const PathPosition& goal, float limit, unsigned maxCount,
                unsigned* pathCount, PathPosition* pathArray);
