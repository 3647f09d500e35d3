#include "Engine/Map/Terrain/TerrainUpdate.h"

#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Engine/Map/Terrain/Terrain.h"

#include <math.h>

void TerrainUpdateInit(TerrainUpdateState* update) {
    *update = {};
    update->scratchChunk[0] = update->scratchChunk[1] = -1;
}

void TerrainUpdateSetViewDistance(TerrainUpdateState* update, float viewDistance) {
    update->viewDistance = viewDistance;
    float chunks = ceilf(viewDistance / (TERRAIN_XY_DIST * TERRAIN_CHUNK_SIZE));
    update->radius = chunks < 4096 ? (uint32_t)chunks : 4096;
}

void TerrainUpdateFlush(Terrain*) {}

void TerrainUpdateDestroy(TerrainUpdateState* update) {
    MemFree(update->scratchVertices);
    MemFree(update->highDetailVertices);
    *update = {};
    update->scratchChunk[0] = update->scratchChunk[1] = -1;
}
