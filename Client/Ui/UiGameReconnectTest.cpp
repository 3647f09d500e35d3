// The "Game" frame's reconnect question: asked after a lost link or a refused join only when
// the stored reconnect record is the current game, and after a log-in when it is the account
// character's; its answers keep or drop the record, and a record gone stale meanwhile ends in
// the failed reconnect's error box. Also the map's skill icons loaded ahead, which needs the
// same interactive context.

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Time.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliGame.h"
#include "Client/Mission/Cli/MsCliGameReconnect.h"
#include "Client/Ui/Game/Skill/SkillIconCache.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiReconnect.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrRelation.h"
#include "Net/Cli/GcApi.h"
#include "Tests/Support/TestDataArchive.h"

#include <string.h>
#include <vector>

namespace {

const bool s_registered = (MissionCliRegisterSlot(), GuildCliRegisterSlot(), true);

const uint8_t KEY[16] = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f, 0x10};
const uint8_t OTHER_KEY[16] = {0x21};

class UiGameReconnectTest : public UiDialogFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        ASSERT_TRUE(m_data.Create("UiGameReconnect"));
        UiDialogFixture::SetUp();
        // The record's age is read off the context's clock, which no event loop sets here.
        TimeSetRealTime(ExeTimeGetSystemTime(), 0);
        FrameDestroy(m_parent);
        m_game = FrameCreate(0, 0, 2, UiGameFrameProc, 0, u"Game");
        MissionCliSetGameKey(KEY);
    }
    void TearDown() override {
        UiDialogFixture::TearDown();
        m_data.Close();
    }
    // A record of a lost session of the game whose key is given, minutesAgo old.
    void Store(const uint8_t key[16], uint32_t minutesAgo = 0) {
        MissionReconnectRecord r = {};
        r.build = RtlGetBuildId();
        r.gameType = 6;
        r.mapId = 30;
        r.regionFlag = 1;
        r.address.family = 2;
        r.replyValue = 99;
        memcpy(r.gameKey, key, 16);
        r.minutes = TimeGetMinutes() - minutesAgo;
        uint8_t bytes[MISSION_RECONNECT_BYTES];
        MissionReconnectEncode(r, bytes);
        HFile file = FileOpenId(MISSION_RECONNECT_FILE_ID, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, bytes, sizeof(bytes)));
        HandleClose(file);
    }
    // Read through the file API, which sees what the archive holds before it is flushed.
    static bool Stored() {
        HFile file = FileOpenId(MISSION_RECONNECT_FILE_ID, FILE_OPEN_READ, nullptr);
        if (!file)
            return false;
        uint32_t bytes = 0;
        void* data = FileReadAll(file, &bytes);
        if (data)
            FileReleaseData(file, data);
        HandleClose(file);
        return bytes != 0;
    }
    void SetChildren(const std::vector<uint32_t>& codes) {
        FrameDestroyChildren(m_game);
        IUiGameSetFlags(0);
        for (uint32_t code : codes)
            FrameCreate(m_game, 0, code, nullptr, 0, nullptr);
    }
    std::vector<uint32_t> Children() {
        std::vector<uint32_t> codes;
        for (uint32_t code = 0; code < CONTROLS_GAME; ++code)
            if (uint32_t child = FrameGetChild(m_game, code))
                if (!FrameIsDestroying(child))
                    codes.push_back(code);
        return codes;
    }
    // Whether the question holds Yes behind its countdown.
    bool CountsDown(uint32_t code) {
        uint32_t dialog = FrameGetChild(m_game, code);
        return dialog && FrameGetChild(dialog, UI_RECONNECT_CHILD_TIMER) != 0;
    }
    void Answer(uint32_t code, uint32_t notify) { FrameNotify(FrameGetChild(m_game, code), notify, 0, 0); }

    TestDataArchive m_data;
    uint32_t m_game = 0;
};

TEST_F(UiGameReconnectTest, ALostLinkAsksOnlyForTheCurrentGame) {
    enum class Record { NONE, CURRENT, OTHER, STALE };
    struct Case {
        const char* name;
        uint32_t reason;
        Record record;
        std::vector<uint32_t> after;
    } cases[] = {
        {"lost, current game", 7, Record::CURRENT, {CONTROL_NOTICE}},
        {"lost, another character's game", 7, Record::OTHER, {CONTROL_PREGAME, CONTROL_ERROR_DISCONNECT}},
        {"lost, record eleven minutes old", 7, Record::STALE, {CONTROL_PREGAME, CONTROL_ERROR_DISCONNECT}},
        {"lost, no record", 7, Record::NONE, {CONTROL_PREGAME, CONTROL_ERROR_DISCONNECT}},
        {"another reason, current game", 5, Record::CURRENT, {CONTROL_PREGAME, CONTROL_ERROR_DISCONNECT}},
        {"closed, current game", 1, Record::CURRENT, {CONTROL_PREGAME}},
    };
    for (const Case& c : cases) {
        MissionCliForgetReconnect();
        if (c.record != Record::NONE)
            Store(c.record == Record::OTHER ? OTHER_KEY : KEY, c.record == Record::STALE ? 11 : 0);
        SetChildren({CONTROL_GAME_VIEW});
        const uint32_t payload[1] = {c.reason};
        FrameBroadcastMessage(UI_MSG_GAME_DISCONNECTED, (uintptr_t)payload, 0);
        EXPECT_EQ(Children(), c.after) << c.name;
        EXPECT_FALSE(CountsDown(CONTROL_NOTICE)) << c.name;
        // The link's end leaves the record to the answer.
        EXPECT_EQ(Stored(), c.record != Record::NONE) << c.name;
    }
}

