#pragma once
// Point-in-polygon and point-set centroid.

#include "Base/Rtl/MathTypes.h"

// By winding number; the ring closes from the last vertex back to the first. A point less
// than one unit of area from an edge's line does not count for that edge.
bool PolygonContainsPoint(const Vec2& point, const Vec2* vertices, unsigned count);
// The mean of the points, and the largest squared distance of a point from it
// (the origin and 0 for no points).
Vec2 PointSetCentroid(const Vec2* points, unsigned count, float* maxRadiusSq);
