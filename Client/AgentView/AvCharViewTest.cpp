// The character view itself: the null view, a character created dead, the alert stance on
// its trigger, the fade, the status bar's refresh, team name colours, the target filter and
// the ray test, over the real agent model and character client.

#include "Client/AgentView/AvChar.h"

#include "Client/AgentView/AvCharScript.h"
#include "Client/AgentView/AvCharModel.h"
#include "Client/AgentView/AvCharSpeed.h"
#include "Client/AgentView/AvCharViewTint.h"
#include "Client/AgentView/AvCharViewWater.h"
#include "Client/AgentView/AvCharAttack.h"
#include "Client/AgentView/AvGhost.h"
#include "Client/Char/Cli/CharCliAction.h"
#include "Client/Char/Cli/CharCliOwnTag.h"
#include "Client/Const/Programmer/ConstGlow.h"
#include "Engine/Map/Environment/Env.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapWater.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Client/AgentView/AvTrigger.h"
#include "Client/AgentView/avmap.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliStat.h"
#include "Client/Guild/Cli/GuCliContext.h"
#include "Engine/Text/TextCoded.h"
#include "Base/Rtl/Pool.h"
#include "Client/Const/Programmer/ConstColor.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Party/Cli/PyCliParty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <math.h>
#include <string.h>

namespace {

class AvCharViewTest : public AvTestWorld {
protected:
    void TearDown() override {
        PartyCliReset();
        IMissionCliReset();
        AvTestWorld::TearDown();
    }
    static void MonsterClass(uint32_t number, uint32_t flags) {
        CharCliDisplay display = {};
        display.words[4] = flags;
        CharCliOnMonsterClass(number, display, u"class");
    }
    static void Map(uint32_t kind) {
        IMissionCliSetMap(kind, 0);
        AvMapInit();
    }
    // A party message record, handled as the party client's table routes it.
    static void ServeParty(const std::vector<uint32_t>& record) {
        unsigned count;
        const MsgRecvDef* table = PartyCliGetRecvTable(&count);
        for (unsigned i = 0; i < count; ++i)
            if (table[i].fields[0] == record[0]) {
                table[i].dispatch(record.data(), nullptr);
                return;
            }
        ADD_FAILURE() << "no party message " << record[0];
    }
    CCharView* Char(uint32_t agent, uint32_t classId = 0x20000001) {
        CreateAgent(agent, 100 + 50.0f * agent, 100);
        AvCreateCharView(agent, classId);
        return static_cast<CCharView*>(ManagerFindChar(agent));
    }
    CCharView* Player(uint32_t agent, uint32_t playerId) {
        CreateAgent(agent, 100 + 50.0f * agent, 100);
        AvCreatePlayerView(agent, 0x30000000 + playerId, playerId);
        return static_cast<CCharView*>(ManagerFindChar(agent));
    }
    // The view's pending triggers of the type.
    static unsigned Pending(CCharView* view, int32_t type) {
        unsigned count = 0;
        for (IAgentView::CTrigger* t = view->m_play.triggers.Head(); t; t = view->m_play.triggers.Next(t))
            count += t->type == type;
        return count;
    }
};

TEST_F(AvCharViewTest, TheNullViewHasOnlyItsBar) {
    CCharView* null = CharViewGetNull();
    ASSERT_TRUE(null);
    EXPECT_EQ(null->m_agentId, 0u);
    EXPECT_FALSE(null->m_charData);
    EXPECT_EQ(null->m_dataVisible.level, AV_CHAR_LEVEL_UNKNOWN);
    EXPECT_EQ(null->m_dataVisible.status, 0u);
    EXPECT_EQ(null->m_viewFlags & CHAR_VIEW_PARTY_SIDE, 0u);
    EXPECT_FLOAT_EQ(null->m_statusBar.fill, 1);
    EXPECT_EQ(null->m_statusBar.builds, 0u);
    // It stands for no character: nothing alerts it.
    CharViewEnterAlert(null);
    EXPECT_EQ(null->m_viewFlags & CHAR_VIEW_ALERT, 0u);
    EXPECT_EQ(AvTriggerGetCount(), 0u);
}

TEST_F(AvCharViewTest, ACharacterReportedDeadIsMadeDeadAndLyingWithoutADeath) {
    CreateAgent(3, 100, 100);
    CharDataSetStatus(3, CHAR_STATUS_DEAD, false);
    AvCreateCharView(3, 0x20000001);
    CCharView* view = static_cast<CCharView*>(ManagerFindChar(3));
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->IsDead());
    EXPECT_NE(view->m_flags & AV_FLAG_GROUND_ALIGNED, 0u);
    EXPECT_TRUE(view->m_dataVisible.TestStatus(CHAR_STATUS_DEAD));
    // Dead, the shown stats stand still and the bar is left as it is.
    view->m_dataVisible.stats[AV_CHAR_STAT_HEALTH].valueRate = 0.5f;
    view->m_flags |= AV_FLAG_HOVER;
    view->Update(1);
    EXPECT_FLOAT_EQ(view->m_dataVisible.stats[AV_CHAR_STAT_HEALTH].value, 0);
    EXPECT_EQ(view->m_statusBar.builds, 0u);
}

