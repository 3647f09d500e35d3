#pragma once
// The texture task's passes over one chunk: prepare, shadow, light, low blend, high blend and
// finish, run in phase order by the terrain update's step loop. Each pass checks its cost
// against the allowance, charges it and advances the task's phase itself. A chunk that is not
// high-detail gets its composed low-resolution texture, every chunk its light map, and a
// material of the display mode drawing them (a high-detail one the tile atlas's layers).

#include "Engine/Map/Terrain/TerrainTaskMgr.h"

#include <stdint.h>

struct Terrain;
struct TerrainChunk;
struct HandleRec;

// Phase 0 of a built chunk: its texture level becomes the active one; phase 1 next.
void TerrainTexPrepareChunk(Terrain* terrain, TerrainChunk* chunk, ITerrain::TextureTask* task);
// Phases 1 to 4 (3: one band of composed cell rows, 4: the remaining mip levels); true when the allowance was below the pass's cost (nothing changed).
bool TerrainTexShadowPass(Terrain* terrain, TerrainChunk* chunk, ITerrain::TextureTask* task, int64_t* allowance);
bool TerrainTexLightPass(Terrain* terrain, TerrainChunk* chunk, ITerrain::TextureTask* task, int64_t* allowance);
bool TerrainTexLowBlendPass(Terrain* terrain, TerrainChunk* chunk, ITerrain::TextureTask* task, int64_t* allowance);
bool TerrainTexHighBlendPass(Terrain* terrain, TerrainChunk* chunk, ITerrain::TextureTask* task, int64_t* allowance);
// Phase 5; *done when the chunk's textures are complete (the task then ends).
bool TerrainTexFinishPass(Terrain* terrain, TerrainChunk* chunk, ITerrain::TextureTask* task, int64_t* allowance,
                          bool* done);
// The chunk leaves the window while being textured: its half-made images are dropped.
void TerrainTexAbortChunk(Terrain* terrain, TerrainChunk* chunk);

// A new reference to the light texture of the chunk holding vertex (x, y), or null; *level
// (optional) its active texture level, 0 without a record.
HandleRec* TerrainGetLightTexture(Terrain* terrain, uint32_t x, uint32_t y, int32_t* level);
