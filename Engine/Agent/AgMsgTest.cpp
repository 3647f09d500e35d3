// The agent model's traffic against a scripted game server on loopback: the stall and resume
// requests, the server messages as the worlds and the definitions' notices show them, and the
// server input the handlers refuse with one error line each.

#include "Engine/Agent/AgMsg.h"

#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgContext.h"
#include "Net/Cli/GcAgent.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <vector>

namespace {

// Start-up's order: the tables before any link.
const bool s_registered = (GcAgentRegister(), true);

MsgWord F(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

std::vector<AgentNotice> s_notices;

void Notify(const AgentNotice& notice) {
    s_notices.push_back(notice);
}

void Factory(uint32_t, uint32_t, uint32_t, AgentNotifyFunc* func, void** userObject, float*, uint32_t*) {
    *func = Notify;
    *userObject = nullptr;
}

class AgMsgScript : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        unsigned sendCount, recvCount;
        const MsgSendDef* send = AgentMsgGetSendTable(&sendCount);
        const MsgRecvDef* recv = AgentMsgGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        ASSERT_TRUE(m_script->Connect());
        Run([] {
            AgentDestroyAll(true);
            AgentRegisterDef(1, Factory);
            const float rect[4] = {0, 0, 10000, 10000};
            AgentSetWorldDims(rect);
            IAgentGetContext()->pathingOutOfSync = false;
            IAgentTimeSet(1000);
        });
        s_notices.clear();
    }
    void TearDown() override {
        Run([] { AgentDestroyAll(true); });
        m_script.reset();
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    // Server records, then a round trip that shows them handled.
    void Serve(std::initializer_list<MsgWord> words) {
        m_script->Send(words);
        ASSERT_TRUE(m_script->NothingSent());
    }
    void Create(uint32_t agent, float x, float y, uint32_t flags = AGENT_FLAG_SOLID, uint32_t def = 1,
                float moveSpeed = 0.5f, float teamRadius = 5) {
        Serve({GAMESRV_MSG_AGENT_CREATE, agent, 7, def, flags, F(x), F(y), 0, F(1), F(0), 1, F(100), F(moveSpeed),
               F(10), 0, F(teamRadius), 0, 0, 0, 0, F(0), F(0), F(0), F(0), 0, 0, F(0), F(0), 0});
    }
    std::vector<uint32_t> Kinds() {
        std::vector<uint32_t> kinds;
        for (const AgentNotice& notice : s_notices)
            kinds.push_back(notice.kind);
        return kinds;
    }
    template <typename T>
    T Read(const std::function<T()>& fn) {
        T value{};
        Run([&] { value = fn(); });
        return value;
    }
    Vec2 SyncPoint(uint32_t agent) {
        return Read<Vec2>([&] { return IAgentGetRecord(WORLD_SYNC, agent)->m_point.position; });
    }

    std::unique_ptr<GameMsgScript> m_script;
};

TEST_F(AgMsgScript, StallAndResumeAreSentOnceEach) {
    Run([] { IAgentTimeAdvance(0); });
    Run([] { AgentUpdate(1249); });
    ASSERT_TRUE(m_script->NothingSent());
    Run([] {
        AgentUpdate(51);  // 1300 ms without server time
        AgentUpdate(500);
    });
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(GAMECLI_MSG_AGENT_TIME_STALLED, &record));
    ASSERT_TRUE(m_script->NothingSent());
    Serve({GAMESRV_MSG_AGENT_TIME_ADVANCE, 10});
    ASSERT_TRUE(m_script->NothingSent());
    Run([] {
        AgentUpdate(16);
        AgentUpdate(16);
    });
    ASSERT_TRUE(m_script->Expect(GAMECLI_MSG_AGENT_TIME_RESUMED, &record));
    ASSERT_TRUE(m_script->NothingSent());
}

