// The road between maps end to end on loopback: the mission client, the network client and
// the download module against the authentication and game stand-ins and a file-server
// stand-in. A travel reaches a game server, the map is entered and its manifest's files
// downloaded; a lost link keeps the reconnect record, resets the game's modules and lets the
// client join the same game again.

#include "Base/Rtl/File.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Time.h"
#include "Client/Const/Tool/ConstManifest.h"
#include "Client/Download/DnApi.h"
#include "Client/Download/DnArchive.h"
#include "Client/Download/DnBloat.h"
#include "Client/Mission/Cli/MsCliGameReconnect.h"
#include "Client/Mission/Cli/MsCliManRecord.h"
#include "Client/Mission/Cli/MsCliTestFixture.h"
#include "Client/Party/Cli/PtyCliMission.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcGameCmd.h"
#include "Net/FileCli/FcArchive.h"
#include "Tests/Support/FileSrvStandIn.h"
#include "Tests/Support/TestSupport.h"

#include <chrono>
#include <filesystem>
#include <string.h>
#include <thread>

namespace {

constexpr uint32_t DEP_TABLE_FILE_ID = 0x7F000001;
// The file-server stand-in serves each file's version under its base id moved up.
constexpr uint32_t VERSION_OFFSET = 0x01000000;
constexpr uint32_t FILE_A = 0x2101;
constexpr uint32_t FILE_B = 0x2102;
constexpr uint32_t MAP_FILE = 0x4444;
constexpr uint32_t GAME_TYPE = 6;
constexpr uint32_t MAP_ID = 30;
constexpr uint32_t REPLY_VALUE = 99;
// The character the game script logs in with.
const uint8_t CHARACTER_ID[16] = {0xc1, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8,
                                  0xc9, 0xca, 0xcb, 0xcc, 0xcd, 0xce, 0xcf, 0xc0};
// The mission client's game key is the session's character id, as the log-in sets it.
const uint8_t* const GAME_KEY = CHARACTER_ID;

void AddWord(std::string* bytes, uint32_t w) {
    for (int i = 0; i < 4; ++i)
        bytes->push_back((char)(w >> (8 * i)));
}

std::vector<uint32_t> s_linkEnds;

void OnDisconnected(void*, uint32_t, uintptr_t param, uintptr_t) {
    s_linkEnds.push_back(*(const uint32_t*)param);
}

class MissionRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MissionTestRegister());
        m_script = std::make_unique<GameMsgScript>(Send(), MISSION_CS_COUNT, Recv(), MISSION_SC_COUNT);
        for (uint32_t id : UI_IDS)
            FrameRegisterMessage(id, OnUi, nullptr);
        FrameRegisterMessage(UI_MSG_GAME_DISCONNECTED, OnDisconnected, nullptr);
        s_events.clear();
        s_linkEnds.clear();
        s_takeMapFile = true;

        // The program's data archive in a folder of its own, with the file client's settings
        // pointing at the file-server stand-in.
        m_files = std::make_unique<FileSrvStandIn>(std::vector<unsigned>{2});
        m_files->SetIds(ConstManifestGetProgramFileId(), DEP_TABLE_FILE_ID);
        std::string table;
        AddWord(&table, 0);
        for (uint32_t id : {FILE_A, FILE_B}) {
            AddWord(&table, id + VERSION_OFFSET);
            AddWord(&table, id);
            AddWord(&table, 0);
            m_files->SetFile(id + VERSION_OFFSET, "file " + std::to_string(id));
        }
        m_files->SetFile(DEP_TABLE_FILE_ID, table);
        m_folder = TestMakeTempFolder("MsCliRoadTest");
        std::string name = m_folder.string();
        std::u16string folder(name.begin(), name.end());
        std::string settings = FileSrvStandIn::Settings(m_files->Port(), m_files->Port(), {{1, 2}});
        // The archive is opened on the default context, as start-up does.
        IDnArchiveSetFolder(folder.c_str());
        ASSERT_TRUE(DnArchiveOpen(true));
        m_open = true;
        DnBloatInstall();
        DownloadSetMode(true);
        HFile file = FileOpenId(1, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        FileWrite(file, settings.data(), (uint32_t)settings.size());
        HandleClose(file);
        Run([] { DownloadStartSelfUpdate(false, 0); });

        ASSERT_TRUE(m_script->LogIn());
        Run([] {
            IMissionCliReset();
            MapSetPathInSync(true);
            MissionCliSetGameKey(GAME_KEY);
            MissionCliSetCharacterName(u"Trader One");
            MissionCliAttach();
        });
    }
    void TearDown() override {
        Run([] {
            MissionCliDetach();
            MissionCliStopReconnectSaving();
        });
        for (uint32_t id : UI_IDS)
            FrameUnregisterMessage(id, OnUi, nullptr);
        FrameUnregisterMessage(UI_MSG_GAME_DISCONNECTED, OnDisconnected, nullptr);
        m_script.reset();
        if (m_open)
            DownloadShutdown();
        FcArchiveSetBloatProcs(nullptr);
        IDnArchiveSetFolder(nullptr);
        m_files.reset();
        std::filesystem::remove_all(m_folder);
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    template <class T>
    T Get(const std::function<T()>& fn) {
        T value{};
        Run([&] { value = fn(); });
        return value;
    }
    GcGameStandIn& Game() { return m_script->Game(); }
    TestAppContext& App() { return m_script->App(); }
    bool SawUi(uint32_t id) {
        return App().PumpUntil([&] {
            for (const UiEvent& e : s_events)
                if (e.id == id)
                    return true;
            return false;
        });
    }
    std::string StoredRecord() {
        std::string bytes;
        Run([&] {
            if (HFile file = FileOpenId(MISSION_RECONNECT_FILE_ID, FILE_OPEN_READ, nullptr)) {
                uint32_t count = 0;
                if (void* data = FileReadAll(file, &count)) {
                    bytes.assign((const char*)data, count);
                    FileReleaseData(file, data);
                }
                HandleClose(file);
            }
        });
        return bytes;
    }
    // The game server's side of a connect: the client's header carries the session's
    // values; the link result answers the connect transaction trans.
    void AcceptConnect(unsigned client, uint32_t trans, uint32_t entryValue) {
        ASSERT_TRUE(Game().WaitClient(client));
        std::vector<uint8_t> header = Game().Server().Header(client);
        ASSERT_EQ(header.size(), GC_GAME_CONNECT_HEADER_BYTES);
        uint32_t words[16];
        memcpy(words, header.data(), sizeof(words));
        EXPECT_EQ(words[3], GAME_TYPE);
        EXPECT_EQ(words[5], REPLY_VALUE);
        EXPECT_EQ(memcmp(words + 10, CHARACTER_ID, 16), 0);
        EXPECT_EQ(words[15], entryValue);
        size_t joins = s_events.size();
        Game().SendFields(client, {GC_GAME_SC_LINK_RESULT, trans, 0});
        ASSERT_TRUE(App().PumpUntil([&] {
            for (size_t i = joins; i < s_events.size(); ++i)
                if (s_events[i].id == UI_MSG_GAME_JOIN_INFO)
                    return true;
            return false;
        }));
        EXPECT_TRUE(Get<bool>([] { return MissionCliIsConnected(); }));
    }
    // The map entry on a game map; the ready request follows it.
    void EnterMap(unsigned client) {
        Game().SendFields(client, {MISSION_SC_MAP_ENTRY, 77, MAP_ID, MISSION_MAP_GAME, 2, 0, 0});
        MsgStandInRecord ready;
        ASSERT_TRUE(Game().Expect(client, MISSION_CS_READY, &ready));
        EXPECT_EQ(Get<uint32_t>([] { return MissionCliGetMapId(); }), MAP_ID);
    }
    // The game server drops the link; the client hears of it as a lost link.
    void LoseLink(unsigned client) {
        size_t ends = s_linkEnds.size();
        Game().Server().Close(client);
        ASSERT_TRUE(App().PumpUntil([&] { return s_linkEnds.size() > ends; }));
        EXPECT_EQ(s_linkEnds.back(), (uint32_t)GC_ERROR_LINK_LOST);
        // Every game module has been reset and the player is no longer connected.
        Run([] {
            EXPECT_FALSE(MissionCliIsConnected());
            EXPECT_EQ(MissionCliGetMapId(), MISSION_NO_MAP_ID);
            EXPECT_EQ(MissionCliGetMap(), (uint32_t)MISSION_MAPS);
            EXPECT_EQ(PartyCliGetPlayerPartyId(), 0u);
            EXPECT_EQ(IMissionCliGetContext()->download.type, MANIFEST_TYPES);
        });
    }

    std::unique_ptr<GameMsgScript> m_script;
    std::unique_ptr<FileSrvStandIn> m_files;
    std::filesystem::path m_folder;
    bool m_open = false;
};

