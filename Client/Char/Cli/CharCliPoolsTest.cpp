// Agent pools and the player, monster-class and name bodies, on a property context with the
// agent model and the mission client.

#include "Client/Char/Cli/CharCliPools.h"

#include "Base/Rtl/Prop.h"
#include "Client/AgentView/AvCharData.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Mission/MsnTeam.h"
#include "Client/Party/Cli/PtyCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrMessage.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

const bool s_registered = CharTestRegisterModule();

uint32_t Bits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

struct UiEvent {
    uint32_t id;
    uint32_t agent;
    std::u16string text;
};
std::vector<UiEvent> s_events;

void OnUi(void*, uint32_t msgId, uintptr_t param, uintptr_t) {
    UiEvent event = {msgId, 0, {}};
    if (msgId == UI_MSG_AGENT_NAME) {
        const CharCliUiAgentName* payload = (const CharCliUiAgentName*)param;
        event.agent = payload->agent;
        event.text = payload->name;
    } else if (msgId == UI_MSG_PARTY_MINION_ADDED) {
        event.agent = *((const PartyCliUiMinion*)param)->minion;
    }
    s_events.push_back(event);
}

const uint32_t UI_IDS[] = {UI_MSG_AGENT_NAME, UI_MSG_PARTY_MINION_ADDED, UI_MSG_PLAYER_AGENT_RESET};

class CharCliPoolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        const float rect[4] = {0, 0, 10000, 10000};
        AgentSetWorldDims(rect);
        for (uint32_t id : UI_IDS)
            FrameRegisterMessage(id, OnUi, nullptr);
        s_events.clear();
    }
    void TearDown() override {
        for (uint32_t id : UI_IDS)
            FrameUnregisterMessage(id, OnUi, nullptr);
        AgentDestroyAll(true);
        CharDataShutdown();  // the character views' data the agents left
        PartyCliReset();
        CharCliPlayersClear();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    static CharCliAgentPools* Pools(uint32_t agent) { return ICharCliPoolsEntry(agent, "test"); }
    static void Create(uint32_t agent, uint32_t classId) {
        AgentCreateInfo info = {};
        info.agent = agent;
        info.classData = classId;
        info.agentDef = TN_AGENTDEF_CHAR;
        info.position = {{1000, 1000}, 0, nullptr};
        info.direction = {1, 0};
        info.facing = 1;
        info.maxSpeed = 100;
        info.moveSpeed = 1;
        info.boundingRadius = 10;
        info.teamRadius = 5;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        IAgentCreate(info);
    }

    PropContext* m_context = nullptr;
};

