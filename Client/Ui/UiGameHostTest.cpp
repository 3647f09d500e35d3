// The "Game" frame hosting its real pregame: started at log-in, shown again at character
// selection or log-in as the session ends, the pregame's requests (play, account text,
// creation connection, store) carried out, and the store giving the pregame back.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Ui/Account/ActCreate.h"
#include "Client/Ui/Account/ActEdit.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/Pregame/UiPregame.h"
#include "Client/Ui/Store/StoreFrame.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcCharList.h"
#include "Tests/Support/TestCharEntry.h"
#include "Tests/Support/TestLogLines.h"

#include <string.h>
#include <string>
#include <vector>

namespace {

bool Logged(TestLogLines& log, const std::string& text) {
    for (const std::string& line : log.ReadErrors())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

class UiGameHostTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        // The preference setters stamp their changes with the context's clock.
        if (PropGetSlot(PROP_SLOT_TIME) && !((TimeContext*)PropGetSlot(PROP_SLOT_TIME))->realTime)
            TimeSetRealTime(1, TimeGetSystemMs());
        IMissionCliReset();
        // An account with a character: its selection screen stays up instead of opening creation.
        GcCharListClear();
        TestCharEntry zed;
        zed.name = u"Zed";
        TestCharEntryAdd(zed);
        FrameDestroy(m_parent);
        m_game = FrameCreate(0, 0, 2, UiGameFrameProc, 0, u"Game");
    }
    void TearDown() override {
        IMissionCliReset();
        GcCharListClear();
        UiDialogFixture::TearDown();
    }
    uint32_t Pregame() { return FrameGetChild(m_game, CONTROL_PREGAME); }
    uint32_t PregameChild(uint32_t code) { return FrameGetChild(Pregame(), code); }
    void FromPregame(uint32_t code, const void* data) { FrameNotify(Pregame(), code, (uintptr_t)data, 0); }
    bool Exists(uint32_t code) {
        uint32_t child = FrameGetChild(m_game, code);
        return child && !FrameIsDestroying(child);
    }

    uint32_t m_game = 0;
};

TEST_F(UiGameHostTest, ThePregameStartsAtLogInAndComesBackAsTheSessionEnds) {
    ASSERT_NE(Pregame(), 0u);
    UiPregameView view{};
    EXPECT_TRUE(UiPregameGetView(&view));
    EXPECT_EQ(UiGetState(), (uint32_t)UI_STATE_PREGAME_LOGIN);

    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t state;
    } cases[] = {
        // Leaving for character selection keeps the account: its screen comes back.
        {"to character selection", UI_GAME_FLAG_LEAVING, UI_STATE_PREGAME_CHAR_SELECT},
        {"logging out", UI_GAME_FLAG_LEAVING | UI_GAME_FLAG_LOG_OUT, UI_STATE_PREGAME_LOGIN},
        {"creation connection", UI_GAME_FLAG_CREATE_CONNECT, UI_STATE_PREGAME_LOGIN},
    };
    for (const Case& c : cases) {
        FrameCreate(m_game, 0, CONTROL_GAME_VIEW, nullptr, 0, nullptr);
        IUiGameSetFlags(c.flags);
        const uint32_t payload[1] = {0};
        FrameBroadcastMessage(UI_MSG_GAME_DISCONNECTED, (uintptr_t)payload, 0);
        EXPECT_FALSE(Exists(CONTROL_GAME_VIEW)) << c.name;
        EXPECT_TRUE(Exists(CONTROL_PREGAME)) << c.name;
        EXPECT_EQ(UiGetState(), c.state) << c.name;
        EXPECT_EQ(IUiGameGetPendingDownloadMode(), 1u) << c.name;
    }
}

TEST_F(UiGameHostTest, TheSelectionsAccountTextNamesTheAccount) {
    FromPregame(UI_PREGAME_NOTIFY_ACCOUNT_TEXT, u"bryn@example.com");
    EXPECT_EQ(std::u16string(MissionCliGetText()), u"bryn@example.com");
    FromPregame(UI_PREGAME_NOTIFY_ACCOUNT_TEXT, nullptr);
    EXPECT_EQ(std::u16string(MissionCliGetText()), u"bryn@example.com");
}

