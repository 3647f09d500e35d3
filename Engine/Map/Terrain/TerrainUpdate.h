#pragma once
// The terrain's per-frame update state: the active window around the camera, and the vertex
// arrays the chunk geometry update fills for the build task. Until the window's update runs
// there is no pending work, so a flush has nothing to finish.

#include <stdint.h>

struct Terrain;
struct TerrainHighVertex;

// The plain chunk vertex: position, normal, one texture coordinate pair.
struct TerrainLowVertex {
    float position[3];
    float normal[3];
    float uv[2];
};
static_assert(sizeof(TerrainLowVertex) == 32);

struct TerrainUpdateState {
    float viewDistance;  // world units, from the terrain chunk's header
    uint32_t radius;     // chunks around the camera's chunk
    uint32_t reevaluate;  // evaluate the visible chunks' level of detail at the next update
    int32_t scratchChunk[2];  // chunk whose vertices scratchVertices holds, -1 when none
    TerrainLowVertex* scratchVertices;  // 1089, by vertex id; made on first use
    TerrainHighVertex* highDetailVertices;  // 4096, until the build task takes them
};

void TerrainUpdateInit(TerrainUpdateState* update);
// The active window's radius from the view distance.
void TerrainUpdateSetViewDistance(TerrainUpdateState* update, float viewDistance);
// Finishes pending tasks.
void TerrainUpdateFlush(Terrain* terrain);
void TerrainUpdateDestroy(TerrainUpdateState* update);
