// The mission client's road between maps against a scripted game server: the ready request
// after both the connect result and the map entry, the alternate entry, the server switch and
// its deferral, the error redirect, the language requests, the manifest versions and pieces,
// and the reset when the game link closes.

#include "Client/Const/Tool/ConstMission.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Download/DnApi.h"
#include "Client/Download/DnHold.h"
#include "Client/Download/DnTrack.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Mission/Cli/MsCliTestFixture.h"
#include "Client/Pref/PrApi.h"
#include "Client/Party/Cli/PtyCliMission.h"
#include "Client/Pref/PrConst.h"
#include "Engine/Event/EvtApi.h"
#include "Net/Cli/GcApi.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestLogLines.h"

#include <string.h>

namespace {

class MissionCliGameTest : public MissionCliTest {
protected:
    void SetUp() override {
        MissionCliTest::SetUp();
        Run([] {
            PrefInit();
            PrefSetValue(PREF_VALUE_LANGUAGE, 0);
            PrefSetValue(PREF_VALUE_LANGUAGE_AUDIO, 0);
        });
    }
    void TearDown() override {
        Run([] { PrefShutdown(); });
        MissionCliTest::TearDown();
    }
    // The network client's game-connect result.
    void Connected(uint32_t result = 0) {
        uint8_t record[48] = {};
        memcpy(record, &result, 4);
        record[12] = 2;  // the address record's family
        Run([&] { MissionCliOnConnectResult(record, sizeof(record)); });
    }
    uint32_t State() { return Get<uint32_t>([] { return IMissionCliGetContext()->stateFlags; }); }
    void ExpectReady(uint32_t text, uint32_t audio) {
        MsgStandInRecord record;
        ASSERT_TRUE(m_script->Expect(MISSION_CS_READY, &record));
        EXPECT_EQ(GcTestRecordU32(record, 4), text);
        EXPECT_EQ(GcTestRecordU32(record, 8), audio);
    }
};

TEST_F(MissionCliGameTest, ReadyAfterConnectAndEntryInEitherOrder) {
    // Entry first: nothing until the connect result.
    Enter(10, MISSION_MAP_OUTPOST);
    Connected();
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_GAME_JOIN_INFO);
    EXPECT_TRUE(Get<bool>([] { return MissionCliIsConnected(); }));
    ExpectReady(0, 0);

    Run([] {
        MissionCliContextReset();
        IMissionCliSetPlayerFlags(0);
        IPrefSetValue(PREF_VALUE_LANGUAGE, 7);
        IPrefSetValue(PREF_VALUE_LANGUAGE_AUDIO, 7);
    });
    // Connect first: the entry sends it. Text language 7 goes as 0, audio 7 as 7.
    Connected();
    ASSERT_TRUE(m_script->NothingSent());
    m_script->Send({MISSION_SC_MAP_ENTRY, 77, 11, MISSION_MAP_GAME, 1, 0, 0});
    ExpectReady(0, 7);

    // The alternate entry asks with 137 and marks the entry.
    Run([] {
        MissionCliContextReset();
        IMissionCliSetPlayerFlags(0);
    });
    Connected();
    m_script->Send({393});
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(MISSION_CS_READY_ALT, &record));
    EXPECT_TRUE(Get<bool>([] { return MissionCliIsFlag0(); }));
}

TEST_F(MissionCliGameTest, ServerSwitchDeferredWhileConnecting) {
    Run([] { GuildCliOnConnectValue(0); GuildCliOnConnectValue(5); GuildCliOnConnectValue(3); });
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetConnectValue(); }), 5u) << "the larger value stays";
    uint8_t address[24] = {2, 0, 0x17, 0x70, 127, 0, 0, 1};
    Run([] { IMissionCliGetContext()->stateFlags |= MISSION_STATE_CONNECTING; });
    m_script->Send({421, (MsgWord)address, 6, 0xfd, 30, 1, 99});
    ASSERT_TRUE(m_script->NothingSent());
    EXPECT_TRUE(State() & MISSION_STATE_DEFERRED_CONNECT);
    Run([&] {
        const MissionJoinParams& d = IMissionCliGetContext()->deferredJoin;
        EXPECT_EQ(d.gameType, 6u);
        EXPECT_EQ(d.mapId, 30u);
        EXPECT_EQ(d.regionFlag, 1u);
        EXPECT_EQ(d.replyValue, 99u);
        EXPECT_EQ(d.guildValue, 5u);
        EXPECT_EQ(memcmp(&d.address, address, 24), 0);
    });
    // A failed connect result still starts the deferred connect, which announces its map.
    size_t events = s_events.size();
    Connected(5);
    ASSERT_GE(s_events.size(), events + 2);
    EXPECT_EQ(s_events[events].id, (uint32_t)UI_MSG_GAME_JOIN_INFO);
    EXPECT_EQ(s_events[events + 1].id, (uint32_t)UI_MSG_GAME_LOADING_INFO);
    EXPECT_FALSE(State() & MISSION_STATE_DEFERRED_CONNECT);
    EXPECT_TRUE(State() & MISSION_STATE_CONNECTING);
    EXPECT_EQ(Get<uint32_t>([] { return IMissionCliGetContext()->join.guildValue; }), 5u);
    Run([] { GuildCliOnConnectValue(0); });
}

