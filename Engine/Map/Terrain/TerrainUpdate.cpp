#include "Engine/Map/Terrain/TerrainUpdate.h"

#include "Engine/Map/Terrain/Terrain.h"

#include <math.h>

void TerrainUpdateInit(TerrainUpdateState* update) {
    *update = {};
}

void TerrainUpdateSetViewDistance(TerrainUpdateState* update, float viewDistance) {
    update->viewDistance = viewDistance;
    float chunks = ceilf(viewDistance / (TERRAIN_XY_DIST * TERRAIN_CHUNK_SIZE));
    update->radius = chunks < 4096 ? (uint32_t)chunks : 4096;
}

void TerrainUpdateFlush(Terrain*) {}

void TerrainUpdateDestroy(TerrainUpdateState* update) {
    *update = {};
}
