#include "Engine/Agent/AgApi.h"

#include "Engine/Agent/AgTestWorld.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <math.h>

namespace {

using AgApiTest = AgTestWorld;

// A time advance that leaves the client world more than 1000 ms behind catches it up at once;
// 1000 behind only sets the lag, and the client runs at 33/32 until it is close again.
TEST_F(AgApiTest, TheClientClockFollowsTheServersLag) {
    IAgentTimeAdvance(1001);
    EXPECT_EQ(AgentGetTime(), 1001u);
    EXPECT_EQ(IAgentGetClientTime(), 1001u);
    IAgentTimeAdvance(1000);
    EXPECT_EQ(IAgentGetClientTime(), 1001u);
    AgentUpdate(32);
    EXPECT_EQ(IAgentGetClientTime(), 1001u + 33);
    AgentUpdate(64);
    EXPECT_EQ(IAgentGetClientTime(), 1001u + 33 + 66);

    // 51 ms ahead runs at 31/32; no fraction of a millisecond is lost between frames.
    IAgentTimeSet(0);
    Step(WORLD_CLIENT, 51);
    IAgentTimeAdvance(0);
    AgentUpdate(16);
    AgentUpdate(16);
    EXPECT_EQ(IAgentGetClientTime(), 51u + 31);

    // More than 10 s ahead: every pending client event runs and the lag is forgotten.
    IAgentTimeSet(0);
    Step(WORLD_CLIENT, 10001);
    IAgentTimeAdvance(0);
    EXPECT_EQ(IAgentGetClientTime(), 10001u + 0x7FFFFFFF);
    AgentUpdate(32);
    EXPECT_EQ(IAgentGetClientTime(), 10001u + 0x7FFFFFFF + 32);
}

// Setting a clock keeps the delays of queued timers; the times inside records are not moved.
TEST_F(AgApiTest, SettingTheClocksKeepsDelays) {
    IAgentTimeSet(1000);
    CAgent* agent = Create(1);
    agent->MoveTo(At(1010, 1000), 0, (uint32_t)-1);
    ASSERT_EQ(agent->GetTargetMs(), 1200u);
    uint32_t serverTarget = Sync(1)->GetTargetMs();
    IAgentTimeSet(500);
    EXPECT_EQ(agent->GetTargetMs(), 700u);
    EXPECT_EQ(agent->m_timeStopMovement, 1200u);
    EXPECT_EQ(Sync(1)->GetTargetMs(), serverTarget - 500);
}

// The client copy's end times are moved into the client clock; the point's time is as sent.
TEST_F(AgApiTest, CreationMovesEndTimesIntoTheClientClock) {
    IAgentTimeSet(1000);
    Step(WORLD_CLIENT, 200);
    AgentCreateInfo info = Standing(4, 1000, 1000);
    info.timePoint = 900;
    info.timeStopMovement = 1100;
    info.timeStopRotation = 1050;
    info.velocity = {10, 0};
    info.targetPoint = info.segmentPoint = At(1002, 1000);
    IAgentCreate(info);
    EXPECT_EQ(Sync(4)->m_timeStopMovement, 1100u);
    EXPECT_EQ(Copy(4)->m_timeStopMovement, 1300u);
    EXPECT_EQ(Copy(4)->m_timeStopRotation, 1250u);
    EXPECT_EQ(Copy(4)->m_timePoint, 900u);
    EXPECT_FALSE(Copy(4)->m_flags & INTERNAL_FLAG_SEGMENTED);
    std::vector<Seen> created = Take(AGENT_NOTIFY_CREATED);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].notice.agent, 4u);
    EXPECT_EQ(created[0].notice.userObject, (void*)0x1004);
    uint32_t def;
    void* user;
    EXPECT_TRUE(AgentGetInfo(4, &def, &user));
    EXPECT_EQ(def, 1u);
    EXPECT_EQ(user, (void*)0x1004);
    EXPECT_FALSE(AgentGetInfo(3, &def, &user));
    EXPECT_EQ(def, 0u);
    EXPECT_EQ(user, nullptr);
    EXPECT_FALSE(AgentGetInfo(999, &def, &user));
    EXPECT_TRUE(AgentIsValid(4));
    EXPECT_FALSE(AgentIsValid(3));
    EXPECT_FALSE(AgentIsValid(999));
}

TEST_F(AgApiTest, RotationRatesAreClamped) {
    CAgent* agent = Create(1);
    struct Case {
        float rate, used;
    } cases[] = {{100, 62.831856f}, {0.001f, 0.03141593f}, {2, 2}};
    for (const Case& c : cases) {
        AgentRotate(1, 1.5f, c.rate, 0);
        EXPECT_EQ(agent->rotationRate, c.used);
    }
}

