#include "Engine/Agent/AgAgent.h"

#include "Engine/Agent/AgTestWorld.h"
#include "Tests/Support/TestSupport.h"

#include <math.h>

namespace {

constexpr float PI = 3.14159265358979f;

using AgAgentTest = AgTestWorld;

// Motion is exact at every millisecond: the end comes at floor(distance * 1000 / speed) (at
// least 1 ms), half-way lies the midpoint, and at the end the agent stands exactly on target.
TEST_F(AgAgentTest, MotionEndsOnTimeAndExactlyAtTheTarget) {
    struct Case {
        Vec2 target;
        float moveSpeed, maxSpeed;
        uint32_t duration;
        uint32_t midTime;
        Vec2 mid;
    } cases[] = {
        {{1010, 1000}, 0.5f, 100, 200, 100, {1005, 1000}},
        {{1030, 1040}, 1.0f, 100, 500, 250, {1015, 1020}},
        {{1000.5f, 1000}, 0.5f, 100, 1, 0, {1000.5f, 1000}},
        {{1000, 1000}, 0.01f, 1, 1, 0, {1000, 1000}},
    };
    uint32_t id = 1;
    IAgentTimeSet(5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(id);
        CAgent* agent = Create(id);
        agent->moveSpeed = c.moveSpeed;
        agent->maxSpeed = c.maxSpeed;
        agent->m_moveToken = 40 + id;
        m_seen.clear();
        uint32_t start = Time(WORLD_CLIENT);
        agent->MoveTo(At(c.target.x, c.target.y), 0, (uint32_t)-1);
        EXPECT_EQ(agent->m_timeStopMovement, start + c.duration);
        PathPosition mid = agent->GetCurrentPoint(start + c.midTime);
        EXPECT_FLOAT_EQ(mid.position.x, c.mid.x);
        EXPECT_FLOAT_EQ(mid.position.y, c.mid.y);
        PathPosition end = agent->GetCurrentPoint(start + c.duration);
        EXPECT_EQ(end.position.x, c.target.x);
        EXPECT_EQ(end.position.y, c.target.y);
        Step(WORLD_CLIENT, c.duration - 1);
        EXPECT_TRUE(agent->IsMoving());
        EXPECT_TRUE(Take(AGENT_NOTIFY_MOVE_ARRIVED).empty());
        Step(WORLD_CLIENT, 1);
        EXPECT_FALSE(agent->IsMoving());
        EXPECT_EQ(agent->m_point.position.x, c.target.x);
        EXPECT_EQ(agent->m_point.position.y, c.target.y);
        std::vector<Seen> arrived = Take(AGENT_NOTIFY_MOVE_ARRIVED);
        ASSERT_EQ(arrived.size(), 1u);
        EXPECT_EQ(arrived[0].notice.agent, id);
        EXPECT_EQ(arrived[0].notice.value, 40 + id);
        EXPECT_EQ(arrived[0].notice.otherAgent, 0u);
        EXPECT_EQ(arrived[0].clientTime, start + c.duration);
        EXPECT_EQ(agent->m_moveToken, 0u);
        float velocity[2];
        AgentGetVelocity(velocity, id);
        EXPECT_EQ(velocity[0], 0);
        ++id;
    }
}

// The server's record arrives without a notice: only client copies report.
TEST_F(AgAgentTest, TheServerRecordMovesSilently) {
    Create(1);
    m_seen.clear();
    Sync(1)->MoveTo(At(1010, 1000), 0, 3);
    EXPECT_EQ(Sync(1)->m_point.plane, 3u);
    IAgentTimeAdvance(300);
    EXPECT_EQ(Sync(1)->m_point.position.x, 1010);
    EXPECT_TRUE(m_seen.empty());
}

// Turning takes the short way, across pi when that is shorter; an endless turn stays in -pi..pi.
TEST_F(AgAgentTest, RotationTakesTheShortWayAndEndsAtTheTarget) {
    IAgentTimeSet(2000);
    CAgent* agent = Create(1);
    agent->m_direction = {cosf(3.0f), sinf(3.0f)};
    agent->m_angle = HUGE_VALF;
    AgentRotate(1, -3.0f, 1.0f, 77);
    EXPECT_EQ(agent->m_timeStopRotation, 2000u + 283);
    EXPECT_NEAR(agent->GetAngleAt(2100), 3.1f, 1e-4);
    EXPECT_NEAR(agent->GetAngleAt(2200), 3.2f - 2 * PI, 1e-4);
    m_seen.clear();
    Step(WORLD_CLIENT, 282);
    EXPECT_TRUE(agent->IsRotating());
    Step(WORLD_CLIENT, 1);
    EXPECT_FALSE(agent->IsRotating());
    std::vector<Seen> done = Take(AGENT_NOTIFY_ROTATE_DONE);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].notice.value, 77u);
    float facing[2];
    AgentGetFacing(facing, 1);
    EXPECT_FLOAT_EQ(facing[0], cosf(-3.0f));
    EXPECT_FLOAT_EQ(facing[1], sinf(-3.0f));
    EXPECT_EQ(agent->GetAngleAt(9999), -3.0f);

    for (float endless : {HUGE_VALF, -HUGE_VALF}) {
        AgentRotate(1, endless, 20.0f, 0);
        uint32_t start = Time(WORLD_CLIENT);
        EXPECT_EQ(agent->m_timeStopRotation, start + AGENT_TIME_NEVER);
        for (uint32_t dt = 0; dt < 100000000; dt = dt * 3 + 7) {
            float angle = agent->GetAngleAt(start + dt);
            EXPECT_GE(angle, -PI) << dt;
            EXPECT_LE(angle, PI) << dt;
        }
        Step(WORLD_CLIENT, 1234);
        float later = agent->GetAngleAt(Time(WORLD_CLIENT));
        EXPECT_GE(later, -PI);
        EXPECT_LE(later, PI);
        AgentStopRotation(1, 5);
        EXPECT_FALSE(agent->IsRotating());
        EXPECT_NEAR(agent->GetAngleAt(Time(WORLD_CLIENT)), later, 1e-5);
    }
}

