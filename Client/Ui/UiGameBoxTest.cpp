// The "Game" frame's boxes: the error box of a closed game link or a failed join, and the
// message boxes of the mission's and the party's server texts.

#include "Client/Mission/Cli/MsCliGame.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestLogLines.h"

#include <string>
#include <string.h>

#include <vector>

namespace {

class UiGameBoxTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        UseRealClock();
        FrameDestroy(m_parent);
        m_game = FrameCreate(0, 0, 2, UiGameFrameProc, 0, u"Game");
    }
    void SetChildren(const std::vector<uint32_t>& codes, uint32_t flags) {
        FrameDestroyChildren(m_game);
        IUiGameSetFlags(flags);
        for (uint32_t code : codes)
            FrameCreate(m_game, 0, code, nullptr, 0, nullptr);
    }
    // The codes of the children present and not on their way out.
    std::vector<uint32_t> Children() {
        std::vector<uint32_t> codes;
        for (uint32_t code = 0; code < CONTROLS_GAME; ++code)
            if (uint32_t child = FrameGetChild(m_game, code))
                if (!FrameIsDestroying(child))
                    codes.push_back(code);
        return codes;
    }
    uint32_t State() { return UiGetState(); }

    uint32_t m_game = 0;
};

TEST_F(UiGameBoxTest, AClosedGameLinkEndsTheWorldAndExplainsAllButAnOrdinaryEnd) {
    struct Case {
        uint32_t reason;
        std::vector<uint32_t> after;
    } cases[] = {
        {0, {CONTROL_PREGAME}},
        {1, {CONTROL_PREGAME}},
        {5, {CONTROL_PREGAME, CONTROL_ERROR_DISCONNECT}},
        {7, {CONTROL_PREGAME, CONTROL_ERROR_DISCONNECT}},
    };
    for (const Case& c : cases) {
        SetChildren({CONTROL_GAME_VIEW, CONTROL_TRAVEL}, UI_GAME_FLAG_LEAVING | UI_GAME_FLAG_LOG_OUT);
        const uint32_t payload[1] = {c.reason};
        { FrameBroadcastMessage(UI_MSG_GAME_DISCONNECTED, (uintptr_t)payload, 0); }
        EXPECT_EQ(Children(), c.after) << c.reason;
        EXPECT_EQ(UiGameGetFlags(), 0u) << c.reason;
        // Leaving to log out: the pregame starts again from its log-in screen.
        EXPECT_EQ(State(), (uint32_t)UI_STATE_PREGAME_LOGIN) << c.reason;
    }
}

TEST_F(UiGameBoxTest, AJoinResultEndsTheTravelDialogAndShowsItsBox) {
    struct Case {
        uint32_t result;
        uint32_t flags;
        std::vector<uint32_t> after;
    } cases[] = {
        // Joined: the connect dialog stays for the loading screen to replace.
        {0, 0, {CONTROL_PREGAME, CONTROL_MISSION_CONNECT}},
        {1, 0, {CONTROL_PREGAME}},
        // A creation connection keeps its screens on a refused join.
        {1, UI_GAME_FLAG_CREATE_CONNECT, {CONTROL_PREGAME}},
        // The account is refused: its edit screen comes up under the box.
        {106, 0, {CONTROL_ACCOUNT_CREATE, CONTROL_PREGAME, CONTROL_ERROR}},
        {116, 0, {CONTROL_ACCOUNT_CREATE, CONTROL_PREGAME, CONTROL_ERROR}},
        {7, 0, {CONTROL_PREGAME, CONTROL_ERROR_JOIN}},
    };
    for (const Case& c : cases) {
        SetChildren({CONTROL_PREGAME, CONTROL_MISSION_CONNECT, CONTROL_TRAVEL}, c.flags);
        MissionUiJoinInfo info = {c.result, {}, 0};
        { FrameBroadcastMessage(UI_MSG_GAME_JOIN_INFO, (uintptr_t)&info, 0); }
        EXPECT_EQ(Children(), c.after) << c.result;
    }
}

