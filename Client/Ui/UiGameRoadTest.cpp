// The "Game" frame on the road between maps, end to end on loopback: the travel dialog over
// a travel the authentication stand-in refuses, the failed join's error box, and its retry
// asking the server again under a new travel dialog; an accepted travel; a lost link asking
// whether to join the same game again.

#include "Base/Rtl/Product.h"
#include "Base/Rtl/Time.h"
#include "Client/Mission/Cli/MsCliGameReconnect.h"
#include "Client/Mission/Cli/MsCliTestFixture.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestTexts.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcGameCmd.h"
#include "Tests/Support/TestDataArchive.h"

#include <algorithm>
#include <string.h>
#include <vector>

namespace {

constexpr uint32_t MAP_ID = 30;
constexpr uint32_t TRAVEL_REFUSED = 7;

// The frame texts of the application context, which lives as long as the program: loaded
// once, their loader kept to the end.
struct RoadTexts : TestFrameTexts {
    void Load() {
        static bool s_loaded = (LoadTexts(), true);
        (void)s_loaded;
    }
};
RoadTexts& Texts() {
    static RoadTexts* s_texts = new RoadTexts;
    return *s_texts;
}

class UiGameRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MissionTestRegister());
        // The loading screen tracks the data archive's downloads.
        ASSERT_TRUE(m_data.Create("UiGameRoad"));
        m_script = std::make_unique<GameMsgScript>(Send(), MISSION_CS_COUNT, Recv(), MISSION_SC_COUNT);
        ASSERT_TRUE(m_script->LogIn());
        Run([this] {
            IMissionCliReset();
            MissionCliAttach();
            IFrameCreateRoot();
            Texts().Load();
            // The pregame's scene needs the preferences, which this world has not.
            IUiGameSetPregameProc(FrameDefProc);
            m_game = FrameCreate(0, 0, 2, UiGameFrameProc, 0, u"Game");
        });
    }
    void TearDown() override {
        Run([] {
            MissionCliDetach();
            IFrameDestroyRoot();
            IFrameReleaseIds();
            IUiGameSetPregameProc(nullptr);
        });
        m_script.reset();
        m_data.Close();
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    std::vector<uint32_t> Children() {
        std::vector<uint32_t> codes;
        Run([&] {
            for (uint32_t code = 0; code < CONTROLS_GAME; ++code)
                if (uint32_t child = FrameGetChild(m_game, code))
                    if (!FrameIsDestroying(child))
                        codes.push_back(code);
        });
        return codes;
    }
    // The travel request the authentication stand-in received: its transaction.
    uint32_t ExpectTravel() {
        MsgStandInRecord travel;
        EXPECT_TRUE(m_script->Auth().Expect(0, GC_AUTH_CS_TRAVEL, &travel));
        EXPECT_EQ(GcTestRecordU32(travel, 12), MAP_ID);
        return GcTestRecordU32(travel, 4);
    }

    TestDataArchive m_data;
    std::unique_ptr<GameMsgScript> m_script;
    uint32_t m_game = 0;
};

TEST_F(UiGameRoadTest, ARefusedTravelShowsItsBoxAndTheRetryAsksAgain) {
    // From the pregame the "Game" frame starts with.
    Run([this] { UiGameTravel(m_game, UiTravelRecordForMap(MAP_ID)); });
    EXPECT_EQ(Children(), (std::vector<uint32_t>{CONTROL_PREGAME, CONTROL_TRAVEL}));
    uint32_t trans = ExpectTravel();

    // The server refuses: the travel dialog gives way to the failed join's box.
    m_script->Auth().SendFields(0, {GC_AUTH_SC_RESULT, trans, TRAVEL_REFUSED});
    ASSERT_TRUE(m_script->App().PumpUntil([&] { return Children() == std::vector<uint32_t>{CONTROL_PREGAME, CONTROL_ERROR_JOIN}; }));

    // Retry: a new travel dialog, and the same travel goes out again.
    Run([this] { FrameNotify(FrameGetChild(m_game, CONTROL_ERROR_JOIN), 8, 0, 0); });
    std::vector<uint32_t> children = Children();
    EXPECT_NE(std::find(children.begin(), children.end(), CONTROL_TRAVEL), children.end());
    uint32_t again = ExpectTravel();
    EXPECT_NE(again, trans);

    // Cancelled this time: the dialog goes and the screens take input again.
    Run([this] { FrameNotify(FrameGetChild(m_game, CONTROL_TRAVEL), 8, 0, 0); });
    children = Children();
    EXPECT_EQ(std::find(children.begin(), children.end(), CONTROL_TRAVEL), children.end());
    EXPECT_FALSE(
        [&] {
            bool pending = true;
            Run([&] { pending = MissionCliIsTravelPending(); });
            return pending;
        }());
}

