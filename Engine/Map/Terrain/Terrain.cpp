#include "Engine/Map/Terrain/Terrain.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Engine/Map/Terrain/TerrainLod.h"
#include "Engine/Map/Terrain/TerrainOverlay.h"
#include "Engine/Map/Terrain/TerrainSegment.h"
#include "Engine/Map/Terrain/TerrainShadow.h"
#include "Engine/Map/Terrain/TerrainTile.h"

#include <math.h>
#include <string.h>

static TerrainPrefs s_prefs;
static uint32_t s_detailLevel = 1;
static uint8_t* s_stack[TERRAIN_STACKS];
alignas(16) static uint8_t s_stackStore[TERRAIN_STACKS][TERRAIN_STACK_BYTES];

template <class T>
void SampleGridInit(SampleGrid<T>* grid, const uint32_t dims[2]) {
    uint32_t cx = dims[0] / TERRAIN_CHUNK_SIZE, cy = dims[1] / TERRAIN_CHUNK_SIZE;
    grid->dims[0] = dims[0];
    grid->dims[1] = dims[1];
    grid->pagesPerRow = cx + 1;
    grid->pageRows = cy + 1;
    uint32_t columnPages = (cy + TERRAIN_CHUNK_SIZE - 1) / TERRAIN_CHUNK_SIZE;
    uint32_t rowPages = (cx + 1 + TERRAIN_CHUNK_SIZE - 1) / TERRAIN_CHUNK_SIZE;
    size_t elements = ((size_t)cx * cy + columnPages + rowPages) * TERRAIN_PAGE;
    grid->storage.SetCountZero((unsigned)elements);
    grid->pages.SetCount(grid->pagesPerRow * grid->pageRows);
    T* base = grid->storage.Ptr();
    T* column = base + (size_t)cx * cy * TERRAIN_PAGE;
    T* row = column + (size_t)columnPages * TERRAIN_PAGE;
    for (uint32_t r = 0; r < cy; ++r) {
        for (uint32_t c = 0; c < cx; ++c)
            grid->pages[c + r * grid->pagesPerRow] = base + ((size_t)r * cx + c) * TERRAIN_PAGE;
        grid->pages[cx + r * grid->pagesPerRow] =
            column + (size_t)(r / TERRAIN_CHUNK_SIZE) * TERRAIN_PAGE + r % TERRAIN_CHUNK_SIZE;
    }
    for (uint32_t c = 0; c <= cx; ++c)
        grid->pages[c + cy * grid->pagesPerRow] = row + (size_t)TERRAIN_CHUNK_SIZE * c;
}

template <class T>
void SampleGridFillBorder(SampleGrid<T>* grid) {
    uint32_t w = grid->dims[0], h = grid->dims[1];
    for (uint32_t y = 0; y < h; ++y)
        SampleGridAt(*grid, w, y) = SampleGridAt(*grid, w - 1, y);
    for (uint32_t x = 0; x <= w; ++x)
        SampleGridAt(*grid, x, h) = SampleGridAt(*grid, x, h - 1);
}

template void SampleGridInit(SampleGrid<float>*, const uint32_t[2]);
template void SampleGridInit(SampleGrid<uint8_t>*, const uint32_t[2]);
template void SampleGridFillBorder(SampleGrid<float>*);
template void SampleGridFillBorder(SampleGrid<uint8_t>*);

// Samples of a side: rounded to whole chunks, none becoming two chunks.
static uint32_t SideSamples(float length, const char* axis) {
    if (!(length >= 0)) {
        LogWrite(LOG_TYPE_ERROR, "Terrain: map rectangle inverted on %s, taken as empty", axis);
        length = 0;
    }
    uint32_t n = length / TERRAIN_XY_DIST >= 2.0f * TERRAIN_MAX_DIMS ? 2 * TERRAIN_MAX_DIMS
                                                                   : MathRoundUnsigned(length / TERRAIN_XY_DIST);
    if (!n)
        return 2 * TERRAIN_CHUNK_SIZE;
    if (n % TERRAIN_CHUNK_SIZE)
        n = (n & ~(TERRAIN_CHUNK_SIZE - 1)) + TERRAIN_CHUNK_SIZE;
    if (n > TERRAIN_MAX_DIMS) {
        LogWrite(LOG_TYPE_ERROR, "Terrain: map rectangle of %u samples on %s, cut to %u", n, axis, TERRAIN_MAX_DIMS);
        n = TERRAIN_MAX_DIMS;
    }
    return n;
}

