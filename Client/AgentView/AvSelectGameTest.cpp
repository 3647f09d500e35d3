// The selection end to end: the characters the character client shows from the agent model,
// selected by the player and then given an automatic target, tell the game stand-in which
// targets are shown over the loopback link.

#include "Client/AgentView/AvSelect.h"

#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvManager.h"
#include "Client/Char/CharData.h"
#include "Client/Char/CharMsg.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Map/MapApi.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestGrDevice.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const bool s_registered = CharTestRegisterModule() && CharTestRegisterItemSlot();
constexpr uint32_t OWN = 30, FOE = 31, OTHER = 32;

class AvSelectGameTest : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        TestGrDeviceFixture::SetUp();
        unsigned sendCount, recvCount;
        const MsgSendDef* send = CharMsgGetSendTable(&sendCount);
        const MsgRecvDef* recv = CharMsgGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        ASSERT_TRUE(m_script->Connect());
        bool ready = false;
        m_script->Run([&] {
            CharCliContextReset();
            if (!MapCreate(u"Missing.map", 0, nullptr, nullptr))
                return;
            const float dims[4] = {-3000, -3000, 3000, 3000};
            AgentSetWorldDims(dims);
            IMissionCliGetContext()->playerId = 1;
            IMissionCliGetContext()->map = MISSION_MAP_GAME;
            AvInit();
            const struct {
                uint32_t agent, player;
                float x;
            } agents[] = {{OWN, 1, 0}, {FOE, 2, 400}, {OTHER, 3, 50}};
            for (const auto& a : agents) {
                AgentCreateInfo info = {};
                info.agent = a.agent;
                info.classData = CHAR_CLASS_PLAYER_BASE + a.player;
                info.agentDef = TN_AGENTDEF_CHAR;
                info.position = {{a.x, 0}, 0, nullptr};
                info.direction = {1, 0};
                info.facing = 1;
                info.maxSpeed = 100;
                info.moveSpeed = 1;
                info.boundingRadius = 10;
                info.teamRadius = 5;
                info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
                IAgentCreate(info);
            }
            ready = ManagerFindChar(OWN) && ManagerFindChar(FOE) && ManagerFindChar(OTHER);
        });
        ASSERT_TRUE(ready) << "the character client shows the three";
    }
    void TearDown() override {
        m_script->Run([] {
            AvShutdown();
            AgentDestroyAll(true);
            CharDataShutdown();
            MapDestroy();
        });
        m_script.reset();
        TestGrDeviceFixture::TearDown();
    }
    std::vector<uint32_t> Sent193() {
        MsgStandInRecord record;
        if (!m_script->Expect(193, &record))
            return {};
        return {GcTestRecordU32(record, 4), GcTestRecordU32(record, 8)};
    }
    std::unique_ptr<GameMsgScript> m_script;
};

TEST_F(AvSelectGameTest, SelectingThenANewAutomaticTargetSendsTheShownTargetsTwice) {
    m_script->Run([] {
        // Agent 32 the nearest pick finds (allegiance 6), the foe of another allegiance than 3.
        static_cast<CCharView*>(ManagerFindChar(OTHER))->m_allegiance = 6;
        static_cast<CCharView*>(ManagerFindChar(FOE))->m_allegiance = 1;
        AvManagerSetViewPoint({0, 0, 0});
        AvSelectAgent(FOE);
    });
    EXPECT_EQ(Sent193(), (std::vector<uint32_t>{FOE, 0})) << "the selection shown";
    m_script->Run([] {
        AvSelectSetNearestPick(1);
        EXPECT_EQ(AvSelectGetAutoTarget(), OTHER);
        EXPECT_EQ(AvSelectGetTarget(), FOE);
    });
    EXPECT_EQ(Sent193(), (std::vector<uint32_t>{FOE, OTHER})) << "the automatic target beside it";
    m_script->Run([] { AvSelectSetNearestPick(0); });
    EXPECT_EQ(Sent193(), (std::vector<uint32_t>{FOE, 0}));
    EXPECT_TRUE(m_script->NothingSent());
}

}  // namespace
