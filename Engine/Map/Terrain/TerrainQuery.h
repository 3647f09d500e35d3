#pragma once
// Small questions the map and the ground cover ask of the terrain: the surface normal around
// a point, the terrain's element sizes, the vertex nearest a world point, the vertex rectangle
// covering a world rectangle, and whether the light map is at full value at a point. Vertex
// (vx, vy) stands at (bounds.x0 + 96 vx, bounds.y1 - 96 vy): vertex rows count from the
// terrain's maximum y; z grows downward, so the upward normal is (0, 0, -1). All answer from
// the full-resolution grid and the chunk records, whatever level of detail is drawn.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainAltitude.h"
#include "Engine/Map/Terrain/TerrainSegment.h"

#include <stdint.h>

constexpr unsigned MAP_ELEMENTS = 2;
constexpr unsigned MAP_ELEMENT_CHUNK = 0;   // a terrain chunk, 3072 x 3072
constexpr unsigned MAP_ELEMENT_SAMPLE = 1;  // a terrain sample, 96 x 96

struct TerrainCoord {
    uint32_t x, y;
};

// The upward unit normal around the circle: below radius 96 the normal of the cell triangle
// under the centre (the nearest edge cell for a point off the terrain); from 96 on the
// distance-weighted mean of the vertex normals inside the circle, the outermost ring left
// out, (0, 0, 0) when no vertex lies inside.
Vec3 TerrainQueryNormal(Terrain* terrain, const Circle& circle);
Vec3 TerrainQueryCellNormal(Terrain* terrain, float x, float y);
// The vertex nearest (x, y), with half a cell of margin around the vertex grid; false, coord
// untouched, beyond it.
bool TerrainGetCoord(const Terrain* terrain, float x, float y, TerrainCoord* coord);

// Needs no terrain; an element of MAP_ELEMENTS or more is a programming error.
void TerrainGetElementSize(Vec2* size, unsigned element);
// (0, 0, dims.x + 1, dims.y + 1).
void TerrainGetVertexBounds(TerrainVertexRect* rect, const Terrain* terrain);
// The vertices under the ordered world rectangle, its centre snapped to the world's 96-unit
// grid, clipped to the terrain; an alignment above 1 (a power of two) widens the rectangle to
// its multiples. centre and counts are optional. False when empty.
bool TerrainGetVertexRect(const Terrain* terrain, const TerrainRect& worldRect, uint32_t alignment,
                          TerrainVertexRect* vertexRect, TerrainCoord* centre = nullptr,
                          TerrainCoord* counts = nullptr);
// Whether the light map's texel at the point is 255; false off the terrain or without a map.
bool TerrainQueryFullLight(Terrain* terrain, float x, float y);

// The sample at vertex (vx, vy), both at most dims.
float TerrainGetHeight(Terrain* terrain, uint32_t vx, uint32_t vy);
