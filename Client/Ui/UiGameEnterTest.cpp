// Entering the world from the screens: where the travel goes for a map, a guild hall, the
// reset-map switch and the character's stored summary, which comes from the server and so
// may name no map of the game; and what the screens and the friends hear first.

#include "Client/Friend/FriendApi.h"
#include "Client/Mission/Cli/MsCliSummary.h"
#include "Client/Param/Param.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrMessage.h"

#include <string.h>
#include <vector>

namespace {

std::vector<uint32_t> s_screenChanges;

void OnScreenChange(void*, uint32_t, uintptr_t param, uintptr_t) {
    s_screenChanges.push_back(((const uint32_t*)param)[0]);
}

class UiGameEnterTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        UseRealClock();
        FrameDestroy(m_parent);
        m_game = FrameCreate(0, 0, 2, UiGameFrameProc, 0, u"Game");
        FrameRegisterMessage(UI_MSG_SCREEN_CHANGE, OnScreenChange, nullptr);
        s_screenChanges.clear();
    }
    void TearDown() override {
        FrameUnregisterMessage(UI_MSG_SCREEN_CHANGE, OnScreenChange, nullptr);
        UiDialogFixture::TearDown();
    }
    static std::vector<uint8_t> Stored(uint32_t mapId, uint32_t keyWord) {
        CharSummary s = {};
        s.stateValue = 1;
        s.mapId = mapId;
        s.guildKey[2] = keyWord;
        TArray<uint8_t> stored;
        CharSummaryWrite(s, &stored);
        return std::vector<uint8_t>(stored.Ptr(), stored.Ptr() + stored.Count());
    }

    uint32_t m_game = 0;
};

TEST_F(UiGameEnterTest, TheTravelGoesWhereTheChoiceOrTheSummarySays) {
    const uint8_t guild[16] = {0, 0, 0, 0, 9};
    const std::vector<uint8_t> atMap = Stored(248, 0);
    const std::vector<uint8_t> inHall = Stored(248, 0x55);
    const std::vector<uint8_t> farMap = Stored(5000, 0);
    const std::vector<uint8_t> garbage = {0xff, 0xff, 0xff, 0xff, 1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* name;
        uint32_t mapId;
        const uint8_t* guildId;
        bool resetMap;
        const std::vector<uint8_t>* summary;
        uint32_t kind;
        uint32_t travelMap;
        uint32_t hallWord;  // the guild id's word 2 (bytes 8 to 11) of a hall travel
    } cases[] = {
        {"a map chosen", 12, nullptr, false, &atMap, UI_TRAVEL_MAP, 12, 0},
        {"a guild hall chosen", UI_TRAVEL_NO_MAP, guild, false, &atMap, UI_TRAVEL_GUILD_HALL, UI_TRAVEL_NO_MAP, 0},
        {"the reset-map switch", UI_TRAVEL_NO_MAP, nullptr, true, &atMap, UI_TRAVEL_MAP, 0, 0},
        {"the summary's map", UI_TRAVEL_NO_MAP, nullptr, false, &atMap, UI_TRAVEL_MAP, 248, 0},
        {"the summary's guild hall", UI_TRAVEL_NO_MAP, nullptr, false, &inHall, UI_TRAVEL_GUILD_HALL,
         UI_TRAVEL_NO_MAP, 0x55},
        {"a summary naming no map of the game", UI_TRAVEL_NO_MAP, nullptr, false, &farMap, UI_TRAVEL_MAP, 0, 0},
        {"a summary that is none", UI_TRAVEL_NO_MAP, nullptr, false, &garbage, UI_TRAVEL_MAP, 0, 0},
        {"no character", UI_TRAVEL_NO_MAP, nullptr, false, nullptr, UI_TRAVEL_MAP, 0, 0},
    };
    for (const Case& c : cases) {
        FrameDestroyChildren(m_game);
        ParamSetFlag(PARAM_RESETMAP, c.resetMap ? 1 : 0);
        UiGameEnterWorld(m_game, c.mapId, c.guildId, UI_ENTER_STATUS_PLAY, c.summary ? (unsigned)c.summary->size() : 0,
                         c.summary ? c.summary->data() : nullptr);
        const UiTravelRecord& last = UiGameGetLastTravel();
        EXPECT_EQ(last.kind, c.kind) << c.name;
        EXPECT_EQ(last.mapId, c.travelMap) << c.name;
        if (c.kind == UI_TRAVEL_MAP) {
            EXPECT_EQ(last.district, 0u) << c.name;
        }
        uint32_t hallWord;
        memcpy(&hallWord, last.guildId + 8, 4);
        EXPECT_EQ(hallWord, c.hallWord) << c.name;
        if (c.guildId) {
            EXPECT_EQ(memcmp(last.guildId, c.guildId, 16), 0) << c.name;
        }
        // Under the travel dialog.
        EXPECT_NE(FrameGetChild(m_game, CONTROL_TRAVEL), 0u) << c.name;
    }
}

TEST_F(UiGameEnterTest, TheScreensAndTheFriendsHearFirst) {
    struct Case {
        uint32_t status;
        uint32_t friendStatus;
    } cases[] = {{UI_ENTER_STATUS_PLAY, 1}, {2, 2}, {0, 0}};
    for (const Case& c : cases) {
        s_screenChanges.clear();
        UiGameEnterWorld(m_game, 12, nullptr, c.status, 0, nullptr);
        EXPECT_EQ(s_screenChanges, std::vector<uint32_t>{1}) << c.status;
        EXPECT_EQ(FriendGetPlayerStatus(), c.friendStatus) << c.status;
    }
}

}  // namespace