TEST_F(UiGameHostTest, PlayingACharacterGivesItToTheMissionClientAndTravels) {
    UiGamePlayRecord play = {};
    for (uint8_t i = 0; i < 16; ++i)
        play.gameKey[i] = (uint8_t)(0xa0 + i);
    // A name filling all its units has no terminator of its own.
    for (unsigned i = 0; i < UI_GAME_PLAY_NAME_CHARS; ++i)
        play.name[i] = u'a' + (char16_t)i;
    play.summaryBytes = 0xFFFFFFFF;  // more than the record holds: only its bytes are read
    memset(play.summary, 0xEE, sizeof(play.summary));
    play.status = UI_ENTER_STATUS_PLAY;
    FromPregame(UI_PREGAME_NOTIFY_PLAY, &play);
    EXPECT_EQ(memcmp(MissionCliGetGameKey(), play.gameKey, 16), 0);
    // Read no further than the record's 20 units; the mission client keeps 19 and its end.
    EXPECT_EQ(std::u16string(MissionCliGetCharacterName()), u"abcdefghijklmnopqrs");
    EXPECT_TRUE(Exists(CONTROL_TRAVEL));
    // The summary did not read: the first map.
    EXPECT_EQ(UiGameGetLastTravel().kind, (uint32_t)UI_TRAVEL_MAP);
    EXPECT_EQ(UiGameGetLastTravel().mapId, 0u);
    EXPECT_FALSE(FrameIsEnabled(Pregame()));

    TestLogLines log;
    FrameDestroy(FrameGetChild(m_game, CONTROL_TRAVEL));
    FromPregame(UI_PREGAME_NOTIFY_PLAY, nullptr);
    EXPECT_TRUE(Logged(log, "Play without a character record ignored"));
    EXPECT_FALSE(Exists(CONTROL_TRAVEL));
}

TEST_F(UiGameHostTest, AReturnRightAfterLogInGoesNowhere) {
    FrameBroadcastMessage(UI_MSG_TRAVEL_RETURN, 0, 0);
    EXPECT_FALSE(Exists(CONTROL_TRAVEL));
}

TEST_F(UiGameHostTest, ACreationRequestConnectsUnderTheConnectDialog) {
    const uint32_t record[4] = {1, 2, 3, 4};
    struct Case {
        const void* data;
        uint32_t flags;
    } cases[] = {
        {record, UI_GAME_FLAG_CREATE_CONNECT | UI_GAME_FLAG_CREATE_RECORD},
        {nullptr, UI_GAME_FLAG_CREATE_CONNECT},
    };
    for (const Case& c : cases) {
        IUiGameSetFlags(UI_GAME_FLAG_CREATE_RECORD);
        FromPregame(UI_PREGAME_NOTIFY_CREATE, c.data);
        EXPECT_TRUE(Exists(CONTROL_MISSION_CONNECT));
        EXPECT_EQ(UiGameGetFlags(), c.flags);
        EXPECT_FALSE(FrameIsEnabled(Pregame()));
        // Cancelled: the pregame takes input again.
        FrameNotify(FrameGetChild(m_game, CONTROL_MISSION_CONNECT), 8, 0, 0);
        EXPECT_FALSE(Exists(CONTROL_MISSION_CONNECT));
        EXPECT_TRUE(FrameIsEnabled(Pregame()));
    }
}

