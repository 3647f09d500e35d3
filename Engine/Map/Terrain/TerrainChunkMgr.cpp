#include "Engine/Map/Terrain/TerrainChunkMgr.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Mem.h"

namespace {

// Chunks span 32 samples of 96 world units.
constexpr float CHUNK_WORLD = 96.0f * 32.0f;

TerrainChunk*& Slot(ChunkMgr* mgr, const uint32_t coord[2]) {
    ASSERT_MSG(coord[0] < mgr->m_gridDims[0], "coord.x < m_gridDims.x");
    ASSERT_MSG(coord[1] < mgr->m_gridDims[1], "coord.y < m_gridDims.y");
    unsigned index = coord[0] + coord[1] * mgr->m_gridDims[0];
    ASSERT_MSG(index < mgr->records.Count(), "index < m_count");
    return mgr->records[index];
}

TerrainChunk*& IterSlot(ChunkRectIter* iter) {
    ASSERT_MSG(iter->m_mgr, "m_mgr");
    uint32_t coord[2] = {iter->x, iter->y};
    return Slot(iter->m_mgr, coord);
}

// Replaces one of the record's handles with its own reference to handle.
void SetHandle(TerrainChunk* chunk, unsigned which, HandleRec* handle) {
    ASSERT_MSG(!chunk->FlagTest(CHUNK_FLAG_DESTROYED), "!FlagTest(CHUNK_FLAG_DESTROYED)");
    HandleRec* own = handle ? HandleDuplicate(handle) : nullptr;
    HandleCloseOptional(chunk->graphics[which]);
    chunk->graphics[which] = own;
}

void ChunkFreeRecord(TerrainChunk* chunk) {
    ASSERT_MSG(chunk->m_peakField, "m_peakField");
    MemFree(chunk->m_peakField);
    for (TrnEdgeList& edge : chunk->edges)
        EdgeListClear(&edge);
    EdgePoolRemoveUsers(4);
    BoxFree(&chunk->boxA);
    BoxFree(&chunk->boxB);
    delete chunk;
}

}  // namespace

void ChunkMgrInit(ChunkMgr* mgr, const uint32_t chunkDims[2]) {
    mgr->m_gridDims[0] = chunkDims[0];
    mgr->m_gridDims[1] = chunkDims[1];
    mgr->records.SetCountZero(chunkDims[0] * chunkDims[1]);
    ChainBlocksInit(&mgr->chainBlocks);
    mgr->destroyedHead = mgr->destroyedTail = nullptr;
}

void ChunkMgrFree(ChunkMgr* mgr) {
    for (unsigned i = 0; i < mgr->records.Count(); ++i) {
        if (TerrainChunk* chunk = mgr->records[i]) {
            if (!chunk->FlagTest(CHUNK_FLAG_DESTROYED))
                ChunkReleaseGraphics(chunk);
            ChunkFreeRecord(chunk);
            mgr->records[i] = nullptr;
        }
    }
    while (TerrainChunk* chunk = mgr->destroyedHead) {
        mgr->destroyedHead = chunk->nextDestroyed;
        ChunkFreeRecord(chunk);
    }
    mgr->destroyedTail = nullptr;
    mgr->records.Clear();
    ChainBlocksDestroy(&mgr->chainBlocks);
}

TerrainChunk* ChunkLookup(ChunkMgr* mgr, const uint32_t coord[2]) {
    return Slot(mgr, coord);
}

TerrainChunk* ChunkGetOrCreate(ChunkRectIter* iter) {
    TerrainChunk*& slot = IterSlot(iter);
    if (slot)
        return slot;
    ChunkMgr* mgr = iter->m_mgr;
    TerrainChunk* chunk = mgr->destroyedHead;
    if (chunk) {
        ASSERT_MSG(chunk->FlagTest(CHUNK_FLAG_DESTROYED), "chunk->FlagTest(CHUNK_FLAG_DESTROYED)");
        mgr->destroyedHead = chunk->nextDestroyed;
        if (!mgr->destroyedHead)
            mgr->destroyedTail = nullptr;
    } else {
        chunk = new TerrainChunk();
        EdgePoolAddUsers(4);
        BoxInit(&chunk->boxA, nullptr);
        BoxInit(&chunk->boxB, nullptr);
    }
    chunk->nextDestroyed = nullptr;
    ChunkReset(mgr, chunk);
    slot = chunk;
    return chunk;
}

void ChunkRelease(ChunkRectIter* iter) {
    TerrainChunk*& slot = IterSlot(iter);
    TerrainChunk* chunk = slot;
    ASSERT_MSG(chunk, "chunk");
    ChunkReleaseGraphics(chunk);
    ChunkMgr* mgr = iter->m_mgr;
    chunk->nextDestroyed = nullptr;
    (mgr->destroyedTail ? mgr->destroyedTail->nextDestroyed : mgr->destroyedHead) = chunk;
    mgr->destroyedTail = chunk;
    slot = nullptr;
}

