#pragma once
// Turns the search's chain of trapezoids (path->chain, start first) into route points: the
// corners where the shortest line through the windows bends, a point wherever it changes
// plane, and the goal. The start is not written.

#include "Engine/Map/Path/PathData.h"

// Side test with a 0.01 tolerance: 0 for parallel vectors or a zero vector.
float PathCross(const Vec2& a, const Vec2& b);
// The overlap of side edges of trapezoids on two planes met by a portal: top and bottom
// ends; false when they do not overlap. own is the side of from (left or right).
bool PathPortalWindow(const PathTrapezoid* from, bool leftSide, const PathTrapezoid* to, Vec2* top, Vec2* bottom);
// The portal of a side edge on plane, its partner, or null for a wall or an unpaired portal.
const PathPortal* PathPortalPartner(const PathState* path, uint32_t plane, uint16_t portal);

void PathFunnel(PathState* path, const PathPosition& start, const PathPosition& goal, unsigned maxCount,
                unsigned* pathCount, PathPosition* pathArray);
