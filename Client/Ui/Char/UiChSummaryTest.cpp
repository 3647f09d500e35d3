// Character summaries read from their stored forms: the short forms that carry an appearance
// alone, the account state's packed form mapped member by member, and stored data that is no
// summary at all, which must leave the defaults rather than a previous character's values;
// the older stored versions, each in its own layout. Then the way back (written and read again), the updates from a live character and the
// component and profession questions of the preview screens.

#include "Client/Char/CharData.h"
#include "Client/Mission/Cli/MsCliSummary.h"
#include "Client/Ui/Char/UiChSelectList.h"
#include "Client/Ui/Char/UiChSelector.h"
#include "Client/Ui/Char/UiChSummary.h"
#include "Tests/Support/TestCharEntry.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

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

// Every stored version the account state reads, written field by field in its own layout:
// what each carries reaches the screens, what it lacks reads as the upgrade sets it, and only
// the oldest is stale (its chapter is a guess from the appearance).
TEST(UiChSummaryTest, OlderVersionsReadWithWhatTheyCarry) {
    CharSummary all = Sample();
    all.compositeWord = 0x12745678;  // bits 20-23: 7
    all.partValues[0] = 3;
    all.partValues[1] = 4;
    all.displayFlag3 = all.playerFlag0 = all.playerFlag2 = all.playerFlag1 = 1;
    struct Case {
        uint16_t version;
        bool read, stale;
        int32_t chapter;
        uint32_t level, pvp, flagA, modeBit0, modeBit3, modeBit1, partFlags;
    } cases[] = {
        {2, false, false, 1, 0, 0, 0, 0, 0, 0, 0},
        {3, true, true, 2, 0, 0, 1, 0, 0, 0, 0},
        {4, true, false, 3, 20, 1, 1, 0, 0, 0, 0},
        {5, true, false, 3, 20, 1, 1, 0, 0, 0, 0},
        {6, true, false, 3, 20, 1, 1, 0, 0, 0, 3},
        {7, true, false, 3, 20, 1, 1, 1, 1, 0, 3},
        {8, true, false, 3, 20, 1, 1, 1, 1, 1, 3},
        {9, false, false, 1, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string stored = TestCharSummaryOfVersion(c.version, all);
        UiChSummary s = Dirty();
        bool stale = !c.stale;
        EXPECT_EQ(UiChSummaryRead(&s, (unsigned)stored.size(), stored.data(), &stale), c.read) << c.version;
        EXPECT_EQ(stale, c.stale) << c.version;
        if (!c.read) {
            ExpectDefaultsBut(s, 0);
            continue;
        }
        EXPECT_EQ(s.appearance, all.compositeWord) << c.version;
        EXPECT_EQ(s.mapId, 248u) << c.version;
        EXPECT_EQ(s.locationCode, 0x61626364u) << c.version;
        EXPECT_EQ(s.locationKey[0], 0xaabbccddu) << c.version;
        EXPECT_EQ(s.chapter, c.chapter) << c.version;
        EXPECT_EQ(s.level, c.level) << c.version;
        EXPECT_EQ(s.pvp, c.pvp) << c.version;
        EXPECT_EQ(s.secondProfession, c.version == 3 ? 0u : 9u) << c.version;
        EXPECT_EQ(s.flagA, c.flagA) << c.version;
        EXPECT_EQ(s.modeBit0, c.modeBit0) << c.version;
        EXPECT_EQ(s.modeBit3, c.modeBit3) << c.version;
        EXPECT_EQ(s.modeBit1, c.modeBit1) << c.version;
        ASSERT_EQ(s.components.size(), 2u) << c.version;
        EXPECT_EQ(s.components[1].compositeId, 102u) << c.version;
        EXPECT_EQ(s.components[1].colour, 6u) << c.version;
        EXPECT_EQ(s.components[0].flags, c.partFlags) << c.version;
    }
    // The version-8 layout is the writer's own.
    TArray<uint8_t> current;
    CharSummaryWrite(all, &current);
    EXPECT_EQ(TestCharSummaryOfVersion(8, all), std::string((const char*)current.Ptr(), current.Count()));

    // The selection screens do not trust a stale summary: its card has the unknown background.
    const std::string oldest = TestCharSummaryOfVersion(3, all);
    UiChEntry entry;
    entry.summaryBytes = (uint32_t)oldest.size();
    memcpy(entry.summary, oldest.data(), oldest.size());
    UiChSummary read;
    EXPECT_FALSE(UiChEntryReadSummary(entry, &read));
    EXPECT_EQ(UiChSelectorBackgroundFile(entry), UI_CH_CARD_BACKGROUND_UNKNOWN);
}

TEST(UiChSummaryTest, WrittenSummariesReadBackAsTheyWere) {
    TArray<uint8_t> stored;
    CharSummaryWrite(Sample(), &stored);
    UiChSummary first;
    bool stale = false;
    ASSERT_TRUE(UiChSummaryRead(&first, stored.Count(), stored.Ptr(), &stale));
    TArray<uint8_t> again;
    UiChSummaryWrite(first, &again);
    ASSERT_EQ(again.Count(), stored.Count());
    EXPECT_EQ(memcmp(again.Ptr(), stored.Ptr(), stored.Count()), 0);

    // Six components store the first five.
    UiChSummary many = first;
    for (uint32_t i = 0; i < 4; ++i)
        many.components.push_back({200 + i, i, 1});
    TArray<uint8_t> five;
    UiChSummaryWrite(many, &five);
    EXPECT_EQ(five.Count(), CHAR_SUMMARY_HEADER_BYTES + 5 * CHAR_SUMMARY_PART_BYTES);
    UiChSummary back;
    ASSERT_TRUE(UiChSummaryRead(&back, five.Count(), five.Ptr(), &stale));
    ASSERT_EQ(back.components.size(), 5u);
    EXPECT_EQ(back.components[4].compositeId, 202u);
}

// A live character's values, as the game view passes them.
struct Live {
    uint32_t ids[6] = {11, 12, 13, 14, 15, 16};
    uint32_t colours[6] = {1, 2, 3, 4, 5, 6};
    uint32_t flags[6] = {0, 1, 0, 1, 0, 1};
    UiChSummaryLive live;
    Live() {
        live.locationValid = true;
        live.mapId = 248;
        live.locationCode = 0x61626364;
        live.appearance = 0x00300000;
        live.chapter = 2;
        live.componentCount = 2;
        live.compositeIds = ids;
        live.colours = colours;
        live.flags = flags;
        live.level = 20;
    }
};

TEST(UiChSummaryTest, UpdatesTellWhetherAnythingChanged) {
    Live base;
    UiChSummary start;
    ASSERT_TRUE(UiChSummaryUpdate(&start, base.live));
    struct Case {
        const char* name;
        void (*change)(Live*);
        bool changed;
    } cases[] = {
        {"the same values", [](Live*) {}, false},
        {"a component's colour alone", [](Live* l) { l->colours[1] = 9; }, true},
        {"a component's flags alone", [](Live* l) { l->flags[0] = 1; }, true},
        {"one component more", [](Live* l) { l->live.componentCount = 3; }, true},
        {"the level", [](Live* l) { l->live.level = 21; }, true},
        {"a mode bit", [](Live* l) { l->live.modeBit3 = 1; }, true},
        {"flag A", [](Live* l) { l->live.flagA = 1; }, true},
        {"another map while the location is unknown", [](Live* l) { l->live.locationValid = false; l->live.mapId = 7; },
         false},
        {"another map", [](Live* l) { l->live.mapId = 7; }, true},
        {"a guild hall key", [](Live* l) { l->live.locationKey[2] = 5; }, true},
    };
    for (const Case& c : cases) {
        UiChSummary s = start;
        Live live;
        c.change(&live);
        EXPECT_EQ(UiChSummaryUpdate(&s, live.live), c.changed) << c.name;
        // Whatever changed was taken over: the same values again change nothing.
        EXPECT_FALSE(UiChSummaryUpdate(&s, live.live)) << c.name;
    }

    // A map the game does not have is stored like any other: only the table's flag keeps one out.
    UiChSummary s = start;
    Live far;
    far.live.mapId = 5000;
    EXPECT_TRUE(UiChSummaryUpdate(&s, far.live));
    EXPECT_EQ(s.mapId, 5000u);
}

TEST(UiChSummaryTest, UpdatesTakeOverTheLiveValues) {
    Live pvp;
    pvp.live.pvp = 1;
    pvp.live.chapter = 1;
    pvp.live.componentCount = 6;  // more than the summary holds
    pvp.live.secondProfession = 4;
    pvp.live.modeBit0 = 1;
    UiChSummary s;
    ASSERT_TRUE(UiChSummaryUpdate(&s, pvp.live));
    EXPECT_EQ(s.chapter, 0) << "a PvP character of chapter 1 has no chapter";
    EXPECT_FALSE(UiChSummaryUpdate(&s, pvp.live)) << "and that is no change the next time";
    EXPECT_EQ(s.pvp, 1u);
    EXPECT_EQ(s.secondProfession, 4u);
    EXPECT_EQ(s.modeBit0, 1u);
    EXPECT_EQ(s.mapId, 248u);
    ASSERT_EQ(s.components.size(), UI_CH_SUMMARY_MAX_COMPONENTS);
    EXPECT_EQ(s.components[4], (UiChSummaryComponent{15, 5, 0}));

    Live fewer;
    ASSERT_TRUE(UiChSummaryUpdate(&s, fewer.live));
    EXPECT_EQ(s.chapter, 2);
    ASSERT_EQ(s.components.size(), 2u);
}

TEST(UiChSummaryTest, ComponentsAndProfessionAreAnsweredFromTheRecord) {
    UiChSummary s;
    s.appearance = CharDataAppearanceMake(CHAR_APPEARANCE_PRIMARY, 7) | CharDataAppearanceMake(6, 1);
    s.components = {{21, 3, 1}, {22, 4, 0}};
    uint32_t id = 9, colour = 9, flags = 9;
    ASSERT_TRUE(UiChSummaryGetComposite(s, 1, &id, &colour, &flags));
    EXPECT_EQ(id, 22u);
    EXPECT_EQ(colour, 4u);
    EXPECT_EQ(flags, 0u);
    EXPECT_FALSE(UiChSummaryGetComposite(s, 2, &id, &colour, &flags));
    EXPECT_EQ(id + colour + flags, 0u);
    EXPECT_EQ(UiChSummaryGetProfession(s), 7u);
    EXPECT_EQ(UiChSummaryGetSex(s), 1u);

    EXPECT_TRUE(UiChSummaryValidate(s));
    UiChSummary wide = s;
    wide.components.resize(6);
    EXPECT_FALSE(UiChSummaryValidate(wide));
    wide = s;
    wide.chapter = 16;
    EXPECT_FALSE(UiChSummaryValidate(wide));
    wide = s;
    wide.level = 32;
    EXPECT_FALSE(UiChSummaryValidate(wide));
}

}  // namespace
