// The orbit, free, spot and observer cameras and the cinematic camera's refused angles, over
// the agent views of the default map (level ground at z -100).

#include "Client/Ui/Game/GmCamSpecial.h"

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliMarker.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Cinematic/Cli/CiCliScript.h"
#include "Client/Comm/CommCli.h"
#include "Client/Ui/Game/GmCam.h"
#include "Client/Ui/Game/GmCamCinematic.h"
#include "Client/Ui/Game/GmCamFollow.h"
#include "Client/Ui/Game/GmCamState.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Tests/Support/TestCineScript.h"

#include <gtest/gtest.h>
#include <math.h>

namespace {

constexpr float PI = 3.14159265358979f;

class GmCamSpecialTest : public AvTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AvTestWorld::SetUp());
        GmCamReset();
        GmCamClearFirstPerson();
        GmCamFreeResetKeys();
        GmCamSetFov(75);
        GmCamSetRotationSpeed(1);
        // The one camera outlives tests: the rig starts from its start values each time.
        GmCamState* s = GmCamGetState();
        s->pitchMode = 1;
        s->flags = 0;
        s->pitch = s->height = 0;
        s->distance = s->wantedDist = s->persistentDist = 400;
        s->wantedPitch = s->persistentPitch = 0.224f;
        s->maxDist = s->curveMaxDist = 900;
        s->minDist = s->curveMinDist = 25;
        s->wantedYaw = s->persistentYaw = CAM_UNSET;
        for (float& t : s->timers)
            t = CAM_UNSET;
        s->timers[CAM_TIMER_RESET] = 0;
        FrameRegisterMessage(UI_MSG_CHAT_MESSAGE, OnChat, this);
        m_log.Read();
    }
    void TearDown() override {
        FrameUnregisterMessage(UI_MSG_CHAT_MESSAGE, OnChat, this);
        GmCamReset();
        GmCamFreeResetKeys();
        // The markers are the character client's, which its context's reset clears.
        CharCliMarkersClear();
        AvTestWorld::TearDown();
    }
    static void OnChat(void* self, uint32_t, uintptr_t, uintptr_t) { ++((GmCamSpecialTest*)self)->m_chatLines; }
    static void Char(uint32_t agent, float x, float y) {
        CreateAgent(agent, x, y, Vec2{1, 0});
        AvCreateCharView(agent, 0x20000001);
        ASSERT_TRUE(AvValidate(agent));
        // A foe, as the observer's agent search asks for (the character client tells no
        // allegiance here).
        static_cast<CCharView*>(AvGetCharView(agent))->m_allegiance = 3;
    }
    static void Update(float dt) {
        float position[3], target[3], fov;
        GmCamUpdate(dt, position, target, &fov);
    }
    // Seconds of frames of dt each.
    static void Run(float seconds, float dt = 0.02f) {
        for (float t = 0; t < seconds - dt / 2; t += dt)
            Update(dt);
    }
    static void Key(uint32_t code, bool down) {
        bool handled = false;
        if (down)
            GmCamFreeKeyDown(code, &handled);
        else
            GmCamFreeKeyUp(code, &handled);
        EXPECT_TRUE(handled) << code;
    }

    unsigned m_chatLines = 0;
};

TEST_F(GmCamSpecialTest, TheOrbitSpinsUntilTheFirstDragOrZoomAndSinksOnDeath) {
    Char(5, 100, 100);
    GmCamSetAgent(5);
    Run(1);
    GmCamSetModeRequest(CAM_REQUEST_ORBIT, 1);
    ASSERT_TRUE(dynamic_cast<CCamOrbit*>(GmCamGetController()));
    GmCamState* s = GmCamGetState();
    EXPECT_EQ(s->wantedDist, 700);
    EXPECT_EQ(s->minDist, 150);
    EXPECT_EQ(s->pitchMode, 0u);
    EXPECT_FALSE(s->flags & CAM_FLAG_PERSIST);
    // 0.04 radians a second, either way.
    float before = s->wantedYaw;
    Run(1);
    EXPECT_NEAR(fabsf(s->wantedYaw - before), 0.04f, 1e-3f);
    // The height goal: above the feet while alive.
    Run(3);
    EXPECT_NEAR(s->wantedHeight, -0.92f * AvGetHeight(5), 1e-3f);
    // A zoom stops the spin for good.
    GmCamZoom(1);
    before = s->wantedYaw;
    Run(2);
    EXPECT_EQ(s->wantedYaw, before);
    EXPECT_EQ(s->pitchMode, 1u) << "input takes the pitch off the curve";
    // Dead: the height falls to 0 at 100 a second at most.
    AvCharSetStatus(5, CHAR_STATUS_DEAD);
    AvTick(0.016f);  // the view shows what its effect queue holds
    float height = s->wantedHeight;
    Update(0.1f);
    EXPECT_NEAR(s->wantedHeight, fminf(height + 10, 0), 1e-3f);
    Run(3);
    EXPECT_EQ(s->wantedHeight, 0);
    GmCamSetModeRequest(CAM_REQUEST_ORBIT, 0);
    EXPECT_EQ(s->minDist, 25) << "detached";
}

