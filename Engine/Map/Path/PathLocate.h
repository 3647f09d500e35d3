#pragma once
// Which trapezoid of a position's plane holds the point: exactly, through the plane's query
// DAG, or, buffered, the nearest within 50 units, onto which the point can be moved.

#include "Engine/Map/Path/PathData.h"

constexpr float PATH_BUFFER_DISTANCE = 50;

// Null when the point lies in no trapezoid of its plane.
const PathTrapezoid* FindTrapezoid(PathState* path, const PathPosition& position);
// The containing trapezoid, else the nearest within the buffer distance, else null.
const PathTrapezoid* FindBufferTrapezoid(PathState* path, const PathPosition& position);
// Exact location, else buffered location with the point moved onto the trapezoid's edge.
// out gets the point, the plane and the trapezoid (null on failure, the point unchanged).
const PathTrapezoid* PathLocatePosition(PathState* path, const PathPosition& position, PathPosition* out);

// Strictly between the horizontal edges, on or within the side edges.
bool PathTrapezoidContains(const Vec2& p, const PathTrapezoid* trapezoid);
// Squared distance to the nearest edge; 0 inside.
float PathTrapezoidDistance(const Vec2& p, const PathTrapezoid* trapezoid);
