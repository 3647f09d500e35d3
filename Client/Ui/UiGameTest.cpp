// The "Game" frame's screen switching without a screen: the UI state read off which children
// exist, the world-leaving flags and the loading screen replacing the screens.

#include "Base/Rtl/File.h"
#include "Client/Mission/Cli/MsCliGame.h"
#include "Client/Pref/PrTestContext.h"
#include "Client/Ui/Loading/LdFrame.h"
#include "Client/Ui/Loading/LdTestTexts.h"
#include "Client/Ui/Game/CharCreate/CharCreate.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Map/Map.h"
#include "Tests/Support/TestLogLines.h"

#include <algorithm>
#include <vector>

namespace {

// Answers the state query as a pregame frame in the given state would.
static uint32_t s_pregameState = UI_STATE_PREGAME_CHAR_SELECT;
static unsigned s_pregameCreateModel;
uint32_t PregameStandInProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == UI_PREGAME_MSG_CREATE_MODEL)
        ++s_pregameCreateModel;
    if (hdr.msgId == UI_PREGAME_MSG_GET_STATE) {
        *(uint32_t*)lparam = s_pregameState;
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

class UiGameTest : public prtest::PrefFixture {
protected:
    void SetUp() override {
        PrefFixture::SetUp();
        Run([this] {
            // The loading screen's texts.
            m_texts.Load();
            IFrameCreateRoot();
            // The pregame's scene needs an interactive context, which this world has not.
            IUiGameSetPregameProc(PregameStandInProc);
            IUiGameSetCharCreateProc(FrameDefProc);
            m_game = FrameCreate(0, 0, 2, UiGameFrameProc, 0, u"Game");
        });
    }
    void TearDown() override {
        Run([] {
            IFrameDestroyRoot();
            IFrameReleaseIds();
            IUiGameSetPregameProc(nullptr);
            IUiGameSetCharCreateProc(nullptr);
        });
        PrefFixture::TearDown();
    }
    void SetChildren(const std::vector<uint32_t>& codes, uint32_t flags) {
        Run([&] {
            FrameDestroyChildren(m_game);
            IUiGameSetFlags(flags);
            for (uint32_t code : codes)
                FrameCreate(m_game, 0, code, code == CONTROL_PREGAME ? PregameStandInProc : nullptr, 0, nullptr);
        });
    }
    uint32_t State() {
        uint32_t state = 0;
        Run([&] { state = UiGetState(); });
        return state;
    }

    // The codes of the children present.
    std::vector<uint32_t> Children() {
        std::vector<uint32_t> codes;
        Run([&] {
            for (uint32_t code = 0; code < CONTROLS_GAME; ++code)
                if (FrameGetChild(m_game, code))
                    codes.push_back(code);
        });
        return codes;
    }

    uint32_t m_game = 0;
    LdTestTexts m_texts;
};

TEST_F(UiGameTest, TheStateIsReadOffTheChildrenInTheirOrder) {
    struct Case {
        const char* name;
        std::vector<uint32_t> children;
        uint32_t flags;
        uint32_t state;
    } cases[] = {
        {"none", {}, 0, UI_STATE_NONE},
        {"loading screen and view", {CONTROL_LOADING, CONTROL_GAME_VIEW}, 0, UI_STATE_GAME},
        {"view while leaving", {CONTROL_GAME_VIEW}, UI_GAME_FLAG_LEAVING, UI_STATE_GAME_LEAVING},
        {"loading while leaving", {CONTROL_LOADING}, UI_GAME_FLAG_LEAVING, UI_STATE_LOADING},
        {"creation and pregame", {CONTROL_CHAR_CREATE, CONTROL_PREGAME}, 0, UI_STATE_CHAR_CREATE},
        {"store over the view", {CONTROL_STORE, CONTROL_GAME_VIEW}, 0, UI_STATE_STORE},
        {"account with loading", {CONTROL_ACCOUNT_CREATE, CONTROL_LOADING}, 0, UI_STATE_LOADING},
        {"account over the pregame", {CONTROL_ACCOUNT_CREATE, CONTROL_PREGAME}, 0, UI_STATE_ACCOUNT},
        {"pregame answers", {CONTROL_PREGAME}, 0, UI_STATE_PREGAME_CHAR_SELECT},
        {"log-in frame alone", {CONTROL_ACCOUNT_LOGIN}, 0, UI_STATE_NONE},
    };
    for (const Case& c : cases) {
        SetChildren(c.children, c.flags);
        EXPECT_EQ(State(), c.state) << c.name;
    }
}

TEST_F(UiGameTest, NoGameFrameIsNoState) {
    Run([this] { FrameDestroy(m_game); });
    EXPECT_EQ(State(), (uint32_t)UI_STATE_NONE);
}

TEST_F(UiGameTest, LeavingTheWorldSetsTheLeavingAndLogOutBits) {
    struct Case {
        uint32_t before;
        uint32_t leave[2];
        uint32_t after;
    } cases[] = {
        {0, {1, 1}, UI_GAME_FLAG_LEAVING},
        {UI_GAME_FLAG_LOG_OUT, {1, 1}, UI_GAME_FLAG_LEAVING},
        {0, {1, 0}, UI_GAME_FLAG_LEAVING | UI_GAME_FLAG_LOG_OUT},
        {UI_GAME_FLAG_CREATE_CONNECT, {1, 0}, UI_GAME_FLAG_CREATE_CONNECT | UI_GAME_FLAG_LEAVING | UI_GAME_FLAG_LOG_OUT},
        {0, {0, 0}, 0},
        {UI_GAME_FLAG_LOG_OUT, {0, 1}, UI_GAME_FLAG_LOG_OUT},
    };
    for (const Case& c : cases) {
        SetChildren({CONTROL_GAME_VIEW}, c.before);
        uint32_t flags = 0;
        Run([&] {
            FrameBroadcastMessage(UI_MSG_GAME_LEAVE, (uintptr_t)c.leave, 0);
            flags = UiGameGetFlags();
        });
        EXPECT_EQ(flags, c.after) << c.before << " {" << c.leave[0] << ", " << c.leave[1] << "}";
        EXPECT_EQ(State(), (c.after & UI_GAME_FLAG_LEAVING) ? (uint32_t)UI_STATE_GAME_LEAVING : (uint32_t)UI_STATE_GAME);
    }
}

TEST_F(UiGameTest, TheLoadingInformationReplacesTheScreensUnlessACreationConnectionIsMade) {
    const uint32_t words[3] = {7, 8, 9};
    // A connection for character creation keeps its screens.
    SetChildren({CONTROL_PREGAME, CONTROL_MISSION_CONNECT}, UI_GAME_FLAG_CREATE_CONNECT);
    Run([&] { FrameBroadcastMessage(UI_MSG_GAME_LOADING_INFO, (uintptr_t)words, 0); });
    bool loading = true;
    Run([&] {
        EXPECT_NE(FrameGetChild(m_game, CONTROL_PREGAME), 0u);
        EXPECT_EQ(FrameGetChild(m_game, CONTROL_LOADING), 0u);
        LdFrameInfo info;
        loading = LdFrameGetInfo(&info);
    });
    EXPECT_FALSE(loading);

    SetChildren({CONTROL_GAME_VIEW, CONTROL_MISSION_CONNECT}, UI_GAME_FLAG_LEAVING | UI_GAME_FLAG_LOG_OUT);
    Run([&] { FrameBroadcastMessage(UI_MSG_GAME_LOADING_INFO, (uintptr_t)words, 0); });
    Run([&] {
        EXPECT_EQ(FrameGetChild(m_game, CONTROL_GAME_VIEW), 0u);
        EXPECT_EQ(FrameGetChild(m_game, CONTROL_MISSION_CONNECT), 0u);
        EXPECT_NE(FrameGetChild(m_game, CONTROL_LOADING), 0u);
        EXPECT_EQ(UiGameGetFlags(), 0u);
        LdFrameInfo info = {};
        ASSERT_TRUE(LdFrameGetInfo(&info));
        EXPECT_EQ(info.mapId, 7u);
        EXPECT_EQ(info.trackFlag, 9u);
    });
    EXPECT_EQ(State(), (uint32_t)UI_STATE_LOADING);
    // The fade-out leaves the faded screen in place: only the next screens replace it.
    Run([&] { FrameSendMessage(FrameGetChild(m_game, CONTROL_LOADING), LD_FRAME_MSG_FADE_OUT, 0, 0); });
    EXPECT_EQ(State(), (uint32_t)UI_STATE_LOADING);
    SetChildren({CONTROL_GAME_VIEW}, 0);
    EXPECT_EQ(State(), (uint32_t)UI_STATE_GAME);
}

TEST_F(UiGameTest, AMapFileNamedOutsideTheArchiveIsRefusedAsAFailedLoad) {
    struct Case {
        const char* name;
        const char16_t* path;
    } cases[] = {
        {"no name", nullptr},
        {"a disk file", u"Missing.map"},
        {"a rooted path", u"/tmp/x.map"},
        {"empty", u""},
    };
    for (const Case& c : cases) {
        SetChildren({CONTROL_LOADING}, 0);
        TestLogLines log;
        uint32_t handled = 7;
        MissionUiMapFile file = {c.path, 12, 0, 1, 2, 0.5f, 1, &handled};
        bool created = true;
        Run([&] {
            FrameBroadcastMessage(UI_MSG_MISSION_MAP_FILE, (uintptr_t)&file, 0);
            created = MapIsCreated();
        });
        EXPECT_EQ(handled, 0u) << c.name;
        EXPECT_FALSE(created) << c.name;
        EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{"Map file refused: the name is not a file of the archive"})
            << c.name;
        // The loading screen stays up.
        EXPECT_EQ(State(), (uint32_t)UI_STATE_LOADING) << c.name;
    }
}