TEST_F(UiGameReconnectTest, ARefusedJoinOfARunningGameAsksWithTheCountdown) {
    struct Case {
        uint32_t result;
        bool record;
        std::vector<uint32_t> after;
        bool kept;
    } cases[] = {
        {5, true, {CONTROL_PREGAME, CONTROL_NOTICE}, true},
        {187, true, {CONTROL_PREGAME, CONTROL_NOTICE}, true},
        // Without a record for this game the join's own box shows and any record goes.
        {5, false, {CONTROL_PREGAME, CONTROL_ERROR_JOIN}, false},
        {7, true, {CONTROL_PREGAME, CONTROL_ERROR_JOIN}, false},
        {1, true, {CONTROL_PREGAME}, false},
        // Joined: the record is the new session's to keep.
        {0, true, {CONTROL_PREGAME, CONTROL_MISSION_CONNECT}, true},
    };
    for (const Case& c : cases) {
        MissionCliForgetReconnect();
        if (c.record)
            Store(KEY);
        SetChildren({CONTROL_PREGAME, CONTROL_MISSION_CONNECT, CONTROL_TRAVEL});
        MissionUiJoinInfo info = {c.result, {}, 0};
        FrameBroadcastMessage(UI_MSG_GAME_JOIN_INFO, (uintptr_t)&info, 0);
        EXPECT_EQ(Children(), c.after) << c.result;
        EXPECT_EQ(CountsDown(CONTROL_NOTICE), !c.after.empty() && c.after.back() == CONTROL_NOTICE) << c.result;
        EXPECT_EQ(Stored(), c.kept) << c.result;
    }
}

TEST_F(UiGameReconnectTest, TheAnswersKeepOrDropTheRecord) {
    struct Case {
        const char* name;
        uint32_t notify;
        bool staleMeanwhile;
        std::vector<uint32_t> after;
        bool kept;
    } cases[] = {
        // No: back to the pregame, the record gone.
        {"no", 8, false, {CONTROL_PREGAME}, false},
        // Yes: the mission client connects from the record; the loading screen comes next.
        {"yes", 7, false, {}, true},
        // Yes, but the record aged past ten minutes while the question stood.
        {"yes, stale", 7, true, {CONTROL_PREGAME, CONTROL_ERROR_DISCONNECT}, true},
    };
    for (const Case& c : cases) {
        Store(KEY);
        SetChildren({CONTROL_GAME_VIEW});
        const uint32_t payload[1] = {7};
        FrameBroadcastMessage(UI_MSG_GAME_DISCONNECTED, (uintptr_t)payload, 0);
        ASSERT_EQ(Children(), std::vector<uint32_t>{CONTROL_NOTICE}) << c.name;
        if (c.staleMeanwhile)
            Store(KEY, 11);
        Answer(CONTROL_NOTICE, c.notify);
        EXPECT_EQ(Children(), c.after) << c.name;
        EXPECT_EQ(Stored(), c.kept) << c.name;
    }
}

TEST_F(UiGameReconnectTest, ALogInOffersTheCharactersGame) {
    // Only the game of the character that logged in.
    Store(KEY);
    SetChildren({});
    UiGameOfferReconnect(m_game, OTHER_KEY);
    EXPECT_EQ(Children(), std::vector<uint32_t>{});
    UiGameOfferReconnect(m_game, KEY);
    EXPECT_EQ(Children(), std::vector<uint32_t>{CONTROL_NOTICE_2});
    EXPECT_FALSE(CountsDown(CONTROL_NOTICE_2));

    // No: the question goes with the record, the screens stay.
    Answer(CONTROL_NOTICE_2, 8);
    EXPECT_EQ(Children(), std::vector<uint32_t>{});
    EXPECT_FALSE(Stored());

    // Yes with a record gone stale: the failed reconnect's box.
    Store(KEY);
    UiGameOfferReconnect(m_game, KEY);
    Store(KEY, 11);
    Answer(CONTROL_NOTICE_2, 7);
    EXPECT_EQ(Children(), std::vector<uint32_t>{CONTROL_ERROR_DISCONNECT});

    // Yes with a valid record: the question goes and the connect starts.
    SetChildren({});
    Store(KEY);
    UiGameOfferReconnect(m_game, KEY);
    Answer(CONTROL_NOTICE_2, 7);
    EXPECT_EQ(Children(), std::vector<uint32_t>{});
    EXPECT_TRUE(Stored());
}

// The skill icons a game map's manifest names are in the cache before any bar asks.
TEST_F(UiGameReconnectTest, TheMapsSkillIconsArePreloaded) {
    unsigned before = SkillIconCacheCount();
    const uint32_t files[] = {0x5001, 0x5002, 0x5001};
    const uintptr_t list[2] = {3, (uintptr_t)files};
    FrameBroadcastMessage(UI_MSG_GAME_MAP_LIST, (uintptr_t)list, 0);
    EXPECT_EQ(SkillIconCacheCount(), before + 2);
    const uintptr_t empty[2] = {0, 0};
    FrameBroadcastMessage(UI_MSG_GAME_MAP_LIST, (uintptr_t)empty, 0);
    EXPECT_EQ(SkillIconCacheCount(), before + 2);
}

}  // namespace