TEST_F(MissionCliGameTest, ErrorRedirectAndTravelResults) {
    // Map 12's region decides the game type; the travel goes to the current region.
    uint32_t mapId = 12;
    uint32_t expected = Get<uint32_t>([&] {
        uint32_t region = MissionCliMapRegion(ConstMissionGetClientData(mapId));
        return MissionGameTypeFind(MissionCliRegionFlag(region), region);
    });
    ServeQuietly({MISSION_SC_ERROR_REDIRECT, mapId});
    Run([&] {
        const MissionTravelRequest& r = IMissionCliGetContext()->travelRequest;
        EXPECT_EQ(r.kind, (uint32_t)TRAVEL_KIND_REDIRECT);
        EXPECT_EQ(r.gameType, expected);
        EXPECT_EQ(r.mapId, mapId);
        EXPECT_EQ(r.region, GC_REGION_CURRENT);
        EXPECT_EQ(r.language, -1);
        EXPECT_TRUE(MissionCliIsTravelPending());
    });

    // Result 20: a request for map 0 that was no join does nothing; a join redirects to type 1.
    uint8_t travel[84] = {20};
    Run([&] {
        IMissionCliGetContext()->travelRequest = {};
        IMissionCliGetContext()->travelRequest.kind = TRAVEL_KIND_ENTER;
        MissionCliOnTravelResult(travel, sizeof(travel));
        EXPECT_FALSE(MissionCliIsTravelPending());
        EXPECT_EQ(IMissionCliGetContext()->travelRequest.kind, (uint32_t)TRAVEL_KIND_ENTER);
        const uint8_t key[16] = {9};
        MissionCliJoinGame(4, key);
        MissionCliOnTravelResult(travel, sizeof(travel));
        EXPECT_EQ(IMissionCliGetContext()->travelRequest.kind, (uint32_t)TRAVEL_KIND_REDIRECT);
        EXPECT_EQ(IMissionCliGetContext()->travelRequest.gameType, 1u);
    });
    // Any other failure tells the window; a record of the wrong size is logged.
    TestLogLines log;
    travel[0] = 9;
    Run([&] {
        MissionCliOnTravelResult(travel, sizeof(travel));
        MissionCliOnTravelResult(travel, 10);
        MissionCliRedirect(0x11, 3, 0, 0, 0);
    });
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_GAME_JOIN_INFO);
    std::vector<std::string> lines = {"MissionCliOnTravelResult: record of 10 bytes dropped",
                                      "RedirectMission: 3 00000011"};
    EXPECT_EQ(log.ReadErrors(), lines);
}

