#pragma once
// The map's ground: a height field of dims samples 96 world units apart, cut into chunks of
// 32 x 32 samples. Its per-vertex grids (heights, tile ids, light intensities) are stored a
// page of 32 x 32 per chunk, with border pages giving every chunk its east column and south
// row; the grids are written at creation and import and read-only afterwards.

#include "Base/Rtl/Array.h"
#include "Engine/Map/MapPref.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/Terrain/TerrainChunkMgr.h"
#include "Engine/Map/Terrain/TerrainTaskMgr.h"
#include "Engine/Map/Terrain/TerrainTexture.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"

#include <stdint.h>

class MsProgress;

constexpr unsigned TERRAIN_TYPE_CLIENT = 0;
constexpr float TERRAIN_XY_DIST = 96;
constexpr unsigned TERRAIN_CHUNK_SIZE = 32;
constexpr unsigned TERRAIN_CHUNK_SIZE_LOG2 = 5;
constexpr unsigned TERRAIN_MAX_DIMS = 4096;
constexpr unsigned TERRAIN_PAGE = TERRAIN_CHUNK_SIZE * TERRAIN_CHUNK_SIZE;
constexpr uint32_t TERRAIN_CELL_MASK_BYTES = 128;

constexpr uint32_t TERRAIN_FLAG_FLOOR = 0x01;
constexpr uint32_t TERRAIN_FLAG_NORMAL_MAP = 0x08;
constexpr uint32_t TERRAIN_FLAG_MATERIAL_VARIANT = 0x20;

struct TerrainRect {
    float x0, y0, x1, y1;
};

// Element (sx, sy) is element (sy % 32) * 32 + sx % 32 of page entry sx / 32 + (sy / 32) *
// pagesPerRow. The border column's entries share border pages 32 page rows to a page, the
// border row's entries 32 to a page; one allocation holds every page.
template <class T>
struct SampleGrid {
    uint32_t dims[2];
    uint32_t pagesPerRow;
    uint32_t pageRows;
    TArray<T*> pages;
    TArray<T> storage;
};

template <class T>
void SampleGridInit(SampleGrid<T>* grid, const uint32_t dims[2]);
template <class T>
inline T& SampleGridAt(SampleGrid<T>& grid, uint32_t sx, uint32_t sy) {
    return grid.pages.Ptr()[sx / TERRAIN_CHUNK_SIZE + (sy / TERRAIN_CHUNK_SIZE) * grid.pagesPerRow]
                           [(sy % TERRAIN_CHUNK_SIZE) * TERRAIN_CHUNK_SIZE + sx % TERRAIN_CHUNK_SIZE];
}
// The real page of chunk (c, r).
template <class T>
inline T* SampleGridPage(SampleGrid<T>& grid, uint32_t c, uint32_t r) {
    return grid.pages.Ptr()[c + r * grid.pagesPerRow];
}
// Every vertex of column dims.x copies its western neighbour, every vertex of row dims.y
// its northern one.
template <class T>
void SampleGridFillBorder(SampleGrid<T>* grid);

struct TerrainHeightRange {
    float minHeight, maxHeight;
};

struct TerrainShadowRecord {
    uint32_t bytes;
    const uint8_t* runs;
    uint8_t* cellMask;  // 128 bytes
};

struct TerrainTileVariants {
    uint32_t dims[2];
    TArray<uint8_t> bytes;  // dims.y rows of dims.x / 4 bytes, 2 bits a sample
};

struct TerrainMapMgr {
    uint32_t dims[2];
    SampleGrid<float> heights;
    TArray<TerrainHeightRange> chunkRanges;
    SampleGrid<uint8_t> tileIds;
    TArray<int32_t> tileGroundTypes;
    TArray<uint8_t> tileTypes;
    SampleGrid<uint8_t> intensity;
    TArray<TerrainShadowRecord> m_shadowData;
    TArray<uint8_t> shadowStore;  // the run bytes of every record
    TArray<uint8_t> cellMasks;    // 128 bytes a chunk
    TerrainTileVariants tileVariants;

    unsigned GetTileCount() const { return tileTypes.Count(); }
};

