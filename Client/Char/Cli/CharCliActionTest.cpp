// Actions, value actions, vitals, status and effects: what the context keeps and the calls
// that reach the agent views, in order.

#include "Client/Char/Cli/CharCliAction.h"

#include "Base/Rtl/Prop.h"
#include "Client/Char/CharData.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliAgent.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Char/Cli/CharCliPools.h"
#include "Client/Party/Cli/PtyCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrMessage.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <vector>

namespace {

using Op = CharCliViewOp;

const bool s_registered = CharTestRegisterModule();

uint32_t Bits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

struct Seen {
    Op op;
    uint32_t agent;
    uint32_t code;
    uint32_t args[3];
    float number;
    bool operator==(const Seen& other) const {
        return op == other.op && agent == other.agent && code == other.code && args[0] == other.args[0] &&
               args[1] == other.args[1] && args[2] == other.args[2] && number == other.number;
    }
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << "{op " << (int)seen.op << ", agent " << seen.agent << ", code " << seen.code << ", " << seen.args[0]
               << ", " << seen.args[1] << ", " << seen.args[2] << ", " << seen.number << "}";
}

std::vector<Seen> s_calls;
std::vector<std::pair<uint32_t, std::vector<uint32_t>>> s_ui;

void OnView(const CharCliViewCall& call, void*) {
    s_calls.push_back({call.op, call.agent, call.code, {call.args[0], call.args[1], call.args[2]}, call.number});
}

void OnUi(void*, uint32_t msgId, uintptr_t param, uintptr_t) {
    const uint32_t* words = (const uint32_t*)param;
    s_ui.push_back({msgId, {words[0], words[1]}});
}

const uint32_t UI_IDS[] = {UI_MSG_SKILL_USED, UI_MSG_AGENT_EFFECT_TIMER};

constexpr uint32_t AGENT = 7;
constexpr uint32_t OTHER = 8;

class CharCliActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        const float rect[4] = {0, 0, 10000, 10000};
        AgentSetWorldDims(rect);
        for (uint32_t id : UI_IDS)
            FrameRegisterMessage(id, OnUi, nullptr);
        CharCliAddViewListener(OnView, nullptr);
        s_calls.clear();
        s_ui.clear();
    }
    void TearDown() override {
        CharCliRemoveViewListener(OnView, nullptr);
        for (uint32_t id : UI_IDS)
            FrameUnregisterMessage(id, OnUi, nullptr);
        AgentDestroyAll(true);
        CharDataShutdown();
        PartyCliReset();
        CharCliPlayersClear();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    static void Create(uint32_t agent, float x, float y) {
        AgentCreateInfo info = {};
        info.agent = agent;
        info.classData = CHAR_CLASS_PLAYER_BASE | agent;
        info.agentDef = TN_AGENTDEF_CHAR;
        info.position = {{x, y}, 0, nullptr};
        info.direction = {1, 0};
        info.facing = 1;
        info.maxSpeed = 100;
        info.moveSpeed = 1;
        info.boundingRadius = 10;
        info.teamRadius = 5;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        IAgentCreate(info);
    }
    static CharCliContext* Context() { return ICharCliGetContext(); }

    PropContext* m_context = nullptr;
};

struct Step {
    uint32_t type;
    uint32_t source;
    uint32_t value;
};

