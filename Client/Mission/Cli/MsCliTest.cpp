// The mission client against a scripted game server on loopback: the map entry and ready, the
// assembled texts, configuration, teams and score lines as the accessors and the windows see
// them, and the server input it refuses (logged, the message dropped, the link kept).

#include "Client/Mission/Cli/MsCliApi.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Time.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Friend/Cli/FriendFeature.h"
#include "Client/Mission/Cli/MsCliConfig.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Map/MapPathSync.h"
#include "Net/Cli/GcServerValues.h"
#include "Client/Mission/Cli/MsCliTestFixture.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

TEST_F(MissionCliTest, MapEntryAndReset) {
    EXPECT_EQ(Map(), (uint32_t)MISSION_MAPS);
    EXPECT_EQ(MapId(), MISSION_NO_MAP_ID);
    Enter(10, MISSION_MAP_OUTPOST);
    EXPECT_EQ(Map(), (uint32_t)MISSION_MAP_OUTPOST);
    EXPECT_EQ(MapId(), 10u);
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliGetPlayerId(); }), 77u);
    EXPECT_EQ(Get<int32_t>([] { return MissionCliGetDistrictNumber(); }), 3);
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliGetDistrictLanguage(); }), 2u);
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliGetLastPlayedMapId(); }), 10u);

    // As observer: the flag, and the last played map stays.
    Enter(20, MISSION_MAP_GAME, 1);
    EXPECT_EQ(MapId(), 20u);
    EXPECT_TRUE(Get<bool>([] { return MissionCliIsObserver(); }));
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliGetLastPlayedMapId(); }), 10u);

    Run([] { MissionCliContextReset(); });
    EXPECT_EQ(Map(), (uint32_t)MISSION_MAPS);
    EXPECT_EQ(MapId(), MISSION_NO_MAP_ID);
    EXPECT_EQ(Flags(), 0u);
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliGetLastPlayedMapId(); }), 10u);
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliGetPlayerId(); }), 77u);
}

TEST_F(MissionCliTest, MapReadyRewritesServerBits) {
    Run([] { IMissionCliSetPlayerFlags(PLAYER_FLAG_CONNECTED | PLAYER_FLAG_OBSERVER); });
    Serve({MISSION_SC_MAP_READY, 7});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_MISSION_MAP_READY);
    EXPECT_EQ(Flags(), PLAYER_FLAG_SERVER_BITS | PLAYER_FLAG_CONNECTED | PLAYER_FLAG_OBSERVER);
    EXPECT_TRUE(Get<bool>([] { return MissionCliIsGameMaster(); }));
    EXPECT_TRUE(Get<bool>([] { return MissionCliIsFlag2(); }));
    Serve({MISSION_SC_MAP_READY, 0});
    EXPECT_EQ(Flags(), PLAYER_FLAG_CONNECTED | PLAYER_FLAG_OBSERVER);
    EXPECT_FALSE(Get<bool>([] { return IAgentGetContext()->pathingOutOfSync; }));
}

TEST_F(MissionCliTest, MapReadyOnMismatchingPathData) {
    TestLogLines log;
    Run([] { MapSetPathInSync(false); });
    Serve({MISSION_SC_MAP_READY, 0});
    std::vector<std::string> expected = {
        "Client pathing data out of sync with server.  You may observe your character 'warping' during movement."};
    EXPECT_EQ(log.ReadErrors(), expected);
    EXPECT_TRUE(Get<bool>([] { return IAgentGetContext()->pathingOutOfSync; }));
}

TEST_F(MissionCliTest, TextBufferJoinsThenEmpties) {
    ServeQuietly({MISSION_SC_TEXT_APPEND, W(u"Hold ")});
    ServeQuietly({MISSION_SC_TEXT_APPEND, W(u"the line")});
    Serve({MISSION_SC_AGENT_LABEL, 1});
    EXPECT_EQ(s_events.back().text, u"Hold the line");
    EXPECT_EQ(s_events.back().colour, MISSION_LABEL_GREEN);
    Serve({MISSION_SC_NOTICE});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_NOTIFY_TEXT);
    EXPECT_EQ(s_events.back().text, u"");
    ServeQuietly({MISSION_SC_TEXT_APPEND, W(u"x")});
    Serve({MISSION_SC_AGENT_LABEL, 0});
    EXPECT_EQ(s_events.back().colour, MISSION_LABEL_RED);
}

