// Projectiles: the flight plan over a terrain profile, the launch's refusals over the default
// map, and the landing with or without its impact sound.

#include "Client/AgentView/AvProj.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelPreload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <math.h>
#include <thread>

namespace {

constexpr uint32_t PROJ_MODEL_FILE = 0x6631;

AvProjectile Flight(Vec3 start, Vec3 end, float seconds, uint32_t flags = 0) {
    AvProjectile proj = {};
    proj.start = start;
    proj.end = end;
    proj.time = seconds;
    proj.flags = flags;
    return proj;
}

TEST(AvProjPlan, FlatGroundOverOneSecond) {
    AvProjectile proj = Flight({0, 0, 0}, {100, 0, 0}, 1);
    Vec3 profile[] = {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}};
    ASSERT_TRUE(AvProjPlan(&proj, profile, 3));
    EXPECT_FLOAT_EQ(proj.accel, 720);
    EXPECT_FLOAT_EQ(proj.lift, -720);
    EXPECT_FLOAT_EQ(proj.velocityX, 100);
    EXPECT_NEAR(proj.velocityY, 0, 1e-4);
    Vec3 half = AvProjPosition(&proj, 0.5f);
    EXPECT_FLOAT_EQ(half.x, 50);
    EXPECT_FLOAT_EQ(half.z, -180);
    EXPECT_NEAR(AvProjPosition(&proj, 1).z, 0, 1e-4) << "lands on the end";
    // Rising (z falls) at the start, falling at the end; the backwards flag turns it round.
    EXPECT_LT(AvProjForward(&proj, 0).z, 0);
    EXPECT_GT(AvProjForward(&proj, 1).z, 0);
    AvProjectile back = proj;
    back.flags = AV_PROJ_FLAG_BACKWARDS;
    EXPECT_FLOAT_EQ(AvProjForward(&back, 0).x, -AvProjForward(&proj, 0).x);
}

// Heights grow downwards: a point whose height lies above the arc (a smaller value) bends the
// arc through it, but only in flights longer than 0.25 s.
TEST(AvProjPlan, AHigherPointBendsLongerFlightsOnly) {
    for (float seconds : {1.0f, 0.25f}) {
        SCOPED_TRACE(seconds);
        AvProjectile proj = Flight({0, 0, 0}, {100, 0, 0}, seconds);
        Vec3 profile[] = {{0, 0, 0}, {50, 0, -400}, {100, 0, 0}};
        ASSERT_TRUE(AvProjPlan(&proj, profile, 3));
        if (seconds > 0.25f) {
            EXPECT_GT(proj.accel, 720);
            EXPECT_NEAR(AvProjPosition(&proj, 0.5f).z, -400, 0.01) << "through the point";
        } else {
            EXPECT_FLOAT_EQ(proj.accel, 720);
        }
    }
}

TEST(AvProjPlan, SteepPlansAreCappedOrRefused) {
    // A wall 4 units from the start: the bend wants far more than 7200 and gets 7200.
    AvProjectile capped = Flight({0, 0, 0}, {100, 0, 0}, 0.5f);
    Vec3 wall[] = {{0, 0, 0}, {4, 0, -3000}, {100, 0, 0}};
    ASSERT_TRUE(AvProjPlan(&capped, wall, 3));
    EXPECT_FLOAT_EQ(capped.accel, 7200);
    EXPECT_FLOAT_EQ(capped.lift, -3600);
    // The same wall in a flight of 1 s: v = -7200 is out of bounds.
    AvProjectile steep = Flight({0, 0, 0}, {100, 0, 0}, 1);
    Vec3 wall2[] = {{0, 0, 0}, {4, 0, -3000}, {100, 0, 0}};
    EXPECT_FALSE(AvProjPlan(&steep, wall2, 3));
    // A flight of 10 s needs v = -7200: refused.
    AvProjectile slow = Flight({0, 0, 0}, {100, 0, 0}, 10);
    Vec3 flat[] = {{0, 0, 0}, {100, 0, 0}};
    EXPECT_FALSE(AvProjPlan(&slow, flat, 2));
    // The end below the last profile point lands on the lower of the two.
    AvProjectile low = Flight({0, 0, 0}, {100, 0, -30}, 1);
    Vec3 ground[] = {{0, 0, 0}, {100, 0, 20}};
    ASSERT_TRUE(AvProjPlan(&low, ground, 2));
    EXPECT_NEAR(AvProjPosition(&low, 1).z, -30, 1e-3);
}