TEST_F(GmCamSpecialTest, TheFreeCameraAcceleratesBrakesAndScalesWithKey7) {
    Char(5, 100, 100);
    GmCamSetAgent(5);
    Run(1);
    GmCamSetModeRequest(CAM_REQUEST_FREE, 1);
    CCamFree* free = dynamic_cast<CCamFree*>(GmCamGetController());
    ASSERT_TRUE(free);
    GmCamState* s = GmCamGetState();
    EXPECT_TRUE(s->flags & CAM_FLAG_NO_SIGHT_CLIP);
    EXPECT_TRUE(s->flags & CAM_FLAG_NO_GROUND);
    EXPECT_TRUE(s->flags & CAM_FLAG_PERSIST);
    EXPECT_EQ(MapGetCurrent()->terrain->update.levelBudget, 5000u) << "the middle terrain budget";
    // Forward held: 50 to 5000 in (5000 - 50) / 1750 = 2.83 s.
    Key(0x57, true);
    Run(2.7f);
    EXPECT_LT(free->moveSpeed, 5000);
    Run(0.2f);
    EXPECT_EQ(free->moveSpeed, 5000);
    // Released: back to 50 in (5000 - 50) / 3500 = 1.41 s.
    Key(0x57, false);
    Run(1.3f);
    EXPECT_GT(free->moveSpeed, 50);
    Run(0.2f);
    EXPECT_EQ(free->moveSpeed, 50);
    // Key 7 once: limits and rates times 0.75.
    Key(7, true);
    Key(7, false);
    EXPECT_FLOAT_EQ(GmCamFreeGetZoom(), 0.75f);
    Update(0.02f);
    EXPECT_FLOAT_EQ(free->moveSpeed, 37.5f);
    Key(0x53, true);
    Run(3);
    EXPECT_FLOAT_EQ(free->moveSpeed, 3750);
    Key(0x53, false);
    // Backward and forward exclude each other: the last pressed wins.
    Key(0x57, true);
    Key(0x53, true);
    Vec3 at = free->position;
    Vec3 eye = s->eye.current, target = s->target.current;
    Update(0.02f);
    float along = (free->position.x - at.x) * (target.x - eye.x) + (free->position.y - at.y) * (target.y - eye.y) +
                  (free->position.z - at.z) * (target.z - eye.z);
    EXPECT_LT(along, 0) << "moving backward";
    Key(0x57, false);
    Key(0x53, false);
    // The camera's field of view is its own 75 degrees.
    Run(1);
    EXPECT_NEAR(s->fov.target, 1.3089970f, 1e-5f);
    GmCamSetModeRequest(CAM_REQUEST_FREE, 0);
    EXPECT_FALSE(s->flags & (CAM_FLAG_NO_SIGHT_CLIP | CAM_FLAG_NO_GROUND));
    EXPECT_EQ(MapGetCurrent()->terrain->update.levelBudget, 3000u);
    // Keys that are not the camera's are left to others.
    bool handled = true;
    GmCamFreeKeyDown(0x58, &handled);
    EXPECT_FALSE(handled);
}

TEST_F(GmCamSpecialTest, AFreeCameraMadeBeforeAnyViewStartsAtTheAgent) {
    Char(5, 100, 100);
    GmCamSetModeRequest(CAM_REQUEST_FREE, 1);
    GmCamSetAgent(5);
    ASSERT_FALSE(GmCamGetState()->eye.current.x != CAM_UNSET) << "no view yet";
    float position[3] = {}, target[3] = {}, fov = 0;
    for (int frame = 0; frame < 10; ++frame)
        GmCamUpdate(0.05f, position, target, &fov);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(isfinite(position[i])) << i;
        EXPECT_TRUE(isfinite(target[i])) << i;
    }
    EXPECT_NEAR(target[0], 100, 50);
}

TEST_F(GmCamSpecialTest, TheFreeCamerasPrintKeyShowsOneLinePerPress) {
    Char(5, 100, 100);
    GmCamSetAgent(5);
    GmCamSetModeRequest(CAM_REQUEST_FREE, 1);
    Key(0, true);
    Run(1);
    EXPECT_EQ(m_chatLines, 1u);
    Key(0, false);
    Update(0.02f);
    Key(0, true);
    Run(0.5f);
    Key(0, false);
    EXPECT_EQ(m_chatLines, 2u);
}

