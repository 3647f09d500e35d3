// Statistics and titles: deltas that wait for the agent views and show as one broadcast, whole
// sets that stay quiet for unchanged or unknown values, the chat line of statistic 9's tiers,
// and title and tier numbers the server got wrong logged and dropped.

#include "Client/Char/Cli/CharCliStat.h"

#include "Client/AgentView/AvCharAction.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliTestWorld.h"
#include "Client/Comm/CommCli.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestLogLines.h"

#include <string>

namespace {

class CharCliStatTest : public CharCliTestWorld {
protected:
    CharCliStatTest()
        : CharCliTestWorld({UI_MSG_FACTION_CHANGED, UI_MSG_FACTION_STAT_1, UI_MSG_FACTION_STAT_2,
                            UI_MSG_FACTION_STAT_3, UI_MSG_FACTION_STAT_4, UI_MSG_TITLE_CHANGED}) {}
    void SetUp() override {
        CharCliTestWorld::SetUp();
        FrameRegisterMessage(UI_MSG_CHAT_MESSAGE, OnChat, this);
    }
    void TearDown() override {
        FrameUnregisterMessage(UI_MSG_CHAT_MESSAGE, OnChat, this);
        CharCliTestWorld::TearDown();
    }
    static void OnChat(void* self, uint32_t, uintptr_t param, uintptr_t) {
        const CommCliUiChat* chat = (const CommCliUiChat*)param;
        ((CharCliStatTest*)self)->m_chat.push_back({chat->channel, std::u16string(chat->text)});
    }
    static void Set(const std::vector<uint32_t>& v) {
        CharCliOnStatsSet(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14]);
    }
    static std::u16string Announcement(uint32_t value, uint32_t tier) {
        TArray<char16_t> coded;
        TextEncodeString(&coded, 84410, {{TEXT_PARAM_NUM1, value}, {TEXT_PARAM_NUM2, tier}});
        return std::u16string(coded.Ptr());
    }
    std::vector<std::pair<uint32_t, std::u16string>> m_chat;
};

TEST_F(CharCliStatTest, DeltasWaitForTheViewsAndShowTheSumInOneBroadcast) {
    const struct {
        std::vector<int32_t> deltas;
        int32_t shown;
    } cases[] = {
        {{3, 4}, 7},
        {{-2}, 5},  // a loss is shown too, only without a view effect
        {{5, -5}, 5},  // back where it was: nothing to show
    };
    for (const auto& c : cases) {
        ActionHoldDeferredCalls();
        for (int32_t delta : c.deltas)
            CharCliOnStatDelta(2, (uint32_t)delta);
        EXPECT_EQ(ICharCliGetContext()->stats.pendingStat, 1u) << "one step scheduled";
        EXPECT_TRUE(Take().empty());
        const int32_t before = CharCliGetStat(2);
        ActionReleaseDeferredCalls();
        EXPECT_EQ(CharCliGetStat(2), c.shown);
        EXPECT_EQ(ICharCliGetContext()->stats.pendingStat, 0u);
        std::vector<CharCliUiSeen> expect;
        if (c.shown != before)
            expect.push_back({UI_MSG_FACTION_CHANGED, {2}});
        EXPECT_EQ(Take(), expect) << c.deltas.size();
    }
}

TEST_F(CharCliStatTest, WholeSetBroadcastsOnlyChangesOfKnownValues) {
    std::vector<uint32_t> values(CHAR_STATS, 0);
    values[4] = 9;
    Set(values);
    EXPECT_TRUE(Take().empty()) << "shown values of 0 never broadcast";
    EXPECT_EQ(CharCliGetStat(4), 9);
    Set(values);
    EXPECT_TRUE(Take().empty()) << "equal values broadcast nothing";
    values[4] = 10;
    values[6] = 1;
    Set(values);
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_FACTION_CHANGED, {4}}}));
    EXPECT_EQ(CharCliGetStat(6), 1);
}

