// Streaks over the real model system and graphics objects: the segment rate, the spacing of
// several segments in one frame, the ribbon through a model without streak points, the fade,
// and a handle keeping a finished streak.

#include "Client/AgentView/AvStreak.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Client/Const/Programmer/ConstStreak.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelTime.h"

#include <gtest/gtest.h>

#include <math.h>

namespace {

constexpr uint32_t STREAK_MODEL_FILE = 0x6641;
// 128 segments of 0.2 s from alpha 192.
constexpr uint32_t CLASS_6 = 6;

class AvStreakTest : public AvTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AvTestWorld::SetUp());
        const TestModelGeometry boxes = ModelTestBoxes(1);
        TestModelSkeleton skeleton;
        ASSERT_TRUE(TestModelWriteArchive(STREAK_MODEL_FILE, 2, TestModelExpanded(&boxes, &skeleton)));
        m_model = ModelCreate(PathOf(STREAK_MODEL_FILE).c_str(), {100, 200, 50}, 0, nullptr);
        ASSERT_TRUE(m_model);
    }
    void TearDown() override {
        AvStreakShutdown();
        if (m_model)
            HandleClose(m_model);
        AvTestWorld::TearDown();
    }
    // The one streak the module holds, through a kept handle.
    CStreak* Make(float seconds, HStreak* handle) {
        *handle = AvStreakCreate(CLASS_6, m_model, seconds, false, true);
        return *handle ? AvStreakGet(*handle) : nullptr;
    }
    bool Update(float dt) {
        TArray<HGrModel> models;
        bool added = AvStreakUpdateAll(dt, &models);
        EXPECT_EQ(added, models.Count() > 0);
        for (unsigned i = 0; i < models.Count(); ++i)
            HandleClose(models[i]);
        return added;
    }
    bool Logged(const std::string& text) {
        for (const std::string& line : m_log.ReadErrors())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    HModel m_model = nullptr;
};

TEST_F(AvStreakTest, SegmentsComeAtTheClassRateUntilTheDuration) {
    HStreak handle;
    CStreak* streak = Make(0.5f, &handle);
    ASSERT_TRUE(streak);
    EXPECT_FLOAT_EQ(streak->m_createRate, 256);
    EXPECT_FLOAT_EQ(streak->m_fadeRate, 960);
    const uint32_t expected[] = {25, 51, 76, 102, 128, 128};
    for (uint32_t created : expected) {
        EXPECT_TRUE(Update(0.1f)) << "the model is drawn";
        EXPECT_EQ(streak->m_created, created);
    }
    // The last segments, at 192 after 0.5 s, fade out in two more frames.
    EXPECT_FALSE(Update(0.1f));
    EXPECT_EQ(AvStreakCount(), 0u);
    // Faded slots are reused: the set never holds more than the live segments need.
    EXPECT_LE(streak->m_vertices.Count(), 60u * AV_STREAK_SEGMENT_VERTICES);
    HandleClose(handle);
}

// A model without streak points: its position's 10-unit vertical, the first segment starting at
// the start alpha and losing 96 in a 0.1 s frame.
TEST_F(AvStreakTest, AModelWithoutPointsStreaksItsVerticalAndFades) {
    HStreak handle;
    CStreak* streak = Make(128 / 35.0f, &handle);  // 35 segments a second
    ASSERT_TRUE(streak);
    EXPECT_FALSE(AvStreakCreate(CLASS_6, m_model, 1, false, false)) << "no points and no fallback";
    ModelSetPositionOnly(m_model, {130, 200, 50});
    Update(0.1f);
    ASSERT_EQ(streak->m_created, 3u);
    const AvStreakVertex* v = streak->m_vertices.Ptr();
    EXPECT_FLOAT_EQ(v[0].position.z, 55);
    EXPECT_FLOAT_EQ(v[1].position.z, 45);
    EXPECT_FLOAT_EQ(v[0].position.x, 100);
    EXPECT_EQ(v[0].colour >> 24, 192u);
    // Three segments at t = 1/3, 2/3 and 1 of the curve from the still pair to the moved one:
    // with the previous pair the current one, x = 100 + 30 (h + t/2).
    const float ts[] = {1 / 3.0f, 2 / 3.0f, 1};
    for (unsigned i = 0; i < 3; ++i) {
        float t = ts[i], h = 0.75f * t * t - 0.25f * t * t * t;
        const AvStreakVertex* s = &v[i * AV_STREAK_SEGMENT_VERTICES];
        EXPECT_NEAR(s[2].position.x, 100 + 30 * (h + t / 2), 1e-3) << i;
        EXPECT_FLOAT_EQ(s[2].position.z, 45);
        EXPECT_FLOAT_EQ(s[5].position.z, 55);
        EXPECT_NEAR(s[2].u, (float)i * 0.1f + 0.1f, 1e-5);
        if (i) {
            EXPECT_FLOAT_EQ(s[0].position.x, v[(i - 1) * AV_STREAK_SEGMENT_VERTICES + 5].position.x) << "chained";
        }
    }
    Update(0.1f);
    EXPECT_EQ(streak->m_vertices[0].colour >> 24, 96u);
    HandleClose(handle);
}

TEST_F(AvStreakTest, AHandleKeepsAFinishedStreakUntilClosed) {
    HStreak handle;
    CStreak* streak = Make(0.1f, &handle);
    ASSERT_TRUE(streak);
    ASSERT_EQ(AvStreakCount(), 1u);
    for (int i = 0; i < 10; ++i)
        Update(0.1f);
    EXPECT_EQ(AvStreakCount(), 0u) << "faded away and off the list";
    EXPECT_EQ(AvStreakGet(handle), streak);
    EXPECT_EQ(streak->GetRefCount(), 1);
    HandleClose(handle);
    // Without a handle the list's reference alone keeps it.
    EXPECT_FALSE(AvStreakCreate(CLASS_6, m_model, 0.1f, true, true));
    EXPECT_EQ(AvStreakCount(), 1u);
    for (int i = 0; i < 10; ++i)
        Update(0.1f);
    EXPECT_EQ(AvStreakCount(), 0u);
}

TEST_F(AvStreakTest, OutsideClassesAndDurationsAreLogged) {
    m_log.Read();
    EXPECT_FALSE(AvStreakCreate(22, m_model, 1, false, true));
    EXPECT_TRUE(Logged("Streak class 22 unknown"));
    EXPECT_FALSE(AvStreakCreate(CLASS_6, m_model, 0, false, true));
    EXPECT_FALSE(AvStreakCreate(CLASS_6, nullptr, 1, false, true));
    HStreak handle = AvStreakCreate(CLASS_6, m_model, 90, false, true);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(Logged("Streak of 90 s clamped"));
    EXPECT_NEAR(AvStreakGet(handle)->m_createRate, 128 / 60.0f, 1e-4);
    HandleClose(handle);
}

}  // namespace
