#include "Engine/Map/Terrain/TerrainTaskMgr.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

namespace {

constexpr size_t TASK_BYTES[TASKS] = {
    sizeof(ITerrain::BuildTask), sizeof(ITerrain::PredecimateTask), sizeof(ITerrain::DecimateTask),
    sizeof(ITerrain::LightTask), sizeof(ITerrain::TextureTask),
};
constexpr const char* TASK_LABELS[TASKS] = {
    "ITerrain::BuildTask", "ITerrain::PredecimateTask", "ITerrain::DecimateTask",
    "ITerrain::LightTask", "ITerrain::TextureTask",
};

// The queue whose head has the smallest key wins; equal keys go to the lower kind.
void TaskPick(TaskMgr* mgr) {
    if (!mgr->taskCount) {
        mgr->currentKey = 0;
        return;
    }
    uint32_t bestTask = TASK_NONE, bestKey = 0xFFFFFFFF;
    for (uint32_t kind = 0; kind < TASKS; ++kind) {
        const TaskQueue& queue = mgr->m_queue[kind];
        if (queue.count && queue.headKey < bestKey) {
            bestTask = kind;
            bestKey = queue.headKey;
        }
    }
    ASSERT_MSG(bestTask != TASK_NONE, "bestTask != TASK_NONE");
    mgr->m_activeTask = bestTask;
    mgr->currentKey = bestKey;
}

// Moves on to the next kind with work of the current key, or picks afresh.
void TaskAdvance(TaskMgr* mgr) {
    ASSERT_MSG(mgr->m_activeTask < TASKS, "m_activeTask < TASKS");
    for (uint32_t kind = mgr->m_activeTask + 1; kind < TASKS; ++kind) {
        const TaskQueue& queue = mgr->m_queue[kind];
        if (queue.count && queue.headKey == mgr->currentKey) {
            mgr->m_activeTask = kind;
            return;
        }
    }
    mgr->m_activeTask = TASK_NONE;
    TaskPick(mgr);
}

void Append(TaskMgr* mgr, uint32_t taskType, TerrainTask* task, uint32_t key) {
    TaskQueue& queue = mgr->m_queue[taskType];
    task->key = key;
    task->next = nullptr;
    if (queue.tail)
        queue.tail->next = task;
    else
        queue.head = task, queue.headKey = key;
    queue.tail = task;
    ++queue.count;
    ++mgr->taskCount;
}

// Unlinks task (whose predecessor is prev, null for the head) and recycles it.
void Remove(TaskMgr* mgr, uint32_t taskType, TerrainTask* prev, TerrainTask* task) {
    TaskQueue& queue = mgr->m_queue[taskType];
    (prev ? prev->next : queue.head) = task->next;
    if (queue.tail == task)
        queue.tail = prev;
    PoolFree(&mgr->pools[taskType], task);
    --queue.count;
    --mgr->taskCount;
    queue.headKey = queue.head ? queue.head->key : 0;
}

// After the active queue lost records: keep its kind while its head still has the current key.
void AdvanceIfDone(TaskMgr* mgr, uint32_t taskType) {
    const TaskQueue& queue = mgr->m_queue[taskType];
    if (taskType == mgr->m_activeTask && (!queue.count || queue.headKey != mgr->currentKey))
        TaskAdvance(mgr);
}

}  // namespace

void TaskMgrInit(TaskMgr* mgr) {
    for (uint32_t kind = 0; kind < TASKS; ++kind) {
        mgr->m_queue[kind] = {};
        PoolInit(&mgr->pools[kind]);
    }
    mgr->currentKey = 0;
    mgr->m_activeTask = TASK_NONE;
    mgr->taskCount = 0;
}

void TaskMgrFree(TaskMgr* mgr) {
    for (uint32_t kind = 0; kind < TASKS; ++kind) {
        TaskQueue& queue = mgr->m_queue[kind];
        while (queue.head)
            Remove(mgr, kind, nullptr, queue.head);
        ASSERT_MSG(!queue.head, "!m_queue.Head()");
        PoolFreeAll(&mgr->pools[kind]);
    }
    mgr->m_activeTask = TASK_NONE;
    mgr->currentKey = 0;
}

void TaskAdd(TaskMgr* mgr, uint32_t taskType, uint32_t key, uint32_t x, uint32_t y) {
    switch (taskType) {
    case TASK_BUILD:
    case TASK_PREDECIMATE:
    case TASK_LIGHT:
    case TASK_TEXTURE:
        break;
    default:
        ASSERT_SWITCH(taskType);
    }
    auto* task = (ITerrain::ChunkTask*)PoolAlloc(&mgr->pools[taskType], TASK_BYTES[taskType], TASK_LABELS[taskType]);
    task->x = x;
    task->y = y;
    if (taskType == TASK_BUILD)
        ((ITerrain::BuildTask*)task)->phase = 0;
    if (taskType == TASK_TEXTURE) {
        ((ITerrain::TextureTask*)task)->phase = 0;
        ((ITerrain::TextureTask*)task)->step = 0;
    }
    Append(mgr, taskType, task, key);
}

void TaskAddDecimate(TaskMgr* mgr, uint32_t taskType, uint32_t key) {
    ASSERT_MSG(taskType == TASK_DECIMATE, "taskType == TASK_DECIMATE");
    auto* task = (ITerrain::DecimateTask*)PoolAlloc(&mgr->pools[taskType], TASK_BYTES[taskType], TASK_LABELS[taskType]);
    task->phase = 0;
    Append(mgr, taskType, task, key);
}

uint32_t TaskCurrentKey(TaskMgr* mgr) {
    if (mgr->m_activeTask == TASK_NONE && mgr->taskCount)
        TaskPick(mgr);
    return mgr->currentKey;
}

TerrainTask* TaskHead(TaskMgr* mgr, uint32_t taskType) {
    ASSERT(taskType < TASKS);
    return mgr->m_queue[taskType].head;
}

void TaskFinishHead(TaskMgr* mgr, uint32_t taskType) {
    ASSERT(taskType < TASKS);
    if (!mgr->m_queue[taskType].head)
        return;
    Remove(mgr, taskType, nullptr, mgr->m_queue[taskType].head);
    AdvanceIfDone(mgr, taskType);
}

void TaskRemoveForChunk(TaskMgr* mgr, uint32_t taskType, uint32_t x, uint32_t y) {
    ASSERT(taskType < TASKS && taskType != TASK_DECIMATE);
    TerrainTask* prev = nullptr;
    for (TerrainTask* task = mgr->m_queue[taskType].head; task;) {
        TerrainTask* next = task->next;
        auto* chunkTask = (ITerrain::ChunkTask*)task;
        if (chunkTask->x == x && chunkTask->y == y)
            Remove(mgr, taskType, prev, task);
        else
            prev = task;
        task = next;
    }
    AdvanceIfDone(mgr, taskType);
}
