#include "Engine/Map/Terrain/TerrainUpdate.h"

#include "Engine/Map/MapVis.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainLight.h"
#include "Engine/Map/Terrain/TerrainTexTask.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestTerrainLod.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

constexpr float CHUNK = 3072;

class TerrainUpdates : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        TestGrDeviceFixture::SetUp();
        t = TestTerrainShaped(TEST_SHAPE_NOISE, 16, 16);
        TerrainSetViewRadius(&t->update, 3 * CHUNK);  // radius 3, the least: a 7 x 7 window
    }
    void TearDown() override {
        TerrainDestroy(t);
        TerrainSetDetailLevel(1);
        TestGrDeviceFixture::TearDown();
    }
    // The centre of chunk (x, y), plus an offset east.
    void At(float cx, float cy, bool run = true) {
        const float camera[3] = {t->bounds.x0 + CHUNK * cx, t->bounds.y1 - CHUNK * cy, -500};
        const float vector[3] = {0, 0, 1};
        TerrainUpdate(t, camera, vector, run);
    }
    void Drain() {
        for (unsigned i = 0; i < 1000 && t->taskMgr.taskCount; ++i)
            TerrainFlush(&t->update, t);
        ASSERT_EQ(t->taskMgr.taskCount, 0u);
        // The loop that empties the queues installs the rest on its next pass.
        TerrainStepLoop(&t->update, t, 0);
    }
    TerrainChunk* Record(uint32_t x, uint32_t y) {
        const uint32_t coord[2] = {x, y};
        return ChunkLookup(&t->chunkMgr, coord);
    }
    std::set<std::pair<uint32_t, uint32_t>> Records() {
        std::set<std::pair<uint32_t, uint32_t>> out;
        for (uint32_t y = 0; y < t->chunkDims[1]; ++y)
            for (uint32_t x = 0; x < t->chunkDims[0]; ++x)
                if (Record(x, y))
                    out.insert({x, y});
        return out;
    }
    void ExpectWindow(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        const uint32_t* a = t->update.activeRect;
        EXPECT_EQ(a[0], x0);
        EXPECT_EQ(a[1], y0);
        EXPECT_EQ(a[2], x1);
        EXPECT_EQ(a[3], y1);
        std::set<std::pair<uint32_t, uint32_t>> want;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                want.insert({x, y});
        EXPECT_EQ(Records(), want);
    }
    Terrain* t = nullptr;
};

TEST_F(TerrainUpdates, AJumpRaisesOneAllowanceAndTheUrgencyDecaysAfter) {
    At(8.5f, 8.5f);
    Drain();
    struct Case {
        float dx;           // chunks east of the last position
        bool run;
        uint32_t urgency;   // after the camera bookkeeping
        int64_t allowance;  // of a step loop run after it (0: none ran)
    };
    const Case cases[] = {
        {2000 / CHUNK, false, 5000, 5000000},  // into the next chunk: tasks and the jump's allowance
        {10 / CHUNK, false, 3, 3000},          // the urgency carried over had decayed to 3
        {1.0f, false, 3, 3000},                // a chunk further in small steps is no jump
    };
    float x = 8.5f;
    for (const Case& c : cases) {
        if (c.dx >= 1) {
            // Walk it in steps below the jump distance.
            for (float done = 0; done < c.dx; done += 0.25f)
                At(x += 0.25f, 8.5f, c.run);
        } else {
            At(x += c.dx, 8.5f, c.run);
        }
        EXPECT_EQ(t->update.urgency, c.urgency) << "at " << x;
        TerrainStepLoop(&t->update, t, 0);
        EXPECT_EQ(TerrainLastAllowance(), c.allowance) << "at " << x;
        EXPECT_EQ(t->update.urgency, 3u);
        Drain();
    }
}