struct Terrain {
    uint32_t type;
    uint32_t dims[2];
    uint32_t chunkDims[2];
    uint32_t flags;
    TerrainRect bounds;
    TerrainMapMgr mapMgr;
    uint32_t debugDisplay;
    ChunkMgr chunkMgr;
    TaskMgr taskMgr;
    TerrainTexMgr texMgr;
    TerrainUpdateState update;
};

struct TerrainPrefs {
    uint32_t reflections;
    uint32_t texQuality;
};

// Whether an empty terrain covers the rectangle without cutting it (ordered, at most 4096
// samples a side); the map checks its parameters with it.
bool TerrainFitsRect(const TerrainRect& mapRect);
// An inverted side counts as 0 and a side above 4096 samples is cut to 4096, logged: a map
// always gets a terrain.
Terrain* TerrainCreateEmpty(const TerrainRect& mapRect, uint32_t flags);
// The terrain of the chunk's Bloated stage; null after "Terrain: Failed to import data.".
Terrain* TerrainCreate(const TerrainRect& mapRect, uint32_t flags, uint32_t bytes, const void* data,
                       const char16_t* dependencies, MsProgress* progress);
// Appends the Bloated stage for a Stripped one; false, the buffer as on entry, when it does
// not convert.
bool TerrainBloat(const TerrainRect& mapRect, uint32_t bytes, const void* data, MsProgress* progress,
                  TArray<uint8_t>* buffer);
void TerrainDestroy(Terrain* terrain);
// A downloaded terrain texture ("MTTX") converted in memory: the image with every level, the
// tile appendix and its trailer. False, out empty, for data that are no tile image.
bool TerrainTextureBloat(uint32_t bytes, const void* data, TArray<uint8_t>* out);

// The terrain as made before its records are read: dims from a header, bounds given.
Terrain* TerrainAlloc(const uint32_t dims[2], const TerrainRect& bounds, uint32_t flags);
void TerrainComputeChunkRanges(Terrain* terrain);

void TerrainSetDetailLevel(uint32_t level);
uint32_t TerrainGetDetailLevel();
int32_t TerrainGetPref(unsigned pref);
// The map's preference setter: values at or above the limits stop.
void TerrainSetPref(unsigned pref, uint32_t value);
void TerrainApplyPrefs(Terrain* terrain);

// Half-open vertex rectangle, at most dims + 1.
struct TerrainVertexRect {
    uint32_t x0, y0, x1, y1;
};

template <class T>
struct TerrainGridIter {
    MapIter<T> iter;
    TerrainVertexRect rect;
    bool done;
};
typedef TerrainGridIter<float> TerrainIter;
typedef TerrainGridIter<uint8_t> TerrainTileIter;

void TerrainIterInit(TerrainIter* iter, Terrain* terrain, const TerrainVertexRect& rect);
// False past the rectangle's last vertex.
bool TerrainIterNext(TerrainIter* iter);
void TerrainTileIterInit(TerrainTileIter* iter, Terrain* terrain, const TerrainVertexRect& rect);
bool TerrainTileIterNext(TerrainTileIter* iter);

int32_t TerrainGetTileType(Terrain* terrain, uint32_t x, uint32_t y);
const int32_t* TerrainGetTileTypeCount(Terrain* terrain, unsigned* count);
// The blend order of each tile id.
const uint8_t* TerrainGetTileTypes(Terrain* terrain, unsigned* count);
void TerrainCopyHeights(Terrain* terrain, uint32_t dims[2], TArray<float>* heights);
void TerrainGetChunkBounds(Terrain* terrain, uint32_t x, uint32_t y, float box[6]);
// Four scratch stacks of 16376 bytes for the terrain's queries, taken by index (0 to 3)
// one user at a time.
constexpr unsigned TERRAIN_STACKS = 4;
constexpr unsigned TERRAIN_STACK_BYTES = 16376;
uint8_t* TerrainStackAlloc(unsigned index);
uint8_t* TerrainStackGet(unsigned index);
void TerrainStackFree(unsigned index);

// mask: 9248 bytes, 272 rows of 34.
bool TerrainDecodeChunkShadow(const TerrainMapMgr* mapMgr, uint32_t x, uint32_t y, uint8_t* mask);
