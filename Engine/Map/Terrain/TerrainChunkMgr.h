#pragma once
// The records of the chunks in the active window. A terrain starts with no record; the
// window's update fills them. Released records wait on the destroyed list for reuse, keeping
// their peak allocation and box bit maps, so moving the camera allocates nothing once the
// first window is built.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Terrain/TerrainChunkBox.h"
#include "Engine/Map/Terrain/TerrainEdgeList.h"

#include <stdint.h>

struct HandleRec;

constexpr uint32_t CHUNK_FLAG_NEAR_PENDING = 0x1;
constexpr uint32_t CHUNK_FLAG_AWAITING_TRIANGULATION = 0x2;
constexpr uint32_t CHUNK_FLAG_AWAITING_MODELING = 0x4;
constexpr uint32_t CHUNK_FLAG_AWAITING_INSTALL = 0x8;
constexpr uint32_t CHUNK_FLAG_BUILT = 0x10;
constexpr uint32_t CHUNK_FLAG_AWAITING_GEOMETRY = 0x20;
constexpr uint32_t CHUNK_FLAG_LIGHTING = 0x40;
constexpr uint32_t CHUNK_FLAG_TEXTURING = 0x80;
constexpr uint32_t CHUNK_FLAG_DESTROYED = 0x100;
constexpr uint32_t CHUNK_FLAG_NEW_GEOMETRY = 0x200;
constexpr uint32_t CHUNK_FLAG_INSTALLED_HIGH_DETAIL = 0x400;
constexpr uint32_t CHUNK_FLAG_UNTRIANGULATED = 0x800;
constexpr uint32_t CHUNK_FLAG_GEOMETRY_BUILT = 0x1000;
constexpr uint32_t CHUNK_FLAG_HIGH_DETAIL = 0x2000;
constexpr uint32_t CHUNK_FLAG_NEAR = 0x4000;
constexpr uint32_t CHUNK_FLAG_PENDING_GEOSET_HIGH_DETAIL = 0x8000;
constexpr uint32_t CHUNK_FLAG_PENDING_MATERIAL_HIGH_DETAIL = 0x10000;
constexpr uint32_t CHUNK_FLAG_BUILD_QUEUED = 0x20000;
constexpr uint32_t CHUNK_FLAG_LIGHT_QUEUED = 0x40000;
constexpr uint32_t CHUNK_FLAG_PREDECIMATE_QUEUED = 0x80000;
constexpr uint32_t CHUNK_FLAG_TEXTURE_QUEUED = 0x100000;
constexpr uint32_t CHUNK_FLAGS_RESET = CHUNK_FLAG_NEW_GEOMETRY | CHUNK_FLAG_UNTRIANGULATED;

constexpr unsigned CHUNK_PEAK_BYTES = 1023;  // 341 u16 peaks, then the 341-byte error field
constexpr unsigned CHUNK_ERROR_OFFSET = 682;

enum : unsigned { CHUNK_GEOSET, CHUNK_GEOSET_PENDING, CHUNK_MATERIAL, CHUNK_MATERIAL_PENDING,
                  CHUNK_MODEL, CHUNK_LIGHT_TEXTURE, CHUNK_DEBUG_MODEL, CHUNK_HANDLES };

struct TerrainChunk {
    uint32_t coord[2];
    float origin[2];  // world x of the west edge, world y of the north edge
    TerrainChunk* neighbours[4];  // west, east, north, south; built records only
    float distance;
    float corners[4];  // north-west, north-east, south-west, south-east heights
    uint8_t* m_errorField;  // m_peakField + CHUNK_ERROR_OFFSET
    uint32_t pendingIndexCount;
    uint32_t pendingUsedVertices;  // the pending list reads vertices 0 .. this - 1
    uint16_t* pendingIndices;
    uint8_t* m_peakField;
    float heightExtremes[2];  // largest and smallest height of the chunk's vertices
    TrnChunkBox boxA, boxB;
    TrnChunkBox* currentBox;
    uint32_t flags;
    int32_t textureLevel, activeTextureLevel;
    uint32_t triangleCount;
    TrnEdgeList edges[4];
    uint8_t edgeFlags;
    uint8_t m_splitsToBeSent;
    HandleRec* graphics[CHUNK_HANDLES];
    TerrainChunk* nextDestroyed;

    bool FlagTest(uint32_t flag) const { return (flags & flag) != 0; }
};

inline bool ChunkIsBuilt(const TerrainChunk* chunk) {
    return chunk->FlagTest(CHUNK_FLAG_BUILT);
}

struct ChunkMgr {
    TArray<TerrainChunk*> records;  // index x + y * m_gridDims[0]; null: no record
    uint32_t m_gridDims[2];
    TrnChainBlocks chainBlocks;  // the leaf chains of every record's box maps
    TerrainChunk* destroyedHead;  // released records, oldest first
    TerrainChunk* destroyedTail;
};

// Walks a half-open chunk rectangle row by row, x fastest.
struct ChunkRectIter {
    ChunkMgr* m_mgr;
    uint32_t rect[4];  // x0, y0, x1, y1
    uint32_t x, y;
};

void ChunkMgrInit(ChunkMgr* mgr, const uint32_t chunkDims[2]);
void ChunkMgrFree(ChunkMgr* mgr);

TerrainChunk* ChunkLookup(ChunkMgr* mgr, const uint32_t coord[2]);
TerrainChunk* ChunkGetOrCreate(ChunkRectIter* iter);
void ChunkRelease(ChunkRectIter* iter);

void ChunkRectIterInit(ChunkRectIter* iter, ChunkMgr* mgr, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
bool ChunkRectIterDone(const ChunkRectIter& iter);
void ChunkRectIterNext(ChunkRectIter* iter);

void ChunkReset(ChunkMgr* mgr, TerrainChunk* chunk);
void ChunkSetCoord(TerrainChunk* chunk, uint32_t x, uint32_t y, float boundsX0, float boundsY1);
void ChunkSetCorners(TerrainChunk* chunk, const float corners[4]);
void ChunkSetPendingGeoset(TerrainChunk* chunk, HandleRec* geoset);
void ChunkSetPendingMaterial(TerrainChunk* chunk, HandleRec* material);
void ChunkSetLightTexture(TerrainChunk* chunk, HandleRec* texture);
void ChunkReleaseGraphics(TerrainChunk* chunk);