TEST_F(TerrainUpdates, TheWindowFollowsTheCameraChunk) {
    At(8.5f, 8.5f);
    ExpectWindow(5, 5, 12, 12);
    Drain();
    TerrainChunk* kept = Record(8, 8);
    ASSERT_TRUE(kept && ChunkIsBuilt(kept));
    // Half a chunk east is a new cell but the same chunk.
    At(8.9f, 8.5f);
    ExpectWindow(5, 5, 12, 12);
    At(9.5f, 8.5f);
    ExpectWindow(6, 5, 13, 12);
    EXPECT_EQ(Record(8, 8), kept);
    EXPECT_TRUE(ChunkIsBuilt(kept));
    Drain();
    for (uint32_t y = 5; y < 12; ++y)
        for (uint32_t x = 6; x < 13; ++x) {
            TerrainChunk* c = Record(x, y);
            ASSERT_TRUE(c && ChunkIsBuilt(c));
            EXPECT_FALSE(c->FlagTest(CHUNK_FLAG_UNTRIANGULATED));
        }
    // Windows at the terrain's corner are clipped; off the terrain there is none.
    At(0.5f, 0.5f);
    ExpectWindow(0, 0, 4, 4);
    At(-5, 0.5f);
    ExpectWindow(0, 0, 0, 0);
    Drain();
}

TEST_F(TerrainUpdates, ADetailLevelChangeTakesEffectAtTheNextChunkChange) {
    At(8.5f, 8.5f);
    Drain();
    TerrainSetDetailLevel(2);
    At(8.9f, 8.5f);  // a new cell in the same chunk
    ExpectWindow(5, 5, 12, 12);
    At(9.5f, 8.5f);
    ExpectWindow(3, 2, 16, 15);
    Drain();
    TerrainSetDetailLevel(1);
    At(8.5f, 8.5f);
    ExpectWindow(5, 5, 12, 12);
    Drain();
}

TEST_F(TerrainUpdates, HoldMovesTheWindowAndWaitingRunsTheHeldWork) {
    TerrainSetHold(t, false);
    At(8.5f, 8.5f);
    ExpectWindow(5, 5, 12, 12);
    EXPECT_GT(t->taskMgr.taskCount, 0u);
    TerrainChunk* c = Record(8, 8);
    EXPECT_FALSE(ChunkIsBuilt(c));
    TerrainFlush(&t->update, t);
    EXPECT_FALSE(ChunkIsBuilt(c));
    const uint32_t coord[2] = {8, 8};
    TerrainWaitChunk(&t->update, t, coord, 3);
    EXPECT_TRUE(ChunkIsBuilt(c));
    EXPECT_FALSE(c->FlagTest(CHUNK_FLAG_UNTRIANGULATED));
    EXPECT_TRUE(t->update.flags & UPDATE_FLAG_HOLD);
    TerrainSetHold(t, true);
    Drain();
}

TEST_F(TerrainUpdates, AChunkLeavingBetweenBuildPhasesLosesItsTaskAndRecord) {
    At(8.5f, 8.5f, false);
    // 1000 units: the first build's phase 0 (120) but not its phase 1 (970).
    TerrainStepLoop(&t->update, t, 1);
    TerrainChunk* first = Record(5, 5);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->FlagTest(CHUNK_FLAG_AWAITING_GEOMETRY));
    At(12.5f, 8.5f, false);  // the window's west columns 5 to 8 leave
    EXPECT_FALSE(Record(5, 5));
    EXPECT_GT(t->taskMgr.m_queue[TASK_BUILD].count, 0u);
    for (TerrainTask* task = t->taskMgr.m_queue[TASK_BUILD].head; task; task = task->next)
        EXPECT_GE(((ITerrain::ChunkTask*)task)->x, 9u);
    Drain();
    ExpectWindow(9, 5, 16, 12);
    EXPECT_TRUE(t->update.installList.Count() == 0);
}

