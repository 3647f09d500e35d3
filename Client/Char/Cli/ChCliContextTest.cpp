// The character context's tables and core accessors, on a property context with the agent
// model and the mission client, agents made through the model's creation step.

#include "Client/Char/Cli/ChCliApi.h"

#include "Base/Rtl/Prop.h"
#include "Client/AgentView/AvCharData.h"
#include "Client/Char/CharData.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Agent/AgTimer.h"
#include "Engine/Text/TextCoded.h"
#include "Net/Msg/MsgModule.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <math.h>

namespace {

const bool s_registered = CharTestRegisterModule();

class CharCliContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        const float rect[4] = {0, 0, 10000, 10000};
        AgentSetWorldDims(rect);
    }
    void TearDown() override {
        AgentDestroyAll(true);
        CharDataShutdown();  // the character views' data the agents left
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    static void Create(uint32_t agent, uint32_t classId, uint32_t team = 0) {
        AgentCreateInfo info = {};
        info.agent = agent;
        info.classData = classId;
        info.agentDef = TN_AGENTDEF_CHAR;
        info.position = {{1000, 1000}, 0, nullptr};
        info.direction = {1, 0};
        info.facing = 1;
        info.maxSpeed = 100;
        info.moveSpeed = 0.5f;
        info.boundingRadius = 10;
        info.teamRadius = 5;
        info.teamToken = team;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        IAgentCreate(info);
    }
    static CharCliDisplay Display(uint32_t word2, uint32_t flags, uint32_t word7) {
        CharCliDisplay display = {};
        display.words[2] = word2;
        display.words[4] = flags;
        display.words[7] = word7;
        return display;
    }

    PropContext* m_context = nullptr;
};

TEST_F(CharCliContextTest, ControlledAgentGrowsThePlayerTable) {
    CharCliContext* context = ICharCliGetContext();
    EXPECT_EQ(CharCliAgentGetControlled(), 0u);
    EXPECT_TRUE(context->playerTable.empty());

    IMissionCliGetContext()->playerId = 7;
    EXPECT_EQ(CharCliAgentGetControlled(), 0u);
    ASSERT_EQ(context->playerTable.size(), 8u);
    for (const CharCliPlayerRecord& entry : context->playerTable)
        EXPECT_EQ(entry.agent, 0u);

    CharCliOnPlayerJoin(7, 12, CharCliDisplay{}, u"Ro\x01ok");
    EXPECT_EQ(CharCliAgentGetControlled(), 12u);
    EXPECT_EQ(context->playerTable.size(), 8u);

    // Names: the player's name text (no control words from the server), the own name first,
    // string 3 for an agent that does not exist.
    Create(12, CHAR_CLASS_PLAYER_BASE + 7);
    TArray<char16_t> coded;
    TextEncodeString(&coded, 2729, {{TEXT_PARAM_STR1, u"Rook"}});
    EXPECT_EQ(std::u16string(CharCliAgentGetName(12)), std::u16string(coded.Ptr(), coded.Count() - 1));
    CharCliOnOwnName(u"Me");
    EXPECT_EQ(std::u16string(CharCliAgentGetName(12)), u"Me");
    coded.Clear();
    TextEncodeString(&coded, 3);
    EXPECT_EQ(std::u16string(CharCliAgentGetName(99)), std::u16string(coded.Ptr(), coded.Count() - 1));

    // Ids with base bits or at the cap name no player: 0, logged, the table left alone.
    for (uint32_t id : {CHAR_CLASS_PLAYER_BASE + 1, MSG_MODULE_MAX_PLAYER_ID + 1}) {
        TestLogLines log;
        IMissionCliGetContext()->playerId = id;
        EXPECT_EQ(CharCliAgentGetControlled(), 0u);
        EXPECT_EQ(log.ReadErrors().size(), 1u);
        EXPECT_EQ(context->playerTable.size(), 8u);
    }
}