bool TerrainFitsRect(const TerrainRect& mapRect) {
    // Corners far out would lose the sample spacing to float precision, and the grids that
    // count in cells from them would overflow their integers.
    constexpr float CORNER_LIMIT = 16777216.0f;
    for (float corner : {mapRect.x0, mapRect.y0, mapRect.x1, mapRect.y1})
        if (!(fabsf(corner) <= CORNER_LIMIT))
            return false;
    float width = mapRect.x1 - mapRect.x0, height = mapRect.y1 - mapRect.y0;
    constexpr float LIMIT = TERRAIN_MAX_DIMS * TERRAIN_XY_DIST;
    return width >= 0 && height >= 0 && width <= LIMIT && height <= LIMIT;
}

Terrain* TerrainAlloc(const uint32_t dims[2], const TerrainRect& bounds, uint32_t flags) {
    ASSERT(dims[0] && dims[0] % TERRAIN_CHUNK_SIZE == 0 && dims[0] <= TERRAIN_MAX_DIMS);
    ASSERT(dims[1] && dims[1] % TERRAIN_CHUNK_SIZE == 0 && dims[1] <= TERRAIN_MAX_DIMS);
    Terrain* terrain = new Terrain();
    terrain->type = TERRAIN_TYPE_CLIENT;
    terrain->dims[0] = dims[0];
    terrain->dims[1] = dims[1];
    terrain->chunkDims[0] = dims[0] / TERRAIN_CHUNK_SIZE;
    terrain->chunkDims[1] = dims[1] / TERRAIN_CHUNK_SIZE;
    terrain->flags = flags;
    terrain->bounds = bounds;

    TerrainMapMgr& mgr = terrain->mapMgr;
    mgr.dims[0] = dims[0];
    mgr.dims[1] = dims[1];
    SampleGridInit(&mgr.heights, dims);
    SampleGridInit(&mgr.tileIds, dims);
    SampleGridInit(&mgr.intensity, dims);
    unsigned chunks = terrain->chunkDims[0] * terrain->chunkDims[1];
    mgr.chunkRanges.SetCountZero(chunks);
    mgr.m_shadowData.SetCountZero(chunks);
    mgr.cellMasks.SetCountZero(chunks * TERRAIN_CELL_MASK_BYTES);
    for (unsigned i = 0; i < chunks; ++i)
        mgr.m_shadowData[i].cellMask = mgr.cellMasks.Ptr() + i * TERRAIN_CELL_MASK_BYTES;
    mgr.tileVariants.dims[0] = dims[0];
    mgr.tileVariants.dims[1] = dims[1];
    mgr.tileVariants.bytes.SetCountZero(dims[0] * dims[1] / 4);

    ChunkMgrInit(&terrain->chunkMgr, terrain->chunkDims);
    TaskMgrInit(&terrain->taskMgr);
    TerrainTexInit(&terrain->texMgr);
    TerrainUpdateInit(&terrain->update);
    TerrainApplyPrefs(terrain);
    if (flags & TERRAIN_FLAG_MATERIAL_VARIANT)
        TerrainTexSetMaterialVariant(&terrain->texMgr, terrain, 1);
    return terrain;
}

Terrain* TerrainCreateEmpty(const TerrainRect& mapRect, uint32_t flags) {
    uint32_t dims[2] = {SideSamples(mapRect.x1 - mapRect.x0, "x"), SideSamples(mapRect.y1 - mapRect.y0, "y")};
    TerrainRect bounds = {mapRect.x0, mapRect.y1 - TERRAIN_XY_DIST * dims[1], mapRect.x0 + TERRAIN_XY_DIST * dims[0],
                          mapRect.y1};
    Terrain* terrain = TerrainAlloc(dims, bounds, flags);
    TerrainMapMgr& mgr = terrain->mapMgr;
    unsigned chunks = terrain->chunkDims[0] * terrain->chunkDims[1];
    float* heights = mgr.heights.storage.Ptr();
    for (size_t i = 0; i < (size_t)chunks * TERRAIN_PAGE; ++i)
        heights[i] = -100.0f;
    mgr.tileTypes.Add(0);
    mgr.tileGroundTypes.Add(0);

    const TerrainTexMgr& tex = terrain->texMgr;
    float lit = tex.m_diffuseTerm * sinf(tex.m_lightAngle) + tex.m_ambientTerm;
    uint8_t level = (uint8_t)MathRoundUnsigned(255 * (lit < 1 ? lit : 1));
    memset(mgr.intensity.storage.Ptr(), level, (size_t)chunks * TERRAIN_PAGE);

    // One all-clear mask, run-length coded once, shared by every chunk.
    static uint8_t clear[SHADOW_MASK_BYTES];
    uint8_t runs[2 * SHADOW_MASK_BITS];
    uint32_t written;
    bool result =
        ShadowEncode(clear, SHADOW_MASK_BITS, SHADOW_MASK_STRIDE, SHADOW_MASK_BITS, sizeof(runs), runs, &written);
    ASSERT(result);
    mgr.shadowStore.Add(runs, written);
    for (unsigned i = 0; i < chunks; ++i) {
        mgr.m_shadowData[i].bytes = written;
        mgr.m_shadowData[i].runs = mgr.shadowStore.Ptr();
    }
    TerrainTexLoadTiles(&terrain->texMgr, 0, nullptr);
    TerrainTexSetShadowColor565(&terrain->texMgr, terrain, 0);
    return terrain;
}