TEST_F(UiGameTest, TheMissionUnloadEndsTheConnectDialogAndStartsOnlyAnExpectedCreation) {
    struct Case {
        const char* name;
        std::vector<uint32_t> children;
        uint32_t flags;
        uint32_t pregameState;
        unsigned createModel;
        size_t errors;
    } cases[] = {
        {"no creation", {CONTROL_PREGAME, CONTROL_MISSION_CONNECT}, 0, UI_STATE_PREGAME_CHAR_CREATE_PREPARE, 0, 0},
        {"creation", {CONTROL_PREGAME, CONTROL_MISSION_CONNECT}, UI_GAME_FLAG_CREATE_CONNECT,
         UI_STATE_PREGAME_CHAR_CREATE_PREPARE, 1, 0},
        {"pregame elsewhere", {CONTROL_PREGAME, CONTROL_MISSION_CONNECT}, UI_GAME_FLAG_CREATE_CONNECT,
         UI_STATE_PREGAME_CHAR_SELECT, 0, 1},
        {"creation screen up", {CONTROL_PREGAME, CONTROL_CHAR_CREATE, CONTROL_MISSION_CONNECT},
         UI_GAME_FLAG_CREATE_CONNECT, UI_STATE_PREGAME_CHAR_CREATE_PREPARE, 0, 1},
        {"no pregame", {CONTROL_MISSION_CONNECT}, UI_GAME_FLAG_CREATE_CONNECT, UI_STATE_PREGAME_CHAR_CREATE_PREPARE, 0,
         1},
    };
    for (const Case& c : cases) {
        SetChildren(c.children, c.flags);
        s_pregameState = c.pregameState;
        s_pregameCreateModel = 0;
        TestLogLines log;
        Run([&] { FrameBroadcastMessage(UI_MSG_MISSION_UNLOAD, 0, 0); });
        std::vector<uint32_t> children = Children();
        EXPECT_EQ(std::count(children.begin(), children.end(), CONTROL_MISSION_CONNECT), 0) << c.name;
        EXPECT_EQ(s_pregameCreateModel, c.createModel) << c.name;
        // An expected creation brings its screen up after the creation model.
        EXPECT_EQ(std::count(children.begin(), children.end(), CONTROL_CHAR_CREATE),
                  c.createModel || (c.flags && std::count(c.children.begin(), c.children.end(), CONTROL_CHAR_CREATE)))
            << c.name;
        EXPECT_EQ(log.ReadErrors().size(), c.errors) << c.name;
    }
    s_pregameState = UI_STATE_PREGAME_CHAR_SELECT;
}

