// Score history: word buffers placed by team mask and slice, appended slices that leave zeros
// for teams absent before, and buffers the server got wrong logged with the history kept.

#include "Client/Char/Cli/ChCliScore.h"

#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliTestWorld.h"
#include "Tests/Support/TestLogLines.h"

namespace {

class ChCliScoreTest : public CharCliTestWorld {
protected:
    ChCliScoreTest() : CharCliTestWorld({UI_MSG_SCORE_HISTORY_RESET, UI_MSG_SCORE_HISTORY_ADDED}) {}
    static void Words(std::vector<uint32_t> words) { CharCliOnScoreValues((uint32_t)words.size(), words.data()); }
    static std::vector<uint32_t> Column(uint32_t team, uint32_t column) {
        std::vector<uint32_t> out;
        CharCliScoreGetColumn(team, column, &out);
        return out;
    }
    static std::vector<uint32_t> Teams() {
        std::vector<uint32_t> teams;
        uint32_t cookie = 0;
        const auto& table = ICharCliGetContext()->score.teams;
        for (;;) {
            uint32_t start = cookie;
            uint32_t team = CharCliScoreEnum(&cookie);
            // Team 0 answers 0 too, with the cookie moved to 1.
            if (!team && !(start == 0 && cookie == 1 && !table.empty() && !table[0].empty()))
                break;
            teams.push_back(team);
        }
        return teams;
    }
};

TEST_F(ChCliScoreTest, LoadPlacesThreeWordsPerSliceForEachTeamOfTheMask) {
    const struct {
        uint32_t slices, mask;
        std::vector<std::vector<uint32_t>> columns;  // per listed team: columns 0, 1, 2
        std::vector<uint32_t> teams;
    } cases[] = {
        {2, 0x1, {{1, 4}, {2, 5}, {3, 6}}, {0}},
        {1, 0x5, {{1}, {2}, {3}, {4}, {5}, {6}}, {0, 2}},
    };
    for (const auto& c : cases) {
        Words({1, 2, 3, 4, 5, 6});
        CharCliOnScoreHistoryReset(c.slices, c.mask);
        EXPECT_EQ(CharCliScoreGetSliceCount(), c.slices);
        ASSERT_EQ(Teams(), c.teams);
        for (size_t t = 0; t < c.teams.size(); ++t)
            for (uint32_t column = 0; column < 3; ++column)
                EXPECT_EQ(Column(c.teams[t], column), c.columns[t * 3 + column]) << c.mask;
        std::vector<CharCliUiSeen> seen = Take();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].id, (uint32_t)UI_MSG_SCORE_HISTORY_RESET);
        EXPECT_TRUE(ICharCliGetContext()->score.buffer.empty());
    }
    // The second load emptied team 0's two slices before it filled one.
    EXPECT_EQ(Column(0, 0).size(), 1u);
}

TEST_F(ChCliScoreTest, AppendedSliceGivesAbsentTeamsZerosBefore) {
    Words({1, 2, 3, 4, 5, 6});
    CharCliOnScoreHistoryReset(2, 0x1);
    Take();
    Words({7, 8, 9});
    CharCliOnScoreHistoryAdd(2, 0x2);
    EXPECT_EQ(CharCliScoreGetSliceCount(), 3u);
    EXPECT_EQ(Column(1, 0), (std::vector<uint32_t>{0, 0, 7}));
    EXPECT_EQ(Column(1, 2), (std::vector<uint32_t>{0, 0, 9}));
    EXPECT_EQ(Column(0, 1), (std::vector<uint32_t>{2, 5}));
    std::vector<CharCliUiSeen> seen = Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (CharCliUiSeen{UI_MSG_SCORE_HISTORY_ADDED, {3}}));
    // Columns append after what the caller's array holds.
    std::vector<uint32_t> out = {99};
    CharCliScoreGetColumn(1, 1, &out);
    EXPECT_EQ(out, (std::vector<uint32_t>{99, 0, 0, 8}));
}

