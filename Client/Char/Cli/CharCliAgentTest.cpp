// The character agent record against a game stand-in: the controlled character's paths,
// speeds, turns and status, with request 64 read back as the server gets it.

#include "Client/Char/Cli/CharCliAgent.h"

#include "Client/AgentView/AvCharData.h"
#include "Client/Char/CharMsg.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Engine/Agent/AgApi.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <math.h>
#include <memory>
#include <string.h>

namespace {

const bool s_registered = CharTestRegisterModule();

constexpr uint32_t PLAYER = 3;
constexpr uint32_t AGENT = 40;
constexpr float MAX_SPEED = 100;
constexpr float DEG = 3.14159265f / 180;

float AsFloat(uint32_t bits) {
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

PathPosition At(float x, float y) {
    return {{x, y}, 0, nullptr};
}

class CharCliAgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        unsigned sendCount, recvCount;
        const MsgSendDef* send = CharMsgGetSendTable(&sendCount);
        const MsgRecvDef* recv = CharMsgGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        ASSERT_TRUE(m_script->Connect());
        Run([] {
            CharCliContextReset();
            const float rect[4] = {0, 0, 10000, 10000};
            AgentSetWorldDims(rect);
            IMissionCliGetContext()->playerId = PLAYER;
        });
    }
    void TearDown() override {
        Run([] {
            AgentDestroyAll(true);
            CharDataShutdown();  // the character views' data the agents left
            IMissionCliGetContext()->playerId = 0;
        });
        m_script.reset();
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }

    // The player's own character, standing at (1000, 1000) facing +x.
    CharCliAgent* CreateOwn() {
        CharCliAgent* record = nullptr;
        Run([&] {
            Create(AGENT, CHAR_CLASS_PLAYER_BASE + PLAYER);
            record = ICharCliGetAgentRecord(AGENT);
        });
        return record;
    }
    static void Create(uint32_t agent, uint32_t classId) {
        AgentCreateInfo info = {};
        info.agent = agent;
        info.classData = classId;
        info.agentDef = TN_AGENTDEF_CHAR;
        info.position = At(1000, 1000);
        info.direction = {1, 0};
        info.facing = 1;
        info.maxSpeed = MAX_SPEED;
        info.moveSpeed = 1;
        info.boundingRadius = 10;
        info.teamRadius = 5;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        IAgentCreate(info);
    }
    // The next request 64 as {angle, rate}.
    bool ExpectTurn(float* angle, float* rate) {
        MsgStandInRecord record;
        if (!m_script->Expect(64, &record))
            return false;
        *angle = AsFloat(GcTestRecordU32(record, 4));
        *rate = AsFloat(GcTestRecordU32(record, 8));
        return true;
    }
    float Speed(uint32_t agent) {
        float velocity[2];
        Run([&] { AgentGetVelocity(velocity, agent); });
        return sqrtf(velocity[0] * velocity[0] + velocity[1] * velocity[1]);
    }

    std::unique_ptr<GameMsgScript> m_script;
};

TEST_F(CharCliAgentTest, TheOwnPlayersCharacterIsControlledAndOthersAreNot) {
    CharCliAgent* own = CreateOwn();
    ASSERT_TRUE(own);
    Run([&] {
        CharCliContext* context = ICharCliGetContext();
        EXPECT_EQ(context->playerControlledChar, own);
        EXPECT_TRUE(own->m_flags & FLAG_CONTROLLED);
        Create(41, CHAR_CLASS_PLAYER_BASE + 9);
        EXPECT_FALSE(ICharCliGetAgentRecord(41)->m_flags & FLAG_CONTROLLED);
        EXPECT_EQ(ICharCliGetAgentRecord(41)->m_weaponType, CHAR_WEAPON_NONE);
        AgentDestroyAll(true);
        EXPECT_EQ(context->playerControlledChar, nullptr);
        EXPECT_EQ(context->agentsFirst, nullptr) << "destroyed records leave the list";
        EXPECT_TRUE(isinf(context->lastReported.x));
    });
}