TEST_F(AgMsgScript, CreationAndDestructionReachTheDefinition) {
    Create(5, 1000, 2000);
    EXPECT_EQ(Kinds(), std::vector<uint32_t>{AGENT_NOTIFY_CREATED});
    EXPECT_TRUE(Read<bool>([] { return AgentIsValid(5); }));
    Vec2 p = SyncPoint(5);
    EXPECT_EQ(p.x, 1000);
    EXPECT_EQ(p.y, 2000);
    Serve({GAMESRV_MSG_AGENT_DESTROY, 5});
    EXPECT_EQ(Kinds(), (std::vector<uint32_t>{AGENT_NOTIFY_CREATED, AGENT_NOTIFY_DESTROYED}));
    EXPECT_FALSE(Read<bool>([] { return IAgentFindRecord(WORLD_SYNC, 5) || IAgentFindRecord(WORLD_CLIENT, 5); }));
}

TEST_F(AgMsgScript, ValueOfAgentZeroEmptiesBothWorldsAnUnknownAgentNothing) {
    Create(3, 1000, 1000);
    Create(4, 1200, 1000);
    s_notices.clear();
    TestLogLines log;
    Serve({GAMESRV_MSG_AGENT_VALUE, 9, 77});
    EXPECT_TRUE(s_notices.empty());
    EXPECT_TRUE(log.ReadErrors().empty());
    Serve({GAMESRV_MSG_AGENT_VALUE, 4, 77});
    ASSERT_EQ(s_notices.size(), 1u);
    EXPECT_EQ(s_notices[0].kind, AGENT_NOTIFY_VALUE);
    EXPECT_EQ(s_notices[0].agent, 4u);
    EXPECT_EQ(s_notices[0].otherAgent, 4u);
    EXPECT_EQ(s_notices[0].value, 77u);
    s_notices.clear();
    Serve({GAMESRV_MSG_AGENT_VALUE, 0, 0});
    // Destroyed at once; the records go at the next delivery.
    EXPECT_FALSE(Read<bool>([] { return AgentIsValid(3) || AgentIsValid(4); }));
    EXPECT_TRUE(Read<bool>([] { return IAgentFindRecord(WORLD_SYNC, 3) != nullptr; }));
    // A time set with those notices queued delivers them before the clock jumps.
    Serve({GAMESRV_MSG_AGENT_TIME_SET, 50000});
    EXPECT_EQ(Kinds(), (std::vector<uint32_t>{AGENT_NOTIFY_DESTROYED, AGENT_NOTIFY_DESTROYED}));
    EXPECT_FALSE(Read<bool>([] { return IAgentFindRecord(WORLD_SYNC, 3) || IAgentFindRecord(WORLD_CLIENT, 4); }));
    EXPECT_EQ(Read<uint32_t>([] { return AgentGetTime(); }), 50000u);
    EXPECT_TRUE(log.ReadErrors().empty());
}

TEST_F(AgMsgScript, FacingOfTheControlledAgentTurnsOnlyTheServerRecord) {
    Create(2, 1000, 1000);
    Create(3, 2000, 1000);
    Run([] {
        const float left[2] = {-1, 0};
        AgentSetFacing(2, left, 1);
    });
    Serve({GAMESRV_MSG_AGENT_FACING, 2, F(0), F(1), 1});
    Serve({GAMESRV_MSG_AGENT_FACING, 3, F(0), F(1), 1});
    Run([] {
        EXPECT_EQ(IAgentGetRecord(WORLD_SYNC, 2)->m_direction.y, 1);
        EXPECT_EQ(IAgentGetRecord(WORLD_CLIENT, 2)->m_direction.x, -1);
        EXPECT_EQ(IAgentGetRecord(WORLD_CLIENT, 3)->m_direction.y, 1);
    });
}

TEST_F(AgMsgScript, MoveStepsOntoItsPlaneAtOnceTowardAGroundTarget) {
    Create(2, 1000, 1000);
    Serve({GAMESRV_MSG_AGENT_MOVE_TO_POINT, 2, F(1500), F(1000), 0, 3});
    Run([] {
        CAgent* sync = IAgentGetRecord(WORLD_SYNC, 2);
        EXPECT_TRUE(sync->IsMoving());
        EXPECT_EQ(sync->m_point.plane, 3u);
        EXPECT_EQ(sync->m_targetPoint.plane, 0u);
        EXPECT_EQ(sync->m_targetPoint.position.x, 1500);
        EXPECT_GT(sync->m_velocity.x, 0);
        // The client copy follows by the track, not by the message.
        EXPECT_FALSE(IAgentGetRecord(WORLD_CLIENT, 2)->IsMoving());
    });
    Serve({GAMESRV_MSG_AGENT_MOVE_TO_AGENT, 2, F(1200), F(1000), 0, 0, 3});
    Run([] { EXPECT_EQ(IAgentGetRecord(WORLD_SYNC, 2)->targetAgent, 3u); });
}

