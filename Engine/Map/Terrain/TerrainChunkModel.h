#pragma once
// A chunk's drawn objects: at an install point the pending geometry, material and index list
// replace the drawn ones all at once, and the debug display's fences along the chunk borders.

struct Terrain;
struct TerrainChunk;

constexpr unsigned CHUNK_MODEL_CATEGORY = 5;
constexpr unsigned CHUNK_FENCE_STEPS = 32;
constexpr unsigned CHUNK_FENCE_VERTICES = 6 * CHUNK_FENCE_STEPS;
constexpr unsigned CHUNK_FENCE_INDICES = 12 * CHUNK_FENCE_STEPS;

void ChunkInstall(TerrainChunk* chunk, Terrain* terrain);
// Makes the debug fences while the terrain's debug display is on, drops them when it is off.
void ChunkUpdateDebugModel(TerrainChunk* chunk, Terrain* terrain);