TEST_F(CharCliContextTest, OverrideClassShowsItsRecordButKeepsTheName) {
    CharCliOnMonsterClass(3, Display(100u << 24, 0, 9), u"Wolf");
    CharCliOnMonsterClass(4, Display(150u << 24, CHAR_DISPLAY_ALLY_A, 11), u"Bear");
    Create(5, CHAR_CLASS_MONSTER_BASE + 3);
    CharCliOnAgentMonsterClass(5, 4);
    EXPECT_EQ(CharCliAgentGetRecord(5).words[7], 11u);
    EXPECT_EQ(CharCliAgentGetBaseRecord(5).words[7], 9u);
    EXPECT_EQ(CharCliAgentGetDisplayValue(5), 11u);
    EXPECT_EQ(std::u16string(CharCliAgentGetName(5)), u"Wolf");
    EXPECT_EQ(CharCliAgentGetScaleWord(5), 100u << 24);

    // The agent's own overrides win.
    CharCliOnAgentScale(5, 0x00FFFFFF);  // no top bits: ignored
    EXPECT_EQ(CharCliAgentGetScaleWord(5), 100u << 24);
    CharCliOnAgentScale(5, 80u << 24);
    EXPECT_EQ(CharCliAgentGetScaleWord(5), 80u << 24);
    CharCliOnAgentName(5, u"");
    EXPECT_EQ(std::u16string(CharCliAgentGetName(5)), u"");
    CharCliOnAgentMonsterClass(5, 0);
    EXPECT_EQ(CharCliAgentGetRecord(5).words[7], 9u);
}

TEST_F(CharCliContextTest, UnknownClassesGiveAnEmptyRecord) {
    TestLogLines log;
    const uint32_t classes[] = {CHAR_CLASS_MONSTER_BASE + 40, CHAR_CLASS_PLAYER_BASE + 900, 0x10000005, 0};
    for (uint32_t classId : classes) {
        CharCliDisplay display = CharCliGetCharacter(classId);
        for (uint32_t word : display.words)
            EXPECT_EQ(word, 0u) << std::hex << classId;
    }
    EXPECT_EQ(log.ReadErrors().size(), 4u);
    // An agent of such a class answers the same way.
    Create(9, 0x40000001);
    EXPECT_EQ(CharCliAgentGetRecord(9).words[4], 0u);
    EXPECT_EQ(CharCliAgentGetDisplayValue(9), 0u);
    EXPECT_EQ(CharCliAgentGetName(9), nullptr);
}

TEST_F(CharCliContextTest, CompositeMaskHidesParts) {
    CharCliOnMonsterClass(2, Display(0, CHAR_DISPLAY_COMPOSITE, 0), u"Golem");
    const uint32_t ids[] = {100, 101, 102, 103};
    CharCliOnMonsterComposite(2, 4, ids);
    Create(6, CHAR_CLASS_MONSTER_BASE + 2);
    ICharCliGetAgentRecord(6)->m_compositeMask = 1u << 1;
    std::vector<uint32_t> seen;
    uint32_t cookie = 0, id = 0;
    while (CharCliCharacterEnumCompositeData(6, &cookie, &id))
        seen.push_back(id);
    EXPECT_EQ(seen, (std::vector<uint32_t>{100, 102, 103}));

    // A player's character has no composite list.
    CharCliOnPlayerJoin(1, 7, CharCliDisplay{}, u"Ann");
    Create(7, CHAR_CLASS_PLAYER_BASE + 1);
    cookie = 0;
    EXPECT_FALSE(CharCliCharacterEnumCompositeData(7, &cookie, &id));
}

