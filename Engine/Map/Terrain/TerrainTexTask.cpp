#include "Engine/Map/Terrain/TerrainTexTask.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainBlendLo.h"
#include "Engine/Map/Terrain/TerrainChunkMaterial.h"
#include "Engine/Map/Terrain/TerrainLightMap.h"

void TerrainTexPrepareChunk(Terrain*, TerrainChunk* chunk, ITerrain::TextureTask* task) {
    chunk->activeTextureLevel = chunk->textureLevel;
    chunk->flags = (chunk->flags & ~CHUNK_FLAG_TEXTURE_QUEUED) | CHUNK_FLAG_TEXTURING;
    task->phase = 1;
    task->step = 0;
}

bool TerrainTexShadowPass(Terrain* terrain, TerrainChunk* chunk, ITerrain::TextureTask* task, int64_t* allowance) {
    return TerrainShadowPhase(&terrain->texMgr, terrain, chunk, task, allowance);
}

bool TerrainTexLightPass(Terrain* terrain, TerrainChunk* chunk, ITerrain::TextureTask* task, int64_t* allowance) {
    return TerrainLightPhase(&terrain->texMgr, terrain, chunk, task, allowance);
}

namespace {

constexpr int64_t LOW_STEP_COST = 1000;
constexpr int64_t LOW_MIPS_COST = 265;
constexpr int64_t STEP_COST_CAP = 1000;
const int64_t LOW_FINISH_COST[LTILE_LEVELS] = {1300, 900, 90, 50};
constexpr int64_t HIGH_FINISH_COST = 500;
constexpr uint32_t LIGHT_TEXTURE_FLAGS = 1;  // the texture takes the image over
const unsigned LOW_ROWS_PER_STEP[LTILE_LEVELS] = {1, 4, 16, 32};
constexpr unsigned LOW_TEXELS = 1024;
constexpr uint32_t LOW_TEXTURE_FLAGS = 0x11;

void SeedChunk(TerrainTexMgr* tex, const TerrainChunk* chunk) {
    TerrainTexSeedChunk(tex, chunk->coord);
}

unsigned CellVariant(Terrain* terrain, uint32_t vx, uint32_t vy) {
    const TerrainTileVariants& v = terrain->mapMgr.tileVariants;
    if (vx >= v.dims[0] || vy >= v.dims[1])
        return 0;
    size_t at = ((size_t)vy * v.dims[0] + vx) / 4;
    return at < v.bytes.Count() ? v.bytes[(unsigned)at] >> (2 * (vx % 4)) & 3 : 0;
}

Coord2u LevelSide(unsigned side, unsigned level) {
    unsigned s = side >> level;
    return {s ? s : 1, s ? s : 1};
}

unsigned RowBlocks(unsigned texels) {
    return texels >= 4 ? texels / 4 : 1;
}

}  // namespace

bool TerrainTexLowBlendPass(Terrain* terrain, TerrainChunk* chunk, ITerrain::TextureTask* task, int64_t* allowance) {
    if (*allowance < LOW_STEP_COST)
        return true;
    *allowance -= LOW_STEP_COST;
    TerrainTexMgr* tex = &terrain->texMgr;
    TerrainTexBuildCornerOrder(tex, terrain, chunk->coord);
    unsigned level = (unsigned)chunk->activeTextureLevel & 3;
    unsigned k = task->step >> 16, r = task->step & 0xFFFF, tileLevel = level + k;
    ASSERT_MSG(tileLevel < LTILE_LEVELS, "level < TILE_LEVELS");
    if (task->step == 0) {
        SeedChunk(tex, chunk);
        ASSERT_MSG(!tex->m_loResBuffer, "!m_loResBuffer");
        tex->m_loResBuffer = GrImageCreate(GR_FORMAT_DXT1, LevelSide(LOW_TEXELS, level), 0, nullptr);
    }
    const TArray<uint8_t>& types = terrain->mapMgr.tileTypes;
    unsigned rows = LOW_ROWS_PER_STEP[tileLevel], w = 8 >> tileLevel, rowBlocks = TERRAIN_CHUNK_SIZE * w;
    uint8_t* image = (uint8_t*)tex->m_loResBuffer[k];
    for (unsigned y = r; y < r + rows; ++y)
        for (unsigned x = 0; x < TERRAIN_CHUNK_SIZE; ++x) {
            uint32_t vx = chunk->coord[0] * TERRAIN_CHUNK_SIZE + x, vy = chunk->coord[1] * TERRAIN_CHUNK_SIZE + y;
            const uint8_t corners[4] = {SampleGridAt(terrain->mapMgr.tileIds, vx, vy),
                                        SampleGridAt(terrain->mapMgr.tileIds, vx + 1, vy),
                                        SampleGridAt(terrain->mapMgr.tileIds, vx, vy + 1),
                                        SampleGridAt(terrain->mapMgr.tileIds, vx + 1, vy + 1)};
            uint8_t* out = image + ((size_t)w * y * rowBlocks + (size_t)w * x) * 8;
            bool fits = TerrainBlendLoCell(tex->tiles.Ptr(), tex->tiles.Count(), &tex->m_solidTile, types.Ptr(),
                                           types.Count(), tileLevel,
                                           corners, tex->m_cornerOrder[y * TERRAIN_CHUNK_SIZE + x],
                                           CellVariant(terrain, vx, vy), &tex->m_random, out, rowBlocks);
            if (!fits && !tex->m_layerOverflowLogged) {
                // Four tile types around one cell: the lowest three are laid.
                LogWrite(LOG_TYPE_ERROR, "Terrain: cell (%u, %u) has more tile types than layers", vx, vy);
                tex->m_layerOverflowLogged = true;
            }
        }
    if (r + rows < TERRAIN_CHUNK_SIZE) {
        task->step = (r + rows) | k << 16;
        return false;
    }
    // Every level draws the same random variants, cell for cell.
    SeedChunk(tex, chunk);
    if (tileLevel == LTILE_LEVELS - 1) {
        task->phase = 4;
        task->step = 0;
    } else {
        task->step = (k + 1) << 16;
    }
    return false;
}