TEST_F(MissionCliGameTest, LanguageRequests) {
    Run([] { MissionCliSetTextLanguage(3); });
    ASSERT_TRUE(m_script->NothingSent()) << "not connected";
    Connected();
    Run([] {
        MissionCliManifestMark(5, 2);
        MissionCliSetTextLanguage(4);
        MissionCliSetAudioLanguage(11);
        MissionCliSetAudioLanguage(2);
    });
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(MISSION_CS_TEXT_LANGUAGE, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 4u);
    ASSERT_TRUE(m_script->Expect(MISSION_CS_AUDIO_LANGUAGE, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 2u);
    Run([] {
        const ManifestRecord& m = IMissionCliGetContext()->manifest;
        EXPECT_EQ(m.mapMask[0], 0u) << "the mask is cleared";
        EXPECT_EQ(m.versions[5], 2u) << "the versions stay";
        EXPECT_EQ(MissionCliGetAudioLanguage(), 2u);
    });
}

TEST(MissionCliManifest, Decode) {
    struct Case {
        std::vector<uint8_t> data;
        bool ok;
        std::vector<uint32_t> ids;
    };
    const Case cases[] = {
        {{3, 0, 100, 0, 0, 0, 0, 254, 1, 0}, true, {100, 101, 357}},
        {{2, 0, 1, 0, 0, 0, 255, 16, 0, 0, 0}, true, {1, 17}},
        {{0, 0}, true, {}},
        {{}, true, {}},
        {{1}, false, {}},
        {{1, 0, 1, 0}, false, {}},
        {{1, 0, 1, 0, 0, 0, 254, 1}, false, {1}},
        {{1, 0, 1, 0, 0, 0, 255, 1, 0}, false, {1}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> ids;
        EXPECT_EQ(MissionCliManifestDecode(c.data.data(), (unsigned)c.data.size(), &ids), c.ok) << c.data.size();
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(MissionCliGameTest, ManifestVersions) {
    Run([] {
        MissionCliManifestMark(3, 7);
        MissionCliManifestMark(9, 1);
    });
    // Every version as stored: the mask goes out.
    m_script->Send({415, 2, 3, 7, 9, 1});
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(MISSION_CS_MAP_MASK, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), MISSION_MASK_BYTES);
    EXPECT_EQ(record.bytes[8], (1u << 3));
    EXPECT_EQ(record.bytes[9], (1u << 1));
    // One changed version: that map is asked for, then the next step sends the mask.
    m_script->Send({415, 2, 3, 8, 9, 1});
    ASSERT_TRUE(m_script->Expect(MISSION_CS_NEXT_MAP, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 3u);
    // The next step also runs when an outpost's map has loaded.
    Enter(10, MISSION_MAP_OUTPOST);
    m_script->Send({398});
    ASSERT_TRUE(m_script->Expect(MISSION_CS_MAP_MASK, &record));

    // Pieces of a manifest: only inside a phase.
    TestLogLines log;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    ServeQuietly({406, 4, (MsgWord)bytes});
    ServeQuietly({408, 2});
    ServeQuietly({408, 1});
    ServeQuietly({406, 4, (MsgWord)bytes});
    ServeQuietly({406, 2, (MsgWord)bytes});
    m_script->Send({415, 1, MISSION_NO_MAP_ID, 1});
    ASSERT_TRUE(m_script->Expect(MISSION_CS_MAP_MASK, &record));
    EXPECT_EQ(Get<size_t>([] { return IMissionCliGetContext()->download.buffers[1].size(); }), 6u);
    std::vector<std::string> expected = {
        "MissionCliManifestData: message 406, data outside a phase = 4: dropped",
        "MissionCliManifestPhase: message 408, Invalid manifest phase = 2: dropped",
        "MissionCliManifestVersions: message 415, mapId = 880: dropped",
    };
    EXPECT_EQ(log.ReadErrors(), expected);
}

TEST_F(MissionCliGameTest, CancelsAndDisconnectThroughTheNetworkClient) {
    Run([] {
        MissionCliContext* c = IMissionCliGetContext();
        c->stateFlags |= MISSION_STATE_TRAVELLING | MISSION_STATE_CONNECTING;
        MissionCliCancelTravel();
        EXPECT_TRUE(c->stateFlags & MISSION_STATE_TRAVEL_CANCELLED);
        EXPECT_TRUE(c->stateFlags & MISSION_STATE_CONNECT_CANCELLED);
        // Once only: the flags stay and nothing more is asked of the network client.
        MissionCliCancelTravel();
        c->stateFlags = 0;
        MissionCliAttach();
    });
    // The attached handler hears the network client's results posted to the context.
    Connected();
    m_script->Send({MISSION_SC_MAP_ENTRY, 77, 10, MISSION_MAP_OUTPOST, 1, 0, 0});
    ExpectReady(0, 0);
    Run([] {
        uint32_t reason = GC_ERROR_LINK_LOST;
        EventPost(EventContextGetActive(), 0, GC_EVENT_GAME_LINK_LOST, &reason, sizeof(reason));
    });
    ASSERT_TRUE(m_script->App().PumpUntil([] { return s_events.back().id == UI_MSG_GAME_DISCONNECTED; }));
    EXPECT_EQ(Map(), (uint32_t)MISSION_MAPS);
    EXPECT_FALSE(Get<bool>([] { return MissionCliIsConnected(); }));
    // Detached, it hears nothing more; the disconnect ends the game link.
    Run([] {
        MissionCliDetach();
        MissionCliDisconnect();
    });
    ASSERT_TRUE(m_script->WaitClosed());
}

TEST_F(MissionCliGameTest, LinkClosedResetsTheGame) {
    Connected();
    m_script->Send({MISSION_SC_MAP_ENTRY, 77, 10, MISSION_MAP_GAME, 1, 0, 0});
    ExpectReady(0, 0);
    Serve({416, 1, W(u"bar"), W(u""), 0, 0, 0, 0, 0});
    Run([] {
        PartyCliSetPlayerPartyId(3);
        PartyCliSetBattleState(3);
        PartyCliSetTournamentWord(1);
        MissionCliOnLinkClosed(GC_ERROR_LINK_LOST);
        // The party's values go with the game, its tournament word stays.
        EXPECT_EQ(PartyCliGetPlayerPartyId(), 0u);
        EXPECT_FALSE(PartyCliIsInBattle());
        EXPECT_TRUE(PartyCliIsBattleBusy());
        PartyCliSetTournamentWord(0);
    });
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_GAME_DISCONNECTED);
    EXPECT_EQ(Map(), (uint32_t)MISSION_MAPS);
    EXPECT_EQ(MapId(), MISSION_NO_MAP_ID);
    EXPECT_FALSE(Get<bool>([] { return MissionCliIsConnected(); }));
    EXPECT_EQ(State(), 0u);
    Run([] {
        MissionProgressInfo info;
        EXPECT_FALSE(MissionCliGetProgress(1, &info));
        EXPECT_EQ(MissionCliGetLastPlayedMapId(), 10u);
    });
    // Closed again without a connection: only the window hears of it.
    Run([] { MissionCliOnLinkClosed(0); });
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_GAME_DISCONNECTED);
}

// Manifest downloads with the download module switched off: each completion runs at once.
class MissionCliManifestTest : public MissionCliGameTest {
protected:
    void SetUp() override {
        MissionCliGameTest::SetUp();
        Run([] { DownloadSetMode(false); });
    }
    void TearDown() override {
        Run([] { DownloadSetMode(true); });
        MissionCliGameTest::TearDown();
    }
    // Phase 1 names one file.
    void Pieces(uint32_t fileId) {
        uint8_t data[6] = {1, 0};
        memcpy(data + 2, &fileId, 4);
        ServeQuietly({408, 1});
        ServeQuietly({406, 6, (MsgWord)data});
    }
    uint32_t Type() { return Get<uint32_t>([] { return IMissionCliGetContext()->download.type; }); }
    uint32_t Version(uint32_t mapId) {
        return Get<uint32_t>([mapId] { return IMissionCliGetContext()->manifest.versions[mapId]; });
    }
};

TEST_F(MissionCliManifestTest, RefusedStarts) {
    TestLogLines log;
    ServeQuietly({407, 0, 10, 1});
    Enter(10, MISSION_MAP_OUTPOST);
    ServeQuietly({407, 4, 10, 1});
    ServeQuietly({407, 0, MISSION_NO_MAP_ID, 1});
    // Data cut short: a count with no first id.
    const uint8_t shortData[3] = {1, 0, 5};
    ServeQuietly({408, 1});
    ServeQuietly({406, 3, (MsgWord)shortData});
    ServeQuietly({407, 0, 10, 1});
    std::vector<std::string> expected = {
        "MissionCliManifestStart: message 407, manifest without a map = 10: dropped",
        "MissionCliManifestStart: message 407, type = 4: dropped",
        "MissionCliManifestStart: message 407, mapId = 880: dropped",
        "MissionCliManifestStart: message 407, manifest data cut short = 10: dropped",
    };
    EXPECT_EQ(log.ReadErrors(), expected);
    EXPECT_EQ(Type(), MANIFEST_TYPES);
    EXPECT_EQ(Get<size_t>([] { return IMissionCliGetContext()->download.buffers[1].size(); }), 0u);
    Serve({MISSION_SC_MAP_READY, 0});
}

TEST_F(MissionCliManifestTest, CompletionsByTypeAndMap) {
    MsgStandInRecord record;
    // Type 0 on an outpost: request 136, the map not marked.
    Enter(10, MISSION_MAP_OUTPOST);
    Pieces(1234);
    m_script->Send({407, 0, 10, 3});
    ASSERT_TRUE(m_script->Expect(MISSION_CS_MAP_DOWNLOADED, &record));
    EXPECT_EQ(Version(10), 0u);
    EXPECT_EQ(Type(), MANIFEST_TYPES);

    // Type 3: the map is marked and the next step sends the mask.
    m_script->Send({407, 3, 10, 4});
    ASSERT_TRUE(m_script->Expect(MISSION_CS_MAP_MASK, &record));
    EXPECT_EQ(record.bytes[8 + 10 / 8], 1u << (10 % 8));
    EXPECT_EQ(Version(10), 4u);

    // Type 0 on a game map: marked, its skill files told to the windows, then request 136.
    Enter(11, MISSION_MAP_GAME);
    uint32_t skillFile = Get<uint32_t>([] { return ConstSkillGetData(1)->icon; });
    Pieces(skillFile);
    Serve({407, 0, 11, 6});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_GAME_MAP_LIST);
    EXPECT_EQ(s_events.back().words, std::vector<uint32_t>{skillFile});
    ASSERT_TRUE(m_script->Expect(MISSION_CS_MAP_DOWNLOADED, &record));
    EXPECT_EQ(Version(11), 6u);
}

TEST_F(MissionCliManifestTest, PriorityDecidesBetweenDownloads) {
    Enter(10, MISSION_MAP_OUTPOST);
    // Type 2 has no completion: it stays the download in progress.
    Pieces(1);
    ServeQuietly({407, 2, 10, 1});
    EXPECT_EQ(Type(), 2u);
    // Type 1 and 3 rank lower: dropped with their pieces.
    Pieces(2);
    ServeQuietly({407, 1, 12, 1});
    ServeQuietly({407, 3, 12, 1});
    EXPECT_EQ(Type(), 2u);
    EXPECT_EQ(Get<uint32_t>([] { return IMissionCliGetContext()->download.mapId; }), 10u);
    EXPECT_EQ(Get<size_t>([] { return IMissionCliGetContext()->download.buffers[1].size(); }), 0u);
    // Type 0 ranks the same: it goes on and completes.
    m_script->Send({407, 0, 12, 1});
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(MISSION_CS_MAP_DOWNLOADED, &record));
    EXPECT_EQ(Type(), MANIFEST_TYPES);
}

