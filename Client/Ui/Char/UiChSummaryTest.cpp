// Character summaries read from their stored forms: the short forms that carry an appearance
// alone, the account state's packed form mapped member by member, and stored data that is no
// summary at all, which must leave the defaults rather than a previous character's values.

#include "Client/Mission/Cli/MsCliSummary.h"
#include "Client/Ui/Char/UiChSummary.h"

#include <gtest/gtest.h>
#include <string.h>

namespace {

CharSummary Sample() {
    CharSummary s = {};
    s.compositeWord = 0x12345678;
    s.stateValue = 3;
    s.guildKey[0] = 0xaabbccdd;
    s.guildKey[3] = 7;
    s.partCount = 2;
    s.partIds[0] = 101;
    s.partIds[1] = 102;
    s.partColors[0] = 5;
    s.partColors[1] = 6;
    s.partValues[0] = 1;
    s.partValues[1] = 0;
    s.displayValue = 20;
    s.mapId = 248;
    s.statusValue = 0x61626364;
    s.pvpOnly = 1;
    s.secondProfession = 9;
    s.displayFlag3 = 1;
    s.playerFlag2 = 1;
    s.playerFlag0 = 0;
    s.playerFlag1 = 1;
    return s;
}

// A summary read before, so that every read must replace what it holds.
UiChSummary Dirty() {
    UiChSummary s;
    s.appearance = 99;
    s.chapter = 4;
    s.locationKey[1] = 1;
    s.components.push_back({1, 2, 3});
    s.level = 17;
    s.mapId = 55;
    s.locationCode = 1;
    s.secondProfession = 3;
    return s;
}

void ExpectDefaultsBut(const UiChSummary& s, uint32_t appearance) {
    EXPECT_EQ(s.appearance, appearance);
    EXPECT_EQ(s.chapter, 1);
    EXPECT_FALSE(UiChSummaryHasLocationKey(s));
    EXPECT_TRUE(s.components.empty());
    EXPECT_EQ(s.level, 0u);
    EXPECT_EQ(s.mapId, 0u);
    EXPECT_EQ(s.locationCode, UI_CH_SUMMARY_NO_LOCATION);
    EXPECT_EQ(s.secondProfession, 0u);
}

TEST(UiChSummaryTest, ShortFormsAndUnreadableDataGiveTheDefaults) {
    const uint8_t eight[8] = {0x21, 0x43, 0x65, 0x07, 9, 9, 9, 9};
    const uint8_t zero[1] = {0};
    const uint8_t one[1] = {5};
    const uint8_t garbage[12] = {0xff, 0xff, 0xff, 0xff, 1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* name;
        const uint8_t* data;
        unsigned bytes;
        bool read;
        uint32_t appearance;
    } cases[] = {
        {"eight bytes: the appearance alone", eight, 8, true, 0x07654321},
        {"one zero byte", zero, 1, true, 0},
        {"one other byte", one, 1, false, 0},
        {"no summary", garbage, sizeof(garbage), false, 0},
        {"nothing", nullptr, 8, false, 0},
    };
    for (const Case& c : cases) {
        UiChSummary s = Dirty();
        bool stale = true;
        EXPECT_EQ(UiChSummaryRead(&s, c.bytes, c.data, &stale), c.read) << c.name;
        EXPECT_FALSE(stale) << c.name;
        ExpectDefaultsBut(s, c.appearance);
    }
}

TEST(UiChSummaryTest, ThePackedFormMapsMemberByMember) {
    TArray<uint8_t> stored;
    CharSummaryWrite(Sample(), &stored);
    UiChSummary s = Dirty();
    bool stale = true;
    ASSERT_TRUE(UiChSummaryRead(&s, stored.Count(), stored.Ptr(), &stale));
    EXPECT_FALSE(stale);
    EXPECT_EQ(s.appearance, 0x12345678u);
    EXPECT_EQ(s.chapter, 3);
    EXPECT_EQ(s.locationKey[0], 0xaabbccddu);
    EXPECT_EQ(s.locationKey[3], 7u);
    EXPECT_TRUE(UiChSummaryHasLocationKey(s));
    ASSERT_EQ(s.components.size(), 2u);
    EXPECT_EQ(s.components[1].compositeId, 102u);
    EXPECT_EQ(s.components[1].colour, 6u);
    EXPECT_EQ(s.components[0].flags, 1u);
    EXPECT_EQ(s.level, 20u);
    EXPECT_EQ(s.mapId, 248u);
    EXPECT_EQ(s.locationCode, 0x61626364u);
    EXPECT_EQ(s.pvp, 1u);
    EXPECT_EQ(s.secondProfession, 9u);
    EXPECT_EQ(s.flagA, 1u);
    EXPECT_EQ(s.modeBit3, 1u);
    EXPECT_EQ(s.modeBit0, 0u);
    EXPECT_EQ(s.modeBit1, 1u);
}

}  // namespace