void ChunkRectIterInit(ChunkRectIter* iter, ChunkMgr* mgr, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    ASSERT_MSG(x1 <= mgr->m_gridDims[0] && y1 <= mgr->m_gridDims[1],
               "rect.x1 <= m_mgr->m_gridDims.x && rect.y1 <= m_mgr->m_gridDims.y");
    ASSERT_MSG(x1 >= x0 && y1 >= y0, "rect.x1 >= rect.x0 && rect.y1 >= rect.y0");
    *iter = {mgr, {x0, y0, x1, y1}, x0, y0};
    if (x0 == x1)
        iter->y = y1;  // an empty row range walks nothing
}

bool ChunkRectIterDone(const ChunkRectIter& iter) {
    return iter.y >= iter.rect[3];
}

void ChunkRectIterNext(ChunkRectIter* iter) {
    ASSERT_MSG(iter->m_mgr, "m_mgr");
    if (++iter->x >= iter->rect[2]) {
        iter->x = iter->rect[0];
        ++iter->y;
    }
}

void ChunkReset(ChunkMgr* mgr, TerrainChunk* chunk) {
    chunk->coord[0] = chunk->coord[1] = 0;
    chunk->origin[0] = chunk->origin[1] = 0;
    for (TerrainChunk*& neighbour : chunk->neighbours)
        neighbour = nullptr;
    chunk->distance = 0;
    for (float& corner : chunk->corners)
        corner = 0;
    MemFree(chunk->pendingIndices);
    chunk->pendingIndices = nullptr;
    chunk->pendingIndexCount = chunk->pendingUsedVertices = 0;
    chunk->heightExtremes[0] = chunk->heightExtremes[1] = 0;
    if (!chunk->m_peakField) {
        ASSERT_MSG(!chunk->m_errorField, "!m_errorField");
        chunk->m_peakField = (uint8_t*)MEM_ALLOC(CHUNK_PEAK_BYTES, MEM_FLAG_ZERO);
        chunk->m_errorField = chunk->m_peakField + CHUNK_ERROR_OFFSET;
    }
    BoxReset(&chunk->boxA, &mgr->chainBlocks);
    BoxReset(&chunk->boxB, &mgr->chainBlocks);
    chunk->currentBox = &chunk->boxA;
    chunk->flags = CHUNK_FLAGS_RESET;
    chunk->textureLevel = chunk->activeTextureLevel = -1;
    chunk->triangleCount = 0;
    chunk->edgeFlags = 0;
    chunk->m_splitsToBeSent = 0;
    for (TrnEdgeList& edge : chunk->edges)
        EdgeListClear(&edge);
    for (HandleRec*& handle : chunk->graphics)
        handle = nullptr;
}

void ChunkSetCoord(TerrainChunk* chunk, uint32_t x, uint32_t y, float boundsX0, float boundsY1) {
    chunk->coord[0] = x;
    chunk->coord[1] = y;
    chunk->origin[0] = boundsX0 + CHUNK_WORLD * (float)x;
    chunk->origin[1] = boundsY1 - CHUNK_WORLD * (float)y;
}

void ChunkSetCorners(TerrainChunk* chunk, const float corners[4]) {
    for (unsigned i = 0; i < 4; ++i)
        chunk->corners[i] = corners[i];
}

void ChunkSetPendingGeoset(TerrainChunk* chunk, HandleRec* geoset) {
    SetHandle(chunk, CHUNK_GEOSET_PENDING, geoset);
    chunk->flags = (chunk->flags & ~CHUNK_FLAG_PENDING_GEOSET_HIGH_DETAIL) |
                   (chunk->FlagTest(CHUNK_FLAG_HIGH_DETAIL) ? CHUNK_FLAG_PENDING_GEOSET_HIGH_DETAIL : 0);
}

void ChunkSetPendingMaterial(TerrainChunk* chunk, HandleRec* material) {
    SetHandle(chunk, CHUNK_MATERIAL_PENDING, material);
    chunk->flags = (chunk->flags & ~CHUNK_FLAG_PENDING_MATERIAL_HIGH_DETAIL) |
                   (chunk->FlagTest(CHUNK_FLAG_HIGH_DETAIL) ? CHUNK_FLAG_PENDING_MATERIAL_HIGH_DETAIL : 0);
}

void ChunkSetLightTexture(TerrainChunk* chunk, HandleRec* texture) {
    SetHandle(chunk, CHUNK_LIGHT_TEXTURE, texture);
}

void ChunkReleaseGraphics(TerrainChunk* chunk) {
    for (HandleRec*& handle : chunk->graphics) {
        HandleCloseOptional(handle);
        handle = nullptr;
    }
    MemFree(chunk->pendingIndices);
    chunk->pendingIndices = nullptr;
    chunk->pendingIndexCount = chunk->pendingUsedVertices = 0;
    ChainClear(&chunk->boxA.chain);
    ChainClear(&chunk->boxB.chain);
    for (TrnEdgeList& edge : chunk->edges)
        EdgeListClear(&edge);
    chunk->flags |= CHUNK_FLAG_DESTROYED;
}
