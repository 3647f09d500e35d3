#pragma once
// What the map asks its terrain about single points, rays and segments, and the terrain's
// element sizes and vertex rectangles. Vertex (vx, vy) stands at (bounds.x0 + 96 vx,
// bounds.y1 - 96 vy): vertex rows count from the terrain's maximum y. A height sample is the
// ground's z there (z grows downward). Between vertices the ground is the bilinear blend of
// the cell's four corners.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/Terrain/Terrain.h"

#include <stdint.h>

constexpr unsigned MAP_ELEMENTS = 2;
constexpr unsigned MAP_ELEMENT_CHUNK = 0;   // a terrain chunk, 3072 x 3072
constexpr unsigned MAP_ELEMENT_SAMPLE = 1;  // a terrain sample, 96 x 96

struct TerrainCoord {
    uint32_t x, y;
};

// The vertex nearest (x, y); false when the point lies off the terrain.
bool TerrainGetCoord(const Terrain* terrain, float x, float y, TerrainCoord* coord);
// The ground's z at the circle's centre and its upward unit normal (z negative on level
// ground); false, outputs untouched, off the terrain. normal may be null.
bool TerrainQueryAltitude(Terrain* terrain, const Circle& circle, float* altitude, Vec3* normal);
// The upward normal under the circle's centre; (0, 0, -1) off the terrain.
void TerrainQueryGeometry(Terrain* terrain, const Circle& circle, Vec3* normal);
// The first ground hit of start + t * direction with t below *distance; on a hit *distance
// becomes t. Ground off the terrain is never hit.
bool TerrainQueryIntersect(Terrain* terrain, const Vec3& start, const Vec3& direction, float* distance);
// Whether the ground cuts the segment; *t the first hit's fraction (0 at from, 1 at to).
bool TerrainIntersectSegment(Terrain* terrain, const Vec3& from, const Vec3& to, float* t);
// Replaces points with the ground points along the segment, at most a sample apart and both
// ends included. Fewer than two on the terrain: the two ends at z 0, and false.
bool TerrainQueryLine(Terrain* terrain, const Vec2& from, const Vec2& to, TArray<Vec3>* points);

// Needs no terrain; an element of MAP_ELEMENTS or more is a programming error.
void TerrainGetElementSize(Vec2* size, unsigned element);
// (0, 0, dims.x + 1, dims.y + 1).
void TerrainGetVertexBounds(TerrainVertexRect* rect, const Terrain* terrain);
// The vertices that cover the ordered world rectangle, the rectangle widened outward to
// multiples of alignment (a power of two) and clipped to the terrain; false when empty.
bool TerrainGetVertexRect(const Terrain* terrain, const TerrainRect& worldRect, uint32_t alignment,
                          TerrainVertexRect* vertexRect);

// The sample at vertex (vx, vy), both at most dims.
float TerrainGetHeight(Terrain* terrain, uint32_t vx, uint32_t vy);
