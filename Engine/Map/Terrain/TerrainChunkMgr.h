#pragma once
// The records of the chunks in the active window and the terrain's five task queues. A
// terrain starts with no record and no task; the window's update fills them.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Terrain/TerrainChunkBox.h"

#include <stdint.h>

struct TerrainChunk;

struct ChunkMgr {
    TArray<TerrainChunk*> records;  // index x + y * m_gridDims[0]; null: no record
    uint32_t m_gridDims[2];
    TrnChainBlocks chainBlocks;  // the leaf chains of every record's box maps
};

enum : unsigned {
    TASK_BUILD,
    TASK_PREDECIMATE,
    TASK_DECIMATE,
    TASK_LIGHT,
    TASK_TEXTURE,
    TASK_KINDS,
};

struct TerrainTask;

struct TaskMgr {
    TArray<TerrainTask*> queues[TASK_KINDS];
};

void ChunkMgrInit(ChunkMgr* mgr, const uint32_t chunkDims[2]);
void ChunkMgrDestroy(ChunkMgr* mgr);
void TaskMgrInit(TaskMgr* mgr);
void TaskMgrDestroy(TaskMgr* mgr);
