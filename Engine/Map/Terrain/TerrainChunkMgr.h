#pragma once
// The records of the chunks in the active window. A terrain starts with no record; the
// window's update fills them.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Terrain/TerrainChunkBox.h"

#include <stdint.h>

struct TerrainChunk;

struct ChunkMgr {
    TArray<TerrainChunk*> records;  // index x + y * m_gridDims[0]; null: no record
    uint32_t m_gridDims[2];
    TrnChainBlocks chainBlocks;  // the leaf chains of every record's box maps
};

void ChunkMgrInit(ChunkMgr* mgr, const uint32_t chunkDims[2]);
void ChunkMgrFree(ChunkMgr* mgr);