TEST_F(AvCharViewTest, TheAlertStanceLastsFourSecondsPastTheLastEventAndCountsOnce) {
    CCharView* player = Player(3, 9);  // off a game map a player stands with the own party
    CCharView* foe = Char(4);
    ASSERT_TRUE(player && foe);
    ASSERT_NE(player->m_viewFlags & CHAR_VIEW_PARTY_SIDE, 0u);
    ASSERT_EQ(foe->m_viewFlags & CHAR_VIEW_PARTY_SIDE, 0u);
    CharViewEnterAlert(player);
    CharViewEnterAlert(foe);
    EXPECT_TRUE(AvRefCountAlertIsSet());
    AvTriggerTick(3);
    CharViewEnterAlert(player);  // renewed: one pending end, no second count
    EXPECT_EQ(Pending(player, IAgentView::TRIGGER_TYPE_ALERT_END) + Pending(foe, IAgentView::TRIGGER_TYPE_ALERT_END), 2u);
    AvTriggerTick(1.5f);  // 4.5 s: the foe's stance is over, the player's goes on
    EXPECT_EQ(foe->m_viewFlags & CHAR_VIEW_ALERT, 0u);
    EXPECT_NE(player->m_viewFlags & CHAR_VIEW_ALERT, 0u);
    EXPECT_TRUE(AvRefCountAlertIsSet()) << "the foe is not on the party's side";
    AvTriggerTick(2.4f);  // 6.9 s
    EXPECT_NE(player->m_viewFlags & CHAR_VIEW_ALERT, 0u);
    AvTriggerTick(0.2f);  // 7.1 s
    EXPECT_EQ(player->m_viewFlags & CHAR_VIEW_ALERT, 0u);
    EXPECT_FALSE(AvRefCountAlertIsSet());
    EXPECT_EQ(Pending(player, IAgentView::TRIGGER_TYPE_ALERT_END) + Pending(foe, IAgentView::TRIGGER_TYPE_ALERT_END), 0u);

    // A view removed while alert gives the count back and leaves no trigger to reach it: the
    // foe's own (its next fidget) are all that wait.
    CharViewEnterAlert(player);
    EXPECT_TRUE(AvRefCountAlertIsSet());
    AvRemoveCharView(3);
    EXPECT_FALSE(AvRefCountAlertIsSet());
    EXPECT_EQ(AvTriggerGetCount(), Pending(foe, IAgentView::TRIGGER_TYPE_FIDGET));
}

TEST_F(AvCharViewTest, APendingDeathIsPlayedOnTheNextUpdate) {
    CCharView* player = Player(3, 9);
    ASSERT_TRUE(player);
    AvSetNameFilter(AV_KIND_CHAR);
    ASSERT_NE(player->m_flags & AV_FLAG_NAME_FILTER, 0u);
    CharViewEnterAlert(player);
    player->m_viewFlags |= CHAR_VIEW_DEATH_PENDING;
    EXPECT_FALSE(player->IsDead());
    player->Update(0.01f);
    EXPECT_TRUE(player->IsDead());
    EXPECT_EQ(player->m_viewFlags & (CHAR_VIEW_DEATH_PENDING | CHAR_VIEW_ALERT), 0u);
    EXPECT_NE(player->m_flags & AV_FLAG_GROUND_ALIGNED, 0u);
    EXPECT_FALSE(AvRefCountAlertIsSet());
    EXPECT_EQ(AvTriggerGetCount(), 0u) << "the stance's end went with it";
    EXPECT_EQ(player->m_flags & AV_FLAG_NAME_FILTER, 0u) << "its class is not one targeted dead";
    AvSetNameFilter(0);
}

TEST_F(AvCharViewTest, OnAGameMapThePartyClientsListsMakeThePartySide) {
    MonsterClass(2, CHAR_CLASS_FLAG_HERO);
    MonsterClass(3, CHAR_CLASS_FLAG_COMPANION);
    Map(AV_MAP_GAME);
    IMissionCliSetPlayerId(5);
    CCharView* own = Player(3, 5);
    CCharView* member = Player(4, 100);
    CCharView* stranger = Player(6, 101);
    CCharView* hero = Char(7, 0x20000002);
    CCharView* otherHero = Char(8, 0x20000002);
    CCharView* companion = Char(9, 0x20000003);
    ASSERT_TRUE(own && member && stranger && hero && otherHero && companion);
    // The own party 7: player 100 and a hero (agent 7) of player 5.
    for (const std::vector<uint32_t>& record : std::vector<std::vector<uint32_t>>{
             {466, 7}, {459, 7, 100, 0}, {450, 7, 5, 7, 1, 0}, {467, 7}, {434, 7, 1}}) {
        ServeParty(record);
    }
    AvRefreshAgents();
    const struct {
        CCharView* view;
        bool side;
    } cases[] = {{own, true}, {member, true}, {stranger, false}, {hero, true}, {otherHero, false}, {companion, false}};
    for (const auto& c : cases)
        EXPECT_EQ((c.view->m_viewFlags & CHAR_VIEW_PARTY_SIDE) != 0, c.side) << "agent " << c.view->m_agentId;
    // Elsewhere every player and companion made there stands with the party, heroes never.
    Map(AV_MAP_OUTPOST);
    const struct {
        CCharView* view;
        bool side;
    } outpost[] = {{Player(10, 102), true}, {Char(11, 0x20000003), true}, {Char(12, 0x20000002), false}};
    for (const auto& c : outpost)
        EXPECT_EQ((c.view->m_viewFlags & CHAR_VIEW_PARTY_SIDE) != 0, c.side) << "agent " << c.view->m_agentId;
}

TEST_F(AvCharViewTest, AFadeMovesAtItsRateAndStopsAtItsTarget) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    CharViewFadeTo(view, 0, 2000);  // 0.5 a second
    EXPECT_FLOAT_EQ(view->m_opacityRate, -0.5f);
    const struct {
        float opacity;
        uint8_t maxAlpha;
        bool keep;
    } steps[] = {{0.75f, 191, true}, {0.5f, 127, true}, {0.25f, 63, true}, {0, 0, true}, {0, 0, true}};
    for (const auto& s : steps) {
        view->Update(0.5f);
        EXPECT_FLOAT_EQ(view->m_opacity, s.opacity);
        EXPECT_EQ(view->m_maxAlpha, s.maxAlpha);
        EXPECT_EQ((view->m_flags & AV_FLAG_KEEP_ALPHA) != 0, s.keep);
    }
    // Back up in one long frame: not past the target; at 255 the base lets go of the alpha.
    CharViewFadeTo(view, 1, 500);
    view->Update(3);
    EXPECT_FLOAT_EQ(view->m_opacity, 1);
    EXPECT_EQ(view->m_maxAlpha, 255);
    EXPECT_EQ(view->m_flags & AV_FLAG_KEEP_ALPHA, 0u);
    // The cut-scene's call reaches the view; no time fades at once.
    AvCharFadeTo(3, 0.5f, 0);
    EXPECT_FLOAT_EQ(view->m_opacity, 0.5f);
    EXPECT_EQ(view->m_maxAlpha, 127);
}