bool TerrainTexHighBlendPass(Terrain* terrain, TerrainChunk* chunk, ITerrain::TextureTask* task, int64_t* allowance) {
    if (*allowance < LOW_MIPS_COST)
        return true;
    *allowance -= LOW_MIPS_COST;
    TerrainTexMgr* tex = &terrain->texMgr;
    unsigned level = (unsigned)chunk->activeTextureLevel & 3, side = LOW_TEXELS >> level;
    unsigned levels = GrImageGetLevelCount({side, side});
    for (unsigned i = LTILE_LEVELS - level; i < levels; ++i) {
        unsigned from = LevelSide(side, i - 1).x, to = LevelSide(side, i).x;
        unsigned fromRow = RowBlocks(from), toRow = RowBlocks(to);
        const uint8_t* source = (const uint8_t*)tex->m_loResBuffer[i - 1];
        uint8_t* dest = (uint8_t*)tex->m_loResBuffer[i];
        for (unsigned by = 0; by < toRow; ++by)
            for (unsigned bx = 0; bx < toRow; ++bx) {
                const uint8_t* at = from >= 8 ? source + ((size_t)2 * by * fromRow + 2 * bx) * 8 : source;
                Dxt1Reduce2x2(at, fromRow, from, dest + ((size_t)by * toRow + bx) * 8);
            }
    }
    task->phase = 5;
    task->step = 0;
    return false;
}

bool TerrainTexFinishPass(Terrain* terrain, TerrainChunk* chunk, ITerrain::TextureTask*, int64_t* allowance,
                          bool* done) {
    *done = false;
    TerrainTexMgr* tex = &terrain->texMgr;
    bool high = chunk->FlagTest(CHUNK_FLAG_HIGH_DETAIL);
    unsigned level = (unsigned)chunk->activeTextureLevel & 3;
    if (high) {
        ASSERT_MSG(level == 0, "level == 0");
        if (*allowance < HIGH_FINISH_COST)
            return true;
        *allowance -= HIGH_FINISH_COST;
    } else {
        int64_t cost = LOW_FINISH_COST[level];
        if (*allowance < (cost < STEP_COST_CAP ? cost : STEP_COST_CAP))
            return true;
        *allowance -= cost;
    }
    HGrTexture low = nullptr, light = nullptr;
    if (!high && tex->m_loResBuffer) {
        unsigned side = LOW_TEXELS >> level;
        low = GrTextureCreate(tex->m_loResBuffer, GR_FORMAT_DXT1, {side, side}, MathHighBitPos(side) + 1,
                              LOW_TEXTURE_FLAGS);
        tex->m_loResBuffer = nullptr;
    }
    if (tex->m_lightMap) {
        unsigned side = LIGHT_TEXELS >> level;
        light = GrTextureCreate(tex->m_lightMap, GR_FORMAT_DXT5, {side, side}, MathHighBitPos(side) + 1,
                                LIGHT_TEXTURE_FLAGS);
        tex->m_lightMap = nullptr;
    }
    HGrMaterial material = nullptr;
    if (high ? tex->m_atlas.texture != nullptr : low != nullptr)
        material = TerrainChunkMaterial(tex, chunk, low, light);
    if (light)
        ChunkSetLightTexture(chunk, light);
    if (material)
        ChunkSetPendingMaterial(chunk, material);
    HandleCloseOptional(material);
    HandleCloseOptional(light);
    HandleCloseOptional(low);
    *done = true;
    return false;
}

void TerrainTexAbortChunk(Terrain* terrain, TerrainChunk*) {
    TerrainTexFreeImages(&terrain->texMgr);
}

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
