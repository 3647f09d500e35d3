#include "Engine/Map/Terrain/TerrainChunkMgr.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

void ChunkMgrInit(ChunkMgr* mgr, const uint32_t chunkDims[2]) {
    mgr->m_gridDims[0] = chunkDims[0];
    mgr->m_gridDims[1] = chunkDims[1];
    mgr->records.SetCountZero(chunkDims[0] * chunkDims[1]);
    ChainBlocksInit(&mgr->chainBlocks);
}

void ChunkMgrFree(ChunkMgr* mgr) {
    for (unsigned i = 0; i < mgr->records.Count(); ++i)
        ASSERT(!mgr->records[i]);
    mgr->records.Clear();
    ChainBlocksDestroy(&mgr->chainBlocks);
}
