// Ground flags planted, replaced and cleared by number, their ghosts' end, flag numbers out of
// range and the disabled interface; timed decals fading and scaling on their class's
// timetable, and their list emptied as their lives end.

#include "Client/AgentView/AvDecal.h"
#include "Client/AgentView/AvFlag.h"
#include "Client/AgentView/AvGhost.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Client/AgentView/avmap.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Map/Overlay/MapOverlay.h"

#include <gtest/gtest.h>

namespace {

class AvFlagDecalTest : public AvTestWorld {
protected:
    static PathPosition At(float x, float y, uint32_t plane = 0) { return PathPosition{{x, y}, plane, nullptr}; }
    bool Logged(const std::string& text) {
        for (const std::string& line : m_log.ReadErrors())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(AvFlagDecalTest, AFlagGrowsTheArrayAndStandsOnTheGround) {
    AvFlagSet(5, At(100, 200));
    ASSERT_EQ(IAvFlagGetSlots(), 6u);
    for (uint32_t n = 0; n < 5; ++n)
        EXPECT_EQ(IAvFlagGet(n), nullptr) << n;
    AvGhost* ghost = IAvFlagGet(5);
    ASSERT_TRUE(ghost);
    Vec3 at = AvGhostGetPosition(ghost);
    EXPECT_FLOAT_EQ(at.x, 100);
    EXPECT_FLOAT_EQ(at.y, 200);
    EXPECT_FLOAT_EQ(at.z, AvMapGroundPoint({100, 200}, 0).z);
    EXPECT_EQ(AvGhostGetActiveCount(), 1u);
}

TEST_F(AvFlagDecalTest, APlantedFlagIsReplacedAndClearedByItsNumber) {
    AvFlagSet(2, At(10, 10));
    AvFlagSet(3, At(20, 20));
    AvFlagSet(2, At(300, 400));
    EXPECT_EQ(AvGhostGetActiveCount(), 2u) << "the old flag 2 went";
    ASSERT_TRUE(IAvFlagGet(2));
    EXPECT_FLOAT_EQ(AvGhostGetPosition(IAvFlagGet(2)).x, 300);
    EXPECT_FLOAT_EQ(AvGhostGetPosition(IAvFlagGet(3)).x, 20);
    // Clearing flag 7 with four slots does nothing.
    AvFlagClear(7);
    EXPECT_EQ(IAvFlagGetSlots(), 4u);
    EXPECT_EQ(AvGhostGetActiveCount(), 2u);
    AvFlagClear(2);
    EXPECT_EQ(IAvFlagGet(2), nullptr);
    EXPECT_TRUE(IAvFlagGet(3));
    EXPECT_EQ(AvGhostGetActiveCount(), 1u);
    AvFlagClear(2);  // again: nothing
    EXPECT_EQ(AvGhostGetActiveCount(), 1u);
}

// Flag numbers may come from the server: 8 and more are logged and dropped.
TEST_F(AvFlagDecalTest, FlagNumbersPastTheFlagsAreLoggedAndDropped) {
    for (uint32_t n : {8u, 9u, 0xFFFFFFFFu}) {
        AvFlagSet(n, At(10, 10));
        EXPECT_TRUE(Logged("Ground flag")) << n;
    }
    EXPECT_EQ(IAvFlagGetSlots(), 0u);
    EXPECT_EQ(AvGhostGetActiveCount(), 0u);
    AvFlagClear(8);
    AvFlagSet(7, At(NAN, 10));
    EXPECT_EQ(AvGhostGetActiveCount(), 0u);
}

TEST_F(AvFlagDecalTest, TheDisabledInterfaceClearsAFlagButPlantsNone) {
    AvFlagSet(1, At(10, 10));
    AvManagerDisableDraw();
    AvFlagSet(1, At(50, 50));
    AvFlagSet(4, At(50, 50));
    AvManagerEnableDraw();
    EXPECT_EQ(IAvFlagGet(1), nullptr);
    EXPECT_EQ(IAvFlagGetSlots(), 2u);
    EXPECT_EQ(AvGhostGetActiveCount(), 0u);
}

// A flag's ghost that ends empties its slot; the others keep their numbers.
TEST_F(AvFlagDecalTest, AnEndedFlagGhostEmptiesOnlyItsSlot) {
    AvFlagSet(0, At(10, 10));
    AvFlagSet(1, At(50, 50));
    AvFlagSet(2, At(90, 90));
    AvFlagOnGhostEnd(IAvFlagGet(1));
    EXPECT_TRUE(IAvFlagGet(0));
    EXPECT_EQ(IAvFlagGet(1), nullptr);
    EXPECT_TRUE(IAvFlagGet(2));
    // The callback of a ghost that is no flag's is the program's own mistake.
    int other = 0;
    EXPECT_DEATH(AvFlagOnGhostEnd(reinterpret_cast<AvGhost*>(&other)), "index != count");
}

class AvDecalTest : public AvFlagDecalTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AvFlagDecalTest::SetUp());
        m_texture = GrBuildColorTexture(0xFF806040);
    }
    void TearDown() override {
        AvDecalShutdown();
        HandleClose(m_texture);
        AvFlagDecalTest::TearDown();
    }
    HMapOverlay Add(uint32_t decalClass) {
        HMapOverlay overlay = MapOverlayCreate(40, 1, &m_texture, nullptr);
        MapOverlayUpdate(overlay, At(0, 0), 1, 0);
        AvDecalAdd(decalClass, overlay);
        return overlay;
    }
    static uint32_t Opacity(HMapOverlay overlay) { return MapOverlayGet(overlay)->color >> 24; }
    static bool Shown(HMapOverlay overlay) { return !(MapOverlayGet(overlay)->flags & MAP_OVERLAY_HIDDEN); }
    HGrTexture m_texture = nullptr;
};