TEST_F(CharCliPoolsTest, StatsChangeThePoolsAsFractionsOfTheirMaxima) {
    struct Case {
        const char* what;
        uint32_t status;
        bool isFloat;
        uint32_t type;
        float x;          // float stats
        uint32_t value;   // integer stats
        unsigned pool;
        float expected;
    };
    // Pool 0 at 240 of 480, pool 1 at 200, pool 2 at 50 of 100, before each case.
    const Case cases[] = {
        {"52 takes the lower of pools 0 and 1", 0, true, 52, -0.25f, 0, 0, 80},
        {"52 stops at 0", 0, true, 52, -0.5f, 0, 0, 0},
        {"62 as 52", 0, true, 62, 0.25f, 0, 0, 320},
        {"33 sets a fraction", 0, true, 33, 0.5f, 0, 0, 240},
        {"33 above 1 is taken as 1", 0, true, 33, 1.2f, 0, 0, 480},
        {"34 on pool 2", 0, true, 34, 0.25f, 0, 2, 25},
        {"16 on pool 2, floored", 0, true, 16, -0.8f, 0, 2, 0},
        {"55 on pool 2", 0, true, 55, 0.2f, 0, 2, 70},
        {"a value that is not a number is dropped", 0, true, 33, NAN, 0, 0, 240},
        {"an infinite one too", 0, true, 52, -INFINITY, 0, 0, 240},
        {"and one whose change would be infinite", 0, true, 43, 3e38f, 0, 0, 240},
        {"another float type changes nothing", 0, true, 17, 0.5f, 0, 0, 240},
        {"41 raises the maximum and the value", 0, false, 41, 0, 720, 0, 480},
        {"41 on pool 1 alike", 0, false, 41, 0, 720, 1, 440},
        {"41 while dead keeps the value", CHAR_STATUS_DEAD, false, 41, 0, 720, 0, 240},
        {"41 of 0 is ignored", 0, false, 41, 0, 0, 0, 240},
        {"42 on pool 2", 0, false, 42, 0, 150, 2, 100},
        {"42 of 0 is ignored", 0, false, 42, 0, 0, 2, 50},
        {"32 fills pool 2", 0, false, 32, 0, 0, 2, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestLogLines log;
        CharCliAgentPools* pools = Pools(7);
        CharCliPoolsInit(pools);
        CharPoolSetRange(&pools->pool[0], 0, 480, false);
        CharPoolSetValue(&pools->pool[0], 0, 240);
        CharPoolSetRange(&pools->pool[1], 0, 480, false);
        CharPoolSetValue(&pools->pool[1], 0, 200);
        CharPoolSetRange(&pools->pool[2], 0, 100, false);
        CharPoolSetValue(&pools->pool[2], 0, 50);
        pools->status = c.status;
        if (c.isFloat)
            CharCliOnAgentValueAction(c.type, 7, 0, Bits(c.x));
        else
            CharCliOnAgentAction(c.type, 7, 0, c.value);
        EXPECT_FLOAT_EQ(CharCliPoolsGetValue(7, c.pool), c.expected);
        EXPECT_TRUE(isfinite(pools->pool[c.pool].rate));
        bool logged = !log.ReadErrors().empty();
        bool refused = (c.isFloat && (!isfinite(c.x * 480) || c.x > 1)) || (!c.isFloat && c.type != 32 && !c.value);
        EXPECT_EQ(logged, refused);
    }
}

TEST_F(CharCliPoolsTest, ARaisedMaximumLiftsALivingAgentsValueOnly) {
    for (uint32_t status : {0u, CHAR_STATUS_DEAD}) {
        CharCliAgentPools* pools = Pools(3);
        CharCliPoolsInit(pools);
        CharPoolSetRange(&pools->pool[0], 0, 100, false);
        CharPoolSetValue(&pools->pool[0], 0, 100);
        pools->status = status;
        CharCliOnAgentAction(41, 3, 0, 150);
        EXPECT_FLOAT_EQ(CharCliPoolsGetValue(3, 0), status ? 100 : 150) << status;
    }
}

TEST_F(CharCliPoolsTest, DeathEmptiesEveryPoolUntilTheServerFillsThem) {
    CharCliOnAgentVitals(4, Bits(0.5f), Bits(0.1f));
    CharPool* pool1 = &Pools(4)->pool[1];
    EXPECT_FLOAT_EQ(pool1->value, 0.5f);
    EXPECT_FLOAT_EQ(pool1->rate, 0.1f);
    CharCliOnAgentDeathStatus(4, CHAR_STATUS_DEAD);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(CharCliPoolsGetValue(4, i), 0) << i;
    CharCliOnAgentStatus(4, 0);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(CharCliPoolsGetValue(4, i), 0) << i;
    EXPECT_EQ(Pools(4)->status, 0u);
}

TEST_F(CharCliPoolsTest, AnAgentIdThatGoesAwayTakesItsPoolsWithIt) {
    for (int clear : {0, 1}) {
        CharCliOnAgentStatus(9, CHAR_STATUS_DEAD);
        EXPECT_EQ(CharCliPoolsGetValue(9, 0), 0);
        if (clear)
            CharCliOnAgentClear(9);
        else
            CharCliOnAgentRemoved(9);
        EXPECT_EQ(CharCliPoolsGetValue(9, 0), 1.0f) << clear;
        EXPECT_EQ(Pools(9)->status, 0u);
        Create(9, CHAR_CLASS_PLAYER_BASE + 2);
        EXPECT_EQ(ICharCliGetAgentRecord(9)->m_status, 0u) << "a new agent of the id starts alive";
        AgentDestroyAll(true);
    }
}

TEST_F(CharCliPoolsTest, PlayersAreKeptByIdWithTheirNamesPastTheirLeaving) {
    EXPECT_EQ(CharCliPlayerGetAgent(6), 0u);
    EXPECT_EQ(ICharCliGetContext()->playerTable.size(), 7u) << "asking grows the table";
    CharCliOnPlayerJoin(6, 30, CharCliDisplay{}, u"Ada");
    CharCliOnPlayerName(8, u"Bea");
    EXPECT_EQ(ICharCliGetContext()->playerTable.size(), 9u);
    EXPECT_EQ(CharCliPlayerGetAgent(6), 30u);
    EXPECT_EQ(CharCliPlayerFindByName(u"Bea"), 8u);
    EXPECT_EQ(CharCliPlayerFindByName(u"Nobody"), 0u);
    EXPECT_EQ(CharCliPlayerFindByName(nullptr), 0u);
    EXPECT_EQ(CharCliPlayerFindByName(u""), 0u) << "the empty name of entry 0 is never found";

    CharCliOnPlayerLeave(6);
    EXPECT_EQ(CharCliPlayerGetAgent(6), 0u);
    EXPECT_EQ(std::u16string(CharCliPlayerGetAccountName(6)), u"Ada");
    EXPECT_NE(CharCliPlayerGetName(6), nullptr);
    EXPECT_EQ(CharCliPlayerGetName(60), nullptr) << "beyond the table";

    IMissionCliGetContext()->playerId = 8;
    CharCliOnOwnName(u"Me");
    EXPECT_EQ(std::u16string(CharCliPlayerGetName(8)), u"Me");
    EXPECT_EQ(std::u16string(CharCliGetOwnName()), u"Me");
    IMissionCliGetContext()->playerId = 0;
}

TEST_F(CharCliPoolsTest, ThePvpBitIsReadForAKnownLocalPlayerOnly) {
    TestLogLines log;
    EXPECT_EQ(CharCliPlayerIsPvp(), 0u);
    ICharCliGetContext()->localPlayerId = 500;  // beyond the table
    EXPECT_EQ(CharCliPlayerIsPvp(), 0u);
    CharCliDisplay display = {};
    display.words[4] = CHAR_DISPLAY_PVP;
    CharCliOnPlayerJoin(500, 0, display, u"Cy");
    EXPECT_EQ(CharCliPlayerIsPvp(), 1u);
    EXPECT_EQ(CharCliPlayerGetFlags(CHAR_CLASS_PLAYER_BASE + 1), 0u);
    EXPECT_FALSE(log.ReadErrors().empty()) << "an id with class bits";
}

TEST_F(CharCliPoolsTest, AnAgentsNameIsBroadcastOncePerChange) {
    CharCliOnCharacterAgent(12, 0x77, CHAR_CLASS_MONSTER_BASE + 1);
    CharCliOnAgentName(12, u"Gorm");
    CharCliOnAgentName(12, u"Gorm");
    CharCliOnAgentName(12, u"Gorm the Second");
    CharCliOnAgentName(13, u"Not a character");
    ASSERT_EQ(s_events.size(), 2u);
    EXPECT_EQ(s_events[0].text, u"Gorm");
    EXPECT_EQ(s_events[1].text, u"Gorm the Second");
}

TEST_F(CharCliPoolsTest, ATeamAgentKeepsItsFirstKeyAndJoinsItsPartiesOnAGameMap) {
    MissionCliContext* mission = IMissionCliGetContext();
    mission->map = MISSION_MAP_GAME;
    MsnTeamOnAdded(5, 0x77, 0, 0, 0, u"Red");
    CharCliOnCharacterAgent(12, 0x77, CHAR_CLASS_MONSTER_BASE + 1);
    CharCliOnCharacterAgent(12, 0x88, CHAR_CLASS_MONSTER_BASE + 2);
    const std::vector<CharCliTeamAgent>& team = ICharCliGetContext()->teamAgents;
    ASSERT_EQ(team.size(), 1u);
    EXPECT_EQ(team[0].teamKey, 0x77u);
    EXPECT_EQ(team[0].classId, CHAR_CLASS_MONSTER_BASE + 1);
    ASSERT_NE(PartyCliGetParty(5), nullptr);
    EXPECT_EQ(PartyCliGetParty(5)->minions, std::vector<uint32_t>{12});
    ASSERT_EQ(s_events.size(), 1u);
    EXPECT_EQ(s_events[0].agent, 12u);
    CharCliOnAgentClear(12);
    EXPECT_TRUE(PartyCliGetParty(5)->minions.empty());
    mission->map = 0;
}

TEST_F(CharCliPoolsTest, MonsterClassesBeyondTheTableAreDroppedAndTheDisplayNeedsAClass) {
    TestLogLines log;
    CharCliOnMonsterClass(0x10000, CharCliDisplay{}, u"Far");
    EXPECT_TRUE(ICharCliGetContext()->monsterClassTable.empty());
    CharCliDisplay display = {};
    display.words[7] = 9;
    CharCliOnMonsterClass(2, display, u"Wolf");
    CharCliOnCharacterAgent(14, 0, CHAR_CLASS_MONSTER_BASE + 2);
    CharCliOnCharacterAgent(15, 0, CHAR_CLASS_PLAYER_BASE + 2);
    const CharCliMonsterClass* found = CharCliAgentGetDisplay(14);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->display.words[7], 9u);
    EXPECT_EQ(CharCliAgentGetDisplay(15), nullptr);
    EXPECT_EQ(CharCliAgentGetDisplay(16), nullptr);
    EXPECT_EQ(log.ReadErrors().size(), 3u);
}

TEST_F(CharCliPoolsTest, ThePlayerAgentResetForcesTheNextPositionReport) {
    ICharCliGetContext()->lastReported = {5, 6, 1, 2};
    CharCliOnPlayerAgentReset();
    EXPECT_TRUE(isinf(ICharCliGetContext()->lastReported.x));
    ASSERT_EQ(s_events.size(), 1u);
    EXPECT_EQ(s_events[0].id, (uint32_t)UI_MSG_PLAYER_AGENT_RESET);
}

}  // namespace