TEST_F(AvCharViewTest, TheBarFollowsTheHealthButAFullOneWaitsToBeLookedAt) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    AvCharStat& health = view->m_dataVisible.stats[AV_CHAR_STAT_HEALTH];
    const struct {
        float value;
        uint32_t flags;
        float fill;
        uint32_t builds;
    } steps[] = {
        {1, 0, 1, 0},                 // full, nobody looking: never rebuilt
        {1, AV_FLAG_HOVER, 1, 0},     // hovered: the full bar it has
        {0.5f, 0, 0.5f, 1},           // hurt
        {0.5f, 0, 0.5f, 1},           // no change
        {0.497f, 0, 0.5f, 1},         // below the step
        {0.49f, 0, 0.49f, 2},         //
        {0, 0, 0, 3},                 // empty
        {1, 0, 0, 3},                 // healed, nobody looking: left
        {1, AV_FLAG_SELECTED, 1, 4},  // selected: full again
        {0.8f, AV_FLAG_SECONDARY, 0.8f, 5},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.value);
        health.value = s.value;
        view->m_flags = (view->m_flags & ~(AV_FLAG_HOVER | AV_FLAG_SELECTED | AV_FLAG_SECONDARY)) | s.flags;
        view->Update(0.1f);
        EXPECT_FLOAT_EQ(view->m_statusBar.fill, s.fill);
        EXPECT_EQ(view->m_statusBar.builds, s.builds);
    }
}

TEST_F(AvCharViewTest, TeamMapsColourNamesByTeam) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    uint32_t colour, light;
    ConstColorGetArgb(&colour, 2);
    ConstColorGetArgbLight(&light, 2);
    ASSERT_NE(colour, light);
    auto dimmed = [](uint32_t argb) {
        return (argb & 0xFF000000) | ((argb >> 16 & 0xFF) * 3 / 4) << 16 | ((argb >> 8 & 0xFF) * 3 / 4) << 8 |
               (argb & 0xFF) * 3 / 4;
    };
    const struct {
        uint32_t kind;
        uint32_t flags;
        uint8_t team;
        bool dead;
        uint32_t ring, plate;
    } cases[] = {
        {AV_MAP_GAME, AV_MAP_FLAG_TEAMS, 2, false, colour, light},
        {AV_MAP_GAME, AV_MAP_FLAG_TEAMS, 2, true, dimmed(colour), dimmed(light)},
        {AV_MAP_GAME, AV_MAP_FLAG_TEAMS, 0, false, 0xffff0000, 0xffff0000},  // one team: its own colour
        {AV_MAP_GAME, 0, 2, false, 0xffff0000, 0xffff0000},                  // not a team map
        {AV_MAP_OUTPOST, AV_MAP_FLAG_TEAMS, 2, false, 0xffff0000, 0xffff0000},
        {AV_MAP_GAME, AV_MAP_FLAG_TEAMS, 9, false, 0xffff0000, 0xffff0000},  // a colour no table names
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.flags << " team " << (int)c.team << " dead " << c.dead);
        Map(c.kind);
        IAvMapSetFlags(c.flags);
        view->m_allegiance = 3;
        view->m_charData->teamColour = c.team;
        view->m_dataVisible.status = c.dead ? CHAR_STATUS_DEAD : 0;
        EXPECT_EQ(view->NameColour(false), c.ring);
        EXPECT_EQ(view->NameColour(true), c.plate);
        AvSelectionStyle style;
        view->GetSelectionStyle(false, &style);
        EXPECT_EQ(style.art, (c.flags & AV_MAP_FLAG_TEAMS) ? 0u : 1u) << "a foe's ring on a team map";
        AvMapShutdown();
    }
}

TEST_F(AvCharViewTest, APlayersPlateCarriesItsGuildTagAndOnOutpostsItsTitle) {
    CCharView* player = Player(3, 9);
    ASSERT_TRUE(player);
    CharCliContext* chars = ICharCliGetContext();
    chars->agentInfoTable.resize(4);
    chars->agentInfoTable[3].name = u"Ann";
    chars->agentInfoTable[3].named = true;
    chars->playerTable.resize(10);
    chars->playerTable[9].titleValue = 5;
    // Guild 3 is the own guild, guild 4 one that shows its members' form.
    GuildCliContext* guilds = IGuildCliGetContext();
    guilds->guilds.resize(5, nullptr);
    for (uint32_t index : {3u, 4u}) {
        GuildCliGuild* guild =
            new (PoolAlloc(&guilds->guildPool, sizeof(GuildCliGuild), "GuildClient::Guild")) GuildCliGuild;
        guild->index = index;
        guild->tag[0] = index == 3 ? u'A' : u'B';
        guild->flags = index == 4 ? 1 : 0;
        guilds->guilds[index] = guild;
    }
    guilds->ownGuildIndex = 3;
    const struct {
        uint32_t kind;
        uint16_t guild;
        uint32_t members;
        uint32_t text;  // 0: the name alone
        bool title;
    } cases[] = {
        {AV_MAP_GAME, 4, 2, 2067, false},  {AV_MAP_OUTPOST, 3, 2, 2068, true}, {AV_MAP_OUTPOST, 4, 2, 32577, true},
        {AV_MAP_OUTPOST, 4, 1, 2067, true}, {AV_MAP_OUTPOST, 0, 2, 0, true},    {AV_MAP_GAME, 0, 2, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "map " << c.kind << " guild " << c.guild << " members " << c.members);
        Map(c.kind);
        player->m_charData->guild = c.guild;
        guilds->memberCount = c.members;
        AvNamePlate plate;
        AvNamePlateExtra extra;
        player->GetNamePlate(&plate, &extra);
        TArray<char16_t> expected;
        if (c.text) {
            const char16_t tag[] = {c.guild == 3 ? u'A' : u'B', 0};
            TextEncodeString(&expected, c.text, {{TEXT_PARAM_CODED1, u"Ann"}, {TEXT_PARAM_STR1, tag}});
        } else {
            expected.Add(u"Ann", 4);
        }
        ASSERT_TRUE(plate.text);
        EXPECT_EQ(std::u16string((const char16_t*)plate.text), std::u16string(expected.Ptr()));
        if (c.title) {
            ASSERT_TRUE(extra.words[0]);
            EXPECT_EQ(std::u16string((const char16_t*)extra.words[0]),
                      std::u16string(CharCliTitleGetText(5, false, true)));
            uint32_t colour = player->NameColour(true);
            EXPECT_EQ(extra.words[2], (colour & 0xFF000000) | ((colour >> 16 & 0xFF) * 3 / 4) << 16 |
                                          ((colour >> 8 & 0xFF) * 3 / 4) << 8 | (colour & 0xFF) * 3 / 4);
        } else {
            EXPECT_EQ(extra.words[0], 0u);
        }
        // Without the title record asked for, the plate alone.
        player->GetNamePlate(&plate, nullptr);
        AvMapShutdown();
    }
    IGuildCliFreeGuilds(guilds);
    guilds->ownGuildIndex = 0;
    guilds->memberCount = 0;
}