TEST_F(AgMsgScript, PositionCheckLogsOnlyAMismatchAndNeverOutOfSync) {
    Create(6, 1000, 1000);
    uint32_t check = Read<uint32_t>([] { return IAgentPositionCheck(IAgentGetRecord(WORLD_SYNC, 6)); });
    TestLogLines log;
    Serve({GAMESRV_MSG_AGENT_POSITION_CHECK, 6, check});
    EXPECT_TRUE(log.ReadErrors().empty());
    Serve({GAMESRV_MSG_AGENT_POSITION_CHECK, 6, check ^ 1});
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{"Agent 6 position out of sync with server"});
    Run([] { AgentSetPathingOutOfSync(); });
    Serve({GAMESRV_MSG_AGENT_POSITION_CHECK, 6, check ^ 1});
    EXPECT_TRUE(log.ReadErrors().empty());
}

TEST_F(AgMsgScript, StopOfTheOwnAgentReportsTheCopysToken) {
    Create(2, 1000, 1000);
    Run([] {
        PathPosition target = {{1800, 1000}, 0, nullptr};
        AgentMove(2, &target, 0.5f, 1, 77);
    });
    Serve({GAMESRV_MSG_AGENT_MOVE_TO_POINT, 2, F(1800), F(1000), 0, 0});
    s_notices.clear();
    Serve({GAMESRV_MSG_AGENT_STOP_MOVEMENT, 2});
    ASSERT_EQ(Kinds(), std::vector<uint32_t>{AGENT_NOTIFY_MOVE_STOPPED});
    EXPECT_EQ(s_notices[0].value, 77u);
    Run([] {
        EXPECT_FALSE(IAgentGetRecord(WORLD_SYNC, 2)->IsMoving());
        EXPECT_FALSE(IAgentGetRecord(WORLD_CLIENT, 2)->IsMoving());
    });
}

TEST_F(AgMsgScript, InvisibilityOnAMovingRecordStopsItFirst) {
    Create(2, 1000, 1000);
    Serve({GAMESRV_MSG_AGENT_MOVE_TO_POINT, 2, F(1800), F(1000), 0, 0});
    Serve({GAMESRV_MSG_AGENT_FLAGS, 2, AGENT_FLAG_SOLID | AGENT_FLAG_INVISIBLE});
    Run([] {
        CAgent* sync = IAgentGetRecord(WORLD_SYNC, 2);
        EXPECT_FALSE(sync->IsMoving());
        EXPECT_TRUE(sync->m_flags & AGENT_FLAG_INVISIBLE);
        EXPECT_TRUE(sync->m_cellRect[0].IsEmpty()) << "others no longer find it";
    });
}

TEST_F(AgMsgScript, ASpeedChangeWithoutAMoveWaitsForTheNextMove) {
    Create(2, 1000, 1000);
    TestLogLines log;
    Serve({GAMESRV_MSG_AGENT_SPEED_FACING, 2, F(0.25f), 2});
    Serve({GAMESRV_MSG_AGENT_TIME_ADVANCE, 100});
    EXPECT_EQ(log.ReadErrors().size(), 1u);
    Serve({GAMESRV_MSG_AGENT_MOVE_TO_POINT, 2, F(1500), F(1000), 0, 0});
    Run([] {
        CAgent* sync = IAgentGetRecord(WORLD_SYNC, 2);
        EXPECT_EQ(sync->moveSpeed, 0.25f);
        EXPECT_EQ(sync->facing, 2u);
        EXPECT_FLOAT_EQ(sync->m_velocity.x, 25);
    });
}

