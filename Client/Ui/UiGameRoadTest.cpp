// The "Game" frame on the road between maps, end to end on loopback: the travel dialog over
// a travel the authentication stand-in refuses, the failed join's error box, and its retry
// asking the server again under a new travel dialog.

#include "Client/Mission/Cli/MsCliTestFixture.h"
#include "Client/Ui/UiGame.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestTexts.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcGameCmd.h"
#include "Tests/Support/TestDataArchive.h"

#include <algorithm>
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
            m_game = FrameCreate(0, 0, 2, UiGameFrameProc, 0, u"Game");
        });
    }
    void TearDown() override {
        Run([] {
            MissionCliDetach();
            IFrameDestroyRoot();
            IFrameReleaseIds();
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
    Run([this] { UiGameTravel(m_game, UiTravelRecordForMap(MAP_ID)); });
    EXPECT_EQ(Children(), std::vector<uint32_t>{CONTROL_TRAVEL});
    uint32_t trans = ExpectTravel();

    // The server refuses: the travel dialog gives way to the failed join's box.
    m_script->Auth().SendFields(0, {GC_AUTH_SC_RESULT, trans, TRAVEL_REFUSED});
    ASSERT_TRUE(m_script->App().PumpUntil([&] { return Children() == std::vector<uint32_t>{CONTROL_ERROR_JOIN}; }));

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

}  // namespace