TEST_F(AvCharViewTest, TheAppearancesSecondVariantPicksTheTitlesSecondForm) {
    uint32_t second = 0;
    for (unsigned bit = 0; bit < 32 && !second; ++bit)
        if (CharCliAppearanceGet(6, 1u << bit) == 1)
            second = 1u << bit;
    ASSERT_TRUE(second);
    CharCliContext* chars = ICharCliGetContext();
    chars->playerTable.resize(10);
    chars->playerTable[8].display.words[3] = second;
    chars->playerTable[8].titleValue = 5;
    CCharView* variant = Player(3, 8);
    CCharView* plain = Player(4, 9);
    ASSERT_TRUE(variant && plain);
    EXPECT_NE(variant->m_viewFlags & CHAR_VIEW_SECOND_VARIANT, 0u);
    EXPECT_EQ(plain->m_viewFlags & CHAR_VIEW_SECOND_VARIANT, 0u);
    Map(AV_MAP_OUTPOST);
    AvNamePlate plate;
    AvNamePlateExtra extra;
    variant->GetNamePlate(&plate, &extra);
    ASSERT_TRUE(extra.words[0]);
    EXPECT_EQ(std::u16string((const char16_t*)extra.words[0]), std::u16string(CharCliTitleGetText(5, true, true)));
}

TEST_F(AvCharViewTest, ViewsTakeTheCharacterClientsAllegiance) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->m_allegiance, CharCliAgentGetAllegiance(3));
    EXPECT_NE(view->m_allegiance, AV_ALLEGIANCE_UNKNOWN);
}

TEST_F(AvCharViewTest, FiltersMatchByAllegianceStateAndClass) {
    MonsterClass(1, 0);
    MonsterClass(2, CHAR_CLASS_FLAG_DEAD_TARGETABLE);
    MonsterClass(3, CHAR_CLASS_FLAG_COMPANION);
    MonsterClass(4, CHAR_CLASS_FLAG_NO_MATCH);
    CCharView* plain = Char(3, 0x20000001);
    CCharView* corpse = Char(4, 0x20000002);
    CCharView* companion = Char(5, 0x20000003);
    CCharView* hidden = Char(6, 0x20000004);
    CCharView* player = Player(7, 9);
    ASSERT_TRUE(plain && corpse && companion && hidden && player);
    const struct {
        CCharView* view;
        uint8_t allegiance;
        bool dead;
        uint32_t status;
        uint32_t viewFlags;
        uint32_t filter;
        bool matches;
        float priority;
    } cases[] = {
        // The allegiance bit of each code, and none for others.
        {plain, 1, false, 0, 0, 0x1, true, 0},
        {plain, 2, false, 0, 0, 0x2, true, 0},
        {plain, 3, false, 0, 0, 0x8, true, 0},
        {plain, 4, false, 0, 0, 0x10, true, 0},
        {plain, 5, false, 0, 0, 0x40, true, 0},
        {plain, 6, false, 0, 0, 0x80, true, 0},
        {plain, 3, false, 0, 0, 0xDB & ~0x8u, false, 0},
        {plain, 7, false, 0, 0, 0xFFFFFF, false, 0},
        {plain, 0, false, 0, 0, 0xFFFFFF, false, 0},
        // Players, companions and NPC-item holders by their own bits, whatever their allegiance.
        {player, 7, false, 0, 0, 0x100, true, 0},
        {plain, 7, false, 0, 0, 0x100, false, 0},
        {companion, 7, false, 0, 0, 0x20, true, 0},
        {plain, 3, false, 0, CHAR_VIEW_NPC_ITEM, 0x4, true, 0},
        {plain, 3, false, 0, 0, 0x4, false, 0},
        // The living of an allegiance left out.
        {plain, 3, false, 0, 0, 0x8 | (0x40000 << 2), false, 0},
        {plain, 3, false, 0, 0, 0x8 | 0x40000, true, 0},
        // The dead: only of classes that may be targeted dead.
        {plain, 3, true, 0, 0, 0x8, false, 0},
        {corpse, 3, true, 0, 0, 0x8, true, 0},
        {corpse, 3, true, 0, 0, 0x8 | 0x4000000, true, 1},
        {corpse, 3, true, 0, 0, 0x8 | (0x800 << 2), false, 0},
        {corpse, 3, true, 0, 0, 0x8 | 0x800, true, 0},
        {corpse, 3, true, 0x4, 0, 0x8 | 0x20000, false, 0},
        {corpse, 3, true, 0, 0, 0x8 | 0x20000, true, 0},
        {corpse, 3, false, 0, 0, 0x8 | 0x4000000, true, 0},
        // The camera's agent, allegiance 6 preferred, a class that never matches.
        {plain, 1, false, 0, CHAR_VIEW_CAMERA, 0x1 | 0x2000000, false, 0},
        {plain, 1, false, 0, CHAR_VIEW_CAMERA, 0x1, true, 0},
        {plain, 6, false, 0, 0, 0x80 | 0x8000000, true, 1},
        {plain, 5, false, 0, 0, 0x40 | 0x8000000, true, 0},
        {hidden, 1, false, 0, 0, 0xFFFFFFFF, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "agent " << c.view->m_agentId << " allegiance " << (int)c.allegiance
                                        << " filter 0x" << std::hex << c.filter);
        c.view->m_allegiance = c.allegiance;
        c.view->m_viewFlags = (c.view->m_viewFlags & ~(CHAR_VIEW_DEAD | CHAR_VIEW_NPC_ITEM | CHAR_VIEW_CAMERA)) |
                              (c.dead ? (uint32_t)CHAR_VIEW_DEAD : 0u) | c.viewFlags;
        c.view->m_dataVisible.status = c.status | (c.dead ? CHAR_STATUS_DEAD : 0u);
        float priority = -1;
        EXPECT_EQ(c.view->Matches(c.filter, &priority) != 0, c.matches);
        if (c.matches) {
            EXPECT_FLOAT_EQ(priority, c.priority);
        }
    }
}