TEST_F(MissionCliManifestTest, LowPriorityDroppedWhileTheLoadingScreenDownloads) {
    // The loading screen's tracking holds the data archive's flushes.
    TestDataArchive data;
    ASSERT_TRUE(data.Create("ManifestHeld"));
    Enter(10, MISSION_MAP_OUTPOST);
    struct Case {
        uint32_t type;
        bool held;
        uint32_t startedType;
    } cases[] = {{3, true, MANIFEST_TYPES}, {2, true, 2}, {3, false, 3}};
    for (const Case& c : cases) {
        Run([] { MissionCliManifestStop(); });
        Run([&] {
            if (c.held)
                DownloadTrackBegin(false, true);
        });
        EXPECT_EQ(Get<bool>([] { return DownloadIsLowPriorityHeld(); }), c.held);
        Pieces(1);
        // Type 3's completion asks for the next map; the others stay or end quietly.
        if (c.startedType == 3) {
            m_script->Send({407, c.type, 10, 1});
            MsgStandInRecord record;
            ASSERT_TRUE(m_script->Expect(MISSION_CS_MAP_MASK, &record));
        } else {
            ServeQuietly({407, c.type, 10, 1});
            EXPECT_EQ(Type(), c.startedType) << "type " << c.type << " held " << c.held;
        }
        EXPECT_EQ(Get<size_t>([] { return IMissionCliGetContext()->download.buffers[1].size(); }), 0u);
        Run([&] {
            if (c.held)
                DownloadTrackEnd();
        });
    }
    Run([] { MissionCliManifestStop(); });
    data.Close();
}