TEST_F(CharCliContextTest, Allegiance) {
    const uint32_t TEAM = 0x74656D31;
    CharCliOnTeamToken(TEAM);
    struct Case {
        uint32_t flags;
        uint32_t team;
        uint32_t expected;
    };
    const Case cases[] = {
        {CHAR_DISPLAY_ALLY_A, TEAM, 1},
        {CHAR_DISPLAY_ALLY_B | CHAR_DISPLAY_RELATION_6, TEAM, 1},
        {CHAR_DISPLAY_RELATION_5, TEAM, 5},
        {CHAR_DISPLAY_RELATION_6 | CHAR_DISPLAY_RELATION_5, TEAM, 6},
        {0, TEAM, 4},
        {0, CHAR_TEAM_ANIMAL, 2},
        {0, CHAR_TEAM_NONCOMBAT, 6},
        {0, CHAR_TEAM_NONE, 6},
        {0, 0x61626364, 3},
    };
    uint32_t agent = 20;
    for (const Case& c : cases) {
        CharCliOnMonsterClass(agent, Display(0, c.flags, 0), u"");
        Create(agent, CHAR_CLASS_MONSTER_BASE + agent, c.team);
        EXPECT_EQ(CharCliAgentGetAllegiance(agent), c.expected) << std::hex << c.flags << " " << c.team;
        ++agent;
    }
    // A same-team player is an ally whatever its flags.
    CharCliOnPlayerJoin(2, agent, Display(0, CHAR_DISPLAY_RELATION_5, 0), u"Bo");
    Create(agent, CHAR_CLASS_PLAYER_BASE + 2, TEAM);
    EXPECT_EQ(CharCliAgentGetAllegiance(agent), 1u);
}

TEST_F(CharCliContextTest, PerAgentGettersAndReset) {
    EXPECT_EQ(CharCliAgentGetCompositeRecord(500), 0u);
    EXPECT_EQ(CharCliAgentGetEquipSlot(500, 4), 0u);
    EXPECT_EQ(CharCliAgentGetEquipSlotExtra(500, 0), 0u);
    CharCliPathPos flag;
    CharCliGetCompassFlag(&flag);
    EXPECT_TRUE(isinf(flag.x) && isinf(flag.y));
    CharCliOnCompassFlag({1, 2, 3, 0});
    CharCliOnCharacterAgent(8, 0x1234, CHAR_CLASS_MONSTER_BASE + 1);
    CharCliOnHenchman(8);
    CharCliOnOwnName(u"Me");
    CharCliOnPlayerFlags(3, 0x4, 0);
    EXPECT_TRUE(CharCliAgentIsMinion(8));
    uint32_t cookie = 0, agent = 0;
    ASSERT_TRUE(CharCliEnumEntries(&cookie, &agent));
    EXPECT_EQ(agent, 8u);
    EXPECT_FALSE(CharCliEnumEntries(&cookie, &agent));

    CharCliContextReset();
    CharCliContext* context = ICharCliGetContext();
    EXPECT_TRUE(context->playerTable.empty());
    EXPECT_TRUE(context->teamAgents.empty());
    EXPECT_TRUE(context->henchmanList.empty());
    EXPECT_FALSE(context->ownNameKnown);
    CharCliGetCompassFlag(&flag);
    EXPECT_TRUE(isinf(flag.x));
    EXPECT_FALSE(CharCliAgentIsMinion(8));
}

class WakeUp : public AgTimerNode {
public:
    void OnTimer() override { AgTimerNodeUnlink(this); }
};

TEST_F(CharCliContextTest, ArmTimerTakesTheEarliestPendingDeadline) {
    // Close to the clock's wrap: 0xFFFFFF00 comes before 0x100.
    IAgentTimeSet(0xFFFFFE00);
    WakeUp timer;
    const uint32_t times[2] = {0x100, 0xFFFFFF00};
    struct Case {
        uint32_t pending;
        bool linked;
        uint32_t target;
    };
    const Case cases[] = {{3, true, 0xFFFFFF00}, {1, true, 0x100}, {2, true, 0xFFFFFF00}, {0, false, 0}};
    for (const Case& c : cases) {
        CharCliAgentArmTimer(&timer, c.pending, 2, times);
        EXPECT_EQ(timer.IsLinked(), c.linked) << c.pending;
        if (c.linked) {
            EXPECT_EQ(timer.GetTargetMs(), c.target) << c.pending;
        }
    }
}

TEST(CharCliContextDeathTest, CallersMisuseStops) {
    EXPECT_DEATH(CharCliAgentGetEquipSlot(1, 5), "id < 5");
    EXPECT_DEATH(CharCliAgentGetEquipSlotExtra(1, 5), "id < 5");
    EXPECT_DEATH(CharCliGetCharacterEx(1, 9), "No valid case for switch variable 'prop'");
}

}  // namespace