TEST_F(CharCliAgentTest, AControlledCharacterOfAnotherTeamIsLoggedAndStillControlled) {
    TestLogLines log;
    Run([] { ICharCliGetContext()->playerTeamToken = 0x1234; });
    CharCliAgent* own = CreateOwn();
    Run([&] { EXPECT_EQ(ICharCliGetContext()->playerControlledChar, own); });
    unsigned teamErrors = 0;
    for (const std::string& line : log.ReadErrors())
        teamErrors += line.find("team token") != std::string::npos;
    EXPECT_EQ(teamErrors, 1u);
}

TEST_F(CharCliAgentTest, ACharacterWithoutAKnownClassGetsNoViewAndALoggedError) {
    TestLogLines log;
    Run([] {
        Create(50, CHAR_CLASS_MONSTER_BASE + 12);  // never described
        Create(51, 0x10000005);                    // neither base
    });
    unsigned classErrors = 0;
    for (const std::string& line : log.ReadErrors())
        classErrors += line.find("no view") != std::string::npos;
    EXPECT_EQ(classErrors, 2u);
    Run([] {
        EXPECT_TRUE(ICharCliGetAgentRecord(50));
        EXPECT_TRUE(ICharCliGetAgentRecord(51));
    });
}

TEST_F(CharCliAgentTest, APathHandsItsFirstPointOverAndStoresTheRest) {
    CharCliAgent* own = CreateOwn();
    struct Case {
        unsigned count;
        unsigned stored;
    };
    for (Case c : {Case{9, 8}, Case{3, 2}, Case{1, 0}}) {
        SCOPED_TRACE(c.count);
        Run([&] {
            PathPosition points[9];
            for (unsigned i = 0; i < 9; ++i)
                points[i] = At(1100 + 100.0f * i, 1000);
            uint32_t before = own->m_moveId;
            CharCliAgentHandPath(own, points, c.count, 1.0f, 1);
            EXPECT_EQ(own->m_moveId, before + 1);
            for (unsigned i = 0; i < CHAR_AGENT_PATH_POINTS; ++i) {
                if (i < c.stored)
                    EXPECT_EQ(own->m_path[i].x, points[i + 1].position.x);
                else
                    EXPECT_TRUE(isinf(own->m_path[i].x) && isinf(own->m_path[i].y)) << i;
            }
        });
        EXPECT_FLOAT_EQ(Speed(AGENT), MAX_SPEED);
    }
}

TEST_F(CharCliAgentTest, AMoveStepAdvancesTheChainAndAStaleOneResetsIt) {
    CharCliAgent* own = CreateOwn();
    Run([&] {
        PathPosition points[3] = {At(1100, 1000), At(1200, 1000), At(1300, 1000)};
        CharCliAgentHandPath(own, points, 3, 1.0f, 1);
        CharCliAgentMoveStep(own, own->m_moveId);
        EXPECT_EQ(own->m_moveId, 2u);
        EXPECT_EQ(own->m_path[0].x, 1300.0f);
        EXPECT_TRUE(isinf(own->m_path[1].x));

        CharCliAgentMoveStep(own, 1);  // an older move's arrival
        EXPECT_EQ(own->m_moveId, 0u);
        EXPECT_TRUE(isinf(own->m_path[0].x));
    });
}