TEST_F(AvCharViewTest, TheRayMeetsTheBodyCylinderAliveAndDead) {
    CreateAgent(3, 100, 100);
    AvCreateCharView(3, 0x20000001);
    CCharView* view = static_cast<CCharView*>(ManagerFindChar(3));
    ASSERT_TRUE(view);
    view->m_position = {100, 100, 0};
    view->m_bounds[1] = {10, 100};
    // Rays along x through the character at a height; heights grow downwards from the position.
    const struct {
        float z;
        bool dead;
        uint8_t alpha;
        bool hit;
    } cases[] = {
        {-50, false, 255, true},  {-50, true, 255, false}, {-10, false, 255, false}, {-10, true, 255, true},
        {-90, false, 255, false}, {-90, true, 255, false}, {-50, false, 0, false},   {-10, true, 0, false},
    };
    for (const auto& c : cases) {
        view->m_viewFlags = c.dead ? (uint32_t)CHAR_VIEW_DEAD : 0u;
        view->m_alpha = c.alpha;
        float distance = 1000;
        EXPECT_EQ(view->IntersectRay({0, 100, c.z}, {1, 0, 0}, &distance), c.hit)
            << "z " << c.z << (c.dead ? " dead" : " alive") << " alpha " << (int)c.alpha;
        if (c.hit) {
            EXPECT_NEAR(distance, 90, 0.01f);
        }
    }
}

}  // namespace

namespace {

constexpr uint32_t TINT_MODEL_FILE = 0x6672;

class AvCharViewColourTest : public AvCharViewTest {
protected:
    void TearDown() override {
        AvMapShutdown();
        AvCharViewTest::TearDown();
    }
    // The view wears a plain box model and counts as drawn last frame.
    void GiveModel(CCharView* view) {
        const TestModelGeometry boxes = ModelTestBoxes(1);
        TestModelSkeleton skeleton;
        ASSERT_TRUE(TestModelWriteArchive(TINT_MODEL_FILE, 2, TestModelExpanded(&boxes, &skeleton)));
        HModel model = ModelCreate(PathOf(TINT_MODEL_FILE).c_str(), {0, 0, 0}, 0, nullptr);
        ASSERT_TRUE(model);
        view->SetModel(model);
        HandleClose(model);
        view->m_flags |= AV_FLAG_DRAWN;
    }
    static bool HasEffect(const CCharView* view, uint32_t id) {
        const CModel* model = IModelGet(view->m_model);
        for (uint8_t e : model->m_effectIds)
            if (e == id)
                return true;
        return false;
    }
    // Material parameter 0 as the 0-255 channels red, green, blue, alpha.
    static std::array<int, 4> Param(const CCharView* view) {
        float f[4];
        memcpy(f, IModelGet(view->m_model)->m_materialParams[0], sizeof f);
        return {(int)lroundf(f[0] * 255), (int)lroundf(f[1] * 255), (int)lroundf(f[2] * 255),
                (int)lroundf(f[3] * 255)};
    }
};

// Only a team colour on a team map tints a monster's model (through the material effect); the
// suppression bit takes nothing off while that holds, and anything else takes the tint off.
TEST_F(AvCharViewColourTest, TeamTintOnOtherModelsAsATable) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    ASSERT_NO_FATAL_FAILURE(GiveModel(view));
    Map(AV_MAP_GAME);
    uint32_t argb;
    ConstColorGetArgb(&argb, 2);
    const struct {
        uint32_t mapFlags;
        uint8_t team;
        bool suppressed;
        bool tinted;
    } cases[] = {
        {AV_MAP_FLAG_TEAMS, 2, false, true}, {AV_MAP_FLAG_TEAMS, 2, true, true}, {AV_MAP_FLAG_TEAMS, 0, false, false},
        {0, 2, false, false},                {AV_MAP_FLAG_TEAMS, 9, false, false},  // a colour no table names
        {AV_MAP_FLAG_TEAMS, 2, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.mapFlags << " team " << (int)c.team << " suppressed "
                                        << c.suppressed);
        IAvMapSetFlags(c.mapFlags);
        view->m_charData->teamColour = c.team;
        view->m_viewFlags = c.suppressed ? view->m_viewFlags | CHAR_VIEW_TINT_SUPPRESSED
                                         : view->m_viewFlags & ~CHAR_VIEW_TINT_SUPPRESSED;
        CharViewApplyTint(view);
        EXPECT_EQ((view->m_viewFlags & CHAR_VIEW_TINTED) != 0, c.tinted);
        EXPECT_EQ(HasEffect(view, CHAR_TINT_EFFECT), c.tinted);
        if (c.tinted) {
            std::array<int, 4> want = {(int)(argb >> 16 & 0xFF), (int)(argb >> 8 & 0xFF), (int)(argb & 0xFF),
                                       (int)(argb >> 24)};
            EXPECT_EQ(Param(view), want);
        }
    }
}

