#pragma once
// The map's ground. Until the terrain chunk's import and conversion exist, only the empty
// terrain of a map without terrain data is built: flat, at height 0, covering the map's
// rectangle in whole 32-sample chunks. A terrain chunk is refused.

#include "Base/Rtl/Array.h"

#include <stdint.h>

class MsProgress;

constexpr unsigned TERRAIN_TYPE_CLIENT = 0;
constexpr float TERRAIN_XY_DIST = 96;
constexpr unsigned TERRAIN_CHUNK_SIZE = 32;
constexpr unsigned TERRAIN_MAX_DIMS = 4096;

struct TerrainRect {
    float x0, y0, x1, y1;
};

struct Terrain {
    uint32_t type;
    uint32_t dims[2];
    uint32_t chunkDims[2];
    uint32_t flags;
    TerrainRect bounds;
};

// Whether an empty terrain can cover the rectangle (ordered, at most 4096 samples a side);
// the map checks its parameters with it before creating one.
bool TerrainFitsRect(const TerrainRect& mapRect);
Terrain* TerrainCreateEmpty(const TerrainRect& mapRect, uint32_t flags);
// Null after "Terrain: Failed to import data.".
Terrain* TerrainCreate(const TerrainRect& mapRect, uint32_t flags, uint32_t bytes, const void* data,
                       const char16_t* dependencies, MsProgress* progress);
// Appends the Bloated chunk for a Stripped one; false when it does not convert.
bool TerrainBloat(const TerrainRect& mapRect, uint32_t bytes, const void* data, MsProgress* progress,
                  TArray<uint8_t>* buffer);
void TerrainDestroy(Terrain* terrain);
// A downloaded terrain texture ("MTTX") expanded into out; false, out empty, while the
// expansion is not built: the file is then kept as it came.
bool TerrainTextureBloat(uint32_t bytes, const void* data, TArray<uint8_t>* out);
