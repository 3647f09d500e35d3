#include "Engine/Map/Terrain/TerrainTexTask.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Map/Terrain/Terrain.h"

void TerrainTexPrepareChunk(Terrain*, TerrainChunk* chunk, ITerrain::TextureTask* task) {
    chunk->activeTextureLevel = chunk->textureLevel;
    chunk->flags = (chunk->flags & ~CHUNK_FLAG_TEXTURE_QUEUED) | CHUNK_FLAG_TEXTURING;
    task->phase = 1;
    task->step = 0;
}

bool TerrainTexShadowPass(Terrain*, TerrainChunk*, ITerrain::TextureTask* task, int64_t*) {
    task->phase = 2;
    task->step = 0;
    return false;
}

bool TerrainTexLightPass(Terrain*, TerrainChunk* chunk, ITerrain::TextureTask* task, int64_t*) {
    // A high-detail chunk draws its tiles from the atlas and needs no blended texture.
    task->phase = chunk->FlagTest(CHUNK_FLAG_HIGH_DETAIL) ? 5 : 3;
    task->step = 0;
    return false;
}

bool TerrainTexLowBlendPass(Terrain*, TerrainChunk*, ITerrain::TextureTask* task, int64_t*) {
    task->phase = 4;
    task->step = 0;
    return false;
}

bool TerrainTexHighBlendPass(Terrain*, TerrainChunk*, ITerrain::TextureTask* task, int64_t*) {
    task->phase = 5;
    task->step = 0;
    return false;
}

bool TerrainTexFinishPass(Terrain*, TerrainChunk*, ITerrain::TextureTask*, int64_t*, bool* done) {
    *done = true;
    return false;
}

void TerrainTexAbortChunk(Terrain*, TerrainChunk*) {}

HandleRec* TerrainGetLightTexture(Terrain* terrain, uint32_t x, uint32_t y, int32_t* level) {
    ASSERT_MSG(x < terrain->dims[0] && y < terrain->dims[1],
               "coord.x < terrainPtr->dims.x && coord.y < terrainPtr->dims.y");
    const uint32_t coord[2] = {x >> TERRAIN_CHUNK_SIZE_LOG2, y >> TERRAIN_CHUNK_SIZE_LOG2};
    TerrainChunk* chunk = ChunkLookup(&terrain->chunkMgr, coord);
    if (level)
        *level = chunk ? chunk->activeTextureLevel : 0;
    if (!chunk || !chunk->graphics[CHUNK_LIGHT_TEXTURE])
        return nullptr;
    return HandleDuplicate(chunk->graphics[CHUNK_LIGHT_TEXTURE]);
}