TEST_F(CharCliActionTest, ActionsReachTheViewsByTheTable) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<Seen> expected;
    };
    const Case cases[] = {
        {"23 then 22: code 5 with (value, 0, A)", {{23, 0, 11}, {22, 0, 99}},
         {{Op::QueueAction, AGENT, 5, {99, 0, 11}, 0}}},
        {"28 after 23: A gains 0x10", {{23, 0, 1}, {28, 0, 5}}, {{Op::QueueAction, AGENT, 5, {5, 0, 0x11}, 0}}},
        {"22 with C and D uses D", {{25, 0, 3}, {26, 0, 4}, {22, 0, 9}}, {{Op::QueueAction, AGENT, 7, {9, 4, 0}, 0}}},
        {"22 with E uses E", {{27, 0, 6}, {25, 0, 3}, {22, 0, 9}}, {{Op::QueueAction, AGENT, 8, {9, 6, 0}, 0}}},
        {"22 with C alone", {{25, 0, 3}, {24, 0, 2}, {22, 0, 9}}, {{Op::QueueAction, AGENT, 6, {9, 3, 0}, 0}}},
        {"22 clears all five", {{26, 0, 4}, {22, 0, 9}, {22, 0, 8}},
         {{Op::QueueAction, AGENT, 7, {9, 4, 0}, 0}, {Op::QueueAction, AGENT, 5, {8, 0, 0}, 0}}},
        {"1 to 3: codes 0 to 2", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
         {{Op::QueueAction, AGENT, 0, {}, 0}, {Op::QueueAction, AGENT, 1, {}, 0}, {Op::QueueAction, AGENT, 2, {}, 0}}},
        {"4 with its source", {{4, OTHER, 3}}, {{Op::QueueAction, AGENT, 3, {OTHER, 0, 0}, 0}}},
        {"6 and 7: aura on and off", {{6, 0, 44}, {7, 0, 44}},
         {{Op::SetAura, AGENT, 0, {44, 1, 0}, 0}, {Op::SetAura, AGENT, 0, {44, 0, 0}, 0}}},
        {"20 and 21: effect 9 from the source or the agent", {{20, OTHER, 5}, {21, OTHER, 5}},
         {{Op::QueueEffect, AGENT, 9, {OTHER, 5, 0}, 0}, {Op::QueueEffect, AGENT, 9, {AGENT, 5, 0}, 0}}},
        {"35: effect 19 with 0.4", {{35, 0, 0}}, {{Op::QueueEffect, AGENT, 19, {}, 0.4f}}},
        {"41 and 42: maxima of pools 0 and 1", {{41, 0, 500}, {42, 0, 300}},
         {{Op::SetStatMaximum, AGENT, 0, {0, 500, 0}, 0}, {Op::SetStatMaximum, AGENT, 0, {1, 300, 0}, 0}}},
        {"32 fills energy", {{32, 0, 0}}, {{Op::FillEnergy, AGENT, 0, {}, 0}}},
        {"54: effect 13 with (0, value)", {{54, 0, 3}}, {{Op::QueueEffect, AGENT, 13, {0, 3, 0}, 0}}},
        {"65, 66: team colour and special idle", {{65, 0, 2}, {66, 0, 3}},
         {{Op::SetTeamColour, AGENT, 0, {2, 0, 0}, 0}, {Op::SetSpecialIdle, AGENT, 0, {3, 0, 0}, 0}}},
        {"types without a row, 45, 57 and 67 up: nothing", {{5, 0, 1}, {45, 0, 1}, {57, 0, 1}, {67, 0, 1}, {200, 0, 1}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s_calls.clear();
        for (const Step& step : c.steps)
            CharCliOnAgentAction(step.type, AGENT, step.source, step.value);
        EXPECT_EQ(s_calls, c.expected);
        for (uint32_t word : Context()->pendingAction)
            EXPECT_EQ(word, 0u);
        memset(Context()->pendingAction, 0, sizeof(Context()->pendingAction));
    }
}

TEST_F(CharCliActionTest, TheRecordsKeepLevelsCompositesAndSlots) {
    CharCliOnAgentAction(36, AGENT, 0, 12);
    CharCliOnAgentAction(0, AGENT, 0, 0x55);
    CharCliOnAgentAction(14, AGENT, 4, 21);
    CharCliOnAgentAction(15, AGENT, 2, 22);
    CharCliOnAgentAction(64, AGENT, 0, 0);
    const CharCliAgentInfo& info = Context()->agentInfoTable.at(AGENT);
    EXPECT_EQ(info.displayValue, 12u);
    EXPECT_EQ(info.compositeRecord, 0x55u);
    EXPECT_EQ(info.equipSlot[4], 21u);
    EXPECT_EQ(info.equipSlotExtra[2], 22u);
    EXPECT_EQ(Context()->lastAction64Agent, AGENT);
    std::vector<Seen> expected = {{Op::SetLevel, AGENT, 0, {12, 0, 0}, 0},
                                  {Op::RefreshComposite, AGENT, 0, {0x55, 0, 0}, 0},
                                  {Op::RefreshComposite, AGENT, 0, {21, 0, 0}, 0},
                                  {Op::RefreshComposite, AGENT, 0, {22, 0, 0}, 0}};
    EXPECT_EQ(s_calls, expected);
}

TEST_F(CharCliActionTest, ASlotPastTheFiveIsDroppedWhole) {
    for (uint32_t type : {14u, 15u}) {
        CharCliOnAgentAction(type, AGENT, 5, 21);
        CharCliOnAgentAction(type, AGENT, 0xFFFFFFFF, 21);
    }
    EXPECT_TRUE(s_calls.empty());
    EXPECT_EQ(ICharCliFindPools(AGENT), nullptr);
}

TEST_F(CharCliActionTest, TheSyntheticClientSkipsOnlyTheViews) {
    Create(AGENT, 100, 100);
    CharCliOnClientFlags(CHAR_CLIENT_FLAG_SYNTH);
    CharCliOnAgentAction(41, AGENT, 0, 720);
    CharCliOnAgentAction(36, AGENT, 0, 12);
    CharCliOnAgentAction(23, AGENT, 0, 5);
    CharCliOnAgentValueAction(33, AGENT, 0, Bits(0.5f));
    CharCliOnAgentStatus(AGENT, CHAR_STATUS_DEAD);
    EXPECT_TRUE(s_calls.empty());
    // The table's level is the view's step: it stays; the pools and the record move.
    uint32_t level = AGENT < Context()->agentInfoTable.size() ? Context()->agentInfoTable[AGENT].displayValue : 0;
    EXPECT_EQ(level, 0u);
    EXPECT_EQ(Context()->pendingAction[0], 5u);
    const CharCliAgentPools* pools = ICharCliFindPools(AGENT);
    ASSERT_NE(pools, nullptr);
    EXPECT_EQ(pools->status, CHAR_STATUS_DEAD);
    EXPECT_EQ(ICharCliGetAgentRecord(AGENT)->m_status, CHAR_STATUS_DEAD);
    CharCliOnClientFlags(0);
    CharCliOnAgentAction(36, AGENT, 0, 12);
    EXPECT_EQ(s_calls.size(), 1u);
}

TEST_F(CharCliActionTest, ValueActionsByTheTable) {
    struct Case {
        const char* what;
        std::vector<Step> actions;  // integer actions first
        uint32_t kind;
        uint32_t source;
        float value;
        std::vector<Seen> expected;
    };
    const Case cases[] = {
        {"55 after 10 passes the pending source", {{10, 0, 77}}, 55, OTHER, 0.25f,
         {{Op::ChangeStat, AGENT, 0, {OTHER, 1, 77}, 0.25f}}},
        {"a second 55 passes 0", {}, 55, OTHER, 0.25f, {{Op::ChangeStat, AGENT, 0, {OTHER, 1, 0}, 0.25f}}},
        {"17 is health's second variant", {{10, 0, 3}}, 17, OTHER, -0.1f,
         {{Op::ChangeHealth, AGENT, 0, {OTHER, 3, 1}, -0.1f}}},
        {"53 keeps the pending source", {{10, 0, 3}}, 53, OTHER, 0.5f, {{Op::ChangeStat, AGENT, 1, {OTHER, 0, 0}, 0.5f}}},
        {"and 16 takes it after", {}, 16, 0, -0.5f, {{Op::ChangeHealth, AGENT, 0, {0, 3, 0}, -0.5f}}},
        {"34 sets pool 1's value", {}, 34, 0, 0.5f, {{Op::SetStatValue, AGENT, 0, {1, 0, 0}, 0.5f}}},
        {"43 sets pool 0's rate", {}, 43, 0, 0.01f, {{Op::SetStatRate, AGENT, 0, {0, 0, 0}, 0.01f}}},
        {"61 queues action 24", {}, 61, 0, 2.0f, {{Op::QueueAction, AGENT, 24, {}, 2.0f}}},
        {"63 queues effect 19", {}, 63, 0, 0.7f, {{Op::QueueEffect, AGENT, 19, {}, 0.7f}}},
        {"62 changes energy", {}, 62, 0, 0.3f, {{Op::ChangeEnergy, AGENT, 0, {}, 0.3f}}},
        {"another kind: nothing", {}, 20, 0, 0.3f, {}},
        {"a value that is not a number is dropped", {}, 33, 0, NAN, {}},
        {"an infinite one too", {}, 16, 0, -INFINITY, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Step& step : c.actions)
            CharCliOnAgentAction(step.type, AGENT, step.source, step.value);
        s_calls.clear();
        CharCliOnAgentValueAction(c.kind, AGENT, c.source, Bits(c.value));
        EXPECT_EQ(s_calls, c.expected);
    }
}

TEST_F(CharCliActionTest, VitalsAndStatusReachPoolsAndViews) {
    CharCliOnAgentVitals(AGENT, Bits(0.5f), Bits(0.1f));
    CharCliOnAgentVitals(AGENT, Bits(NAN), Bits(0.1f));
    CharCliOnAgentStatus(AGENT, 4);
    CharCliOnAgentDeathStatus(AGENT, CHAR_STATUS_DEAD);
    std::vector<Seen> expected = {{Op::SetStatBase, AGENT, 0, {0, Bits(0.1f), 0}, 0.5f},
                                  {Op::SetStatus, AGENT, 0, {4, 0, 0}, 0},
                                  {Op::UpdateStatus, AGENT, 0, {CHAR_STATUS_DEAD, 0, 0}, 0}};
    EXPECT_EQ(s_calls, expected);
    EXPECT_EQ(ICharCliFindPools(AGENT)->status, CHAR_STATUS_DEAD);
}

TEST_F(CharCliActionTest, EffectTimersKeepEveryPairCurrentAndBroadcast) {
    CharCliOnEffectTimer(AGENT, 1);
    CharCliOnEffectTimer(OTHER, 2);
    CharCliOnEffectTimer(AGENT, 3);
    EXPECT_EQ(CharCliAgentGetEffectValue(AGENT), 3u);
    EXPECT_EQ(CharCliAgentGetEffectValue(OTHER), 2u);
    size_t pairs = 0;
    for (const CharCliAgentValue& entry : Context()->effectValues)
        if (entry.agent == AGENT) {
            EXPECT_EQ(entry.value, 3u);
            ++pairs;
        }
    EXPECT_EQ(pairs, 2u);
    ASSERT_EQ(s_ui.size(), 3u);
    EXPECT_EQ(s_ui[2].first, (uint32_t)UI_MSG_AGENT_EFFECT_TIMER);
    EXPECT_EQ(s_ui[2].second, (std::vector<uint32_t>{AGENT, 3}));
    // The list stops at its cap; a listed agent's pairs still follow.
    Context()->effectValues.resize(CHAR_EFFECT_VALUES_MAX, {OTHER, 2});
    CharCliOnEffectTimer(OTHER, 9);
    CharCliOnEffectTimer(99, 9);
    EXPECT_EQ(Context()->effectValues.size(), (size_t)CHAR_EFFECT_VALUES_MAX);
    EXPECT_EQ(CharCliAgentGetEffectValue(OTHER), 9u);
    EXPECT_EQ(CharCliAgentGetEffectValue(99), 0u);
}

TEST_F(CharCliActionTest, SkillUseBroadcastsTheSkill) {
    CharCliOnAgentAction(48, AGENT, 0, 312);
    ASSERT_EQ(s_ui.size(), 1u);
    EXPECT_EQ(s_ui[0].first, (uint32_t)UI_MSG_SKILL_USED);
    EXPECT_EQ(s_ui[0].second, (std::vector<uint32_t>{AGENT, 312}));
}

TEST_F(CharCliActionTest, AgentCallsGoByTheAgentsKind) {
    Create(AGENT, 100, 100);
    CharCliPathPos point = {10, 20, 0, 0};
    CharCliOnAgentActionAtPoint(AGENT, point, Bits(1.5f), 3, 4, 0);
    CharCliOnAgentSequence(AGENT, 6, 7);
    // Unknown agents: logged and dropped, never a stop.
    CharCliOnAgentActionAtPoint(OTHER, point, Bits(1.5f), 3, 4, 0);
    CharCliOnAgentSequence(OTHER, 6, 7);
    CharCliOnAgentActionAtPoint(AGENT, {NAN, 0, 0, 0}, Bits(1.5f), 3, 4, 0);
    CharCliOnAgentActionAtPoint(AGENT, point, Bits(NAN), 3, 4, 0);
    std::vector<Seen> expected = {{Op::LaunchAt, AGENT, 0, {3, 4, 0}, 1.5f}, {Op::QueueCall, AGENT, 0, {6, 7, 0}, 0}};
    EXPECT_EQ(s_calls, expected);
}

TEST_F(CharCliActionTest, CombosGoOnlyForTheControlledAgent) {
    CharCliOnComboTarget(OTHER, 9, 2);
    EXPECT_TRUE(s_calls.empty());
}

TEST_F(CharCliActionTest, FacingTurnsTowardTheSourceUnlessTheClassForbids) {
    Create(AGENT, 100, 100);
    Create(OTHER, 100, 200);
    CharCliOnAgentAction(4, AGENT, OTHER, 0);
    AgentUpdate(2000);
    float facing[2];
    AgentGetFacing(facing, AGENT);
    EXPECT_NEAR(facing[0], 0, 1e-3);
    EXPECT_NEAR(facing[1], 1, 1e-3);

    ICharCliGetAgentRecord(AGENT)->m_flags |= CHAR_AGENT_FLAG_NO_TURN;
    Create(9, 200, 200);
    CharCliOnAgentAction(4, AGENT, 9, 0);
    AgentUpdate(2000);
    AgentGetFacing(facing, AGENT);
    EXPECT_NEAR(facing[1], 1, 1e-3);
}

}  // namespace

