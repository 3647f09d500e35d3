// The quest log and the mission's quest lists: quests added, marked, closed and removed as the
// server says, the active quest the getters answer, and what the server cannot make the log
// hold (unknown quests, ids past the bits, full lists).

#include "Client/Char/Cli/ChCliQuest.h"

#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliTestWorld.h"
#include "Tests/Support/TestLogLines.h"

#include <math.h>

namespace {

const CharCliPathPos POS = {100.5f, 200.25f, 3, 9};

class ChCliQuestTest : public CharCliTestWorld {
protected:
    ChCliQuestTest()
        : CharCliTestWorld({UI_MSG_QUEST_ADDED, UI_MSG_QUEST_REMOVED, UI_MSG_QUEST_MARKER, UI_MSG_QUEST_UPDATED,
                            UI_MSG_CHALLENGE_UPDATE, UI_MSG_CHALLENGE_MARKER, UI_MSG_QUEST_ACTIVE_CLEARED,
                            UI_MSG_QUEST_MISSION_ADDED, UI_MSG_QUEST_MISSION_DONE, UI_MSG_QUEST_MISSION_TEXT,
                            UI_MSG_QUEST_TRACKER_UPDATE, UI_MSG_QUEST_RESET, UI_MSG_QUEST_COMPLETE_BONUS,
                            UI_MSG_QUEST_COMPLETE, UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL,
                            UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, UI_MSG_QUEST_COMPLETE_OTHER}) {}
    void SetUp() override {
        CharCliTestWorld::SetUp();
        for (uint32_t id : m_ids)
            FrameRegisterMessage(id, OnPayload, this);
    }
    void TearDown() override {
        for (uint32_t id : m_ids)
            FrameUnregisterMessage(id, OnPayload, this);
        CharCliTestWorld::TearDown();
    }
    // The seven-word quest payloads and the bonus records, read while they live.
    static void OnPayload(void* self, uint32_t msgId, uintptr_t param, uintptr_t) {
        ChCliQuestTest* test = (ChCliQuestTest*)self;
        switch (msgId) {
            case UI_MSG_QUEST_ADDED:
            case UI_MSG_QUEST_MARKER:
            case UI_MSG_QUEST_UPDATED:
            case UI_MSG_CHALLENGE_UPDATE:
            case UI_MSG_CHALLENGE_MARKER: test->m_quests.push_back(*(const CharCliUiQuest*)param); break;
            case UI_MSG_QUEST_COMPLETE:
            case UI_MSG_QUEST_COMPLETE_BONUS:
            case UI_MSG_QUEST_COMPLETE_OTHER: {
                const CharCliUiBonus* bonus = (const CharCliUiBonus*)param;
                std::vector<uint32_t> words = {bonus->zero, bonus->count};
                if (bonus->entry)
                    words.insert(words.end(), {bonus->entry->kind, bonus->entry->x, bonus->entry->y, bonus->entry->z});
                test->m_bonus.push_back(words);
                break;
            }
            case UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL: {
                const CharCliUiMissionComplete* done = (const CharCliUiMissionComplete*)param;
                test->m_bonus.push_back({done->bonus.count, done->bonus.entry ? 1u : 0u, done->gainedSecond,
                                         done->gainedFirst, done->entry.x, done->entry.y, done->entry.z});
                break;
            }
            default: break;
        }
    }
    std::vector<uint32_t> Ids() {
        std::vector<uint32_t> ids;
        for (const CharCliUiSeen& seen : Take())
            ids.push_back(seen.id);
        return ids;
    }
    static void Add(uint32_t quest, uint32_t flags = 0x10) {
        CharCliOnQuestAdd(quest, POS, 12, flags, u"name", u"two", u"three", 7);
    }
    std::vector<CharCliUiQuest> m_quests;
    std::vector<std::vector<uint32_t>> m_bonus;
};

TEST_F(ChCliQuestTest, AddedQuestBecomesActiveAndTheGettersAnswerIt) {
    Add(5);
    Add(3);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{UI_MSG_QUEST_ADDED, UI_MSG_QUEST_ADDED}));
    ASSERT_EQ(m_quests.size(), 2u);
    EXPECT_EQ(m_quests[1].quest, 3u);
    EXPECT_EQ(m_quests[1].marker.x, POS.x);
    EXPECT_EQ(m_quests[1].marker.plane, 3u);
    EXPECT_EQ(m_quests[1].marker.fourth, 0u) << "the marker's fourth word is the server's no more";
    EXPECT_EQ(m_quests[1].mapId, 12u);
    uint32_t cookie = 0;
    EXPECT_EQ(CharCliQuestEnum(&cookie), 3u);
    EXPECT_EQ(CharCliQuestEnum(&cookie), 5u);
    EXPECT_EQ(CharCliQuestEnum(&cookie), CHAR_QUEST_ENUM_END);
    uint32_t active = 0, map = 0;
    CharCliPathPos marker;
    EXPECT_TRUE(CharCliQuestGetActive(&active, &marker, &map));
    EXPECT_EQ(active, 3u);
    CharCliQuestInfo info;
    ASSERT_TRUE(CharCliQuestGetInfo(3, &info));
    EXPECT_EQ(std::u16string(info.name), u"name");
    EXPECT_EQ(info.flags, 0x10u);
    CharCliQuestState state;
    EXPECT_FALSE(CharCliQuestGetState(3, &state)) << "no descriptions yet";
    CharCliOnQuestDescription(3, u"first", u"second");
    ASSERT_TRUE(CharCliQuestGetState(3, &state));
    EXPECT_EQ(std::u16string(state.desc2), u"second");
    EXPECT_EQ(std::u16string(state.text3), u"three");
    EXPECT_EQ(state.value, 7u);
}

