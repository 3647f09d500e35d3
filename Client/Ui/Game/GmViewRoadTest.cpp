// The game view against the game stand-in: what its build tells the game server. An observer
// who wants no observer camera asks the server to stop it (message 32 with 0); a player, or an
// observer who keeps it, sends nothing.

#include "Client/Ui/Game/GmView.h"

#include "Client/Char/CharMsg.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Game/GmCam.h"
#include "Client/Ui/Game/GmWalk.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrTestTexts.h"
#include "Engine/Gr/GrDevice.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestGrDevice.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The character, mission and item slots are registered once for the binary; the cinematic
// slot by the walking tests.
const bool s_registered = CharTestRegisterModule() && CharTestRegisterItemSlot() &&
                          (GuildCliRegisterSlot(), PartyCliRegisterSlot(), true);

constexpr unsigned PREF_OBSERVER_CAMERA = 24;
constexpr unsigned MSG_OBSERVER_CAMERA = 32;

// The frame texts of the client's context, which lives as long as the program: loaded once,
// their loader kept to the end.
struct ViewTexts : TestFrameTexts {
    void Load() {
        static bool s_loaded = (LoadTexts(), true);
        (void)s_loaded;
    }
};
ViewTexts& Texts() {
    static ViewTexts* s_texts = new ViewTexts;
    return *s_texts;
}

class GmViewRoadTest : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        TestGrDeviceFixture::SetUp();
        unsigned sendCount, recvCount;
        const MsgSendDef* send = CharMsgGetSendTable(&sendCount);
        const MsgRecvDef* recv = CharMsgGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        ASSERT_TRUE(m_script->Connect());
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        m_script->Run([&] {
            // Whatever an earlier test of the binary left of the mission.
            MissionCliContextReset();
            PrefInit();
            IFrameCreateRoot();
            Texts().Load();
            UiDistrictCountsCreate();
            m_view = FrameCreate(0, GM_VIEW_STYLE, CONTROL_GAME_VIEW, GmViewFrameProc, 0, nullptr);
            FrameSetRect(m_view, Vec2{0, 0}, Vec2{800, 600});
        });
        ASSERT_NE(m_view, 0u);
        ASSERT_TRUE(m_script->NothingSent());
    }
    void TearDown() override {
        m_script->Run([] {
            IFrameDestroyRoot();
            IFrameReleaseIds();
            UiDistrictCountsDestroy();
            GmWalkClearPlayer();
            GmCamReset();
            PrefShutdown();
        });
        m_script.reset();
        TestGrDeviceFixture::TearDown();
    }
    void Build(bool observer, bool keepCamera) {
        m_script->Run([&] {
            PrefSetFlag(PREF_OBSERVER_CAMERA, keepCamera);
            GmViewMapInfo map = {GM_VIEW_MAP_GAME, 101, 2, 3, 0, 0, 2, observer, false};
            GmViewBuildFor(m_view, 0, map);
        });
    }

    std::unique_ptr<GameMsgScript> m_script;
    uint32_t m_view = 0;
};

TEST_F(GmViewRoadTest, AnObserverWithoutTheObserverCameraStopsIt) {
    Build(true, false);
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(MSG_OBSERVER_CAMERA, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 0u);
    EXPECT_TRUE(m_script->NothingSent());
}

TEST_F(GmViewRoadTest, APlayerOrAnObserverKeepingTheCameraSendsNothing) {
    Build(false, false);
    EXPECT_TRUE(m_script->NothingSent());
    Build(true, true);
    EXPECT_TRUE(m_script->NothingSent());
}

}  // namespace
