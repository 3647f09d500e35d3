#pragma once
// The terrain's per-frame update state: the active window around the camera. Until the
// window's update runs there is no pending work, so a flush has nothing to finish.

#include <stdint.h>

struct Terrain;

struct TerrainUpdateState {
    float viewDistance;  // world units, from the terrain chunk's header
    uint32_t radius;     // chunks around the camera's chunk
};

void TerrainUpdateInit(TerrainUpdateState* update);
// The active window's radius from the view distance.
void TerrainUpdateSetViewDistance(TerrainUpdateState* update, float viewDistance);
// Finishes pending tasks.
void TerrainUpdateFlush(Terrain* terrain);
void TerrainUpdateDestroy(TerrainUpdateState* update);
