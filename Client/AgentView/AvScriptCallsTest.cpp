// The cut-scene's character calls and the gadget client's gadget calls: they reach only agents
// with a view of their kind.

#include "Client/AgentView/AvCharScript.h"
#include "Client/AgentView/AvGadget.h"
#include "Client/AgentView/AvGadgetCalls.h"
#include "Client/AgentView/AvTestWorld.h"

#include <gtest/gtest.h>

namespace {

class AvScriptCallsTest : public AvTestWorld {
protected:
    void TearDown() override {
        AvCharScriptReset();
        AvTestWorld::TearDown();
    }
};

TEST_F(AvScriptCallsTest, CharacterCallsNeedACharacterView) {
    CreateAgent(3, 100, 100);
    AvCreateCharView(3, 0x20000001);
    CreateAgent(4, 200, 100);  // no view
    AvCharPlayScripted(3, 12, true, 40);
    AvCharFadeTo(3, 0.5f, 250);
    AvCharRestoreEquipment(3, true);
    AvCharPlaySequence(3, 7, 1);
    AvCharSetSequencePosition(3, 7, 0.25f);
    for (uint32_t agent : {4u, 99u}) {
        AvCharPlayScripted(agent, 1, false, 0);
        AvCharFadeTo(agent, 0, 0);
    }
    const AvCharScriptState* state = AvCharScriptGetState(3);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->animation, 12u);
    EXPECT_TRUE(state->loop);
    EXPECT_EQ(state->offset, 40u);
    EXPECT_FLOAT_EQ(state->alpha, 0.5f);
    EXPECT_TRUE(state->itemsHidden);
    EXPECT_EQ(state->sequence, 7u);
    EXPECT_TRUE(state->sequencePlaying);
    EXPECT_FLOAT_EQ(state->sequencePosition, 0.25f);
    EXPECT_FALSE(AvCharScriptGetState(4));
    EXPECT_FALSE(AvCharScriptGetState(99));
    AvCharStopSequence(3, 8);  // another sequence: the playing one goes on
    EXPECT_TRUE(AvCharScriptGetState(3)->sequencePlaying);
    AvCharStopSequence(3, 7);
    AvCharEndScripted(3);
    EXPECT_FALSE(AvCharScriptGetState(3)->sequencePlaying);
    EXPECT_EQ(AvCharScriptGetState(3)->animation, 0u);
    AvCharScriptReset();
    EXPECT_FALSE(AvCharScriptGetState(3));
}

TEST_F(AvScriptCallsTest, GadgetCallsNeedAGadgetView) {
    CreateAgent(5, 100, 100);
    AvCreateGadgetView(5, 1);
    CreateAgent(6, 300, 100);
    AvCreateCharView(6, 0x20000001);
    AvGadgetActivate(5, 3);
    AvGadgetSetDisabled(5, true);
    m_log.Read();
    AvGadgetActivate(6, 1);  // a character, not a gadget
    EXPECT_EQ(m_log.ReadErrors(), std::vector<std::string>{"AvGadgetActivate (agent 6): no gadget view"});
    CAgentView* view = ManagerFindGadget(5);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->m_flags & AV_FLAG_GADGET_ACTIVE);
    EXPECT_TRUE(view->m_flags & AV_FLAG_GADGET_DISABLED);
    AvGadgetDeactivate(5, 0);
    AvGadgetSetDisabled(5, false);
    EXPECT_FALSE(view->m_flags & (AV_FLAG_GADGET_ACTIVE | AV_FLAG_GADGET_DISABLED));
    // The launch entries ignore an agent without a gadget view.
    AvGadgetLaunch(6);
    AvGadgetQueueCall(6, 1, 2);
    EXPECT_TRUE(m_log.ReadErrors().empty());
    AvRemoveGadgetView(5);
    EXPECT_FALSE(ManagerFindGadget(5));
}

}  // namespace