void TerrainComputeChunkRanges(Terrain* terrain) {
    TerrainMapMgr& mgr = terrain->mapMgr;
    for (uint32_t cy = 0; cy < terrain->chunkDims[1]; ++cy)
        for (uint32_t cx = 0; cx < terrain->chunkDims[0]; ++cx) {
            float lo = INFINITY, hi = -INFINITY;
            for (uint32_t y = cy * TERRAIN_CHUNK_SIZE; y <= (cy + 1) * TERRAIN_CHUNK_SIZE; ++y)
                for (uint32_t x = cx * TERRAIN_CHUNK_SIZE; x <= (cx + 1) * TERRAIN_CHUNK_SIZE; ++x) {
                    float h = SampleGridAt(mgr.heights, x, y);
                    lo = h < lo ? h : lo;
                    hi = h > hi ? h : hi;
                }
            mgr.chunkRanges[cx + cy * terrain->chunkDims[0]] = {lo, hi};
        }
}

void TerrainDestroy(Terrain* terrain) {
    ASSERT(terrain);
    TerrainFlush(&terrain->update, terrain);
    TerrainUpdateDestroy(&terrain->update);
    TerrainTexDestroy(&terrain->texMgr);
    TaskMgrFree(&terrain->taskMgr);
    ChunkMgrFree(&terrain->chunkMgr);
    TerrainLodReleaseScratch();
    TerrainOverlayReleaseScratch();
    TerrainSegmentReleaseScratch();
    delete terrain;
}

bool TerrainTextureBloat(uint32_t bytes, const void* data, TArray<uint8_t>* out) {
    ASSERT(out);
    return TerrainTileConvert(bytes, data, out);
}

void TerrainSetDetailLevel(uint32_t level) {
    s_detailLevel = level ? level : 1;
}

uint32_t TerrainGetDetailLevel() {
    return s_detailLevel;
}

int32_t TerrainGetPref(unsigned pref) {
    switch (pref) {
    case MAP_PREF_REFLECTIONS:
        return (int32_t)s_prefs.reflections;
    case MAP_PREF_TEX_QUALITY:
        return (int32_t)s_prefs.texQuality;
    default:
        AssertFail("No valid case for switch variable '\"Invalid pref\"'", __FILE__, __LINE__);
    }
}

void TerrainSetPref(unsigned pref, uint32_t value) {
    switch (pref) {
    case MAP_PREF_REFLECTIONS:
        s_prefs.reflections = value;
        ASSERT(s_prefs.reflections < MAP_PREF_REFLECTIONS_TERM);
        break;
    case MAP_PREF_TEX_QUALITY:
        s_prefs.texQuality = value;
        ASSERT(s_prefs.texQuality < MAP_PREF_TEX_QUALITY_TERM);
        break;
    default:
        AssertFail("No valid case for switch variable '\"Invalid pref\"'", __FILE__, __LINE__);
    }
}

void TerrainApplyPrefs(Terrain* terrain) {
    if (s_prefs.texQuality == terrain->texMgr.m_texQuality)
        return;
    TerrainTexSetQuality(&terrain->texMgr, s_prefs.texQuality);
    TerrainRefreshRect(&terrain->update, terrain, terrain->update.activeRect, 0);
    terrain->update.flags |= UPDATE_FLAG_REEVALUATE;
    TerrainFlush(&terrain->update, terrain);
}

template <class T>
static void GridIterInit(TerrainGridIter<T>* iter, Terrain* terrain, SampleGrid<T>& grid,
                         const TerrainVertexRect& rect) {
    ASSERT(terrain);
    ASSERT(rect.x1 <= terrain->dims[0] + 1);
    ASSERT(rect.y1 <= terrain->dims[1] + 1);
    ASSERT(rect.x0 <= rect.x1);
    ASSERT(rect.y0 <= rect.y1);
    iter->rect = rect;
    iter->iter.bitmap = {grid.pagesPerRow, grid.pages.Count(), grid.pages.Ptr()};
    iter->iter.endX = rect.x1;
    iter->done = rect.x0 == rect.x1 || rect.y0 == rect.y1;
    MapVisIterSeek(&iter->iter, rect.x0, rect.y0);
}