TEST_F(ChCliQuestTest, ServerFlagBitZeroNeverMarksTheDescriptions) {
    Add(3, 0x11);
    CharCliOnQuestInfo(4, 0x3, u"n", u"t", u"u", 1);
    CharCliQuestState state;
    EXPECT_FALSE(CharCliQuestGetState(3, &state));
    EXPECT_FALSE(CharCliQuestGetState(4, &state));
    ASSERT_EQ(m_quests.size(), 2u);
    EXPECT_EQ(m_quests[0].flags, 0x10u);
    EXPECT_EQ(m_quests[1].flags, 0x2u);
    // Without the descriptions a text update does nothing.
    Take();
    m_quests.clear();
    CharCliOnQuestText(3, u"new");
    EXPECT_TRUE(Take().empty());
    CharCliOnQuestDescription(3, u"a", u"b");
    CharCliOnQuestText(3, u"new");
    ASSERT_TRUE(CharCliQuestGetState(3, &state));
    EXPECT_EQ(std::u16string(state.desc2), u"new");
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{UI_MSG_CHALLENGE_UPDATE, UI_MSG_CHALLENGE_UPDATE}));
}

TEST_F(ChCliQuestTest, ClosingAQuestSetsItsBitAndRemovesItEvenWhenAbsent) {
    const uint32_t words[1] = {0x1};
    CharCliOnQuestBits(1, words);
    Add(40);
    Take();
    CharCliOnQuestClose(40);
    EXPECT_EQ(CharCliGetQuestBits(), (std::vector<uint32_t>{0x1, 1u << 8}));
    uint32_t cookie = 0;
    EXPECT_EQ(CharCliQuestEnum(&cookie), CHAR_QUEST_ENUM_END);
    CharCliOnQuestClose(41);  // never in the log
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_QUEST_REMOVED, {40}}, {UI_MSG_QUEST_REMOVED, {41}}}));
    EXPECT_EQ(CharCliGetQuestBits()[1], (1u << 8) | (1u << 9));
    // The bits become exactly the words given, less trailing zeros.
    const uint32_t set[3] = {0, 5, 0};
    CharCliOnQuestBits(3, set);
    EXPECT_EQ(CharCliGetQuestBits(), (std::vector<uint32_t>{0, 5}));
    // Ids past the cap set no bit but still remove the quest.
    TestLogLines log;
    CharCliOnQuestClose(CHAR_QUEST_BITS_MAX);
    EXPECT_EQ(log.ReadErrors().size(), 1u);
    EXPECT_EQ(CharCliGetQuestBits().size(), 2u);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{UI_MSG_QUEST_REMOVED}));
    CharCliOnQuestClose(CHAR_QUEST_BITS_MAX - 1);
    EXPECT_EQ(CharCliGetQuestBits().size(), 2048u);
}

