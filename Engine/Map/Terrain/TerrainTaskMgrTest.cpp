#include "Engine/Map/Terrain/TerrainTaskMgr.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct TaskFixture : ::testing::Test {
    TaskMgr mgr;
    void SetUp() override { TaskMgrInit(&mgr); }
    void TearDown() override { TaskMgrFree(&mgr); }

    // The kind and key the scheduler runs now.
    std::pair<uint32_t, uint32_t> Now() {
        uint32_t key = TaskCurrentKey(&mgr);
        return {mgr.m_activeTask, key};
    }
};

using Picked = std::pair<uint32_t, uint32_t>;

TEST_F(TaskFixture, EmptyQueuesGiveKeyZeroAndNoKind) {
    EXPECT_EQ(Now(), Picked(TASK_NONE, 0));
}

TEST_F(TaskFixture, SmallestKeyRunsFirstThenKindOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> queued;  // kind, key
        std::vector<Picked> order;
    } cases[] = {
        {"decimate of key 2 before build of key 3", {{TASK_BUILD, 3}, {TASK_DECIMATE, 2}},
         {{TASK_DECIMATE, 2}, {TASK_BUILD, 3}}},
        {"build before light at one key", {{TASK_LIGHT, 5}, {TASK_BUILD, 5}}, {{TASK_BUILD, 5}, {TASK_LIGHT, 5}}},
        {"a whole generation in kind order",
         {{TASK_TEXTURE, 1}, {TASK_DECIMATE, 1}, {TASK_PREDECIMATE, 1}, {TASK_BUILD, 1}, {TASK_BUILD, 2}},
         {{TASK_BUILD, 1}, {TASK_PREDECIMATE, 1}, {TASK_DECIMATE, 1}, {TASK_TEXTURE, 1}, {TASK_BUILD, 2}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TaskMgrInit(&mgr);
        for (auto [kind, key] : c.queued)
            kind == TASK_DECIMATE ? TaskAddDecimate(&mgr, kind, key) : TaskAdd(&mgr, kind, key, 0, 0);
        EXPECT_EQ(mgr.m_activeTask, TASK_NONE);  // adding never picks
        for (const Picked& want : c.order) {
            EXPECT_EQ(Now(), want);
            TaskFinishHead(&mgr, mgr.m_activeTask);
        }
        EXPECT_EQ(mgr.taskCount, 0u);
        EXPECT_EQ(Now(), Picked(TASK_NONE, 0));
        TaskMgrFree(&mgr);
    }
}

TEST_F(TaskFixture, ActiveKindStaysForAnEqualKey) {
    TaskAdd(&mgr, TASK_PREDECIMATE, 4, 0, 0);
    TaskAdd(&mgr, TASK_PREDECIMATE, 4, 1, 0);
    TaskAdd(&mgr, TASK_BUILD, 4, 2, 0);  // a lower kind queued meanwhile does not take over
    EXPECT_EQ(Now(), Picked(TASK_BUILD, 4));
    TaskFinishHead(&mgr, TASK_BUILD);
    EXPECT_EQ(Now(), Picked(TASK_PREDECIMATE, 4));
    TaskAdd(&mgr, TASK_BUILD, 4, 3, 0);
    TaskFinishHead(&mgr, TASK_PREDECIMATE);
    EXPECT_EQ(Now(), Picked(TASK_PREDECIMATE, 4));
    EXPECT_EQ(((ITerrain::ChunkTask*)TaskHead(&mgr, TASK_PREDECIMATE))->x, 1u);
    TaskFinishHead(&mgr, TASK_PREDECIMATE);
    // Advancing looks only past the active kind, so the late build waits for a fresh pick.
    EXPECT_EQ(Now(), Picked(TASK_BUILD, 4));
}

TEST_F(TaskFixture, RemovingAChunksTasksKeepsTheOthersInOrder) {
    TaskAdd(&mgr, TASK_BUILD, 1, 5, 5);
    TaskAdd(&mgr, TASK_BUILD, 1, 6, 5);
    TaskAdd(&mgr, TASK_BUILD, 1, 5, 5);
    TaskAdd(&mgr, TASK_BUILD, 2, 7, 5);
    TaskAdd(&mgr, TASK_TEXTURE, 1, 5, 5);
    EXPECT_EQ(Now(), Picked(TASK_BUILD, 1));
    ((ITerrain::BuildTask*)TaskHead(&mgr, TASK_BUILD))->phase = 1;  // waiting between its phases

    TaskRemoveForChunk(&mgr, TASK_BUILD, 5, 5);
    EXPECT_EQ(mgr.m_queue[TASK_BUILD].count, 2u);
    EXPECT_EQ(mgr.taskCount, 3u);
    auto* head = (ITerrain::BuildTask*)TaskHead(&mgr, TASK_BUILD);
    EXPECT_EQ(head->x, 6u);
    EXPECT_EQ(head->phase, 0u);
    EXPECT_EQ(mgr.m_queue[TASK_BUILD].headKey, 1u);
    EXPECT_EQ(Now(), Picked(TASK_BUILD, 1));

    TaskRemoveForChunk(&mgr, TASK_BUILD, 6, 5);  // the head key is now 2: key 1's texture goes next
    EXPECT_EQ(Now(), Picked(TASK_TEXTURE, 1));
    TaskRemoveForChunk(&mgr, TASK_TEXTURE, 5, 5);
    EXPECT_EQ(Now(), Picked(TASK_BUILD, 2));
    TaskRemoveForChunk(&mgr, TASK_BUILD, 7, 5);
    EXPECT_EQ(mgr.m_queue[TASK_BUILD].tail, nullptr);
    EXPECT_EQ(Now(), Picked(TASK_NONE, 0));

    // The queue still appends properly after its tail was removed.
    TaskAdd(&mgr, TASK_BUILD, 3, 1, 1);
    TaskAdd(&mgr, TASK_BUILD, 3, 2, 1);
    EXPECT_EQ(mgr.m_queue[TASK_BUILD].count, 2u);
    EXPECT_EQ(((ITerrain::ChunkTask*)mgr.m_queue[TASK_BUILD].tail)->x, 2u);
}

TEST_F(TaskFixture, NewRecordsStartAtPhaseZero) {
    TaskAdd(&mgr, TASK_TEXTURE, 1, 2, 3);
    auto* texture = (ITerrain::TextureTask*)TaskHead(&mgr, TASK_TEXTURE);
    EXPECT_EQ(texture->phase, 0u);
    EXPECT_EQ(texture->step, 0u);
    EXPECT_EQ(texture->x, 2u);
    EXPECT_EQ(texture->y, 3u);
    texture->phase = 4;
    TaskFinishHead(&mgr, TASK_TEXTURE);
    TaskAdd(&mgr, TASK_TEXTURE, 1, 2, 3);  // the recycled record is filled afresh
    EXPECT_EQ(((ITerrain::TextureTask*)TaskHead(&mgr, TASK_TEXTURE))->phase, 0u);
    TaskAddDecimate(&mgr, TASK_DECIMATE, 1);
    EXPECT_EQ(((ITerrain::DecimateTask*)TaskHead(&mgr, TASK_DECIMATE))->phase, 0u);
}

TEST_F(TaskFixture, WrongKindsStop) {
    TaskAdd(&mgr, TASK_BUILD, 0xFFFFFFFF, 0, 0);  // the pick starts from this key, so it never wins
    EXPECT_DEATH(TaskCurrentKey(&mgr), "bestTask != TASK_NONE");
    EXPECT_DEATH(TaskAdd(&mgr, TASK_DECIMATE, 1, 0, 0), "No valid case for switch variable 'taskType'");
    EXPECT_DEATH(TaskAddDecimate(&mgr, TASK_BUILD, 1), "taskType == TASK_DECIMATE");
}

TEST_F(TaskFixture, FreeReleasesQueuedRecords) {
    for (uint32_t i = 0; i < 100; ++i)
        TaskAdd(&mgr, TASK_LIGHT, i, i, 0);
    TaskMgrFree(&mgr);
    EXPECT_EQ(mgr.taskCount, 0u);
    EXPECT_EQ(mgr.m_queue[TASK_LIGHT].head, nullptr);
    TaskMgrInit(&mgr);
}

}  // namespace
