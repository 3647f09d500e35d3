// The in-game interface context (its fields, its reset and the sub-contexts it drives) and the
// game API's shared answers: text display times, item-type texts, regions, who may be watched
// and the preference value tables.

#include "Client/Ui/Game/GmApi.h"

#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Pref/PrConst.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Ui/Game/AutoTourn/AtnContext.h"
#include "Client/Ui/Game/GmContext.h"
#include "Client/Ui/Game/Hud/HelpGuide.h"
#include "Client/Ui/Game/Hud/PersonContext.h"
#include "Client/Ui/Game/Observe/ObsContext.h"
#include "Client/Ui/Game/Social/GuildUiContext.h"
#include "Client/Ui/Game/Skill/SkillList.h"
#include "Client/Ui/UiDialogTestFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const bool s_registered = (MissionCliRegisterSlot(), CharCliRegisterSlot(), PartyCliRegisterSlot(), true);

std::u16string Text(const TArray<char16_t>& text) { return std::u16string(text.Ptr(), text.Count()); }

class GmContextTest : public ::testing::Test {
protected:
    void SetUp() override { GmContextCreate(); }
    void TearDown() override {
        if (GmContextExists())
            GmContextDestroy();
    }
};

TEST_F(GmContextTest, CreatesTheSubContextsInOrderAndDestroysThem) {
    unsigned count = 0;
    const GmSubContext* subs = GmContextGetSubContexts(&count);
    std::vector<std::string> names;
    for (unsigned i = 0; i < count; ++i) {
        names.push_back(subs[i].name);
        EXPECT_TRUE(subs[i].exists()) << subs[i].name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"tournament", "guild", "help guide", "observe", "person"}));
    EXPECT_TRUE(AtnContextExists() && GuildUiContextExists() && ObsContextExists() && PersonContextExists());
    GmContextDestroy();
    EXPECT_FALSE(GmContextExists());
    EXPECT_FALSE(AtnContextExists() || GuildUiContextExists() || ObsContextExists() || PersonContextExists());
}

TEST_F(GmContextTest, StartsAndResetsToTheDefaults) {
    GmContext* c = GmContextGet();
    auto expectDefaults = [](GmContext* c) {
        for (uint32_t v : c->deckValue)
            EXPECT_EQ(v, 0u);
        for (uint32_t v : c->heroCommanderSlot)
            EXPECT_EQ(v, 0u);
        EXPECT_EQ(c->heroCommanders.Count(), 0u);
        EXPECT_EQ(c->mapZoom, 1.0f);
        EXPECT_EQ(c->partyBattleKind, 11u);
        // Empty strings: one terminating element each, never an empty array.
        EXPECT_EQ(Text(c->outpostBattleText), std::u16string(1, u'\0'));
        EXPECT_EQ(Text(c->gameBattleText), std::u16string(1, u'\0'));
        EXPECT_EQ(c->partySearchTab, 0u);
    };
    expectDefaults(c);

    c->deckValue[3] = 9;
    c->heroCommanderSlot[6] = 77;
    c->heroCommanders.Add(GmHeroCommander{1, 2, 3});
    c->mapZoom = 3.5f;
    c->partyBattleKind = 2;
    c->outpostBattleText.SetCount(0);
    c->outpostBattleText.Add(u"abc", 4);
    c->gameBattleText.Add(u"x", 2);
    c->partySearchTab = 2;
    AtnContextGet()->tournament = 5;
    ObsContextGet()->game = 6;
    PersonContextGet()->pending = 7;
    GuildUiContextGet()->tab = 8;
    HelpGuideOpenMapEntries(12);
    SkillListGetContext()->dragSkill = 44;

    GmContextReset();
    expectDefaults(c);
    EXPECT_EQ(AtnContextGet()->tournament, 0u);
    EXPECT_EQ(ObsContextGet()->game, 0u);
    EXPECT_EQ(PersonContextGet()->pending, 0u);
    EXPECT_EQ(GuildUiContextGet()->tab, 0u);
    EXPECT_FALSE(HelpGuideIsMapOpened(12));
    EXPECT_EQ(SkillListGetContext()->dragSkill, 0u);
}

using GmContextDeathTest = GmContextTest;

TEST_F(GmContextDeathTest, ASecondCreateOrAMissingContextStops) {
    EXPECT_DEATH(GmContextCreate(), "s_context");
    GmContextDestroy();
    EXPECT_DEATH(GmContextGet(), "s_context");
    EXPECT_DEATH(GmContextReset(), "s_context");
}

TEST(GmApiTest, DisplaySecondsGrowWithTheText) {
    EXPECT_FLOAT_EQ(GmTextDisplaySeconds(u""), 1.0f);
    EXPECT_FLOAT_EQ(GmTextDisplaySeconds(u"twenty characters!!!"), 2.5f);
    EXPECT_FLOAT_EQ(GmTextDisplaySeconds(u"ab"), 1.15f);
    EXPECT_DEATH(GmTextDisplaySeconds(nullptr), "text");
}