TEST_F(TerrainUpdates, AnEmptyLoopInstallsWhatWaits) {
    At(8.5f, 8.5f);
    Drain();
    TerrainChunk* c = Record(8, 8);
    c->flags |= CHUNK_FLAG_AWAITING_INSTALL | CHUNK_FLAG_NEAR_PENDING;
    t->update.installList.Add({8, 8});
    // As a loop leaves it whose allowance ran out with the last task.
    t->update.lastKey = 0xFFFFFFFF;
    TerrainStepLoop(&t->update, t, 0);
    EXPECT_EQ(t->update.installList.Count(), 0u);
    EXPECT_FALSE(c->FlagTest(CHUNK_FLAG_AWAITING_INSTALL | CHUNK_FLAG_NEAR_PENDING));
    EXPECT_EQ(t->update.lastKey, 0u);
    EXPECT_EQ(t->taskMgr.taskCount, 0u);
}

TEST_F(TerrainUpdates, AGenerationIsInstalledAtOnePoint) {
    At(8.5f, 8.5f, false);
    unsigned loops = 0;
    for (; t->taskMgr.taskCount && loops < 10000; ++loops) {
        TerrainStepLoop(&t->update, t, 1);
        unsigned drawn = 0;
        for (uint32_t y = 5; y < 12; ++y)
            for (uint32_t x = 5; x < 12; ++x)
                drawn += Record(x, y)->triangleCount != 0;
        ASSERT_TRUE(drawn == 0 || drawn == 49) << "after loop " << loops << ": " << drawn;
    }
    EXPECT_GT(loops, 49u);  // the work spread over many small loops
    TerrainStepLoop(&t->update, t, 1);
    for (uint32_t y = 5; y < 12; ++y)
        for (uint32_t x = 5; x < 12; ++x)
            EXPECT_NE(Record(x, y)->triangleCount, 0u);
}

TEST_F(TerrainUpdates, BudgetLevelsAndTheirChecks) {
    const uint32_t want[MAP_TERRAIN_BUDGETS] = {3000, 5000, 5000000};
    for (unsigned level = 0; level < MAP_TERRAIN_BUDGETS; ++level) {
        TerrainSetBudget(t, level);
        EXPECT_EQ(t->update.levelBudget, want[level]);
    }
    EXPECT_DEATH(TerrainSetBudget(t, 3), "budget < MAP_TERRAIN_BUDGETS");
}

TEST_F(TerrainUpdates, RenderHandsOverTheVisibleBuiltChunks) {
    At(8.5f, 8.5f);
    Drain();
    TArray<HandleRec*> models;
    // Textured chunks hand over their models; the debug display adds its fences.
    MapVisSetAllVisible();
    TerrainRender(t, 0, &models);
    EXPECT_EQ(models.Count(), 49u);
    t->debugDisplay = 1;
    models.Trim(0);
    TerrainRender(t, 0, &models);
    EXPECT_EQ(models.Count(), 98u);
    EXPECT_GE(models.Capacity(), 98u);
    // Chunks the pass's grid does not show are left out: clear the camera chunk's column.
    uint32_t* rows = const_cast<uint32_t*>(MapVisGetLevel(0, 4, nullptr));
    const unsigned words = MapVisGetLevelWords(4);
    for (unsigned r = 0; r < 25; ++r)
        rows[r * words] &= ~(1u << 12);
    models.Trim(0);
    TerrainRender(t, 0, &models);
    EXPECT_EQ(models.Count(), 84u);
    t->debugDisplay = 0;
    models.Trim(0);
    TerrainRender(t, 0, &models);
    EXPECT_EQ(models.Count(), 42u);
    MapVisSetAllVisible();
}