// The tint waits for the view to be drawn; a team colour or a guild that changes re-applies
// it, the same value does not.
TEST_F(AvCharViewColourTest, TheTintWaitsForTheDrawnViewAndFollowsChanges) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    ASSERT_NO_FATAL_FAILURE(GiveModel(view));
    view->m_flags &= ~AV_FLAG_DRAWN;
    Map(AV_MAP_GAME);
    IAvMapSetFlags(AV_MAP_FLAG_TEAMS);
    AvCharSetTeamColour(3, 2);
    EXPECT_EQ(view->m_charData->teamColour, 2);
    EXPECT_EQ(view->m_dataVisible.teamColour, 2);
    EXPECT_FALSE(HasEffect(view, CHAR_TINT_EFFECT)) << "not drawn yet";
    TArray<HGrModel> models;
    view->CollectModels(false, 0.01f, &models);
    for (unsigned i = 0; i < models.Count(); ++i)
        HandleClose(models[i]);
    ASSERT_NE(view->m_flags & AV_FLAG_DRAWN, 0u);
    EXPECT_TRUE(HasEffect(view, CHAR_TINT_EFFECT)) << "tinted as it came into sight";
    AvCharSetTeamColour(3, 0);
    EXPECT_FALSE(HasEffect(view, CHAR_TINT_EFFECT));
    EXPECT_EQ(view->m_viewFlags & CHAR_VIEW_TINTED, 0u);
    // The same colour again changes nothing, even with the bits set by hand.
    view->m_viewFlags |= CHAR_VIEW_TINTED;
    AvCharSetTeamColour(3, 0);
    EXPECT_NE(view->m_viewFlags & CHAR_VIEW_TINTED, 0u);
    view->m_viewFlags &= ~CHAR_VIEW_TINTED;
    AvCharSetGuild(3, 4);
    EXPECT_EQ(view->m_charData->guild, 4);
    EXPECT_EQ(view->m_dataVisible.guild, 4);
    // The tint allowed or suppressed by the character client takes effect on the next update.
    view->m_charData->teamColour = 2;
    IAvMapSetFlags(0);
    AvCharSetTintAllowed(3, false);
    view->Update(0.01f);
    EXPECT_NE(view->m_viewFlags & CHAR_VIEW_TINT_SUPPRESSED, 0u);
    AvCharSetTintAllowed(3, true);
    view->Update(0.01f);
    EXPECT_EQ(view->m_viewFlags & CHAR_VIEW_TINT_SUPPRESSED, 0u);
}

// A glow puts its colour on the model with the tint's effect, holds the effect while the team
// tint goes, survives a model built again, and an unknown glow is logged and dropped.
TEST_F(AvCharViewColourTest, AGlowColoursTheModelAndOutlivesTheTintAndARebuild) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    ASSERT_NO_FATAL_FAILURE(GiveModel(view));
    const ConstGlowData* glow = ConstGlowFind(4);
    ASSERT_TRUE(glow);
    AvCharSetGlow(3, 4);
    EXPECT_EQ(view->m_viewFlags & (CHAR_VIEW_TINTED | CHAR_VIEW_GLOWING), CHAR_VIEW_TINTED | CHAR_VIEW_GLOWING);
    EXPECT_TRUE(HasEffect(view, CHAR_TINT_EFFECT));
    EXPECT_EQ(Param(view), (std::array<int, 4>{glow->c0, glow->c1, glow->c2, 255}));
    // No team colour: the tint's removal leaves the glow's effect.
    CharViewApplyTint(view);
    EXPECT_TRUE(HasEffect(view, CHAR_TINT_EFFECT));
    // A new model starts bare: the glow goes on it again.
    ASSERT_NO_FATAL_FAILURE(GiveModel(view));
    EXPECT_FALSE(HasEffect(view, CHAR_TINT_EFFECT));
    CharViewReapplyColours(view);
    EXPECT_TRUE(HasEffect(view, CHAR_TINT_EFFECT));
    EXPECT_EQ(Param(view), (std::array<int, 4>{glow->c0, glow->c1, glow->c2, 255}));
    m_log.Read();
    AvCharSetGlow(3, 11);
    EXPECT_EQ(view->m_glow, 4);
    bool logged = false;
    for (const std::string& line : m_log.ReadErrors())
        logged |= line.find("Glow 11 unknown") != std::string::npos;
    EXPECT_TRUE(logged);
    AvCharSetGlow(99, 4);  // no view: ignored
}

// The character client's glow action reaches the view.
TEST_F(AvCharViewColourTest, TheCharacterClientsGlowActionReachesTheView) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    ASSERT_NO_FATAL_FAILURE(GiveModel(view));
    CharCliViewCall call = {};
    call.op = CharCliViewOp::SetGlow;
    call.agent = 3;
    call.args[0] = 2;
    ICharCliPassToView(call);
    EXPECT_EQ(view->m_glow, 2);
    EXPECT_NE(view->m_viewFlags & CHAR_VIEW_GLOWING, 0u);
}