TEST_F(ChCliScoreTest, TwoBuffersFeedOneAppendAndTheNextStartsEmpty) {
    std::vector<uint32_t> ten(10);
    for (uint32_t i = 0; i < 10; ++i)
        ten[i] = i + 1;
    Words(ten);
    Words(ten);
    EXPECT_EQ(ICharCliGetContext()->score.buffer.size(), 20u);
    TestLogLines log;
    CharCliOnScoreHistoryAdd(0, 0x1);  // all 20 words go to the append, which they do not fit
    EXPECT_EQ(log.ReadErrors().size(), 1u);
    EXPECT_TRUE(ICharCliGetContext()->score.buffer.empty()) << "the next append starts with none";
    EXPECT_EQ(CharCliScoreGetSliceCount(), 0u);
    std::vector<uint32_t> twentyOne(21, 5);
    Words(twentyOne);
    CharCliOnScoreHistoryAdd(0, 0x7F);  // seven teams, three words each
    EXPECT_EQ(CharCliScoreGetSliceCount(), 1u);
    EXPECT_TRUE(ICharCliGetContext()->score.buffer.empty());
    CharCliOnScoreHistoryAdd(1, 0);  // no words and no team: one more empty slice
    EXPECT_EQ(CharCliScoreGetSliceCount(), 2u);
    EXPECT_EQ(Column(6, 0), (std::vector<uint32_t>{5}));
}

TEST_F(ChCliScoreTest, BuffersThatDoNotFitAreLoggedAndKeepTheHistory) {
    Words({1, 2, 3, 4, 5, 6});
    CharCliOnScoreHistoryReset(2, 0x1);
    Take();
    TestLogLines log;
    const struct {
        std::vector<uint32_t> words;
        bool load;
        uint32_t slice, mask;
    } cases[] = {
        {{1, 2, 3, 4, 5}, true, 1, 0x1},     // five words for one slice
        {{1, 2, 3, 4, 5, 6, 7}, true, 2, 0x1},
        {{1, 2, 3}, false, 5, 0x1},           // out of order
        {{1, 2, 3}, false, 1, 0x1},           // a slice already held
        {{1, 2}, false, 2, 0x1},
        {{}, true, 5000, 0x1},                // past the slice cap
    };
    for (const auto& c : cases) {
        Words(c.words);
        if (c.load)
            CharCliOnScoreHistoryReset(c.slice, c.mask);
        else
            CharCliOnScoreHistoryAdd(c.slice, c.mask);
        EXPECT_EQ(log.ReadErrors().size(), 1u) << c.slice;
        EXPECT_EQ(CharCliScoreGetSliceCount(), 2u);
        EXPECT_EQ(Column(0, 0), (std::vector<uint32_t>{1, 4}));
        EXPECT_TRUE(ICharCliGetContext()->score.buffer.empty());
    }
    EXPECT_TRUE(Take().empty());
    // A buffer past its cap is dropped whole.
    std::vector<uint32_t> words(64, 1);
    for (int i = 0; i < 128; ++i)
        Words(words);
    EXPECT_EQ(ICharCliGetContext()->score.buffer.size(), (size_t)CHAR_SCORE_BUFFER_MAX_WORDS);
    Words({1});
    EXPECT_TRUE(ICharCliGetContext()->score.buffer.empty());
    EXPECT_EQ(log.ReadErrors().size(), 1u);
}

TEST_F(ChCliScoreTest, EnumSkipsEmptyTeamsAndEndsAtTheTableSize) {
    Words({1, 1, 1, 2, 2, 2});
    CharCliOnScoreHistoryReset(1, 0x12);  // teams 1 and 4
    uint32_t cookie = 0;
    EXPECT_EQ(CharCliScoreEnum(&cookie), 1u);
    EXPECT_EQ(cookie, 2u);
    EXPECT_EQ(CharCliScoreEnum(&cookie), 4u);
    EXPECT_EQ(CharCliScoreEnum(&cookie), 0u);
    EXPECT_EQ(cookie, 5u);
    EXPECT_DEATH(Column(5, 0), "index < m_count");
}

}  // namespace
