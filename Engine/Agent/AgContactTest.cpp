// What moving agents meet: other agents on open ground (arrival at touching discs, team
// spacing, agents that are invisible or not solid), and the obstacles of a loaded path
// component (detours, stops at a target inside an obstacle, the detour limit).

#include "Engine/Agent/AgContact.h"

#include "Base/Rtl/Prop.h"
#include "Engine/Agent/AgTestWorld.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Path/PathObstacle.h"
#include "Engine/Map/Path/PathTestPlans.h"
#include "Engine/Map/Services/MsChunk.h"

#include <gtest/gtest.h>
#include <math.h>

namespace {

class AgContact : public AgTestWorld {
protected:
    ~AgContact() override {
        AgentDestroyAll(true);
        PropSetSlot(PROP_SLOT_MAP, nullptr);
    }
    CAgent* Solid(uint32_t agent, float x, float y, uint32_t flags = AGENT_FLAG_SOLID, uint32_t team = 0,
                  float teamRadius = 5) {
        AgentCreateInfo info = Standing(agent, x, y);
        info.flags = flags;
        info.teamToken = team;
        info.teamRadius = teamRadius;
        IAgentCreate(info);
        return Copy(agent);
    }
    // Runs the client world in 10 ms steps until pred holds (at most limit ms).
    template <typename F>
    static bool RunUntil(F&& pred, uint32_t limit = 60000) {
        for (uint32_t t = 0; t < limit; t += 10) {
            if (pred())
                return true;
            Step(WORLD_CLIENT, 10);
        }
        return pred();
    }
    static Vec2 Point(CAgent* record) { return record->GetCurrentPoint(record->Now()).position; }

    // A ground plane over 0..4096 with the obstacles, made current as the map's path.
    void LoadObstacles(const std::vector<PathObstacle>& obstacles) {
        const RectF rect = {0, 0, 4096, 4096};
        PathObstacleGrid grid;
        PathObstacleGridBuild(&grid, rect, (unsigned)obstacles.size(), obstacles.data());
        TArray<uint8_t> body;
        PathObstacleGridWrite(&grid, &body);
        TestPathChunk plan = path_test::Ground({path_test::Box(0, 4096, 0, 4096)});
        const uint8_t* p = body.Ptr();
        plan.obstacles.width = MsGetU16(p);
        plan.obstacles.height = MsGetU16(p + 2);
        uint32_t count = MsGetU16(p + 4);
        p += 6;
        for (uint32_t c = 0; c < grid.cells.Count(); ++c, p += 3)
            plan.obstacles.cells.push_back({p[0], MsGetU16(p + 1)});
        for (uint32_t i = 0; i < count * 3; ++i, p += 4)
            plan.obstacles.entries.push_back(MsGetF32(p));
        m_path = path_test::Load(plan, rect);
        ASSERT_TRUE(m_path);
        m_map.path = m_path.get();
        PropSetSlot(PROP_SLOT_MAP, &m_map);
    }

