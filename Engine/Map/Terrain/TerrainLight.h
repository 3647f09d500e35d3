#pragma once
// Baked light: every vertex's intensity (0 dark to 255 lit) from the normal of the four
// triangles around it under the terrain's directional light, whose direction lies in the
// x-z plane.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/Terrain/Terrain.h"

#include <stdint.h>

// The intensity of a vertex of height hc with its neighbours north, west, east and south
// (a missing neighbour takes hc).
uint8_t TerrainIntensity(float hn, float hw, float hc, float he, float hs, const Vec3& lightDir);
// The intensities of the dims grid from its heights (grid order: a page of 32 x 32 per
// chunk), appended in the same order.
void TerrainIntensityBuild(const uint32_t dims[2], const Vec3& lightDir, const float* heights,
                           TArray<uint8_t>* out);
// The same into dest, which holds dims.x * dims.y bytes and does not overlap heights;
// heights may lie at any byte (inside a chunk being written).
void TerrainIntensityGrid(const uint32_t dims[2], const Vec3& lightDir, const void* heights, uint8_t* dest);
// Recomputes the rectangle's intensities in place with the texture state's light; every
// vertex gets the value the whole grid's build gives it.
void TerrainIntensityUpdateRect(const TerrainTexMgr* tex, Terrain* terrain, const TerrainVertexRect& rect);
