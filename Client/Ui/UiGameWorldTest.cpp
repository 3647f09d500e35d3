// The "Game" frame entering and leaving the world over the real map, agent views and device:
// the server's map file is loaded and drawn once, and a closed game link ends the world.

#include "Base/Rtl/File.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Mission/Cli/MsCliGame.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Model/ModelTestFixture.h"

namespace {

// The character and mission clients' slots, there before the fixture's context is made.
const bool g_charSlots = CharTestRegisterModule();

class UiGameWorldTest : public ModelTestFixture {
protected:
    UiGameWorldTest() : ModelTestFixture("UiGameWorldTest") {}
    void SetUp() override {
        ASSERT_TRUE(g_charSlots);
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        IFrameCreateRoot();
        // The pregame's scene needs the preferences, which this world has not.
        IUiGameSetPregameProc(FrameDefProc);
        m_game = FrameCreate(0, 0, 2, UiGameFrameProc, 0, u"Game");
    }
    void TearDown() override {
        IFrameDestroyRoot();
        IFrameReleaseIds();
        IUiGameSetPregameProc(nullptr);
        AgentDestroyAll(true);
        if (MapIsCreated())
            MapDestroy();
        ModelTestFixture::TearDown();
    }
    // The map file of the file id, as the mission client names it; *handled gets the answer.
    void SendMapFile(uint32_t fileId, uint32_t mapId, uint32_t connectFlags, uint32_t* handled) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, fileId);
        MissionUiMapFile file = {path, mapId, 0, 0.5f, -0.5f, 1.0f, connectFlags, handled};
        FrameBroadcastMessage(UI_MSG_MISSION_MAP_FILE, (uintptr_t)&file, 0);
    }

    uint32_t m_game = 0;
};

TEST_F(UiGameWorldTest, TheMapFileBuildsTheWorldAndAClosedLinkEndsIt) {
    for (uint32_t reason : {0u, 1u}) {
        uint32_t handled = 0;
        // A file the archive lacks gives the empty default map, which is still a map.
        SendMapFile(9001, 37, 1, &handled);
        EXPECT_EQ(handled, 1u) << reason;
        ASSERT_TRUE(MapIsCreated()) << reason;
        EXPECT_EQ(MapGetMissionId(), 37) << reason;
        // A refused name leaves the map that stands.
        MissionUiMapFile disk = {u"Other.map", 38, 0, 0, 0, 0, 0, &handled};
        FrameBroadcastMessage(UI_MSG_MISSION_MAP_FILE, (uintptr_t)&disk, 0);
        EXPECT_EQ(handled, 0u) << reason;
        ASSERT_TRUE(MapIsCreated()) << reason;
        EXPECT_EQ(MapGetMissionId(), 37) << reason;

        const uint32_t payload[1] = {reason};
        FrameBroadcastMessage(UI_MSG_GAME_DISCONNECTED, (uintptr_t)payload, 0);
        EXPECT_FALSE(MapIsCreated()) << reason;
        EXPECT_EQ(UiGetState(), (uint32_t)UI_STATE_NONE) << reason;
    }
}

TEST_F(UiGameWorldTest, TheFrameEndsTheWorldWhenItGoes) {
    uint32_t handled = 0;
    SendMapFile(9002, 5, 0, &handled);
    ASSERT_TRUE(MapIsCreated());
    FrameDestroy(m_game);
    EXPECT_FALSE(MapIsCreated());
}

}  // namespace