TEST_F(AgAgentTest, FacingValuesTurnTheDirectionOfMotion) {
    CAgent* agent = Create(1);
    float r5 = 1 / sqrtf(5), r2 = 1 / sqrtf(2);
    struct Case {
        uint32_t facing;
        Vec2 direction;
    } cases[] = {
        {0, {0.6f, 0.8f}}, {1, {1, 0}},    {2, {2 * r5, -r5}}, {3, {2 * r5, r5}},  {4, {-1, 0}},
        {5, {-r2, -r2}},   {6, {-r2, r2}}, {7, {0, -1}},       {8, {0, 1}},       {9, {0.6f, 0.8f}},
        {15, {0.6f, 0.8f}},
    };
    for (const Case& c : cases) {
        agent->m_direction = {0.6f, 0.8f};
        agent->SetFacing({1, 0}, c.facing);
        EXPECT_NEAR(agent->m_direction.x, c.direction.x, 1e-6) << c.facing;
        EXPECT_NEAR(agent->m_direction.y, c.direction.y, 1e-6) << c.facing;
        EXPECT_EQ(agent->m_angle, HUGE_VALF);
    }
}

// Points computed from a motion stay inside the world rectangle (the map grown by 1024).
TEST_F(AgAgentTest, PointsAreClampedAtTheWorldBorder) {
    AgentCreateInfo info = Standing(1, 10900, 5000);
    info.timeStopMovement = 100000;
    info.velocity = {100, -100};
    info.targetPoint = info.segmentPoint = At(11024, 3900);
    IAgentCreate(info);
    PathPosition p = Copy(1)->GetPointAt(90000);
    EXPECT_EQ(p.position.x, 11024);
    EXPECT_EQ(p.position.y, -1024);
    EXPECT_EQ(p.trapezoid, nullptr);
    float point[2];
    Step(WORLD_CLIENT, 90000);
    AgentGetCurrentPoint(point, 1);
    EXPECT_EQ(point[0], 11024);
    EXPECT_EQ(point[1], -1024);
}

// Cell, obstacle and contact events fire at the last millisecond of their 64 ms slot; the end
// of a movement or rotation fires on its millisecond.
TEST_F(AgAgentTest, EventsFireAtTheEndOfTheirSlot) {
    IAgentTimeSet(990);
    CAgent* agent = Create(1);
    Step(WORLD_CLIENT, 0);
    struct Case {
        uint32_t CAgent::*field;
        uint32_t fires;
    } cases[] = {
        {&CAgent::m_timeCellEvent, 1023},
        {&CAgent::m_timeObstacleEvent, 1023},
        {&CAgent::m_timeRadiusEvent, 1023},
        {&CAgent::m_timeStopRotation, 1000},
        {&CAgent::m_timeStopMovement, 1000},
    };
    for (const Case& c : cases) {
        agent->m_timeCellEvent = agent->m_timeObstacleEvent = agent->m_timeRadiusEvent = 0;
        agent->m_timeStopMovement = agent->m_timeStopRotation = 0;
        agent->*c.field = 1000;
        agent->ScheduleTimer(990);
        EXPECT_EQ(agent->GetTargetMs(), c.fires);
        EXPECT_TRUE(agent->IsLinked());
    }
    agent->m_timeStopMovement = agent->m_timeStopRotation = 0;
    agent->m_timeObstacleEvent = 1000;
    agent->ScheduleTimer(990);
    Step(WORLD_CLIENT, 32);
    EXPECT_EQ(agent->m_timeObstacleEvent, 1000u);
    Step(WORLD_CLIENT, 1);
    EXPECT_EQ(agent->m_timeObstacleEvent, 0u);
    EXPECT_FALSE(agent->IsLinked());
}