TEST_F(UiGameBoxTest, TheMessageBoxesShowOnlyValidServerText) {
    const char16_t invalid[] = {1, 0};
    struct Case {
        const char* name;
        uint32_t msg;
        bool validText;
        const char16_t* otherText;
        std::vector<uint32_t> after;
    } cases[] = {
        {"mission info", UI_MSG_MISSION_INFO, true, nullptr, {CONTROL_MISSION_INFO}},
        {"mission info without text", UI_MSG_MISSION_INFO, false, nullptr, {}},
        {"mission info, invalid", UI_MSG_MISSION_INFO, false, invalid, {}},
        {"mission info, empty", UI_MSG_MISSION_INFO, false, u"", {}},
        {"party status", UI_MSG_PARTY_STATUS_TEXT, true, nullptr, {CONTROL_PARTY_STATUS}},
        {"party status without text", UI_MSG_PARTY_STATUS_TEXT, false, nullptr, {}},
        {"party status, invalid", UI_MSG_PARTY_STATUS_TEXT, false, invalid, {}},
    };
    for (const Case& c : cases) {
        SetChildren({}, 0);
        TestLogLines log;
        {
            const char16_t* text = c.validText ? TextBuildCoded(1258) : c.otherText;
            if (c.msg == UI_MSG_MISSION_INFO) {
                const char16_t* payload[1] = {text};
                FrameBroadcastMessage(c.msg, (uintptr_t)payload, 0);
            } else {
                PartyCliUiCodeText payload = {3, text};
                FrameBroadcastMessage(c.msg, (uintptr_t)&payload, 0);
            }
        }
        EXPECT_EQ(Children(), c.after) << c.name;
        unsigned dropped = 0;
        for (const std::string& line : log.ReadErrors())
            dropped += line.find("invalid text dropped") != std::string::npos;
        EXPECT_EQ(dropped, (c.otherText && !c.validText) ? 1u : 0u) << c.name;
    }
    // A second text replaces the box.
    {
        const char16_t* payload[1] = {TextBuildCoded(1258)};
        FrameBroadcastMessage(UI_MSG_MISSION_INFO, (uintptr_t)payload, 0);
        FrameBroadcastMessage(UI_MSG_MISSION_INFO, (uintptr_t)payload, 0);
    }
    EXPECT_EQ(Children(), std::vector<uint32_t>{CONTROL_MISSION_INFO});
}

TEST_F(UiGameBoxTest, ATravelToNoMapOfTheGameGoesToMapZeroUnderTheTravelDialog) {
    struct Case {
        UiTravelRecord record;
        uint32_t kind, mapId;
    } cases[] = {
        {UiTravelRecordForMap(5), UI_TRAVEL_MAP, 5},
        {UiTravelRecordForMap(900), UI_TRAVEL_MAP, 0},
        {UiTravelRecordForMap(UI_TRAVEL_NO_MAP), UI_TRAVEL_MAP, 0},
        {UiTravelRecordForDistrict(7, 2, 3, 4), UI_TRAVEL_MAP, 7},
        {UiTravelRecordNone(), UI_TRAVEL_NONE, UI_TRAVEL_NO_MAP},
    };
    for (const Case& c : cases) {
        SetChildren({CONTROL_GAME_VIEW}, 0);
        UiGameTravel(m_game, c.record);
        EXPECT_EQ(UiGameGetLastTravel().kind, c.kind) << c.record.mapId;
        EXPECT_EQ(UiGameGetLastTravel().mapId, c.mapId) << c.record.mapId;
        EXPECT_EQ(Children(), (std::vector<uint32_t>{CONTROL_GAME_VIEW, CONTROL_TRAVEL})) << c.record.mapId;
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(m_game, CONTROL_GAME_VIEW))) << c.record.mapId;

        // Cancelling ends the dialog and gives the screens their input back.
        FrameNotify(FrameGetChild(m_game, CONTROL_TRAVEL), 8, 0, 0);
        EXPECT_EQ(Children(), std::vector<uint32_t>{CONTROL_GAME_VIEW}) << c.record.mapId;
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(m_game, CONTROL_GAME_VIEW))) << c.record.mapId;
    }
    // The district control's request keeps its four words.
    SetChildren({}, 0);
    const int32_t request[4] = {9, -2, 3, 1};
    FrameBroadcastMessage(UI_MSG_TRAVEL_REQUEST, (uintptr_t)request, 0);
    const UiTravelRecord& last = UiGameGetLastTravel();
    EXPECT_EQ(last.mapId, 9u);
    EXPECT_EQ(last.region, -2);
    EXPECT_EQ(last.language, 3);
    EXPECT_EQ(last.district, 1u);

    // A guild's hall by its identifier, and the player's own, each under the travel dialog.
    const uint8_t guild[16] = {1, 2, 3};
    SetChildren({}, 0);
    FrameBroadcastMessage(UI_MSG_TRAVEL_GUILD_HALL, (uintptr_t)guild, 0);
    EXPECT_EQ(UiGameGetLastTravel().kind, (uint32_t)UI_TRAVEL_GUILD_HALL);
    EXPECT_EQ(memcmp(UiGameGetLastTravel().guildId, guild, sizeof(guild)), 0);
    EXPECT_NE(FrameGetChild(m_game, CONTROL_TRAVEL), 0u);
    SetChildren({}, 0);
    FrameBroadcastMessage(UI_MSG_TRAVEL_OWN_GUILD_HALL, 0, 0);
    EXPECT_EQ(UiGameGetLastTravel().kind, (uint32_t)UI_TRAVEL_OWN_GUILD_HALL);
    EXPECT_NE(FrameGetChild(m_game, CONTROL_TRAVEL), 0u);
}