TEST_F(MissionCliGameTest, SoundEffectsBeyondTheTableAreDropped) {
    TestLogLines log;
    ServeQuietly({MISSION_SC_SOUND, 0});
    ServeQuietly({MISSION_SC_SOUND, 1});
    ServeQuietly({MISSION_SC_SOUND, 22});
    std::vector<std::string> expected = {
        "MissionCliSound: message 411, effect = 1: dropped",
        "MissionCliSound: message 411, effect = 22: dropped",
    };
    EXPECT_EQ(log.ReadErrors(), expected);
}

TEST_F(MissionCliGameTest, EnterGameKeepsWhetherARecordCame) {
    static const uint8_t s_record[4] = {};
    for (const void* record : {(const void*)nullptr, (const void*)s_record}) {
        Run([record] {
            MissionCliEnterGame(record);
            const MissionTravelRequest& r = IMissionCliGetContext()->travelRequest;
            EXPECT_EQ(r.kind, (uint32_t)TRAVEL_KIND_ENTER);
            EXPECT_EQ(r.withRecord, record ? 1u : 0u);
            EXPECT_TRUE(MissionCliIsTravelPending());
            // The retry asks again with the same record flag.
            IMissionCliGetContext()->stateFlags = 0;
            MissionCliRetryTravel();
            EXPECT_EQ(IMissionCliGetContext()->travelRequest.withRecord, record ? 1u : 0u);
            EXPECT_TRUE(MissionCliIsTravelPending());
        });
    }
}

}  // namespace