    path_test::PathPtr m_path;
    MapObject m_map;
};

TEST_F(AgContact, CombinedRadiusFollowsDefinitionTeamAndTarget) {
    AgentRegisterDef(2, [](uint32_t, uint32_t, uint32_t, AgentNotifyFunc* func, void** user, float*, uint32_t*) {
        *func = [](const AgentNotice&) {};
        *user = nullptr;
    });
    CAgent* a = Solid(1, 1000, 1000, AGENT_FLAG_SOLID, 7, 5);
    CAgent* b = Solid(2, 2000, 1000, AGENT_FLAG_SOLID, 7, 8);
    AgentCreateInfo other = Standing(3, 3000, 1000);
    other.agentDef = 2;
    IAgentCreate(other);
    CAgent* c = Copy(3);
    EXPECT_FLOAT_EQ(sqrtf(AgentCombinedRadiusSq(a, b)), 10) << "team mates: twice the smaller team radius";
    EXPECT_FLOAT_EQ(sqrtf(AgentCombinedRadiusSq(a, c)), 20) << "other definitions: the bounding radii";
    a->targetAgent = 2;
    EXPECT_FLOAT_EQ(sqrtf(AgentCombinedRadiusSq(a, b)), 20 + AGENT_DEF_SPACING) << "a target keeps full spacing";
    EXPECT_FLOAT_EQ(sqrtf(AgentCombinedRadiusSq(b, a)), 20 + AGENT_DEF_SPACING);
    a->targetAgent = 0;
    b->m_teamToken = 8;
    EXPECT_FLOAT_EQ(sqrtf(AgentCombinedRadiusSq(a, b)), 20 + AGENT_DEF_SPACING) << "other teams";
}

TEST_F(AgContact, TimeToContactOfClosingDiscs) {
    EXPECT_FLOAT_EQ(AgentTimeToContact(100 * 100, 10 * 10, -10 * 100, 20 * 20), 8) << "80 units at 10 a second";
    EXPECT_TRUE(isinf(AgentTimeToContact(100 * 100, 0, 0, 20 * 20))) << "no relative motion";
    EXPECT_TRUE(isinf(AgentTimeToContact(100 * 100, 100, 1000, 20 * 20))) << "separating";
    EXPECT_TRUE(isinf(AgentTimeToContact(100 * 100, 100, 0, 20 * 20))) << "passing by";
    EXPECT_EQ(AgentTimeToContact(10 * 10, 100, -100, 20 * 20), 0) << "overlapping: contact now";
}

TEST_F(AgContact, AMoveToATargetAgentArrivesWhenTheDiscsTouch) {
    CAgent* a = Solid(1, 1000, 1000);
    Solid(2, 1500, 1000);
    a->m_moveToken = 9;
    a->MoveTo(At(1500, 1000), 2, (uint32_t)-1);
    ASSERT_TRUE(RunUntil([&] { return !a->IsMoving(); }));
    auto arrived = Take(AGENT_NOTIFY_MOVE_ARRIVED);
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].notice.otherAgent, 2u);
    EXPECT_EQ(arrived[0].notice.value, 9u);
    // Touching at 10 + 10 + the spacing, within an event slot of travel.
    EXPECT_NEAR(Point(a).x, 1500 - 20 - AGENT_DEF_SPACING, 4);
}

TEST_F(AgContact, TeamMatesComeCloserThanStrangers) {
    const struct {
        const char* what;
        uint32_t team;
        float contactDistance;
    } cases[] = {{"team mates", 7, 10}, {"strangers", 0, 20 + AGENT_DEF_SPACING}};
    for (const auto& c : cases) {
        CAgent* a = Solid(1, 1000, 1000, AGENT_FLAG_SOLID, c.team, 5);
        Solid(2, 1500, 1000, AGENT_FLAG_SOLID, c.team, 8);
        a->MoveTo(At(1500, 1000), 0, (uint32_t)-1);  // onto the other's centre: a stop at contact
        ASSERT_TRUE(RunUntil([&] { return !a->IsMoving(); })) << c.what;
        EXPECT_NEAR(Point(a).x, 1500 - c.contactDistance, 4) << c.what;
        EXPECT_EQ(Take(AGENT_NOTIFY_MOVE_STOPPED).size(), 1u) << c.what;
        AgentDestroyAll(true);
        m_seen.clear();
    }
}

TEST_F(AgContact, InvisibleAndNonSolidAgentsAreWalkedThrough) {
    const struct {
        const char* what;
        uint32_t mover, other;
    } cases[] = {
        {"an invisible one in the way", AGENT_FLAG_SOLID, AGENT_FLAG_SOLID | AGENT_FLAG_INVISIBLE},
        {"a mover that is not solid", 0, AGENT_FLAG_SOLID},
        {"nothing solid in the way", AGENT_FLAG_SOLID, 0},
    };
    for (const auto& c : cases) {
        CAgent* a = Solid(1, 1000, 1000, c.mover);
        Solid(2, 1200, 1000, c.other);
        a->MoveTo(At(1400, 1000), 0, (uint32_t)-1);
        ASSERT_TRUE(RunUntil([&] { return !a->IsMoving(); })) << c.what;
        EXPECT_EQ(Point(a).x, 1400) << c.what;
        EXPECT_EQ(Take(AGENT_NOTIFY_MOVE_ARRIVED).size(), 1u) << c.what;
        AgentDestroyAll(true);
        m_seen.clear();
    }
}