// Destruction: the notice goes out before the records go, the agent still known to the
// callback; AgentDestroyAll(true) leaves both arrays empty, (false) keeps the records,
// being destroyed, until the next delivery; a notice for such an agent is dropped.
TEST_F(AgApiTest, DestructionNoticesComeBeforeTheRecordsGo) {
    for (uint32_t id : {2u, 7u, 5u})
        Create(id);
    m_seen.clear();
    AgentDestroyAll(false);
    CAgent* copy = IAgentFindRecord(WORLD_CLIENT, 7);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsDestroying());
    EXPECT_FALSE(AgentIsValid(7));
    copy->SetTeamToken(9);
    EXPECT_TRUE(m_seen.empty());
    IAgentFlushNotices();
    EXPECT_TRUE(Take(AGENT_NOTIFY_TEAM).empty());
    std::vector<Seen> destroyed = Take(AGENT_NOTIFY_DESTROYED);
    ASSERT_EQ(destroyed.size(), 3u);
    uint32_t order[] = {7, 5, 2};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(destroyed[i].notice.agent, order[i]);
        EXPECT_TRUE(destroyed[i].infoFound);
    }
    for (uint32_t world = 0; world < WORLD_COUNT; ++world)
        for (uint32_t id : {2u, 5u, 7u})
            EXPECT_EQ(IAgentFindRecord(world, id), nullptr);

    Create(3);
    Create(1);
    AgentDestroyAll(true);
    for (uint32_t world = 0; world < WORLD_COUNT; ++world)
        for (CAgent* record : std::vector<CAgent*>(IAgentGetContext()->world[world].agentArray.Ptr(),
                                                   IAgentGetContext()->world[world].agentArray.Term()))
            EXPECT_EQ(record, nullptr);
    EXPECT_EQ(IAgentGetContext()->tracking.m_agentCount, 0u);
}

// A callback may call back into the model; what it raises waits for the next delivery, so one
// delivery hands out each link of a chain of notices once.
TEST_F(AgApiTest, NoticesRaisedWhileDeliveringWaitForTheNextDelivery) {
    Create(1);
    Create(2);
    m_seen.clear();
    m_onNotice = [](const AgentNotice& notice) {
        if (notice.kind == AGENT_NOTIFY_TEAM && notice.value < 6)
            Copy(notice.agent == 1 ? 2 : 1)->SetTeamToken(notice.value + 1);
    };
    Copy(1)->SetTeamToken(4);
    CAgNotify& notices = IAgentGetContext()->notifyQueue;
    for (uint32_t value = 4; value <= 6; ++value) {
        IAgentFlushNotices();
        std::vector<Seen> team = Take(AGENT_NOTIFY_TEAM);
        ASSERT_EQ(team.size(), 1u);
        EXPECT_EQ(team[0].notice.value, value);
        EXPECT_EQ(team[0].notice.agent, value == 5 ? 2u : 1u);
        m_seen.clear();
    }
    EXPECT_TRUE(notices.IsEmpty());
    m_onNotice = nullptr;
    EXPECT_TRUE(notices.IsEmpty());
}

// Resynchronising ends client control and puts every copy on its server record's motion; the
// controlled agent keeps its own facing.
TEST_F(AgApiTest, ResyncPutsEveryCopyOnItsServerRecord) {
    Create(1);
    Create(2);
    Sync(1)->MoveTo(At(1100, 1000), 0, (uint32_t)-1);
    Sync(2)->Rotate(1.0f, 0.5f);
    PathPosition target = At(900, 1000);
    AgentMove(2, &target, 1.0f, 1, 0);
    EXPECT_TRUE(AgentTrackIsClientControlled(2));
    Step(WORLD_CLIENT, 100);
    IAgentTimeAdvance(100);
    AgentResyncAll();
    EXPECT_FALSE(AgentTrackIsClientControlled(2));
    ASSERT_TRUE(Copy(1)->IsMoving());
    EXPECT_EQ(Copy(1)->m_targetPoint.position.x, 1100);
    EXPECT_EQ(Copy(1)->m_timeStopMovement, Sync(1)->m_timeStopMovement);
    EXPECT_FALSE(Copy(2)->IsMoving());
    EXPECT_EQ(Copy(2)->m_point.position.x, 1000);
    EXPECT_FALSE(Copy(2)->IsRotating());
    EXPECT_TRUE(Sync(2)->IsRotating());
}

// Other modules' timed objects join a world's queue and run on its clock.
struct ItemTimer : AgTimerNode {
    void OnTimer() override {
        m_ranAt = GetTargetMs();
        AgTimerNodeUnlink(this);
    }
    uint32_t m_ranAt = 0;
};