TEST_F(AvDecalTest, DecalsFollowTheirClassesTimetable) {
    struct Step {
        float age;
        uint32_t opacity;
        bool shown;
    };
    struct Case {
        uint32_t decalClass;
        std::vector<Step> steps;
        float lifetime;
    } cases[] = {
        // Class 0: fades in over a second, out from 160 s to 180 s.
        {0, {{0.25f, 64, true}, {0.5f, 128, true}, {2, 255, true}, {170, 128, true}, {179, 13, true}}, 180},
        // Class 1: at its ceiling at once, out from 20 s to 30 s.
        {1, {{0.1f, 128, true}, {19, 128, true}, {25, 64, true}, {29.5f, 6, true}}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decalClass);
        HMapOverlay overlay = Add(c.decalClass);
        EXPECT_FALSE(Shown(overlay)) << "hidden until its show time";
        float age = 0;
        for (const Step& s : c.steps) {
            AvDecalTick(s.age - age);
            age = s.age;
            EXPECT_EQ(Opacity(overlay), s.opacity) << "at " << s.age << " s";
            EXPECT_EQ(Shown(overlay), s.shown) << "at " << s.age << " s";
            EXPECT_FLOAT_EQ(MapOverlayGet(overlay)->inverseScale, 1);
        }
        EXPECT_EQ(AvDecalCount(), 1u);
        AvDecalTick(c.lifetime - age + 0.01f);
        EXPECT_EQ(AvDecalCount(), 0u) << "closed past its lifetime";
    }
}

// Several decals: those whose lives end go, the last taking the place of each, and all are
// still ticked in that pass.
TEST_F(AvDecalTest, EndedDecalsLeaveTheListAndTheRestAreStillTicked) {
    Add(1);
    AvDecalTick(25);
    HMapOverlay younger = Add(0);
    HMapOverlay young = Add(1);
    EXPECT_EQ(AvDecalCount(), 3u);
    AvDecalTick(6);  // the first ends at 31 s
    EXPECT_EQ(AvDecalCount(), 2u);
    EXPECT_EQ(Opacity(young), 128u);
    EXPECT_EQ(Opacity(younger), 255u);
    AvDecalTick(0.5f);
    EXPECT_EQ(AvDecalCount(), 2u);
    // A class the table does not hold closes its overlay at once; an empty list ticks.
    HMapOverlay stray = MapOverlayCreate(40, 1, &m_texture, nullptr);
    AvDecalAdd(2, stray);
    EXPECT_TRUE(Logged("Decal of class 2"));
    EXPECT_EQ(AvDecalCount(), 2u);
    AvDecalShutdown();
    EXPECT_EQ(AvDecalCount(), 0u);
    AvDecalTick(1);
    EXPECT_EQ(AvDecalGetClass(2), nullptr);
    EXPECT_EQ(AvDecalGetClass(1)->opacity, 128u);
}

}  // namespace
