// The character client and server communications together on one game link: the server
// creates the own player's character through the agent model, the player turns it, and a
// command the game server hands back reaches the authentication server.

#include "Client/AgentView/AvCharData.h"
#include "Client/Char/CharMsg.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Comm/CommCli.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgMsg.h"
#include "Net/Cli/GcAgent.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Tests/Support/GameMsgScript.h"

#include <gtest/gtest.h>
#include <math.h>
#include <memory>
#include <string.h>
#include <vector>

void CommTestRegister();

namespace {

uint32_t F(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

float AsFloat(uint32_t bits) {
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

constexpr uint32_t PLAYER = 4;
constexpr uint32_t AGENT = 21;

class CommCharGame : public ::testing::Test {
protected:
    void SetUp() override {
        CommTestRegister();
        // The stand-in speaks the three modules' tables as the client has them.
        Append(AgentMsgGetSendTable, AgentMsgGetRecvTable);
        Append(CharMsgGetSendTable, CharMsgGetRecvTable);
        unsigned count;
        const MsgSendDef* send = CommCliGetSendTable(&count);
        m_send.insert(m_send.end(), send, send + count);
        const MsgRecvDef* recv = CommCliGetRecvTable(&count);
        m_recv.insert(m_recv.end(), recv, recv + count);
        m_script = std::make_unique<GameMsgScript>(m_send.data(), (unsigned)m_send.size(), m_recv.data(),
                                                   (unsigned)m_recv.size());
        ASSERT_TRUE(m_script->Connect());
        Run([] {
            CharCliContextReset();
            CommCliResetCommands();
            const float rect[4] = {0, 0, 10000, 10000};
            AgentSetWorldDims(rect);
            IAgentTimeSet(1000);
            IMissionCliGetContext()->playerId = PLAYER;
        });
    }
    void TearDown() override {
        Run([] {
            AgentDestroyAll(true);
            CharDataShutdown();  // the character views' data the agents left
            IMissionCliGetContext()->playerId = 0;
            CommCliResetCommands();
        });
        m_script.reset();
    }
    void Append(const MsgSendDef* (*sendTable)(unsigned*), const MsgRecvDef* (*recvTable)(unsigned*)) {
        unsigned count;
        const MsgSendDef* send = sendTable(&count);
        m_send.insert(m_send.end(), send, send + count);
        const MsgRecvDef* recv = recvTable(&count);
        m_recv.insert(m_recv.end(), recv, recv + count);
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }

    std::vector<MsgSendDef> m_send;
    std::vector<MsgRecvDef> m_recv;
    std::unique_ptr<GameMsgScript> m_script;
};

TEST_F(CommCharGame, TheServersOwnCharacterIsControlledTurnsAndForwardsACommand) {
    // The own player's character at (1000, 1000), facing +x, standing.
    m_script->Send({GAMESRV_MSG_AGENT_CREATE, AGENT, CHAR_CLASS_PLAYER_BASE + PLAYER, TN_AGENTDEF_CHAR, 1, F(1000),
                    F(1000), 0, F(1), F(0), 1, F(100), F(1), F(10), 0, F(5), 0, 0, 0, 0, F(0), F(0), F(0), F(0), 0,
                    0, F(0), F(0), 0});
    ASSERT_TRUE(m_script->NothingSent());
    CharCliAgent* own = nullptr;
    Run([&] {
        own = ICharCliGetContext()->playerControlledChar;
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->m_agent, AGENT);
        CharCliAgentTurn(own, 1);
    });
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(64, &record));
    EXPECT_TRUE(isinf(AsFloat(GcTestRecordU32(record, 4))));
    EXPECT_EQ(AsFloat(GcTestRecordU32(record, 8)), 1.0f);

    Run([] { CommCliSendCommand(u"/age", 0); });
    ASSERT_TRUE(m_script->Expect(100, &record));
    m_script->Game().SendFields(0, {262, 0});
    ASSERT_TRUE(m_script->Auth().Expect(0, GC_AUTH_CS_TEXT, &record));
    EXPECT_EQ(GcTestRecordString(record.bytes.data() + 4, GC_TEXT_CHARS), u"/age");
}

}  // namespace