TEST_F(CharCliStatTest, StatisticNineAnnouncesItsTierOnChannelTen) {
    const struct {
        uint32_t from, delta, tier;
    } cases[] = {{9, 1, 5}, {9, 2, 10}, {14, 1, 10}, {15, 1, 15}, {20, 3, 15}};
    for (const auto& c : cases) {
        std::vector<uint32_t> values(CHAR_STATS, 0);
        values[CHAR_STAT_ANNOUNCED] = c.from;
        Set(values);
        Take();
        m_chat.clear();
        CharCliOnStatDelta(CHAR_STAT_ANNOUNCED, c.delta);
        ASSERT_EQ(m_chat.size(), 1u) << c.from;
        EXPECT_EQ(m_chat[0].first, CHAR_STAT_CHAT_CHANNEL);
        EXPECT_EQ(m_chat[0].second, Announcement(c.from + c.delta, c.tier)) << c.from + c.delta;
    }
    // Other statistics say nothing in the chat.
    m_chat.clear();
    CharCliOnStatDelta(8, 4);
    EXPECT_TRUE(m_chat.empty());
}

TEST_F(CharCliStatTest, ServerNumbersPastTheTablesAreLoggedAndDropped) {
    TestLogLines log;
    CharCliOnStatDelta(CHAR_STATS, 5);
    CharCliOnTitle(CHAR_TITLE_MAX, 0, 1, 0, 0, 0, 0, 0, 0, 0, u"name", u"");
    CharCliOnTitleTier(CHAR_TITLE_TIER_MAX, 1, 2, u"");
    EXPECT_EQ(log.ReadErrors().size(), 3u);
    EXPECT_EQ(ICharCliGetContext()->stats.pendingStat, 0u);
    EXPECT_TRUE(ICharCliGetContext()->stats.titles.empty());
    EXPECT_TRUE(ICharCliGetContext()->stats.tiers.empty());
    EXPECT_TRUE(Take().empty());
}

TEST_F(CharCliStatTest, TitlesTakeValuesOnlyWhenNamed) {
    CharCliOnTitle(3, 0, 7, 0, 0, 0, 0, 0, 0, 0, u"named", u"second");
    CharCliOnTitle(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, u"", u"");
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_TITLE_CHANGED, {3}}, {UI_MSG_TITLE_CHANGED, {1}}}));
    const struct {
        uint32_t title, value;
        bool taken;
    } cases[] = {{3, 9, true}, {1, 4, false}, {2, 4, false}, {900, 4, false}};
    for (const auto& c : cases) {
        CharCliOnTitleValue(c.title, c.value);
        EXPECT_EQ(CharCliTitleGetValue(c.title), c.taken ? c.value : 0u) << c.title;
        EXPECT_EQ(Take().size(), c.taken ? 1u : 0u) << c.title;
    }
    EXPECT_EQ(std::u16string(CharCliTitleGetName(3)), u"named");
    EXPECT_EQ(std::u16string(CharCliTitleGetText2(3)), u"second");
    uint32_t cookie = 0;
    EXPECT_EQ(CharCliTitleEnum(&cookie), 3);
    EXPECT_EQ(CharCliTitleEnum(&cookie), -1);
}

TEST_F(CharCliStatTest, FactionValuesAndStanding) {
    for (uint32_t n = 1; n <= 4; ++n)
        CharCliOnFactionStat(n, n * 100);
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_FACTION_STAT_1, {0}}, {UI_MSG_FACTION_STAT_2, {0}},
                                                  {UI_MSG_FACTION_STAT_3, {0}}, {UI_MSG_FACTION_STAT_4, {0}}}));
    EXPECT_EQ(CharCliGetFactionStat1(), 100u);
    EXPECT_EQ(CharCliGetFactionStat4(), 400u);
    const struct {
        uint32_t first, third, standing;
    } cases[] = {{5, 5, 4}, {5, 6, 1}, {6, 5, 0}};
    for (const auto& c : cases) {
        std::vector<uint32_t> values(CHAR_STATS, 0);
        values[1] = c.first;
        values[3] = c.third;
        Set(values);
        EXPECT_EQ(CharCliGetFactionStanding(), c.standing) << c.first << " " << c.third;
    }
    CharCliOnDisplayFlags(0x5, 0xFF);
    EXPECT_TRUE(CharCliStatIsVisible(0));
    EXPECT_FALSE(CharCliStatIsVisible(1));
    EXPECT_TRUE(CharCliStatIsVisible(2));
}

}  // namespace