TEST_F(AgMsgScript, TeleportEndsClientControlAndMovesBothRecords) {
    Create(2, 1000, 1000);
    Run([] {
        PathPosition target = {{1800, 1000}, 0, nullptr};
        AgentMove(2, &target, 0.5f, 1, 1);
    });
    Serve({GAMESRV_MSG_AGENT_TELEPORT, 2, F(3000), F(3000), 0});
    Run([] {
        EXPECT_FALSE(AgentTrackIsClientControlled(2));
        EXPECT_EQ(IAgentGetRecord(WORLD_SYNC, 2)->m_point.position.x, 3000);
        EXPECT_EQ(IAgentGetRecord(WORLD_CLIENT, 2)->m_point.position.x, 3000);
    });
}

// The worst distance between a client copy and its server record, both at their own clocks.
float WorstDrift() {
    float worst = 0;
    TArray<CAgent*>& copies = IAgentGetContext()->world[WORLD_CLIENT].agentArray;
    for (uint32_t agent = 1; agent < copies.Count(); ++agent) {
        if (!AgentIsValid(agent))
            continue;
        CAgent* copy = copies[agent];
        CAgent* sync = IAgentGetRecord(WORLD_SYNC, agent);
        Vec2 c = copy->GetCurrentPoint(copy->Now()).position;
        Vec2 p = sync->GetCurrentPoint(sync->Now()).position;
        worst = fmaxf(worst, sqrtf((c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y)));
    }
    return worst;
}

TEST_F(AgMsgScript, TwentyAgentsFollowTheServerWhileFramesRun) {
    for (uint32_t agent = 1; agent <= 20; ++agent)
        Create(agent, 500 + 300 * (float)(agent % 5), 500 + 300 * (float)(agent / 5), 0);
    float worst = 0;
    for (uint32_t tick = 0; tick < 60; ++tick) {
        uint32_t agent = 1 + tick % 20;
        switch (tick / 20) {
            case 0:  // every agent sets off somewhere
                Serve({GAMESRV_MSG_AGENT_MOVE_TO_POINT, agent, F(4000 + 100 * (float)agent), F(3000), 0, 0});
                break;
            case 1:  // turns, and new targets for some
                Serve({GAMESRV_MSG_AGENT_ROTATE, agent, F(1.5f), F(3)});
                if (agent % 3 == 0)
                    Serve({GAMESRV_MSG_AGENT_MOVE_TO_POINT, agent, F(1000), F(5000), 0, 0});
                break;
            default:  // a few go
                if (agent % 4 == 0)
                    Serve({GAMESRV_MSG_AGENT_DESTROY, agent});
                break;
        }
        Serve({GAMESRV_MSG_AGENT_TIME_ADVANCE, 100});
        Run([&] {
            AgentUpdate(50);
            AgentUpdate(50);
            worst = fmaxf(worst, WorstDrift());
        });
    }
    EXPECT_LE(worst, 25);
    EXPECT_EQ(Read<uint32_t>([] {
                  uint32_t alive = 0;
                  for (uint32_t agent = 1; agent <= 20; ++agent)
                      alive += AgentIsValid(agent);
                  return alive;
              }),
              15u);
}