TEST_F(AgApiTest, OtherModulesTimersRunOnTheWorldsClocks) {
    ItemTimer server, client, cancelled;
    AgAgentSetTimerMs(&server, 300);
    AgAgentSetClientTimerMs(&client, 200);
    AgAgentSetTimerMs(&cancelled, 100);
    AgAgentSetTimerMs(&server, 250);
    EXPECT_EQ(IAgentGetContext()->world[WORLD_SYNC].timerQueue.Count(), 2u);
    AgPriQRemove(cancelled.m_queue, cancelled.m_index);
    EXPECT_FALSE(cancelled.IsLinked());
    IAgentTimeAdvance(400);
    EXPECT_EQ(server.m_ranAt, 250u);
    EXPECT_EQ(client.m_ranAt, 0u);
    AgentUpdate(200);
    EXPECT_EQ(client.m_ranAt, 200u);
    EXPECT_EQ(cancelled.m_ranAt, 0u);
}

// A world rectangle beyond what the cell map can code is clamped and logged, never a stop.
TEST_F(AgApiTest, AWorldBeyondTheCellMapIsClamped) {
    TestLogLines log;
    const float inside[4] = {-200000, -100, 200000, 100};
    AgentSetWorldDims(inside);
    EXPECT_TRUE(log.ReadErrors().empty());
    const float huge[4] = {-1e6f, -1e6f, 1e6f, 1e6f};
    AgentSetWorldDims(huge);
    std::vector<std::string> errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("beyond the cell map"), std::string::npos) << errors[0];
    EXPECT_EQ(IAgentGetContext()->world[WORLD_SYNC].map.GetDims(), (AgentCellRect{-128, -128, 127, 127}));
    const AgentRect& dims = IAgentGetContext()->worldDims;
    EXPECT_EQ(dims.x0, -128 * 2048.0f);
    EXPECT_EQ(dims.x1, 127 * 2048.0f);
    CAgent* agent = Create(1, 260000, 0);
    agent->moveSpeed = 1;
    agent->MoveTo(At(127 * 2048.0f, 0), 0, (uint32_t)-1);
    Step(WORLD_CLIENT, 10000);
    float point[2];
    AgentGetCurrentPoint(point, 1);
    EXPECT_EQ(point[0], 127 * 2048.0f);
}

// Many agents created at once crowd one millisecond with their first checks; the ones beyond
// 4095 run a millisecond later instead of stopping the program.
TEST_F(AgApiTest, ManyAgentsCreatedAtOnceDoNotStopTheProgram) {
    TestLogLines log;
    constexpr uint32_t COUNT = 4500;
    for (uint32_t id = 1; id <= COUNT; ++id)
        IAgentCreate(Standing(id, 1000 + (float)(id % 64), 1000));
    Step(WORLD_CLIENT, 100);
    EXPECT_EQ(log.ReadErrors().size(), 1u);
    for (uint32_t id = 1; id <= COUNT; ++id)
        ASSERT_FALSE(Copy(id)->IsLinked()) << id;
}

TEST_F(AgApiTest, CallersMisuseStops) {
    TestSupportUseSafeDeathTests();
    TestUseErrorLogFolder();
    Create(1);
    Create(4);
    PathPosition target = At(2000, 2000);
    PathPosition invalid = AGENT_INVALID_POSITION;
    PathPosition outside = At(20000, 0);
    float vector[2] = {1, 0};
    EXPECT_ASSERT(AgentMove(1, &target, 1.5f, 1, 0), "moveSpeed <= AGENT_MAX_MOVE_SPEED");
    EXPECT_ASSERT(AgentMove(1, &target, 0.001f, 1, 0), "moveSpeed >= AGENT_MIN_MOVE_SPEED");
    EXPECT_ASSERT(AgentMove(1, &invalid, 1, 1, 0), "targetPoint.position != AGENT_INVALID_POSITION");
    EXPECT_ASSERT(AgentMove(1, &outside, 1, 1, 0), "pos.x <= worldDims.x1");
    EXPECT_ASSERT(AgentSetFacing(1, vector, 16), "!(facing & ~AGENT_FACING_MASK)");
    EXPECT_ASSERT(AgentRotate(1, 4.0f, 1, 0), "infinity || (targetAngle <= PI)");
    EXPECT_ASSERT(AgentRotate(1, -4.0f, 1, 0), "infinity || (targetAngle >= -PI)");
    EXPECT_ASSERT(AgentRotate(1, 1.0f, 0, 0), "rotationRate > 0");
    EXPECT_ASSERT(AgentRegisterDef(0, nullptr), "agentDef");
    EXPECT_ASSERT(AgentRegisterDef(AGENT_MAX_DEF_COUNT, nullptr), "agentDef < AGENT_MAX_DEF_COUNT");
    EXPECT_ASSERT(AgentGetTeamToken(99), "index < m_count");
    EXPECT_ASSERT(AgentGetTeamToken(3), "ptr");
    EXPECT_ASSERT(AgentUpdate(0x80000000u), "(int)elapsedMs >= 0");
    Copy(1)->SetTeamToken(2);
    EXPECT_ASSERT(IAgentTimeSet(0), "context->notifyQueue.IsEmpty()");
    IAgentFlushNotices();
}

}  // namespace