TEST_F(CharCliAgentTest, KeyboardStepsMoveByTheTypesFactorAndTheLegsDirection) {
    CharCliAgent* own = CreateOwn();
    struct Case {
        const char* what;
        float keyX, keyY;  // key direction
        float factor;
    };
    const Case cases[] = {
        {"along the keys", 1, 0, 0.66f},
        {"away from the keys", -1, 0, 0.66f * 0.33f},
        {"across the keys", 0, 1, 0.66f * 0.33f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Run([&] {
            PathPosition points[2] = {At(1000.5f, 1000), At(1500, 1000)};
            CharCliAgentHandPath(own, points, 2, 1.0f, 0);
            // What a type-5 keyboard move leaves: its factor and the keys' direction.
            own->m_speedFactor = 0.66f;
            own->m_keyDirection[0] = c.keyX;
            own->m_keyDirection[1] = c.keyY;
            own->m_pathMode = 0;
            CharCliAgentMoveStep(own, own->m_moveId);
        });
        EXPECT_NEAR(Speed(AGENT), MAX_SPEED * c.factor, 0.01f);
    }
}

TEST_F(CharCliAgentTest, KeyboardMovesWithoutAMapFindNoPath) {
    TestLogLines log;
    CharCliAgent* own = CreateOwn();
    Run([&] {
        const float keys[2] = {1, 0};
        EXPECT_FALSE(CharCliAgentMoveKeys(own, At(1000, 1000), keys, Vec2{1100, 1000}, 5));
        EXPECT_FALSE(CharCliAgentMoveToPoint(own, At(1500, 1000)));
    });
    EXPECT_FALSE(log.ReadErrors().empty());
}

TEST_F(CharCliAgentTest, AStandingCharacterTurnsToItsDesiredFacingByTheAngleLeft) {
    CharCliAgent* own = CreateOwn();
    struct Case {
        float degrees;
        float f;  // 0: nothing sent
    };
    for (Case c : {Case{100, 1.0f}, Case{20, 0.3333f}, Case{-20, 0.3333f}, Case{5, 0}}) {
        SCOPED_TRACE(c.degrees);
        Run([&] {
            AgentResyncAll();
            own->m_flags |= CHAR_AGENT_FLAG_AUTO_FACE;
            own->m_lastTurn[0] = own->m_lastTurn[1] = 0;
            const float facing[2] = {cosf(c.degrees * DEG), sinf(c.degrees * DEG)};
            own->m_desiredFacing[0] = facing[0];
            own->m_desiredFacing[1] = facing[1];
            CharCliAgentFaceIdle(own);
        });
        if (c.f == 0) {
            EXPECT_TRUE(m_script->NothingSent());
            continue;
        }
        float angle, rate;
        ASSERT_TRUE(ExpectTurn(&angle, &rate));
        EXPECT_NEAR(angle, c.degrees * DEG, 1e-4f);
        EXPECT_NEAR(rate, c.f, 1e-3f);
    }
}

TEST_F(CharCliAgentTest, AHeldTurnKeySendsOnceAndItsReleaseSendsTheFacing) {
    CharCliAgent* own = CreateOwn();
    Run([&] {
        CharCliAgentTurn(own, -0.5f);
        CharCliAgentTurn(own, -0.5f);  // held: the same request again is not sent
    });
    float angle, rate;
    ASSERT_TRUE(ExpectTurn(&angle, &rate));
    EXPECT_TRUE(isinf(angle) && angle < 0);
    EXPECT_EQ(rate, 0.5f);
    Run([&] { CharCliAgentTurn(own, 0); });
    ASSERT_TRUE(ExpectTurn(&angle, &rate));
    EXPECT_NEAR(angle, 0, 1e-4f);
    EXPECT_EQ(rate, 1.0f);
    EXPECT_TRUE(m_script->NothingSent());
}

TEST_F(CharCliAgentTest, ADeadCharacterStopsAtOnceAndIgnoresMovementAndTurns) {
    CharCliAgent* own = CreateOwn();
    Run([&] {
        PathPosition points[2] = {At(1100, 1000), At(1200, 1000)};
        CharCliAgentHandPath(own, points, 2, 1.0f, 1);
    });
    EXPECT_GT(Speed(AGENT), 0);
    Run([&] { CharCliOnAgentStatus(AGENT, CHAR_STATUS_DEAD); });
    EXPECT_EQ(Speed(AGENT), 0) << "the status stops the character";
    float angle, rate;
    ASSERT_TRUE(ExpectTurn(&angle, &rate)) << "and its turning";
    EXPECT_EQ(rate, 1.0f);
    Run([&] {
        EXPECT_EQ(own->m_status, CHAR_STATUS_DEAD);
        uint32_t moveId = own->m_moveId;
        const float keys[2] = {1, 0};
        EXPECT_TRUE(CharCliAgentMoveKeys(own, At(1000, 1000), keys, Vec2{1100, 1000}, 1));
        EXPECT_EQ(own->m_moveId, moveId) << "no path handed over";
        CharCliAgentTurn(own, 1);
        EXPECT_EQ(own->m_turnInput, 0);
        CharCliAgentArmFacing(own);
        EXPECT_FALSE(own->m_timerBits & CHAR_AGENT_TIMER_FACING);
    });
    EXPECT_EQ(Speed(AGENT), 0);
    EXPECT_TRUE(m_script->NothingSent());
    Run([&] {
        CharCliOnAgentStatus(AGENT, 0);
        EXPECT_TRUE(own->m_timerBits & CHAR_AGENT_TIMER_FACING) << "alive again, the facing timer runs";
    });
}

TEST_F(CharCliAgentTest, TheFacingTimerRunsOnTheAgentClock) {
    CharCliAgent* own = CreateOwn();
    Run([&] {
        own->m_flags |= CHAR_AGENT_FLAG_AUTO_FACE;
        const float facing[2] = {0, 1};
        CharCliAgentSetFacing(own, facing);
        EXPECT_TRUE(own->IsLinked());
        EXPECT_EQ(own->GetTargetMs(), own->m_facingDue);
        IAgentTimeAdvance(CHAR_AGENT_FACING_DELAY_MS);
        EXPECT_FALSE(own->m_timerBits & CHAR_AGENT_TIMER_FACING);
    });
    float angle, rate;
    ASSERT_TRUE(ExpectTurn(&angle, &rate));
    EXPECT_NEAR(angle, 90 * DEG, 1e-4f);
    EXPECT_EQ(rate, 1.0f);
}

TEST_F(CharCliAgentTest, TheReportTimerFollowsAClickedWalkAndStopsTwoSecondsAfterIt) {
    CharCliAgent* own = CreateOwn();
    Run([&] {
        PathPosition points[1] = {At(5000, 1000)};
        CharCliAgentHandPath(own, points, 1, 1.0f, 1);
        CharCliAgentTouch(own);
        ASSERT_TRUE(own->m_timerBits & CHAR_AGENT_TIMER_REPORT);
        own->m_desiredFacing[0] = 0;
        own->m_desiredFacing[1] = 1;
        IAgentTimeAdvance(CHAR_AGENT_REPORT_DELAY_MS);
        // Walking: the walk's direction becomes the facing wanted when it ends.
        EXPECT_GT(own->m_desiredFacing[0], 0.99f);
        EXPECT_TRUE(own->m_timerBits & CHAR_AGENT_TIMER_REPORT);
        EXPECT_TRUE(own->m_timerBits & CHAR_AGENT_TIMER_FACING);

        CharCliAgentStop(own);
        AgentStopMovement(AGENT, 0);
        AgentResyncAll();
        for (unsigned ms = 0; ms < CHAR_AGENT_REPORT_IDLE_MS + 500; ms += 50)
            IAgentTimeAdvance(50);
        EXPECT_FALSE(own->m_timerBits & CHAR_AGENT_TIMER_REPORT) << "standing: no more reports";
        EXPECT_FALSE(own->IsLinked());
    });
}

TEST_F(CharCliAgentTest, AControlChangeMakesAPlayerTheControlledCharacter) {
    TestLogLines log;
    Run([&] {
        Create(60, CHAR_CLASS_PLAYER_BASE + 8);
        Create(61, CHAR_CLASS_MONSTER_BASE + 3);
        CharCliAgent* player = ICharCliGetAgentRecord(60);
        CharCliAgent* monster = ICharCliGetAgentRecord(61);
        CharCliContext* context = ICharCliGetContext();
        CharCliAgentControlChanged(monster, 1);
        EXPECT_FALSE(monster->m_flags & FLAG_CONTROLLED);
        EXPECT_NE(context->playerControlledChar, monster);
        CharCliAgentControlChanged(player, 1);
        EXPECT_TRUE(player->m_flags & FLAG_CONTROLLED);
        EXPECT_EQ(context->playerControlledChar, player);
        EXPECT_EQ(context->localPlayerId, 8u);
    });
    unsigned refused = 0;
    for (const std::string& line : log.ReadErrors())
        refused += line.find("no player: not controlled") != std::string::npos;
    EXPECT_EQ(refused, 1u);
}

}  // namespace