TEST_F(AgContact, DiscCellRectanglesStayWithinTheCellMap) {
    EXPECT_EQ(AgentDiscCellRect({1000, 1000}, 38), (AgentCellRect{0, 0, 1, 1}));
    EXPECT_EQ(AgentDiscCellRect({4000, 1000}, 100), (AgentCellRect{1, 0, 3, 1})) << "across a border";
    // A disc far wider than the map covers it all instead of overflowing the cell numbers.
    EXPECT_EQ(AgentDiscCellRect({1000, 1000}, 1e30f), (AgentCellRect{-128, -128, 127, 127}));
}

TEST_F(AgContact, ACellEventIsAtMostAMinuteAway) {
    AgentCreateInfo info = Standing(1, 1000, 1000);
    info.maxSpeed = 1;
    info.moveSpeed = 1;
    IAgentCreate(info);
    CAgent* a = Copy(1);
    a->MoveTo(At(9000, 1000), 0, (uint32_t)-1);
    EXPECT_EQ(a->m_timeCellEvent - a->Now(), 60000u);
}

TEST_F(AgContact, AnObstacleOnTheLineIsPassedByASideStep) {
    LoadObstacles({{1500, 1010, 50}});
    CAgent* a = Solid(1, 1000, 1000);
    a->MoveTo(At(2500, 1000), 0, (uint32_t)-1);
    ASSERT_TRUE(RunUntil([&] { return a->m_detourCount > 0; }));
    // Contact at 10 + 50 from the centre, which lies 10 off the line: a step of 60 + 10 - 10.
    Vec2 p = Point(a);
    EXPECT_NEAR(a->m_segmentPoint.position.x, p.x, 0.5f);
    EXPECT_NEAR(a->m_segmentPoint.position.y, 1000 - 60, 0.5f);
    ASSERT_TRUE(RunUntil([&] { return !a->IsMoving(); }));
    EXPECT_EQ(Point(a).x, 2500);
    EXPECT_EQ(Take(AGENT_NOTIFY_MOVE_STOPPED).size(), 0u);
    EXPECT_EQ(Take(AGENT_NOTIFY_MOVE_ARRIVED).size(), 1u);
}

TEST_F(AgContact, OutOfDetoursTheAgentStops) {
    LoadObstacles({{1500, 1010, 50}});
    CAgent* a = Solid(1, 1000, 1000);
    a->MoveTo(At(2500, 1000), 0, (uint32_t)-1);
    a->m_detourCount = 6;
    ASSERT_TRUE(RunUntil([&] { return !a->IsMoving(); }));
    EXPECT_NEAR(Point(a).x, 1500 - sqrtf(60 * 60 - 10 * 10), 4);
    EXPECT_EQ(Take(AGENT_NOTIFY_MOVE_STOPPED).size(), 1u);
}

TEST_F(AgContact, ATargetInsideAnObstacleStopsAtContactUnlessTheAgentDetoursThere) {
    for (uint32_t flags : {(uint32_t)AGENT_FLAG_SOLID, (uint32_t)(AGENT_FLAG_SOLID | AGENT_FLAG_DETOUR_AT_TARGET)}) {
        LoadObstacles({{1500, 1010, 50}});
        CAgent* a = Solid(1, 1000, 1000, flags);
        a->MoveTo(At(1480, 1000), 0, (uint32_t)-1);
        ASSERT_TRUE(RunUntil([&] { return !a->IsMoving(); })) << flags;
        bool detours = flags & AGENT_FLAG_DETOUR_AT_TARGET;
        EXPECT_NEAR(Point(a).x, detours ? 1480 : 1500 - sqrtf(60 * 60 - 10 * 10), 4) << flags;
        EXPECT_EQ(Take(AGENT_NOTIFY_MOVE_STOPPED).size(), detours ? 0u : 1u) << flags;
        AgentDestroyAll(true);
        m_seen.clear();
    }
}

}  // namespace