// A moving agent keeps a cell event for when its disc reaches the far border of its cells.
TEST_F(AgAgentTest, AMovingAgentRelinksAtItsCellEvent) {
    CAgent* agent = Create(1, 1000, 1000);
    EXPECT_EQ(agent->m_cellRect[0], (AgentCellRect{0, 0, 1, 1}));
    agent->maxSpeed = 1000;
    agent->moveSpeed = 1;
    agent->MoveTo(At(9000, 1000), 0, (uint32_t)-1);
    // Radius 38 (half the spacing of 56, plus 10): the border at 2048 is 1010 units off.
    EXPECT_EQ(agent->m_timeCellEvent, 1010u);
    Step(WORLD_CLIENT, 1010 | 63);
    EXPECT_EQ(agent->m_cellRect[0], (AgentCellRect{0, 0, 2, 1}));
    AgentBitSet found;
    IAgentGetContext()->world[WORLD_CLIENT].map.Query(&found, 0, {1, 0, 2, 1});
    EXPECT_TRUE(AgentBitSetHas(found, 1));
    Step(WORLD_CLIENT, 20000);
    EXPECT_EQ(agent->m_cellRect[0], (AgentCellRect{4, 0, 5, 1}));
}

// With no effective speed the agent stands with its target kept and no movement end; a speed
// given later starts it.
TEST_F(AgAgentTest, NoSpeedLeavesTheAgentStanding) {
    CAgent* agent = Create(1);
    agent->maxSpeed = 0;
    agent->MoveTo(At(2000, 1000), 0, (uint32_t)-1);
    EXPECT_FALSE(agent->IsMoving());
    EXPECT_EQ(agent->m_velocity.x, 0);
    Step(WORLD_CLIENT, 100000);
    EXPECT_EQ(agent->m_point.position.x, 1000);
    EXPECT_TRUE(Take(AGENT_NOTIFY_MOVE_ARRIVED).empty());
    agent->SetMaxSpeed(100);
    EXPECT_EQ(agent->m_timeStopMovement, Time(WORLD_CLIENT) + 20000);
    Step(WORLD_CLIENT, 20000);
    EXPECT_EQ(agent->m_point.position.x, 2000);
    EXPECT_EQ(Take(AGENT_NOTIFY_MOVE_ARRIVED).size(), 1u);
}

// Stopping reports the caller's token; without turn-while-moving a new segment drops a turn.
TEST_F(AgAgentTest, StopsReportTheirTokens) {
    CAgent* agent = Create(1);
    AgentRotate(1, 1.0f, 0.5f, 0);
    agent->MoveTo(At(1100, 1000), 0, (uint32_t)-1);
    EXPECT_FALSE(agent->IsRotating());
    Step(WORLD_CLIENT, 1000);
    AgentStopMovement(1, 31);
    EXPECT_FALSE(agent->IsMoving());
    EXPECT_NEAR(agent->m_point.position.x, 1050, 1e-3);
    IAgentFlushNotices();
    std::vector<Seen> stopped = Take(AGENT_NOTIFY_MOVE_STOPPED);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].notice.value, 31u);
    AgentRotate(1, 1.0f, 0.5f, 0);
    AgentStopRotation(1, 32);
    IAgentFlushNotices();
    std::vector<Seen> turned = Take(AGENT_NOTIFY_ROTATE_STOPPED);
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_EQ(turned[0].notice.value, 32u);
}

TEST_F(AgAgentTest, MisuseStops) {
    TestSupportUseSafeDeathTests();
    TestUseErrorLogFolder();
    CAgent* agent = Create(1);
    agent->MoveTo(At(1100, 1000), 0, (uint32_t)-1);
    EXPECT_ASSERT(agent->SetFlags(AGENT_FLAG_INVISIBLE), "!IsMoving()");
    EXPECT_ASSERT(agent->GetPointAt(agent->m_timeStopMovement + 1),
                  "!m_timeStopMovement || ((int)(m_timeStopMovement - time) >= 0)");
    AgentCreateInfo team = Standing(2, 0, 0);
    team.teamRadius = 20;
    EXPECT_ASSERT(IAgentCreate(team), "m_teamRadius <= m_boundingRadius");
    EXPECT_ASSERT(IAgentCreate(Standing(1, 0, 0)), "!array[agent]");
    AgentCreateInfo undefined = Standing(3, 0, 0);
    undefined.agentDef = 2;
    EXPECT_ASSERT(IAgentCreate(undefined), "context->def[agentDef].classFactoryFunc");
}

}  // namespace
