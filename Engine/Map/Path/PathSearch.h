#pragma once
// Route search: best first over the trapezoids of the planes, through portals, then the
// funnel; an unreachable goal gives the route to the point over or under it, or a straight
// probe toward it.

#include "Engine/Map/Path/PathData.h"

// The route's cheapest first: a node's queue priority.
float PathSearchPriority(const PathNode* node);