template <class T>
static bool GridIterNext(TerrainGridIter<T>* iter) {
    if (iter->done)
        return false;
    MapIter<T>& it = iter->iter;
    if (it.cur != it.last) {
        ++it.cur;
        ++it.x;
        return true;
    }
    if (it.x + 1 < iter->rect.x1) {
        MapVisIterSeek(&it, it.x + 1, it.y);
        return true;
    }
    if (it.y + 1 < iter->rect.y1) {
        MapVisIterSeek(&it, iter->rect.x0, it.y + 1);
        return true;
    }
    iter->done = true;
    return false;
}

void TerrainIterInit(TerrainIter* iter, Terrain* terrain, const TerrainVertexRect& rect) {
    ASSERT(terrain);
    GridIterInit(iter, terrain, terrain->mapMgr.heights, rect);
}

bool TerrainIterNext(TerrainIter* iter) {
    return GridIterNext(iter);
}

void TerrainTileIterInit(TerrainTileIter* iter, Terrain* terrain, const TerrainVertexRect& rect) {
    ASSERT(terrain);
    GridIterInit(iter, terrain, terrain->mapMgr.tileIds, rect);
}

bool TerrainTileIterNext(TerrainTileIter* iter) {
    return GridIterNext(iter);
}

int32_t TerrainGetTileType(Terrain* terrain, uint32_t x, uint32_t y) {
    ASSERT(terrain);
    ASSERT(x <= terrain->dims[0] && y <= terrain->dims[1]);
    uint8_t tileId = SampleGridAt(terrain->mapMgr.tileIds, x, y);
    ASSERT(tileId < terrain->mapMgr.GetTileCount());
    return terrain->mapMgr.tileGroundTypes[tileId];
}

const int32_t* TerrainGetTileTypeCount(Terrain* terrain, unsigned* count) {
    ASSERT(terrain);
    ASSERT(count);
    *count = terrain->mapMgr.GetTileCount();
    return terrain->mapMgr.tileGroundTypes.Ptr();
}

const uint8_t* TerrainGetTileTypes(Terrain* terrain, unsigned* count) {
    ASSERT(terrain);
    ASSERT(count);
    *count = terrain->mapMgr.GetTileCount();
    return terrain->mapMgr.tileTypes.Ptr();
}

void TerrainCopyHeights(Terrain* terrain, uint32_t dims[2], TArray<float>* heights) {
    ASSERT(terrain);
    dims[0] = terrain->dims[0];
    dims[1] = terrain->dims[1];
    heights->SetCount(dims[0] * dims[1]);
    float* out = heights->Ptr();
    for (uint32_t y = 0; y < dims[1]; ++y)
        for (uint32_t x = 0; x < dims[0]; ++x)
            *out++ = SampleGridAt(terrain->mapMgr.heights, x, y);
}

void TerrainGetChunkBounds(Terrain* terrain, uint32_t x, uint32_t y, float box[6]) {
    ASSERT(terrain);
    const TerrainHeightRange& range = terrain->mapMgr.chunkRanges[x + y * terrain->chunkDims[0]];
    constexpr float CHUNK_UNITS = TERRAIN_XY_DIST * TERRAIN_CHUNK_SIZE;
    box[0] = terrain->bounds.x0 + CHUNK_UNITS * x;
    box[2] = box[0] + CHUNK_UNITS;
    box[3] = terrain->bounds.y1 - CHUNK_UNITS * y;
    box[1] = box[3] - CHUNK_UNITS;
    box[4] = range.minHeight;
    box[5] = range.maxHeight;
}

bool TerrainDecodeChunkShadow(const TerrainMapMgr* mapMgr, uint32_t x, uint32_t y, uint8_t* mask) {
    const TerrainShadowRecord& record = mapMgr->m_shadowData[x + y * (mapMgr->dims[0] / TERRAIN_CHUNK_SIZE)];
    return ShadowDecode(record.bytes, record.runs, mask, SHADOW_MASK_BITS, SHADOW_MASK_STRIDE, SHADOW_MASK_BITS);
}

uint8_t* TerrainStackAlloc(unsigned index) {
    ASSERT(index < TERRAIN_STACKS);
    ASSERT(!s_stack[index]);
    s_stack[index] = s_stackStore[index];
    return s_stack[index];
}

uint8_t* TerrainStackGet(unsigned index) {
    ASSERT(index < TERRAIN_STACKS);
    ASSERT(s_stack[index]);
    return s_stack[index];
}

void TerrainStackFree(unsigned index) {
    ASSERT(index < TERRAIN_STACKS);
    ASSERT(s_stack[index]);
    s_stack[index] = nullptr;
}