// Past 4,096 units a piece is dropped whole; what was assembled stays.
TEST_F(MissionCliTest, TextBufferCapped) {
    TestLogLines log;
    std::u16string piece(121, u'a');
    for (unsigned i = 0; i < MISSION_TEXT_BUFFER_MAX / 121 + 1; ++i)
        m_script->Send({MISSION_SC_TEXT_APPEND, W(piece.c_str())});
    Serve({MISSION_SC_NOTICE});
    EXPECT_EQ(s_events.back().text.size(), (MISSION_TEXT_BUFFER_MAX / 121) * 121);
    ASSERT_EQ(log.ReadErrors().size(), 1u);
}

TEST_F(MissionCliTest, DistrictAndQuietMessages) {
    Enter(10, MISSION_MAP_OUTPOST);
    Serve({MISSION_SC_DISTRICT, 9});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_DISTRICT_CHANGED);
    EXPECT_EQ(s_events.back().param, 9u);
    EXPECT_EQ(Get<int32_t>([] { return MissionCliGetDistrictNumber(); }), 9);
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliGetDistrictLanguage(); }), 2u);

    // 426 with 3, 380, 390 and 397 change nothing (and 426 with no map is not started).
    size_t events = s_events.size();
    ServeQuietly({MISSION_SC_FIREWORKS, 3});
    ServeQuietly({380, 1, 2, 3, 4});
    ServeQuietly({390});
    ServeQuietly({397, 5});
    EXPECT_EQ(s_events.size(), events);
    EXPECT_EQ(MapId(), 10u);
    EXPECT_EQ(Get<int32_t>([] { return MissionCliGetDistrictNumber(); }), 9);
}

// Every map of the mission table has a game type; the ones the server names have one too.
TEST(MissionGameType, EveryMapHasOne) {
    for (uint32_t id = 0; id < MISSIONS; ++id) {
        uint32_t region = MissionCliMapRegion(ConstMissionGetClientData(id));
        uint32_t flag = region == 2 || region == 14 || region == 18 ? 1 : 0;
        EXPECT_NE(MissionCliGetGameType(id, flag), MISSION_GAME_TYPES) << id;
    }
}

TEST_F(MissionCliTest, MapEntryWithFileAndServerValues) {
    uint32_t bits;
    float value = 2.5f;
    memcpy(&bits, &value, 4);
    ServeQuietly({MISSION_SC_SERVER_VALUES, bits, 12});
    EXPECT_EQ(NetGameClientGetServerFloat(), 2.5f);
    EXPECT_EQ(NetGameClientGetServerValue(), 12u);
    // No window takes the map file: it goes back to the server.
    m_script->Send({MISSION_SC_MAP_ENTRY_FILE, 5, 30, MISSION_MAP_GAME, 1, 4, 0, 900, 0, 0, 0, 255, 6, W(u"Traveller"),
                    (MsgWord)NO_BYTES});
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(MISSION_CS_MAP_FILE_UNTAKEN, &record));
    const UiEvent& file = s_events.back();
    ASSERT_EQ(file.id, (uint32_t)UI_MSG_MISSION_MAP_FILE);
    EXPECT_EQ(file.words, (std::vector<uint32_t>{30, MISSION_MAP_GAME, 6}));
    EXPECT_EQ(file.colour, 6283u) << "a facing of 255 is a whole turn";
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, 900);
    EXPECT_EQ(file.text, path);
    EXPECT_EQ(MapId(), 30u);
    EXPECT_EQ(Get<std::u16string>([] { return std::u16string(MissionCliGetCharacterName()); }), u"Traveller");
    ServeQuietly({MISSION_SC_CHARACTER_NAME, W(u"Renamed")});
    EXPECT_EQ(Get<std::u16string>([] { return std::u16string(MissionCliGetCharacterName()); }), u"Renamed");
}