TEST(GmApiTest, ItemTypeTexts) {
    constexpr uint32_t A = GM_ITEM_TYPE_FLAG_A, B = GM_ITEM_TYPE_FLAG_B, NONE = GM_TEXT_NONE;
    struct Case {
        uint32_t type, flags, text;
    } cases[] = {
        {0, 0, 8629},       {0, A, 53717},       {19, B, 8629},      {13, A | B, 53717},
        {2, 0, NONE},       {2, A, 8624},        {2, B, 8636},       {2, A | B, 8624},
        {5, B, 8637},       {15, A, 8626},       {26, B, 8639},      {27, A, 8628},
        {32, B, 21697},     {35, A, 39535},      {36, B, 39540},     {12, A, NONE},
        {12, B, 39659},     {22, B, 39660},      {24, A | B, 39661}, {24, 0, NONE},
        {1, A | B, NONE},   {37, B, NONE},       {500, A, NONE},
        // The override names every item the same, whatever its type.
        {2, GM_ITEM_TYPE_FLAG_OVERRIDE, 39906}, {99, GM_ITEM_TYPE_FLAG_OVERRIDE | A, 39906},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GmItemTypeGetText(c.type, c.flags), c.text) << "type " << c.type << " flags " << std::hex << c.flags;
}

TEST(GmApiTest, PreferenceValueTables) {
    struct Case {
        unsigned pref;
        std::vector<std::pair<uint32_t, uint32_t>> rows;
    } cases[] = {
        {PREF_VALUE_SKILL_LIST_FILTER_RARITY, {{2, 2}, {0, 0}, {1, 1}}},
        {PREF_VALUE_SKILL_LIST_SORT_METHOD, {{0, 0}, {1, 1}, {2, 2}, {3, 7}, {4, 3}, {5, 4}, {6, 5}, {7, 6}}},
        {PREF_VALUE_SKILL_LIST_VIEW_MODE, {{2, 2}, {0, 0}, {1, 1}}},
        {PREF_VALUE_PREGAME_SCENE, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {PREF_VALUE_AUTO_TOURN_PARTY_SORT, {{0, 0}, {1, 1}}},
        {PREF_VALUE_SKILL_LIST_FILTER_RARITY + 100, {}},
    };
    for (const Case& c : cases) {
        const PrefMapping* table = reinterpret_cast<const PrefMapping*>(1);
        unsigned count = 99;
        GmApiGetPrefValueTable(c.pref, &table, &count);
        std::vector<std::pair<uint32_t, uint32_t>> rows;
        for (unsigned i = 0; i < count; ++i)
            rows.push_back({table[i].value, table[i].stored});
        EXPECT_EQ(rows, c.rows) << "preference " << c.pref;
        if (c.rows.empty()) {
            EXPECT_EQ(table, nullptr);
        }
    }
}

// The map and watch answers read the character, mission and party clients of a context.
class GmApiContextTest : public UiDialogFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        UiDialogFixture::SetUp();
    }
};

TEST_F(GmApiContextTest, MapThirtyEightsRegionFollowsItsMissionBits) {
    // Bits 116 to 118: word 3, bits 20 to 22.
    const uint32_t all = 7u << 20, two = 3u << 20;
    struct Case {
        std::vector<uint32_t> main, alt;
        uint32_t region;
    } cases[] = {
        {{}, {}, 10},
        {{0, 0, 0, all}, {}, 5},
        {{0, 0, 0, two}, {}, 10},
        {{0, 0, 0, two}, {0, 0, 0, all, 0}, 5},
        // A set of fewer than four words counts as empty.
        {{0, 0, all}, {0, 0, all}, 10},
    };
    for (const Case& c : cases) {
        ICharCliGetContext()->bitSets[0] = c.main;
        ICharCliGetContext()->bitSets[2] = c.alt;
        EXPECT_EQ(GmMissionGetRegion(38), c.region) << c.main.size() << " " << c.alt.size();
    }
}

TEST_F(GmApiContextTest, OtherMapsTakeTheirRowsRegionAndUnknownMapsAreRefused) {
    EXPECT_EQ(GmMissionGetRegion(100), ConstMissionGetClientData(100)->region);
    EXPECT_EQ(GmMissionGetRegion(MISSIONS), 0u);
    EXPECT_EQ(GmMissionGetRegion(0xffffffffu), 0u);
}

TEST_F(GmApiContextTest, WhoMayBeWatched) {
    struct Case {
        uint32_t flags, local, player;
        bool watch;
    } cases[] = {
        {0, 5, 0, false},                      // no player
        {PLAYER_FLAG_OBSERVER, 0, 9, true},    // observers watch anyone
        {0, 0, 9, false},                      // before the server names the local player
        {0, 5, 5, true},                       // oneself
        {0, 5, 9, false},                      // another player while alive
    };
    for (const Case& c : cases) {
        IMissionCliSetPlayerFlags(c.flags);
        IMissionCliSetPlayerId(c.local);
        EXPECT_EQ(GmCanWatchPlayer(c.player), c.watch) << c.flags << " " << c.local << " " << c.player;
    }
    IMissionCliSetPlayerFlags(0);
    EXPECT_FALSE(GmCanWatchAgent(0));
    // No controlled character: a non-player agent may not be watched, unless by an observer.
    EXPECT_FALSE(GmCanWatchAgent(1234));
    IMissionCliSetPlayerFlags(PLAYER_FLAG_OBSERVER);
    EXPECT_TRUE(GmCanWatchAgent(1234));
}

}  // namespace