TEST_F(ChCliQuestTest, ActiveQuestFollowsInfoMarkerMovesAndRemoval) {
    Add(9);
    CharCliOnQuestInfo(9, 0, u"n", u"t", u"u", 1);
    uint32_t active = 0, map = 0;
    CharCliPathPos marker;
    EXPECT_TRUE(CharCliQuestGetActive(&active, &marker, &map)) << "info keeps it active";
    EXPECT_EQ(active, 9u);
    EXPECT_TRUE(isinf(marker.x) && isinf(marker.y));
    EXPECT_EQ(map, CHAR_QUEST_MAP_NONE);
    CharCliOnQuestInfo(10, 0, u"n", u"t", u"u", 1);
    Take();
    CharCliOnQuestMarkerMove(10, POS, 4);  // not active: silent
    EXPECT_TRUE(Take().empty());
    CharCliOnQuestMarkerMove(9, POS, 4);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{UI_MSG_QUEST_MARKER}));
    CharCliOnQuestUpdate(10, POS, 6);
    EXPECT_TRUE(CharCliQuestGetActive(&active, nullptr, &map));
    EXPECT_EQ(active, 10u);
    EXPECT_EQ(map, 6u);
    CharCliOnQuestRemove(10);
    EXPECT_FALSE(CharCliQuestGetActive(&active, &marker, &map));
    EXPECT_EQ(active, 0u);
    EXPECT_TRUE(isinf(marker.x));
    EXPECT_EQ(marker.plane, 0u);
    EXPECT_EQ(map, CHAR_QUEST_MAP_NONE);
}

TEST_F(ChCliQuestTest, MessagesForQuestsTheLogLacksAreLoggedAndDropped) {
    TestLogLines log;
    CharCliOnQuestDescription(1, u"a", u"b");
    CharCliOnQuestMarker(1, POS, 2);
    CharCliOnQuestMarkerMove(1, POS, 2);
    CharCliOnQuestUpdate(1, POS, 2);
    CharCliOnQuestText(1, u"t");
    EXPECT_EQ(log.ReadErrors().size(), 5u);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(CharCliQuestSendMsg17(1));
    EXPECT_FALSE(CharCliQuestSetActive(1));
    CharCliQuestInfo info;
    EXPECT_FALSE(CharCliQuestGetInfo(1, &info));
    // The log stops at its cap.
    for (uint32_t quest = 0; quest < CHAR_QUEST_LOG_MAX + 3; ++quest)
        CharCliOnQuestInfo(quest, 0, u"", u"", u"", 0);
    EXPECT_EQ(ICharCliGetContext()->quests.challengeSortArray.size(), (size_t)CHAR_QUEST_LOG_MAX);
}

TEST_F(ChCliQuestTest, MissionQuestsAndTrackerLines) {
    CharCliOnMissionQuestAdd(8, 1, u"first");
    CharCliOnMissionQuestAdd(8, 2, u"again");
    CharCliOnMissionQuestAdd(4, 0, u"four");
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{UI_MSG_QUEST_MISSION_ADDED, UI_MSG_QUEST_MISSION_ADDED}));
    CharCliQuestText text;
    ASSERT_TRUE(CharCliQuestTaskGet(8, &text));
    EXPECT_EQ(std::u16string(text.text), u"first");
    EXPECT_EQ(text.value, 1u);
    uint32_t cookie = 0;
    EXPECT_EQ(CharCliQuestTaskEnum(&cookie), 4u);
    EXPECT_EQ(CharCliQuestTaskEnum(&cookie), 8u);
    EXPECT_EQ(CharCliQuestTaskEnum(&cookie), CHAR_QUEST_ENUM_END);
    CharCliOnMissionQuestDone(8);
    CharCliOnMissionQuestDone(99);
    CharCliOnMissionQuestText(99, u"x");
    CharCliOnMissionQuestText(4, u"new");
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_QUEST_MISSION_DONE, {8}}, {UI_MSG_QUEST_MISSION_TEXT, {4}}}));
    ASSERT_TRUE(CharCliQuestTaskGet(8, &text));
    EXPECT_EQ(text.value, 1u | CHAR_MISSION_QUEST_DONE);
    for (uint32_t i = 0; i < CHAR_QUEST_TRACKER_MAX + 2; ++i)
        CharCliOnQuestTracker(u"line", i);
    EXPECT_EQ(Take().size(), (size_t)CHAR_QUEST_TRACKER_MAX);
    cookie = 0;
    ASSERT_TRUE(CharCliQuestTrackerEnum(&cookie, &text));
    EXPECT_EQ(text.value, 0u);
    CharCliOnPlayerAgentReset();  // message 171: the mission's lists go
    cookie = 0;
    EXPECT_FALSE(CharCliQuestTrackerEnum(&cookie, &text));
    EXPECT_EQ(text.text, nullptr);
    EXPECT_EQ(CharCliQuestTaskEnum(&cookie), CHAR_QUEST_ENUM_END);
}