TEST_F(MissionCliTest, MapRowAndLogInValues) {
    Enter(12, MISSION_MAP_GAME);
    Run([] {
        const ConstMissionClientData* row = ConstMissionGetClientData(12);
        EXPECT_EQ(MissionCliGetMapType(), row->world);
        EXPECT_EQ(MissionCliGetMapRegion(), row->type);
        EXPECT_EQ(MissionCliGetMapFlags(), row->flags);
        EXPECT_EQ(MissionCliIsMapChapter5(), row->chapter == 5);
        MissionCliSetCharacterName(u"A name of more than twenty characters");
        EXPECT_EQ(std::u16string(MissionCliGetCharacterName()), u"A name of more than");
        MissionCliSetText(u"text");
        const uint8_t key[16] = {1, 2, 3};
        MissionCliSetGameKey(key);
        MissionCliContextReset();
        EXPECT_EQ(std::u16string(MissionCliGetText()), u"text") << "the log-in's values stay";
        EXPECT_EQ(MissionCliGetGameKey()[2], 3);
        EXPECT_EQ(MissionCliGetCharacterName()[0], 0);
    });
    // The map file's server time: an hour ahead of the local clock.
    uint64_t ahead = 0;
    Run([&] { ahead = TimeGet64() + 36000000000ull; });
    // A window takes the file: the server hears of the session's character.
    s_takeMapFile = true;
    m_script->Send({MISSION_SC_MAP_FILE, 1, 0, 0, 0, 0, 0, (MsgWord)&ahead});
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(MISSION_CS_MAP_FILE_TAKEN, &record));
    int64_t difference = Get<int64_t>([] { return (int64_t)(MissionCliGetServerTime() - TimeGet64()); });
    EXPECT_GT(difference, 35000000000ll);
    EXPECT_LE(difference, 36000000000ll);
}

TEST(MissionGameType, EveryRow) {
    struct Row {
        uint32_t flag, region, gameType;
    };
    const Row rows[] = {{0, 1, 5},  {0, 0, 5},  {0, 6, 5},  {0, 7, 5},  {0, 15, 5}, {0, 19, 15}, {0, 13, 0},
                        {0, 5, 3},  {0, 8, 3},  {0, 9, 3},  {0, 10, 3}, {0, 11, 3}, {0, 4, 2},   {0, 12, 7},
                        {1, 20, 16}, {1, 16, 6}, {1, 1, 6},  {1, 0, 6},  {1, 6, 6},  {1, 7, 6},   {1, 5, 4},
                        {1, 8, 4},  {1, 9, 4},  {1, 11, 4}, {1, 2, 1},  {1, 14, 1}, {1, 18, 1},  {1, 3, 10},
                        {1, 12, 8}};
    for (const Row& row : rows)
        EXPECT_EQ(MissionGameTypeFind(row.flag, row.region), row.gameType) << row.flag << " " << row.region;
    EXPECT_EQ(MissionGameTypeFind(0, 2), MISSION_GAME_TYPES);
    EXPECT_EQ(MissionGameTypeFind(1, 13), MISSION_GAME_TYPES);
}

// Mended cases: each one error line, the state unchanged, the link kept.
TEST_F(MissionCliTest, RefusedServerInput) {
    TestLogLines log;
    Enter(10, MISSION_MAP_GAME);
    Enter(MISSION_NO_MAP_ID, MISSION_MAP_GAME);
    Enter(11, 2);
    ServeQuietly({MISSION_SC_MAP_ENTRY_FILE, 1, 5000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, W(u"Name"), (MsgWord)NO_BYTES});
    EXPECT_EQ(MapId(), 10u);
    EXPECT_EQ(Map(), (uint32_t)MISSION_MAP_GAME);

    ServeQuietly({MISSION_SC_TEAM_ADDED, 4, 100, TEAM_PARTY_FLAG_ACCOUNT, 1, 2, W(u"Red")});
    ServeQuietly({MISSION_SC_TEAM_ADDED, 4, 200, 0, 1, 2, W(u"Again")});
    ServeQuietly({MISSION_SC_TEAM_ADDED, 8, 200, 0, 8, 2, W(u"Colour")});
    ServeQuietly({MISSION_SC_TEAM_ACCOUNT, 5, 1, 2, W(u"Nobody")});
    ServeQuietly({MISSION_SC_TEAM_GUILD, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, W(u"Guild"), W(u"TAG")});
    ServeQuietly({MISSION_SC_TEAM_GUILD, 6, 1, 2, 3, 4, 5, 6, 7, 8, 9, W(u"Guild"), W(u"TAG")});
    EXPECT_EQ(Get<unsigned>([] { return MissionCliGetTeamCount(); }), 1u);
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliFindTeamEntry(100, 0); }), 4u);
    EXPECT_FALSE(Get<bool>([] { return MissionCliValidateTeam(200); }));
    // The account record has not come: 0, not a stop.
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliGetTeamInfo(4); }), 0u);
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliGetTeamInfoExtra(4); }), 0u);
    ServeQuietly({MISSION_SC_ERROR_REDIRECT, 5000});
    ServeQuietly({MISSION_SC_MAP_FILE, 0, 0, 0, 0, 0, 0, (MsgWord)NO_BYTES});

    std::vector<std::string> expected = {
        "MissionCliEnterMap: message 409, mapId = 880: dropped",
        "MissionCliEnterMap: message 409, map kind = 2: dropped",
        "MissionCliEnterMap: message 420, mapId = 5000: dropped",
        "MsnTeamOnAdded: message 429, partyId already in use = 4: dropped",
        "MsnTeamOnAdded: message 429, colour = 8: dropped",
        "MsnTeamOnAccount: message 428, unknown partyId = 5: dropped",
        "MsnTeamOnGuild: message 430, partyId of no guild team = 4: dropped",
        "MsnTeamOnGuild: message 430, unknown partyId = 6: dropped",
        "OnErrorRedirect: message 401, mapId = 5000: dropped",
        "MissionCliMapFile: message 405, fileId = 0: dropped",
    };
    EXPECT_EQ(log.ReadErrors(), expected);
    // The link is kept.
    Serve({MISSION_SC_MAP_READY, 0});
}

