#include "Base/Services/TokenTable.h"

#include "Tests/Support/TestSupport.h"

#include <string>
#include <vector>

namespace {

TEST(TokenTable, SizesTheSlotsToAPowerOfTwoAtLeastTwiceTheTokens) {
    const TokenTableEntry tokens[] = {{u"one", 1}, {u"two", 2}, {u"three", 3}, {u"four", 4}, {u"five", 5}};
    const struct {
        unsigned count;
        unsigned slots;
    } cases[] = {{1, 2}, {2, 4}, {3, 8}, {4, 8}, {5, 16}};
    for (const auto& c : cases) {
        TokenTable table;
        TokenTableInit(&table, c.count, tokens);
        EXPECT_EQ(table.m_slots.Count(), c.slots) << c.count;
        EXPECT_EQ(table.m_hashLength, 3u);
    }
}

TEST(TokenTable, FindsWholeTextsIgnoringCase) {
    const TokenTableEntry tokens[] = {{u"me", 10}, {u"emote", 11}, {u"Guild", 12}, {u"g", 13}};
    TokenTable table;
    TokenTableInit(&table, 4, tokens);
    EXPECT_EQ(table.m_hashLength, 1u);
    const struct {
        const char16_t* text;
        int id;
    } cases[] = {{u"ME", 10}, {u"emote", 11}, {u"gUILD", 12}, {u"G", 13}, {u"gu", -1}, {u"guilds", -1}, {u"", -1}, {u"x", -1}};
    for (const auto& c : cases) {
        int id = 99;
        EXPECT_EQ(TokenTableFind(&table, c.text, &id), c.id != -1);
        EXPECT_EQ(id, c.id);
    }
}

TEST(TokenTable, MatchesAPrefixAndMovesPastIt) {
    const TokenTableEntry he[] = {{u"HE", 7}};
    TokenTable table;
    TokenTableInit(&table, 1, he);
    const char16_t* text = u"Hello";
    int id = 0;
    EXPECT_TRUE(TokenTableMatchPrefix(&table, &text, &id));
    EXPECT_EQ(id, 7);
    EXPECT_EQ(std::u16string(text), u"llo");
    for (const char16_t* miss : {u"llo", u"h", u""}) {
        const char16_t* start = miss;
        EXPECT_FALSE(TokenTableMatchPrefix(&table, &start, &id));
        EXPECT_EQ(id, -1);
        EXPECT_EQ(start, miss);
    }
}

// Many tokens sharing hashes and clustering: every one is found along its probe sequence.
TEST(TokenTable, FindsEveryTokenOfALargeTable) {
    std::vector<std::u16string> texts;
    for (unsigned i = 0; i < 300; ++i)
        texts.push_back(u"tok" + std::u16string(1, (char16_t)(u'a' + i % 26)) + std::u16string(i / 26 + 1, u'z'));
    std::vector<TokenTableEntry> tokens;
    for (unsigned i = 0; i < texts.size(); ++i)
        tokens.push_back({texts[i].c_str(), (int)i});
    TokenTable table;
    TokenTableInit(&table, (unsigned)tokens.size(), tokens.data());
    EXPECT_EQ(table.m_slots.Count(), 1024u);
    for (unsigned i = 0; i < texts.size(); ++i) {
        int id = -1;
        EXPECT_TRUE(TokenTableFind(&table, texts[i].c_str(), &id));
        EXPECT_EQ(id, (int)i);
        std::u16string longer = texts[i] + u"!";
        const char16_t* text = longer.c_str();
        EXPECT_TRUE(TokenTableMatchPrefix(&table, &text, &id));
        EXPECT_EQ(texts[id], longer.substr(0, texts[id].size()));
    }
}

TEST(TokenTableDeathTest, AnEmptyTableStops) {
    const TokenTableEntry tokens[] = {{u"a", 1}};
    EXPECT_ASSERT(
        {
            TokenTable table;
            TokenTableInit(&table, 0, tokens);
        },
        "count");
}

}  // namespace