// On the default map (no water its environment drives) nobody is in water however low; with
// water, below the surface and more than 24 below are the two bits, and leaving the water ends
// the agent's ripple.
TEST_F(AvCharViewColourTest, WaterBitsFromTheSurfaceAndNoneWithoutWater) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    EXPECT_TRUE(std::isinf(CharViewWaterHeight()));
    for (float z : {0.0f, 50.0f, 1e6f}) {
        view->m_position.z = z;
        CharViewUpdateWater(view);
        EXPECT_EQ(view->m_viewFlags & (CHAR_VIEW_UNDER_WATER | CHAR_VIEW_DEEP_WATER), 0u) << z;
    }
    MapObject* map = MapGetCurrent();
    ASSERT_TRUE(map && map->environment && map->water);
    map->environment->water = map->water;
    map->water->height = -10;
    EXPECT_FLOAT_EQ(CharViewWaterHeight(), -10);
    const struct {
        float z;
        uint32_t bits;
    } cases[] = {
        {-20, 0}, {-10, 0}, {-9.5f, CHAR_VIEW_UNDER_WATER}, {14, CHAR_VIEW_UNDER_WATER},
        {14.5f, CHAR_VIEW_UNDER_WATER | CHAR_VIEW_DEEP_WATER}, {-11, 0},
    };
    for (const auto& c : cases) {
        view->m_position.z = c.z;
        CharViewUpdateWater(view);
        EXPECT_EQ(view->m_viewFlags & (CHAR_VIEW_UNDER_WATER | CHAR_VIEW_DEEP_WATER), c.bits) << c.z;
    }
    // A ripple following the agent moves with its walking and standing, and ends when it walks
    // out.
    const TestModelGeometry boxes = ModelTestBoxes(1);
    TestModelSkeleton skeleton;
    skeleton.sequences = {ModelFileSequence{0, CHAR_RIPPLE_MOVING, 0, 100000, 0, 0, 0, 0},
                          ModelFileSequence{0, CHAR_RIPPLE_STANDING, 100000, 200000, 0, 0, 0, 0}};
    std::sort(skeleton.sequences.begin(), skeleton.sequences.end(),
              [](const ModelFileSequence& a, const ModelFileSequence& b) { return a.sequenceId < b.sequenceId; });
    ASSERT_TRUE(TestModelWriteArchive(TINT_MODEL_FILE, 2, TestModelExpanded(&boxes, &skeleton)));
    HModel model = ModelCreate(PathOf(TINT_MODEL_FILE).c_str(), {0, 0, 0}, 0, nullptr);
    view->m_position.z = 0;
    CharViewUpdateWater(view);
    AvGhost* ripple = AvGhostCreateAtAgent(model, CHAR_RIPPLE_STANDING, INFINITY, 3, GHOST_FLAG_WATER_EFFECT);
    HandleClose(model);
    ASSERT_TRUE(ripple);
    AvGhostFollowAgent(ripple, 3);
    ASSERT_EQ(AvGhostFindByAgent(3), ripple);
    auto playing = [&] {
        const ModelSequence* sequence = IModelGet(AvGhostGetModel(ripple))->m_seqState.sequence;
        return sequence ? sequence->sequenceId : 0u;
    };
    const struct {
        uint32_t animation;
        uint32_t sequence;
    } moves[] = {{24, CHAR_RIPPLE_MOVING}, {2, CHAR_RIPPLE_STANDING}, {18, CHAR_RIPPLE_MOVING}, {61, CHAR_RIPPLE_STANDING}};
    for (const auto& m : moves) {
        view->m_play.animation = m.animation;
        CharViewRippleFollow(view);
        EXPECT_EQ(playing(), m.sequence) << "animation " << m.animation;
    }
    view->m_position.z = -20;
    CharViewUpdateWater(view);
    EXPECT_EQ(AvGhostFindByAgent(3), nullptr);
    map->environment->water = nullptr;
}

// An interruption puts the interrupt effect on the character (as a ghost, or waiting for its
// file); the null view, which stands for no character, gets none.
TEST_F(AvCharViewColourTest, AnInterruptionPlaysTheInterruptEffect) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    auto effects = [] { return PendingGhostCount() + AvGhostGetActiveCount(); };
    unsigned before = effects();
    CharViewPlayInterrupt(view, true);
    EXPECT_EQ(effects(), before + 1);
    CharViewPlayInterrupt(CharViewGetNull(), true);
    EXPECT_EQ(effects(), before + 1);
}

// While the context's own-tag flag is set the own character's plate shows no guild tag;
// other players keep theirs.
TEST_F(AvCharViewColourTest, TheOwnTagFlagHidesOnlyTheOwnGuildTag) {
    CCharView* own = Player(3, 9);
    CCharView* other = Player(4, 10);
    ASSERT_TRUE(own && other);
    own->m_viewFlags |= CHAR_VIEW_OWN;
    CharCliContext* chars = ICharCliGetContext();
    chars->agentInfoTable.resize(5);
    for (uint32_t agent : {3u, 4u}) {
        chars->agentInfoTable[agent].name = u"Ann";
        chars->agentInfoTable[agent].named = true;
    }
    GuildCliContext* guilds = IGuildCliGetContext();
    guilds->guilds.resize(5, nullptr);
    GuildCliGuild* guild = new (PoolAlloc(&guilds->guildPool, sizeof(GuildCliGuild), "GuildClient::Guild")) GuildCliGuild;
    guild->index = 4;
    guild->tag[0] = u'B';
    guilds->guilds[4] = guild;
    Map(AV_MAP_GAME);
    own->m_charData->guild = other->m_charData->guild = 4;
    TArray<char16_t> tagged;
    TextEncodeString(&tagged, 2067, {{TEXT_PARAM_CODED1, u"Ann"}, {TEXT_PARAM_STR1, u"B"}});
    const struct {
        bool hidden;
        bool ownTagged, otherTagged;
    } cases[] = {{false, true, true}, {true, false, true}, {false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hidden);
        CharCliSetOwnTagHidden(c.hidden);
        EXPECT_EQ(CharCliIsOwnTagHidden(), c.hidden);
        for (auto [view, taggedWanted] : {std::pair{own, c.ownTagged}, std::pair{other, c.otherTagged}}) {
            AvNamePlate plate;
            view->GetNamePlate(&plate, nullptr);
            ASSERT_TRUE(plate.text);
            EXPECT_EQ(std::u16string((const char16_t*)plate.text),
                      taggedWanted ? std::u16string(tagged.Ptr()) : std::u16string(u"Ann"));
        }
    }
    CharCliSetOwnTagHidden(false);
    IGuildCliFreeGuilds(guilds);
}

}  // namespace