TEST_F(UiGameTest, TheDownloadModeFollowsTheScreenOneFrameLaterAndAMapFileEndsTheWait) {
    const uint32_t words[3] = {7, 8, 9};
    SetChildren({}, 0);
    unsigned pending[4] = {};
    Run([&] {
        FrameBroadcastMessage(UI_MSG_GAME_LOADING_INFO, (uintptr_t)words, 0);
        pending[0] = IUiGameGetPendingDownloadMode();
        IFrameBroadcast(FRAME_MSG_FRAME_TIME, 0, 0);
        pending[1] = IUiGameGetPendingDownloadMode();
        IFrameBroadcast(FRAME_MSG_FRAME_TIME, 0, 0);
        pending[2] = IUiGameGetPendingDownloadMode();
        FrameBroadcastMessage(UI_MSG_GAME_LOADING_INFO, (uintptr_t)words, 0);
        MissionUiMapFile file = {u"Missing.map", 1, 0, 0, 0, 0, 0, nullptr};
        FrameBroadcastMessage(UI_MSG_MISSION_MAP_FILE, (uintptr_t)&file, 0);
        pending[3] = IUiGameGetPendingDownloadMode();
    });
    EXPECT_EQ(pending[0], 3u);
    EXPECT_EQ(pending[1], 3u);
    EXPECT_EQ(pending[2], 0u);
    EXPECT_EQ(pending[3], 0u);
}

// The creation screen cancelled ends the creation connection.
TEST_F(UiGameTest, TheCreationScreenCancelledEndsTheCreationConnection) {
    SetChildren({CONTROL_PREGAME, CONTROL_CHAR_CREATE}, UI_GAME_FLAG_CREATE_CONNECT | UI_GAME_FLAG_CREATE_RECORD);
    uint32_t flags = 0;
    Run([&] {
        FrameNotify(FrameGetChild(m_game, CONTROL_CHAR_CREATE), 8, 0, 0);
        flags = UiGameGetFlags();
    });
    EXPECT_EQ(flags & UI_GAME_FLAG_CREATE_CONNECT, 0u);
}

}  // namespace
