#pragma once
// Segments across the terrain. The intersection queries find where a 3-D segment first meets
// the full-resolution ground (two triangles a cell), walking chunks and cells in order along
// it; the line query gives the polyline of the drawn ground under a 2-D line, with a vertex
// wherever the line crosses an edge of the triangulation on screen.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

struct Terrain;

constexpr float TERRAIN_INTERSECT_MAX = 40000;

// The first ground hit of start + t * direction (a unit vector) with 0 < t <= min(*distance,
// 40000); on a hit *distance becomes t.
bool TerrainQueryIntersect(Terrain* terrain, const Vec3& start, const Vec3& direction, float* distance);
// The first hit's fraction *t of the segment (0 < t <= 1); 0 when it crosses the terrain
// without a hit, untouched when it misses the terrain.
bool TerrainIntersectSegment(Terrain* terrain, const Vec3& from, const Vec3& to, float* t);
// The plane's hit with the segment for t above t0; none going along the normal.
bool SegmentPlaneHit(const Plane& plane, const Vec3& start, const Vec3& end, float t0, float* t);
// Replaces points with the drawn ground along the line. May run the terrain's tasks (to
// triangulate a chunk the first time). False, and the two ends at z 0, when the line misses
// the terrain; fewer than two vertices also become the two ends.
bool TerrainQueryLine(Terrain* terrain, const Vec2& from, const Vec2& to, TArray<Vec3>* points);
// Frees the line's scratch array (at the last terrain's destruction).
void TerrainSegmentReleaseScratch();
