#pragma once
// The terrain's five task queues and the scheduler that picks the next task. A task's key
// is the update generation it was queued in; all tasks of one key run in kind order before
// a newer key starts. Task records come from one pool per kind and are recycled.

#include "Base/Rtl/Pool.h"

#include <stdint.h>

enum : uint32_t {
    TASK_BUILD,
    TASK_PREDECIMATE,
    TASK_DECIMATE,
    TASK_LIGHT,
    TASK_TEXTURE,
    TASKS,
    TASK_NONE = TASKS,
};

struct TerrainTask {
    uint32_t key;
    TerrainTask* next;  // queue link
};

namespace ITerrain {
struct ChunkTask : TerrainTask {
    uint32_t x, y;  // the chunk the task works on
};
struct BuildTask : ChunkTask {
    uint32_t phase;
};
struct PredecimateTask : ChunkTask {};
struct DecimateTask : TerrainTask {
    uint32_t phase;
};
struct LightTask : ChunkTask {};
struct TextureTask : ChunkTask {
    uint32_t phase;
    uint32_t step;  // texturing's own position inside a phase
};
}  // namespace ITerrain

struct TaskQueue {
    TerrainTask* head;
    TerrainTask* tail;
    uint32_t count;
    uint32_t headKey;  // key of the head, 0 when empty
};

struct TaskMgr {
    TaskQueue m_queue[TASKS];
    Pool pools[TASKS];
    uint32_t currentKey;
    uint32_t m_activeTask;  // kind being run, TASK_NONE when none
    uint32_t taskCount;     // records in all queues
};

void TaskMgrInit(TaskMgr* mgr);
// Frees every queued record and the pools.
void TaskMgrFree(TaskMgr* mgr);

// Queues a build, predecimate, light or texture task for chunk (x, y).
void TaskAdd(TaskMgr* mgr, uint32_t taskType, uint32_t key, uint32_t x, uint32_t y);
void TaskAddDecimate(TaskMgr* mgr, uint32_t taskType, uint32_t key);
// The key of the work to run now; picks the next kind when none is active.
uint32_t TaskCurrentKey(TaskMgr* mgr);
TerrainTask* TaskHead(TaskMgr* mgr, uint32_t taskType);
void TaskFinishHead(TaskMgr* mgr, uint32_t taskType);
void TaskRemoveForChunk(TaskMgr* mgr, uint32_t taskType, uint32_t x, uint32_t y);