namespace {

TEST_F(CharCliActionTest, MapSoundsStopAtTheirCapAndBadPointsAreDropped) {
    CharCliOnMapSound({NAN, 0, 0, 0}, 12);
    CharCliOnMapSound({0, 0, 0, 0}, 0);
    EXPECT_TRUE(Context()->mapSounds.empty());
    for (unsigned i = 0; i < CHAR_MAP_SOUNDS_MAX + 4; ++i)
        CharCliOnMapSound({10, 20, 0, 0}, 12);
    EXPECT_EQ(Context()->mapSounds.size(), (size_t)CHAR_MAP_SOUNDS_MAX);
}

TEST_F(CharCliActionTest, GroundEffectsAndEffectFilesPassTheirValues) {
    CharCliOnGroundEffect({10, 20, 0, 0}, AGENT, 5, 1, 2);
    CharCliOnGroundEffect({INFINITY, 20, 0, 0}, AGENT, 5, 1, 2);
    CharCliOnAgentEffectFile(AGENT, 0);
    CharCliOnAgentEffectFile(AGENT, 77);
    std::vector<Seen> expected = {{Op::GroundEffect, AGENT, 0, {5, 1, 2}, 0}, {Op::EffectFile, AGENT, 0, {77, 0, 0}, 0}};
    EXPECT_EQ(s_calls, expected);
}

}  // namespace