TEST_F(GmCamSpecialTest, ASpotViewOfAMarkerLooks100AboveTheGround) {
    CharCliOnCompassMarker(9, 400, -300, 0, 1, 0, 0, u"");
    CharCliMarker known;
    ASSERT_TRUE(CharCliMarkerGet(9, &known));
    GmCamSetModeRequest(CAM_REQUEST_SPOT, 1);
    GmCamSetMarker(9);
    CCamSpot* spot = dynamic_cast<CCamSpot*>(GmCamGetController());
    ASSERT_TRUE(spot);
    EXPECT_EQ(spot->point.target.x, 400);
    EXPECT_EQ(spot->point.target.y, -300);
    EXPECT_NEAR(spot->point.target.z, -200, 1e-3f) << "ground at -100";
    GmCamState* s = GmCamGetState();
    EXPECT_EQ(s->minDist, 150);
    EXPECT_EQ(s->maxDist, 1400);
    Run(4);
    EXPECT_NEAR(s->target.current.x, 400, 1);
    EXPECT_NEAR(s->target.current.y, -300, 1);
    // A marker nobody knows: no controller, the view stays, a log line.
    m_log.Read();
    GmCamSetMarker(77);
    EXPECT_EQ(GmCamGetController(), nullptr);
    EXPECT_FALSE(m_log.Read().empty());
    float position[3] = {7, 7, 7}, target[3] = {7, 7, 7}, fov = 7;
    GmCamUpdate(0.1f, position, target, &fov);
    EXPECT_EQ(fov, 7);
    GmCamSetModeRequest(CAM_REQUEST_OBSERVER, 1);
    EXPECT_EQ(GmCamGetController(), nullptr);
}

TEST_F(GmCamSpecialTest, TheObserverTurnsInStepsOnlyTowardAFarGroup) {
    Char(5, 0, 0);
    GmCamSetAgent(5);
    Run(1);
    GmCamSetModeRequest(CAM_REQUEST_OBSERVER, 1);
    ASSERT_TRUE(dynamic_cast<CCamObserver*>(GmCamGetController()));
    GmCamState* s = GmCamGetState();
    EXPECT_EQ(s->minDist, 500);
    EXPECT_EQ(s->maxDist, 2250);
    Run(3);
    float settled = s->wantedYaw;
    // The other group within 1000 units: the view holds.
    Char(6, 800, 200);
    Run(2);
    EXPECT_NEAR(GmCamWrapAngle(s->wantedYaw - settled), 0, 0.02f);
    // Beyond 1000: toward a point 600 toward it, the direction rounded to 45 degrees (the
    // group lies 10 degrees off +x, so the look point is on +x).
    AgentDestroyAll(true);
    AvShutdown();
    AvInit();
    Char(5, 0, 0);
    GmCamSetAgent(5);
    GmCamSetModeRequest(CAM_REQUEST_OBSERVER, 1);
    Char(6, 1500 * cosf(0.1745f), 1500 * sinf(0.1745f));
    Run(10);
    Vec3 e = s->eye.current;
    float towardLook = atan2f(0 - e.y, 600 - e.x);
    EXPECT_NEAR(GmCamWrapAngle(s->wantedYaw - towardLook), 0, 0.05f);
    // Camera input: left alone for 2 s.
    float yaw = s->wantedYaw + 1;
    s->wantedYaw = yaw;
    GmCamInput(CAM_INPUT_ROTATE, Vec2{0, 0});
    yaw = s->wantedYaw;
    Run(1.9f);
    EXPECT_NEAR(s->wantedYaw, yaw, 1e-4f) << "untouched for 2 s after input";
    Run(6);
    EXPECT_GT(fabsf(GmCamWrapAngle(s->wantedYaw - yaw)), 0.5f) << "weighted back in by 7 s";
}

TEST_F(GmCamSpecialTest, ACinematicAngleOfZeroNeverLeavesTheViewWithoutOne) {
    TestCineScript bytes;
    bytes.Point(1, 100, 200, -50).Angle(1, 0, 300, 30, 20, 1).Fov(1, 0, 0, 1).LookAtPoint(1, 0, 1, 1);
    CinematicCliContext* context = ICinematicCliGetContext();
    context->script = new CinematicScript(bytes.Data(), bytes.Size());
    context->script->Start();
    context->script->StartTrack(1);
    GmCamSetModeRequest(CAM_REQUEST_CINEMATIC, 1);
    ASSERT_TRUE(dynamic_cast<CCamCinematic*>(GmCamGetController()));
    for (int frame = 0; frame < 5; ++frame) {
        float position[3], target[3], fov = 7;
        GmCamUpdate(0.05f, position, target, &fov);
        EXPECT_TRUE(isfinite(fov) && fov > 0 && fov < PI) << frame << ": " << fov;
    }
    context->script->SetEnding();
    Update(0.05f);
    EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_CINEMATIC), 0u);
}

}  // namespace