TEST_F(MissionRoadTest, TravelConnectEnterDownloadAndLoseTheLink) {
    // The travel goes to the authentication server, which names the game server.
    Run([] { MissionCliRedirect(GAME_TYPE, MAP_ID, GC_REGION_CURRENT, 2, -1); });
    MsgStandInRecord travel;
    ASSERT_TRUE(m_script->Auth().Expect(0, GC_AUTH_CS_TRAVEL, &travel));
    uint32_t trans = GcTestRecordU32(travel, 4);
    EXPECT_EQ(GcTestRecordU32(travel, 8), GAME_TYPE);
    EXPECT_EQ(GcTestRecordU32(travel, 12), MAP_ID);
    EXPECT_TRUE(Get<bool>([] { return MissionCliIsTravelPending(); }));
    NetAddr gameAddr = Game().Address();
    m_script->Auth().SendFields(0, {GC_AUTH_SC_TRAVEL, trans, GAME_TYPE, MAP_ID, (MsgWord)&gameAddr, REPLY_VALUE});

    // The travel's result starts the connect, which the loading screen hears of first.
    ASSERT_TRUE(SawUi(UI_MSG_GAME_LOADING_INFO));
    // The map's row gives region flag 0: the record would not be kept, so the travel's record
    // flag stays 0 in the header's last word.
    AcceptConnect(0, trans + 1, 0);
    EXPECT_FALSE(Get<bool>([] { return MissionCliIsTravelPending(); }));
    EnterMap(0);

    // The map file: the window that takes it is named, and the server hears of the character.
    uint64_t serverTime = 0;
    Run([&] { serverTime = TimeGet64(); });
    Game().SendFields(0, {MISSION_SC_MAP_FILE, MAP_FILE, 0, 0, 0, 64, 3, (MsgWord)&serverTime});
    MsgStandInRecord taken;
    ASSERT_TRUE(Game().Expect(0, MISSION_CS_MAP_FILE_TAKEN, &taken));
    ASSERT_EQ(taken.bytes.size(), 20u);
    EXPECT_EQ(memcmp(taken.bytes.data() + 4, CHARACTER_ID, 16), 0);
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, MAP_FILE);
    bool named = false;
    for (const UiEvent& e : s_events)
        if (e.id == UI_MSG_MISSION_MAP_FILE)
            named = e.text == path && e.words[0] == MAP_ID;
    EXPECT_TRUE(named);

    // The map's manifest: two files, downloaded from the file server before request 136.
    const uint8_t manifest[] = {2, 0, FILE_A & 0xff, FILE_A >> 8, 0, 0, 0};
    Game().SendFields(0, {408, 1});
    Game().SendFields(0, {406, sizeof(manifest), (MsgWord)manifest});
    Game().SendFields(0, {407, 0, MAP_ID, 5});
    ASSERT_TRUE(App().PumpUntil([&] {
        bool done = false;
        Run([&] {
            DownloadProgress progress;
            DownloadGetProgress(&progress);
            done = IMissionCliGetContext()->download.type == MANIFEST_TYPES &&
                   IMissionCliGetContext()->manifest.versions[MAP_ID] == 5;
        });
        return done;
    }));
    MsgStandInRecord downloaded;
    ASSERT_TRUE(Game().Expect(0, MISSION_CS_MAP_DOWNLOADED, &downloaded));
    // Downloaded means arrived: the archive writes the files on its worker, soon after.
    EXPECT_TRUE(App().PumpUntil([&] {
        bool both = false;
        Run([&] {
            both = FileArchiveHasFile(nullptr, FILE_A + VERSION_OFFSET, 0) &&
                   FileArchiveHasFile(nullptr, FILE_B + VERSION_OFFSET, 0);
        });
        return both;
    }));
    // Each file once.
    for (uint32_t id : {FILE_A + VERSION_OFFSET, FILE_B + VERSION_OFFSET}) {
        unsigned times = 0;
        for (const FileSrvStandInRequest& r : m_files->Requests())
            times += r.fileId == id;
        EXPECT_EQ(times, 1u) << std::hex << id;
    }

    // The map is ready; once loaded the record is kept up to date, but region flag 0 keeps none.
    Game().SendFields(0, {MISSION_SC_MAP_READY, 4});
    ASSERT_TRUE(SawUi(UI_MSG_MISSION_MAP_READY));
    EXPECT_TRUE(Get<bool>([] { return MissionCliIsGameMaster(); }));
    Game().SendFields(0, {398});
    ASSERT_TRUE(App().PumpUntil([&] {
        return Get<bool>([] { return (IMissionCliGetContext()->stateFlags & MISSION_STATE_RECONNECT_SAVING) != 0; });
    }));
    Run([] { PartyCliSetPlayerPartyId(3); });

    LoseLink(0);
    EXPECT_TRUE(StoredRecord().empty());
    EXPECT_EQ(Get<int>([] { return MissionCliReconnect(); }), 0);
    // The manifest's versions outlive the game: the record in the archive keeps them.
    Run([] {
        EXPECT_EQ(IMissionCliGetContext()->manifest.versions[MAP_ID], 0u) << "forgotten until the next use";
        MissionCliManifestLoad();
        EXPECT_EQ(IMissionCliGetContext()->manifest.versions[MAP_ID], 5u);
    });
}