TEST_F(UiGameRoadTest, AnAcceptedTravelEndsTheDialogUnderTheLoadingScreen) {
    Run([this] { UiGameTravel(m_game, UiTravelRecordForMap(MAP_ID)); });
    uint32_t trans = ExpectTravel();
    NetAddr gameAddr = m_script->Game().Address();
    m_script->Auth().SendFields(0, {GC_AUTH_SC_TRAVEL, trans, 6, MAP_ID, (MsgWord)&gameAddr, 99});
    // The connect replaces the screens with the loading screen; the join ends the dialog.
    ASSERT_TRUE(m_script->Game().WaitClient(0));
    m_script->Game().SendFields(0, {GC_GAME_SC_LINK_RESULT, trans + 1, 0});
    ASSERT_TRUE(m_script->App().PumpUntil([&] {
        bool connected = false;
        Run([&] { connected = MissionCliIsConnected(); });
        return connected;
    }));
    EXPECT_EQ(Children(), std::vector<uint32_t>{CONTROL_LOADING});
    uint32_t state = 0;
    Run([&] { state = UiGetState(); });
    EXPECT_EQ(state, (uint32_t)UI_STATE_LOADING);
}

// A lost link of a game that keeps its reconnect record asks; Yes joins the same game again.
TEST_F(UiGameRoadTest, ALostLinkAsksAndYesJoinsTheGameAgain) {
    // The game key is the session's character id, as the log-in sets it.
    static const uint8_t s_character[16] = {0xc1, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8,
                                            0xc9, 0xca, 0xcb, 0xcc, 0xcd, 0xce, 0xcf, 0xc0};
    MissionReconnectRecord left = {};
    left.build = RtlGetBuildId();
    left.gameType = 6;
    left.mapId = MAP_ID;
    left.regionFlag = 1;
    left.address = m_script->Game().Address();
    left.replyValue = 99;
    memcpy(left.gameKey, s_character, 16);
    bool reconnected = false;
    Run([&] {
        MissionCliSetGameKey(s_character);
        left.minutes = TimeGetMinutes();
        uint8_t bytes[MISSION_RECONNECT_BYTES];
        MissionReconnectEncode(left, bytes);
        HFile file = FileOpenId(MISSION_RECONNECT_FILE_ID, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, bytes, sizeof(bytes)));
        HandleClose(file);
        reconnected = MissionCliReconnect() != 0;
    });
    ASSERT_TRUE(reconnected);
    uint32_t trans = m_script->LoginTrans() + 1;
    ASSERT_TRUE(m_script->Game().WaitClient(0));
    m_script->Game().SendFields(0, {GC_GAME_SC_LINK_RESULT, trans, 0});
    m_script->Game().SendFields(0, {MISSION_SC_MAP_ENTRY, 77, MAP_ID, MISSION_MAP_OUTPOST, 2, 0, 0});
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Game().Expect(0, MISSION_CS_READY, &record));
    // The map has loaded: the record is kept from now on.
    m_script->Game().SendFields(0, {398});
    ASSERT_TRUE(m_script->Game().Expect(0, MISSION_CS_MAP_MASK, &record));

    m_script->Game().Server().Close(0);
    // Over the loading screen that never ended: the question, and no error box.
    ASSERT_TRUE(m_script->App().PumpUntil(
        [&] { return Children() == std::vector<uint32_t>{CONTROL_LOADING, CONTROL_NOTICE}; }))
        << ::testing::PrintToString(Children());

    // Yes: the same game on a new link, under a new loading screen.
    Run([this] { FrameNotify(FrameGetChild(m_game, CONTROL_NOTICE), 7, 0, 0); });
    ASSERT_TRUE(m_script->Game().WaitClient(1));
    std::vector<uint8_t> header = m_script->Game().Server().Header(1);
    ASSERT_EQ(header.size(), GC_GAME_CONNECT_HEADER_BYTES);
    uint32_t words[16];
    memcpy(words, header.data(), sizeof(words));
    EXPECT_EQ(words[3], 6u);
    EXPECT_EQ(words[5], 99u);
    EXPECT_EQ(Children(), std::vector<uint32_t>{CONTROL_LOADING});

    // The map entered is the last played: a return travels to it.
    Run([] { FrameBroadcastMessage(UI_MSG_TRAVEL_RETURN, 0, 0); });
    ExpectTravel();
}

}  // namespace