TEST_F(TerrainUpdates, RebuildsAndRefreshesQueueTheirWork) {
    At(8.5f, 8.5f);
    Drain();
    // Darken chunk (8, 8)'s vertices; a light rebuild of it makes them again from the heights.
    SampleGrid<uint8_t>& light = t->mapMgr.intensity;
    SampleGrid<float>& h = t->mapMgr.heights;
    const uint32_t vx = 8 * 32 + 5, vy = 8 * 32 + 7;
    uint8_t lit = TerrainIntensity(SampleGridAt(h, vx, vy - 1), SampleGridAt(h, vx - 1, vy), SampleGridAt(h, vx, vy),
                                   SampleGridAt(h, vx + 1, vy), SampleGridAt(h, vx, vy + 1), t->texMgr.m_lightDir);
    for (uint32_t y = 8 * 32; y <= 9 * 32; ++y)
        for (uint32_t x = 8 * 32; x <= 9 * 32; ++x)
            SampleGridAt(light, x, y) = 0;
    const uint32_t one[4] = {8, 8, 9, 9};
    uint32_t generation = t->update.generation;
    TerrainRebuildRect(&t->update, t, one, TERRAIN_REFRESH_LIGHT);
    EXPECT_EQ(t->update.generation, generation + 1);
    EXPECT_EQ(t->taskMgr.m_queue[TASK_LIGHT].count, 1u);
    Drain();
    EXPECT_EQ(SampleGridAt(light, vx, vy), lit);
    EXPECT_GT(lit, 0);
    // A new light angle lights every built chunk again.
    TerrainTexSetLightAngle(&t->texMgr, t, 0.3f);
    EXPECT_EQ(t->taskMgr.m_queue[TASK_LIGHT].count, 49u);
    Drain();
    uint8_t low = TerrainIntensity(SampleGridAt(h, vx, vy - 1), SampleGridAt(h, vx - 1, vy), SampleGridAt(h, vx, vy),
                                   SampleGridAt(h, vx + 1, vy), SampleGridAt(h, vx, vy + 1), t->texMgr.m_lightDir);
    EXPECT_EQ(SampleGridAt(light, vx, vy), low);
    // A new material variant is textured at once.
    TerrainTexSetMaterialVariant(&t->texMgr, t, 1);
    EXPECT_EQ(t->taskMgr.taskCount, 0u);
    // A refresh of built chunks queues their build, predecimate and texture tasks and one decimate.
    const uint32_t two[4] = {7, 8, 9, 9};
    TerrainRefreshRect(&t->update, t, two, 0);
    EXPECT_EQ(t->taskMgr.m_queue[TASK_BUILD].count, 2u);
    EXPECT_EQ(t->taskMgr.m_queue[TASK_TEXTURE].count, 2u);
    EXPECT_EQ(t->taskMgr.m_queue[TASK_DECIMATE].count, 1u);
    // Refreshing again while they wait queues nothing more.
    TerrainRefreshRect(&t->update, t, two, 0);
    EXPECT_EQ(t->taskMgr.m_queue[TASK_BUILD].count, 2u);
    Drain();
    // A new texture quality rebuilds the whole window, flushed at once.
    // Installed with its model, or still waiting for its material.
    auto geosetOf = [&](TerrainChunk* c) {
        return c->graphics[CHUNK_GEOSET_PENDING] ? c->graphics[CHUNK_GEOSET_PENDING] : c->graphics[CHUNK_GEOSET];
    };
    HandleRec* geoset = geosetOf(Record(6, 6));
    ASSERT_TRUE(geoset);
    int32_t quality = TerrainGetPref(MAP_PREF_TEX_QUALITY);
    TerrainSetPref(MAP_PREF_TEX_QUALITY, quality == 1 ? 0 : 1);
    TerrainApplyPrefs(t);
    EXPECT_NE(geosetOf(Record(6, 6)), geoset);
    TerrainSetPref(MAP_PREF_TEX_QUALITY, (uint32_t)quality);
    TerrainApplyPrefs(t);
    Drain();
    for (uint32_t y = 5; y < 12; ++y)
        for (uint32_t x = 5; x < 12; ++x)
            EXPECT_FALSE(Record(x, y)->FlagTest(CHUNK_FLAG_BUILD_QUEUED | CHUNK_FLAG_AWAITING_INSTALL));
}