TEST_F(ChCliQuestTest, MissionResultRecords) {
    CharCliOnQuestBonus(0, 0, 0);
    CharCliOnQuestBonus(1, 2, 3);
    CharCliOnQuestReward(5, 6, 7);
    CharCliOnQuestCompleteOther(33, 8, 9);
    CharCliOnMissionComplete(3, 1, 10, 11, 12);
    CharCliOnMissionComplete(0, 2, 0, 11, 0);
    EXPECT_EQ(m_bonus, (std::vector<std::vector<uint32_t>>{
                           {0, 0},
                           {0, 1, 4, 1, 3, 2},
                           {0, 1, 4, 5, 7, 6},
                           {0, 1, 4, 8, 0, 9},
                           {1, 1, 1, 3, 10, 12, 11},  // gained 1 from the second word, 3 from the first
                           {0, 0, 2, 0, 0, 0, 11},
                       }));
    EXPECT_EQ(ICharCliGetContext()->completionBits, (std::vector<uint32_t>{0, 0x2}));
    // Medals gather until the message that shows them, capped.
    struct Seen {
        std::u16string text;
        uint32_t count, first, medal;
    };
    static std::vector<Seen> medals;
    medals.clear();
    auto onMedal = [](void*, uint32_t, uintptr_t param, uintptr_t) {
        const CharCliUiMedal* m = (const CharCliUiMedal*)param;
        medals.push_back({m->text, m->count, m->count ? m->medals[0].words[1] : 0, m->medal});
    };
    FrameRegisterMessage(UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, onMedal, nullptr);
    for (uint32_t i = 0; i < CHAR_MEDAL_MAX + 5; ++i)
        CharCliOnMissionMedalEntry(1, 20 + i, 3, 4);
    CharCliOnMissionMedal(2, u"gold");
    CharCliOnMissionMedal(1, u"none left");
    FrameUnregisterMessage(UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, onMedal, nullptr);
    ASSERT_EQ(medals.size(), 2u);
    EXPECT_EQ(medals[0].text, u"gold");
    EXPECT_EQ(medals[0].count, CHAR_MEDAL_MAX);
    EXPECT_EQ(medals[0].first, 20u);
    EXPECT_EQ(medals[0].medal, 2u);
    EXPECT_EQ(medals[1].count, 0u);
}

TEST_F(ChCliQuestTest, MoraleBoostAndScoreSummaryPayloads) {
    static std::vector<std::vector<uint32_t>> seen;
    seen.clear();
    auto onMorale = [](void*, uint32_t, uintptr_t param, uintptr_t) {
        const CharCliUiMoraleBoost* p = (const CharCliUiMoraleBoost*)param;
        seen.push_back({p->value, CharCliTestBits(p->boost)});
    };
    auto onSummary = [](void*, uint32_t, uintptr_t param, uintptr_t) {
        const CharCliUiScoreSummary* p = (const CharCliUiScoreSummary*)param;
        seen.push_back({p->a, p->b, p->c, (uint32_t)std::u16string(p->text1).size(), (uint32_t)std::u16string(p->text2).size()});
    };
    FrameRegisterMessage(UI_MSG_PLAYER_MORALE, onMorale, nullptr);
    FrameRegisterMessage(UI_MSG_SCORE_SUMMARY_SHOW, onSummary, nullptr);
    CharCliOnMoraleBoost(12, 77);
    CharCliOnScoreSummary(1, 2, 3, u"red", u"blue!");
    FrameUnregisterMessage(UI_MSG_PLAYER_MORALE, onMorale, nullptr);
    FrameUnregisterMessage(UI_MSG_SCORE_SUMMARY_SHOW, onSummary, nullptr);
    EXPECT_EQ(seen, (std::vector<std::vector<uint32_t>>{{77, CharCliTestBits(2.4f)}, {1, 2, 3, 3, 5}}));
}

TEST_F(ChCliQuestTest, ActiveQuestRequests) {
    Add(5);
    CharCliOnQuestInfo(6, 0, u"n", u"t", u"u", 1);
    Take();
    m_quests.clear();
    CharCliQuestSetActive(5);  // has a marker: the marker is shown
    CharCliQuestSetActive(6);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{UI_MSG_QUEST_MARKER}));
    uint32_t active = 0;
    EXPECT_TRUE(CharCliQuestGetActive(&active, nullptr, nullptr));
    EXPECT_EQ(active, 6u);
    CharCliQuestClearActive();
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{UI_MSG_QUEST_ACTIVE_CLEARED}));
    EXPECT_FALSE(CharCliQuestGetActive(&active, nullptr, nullptr));
    EXPECT_EQ(ICharCliGetContext()->quests.active, CHAR_QUEST_ACTIVE_CLEARED);
}

}  // namespace
