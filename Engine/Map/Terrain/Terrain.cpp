#include "Engine/Map/Terrain/Terrain.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"

#include <math.h>

// Samples of a side: rounded to whole chunks, none becoming two chunks.
static uint32_t SideSamples(float length) {
    uint32_t n = (uint32_t)lroundf(length / TERRAIN_XY_DIST);
    if (!n)
        return 2 * TERRAIN_CHUNK_SIZE;
    if (n % TERRAIN_CHUNK_SIZE)
        n = (n & ~(TERRAIN_CHUNK_SIZE - 1)) + TERRAIN_CHUNK_SIZE;
    return n;
}

bool TerrainFitsRect(const TerrainRect& mapRect) {
    float width = mapRect.x1 - mapRect.x0, height = mapRect.y1 - mapRect.y0;
    constexpr float LIMIT = TERRAIN_MAX_DIMS * TERRAIN_XY_DIST;
    return width >= 0 && height >= 0 && width <= LIMIT && height <= LIMIT;
}

Terrain* TerrainCreateEmpty(const TerrainRect& mapRect, uint32_t flags) {
    ASSERT(mapRect.x1 - mapRect.x0 >= 0);
    ASSERT(mapRect.y1 - mapRect.y0 >= 0);
    struct {
        uint32_t x, y;
    } dims = {SideSamples(mapRect.x1 - mapRect.x0), SideSamples(mapRect.y1 - mapRect.y0)}, *adjDims = &dims;
    ASSERT(adjDims->x <= 4096);
    ASSERT(adjDims->y <= 4096);
    Terrain* terrain = new Terrain{};
    terrain->type = TERRAIN_TYPE_CLIENT;
    terrain->dims[0] = dims.x;
    terrain->dims[1] = dims.y;
    terrain->chunkDims[0] = dims.x / TERRAIN_CHUNK_SIZE;
    terrain->chunkDims[1] = dims.y / TERRAIN_CHUNK_SIZE;
    terrain->flags = flags;
    terrain->bounds = {mapRect.x0, mapRect.y1 - TERRAIN_XY_DIST * dims.y, mapRect.x0 + TERRAIN_XY_DIST * dims.x,
                       mapRect.y1};
    return terrain;
}

Terrain* TerrainCreate(const TerrainRect&, uint32_t, uint32_t, const void*, const char16_t*, MsProgress*) {
    // The terrain chunk's import is not built: every terrain chunk is refused.
    LogWrite(LOG_TYPE_ERROR, "Terrain: Failed to import data.");
    return nullptr;
}

bool TerrainBloat(const TerrainRect&, uint32_t bytes, const void* data, MsProgress*, TArray<uint8_t>* buffer) {
    const void* stripData = data;
    ASSERT(!bytes || stripData);
    ASSERT(buffer);
    LogWrite(LOG_TYPE_ERROR, "Terrain: Failed to bloat data.");
    return false;
}

void TerrainDestroy(Terrain* terrain) {
    ASSERT(terrain);
    delete terrain;
}

bool TerrainTextureBloat(uint32_t, const void*, TArray<uint8_t>* out) {
    ASSERT(out);
    out->Clear();
    return false;
}
