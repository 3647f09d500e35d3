// The quest log and score history fed by the game stand-in through the client's own receive
// path: a quest added, described, updated and closed reaches the getters at each step, and the
// score words with their load reach the chart's column read.

#include "Client/Char/Cli/ChCliQuest.h"

#include "Client/Char/CharMsg.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/ChCliScore.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Tests/Support/GameMsgScript.h"

#include <gtest/gtest.h>
#include <math.h>
#include <memory>
#include <string.h>

namespace {

const bool s_registered = CharTestRegisterModule();

MsgWord W(const void* pointer) {
    return (MsgWord)pointer;
}

MsgWord F(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

const uint32_t IDS[] = {UI_MSG_QUEST_ADDED, UI_MSG_CHALLENGE_UPDATE, UI_MSG_QUEST_UPDATED, UI_MSG_QUEST_REMOVED,
                        UI_MSG_SCORE_HISTORY_RESET};

class ChCliQuestGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        unsigned sendCount, recvCount;
        const MsgSendDef* send = CharMsgGetSendTable(&sendCount);
        const MsgRecvDef* recv = CharMsgGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        for (uint32_t id : IDS)
            FrameRegisterMessage(id, OnUi, this);
        ASSERT_TRUE(m_script->Connect());
        Run([] { CharCliContextReset(); });
    }
    void TearDown() override {
        for (uint32_t id : IDS)
            FrameUnregisterMessage(id, OnUi, this);
        m_script.reset();
    }
    static void OnUi(void* self, uint32_t msgId, uintptr_t, uintptr_t) {
        ((ChCliQuestGameTest*)self)->m_seen.push_back(msgId);
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    // Sends the record and waits for the broadcast it makes.
    void Serve(std::initializer_list<MsgWord> words, uint32_t broadcast) {
        m_seen.clear();
        m_script->Send(words);
        ASSERT_TRUE(m_script->App().PumpUntil([&] {
            for (uint32_t id : m_seen)
                if (id == broadcast)
                    return true;
            return false;
        }));
    }

    std::unique_ptr<GameMsgScript> m_script;
    std::vector<uint32_t> m_seen;
};

TEST_F(ChCliQuestGameTest, AQuestAddedUpdatedAndClosedReachesTheGetters) {
    Serve({73, 40, F(10), F(20), 1, 5, 0x11, W(u"Quest"), W(u"giver"), W(u"where"), 3}, UI_MSG_QUEST_ADDED);
    Run([] {
        uint32_t cookie = 0;
        EXPECT_EQ(CharCliQuestEnum(&cookie), 40u);
        uint32_t active = 0, map = 0;
        CharCliPathPos marker;
        EXPECT_TRUE(CharCliQuestGetActive(&active, &marker, &map));
        EXPECT_EQ(active, 40u);
        EXPECT_EQ(marker.x, 10.0f);
        EXPECT_EQ(marker.y, 20.0f);
        EXPECT_EQ(marker.plane, 1u);
        EXPECT_EQ(map, 5u);
        CharCliQuestInfo info;
        ASSERT_TRUE(CharCliQuestGetInfo(40, &info));
        EXPECT_EQ(std::u16string(info.name), u"Quest");
        EXPECT_EQ(info.flags, 0x10u) << "the server's bit 0 is not the descriptions'";
        CharCliQuestState state;
        EXPECT_FALSE(CharCliQuestGetState(40, &state));
    });
    Serve({76, 40, W(u"Go there."), W(u"Then back.")}, UI_MSG_CHALLENGE_UPDATE);
    Serve({83, 40, F(30), F(40), 2, 6}, UI_MSG_QUEST_UPDATED);
    Serve({84, 40, W(u"Now here.")}, UI_MSG_CHALLENGE_UPDATE);
    Run([] {
        CharCliQuestState state;
        ASSERT_TRUE(CharCliQuestGetState(40, &state));
        EXPECT_EQ(std::u16string(state.desc1), u"Go there.");
        EXPECT_EQ(std::u16string(state.desc2), u"Now here.");
        EXPECT_EQ(std::u16string(state.text3), u"where");
        EXPECT_EQ(state.value, 3u);
        CharCliPathPos marker;
        uint32_t map = 0;
        EXPECT_TRUE(CharCliQuestGetActive(nullptr, &marker, &map));
        EXPECT_EQ(marker.x, 30.0f);
        EXPECT_EQ(map, 6u);
    });
    Serve({74, 40}, UI_MSG_QUEST_REMOVED);
    Run([] {
        uint32_t cookie = 0;
        EXPECT_EQ(CharCliQuestEnum(&cookie), CHAR_QUEST_ENUM_END);
        EXPECT_FALSE(CharCliQuestGetActive(nullptr, nullptr, nullptr));
        ASSERT_EQ(CharCliGetQuestBits().size(), 2u);
        EXPECT_EQ(CharCliGetQuestBits()[1], 1u << 8);
    });
}

TEST_F(ChCliQuestGameTest, ScoreWordsAndTheirLoadReachTheColumns) {
    const uint32_t words[6] = {1, 2, 3, 4, 5, 6};
    m_script->Send({191, 6, W(words)});
    Serve({193, 1, 0x5}, UI_MSG_SCORE_HISTORY_RESET);
    Run([] {
        std::vector<uint32_t> column;
        CharCliScoreGetColumn(2, 2, &column);
        EXPECT_EQ(column, (std::vector<uint32_t>{6}));
        EXPECT_EQ(CharCliScoreGetSliceCount(), 1u);
    });
}

}  // namespace