TEST_F(MissionCliTest, Configuration) {
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliConfigGetInt("MsgQueueFlushMs", 16); }), 16u);
    ServeQuietly({MISSION_SC_CONFIG_NUMBER, W(u"MsgQueueFlushMs"), 30});
    ServeQuietly({MISSION_SC_CONFIG_NUMBER, W(u"MsgQueueFlushMs"), 40});
    ServeQuietly({MISSION_SC_CONFIG_FIRST_NUMBER, W(u"First"), 5});
    ServeQuietly({MISSION_SC_CONFIG_TEXT, W(u"Text"), W(u"value")});
    ServeQuietly({MISSION_SC_CONFIG_NUMBER, W(u"HdUi"), 0});
    Run([] {
        MissionCliContext* context = IMissionCliGetContext();
        EXPECT_EQ(context->numbers.count, 2u) << "one entry per name";
        EXPECT_EQ(MissionCliConfigGetInt("MsgQueueFlushMs", 16), 40u);
        EXPECT_EQ(MissionCliConfigGetInt("msgqueueflushms", 16), 16u) << "letter case counts";
        EXPECT_EQ(MissionCliConfigGetInt("First", 1), 1u);
        EXPECT_EQ(MissionCliConfigGetInt("Text", 1), 1u);
        EXPECT_EQ(context->texts.count, 1u);
        EXPECT_EQ(context->firstNumbers.count, 1u);
        EXPECT_TRUE(MissionCliConfigGetBool("Absent", 5));
        EXPECT_FALSE(FeatureIsEnabled(FEATURE_HD_UI));
        // The configuration outlives the game server.
        MissionCliContextReset();
        EXPECT_EQ(MissionCliConfigGetInt("MsgQueueFlushMs", 16), 40u);
    });
}

TEST(MissionCliConfig, NamesCutOnACharacterBoundary) {
    std::u16string ascii(200, u'n');
    EXPECT_EQ(MissionCliConfigName(ascii.c_str()).size(), MISSION_CONFIG_NAME_MAX_BYTES);
    // 126 ASCII bytes, then a character of two bytes: it does not fit whole and goes.
    std::u16string split = std::u16string(126, u'n') + u"\u00e9";
    EXPECT_EQ(MissionCliConfigName(split.c_str()), std::string(126, 'n'));
    std::u16string pair = u"a\U0001F600";
    EXPECT_EQ(MissionCliConfigName(pair.c_str()), "a\xF0\x9F\x98\x80");
}

TEST_F(MissionCliTest, ConfigurationTableFull) {
    TestLogLines log;
    Run([] {
        for (unsigned i = 0; i < MISSION_CONFIG_MAX_NAMES; ++i) {
            std::u16string name = u"n";
            for (char c : std::to_string(i))
                name.push_back((char16_t)c);
            MissionCliConfigOnNumber(name.c_str(), i);
        }
    });
    ServeQuietly({MISSION_SC_CONFIG_NUMBER, W(u"one more"), 1});
    ServeQuietly({MISSION_SC_CONFIG_NUMBER, W(u"n7"), 70});
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliConfigGetInt("one more", 9); }), 9u);
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliConfigGetInt("n7", 9); }), 70u) << "known names still change";
    std::vector<std::string> expected = {"MissionCliConfigStore: message 389, name beyond a full table = 1: dropped"};
    EXPECT_EQ(log.ReadErrors(), expected);
}