TEST_F(UiGameHostTest, TheStoreOpensOverThePregameAndGivesItBackWhenItCloses) {
    // Back from the world, still logged in: character selection.
    FrameCreate(m_game, 0, CONTROL_GAME_VIEW, nullptr, 0, nullptr);
    IUiGameSetFlags(UI_GAME_FLAG_LEAVING);
    const uint32_t payload[1] = {0};
    FrameBroadcastMessage(UI_MSG_GAME_DISCONNECTED, (uintptr_t)payload, 0);
    uint32_t select = PregameChild(UI_PREGAME_CHILD_CHAR_SELECT);
    ASSERT_NE(select, 0u);
    FrameContentTick(1);  // the selection fades in
    ASSERT_TRUE(FrameIsVisible(select));

    const StoreCreateParam request = {0, 5, 1};
    FromPregame(UI_PREGAME_NOTIFY_STORE, &request);
    uint32_t store = FrameGetChild(m_game, CONTROL_STORE);
    ASSERT_NE(store, 0u);
    EXPECT_EQ(IStoreFrameGetShowPromotion(store), 1u);
    EXPECT_EQ(UiGetState(), (uint32_t)UI_STATE_STORE);
    EXPECT_FALSE(FrameIsVisible(select));
    EXPECT_EQ(IUiGameGetPendingDownloadMode(), 2u);

    // A second request while it is open keeps the one store.
    TestLogLines log;
    FromPregame(UI_PREGAME_NOTIFY_STORE, &request);
    EXPECT_EQ(FrameGetChild(m_game, CONTROL_STORE), store);
    EXPECT_TRUE(Logged(log, "Store requested while it is open"));

    FrameNotify(store, FRAME_NOTIFY_EX, 0, 0);
    EXPECT_TRUE(FrameIsVisible(select));
    EXPECT_EQ(IUiGameGetPendingDownloadMode(), 1u);
    FrameDestroy(store);
    EXPECT_EQ(UiGetState(), (uint32_t)UI_STATE_PREGAME_CHAR_SELECT);
}

TEST_F(UiGameHostTest, TheAccountScreensOpenOverTheHiddenPregameAndGiveItBack) {
    FrameCreate(m_game, 0, CONTROL_GAME_VIEW, nullptr, 0, nullptr);
    IUiGameSetFlags(UI_GAME_FLAG_LEAVING);
    const uint32_t payload[1] = {0};
    FrameBroadcastMessage(UI_MSG_GAME_DISCONNECTED, (uintptr_t)payload, 0);
    uint32_t select = PregameChild(UI_PREGAME_CHILD_CHAR_SELECT);
    ASSERT_NE(select, 0u);
    FrameContentTick(1);
    ASSERT_TRUE(FrameIsVisible(select));

    struct Case {
        const char* name;
        uint32_t notify, child, style, page;
    } cases[] = {
        {"creation", UI_PREGAME_NOTIFY_LOGIN, CONTROL_ACCOUNT_LOGIN, 0, ACT_CREATE_CHILD_LOGIN},
        {"creation, new", UI_PREGAME_NOTIFY_LOGIN_NEW, CONTROL_ACCOUNT_LOGIN, 0x8000, ACT_CREATE_CHILD_LOGIN},
        {"edit", UI_PREGAME_NOTIFY_ACCOUNT_EDIT, CONTROL_ACCOUNT_CREATE, 0, ACT_EDIT_CHILD_TYPE_EXPLAIN},
        {"password reset", UI_PREGAME_NOTIFY_ACCOUNT_RESET, CONTROL_ACCOUNT_CREATE, ACT_EDIT_STYLE_RESET,
         ACT_EDIT_CHILD_PASSWORD_RESET},
    };
    for (const Case& c : cases) {
        FromPregame(c.notify, nullptr);
        uint32_t screen = FrameGetChild(m_game, c.child);
        ASSERT_NE(screen, 0u) << c.name;
        EXPECT_EQ(FrameTestStyles(screen, 0xffffffff), c.style) << c.name;
        EXPECT_NE(FrameGetChild(screen, c.page), 0u) << c.name;
        EXPECT_FALSE(FrameIsVisible(select)) << c.name;
        if (c.child == CONTROL_ACCOUNT_CREATE) {
            EXPECT_EQ(UiGetState(), (uint32_t)UI_STATE_ACCOUNT) << c.name;
        }
        // A second request while it is open keeps the one screen.
        TestLogLines log;
        FromPregame(c.notify, nullptr);
        EXPECT_EQ(FrameGetChild(m_game, c.child), screen) << c.name;
        EXPECT_TRUE(Logged(log, "requested while it is open")) << c.name;
        FrameNotify(screen, 7, 0, 0);
        EXPECT_TRUE(FrameIsVisible(select)) << c.name;
        FrameDestroy(screen);
        EXPECT_EQ(UiGetState(), (uint32_t)UI_STATE_PREGAME_CHAR_SELECT) << c.name;
    }
}

}  // namespace