TEST_F(AgMsgScript, RefusedInputIsDroppedWithOneErrorLine) {
    Create(2, 1000, 1000);
    Run([] { AgentRegisterDef(2, nullptr); });
    const float inf = INFINITY, nan = NAN;
    struct Case {
        const char* what;
        std::vector<MsgWord> words;
    };
    auto create = [&](uint32_t agent, uint32_t def, float x, float moveSpeed, uint32_t facing, float maxSpeed,
                      float radius, float teamRadius) {
        return std::vector<MsgWord>{GAMESRV_MSG_AGENT_CREATE, agent, 0, def, 1, F(x), F(1000), 0, F(1), F(0), facing,
                                    F(maxSpeed), F(moveSpeed), F(radius), 0, F(teamRadius), 0, 0, 0, 0, F(0), F(0),
                                    F(0), F(0), 0, 0, F(0), F(0), 0};
    };
    const Case cases[] = {
        {"id above the cap", create(70000, 1, 1000, 0.5f, 1, 100, 10, 5)},
        {"id zero", create(0, 1, 1000, 0.5f, 1, 100, 10, 5)},
        {"id in use", create(2, 1, 1000, 0.5f, 1, 100, 10, 5)},
        {"invalid position", create(8, 1, inf, 0.5f, 1, 100, 10, 5)},
        {"outside the world", create(8, 1, 20000, 0.5f, 1, 100, 10, 5)},
        {"definition 9", create(8, 9, 1000, 0.5f, 1, 100, 10, 5)},
        {"unregistered definition", create(8, 2, 1000, 0.5f, 1, 100, 10, 5)},
        {"team radius above bounding", create(8, 1, 1000, 0.5f, 1, 100, 10, 11)},
        {"nan radius", create(8, 1, 1000, 0.5f, 1, 100, nan, 5)},
        {"radius beyond the world", create(8, 1, 1000, 0.5f, 1, 100, 1e30f, 5)},
        {"move speed 0", create(8, 1, 1000, 0, 1, 100, 10, 5)},
        {"move speed 2", create(8, 1, 1000, 2, 1, 100, 10, 5)},
        {"facing 16", create(8, 1, 1000, 0.5f, 16, 100, 10, 5)},
        {"negative max speed", create(8, 1, 1000, 0.5f, 1, -1, 10, 5)},
        {"max speed beyond the world", create(8, 1, 1000, 0.5f, 1, 1e30f, 10, 5)},
        {"unknown agent", {GAMESRV_MSG_AGENT_DESTROY, 9}},
        {"agent above the cap", {GAMESRV_MSG_AGENT_STOP_MOVEMENT, 0x7FFFFFFF}},
        {"move target outside", {GAMESRV_MSG_AGENT_MOVE_TO_POINT, 2, F(-5000), F(1000), 0, 0}},
        {"move target not finite", {GAMESRV_MSG_AGENT_MOVE_TO_AGENT, 2, F(nan), F(1000), 0, 0, 3}},
        {"teleport outside", {GAMESRV_MSG_AGENT_TELEPORT, 2, F(1000), F(99999), 0}},
        {"rotation rate 0", {GAMESRV_MSG_AGENT_ROTATE, 2, F(1), F(0)}},
        {"rotation rate nan", {GAMESRV_MSG_AGENT_ROTATE, 2, F(1), F(nan)}},
        {"negative time advance", {GAMESRV_MSG_AGENT_TIME_ADVANCE, 0x80000000u}},
        {"time advance of days", {GAMESRV_MSG_AGENT_TIME_ADVANCE, 1090519140u}},
        {"time advance just past a minute", {GAMESRV_MSG_AGENT_TIME_ADVANCE, 60001u}},
        {"speed 0", {GAMESRV_MSG_AGENT_SPEED_FACING, 2, F(0), 1}},
        {"max speed negative", {GAMESRV_MSG_AGENT_MAX_SPEED, 2, F(-1)}},
        {"max speed beyond the world", {GAMESRV_MSG_AGENT_MAX_SPEED, 2, F(1e30f)}},
        {"facing vector nan", {GAMESRV_MSG_AGENT_FACING, 2, F(nan), F(0), 1}},
    };
    TestLogLines log;
    uint32_t time = Read<uint32_t>([] { return AgentGetTime(); });
    for (const Case& c : cases) {
        s_notices.clear();
        m_script->Game().Server().SendFields(0, c.words.data(), (unsigned)c.words.size());
        ASSERT_TRUE(m_script->NothingSent()) << c.what;
        EXPECT_EQ(log.ReadErrors().size(), 1u) << c.what;
        EXPECT_TRUE(s_notices.empty()) << c.what;
    }
    Run([&] {
        EXPECT_FALSE(IAgentFindRecord(WORLD_SYNC, 8));
        CAgent* sync = IAgentGetRecord(WORLD_SYNC, 2);
        EXPECT_EQ(sync->m_point.position.x, 1000);
        EXPECT_FALSE(sync->IsMoving());
        EXPECT_FALSE(sync->IsRotating());
        EXPECT_EQ(sync->maxSpeed, 100);
        EXPECT_EQ(AgentGetTime(), time);
    });
}

}  // namespace