TEST_F(MissionCliTest, TeamsByKey) {
    Enter(10, MISSION_MAP_GAME);
    ServeQuietly({MISSION_SC_TEAM_ADDED, 3, 100, 0, 1, 2, W(u"One")});
    ServeQuietly({MISSION_SC_TEAM_ADDED, 5, 100, 0, 2, 4, W(u"Two")});
    ServeQuietly({MISSION_SC_TEAM_ADDED, 6, 300, TEAM_PARTY_FLAG_GUILD | TEAM_PARTY_FLAG_EMBLEM, 0, 1, W(u"G")});
    ServeQuietly({MISSION_SC_TEAM_GUILD, 6, 1, 2, 3, 4, 5, 6, 7, 11, 12, W(u"Guild"), W(u"TAGS")});
    Run([] {
        EXPECT_EQ(MissionCliGetTeamCount(), 3u);
        EXPECT_EQ(MissionCliFindTeamEntry(100, 0), 3u);
        EXPECT_EQ(MissionCliFindTeamEntry(100, 1), 5u);
        EXPECT_EQ(MissionCliFindTeamEntry(100, 2), 0u);
        EXPECT_EQ(MissionCliGetTeamColor(5), 2u);
        EXPECT_EQ(MissionCliGetTeamValue(5), 4u);
        EXPECT_EQ(MissionCliGetTeamValue(9), TEAM_VALUE_NONE);
        EXPECT_EQ(MissionCliGetTeamInfo(6), 11u);
        EXPECT_EQ(MissionCliGetTeamInfoExtra(6), 12u);
        const uint32_t* emblem = MissionCliGetTeamEmblem(6);
        ASSERT_TRUE(emblem);
        EXPECT_EQ(emblem[6], 7u);
        EXPECT_EQ(MissionCliGetTeamEmblem(3), nullptr);
        std::vector<uint32_t> keys;
        MissionCliGetTeams(&keys);
        EXPECT_EQ(keys, (std::vector<uint32_t>{100, 100, 300}));
        EXPECT_TRUE(MissionCliValidateTeam(300));
        MissionCliContextReset();
        EXPECT_FALSE(MissionCliValidateTeam(300));
    });
}

TEST_F(MissionCliTest, ScoreClock) {
    Serve({MISSION_SC_SCORE_LINE, 2, SCORE_FLAG_CLOCK, 60000, W(u"Time"), 0, W(u""), 0, 0, 0});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_SCORE_UPDATE);
    EXPECT_EQ(s_events.back().param, 2u);
    EXPECT_EQ(s_events.back().text, u"Time");
    // Started 10 s ago.
    auto backdate = [] { IMissionCliGetContext()->scores.lines[2]->clock = TimeGetMs() - 10000; };
    Run(backdate);
    uint32_t remaining = Get<uint32_t>([] { return MissionCliGetScoreClock(2); });
    EXPECT_LE(remaining, 50000u);
    EXPECT_GT(remaining, 45000u);

    ServeQuietly({MISSION_SC_SCORE_STOP, 2, 20000});
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliGetScoreClock(2); }), 40000u);
    ServeQuietly({MISSION_SC_SCORE_STOP, 2, 30000});  // a stopped clock stays
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliGetScoreClock(2); }), 40000u);
    ServeQuietly({MISSION_SC_SCORE_RESUME, 2, 0});
    remaining = Get<uint32_t>([] { return MissionCliGetScoreClock(2); });
    EXPECT_LE(remaining, 40000u);
    EXPECT_GT(remaining, 35000u);

    // Without a limit the clock counts up.
    Serve({MISSION_SC_SCORE_LINE, 0, SCORE_FLAG_CLOCK, 0, W(u""), 0, W(u""), 0, 0, 0});
    Run([] { IMissionCliGetContext()->scores.lines[0]->clock = TimeGetMs() - 10000; });
    uint32_t elapsed = Get<uint32_t>([] { return MissionCliGetScoreClock(0); });
    EXPECT_GE(elapsed, 10000u);
    EXPECT_LT(elapsed, 15000u);

    Serve({MISSION_SC_SCORE_REMOVED, 2});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_SCORE_RESET);
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliGetScoreClock(2); }), 0u);
    Serve({MISSION_SC_SCORE_REMOVED, 9});  // never there
    ServeQuietly({MISSION_SC_SCORE_RESUME, 9, 0});
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliGetScoreClock(9); }), 0u);
}

}  // namespace
