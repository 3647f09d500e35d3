// The agent model's requests against a scripted game server on loopback: the stall request once
// 1250 ms of frames have passed without server time, the resume request on the first frame
// after server time came back.

#include "Engine/Agent/AgMsg.h"

#include "Engine/Agent/AgApi.h"
#include "Net/Cli/GcAgent.h"
#include "Tests/Support/GameMsgScript.h"

#include <gtest/gtest.h>

namespace {

// Start-up's order: the tables before any link.
const bool s_registered = (GcAgentRegister(), true);

TEST(AgMsg, StallAndResumeAreSentOnceEach) {
    ASSERT_TRUE(s_registered);
    unsigned count;
    const MsgSendDef* send = AgentMsgGetSendTable(&count);
    unsigned recvCount;
    const MsgRecvDef* recv = AgentMsgGetRecvTable(&recvCount);
    GameMsgScript script(send, count, recv, recvCount);
    ASSERT_TRUE(script.Connect());
    script.Run([] { IAgentTimeAdvance(0); });
    script.Run([] { AgentUpdate(1249); });
    ASSERT_TRUE(script.NothingSent());
    script.Run([] {
        AgentUpdate(51);  // 1300 ms without server time
        AgentUpdate(500);
    });
    MsgStandInRecord record;
    ASSERT_TRUE(script.Expect(GAMECLI_MSG_AGENT_TIME_STALLED, &record));
    ASSERT_TRUE(script.NothingSent());
    script.Run([] { IAgentTimeAdvance(10); });
    ASSERT_TRUE(script.NothingSent());
    script.Run([] {
        AgentUpdate(16);
        AgentUpdate(16);
    });
    ASSERT_TRUE(script.Expect(GAMECLI_MSG_AGENT_TIME_RESUMED, &record));
    ASSERT_TRUE(script.NothingSent());
}

}  // namespace