TEST_F(MissionRoadTest, ALostLinkKeepsTheRecordAndTheClientJoinsAgain) {
    // The record a session of region flag 1 left a minute ago.
    MissionReconnectRecord left = {};
    left.build = RtlGetBuildId();
    left.gameType = GAME_TYPE;
    left.mapId = MAP_ID;
    left.regionFlag = 1;
    left.address = Game().Address();
    left.replyValue = REPLY_VALUE;
    left.entryValue = 1;
    memcpy(left.gameKey, GAME_KEY, 16);
    Run([&] {
        left.minutes = TimeGetMinutes() - 1;
        uint8_t bytes[MISSION_RECONNECT_BYTES];
        MissionReconnectEncode(left, bytes);
        HFile file = FileOpenId(MISSION_RECONNECT_FILE_ID, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, bytes, sizeof(bytes)));
        HandleClose(file);
    });
    ASSERT_EQ(Get<int>([] { return MissionCliReconnect(); }), 1);
    AcceptConnect(0, m_script->LoginTrans() + 1, 1);
    EnterMap(0);

    // Once the map has loaded, the record is written anew, now.
    uint32_t start = Get<uint32_t>([] { return TimeGetMinutes(); });
    Game().SendFields(0, {398});
    ASSERT_TRUE(App().PumpUntil([&] {
        MissionReconnectRecord r = {};
        std::string bytes = StoredRecord();
        uint32_t now = Get<uint32_t>([] { return TimeGetMinutes(); });
        return MissionReconnectDecode(bytes.data(), (uint32_t)bytes.size(), RtlGetBuildId(), now, &r) &&
               r.minutes >= start && r.regionFlag == 1;
    }));
    Run([] { PartyCliSetPlayerPartyId(3); });

    LoseLink(0);
    std::string kept = StoredRecord();
    MissionReconnectRecord r = {};
    ASSERT_TRUE(MissionReconnectDecode(kept.data(), (uint32_t)kept.size(), RtlGetBuildId(),
                                       Get<uint32_t>([] { return TimeGetMinutes(); }), &r));
    EXPECT_EQ(memcmp(&r.address, &left.address, sizeof(NetAddr)), 0);
    EXPECT_EQ(r.mapId, MAP_ID);
    EXPECT_TRUE(Get<bool>([] { return MissionCliIsCurrentGameKey(GAME_KEY); }));

    // Within ten minutes the client joins the same game again, on a link of its own.
    ASSERT_EQ(Get<int>([] { return MissionCliReconnect(); }), 1);
    AcceptConnect(1, m_script->LoginTrans() + 2, 1);
    EnterMap(1);
}

}  // namespace
