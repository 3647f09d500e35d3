// A scripted fight from the game stand-in through the client's own receive path: actions,
// vitals and effect timers reach the context, the UI broadcasts and the views in order.

#include "Client/Char/Cli/CharCliAction.h"

#include "Client/Char/CharData.h"
#include "Client/Char/CharMsg.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliPools.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrMessage.h"
#include "Tests/Support/GameMsgScript.h"

#include <gtest/gtest.h>
#include <memory>
#include <string.h>
#include <vector>

namespace {

using Op = CharCliViewOp;

const bool s_registered = CharTestRegisterModule();

constexpr uint32_t HERO = 40;
constexpr uint32_t FOE = 41;

uint32_t Bits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

struct Seen {
    uint32_t what;  // a view op, or a UI message id
    uint32_t agent;
    uint32_t code;
    uint32_t word;
    bool operator==(const Seen& other) const {
        return what == other.what && agent == other.agent && code == other.code && word == other.word;
    }
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << "{" << seen.what << ", agent " << seen.agent << ", code " << seen.code << ", " << seen.word << "}";
}

std::vector<Seen> s_seen;

void OnView(const CharCliViewCall& call, void*) {
    s_seen.push_back({(uint32_t)call.op, call.agent, call.code, call.args[0]});
}

void OnUi(void*, uint32_t msgId, uintptr_t param, uintptr_t) {
    const uint32_t* words = (const uint32_t*)param;
    s_seen.push_back({msgId, words[0], 0, words[1]});
}

const uint32_t UI_IDS[] = {UI_MSG_SKILL_USED, UI_MSG_AGENT_EFFECT_TIMER};

class CharCliFightTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        unsigned sendCount, recvCount;
        const MsgSendDef* send = CharMsgGetSendTable(&sendCount);
        const MsgRecvDef* recv = CharMsgGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        ASSERT_TRUE(m_script->Connect());
        m_script->Run([] {
            CharCliContextReset();
            const float rect[4] = {0, 0, 10000, 10000};
            AgentSetWorldDims(rect);
            Create(HERO, 100);
            Create(FOE, 300);
            for (uint32_t id : UI_IDS)
                FrameRegisterMessage(id, OnUi, nullptr);
            CharCliAddViewListener(OnView, nullptr);
        });
        s_seen.clear();
    }
    void TearDown() override {
        m_script->Run([] {
            CharCliRemoveViewListener(OnView, nullptr);
            for (uint32_t id : UI_IDS)
                FrameUnregisterMessage(id, OnUi, nullptr);
            AgentDestroyAll(true);
            CharDataShutdown();
        });
        m_script.reset();
    }
    static void Create(uint32_t agent, float x) {
        AgentCreateInfo info = {};
        info.agent = agent;
        info.classData = CHAR_CLASS_PLAYER_BASE | agent;
        info.agentDef = TN_AGENTDEF_CHAR;
        info.position = {{x, 100}, 0, nullptr};
        info.direction = {1, 0};
        info.facing = 1;
        info.maxSpeed = 100;
        info.moveSpeed = 1;
        info.boundingRadius = 10;
        info.teamRadius = 5;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        IAgentCreate(info);
    }
    // Sends the records and pumps until `count` calls and broadcasts have come.
    void Serve(const std::vector<std::vector<MsgWord>>& records, size_t count) {
        for (const std::vector<MsgWord>& words : records)
            SendWords(words);
        ASSERT_TRUE(m_script->App().PumpUntil([&] { return s_seen.size() >= count; })) << s_seen.size();
    }
    void SendWords(const std::vector<MsgWord>& words) {
        switch (words.size()) {
        case 3: m_script->Send({words[0], words[1], words[2]}); break;
        case 4: m_script->Send({words[0], words[1], words[2], words[3]}); break;
        case 5: m_script->Send({words[0], words[1], words[2], words[3], words[4]}); break;
        default: FAIL() << words.size();
        }
    }

    std::unique_ptr<GameMsgScript> m_script;
};

TEST_F(CharCliFightTest, AScriptedFightReachesTheBroadcastsAndTheViewsInOrder) {
    Serve({
              {159, 41, HERO, 480},                 // health maximum
              {159, 36, FOE, 12},                   // the foe's level
              {160, 4, HERO, FOE, 0},               // the hero attacks, facing the foe
              {159, 48, HERO, 312},                 // a skill used
              {159, 10, FOE, HERO},                 // the next change's source
              {162, 16, FOE, Bits(-0.25f)},         // the foe is hurt
              {157, HERO, Bits(0.5f), Bits(0.02f)}, // the hero's vitals
              {147, FOE, 9},                        // an effect timer on the foe
          },
          7);
    const std::vector<Seen> expected = {
        {(uint32_t)Op::SetStatMaximum, HERO, 0, 0},
        {(uint32_t)Op::SetLevel, FOE, 0, 12},
        {(uint32_t)Op::QueueAction, HERO, 3, FOE},
        {UI_MSG_SKILL_USED, HERO, 0, 312},
        {(uint32_t)Op::ChangeHealth, FOE, 0, 0},
        {(uint32_t)Op::SetStatBase, HERO, 0, 0},
        {UI_MSG_AGENT_EFFECT_TIMER, FOE, 0, 9},
    };
    EXPECT_EQ(s_seen, expected);
    m_script->Run([] {
        EXPECT_EQ(ICharCliGetContext()->agentInfoTable.at(FOE).displayValue, 12u);
        EXPECT_EQ(ICharCliGetContext()->pendingSource, 0u);
        EXPECT_EQ(CharCliAgentGetEffectValue(FOE), 9u);
        EXPECT_GT(CharCliPoolsGetValue(HERO, 0), 0.0f);
    });
}

}  // namespace
