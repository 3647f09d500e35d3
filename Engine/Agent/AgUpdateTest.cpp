#include "Engine/Agent/AgApi.h"

#include "Base/Rtl/Prop.h"
#include "Tests/Support/TestSupport.h"

namespace {

// The agent model keeps its clock in the current property context.
class AgUpdateTest : public ::testing::Test {
protected:
    AgUpdateTest() : m_context(PropContextCreate(0)) { PropContextSet(m_context); }
    ~AgUpdateTest() override {
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    PropContext* m_context;
};

// The client world follows real time while server time keeps coming, slows after 1.25 s
// without any and stops after 3.25 s; no fraction of a millisecond is lost between frames.
TEST_F(AgUpdateTest, TheClientClockSlowsAndStopsWithoutServerTime) {
    uint32_t start = IAgentGetClientTime();
    AgentUpdate(1000);
    EXPECT_EQ(IAgentGetClientTime() - start, 1000u);
    AgentUpdate(250);  // 1250 ms without server time: the rate is 32 - (40000 - 40000) / 2000
    EXPECT_EQ(IAgentGetClientTime() - start, 1250u);
    uint32_t before = IAgentGetClientTime();
    AgentUpdate(750);  // 2000 ms: rate 32 - (64000 - 40000) / 2000 = 20
    EXPECT_EQ(IAgentGetClientTime() - before, 750u * 20 / 32);
    before = IAgentGetClientTime();
    AgentUpdate(1250);  // 3250 ms: stopped
    EXPECT_EQ(IAgentGetClientTime(), before);
    EXPECT_EQ(IAgentGetTimeSinceTick(), 3250u);
    AgentDestroyAll(true);
    AgentDestroyAll(false);
    EXPECT_EQ(IAgentGetClientTime(), before);
}

TEST_F(AgUpdateTest, ANegativeElapsedTimeIsTheCallersMistake) {
    TestSupportUseSafeDeathTests();
    TestUseErrorLogFolder();
    EXPECT_ASSERT(AgentUpdate(0x80000000u), "(int)elapsedMs >= 0");
}

}  // namespace