TEST_F(UiGameBoxTest, AFailedJoinsBoxRetriesUnderTheTravelDialogOrReturns) {
    SetChildren({CONTROL_PREGAME, CONTROL_TRAVEL}, 0);
    MissionUiJoinInfo info = {7, {}, 0};
    FrameBroadcastMessage(UI_MSG_GAME_JOIN_INFO, (uintptr_t)&info, 0);
    ASSERT_EQ(Children(), (std::vector<uint32_t>{CONTROL_PREGAME, CONTROL_ERROR_JOIN}));
    FrameNotify(FrameGetChild(m_game, CONTROL_ERROR_JOIN), 8, 0, 0);
    EXPECT_NE(FrameGetChild(m_game, CONTROL_TRAVEL), 0u);
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(m_game, CONTROL_PREGAME)));

    FrameNotify(FrameGetChild(m_game, CONTROL_ERROR_JOIN), 7, 0, 0);
    EXPECT_EQ(Children(), std::vector<uint32_t>{CONTROL_PREGAME});
}

TEST_F(UiGameBoxTest, ThePartyStatusBoxTravelsAgainAndTheConnectDialogCancels) {
    SetChildren({CONTROL_GAME_VIEW}, 0);
    UiGameTravel(m_game, UiTravelRecordForMap(11));
    FrameNotify(FrameGetChild(m_game, CONTROL_TRAVEL), 8, 0, 0);
    PartyCliUiCodeText status = {2, TextBuildCoded(1258)};
    FrameBroadcastMessage(UI_MSG_PARTY_STATUS_TEXT, (uintptr_t)&status, 0);
    ASSERT_NE(FrameGetChild(m_game, CONTROL_PARTY_STATUS), 0u);
    FrameNotify(FrameGetChild(m_game, CONTROL_PARTY_STATUS), DLG_MSG_NOTIFY_BTN6, 0, 0);
    EXPECT_NE(FrameGetChild(m_game, CONTROL_TRAVEL), 0u);
    EXPECT_EQ(UiGameGetLastTravel().mapId, 11u);

    SetChildren({CONTROL_PREGAME, CONTROL_MISSION_CONNECT}, UI_GAME_FLAG_CREATE_CONNECT);
    FrameEnable(FrameGetChild(m_game, CONTROL_PREGAME), false);
    FrameNotify(FrameGetChild(m_game, CONTROL_MISSION_CONNECT), 8, 0, 0);
    EXPECT_EQ(Children(), std::vector<uint32_t>{CONTROL_PREGAME});
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(m_game, CONTROL_PREGAME)));
}

}  // namespace