namespace {

// Players' composites follow the detail they want (full on game maps), but only one view
// rebuilds per millisecond clock value; the other waits for a later one.
TEST_F(AvCharViewTest, OneViewRebuildsItsDetailPerClockValue) {
    Map(AV_MAP_OUTPOST);
    CCharView* first = Player(3, 9);
    CCharView* second = Player(4, 10);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->m_composite && second->m_composite);
    EXPECT_EQ(first->m_compositeDetail, 1);
    EXPECT_EQ(second->m_compositeDetail, 1);
    EXPECT_EQ(CharViewWantedDetail(first), 1);
    Map(AV_MAP_GAME);
    EXPECT_EQ(CharViewWantedDetail(first), 0);
    TimeAdvance(1);
    first->Update(0.01f);
    second->Update(0.01f);
    EXPECT_EQ(first->m_compositeDetail, 0);
    EXPECT_EQ(second->m_compositeDetail, 1) << "the same clock value";
    EXPECT_EQ(first->m_play.animation, 6u) << "a rebuilt model plays its rebuild animation";
    second->Update(0.01f);
    EXPECT_EQ(second->m_compositeDetail, 1);
    TimeAdvance(1);
    second->Update(0.01f);
    EXPECT_EQ(second->m_compositeDetail, 0);
    // A monster's composite has no detail to follow.
    CCharView* monster = Char(5);
    ASSERT_TRUE(monster);
    EXPECT_FALSE(monster->m_compositeIsPlayer);
    AvMapShutdown();
}

}  // namespace


namespace {

// A player's composite takes the team colour through its tabard: the guild's cape carrying
// the colour on team maps, or the colour alone without a cape; never the tint effect. The
// composites here have no emblem data, so each tabard change is seen as its logged refusal.
TEST_F(AvCharViewColourTest, APlayersTintGoesThroughItsTabard) {
    CCharView* player = Player(3, 9);
    ASSERT_TRUE(player && player->m_composite);
    ASSERT_TRUE(player->m_compositeIsPlayer);
    player->m_flags |= AV_FLAG_DRAWN;
    GuildCliContext* guilds = IGuildCliGetContext();
    guilds->guilds.resize(5, nullptr);
    GuildCliGuild* guild = new (PoolAlloc(&guilds->guildPool, sizeof(GuildCliGuild), "GuildClient::Guild")) GuildCliGuild;
    guild->index = 4;
    guild->status = GUILD_STATUS_CAPE;
    guilds->guilds[4] = guild;
    Map(AV_MAP_GAME);
    const struct {
        uint32_t mapFlags;
        uint8_t team;
        bool suppressed;
        uint16_t guild;
        bool tabard;
    } cases[] = {
        {AV_MAP_FLAG_TEAMS, 2, false, 0, true},  // the colour alone
        {AV_MAP_FLAG_TEAMS, 2, true, 0, true},   // a team colour is wanted even suppressed
        {AV_MAP_FLAG_TEAMS, 0, false, 0, false}, // nothing to show
        {0, 2, false, 4, true},                  // the guild's cape, without the colour
        {0, 2, true, 4, false},                  // suppressed off team maps
        {0, 0, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.mapFlags << " team " << (int)c.team << " suppressed "
                                        << c.suppressed << " guild " << c.guild);
        IAvMapSetFlags(c.mapFlags);
        player->m_charData->teamColour = c.team;
        player->m_charData->guild = c.guild;
        player->m_viewFlags = c.suppressed ? player->m_viewFlags | CHAR_VIEW_TINT_SUPPRESSED
                                           : player->m_viewFlags & ~CHAR_VIEW_TINT_SUPPRESSED;
        m_log.Read();
        CharViewApplyTint(player);
        bool tabard = false;
        for (const std::string& line : m_log.ReadErrors())
            tabard |= line.find("no emblems found") != std::string::npos;
        EXPECT_EQ(tabard, c.tabard);
        EXPECT_EQ(player->m_viewFlags & CHAR_VIEW_TINTED, 0u);
    }
    player->m_charData->guild = 0;
    IGuildCliFreeGuilds(guilds);
}

}  // namespace

namespace {

// Status bit 0x4 shows as material effect 3, put on and taken off as the status is shown and
// put back on a new model.
TEST_F(AvCharViewColourTest, StatusBitFourShowsItsMaterialEffect) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    ASSERT_NO_FATAL_FAILURE(GiveModel(view));
    AvCharSetStatus(3, CHAR_STATUS_MATERIAL_EFFECT);
    view->Update(0.01f);
    EXPECT_TRUE(HasEffect(view, CHAR_STATUS_EFFECT));
    ASSERT_NO_FATAL_FAILURE(GiveModel(view));
    EXPECT_FALSE(HasEffect(view, CHAR_STATUS_EFFECT));
    CharViewReapplyColours(view);
    EXPECT_TRUE(HasEffect(view, CHAR_STATUS_EFFECT));
    AvCharSetStatus(3, 0);
    view->Update(0.01f);
    EXPECT_FALSE(HasEffect(view, CHAR_STATUS_EFFECT));
}

}  // namespace

namespace {

// Every character view starts with its first idle fidget pending; the null view has none.
TEST_F(AvCharViewTest, AViewStartsWithItsFirstFidgetPending) {
    CCharView* npc = Char(3);
    CCharView* player = Player(4, 9);
    ASSERT_TRUE(npc && player);
    EXPECT_EQ(Pending(npc, IAgentView::TRIGGER_TYPE_FIDGET), 1u);
    EXPECT_EQ(Pending(player, IAgentView::TRIGGER_TYPE_FIDGET), 1u);
    EXPECT_EQ(Pending(CharViewGetNull(), IAgentView::TRIGGER_TYPE_FIDGET), 0u);
    // It fires within 20 s and the next one follows.
    for (int i = 0; i < 21; ++i)
        AvTriggerTick(1);
    EXPECT_EQ(Pending(npc, IAgentView::TRIGGER_TYPE_FIDGET), 1u);
    EXPECT_EQ(Pending(player, IAgentView::TRIGGER_TYPE_FIDGET), 1u);
}

}  // namespace