class AvProjTest : public AvTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AvTestWorld::SetUp());
        const TestModelGeometry boxes = ModelTestBoxes(1);
        TestModelSkeleton skeleton;
        ASSERT_TRUE(TestModelWriteArchive(PROJ_MODEL_FILE, 2, TestModelExpanded(&boxes, &skeleton)));
        m_file = PathOf(PROJ_MODEL_FILE);
        // The file's data read before the launches.
        for (int i = 0; i < 2000 && !ModelPreload(m_file.c_str()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(ModelPreload(m_file.c_str()));
    }
    bool Logged(const std::string& text) {
        for (const std::string& line : m_log.ReadErrors())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // One frame of the projectiles; the frame's handles closed as the drawing would.
    static void Frame(float dt) {
        TArray<HGrModel> models;
        AvProjUpdateAll(dt, &models);
        for (unsigned i = 0; i < models.Count(); ++i)
            HandleClose(models[i]);
    }
    std::u16string m_file;
};

TEST_F(AvProjTest, LaunchesNeedTwelveUnitsAndFiniteValues) {
    EXPECT_FALSE(AvProjLaunch(m_file.c_str(), {100, 100, 0}, {111, 100, 0}, 1, 0));
    AvProjectile* proj = AvProjLaunch(m_file.c_str(), {100, 100, 0}, {113, 100, 0}, 1, 0);
    ASSERT_TRUE(proj);
    EXPECT_EQ(AvProjGetCounts().active, 1u);
    EXPECT_FALSE(AvProjLaunch(m_file.c_str(), {100, 100, 0}, {100, 5200, 0}, 1, 0)) << "over 5000 units";
    EXPECT_FALSE(AvProjLaunch(m_file.c_str(), {100, 100, 0}, {200, 100, 0}, 0, 0));
    m_log.Read();
    struct Case {
        Vec3 start, end;
        float seconds;
    } bad[] = {
        {{100, NAN, 0}, {200, 100, 0}, 1},
        {{100, 100, 0}, {200, 100, INFINITY}, 1},
        {{100, 100, 0}, {200, 100, 0}, NAN},
        {{100, 100, 0}, {200, 100, 0}, INFINITY},
    };
    for (const Case& c : bad) {
        EXPECT_FALSE(AvProjLaunch(m_file.c_str(), c.start, c.end, c.seconds, 0));
        EXPECT_TRUE(Logged("Projectile refused"));
    }
    EXPECT_EQ(AvProjGetCounts().active, 1u);
}

TEST_F(AvProjTest, ALandingSoundsUnlessTheFrameRanASecondPast) {
    AvProjectile* soon = AvProjLaunch(m_file.c_str(), {100, 100, 0}, {300, 100, 0}, 1, 0);
    ASSERT_TRUE(soon);
    Frame(0.5f);
    EXPECT_FLOAT_EQ(soon->elapsed, 0.5f);
    unsigned impacts = AvProjGetCounts().impacts;
    Frame(0.6f);
    EXPECT_EQ(AvProjGetCounts().impacts, impacts + 1);
    EXPECT_EQ(AvProjGetCounts().active, 0u);

    AvProjectile* late = AvProjLaunch(m_file.c_str(), {100, 100, 0}, {300, 100, 0}, 1, 0);
    ASSERT_TRUE(late);
    EXPECT_EQ(late, soon) << "the retired record is reused";
    Frame(2.0f);
    EXPECT_EQ(AvProjGetCounts().impacts, impacts + 1) << "retired without the impact sound";
    EXPECT_EQ(AvProjGetCounts().active, 0u);
    EXPECT_EQ(AvProjGetCounts().spare, 1u);
}

TEST_F(AvProjTest, AnUnknownStreakClassGivesNoStreak) {
    AvProjectile* proj = AvProjLaunch(m_file.c_str(), {100, 100, 0}, {300, 100, 0}, 1, 0);
    ASSERT_TRUE(proj);
    m_log.Read();
    AvProjSetStreak(proj, 22);
    EXPECT_EQ(proj->streakClass, 0u);
    EXPECT_TRUE(Logged("streak class 22 unknown"));
    AvProjSetStreak(proj, 5);
    EXPECT_EQ(proj->streakClass, 5u);
}

}  // namespace