TEST_F(TerrainUpdates, AFlightLeavesOnlyTheWindowTriangulated) {
    for (float x = 0.5f; x < 15.5f; x += 0.2f) {
        At(x, 2 + x / 2);
        TerrainFlush(&t->update, t);
    }
    Drain();
    const uint32_t* a = t->update.activeRect;
    ExpectWindow(a[0], a[1], a[2], a[3]);
    EXPECT_EQ(a[2], 16u);
    for (uint32_t y = a[1]; y < a[3]; ++y)
        for (uint32_t x = a[0]; x < a[2]; ++x) {
            TerrainChunk* c = Record(x, y);
            EXPECT_TRUE(ChunkIsBuilt(c));
            EXPECT_FALSE(c->FlagTest(CHUNK_FLAG_UNTRIANGULATED | CHUNK_FLAG_AWAITING_INSTALL | CHUNK_FLAG_BUILD_QUEUED));
            EXPECT_NE(c->triangleCount, 0u);
        }
}

}  // namespace

// Chunks that are not high-detail get their composed low-resolution texture in a material,
// and with their geometry a model; no chunk image is left under construction.
TEST_F(TerrainUpdates, TexturedChunksGetAMaterialAndAModel) {
    At(8.5f, 8.5f);
    Drain();
    for (uint32_t y = 5; y < 12; ++y)
        for (uint32_t x = 5; x < 12; ++x) {
            TerrainChunk* c = Record(x, y);
            ASSERT_FALSE(c->FlagTest(CHUNK_FLAG_HIGH_DETAIL));
            EXPECT_TRUE(c->graphics[CHUNK_MATERIAL]) << x << "," << y;
            EXPECT_TRUE(c->graphics[CHUNK_MODEL]) << x << "," << y;
            EXPECT_FALSE(c->FlagTest(CHUNK_FLAG_TEXTURING));
        }
    EXPECT_FALSE(t->texMgr.m_loResBuffer);
}

// Texture level 3 composes its one level in one step and derives the rest; the generator is
// reseeded per level, so level 2's second image level matches level 3's first cell for cell.
TEST_F(TerrainUpdates, LowTextureLevelsShareTheirVariants) {
    At(8.5f, 8.5f);
    Drain();
    TerrainChunk* c = Record(8, 8);
    std::vector<uint8_t> composed[2];
    for (int level : {3, 2}) {
        c->activeTextureLevel = level;
        ITerrain::TextureTask task{};
        task.phase = 3;
        int64_t allowance = 1 << 30;
        unsigned steps = 0;
        while (task.phase == 3 && steps < 100) {
            ASSERT_FALSE(TerrainTexLowBlendPass(t, c, &task, &allowance));
            ++steps;
        }
        EXPECT_EQ(steps, level == 3 ? 1u : 3u);
        ASSERT_EQ(task.phase, 4u);
        ASSERT_TRUE(t->texMgr.m_loResBuffer);
        unsigned k = (unsigned)(3 - level);
        composed[3 - level].assign((uint8_t*)t->texMgr.m_loResBuffer[k],
                                   (uint8_t*)t->texMgr.m_loResBuffer[k] + 32 * 32 * 8);
        int64_t little = 264;
        EXPECT_TRUE(TerrainTexHighBlendPass(t, c, &task, &little));
        EXPECT_EQ(little, 264);
        ASSERT_FALSE(TerrainTexHighBlendPass(t, c, &task, &allowance));
        EXPECT_EQ(task.phase, 5u);
        bool done = false;
        ASSERT_FALSE(TerrainTexFinishPass(t, c, &task, &allowance, &done));
        EXPECT_TRUE(done);
        EXPECT_FALSE(t->texMgr.m_loResBuffer);
    }
    EXPECT_EQ(composed[0], composed[1]);
}
