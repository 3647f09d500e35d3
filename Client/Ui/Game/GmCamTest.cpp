#include "Client/Ui/Game/GmCam.h"

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Cinematic/Cli/CiCliScript.h"
#include "Client/Char/Cli/CharCliAgent.h"
#include "Client/Char/Cli/CharCliControlled.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Ui/Game/GmCamFollow.h"
#include "Client/Ui/Game/GmCamState.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Tests/Support/TestCineScript.h"

#include <gtest/gtest.h>
#include <math.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// The cinematic client's slot, there before the fixture's context is made.
inline const bool g_camCinematicSlot = (CinematicCliRegisterSlot(), true);

namespace {

constexpr float PI = 3.14159265358979f;

// The camera over the agent views of the default map (level ground at z -100).
class GmCamTest : public AvTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AvTestWorld::SetUp());
        GmCamReset();
        GmCamClearFirstPerson();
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
        s->wantedYaw = CAM_UNSET;
        for (float& t : s->timers)
            t = CAM_UNSET;
        s->timers[CAM_TIMER_RESET] = 0;
        m_log.Read();
    }
    void TearDown() override {
        GmCamReset();
        IMapSetStandIn(nullptr);
        AvTestWorld::TearDown();
    }
    static void Char(uint32_t agent, float x, float y, Vec2 facing = {1, 0}) {
        CreateAgent(agent, x, y, facing);
        AvCreateCharView(agent, 0x20000001);
        ASSERT_TRUE(AvValidate(agent));
    }
    // Holds the rig's angles and distance (pitch mode 2 leaves them alone) and keeps the
    // map out, so the eye lands exactly distance behind the target.
    static void Hold(float distance, float yaw = 0, float pitch = 0) {
        GmCamState* s = GmCamGetState();
        s->pitchMode = 2;
        s->yaw = yaw;
        s->pitch = pitch;
        s->distance = distance;
        s->height = 0;
        s->flags |= CAM_FLAG_NO_SIGHT_CLIP | CAM_FLAG_NO_GROUND;
    }
    struct Out {
        float position[3] = {7, 7, 7}, target[3] = {7, 7, 7}, fov = 7;
    };
    static Out Update(float dt = 1) {
        Out out;
        GmCamUpdate(dt, out.position, out.target, &out.fov);
        return out;
    }
    static float MaxAlpha(uint32_t agent) { return ManagerFindAgent(agent)->m_maxAlpha; }
    static Vec3 Position(uint32_t agent) {
        float p[3];
        AvGetPosition(p, agent);
        return {p[0], p[1], p[2]};
    }
};

TEST_F(GmCamTest, TheModeIsTheFirstRequestInOrder) {
    struct Case {
        std::vector<unsigned> on;
        uint32_t mode;
    } cases[] = {
        {{}, CAM_MODE_FOLLOW},
        {{CAM_REQUEST_FREE, CAM_REQUEST_OBSERVER}, CAM_MODE_FREE},
        {{CAM_REQUEST_OBSERVER, CAM_REQUEST_SPOT}, CAM_MODE_OBSERVER},
        {{CAM_REQUEST_SPOT, CAM_REQUEST_CINEMATIC}, CAM_MODE_SPOT},
        {{CAM_REQUEST_CINEMATIC, CAM_REQUEST_ORBIT}, CAM_MODE_CINEMATIC},
        {{CAM_REQUEST_ORBIT, CAM_REQUEST_PARTNER}, CAM_MODE_ORBIT},
        {{CAM_REQUEST_PARTNER, CAM_REQUEST_MOUSE}, CAM_MODE_PARTNER},
        {{CAM_REQUEST_MOUSE, CAM_REQUEST_JOYSTICK}, CAM_MODE_MOUSE},
        {{CAM_REQUEST_JOYSTICK, CAM_REQUEST_WALK}, CAM_MODE_JOYSTICK},
        {{CAM_REQUEST_WALK}, CAM_MODE_WALK},
        // Mouse look and the outpost request are kept but choose nothing.
        {{CAM_REQUEST_MOUSE_LOOK, CAM_REQUEST_OUTPOST}, CAM_MODE_FOLLOW},
    };
    for (const Case& c : cases) {
        GmCamReset();
        for (unsigned r : c.on)
            GmCamSetModeRequest(r, 1);
        EXPECT_EQ(GmCamGetMode(), c.mode) << c.on.size() << " requests from " << (c.on.empty() ? 99 : c.on[0]);
        for (unsigned r : c.on)
            EXPECT_EQ(GmCamGetModeRequest(r), 1u);
    }
    // Clearing the free camera's request falls through to the observer's at once.
    GmCamReset();
    GmCamSetModeRequest(CAM_REQUEST_FREE, 1);
    GmCamSetModeRequest(CAM_REQUEST_OBSERVER, 1);
    GmCamSetModeRequest(CAM_REQUEST_FREE, 0);
    EXPECT_EQ(GmCamGetMode(), CAM_MODE_OBSERVER);
    EXPECT_DEATH(GmCamSetModeRequest(CAM_REQUESTS, 1), "mode < arrsize\\(s_mode\\)");
}

TEST_F(GmCamTest, ControllersFollowTheModeAndTheAgent) {
    Char(5, 100, 100);
    struct Case {
        unsigned request;  // 99: none
        uint32_t agent;
        bool controller;
        bool follow;
    } cases[] = {
        {99, 0, true, true},                      // no agent: a follow camera that cannot aim
        {99, 5, true, true},
        {CAM_REQUEST_WALK, 5, true, false},
        {CAM_REQUEST_WALK, 0, true, true},        // without a valid agent: follow
        {CAM_REQUEST_ORBIT, 5, true, false},
        {CAM_REQUEST_ORBIT, 0, true, true},       // orbiting needs an agent: follow
        {CAM_REQUEST_FREE, 0, true, false},       // always, though it cannot aim without one
        {CAM_REQUEST_SPOT, 5, true, false},
        {CAM_REQUEST_SPOT, 0, false, false},      // neither agent nor marker: the view stays
        {CAM_REQUEST_OBSERVER, 5, true, false},
        {CAM_REQUEST_CINEMATIC, 0, true, false},  // the script needs no agent
    };
    for (const Case& c : cases) {
        GmCamReset();
        EXPECT_EQ(GmCamGetController(), nullptr);
        if (c.request != 99)
            GmCamSetModeRequest(c.request, 1);
        GmCamSetAgent(c.agent);
        CCamController* controller = GmCamGetController();
        EXPECT_EQ(controller != nullptr, c.controller) << c.request << " " << c.agent;
        EXPECT_EQ(dynamic_cast<CCamFollow*>(controller) != nullptr, c.follow) << c.request << " " << c.agent;
    }
    // The followed agent going away rebuilds without it.
    GmCamReset();
    GmCamSetModeRequest(CAM_REQUEST_WALK, 1);
    GmCamSetAgent(5);
    ASSERT_TRUE(dynamic_cast<CCamWalk*>(GmCamGetController()));
    GmCamOnAgentRemoved(6);
    EXPECT_EQ(GmCamGetAgent(), 5u);
    GmCamOnAgentRemoved(5);
    EXPECT_EQ(GmCamGetAgent(), 0u);
    EXPECT_TRUE(dynamic_cast<CCamFollow*>(GmCamGetController()));
}

TEST_F(GmCamTest, AfterAResetNothingIsWrittenAndAVerticalViewAnswersTheLastOne) {
    Char(5, 100, 100);
    GmCamSetAgent(5);
    GmCamSetModeRequest(CAM_REQUEST_WALK, 1);
    GmCamReset();
    EXPECT_EQ(GmCamGetController(), nullptr);
    EXPECT_EQ(GmCamGetAgent(), 0u);
    EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_WALK), 0u);
    Out out = Update();
    EXPECT_EQ(out.position[0], 7);
    EXPECT_EQ(out.target[2], 7);
    EXPECT_EQ(out.fov, 7);

    struct Case {
        GmCamView set;  // fov 0: nothing set, the reset's unset points
        float position[3], target[3];
    } cases[] = {
        {{{0, 0, 0}, {0, 0, 0}, 0}, {1, 1, 1}, {0, 0, 0}},
        {{{10, 20, -100}, {40, 60, -50}, 1}, {10, 20, -100}, {40, 60, -50}},
        {{{5, 5, -300}, {5, 5, 0}, 1}, {10, 20, -100}, {40, 60, -50}},  // straight down
        {{{-3, 5, -300}, {5, 5, 0}, 1}, {-3, 5, -300}, {5, 5, 0}},
    };
    for (const Case& c : cases) {
        if (c.set.fov != 0)
            GmCamSetView(c.set);
        float position[3], target[3], fov, vector[3];
        GmCamGetView(position, target, &fov);
        GmCamGetViewVector(vector, false);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(position[i], c.position[i]) << i;
            EXPECT_EQ(target[i], c.target[i]) << i;
            EXPECT_EQ(vector[i], c.target[i] - c.position[i]) << i;
        }
    }
}

TEST_F(GmCamTest, TheFollowedAgentFadesAsTheEyeComesClose) {
    Char(5, 100, 100);
    AvSetCameraAgent(5);
    GmCamSetAgent(5);
    struct Case {
        float distance;
        uint32_t faded;
        uint8_t alpha;
    } cases[] = {
        {60, 5, 128},  // round(0.5 x 255)
        {50, 5, 0},
        {63, 5, 204},
        {70, 0, 255},
        {55, 5, 0},
    };
    for (const Case& c : cases) {
        Hold(c.distance);
        Out out = Update();
        float dx = out.target[0] - out.position[0];
        ASSERT_FLOAT_EQ(dx, c.distance);
        uint8_t alpha = 0;
        EXPECT_EQ(GmCamGetFadedAgent(&alpha), c.faded) << c.distance;
        EXPECT_EQ(alpha, c.alpha) << c.distance;
        EXPECT_EQ(MaxAlpha(5), c.alpha) << c.distance;
    }
    // While the raised view's buff is on, the fade stays where it was.
    GmCamAddBuff(GmCamBuffRecord{CAM_SKILL_RAISED_VIEW, 0, 41});
    Hold(70);
    Update();
    uint8_t alpha = 1;
    EXPECT_EQ(GmCamGetFadedAgent(&alpha), 5u);
    EXPECT_EQ(alpha, 0);
    GmCamRemoveBuff(41);
    GmCamRemoveBuff(41);  // unknown now: nothing
    Update();
    EXPECT_EQ(GmCamGetFadedAgent(&alpha), 0u);
    EXPECT_EQ(MaxAlpha(5), 255);
}

TEST_F(GmCamTest, TheEyeInsideTurnsTheControlledCharacterByItselfAndAResetShowsItAgain) {
    Char(5, 100, 100);
    AvSetCameraAgent(5);
    GmCamSetAgent(5);
    // The controlled character's own record, as the character client makes it.
    auto record = std::make_unique<CharCliAgent>(5, 0x30000001);
    record->m_flags |= FLAG_CONTROLLED;
    ICharCliGetContext()->playerControlledChar = record.get();
    struct Case {
        float distance;
        bool inside;
    } cases[] = {{60, false}, {50, true}, {58, false}, {40, true}, {90, false}};
    for (const Case& c : cases) {
        Hold(c.distance);
        Update();
        EXPECT_EQ((record->m_flags & CHAR_AGENT_FLAG_AUTO_FACE) != 0, c.inside) << c.distance;
    }
    // A reset while the agent is faded gives it back its opacity.
    Hold(50);
    Update();
    ASSERT_EQ(MaxAlpha(5), 0);
    GmCamReset();
    EXPECT_EQ(MaxAlpha(5), 255);
    EXPECT_EQ(record->m_flags & CHAR_AGENT_FLAG_AUTO_FACE, 0u);
    EXPECT_EQ(GmCamGetFadedAgent(nullptr), 0u);
}

TEST_F(GmCamTest, TheControlledCharactersFacingIsStoredOnlyWhileItLives) {
    CreateAgent(5, 100, 100);
    EXPECT_EQ(CharCliGetControlledFacing().x, 0);  // no controlled character
    CharCliSetControlledFacing(Vec2{1, 0});
    EXPECT_FALSE(CharCliControlledWatchedRecent());
    auto record = std::make_unique<CharCliAgent>(5, 0x30000001);
    record->m_flags |= FLAG_CONTROLLED;
    ICharCliGetContext()->playerControlledChar = record.get();
    struct Case {
        uint32_t status;
        Vec2 facing, stored;
    } cases[] = {
        {0, {0, 1}, {0, 1}},
        {CHAR_STATUS_DEAD, {1, 0}, {0, 1}},
        {0, {-0.6f, 0.8f}, {-0.6f, 0.8f}},
    };
    for (const Case& c : cases) {
        record->m_status = c.status;
        CharCliSetControlledFacing(c.facing);
        EXPECT_EQ(CharCliGetControlledFacing().x, c.stored.x) << c.status;
        EXPECT_EQ(CharCliGetControlledFacing().y, c.stored.y) << c.status;
    }
    // A watched point stays recent for 2500 ms of the agent model's time.
    auto step = [](uint32_t ms) {
        AgentContext* context = IAgentGetContext();
        context->world[WORLD_SYNC].timerQueue.Advance(ms, &context->notifyQueue);
    };
    step(10);
    record->m_watchedTime = AgentGetTime();
    ASSERT_NE(record->m_watchedTime, 0u);
    EXPECT_TRUE(CharCliControlledWatchedRecent());
    step(2499);
    EXPECT_TRUE(CharCliControlledWatchedRecent());
    step(1);
    EXPECT_FALSE(CharCliControlledWatchedRecent());
}

TEST_F(GmCamTest, ShakesMoveEyeAndTargetTogetherForTheirTimeAndBrokenOnesAreRefused) {
    Char(5, 100, 100);
    GmCamSetAgent(5);
    m_log.Read();
    GmCamState* s = GmCamGetState();
    auto offset = [&](const Out& out) {
        float d = 0;
        d = fmaxf(d, fabsf(out.target[0] - s->target.current.x));
        d = fmaxf(d, fabsf(out.target[1] - s->target.current.y));
        d = fmaxf(d, fabsf(out.target[2] - s->target.current.z));
        return d;
    };
    struct Case {
        bool smooth;
        float amplitude, period, seconds;
        bool refused;
    } cases[] = {
        {false, 10, 1, 0.5f, false},
        {true, 10, 0.25f, 0.5f, false},
        {true, 10, 1e-30f, 0.5f, false},  // a step a frame at most three times over
        {false, NAN, 1, 0.5f, true},
        {false, 10, 1, INFINITY, true},
        {true, 10, 0, 0.5f, true},
        {true, 10, -1, 0.5f, true},
        {true, 10, NAN, 0.5f, true},
    };
    for (const Case& c : cases) {
        Hold(200);
        Update(1);  // any earlier shake runs out
        Update(1);
        if (c.smooth)
            GmCamShakeSmooth(c.amplitude, c.period, c.seconds);
        else
            GmCamShake(c.amplitude, c.seconds);
        std::vector<std::string> errors = m_log.ReadErrors();
        EXPECT_EQ(errors.size(), c.refused ? 1u : 0u) << c.amplitude << " " << c.period << " "
                                                       << (errors.empty() ? "" : errors[0]);
        bool moved = false;
        for (int frame = 0; frame < 4; ++frame) {
            Out out = Update(0.1f);
            EXPECT_FLOAT_EQ(out.target[0] - out.position[0], 200);  // together
            EXPECT_LE(offset(out), c.refused ? 0 : c.amplitude) << c.period;
            moved = moved || offset(out) > 0;
        }
        EXPECT_EQ(moved, !c.refused) << c.amplitude << " " << c.period;
        Update(1);
        Out still = Update(1);
        EXPECT_EQ(offset(still), 0) << c.period;
    }
}

TEST_F(GmCamTest, TheLookAtAgentNamedTwiceIsCleared) {
    Char(5, 100, 100);
    Char(6, 300, 100);
    GmCamSetAgent(5);
    struct Case {
        uint32_t named, expected;
    } cases[] = {
        {6, 6}, {6, 0}, {6, 6}, {0, 0}, {5, 0}, {6, 6}, {5, 0},
    };
    for (const Case& c : cases) {
        GmCamSetLookAtAgent(c.named);
        EXPECT_EQ(GmCamGetLookAtAgent(), c.expected) << c.named;
        EXPECT_EQ(static_cast<CCamFollow*>(GmCamGetController())->lookAtAgent, c.expected);
    }
    // The follow camera turns toward it at tension 3.
    GmCamSetLookAtAgent(6);
    Update(0.1f);
    GmCamState* s = GmCamGetState();
    EXPECT_NEAR(s->wantedYaw, 0, 1e-5);  // from (100, 100) to (300, 100)
    EXPECT_EQ(s->tension, 3);
}

TEST_F(GmCamTest, SettingsRefuseWhatWouldBreakTheView) {
    struct Speed {
        float factor, stored;
    } speeds[] = {{0, 0.001f}, {-5, 0.001f}, {0.001f, 0.001f}, {0.5f, 0.5f}, {2, 2}};
    for (const Speed& s : speeds) {
        GmCamSetRotationSpeed(s.factor);
        EXPECT_EQ(GmCamGetRotationSpeed(), s.stored) << s.factor;
    }
    struct Fov {
        float degrees, stored;
        bool logged;
    } fovs[] = {
        {90, PI / 2, false},
        {0, PI / 2, true},
        {NAN, PI / 2, true},
        {INFINITY, PI / 2, true},
        {60, PI / 3, false},
        {-1e-44f, PI / 3, true},  // so small its radians are 0
    };
    for (const Fov& f : fovs) {
        GmCamSetFov(f.degrees);
        EXPECT_FLOAT_EQ(GmCamGetFov(), f.stored) << f.degrees;
        EXPECT_EQ(m_log.ReadErrors().size(), f.logged ? 1u : 0u) << f.degrees;
    }
}

TEST_F(GmCamTest, TheDefaultViewLooksFromAboveAndOffTheTerrainFromLevelZero) {
    struct Case {
        Vec2 point;
        float yaw;
        float altitude;
        bool logged;
    } cases[] = {
        {{100, 200}, 0, -100, false},
        {{-500, 40}, PI / 2, -100, false},
        {{90000, 0}, 0, 0, true},
    };
    for (const Case& c : cases) {
        Vec3 position, target;
        GmCamGetDefaultView(c.point, c.yaw, &position, &target);
        EXPECT_EQ(target.x, c.point.x);
        EXPECT_EQ(target.y, c.point.y);
        EXPECT_FLOAT_EQ(target.z, c.altitude - 80);
        EXPECT_NEAR(position.x, target.x - 400 * cosf(0.224f) * cosf(c.yaw), 1e-3);
        EXPECT_NEAR(position.y, target.y - 400 * cosf(0.224f) * sinf(c.yaw), 1e-3);
        EXPECT_NEAR(position.z, target.z - 400 * sinf(0.224f), 1e-3);
        EXPECT_EQ(m_log.ReadErrors().size(), c.logged ? 1u : 0u) << c.point.x;
    }
}

TEST_F(GmCamTest, SightSolidsPullTheEyeInOnlyBeyond55Units) {
    Char(5, 100, 100);
    GmCamSetAgent(5);
    IMapSetStandIn([](const Vec3*, const Vec3*, uint32_t flags, float* hit, float) {
        EXPECT_EQ(flags, 4u);
        *hit = 0.5f;
        return true;
    });
    struct Case {
        float distance, expected;
    } cases[] = {{55, 55}, {40, 40}, {56, 28}, {400, 200}};
    for (const Case& c : cases) {
        // High above the ground, so the terrain sweep leaves the eye alone.
        Hold(c.distance, 0, 0);
        GmCamGetState()->flags &= ~CAM_FLAG_NO_SIGHT_CLIP;
        GmCamGetState()->wantedHeight = GmCamGetState()->height = -1000;
        GmCamGetState()->pitchMode = 2;
        Out out = Update();
        EXPECT_FLOAT_EQ(out.target[0] - out.position[0], c.expected) << c.distance;
    }
}

TEST_F(GmCamTest, GroundClearanceKeepsEyeAndFrontPoint100AboveTheGround) {
    struct Case {
        uint32_t flags;
        float eyeZ;
    } cases[] = {
        {CAM_FLAG_GROUND_CLEARANCE, -200},
        {CAM_FLAG_GROUND_CLEARANCE | CAM_FLAG_NO_GROUND, -110},
        {0, -110},  // level ground under a level line: the pitch limit changes nothing
    };
    for (const Case& c : cases) {
        GmCamState s;
        GmCamStateReset(&s, 1);
        s.pitchMode = 2;
        s.yaw = 0;
        s.pitch = 0;
        s.distance = 200;
        s.flags = c.flags | CAM_FLAG_NO_SIGHT_CLIP;
        // 10 above the level ground at -100.
        GmCamStateUpdate(&s, 0.1f, 6, Vec3{0, 0, -110}, Vec2{1, 0}, 1);
        EXPECT_FLOAT_EQ(s.eye.current.z, c.eyeZ) << c.flags;
        EXPECT_FLOAT_EQ(s.front.current.z, c.eyeZ) << c.flags;
        EXPECT_FLOAT_EQ(s.eye.current.x, -200) << c.flags;
        EXPECT_FLOAT_EQ(s.front.current.x, 200) << c.flags;
    }
}

TEST_F(GmCamTest, ACinematicGivesTheViewUntilItsScriptEnds) {
    TestCineScript bytes;
    bytes.Point(1, 100, 200, -50).Angle(1, 0, 300, 30, 20, 1).Fov(1, 0, 40, 1).LookAtPoint(1, 0, 1, 1);
    CinematicCliContext* context = ICinematicCliGetContext();
    context->script = new CinematicScript(bytes.Data(), bytes.Size());
    context->script->Start();
    context->script->StartTrack(1);
    // Without a followed agent: the script's camera needs none.
    GmCamSetModeRequest(CAM_REQUEST_CINEMATIC, 1);
    ASSERT_TRUE(GmCamGetController());
    GmCamState* s = GmCamGetState();
    for (int frame = 0; frame < 3; ++frame) {
        Out out = Update(0.05f);
        EXPECT_NEAR(out.fov, 40 * PI / 180, 1e-4) << frame;
        EXPECT_NEAR(out.target[0], 100, 1e-3) << frame;
        EXPECT_NEAR(out.target[1], 200, 1e-3) << frame;
        EXPECT_EQ(out.position[0], s->eye.current.x);
        EXPECT_NE(out.position[0], out.target[0]);
        // The front point is the eye mirrored across the target, at the target's height.
        EXPECT_NEAR(s->front.current.x, 2 * out.target[0] - out.position[0], 1e-3);
        EXPECT_EQ(s->front.current.z, out.target[2]);
    }
    // The script's end clears the cinematic's request and the follow camera takes over.
    context->script->SetEnding();
    Update(0.05f);
    EXPECT_FALSE(CinematicCliIsRunning());
    EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_CINEMATIC), 0u);
    EXPECT_EQ(GmCamGetMode(), CAM_MODE_FOLLOW);
    EXPECT_TRUE(dynamic_cast<CCamFollow*>(GmCamGetController()));
    // A cinematic mode without a script writes nothing.
    GmCamSetModeRequest(CAM_REQUEST_CINEMATIC, 1);
    Out out = Update(0.05f);
    EXPECT_EQ(out.fov, 7);
}

// Controllers.

TEST_F(GmCamTest, ZoomingInLatchesTheFirstPersonViewAndThreeNotchesOutReleaseIt) {
    Char(5, 100, 100);
    GmCamSetAgent(5);
    GmCamState* s = GmCamGetState();
    struct Step {
        float zoom;  // 0: a frame
        float wantedDist;
        bool latched;
    } steps[] = {
        {1, 306.25f, false}, {1, 212.5f, false}, {1, 118.75f, false}, {1, 25, true},
        {0, 2, true},  // the latched limits hold the eye in the head
        {1, 2, true},  // zooming in changes nothing
        {-1, 2, true}, {-1, 2, true}, {-1, 2, true},
        {0, 25, false},  // counter 3: released, its step clamped, then back in range
        {0, 25, false},
    };
    for (const Step& step : steps) {
        if (step.zoom != 0)
            GmCamZoom(step.zoom);
        else
            Update(0.05f);
        EXPECT_FLOAT_EQ(s->wantedDist, step.wantedDist) << step.zoom;
        EXPECT_EQ(GmCamIsFirstPerson(), step.latched) << step.zoom;
    }
    EXPECT_EQ(s->minDist, 25);
    EXPECT_EQ(s->maxDist, 900);
    // The latch outlives a reset; the counter falls by half the frame time.
    GmCamZoom(1);  // from 25: the common step leaves 25, so the latch sets again
    EXPECT_TRUE(GmCamIsFirstPerson());
    GmCamZoom(-1.5f);
    Update(1);
    EXPECT_FLOAT_EQ(GmCamGetFirstPersonCounter(), 1);
    GmCamReset();
    EXPECT_TRUE(GmCamIsFirstPerson());
}

TEST_F(GmCamTest, AfterAKeyboardTurnTheFollowCameraGivesTheCharacterItsFacing) {
    Char(5, 100, 100, Vec2{0, 1});  // facing +y
    auto record = std::make_unique<CharCliAgent>(5, 0x30000001);
    record->m_flags |= FLAG_CONTROLLED;
    ICharCliGetContext()->playerControlledChar = record.get();
    AgentContext* agents = IAgentGetContext();
    agents->world[WORLD_SYNC].timerQueue.Advance(10, &agents->notifyQueue);
    GmCamSetAgent(5);
    CCamFollow* follow = dynamic_cast<CCamFollow*>(GmCamGetController());
    ASSERT_TRUE(follow);
    GmCamState* s = GmCamGetState();
    struct Case {
        const char* what;
        float inputTimer;  // the turn timer is 0.5, the selection timer 1
        uint32_t inSync;
        float wantedYaw;
        bool watched;
        bool facingSet;
        float yawAfter;
    } cases[] = {
        {"turned last, in sync", 1, 1, 0, false, true, 0},
        {"and just acted on an agent: the camera swings behind", 1, 1, 0, true, true, PI / 2},
        {"out of sync, but the camera looks along the stored facing", 1, 0, 0.01f, false, true, 0.01f},
        {"out of sync and looking elsewhere", 1, 0, 1, true, false, 1},
        {"camera input after the turn", 0.1f, 1, 0, true, false, 0},
    };
    for (const Case& c : cases) {
        record->m_desiredFacing[0] = 1;
        record->m_desiredFacing[1] = 0;
        record->m_watchedTime = c.watched ? AgentGetTime() : 0;
        follow->inSync = c.inSync;
        s->wantedYaw = s->persistentYaw = c.wantedYaw;
        s->timers[CAM_TIMER_TURN] = 0.5f;
        s->timers[CAM_TIMER_INPUT] = c.inputTimer;
        s->timers[CAM_TIMER_SELECTION] = 1;
        Update(0.01f);
        Vec2 stored = CharCliGetControlledFacing();
        EXPECT_EQ(stored.y == 1, c.facingSet) << c.what;
        EXPECT_NEAR(s->wantedYaw, c.yawAfter, 1e-5) << c.what;
    }
    // Without it, camera input turns the character: its facing follows the wanted yaw.
    GmCamInput(CAM_INPUT_ROTATE, Vec2{-100, 0});
    Vec2 stored = CharCliGetControlledFacing();
    EXPECT_NEAR(atan2f(stored.y, stored.x), s->wantedYaw, 1e-5);
    GmCamSetFreeLook(true);
    GmCamInput(CAM_INPUT_ROTATE, Vec2{-100, 0});
    EXPECT_NEAR(atan2f(stored.y, stored.x), atan2f(CharCliGetControlledFacing().y, CharCliGetControlledFacing().x),
                1e-6);
    EXPECT_GT(fabsf(GmCamWrapAngle(s->wantedYaw - atan2f(stored.y, stored.x))), 0.1f);
}

TEST_F(GmCamTest, TheMouseControllerIgnoresWheelAndDrags) {
    Char(5, 100, 100);
    GmCamSetAgent(5);
    GmCamSetModeRequest(CAM_REQUEST_MOUSE, 1);
    ASSERT_TRUE(dynamic_cast<CCamMouse*>(GmCamGetController()));
    Update(0.1f);
    GmCamState* s = GmCamGetState();
    float yaw = s->wantedYaw, pitch = s->wantedPitch, dist = s->wantedDist;
    GmCamZoom(3);
    GmCamInput(CAM_INPUT_ROTATE, Vec2{200, -150});
    GmCamInput(CAM_INPUT_ZOOM, Vec2{0, 4});
    EXPECT_EQ(s->wantedYaw, yaw);
    EXPECT_EQ(s->wantedPitch, pitch);
    EXPECT_EQ(s->wantedDist, dist);
    EXPECT_EQ(s->timers[CAM_TIMER_INPUT], 0);  // the input still counts as camera input
    // The follow camera turns and zooms with the same input.
    GmCamSetModeRequest(CAM_REQUEST_MOUSE, 0);
    ASSERT_TRUE(dynamic_cast<CCamFollow*>(GmCamGetController()));
    yaw = s->wantedYaw;
    GmCamInput(CAM_INPUT_ROTATE, Vec2{100, 0});
    EXPECT_NEAR(s->wantedYaw, GmCamWrapAngle(yaw - 100 * 0.0013962634f), 1e-5);
    EXPECT_EQ(s->yaw, s->wantedYaw);
    dist = s->wantedDist;
    GmCamInput(CAM_INPUT_ZOOM, Vec2{0, 0.1f});
    EXPECT_FLOAT_EQ(s->wantedDist, dist - 0.1f * 750 * fmaxf(fminf((dist - 25) / 375, 1), 0.2f));
}

TEST_F(GmCamTest, TheJoystickCameraHoldsStraightAheadAndSwingsSideways) {
    Char(5, 100, 100, Vec2{0, 1});  // facing +y: yaw pi / 2
    GmCamSetAgent(5);
    GmCamSetModeRequest(CAM_REQUEST_JOYSTICK, 1);
    CCamJoystick* joystick = dynamic_cast<CCamJoystick*>(GmCamGetController());
    ASSERT_TRUE(joystick);
    GmCamState* s = GmCamGetState();
    Update(2);  // past the reset's second
    struct Case {
        Vec2 stick;
        bool free;
    } cases[] = {
        {{0, 1}, true},        // straight ahead
        {{0.2f, 1}, true},     // within 15 degrees
        {{1, 0}, false},       // sideways
        {{0, -1}, true},       // straight back
        {{-0.5f, -1}, true},   // within 30 degrees of back
        {{-1, -1}, false},
    };
    for (const Case& c : cases) {
        s->wantedYaw = s->persistentYaw = 0.3f;
        joystick->free = 1;
        GmCamMoveDirection(c.stick);
        Update(0.1f);
        EXPECT_EQ(GmCamJoystickIsFree(joystick, s), c.free) << c.stick.x << "," << c.stick.y;
        if (c.free) {
            EXPECT_FLOAT_EQ(s->wantedYaw, 0.3f);
            EXPECT_EQ(s->tension, 8);
        } else {
            EXPECT_FLOAT_EQ(s->wantedYaw, PI / 2);
            EXPECT_FLOAT_EQ(s->tension, 0.7f);
        }
    }
}

TEST_F(GmCamTest, TheRaisedViewsBuffMovesTheTargetAndFixesTheDistances) {
    Char(5, 100, 100, Vec2{0, 1});
    GmCamAddBuff(GmCamBuffRecord{CAM_SKILL_RAISED_VIEW, 9, 77});
    struct Case {
        unsigned request;
    } cases[] = {{99}, {CAM_REQUEST_WALK}, {CAM_REQUEST_MOUSE}, {CAM_REQUEST_JOYSTICK}};
    Vec3 p = Position(5);
    for (const Case& c : cases) {
        for (unsigned r : {CAM_REQUEST_WALK, CAM_REQUEST_MOUSE, CAM_REQUEST_JOYSTICK})
            GmCamSetModeRequest(r, 0);
        if (c.request != 99)
            GmCamSetModeRequest(c.request, 1);
        GmCamSetAgent(5);  // the buff table is replayed into the new controller
        GmCamState* s = GmCamGetState();
        s->wantedDist = 900;
        Out out = Update(1);
        EXPECT_EQ(s->minDist, 400) << c.request;
        EXPECT_EQ(s->maxDist, 550) << c.request;
        EXPECT_EQ(s->wantedDist, 550) << c.request;
        EXPECT_FLOAT_EQ(s->target.current.x, p.x) << c.request;
        EXPECT_FLOAT_EQ(s->target.current.y, p.y + 150) << c.request;
        EXPECT_FLOAT_EQ(s->target.current.z, fminf(p.z - 180, -20)) << c.request;
        (void)out;
    }
    // Off again: the detach leaves the normal limits.
    GmCamRemoveBuff(77);
    GmCamSetModeRequest(CAM_REQUEST_JOYSTICK, 0);
    EXPECT_EQ(GmCamGetState()->maxDist, 900);
    EXPECT_EQ(GmCamGetState()->minDist, 25);
}

TEST_F(GmCamTest, IdleWalkingDriftsTheZoomInTo275) {
    Char(5, 100, 100);
    GmCamSetAgent(5);
    GmCamSetModeRequest(CAM_REQUEST_WALK, 1);
    GmCamState* s = GmCamGetState();
    s->timers[CAM_TIMER_INTERACTION] = s->timers[CAM_TIMER_SELECTION] = 60;
    struct Step {
        float seconds, wantedDist;
    } steps[] = {{1, 395}, {9, 350}, {50, 275}};
    for (const Step& step : steps) {
        for (float t = 0; t < step.seconds; t += 1)
            Update(1);
        EXPECT_FLOAT_EQ(s->wantedDist, step.wantedDist) << step.seconds;
    }
    // Any zoom stops it for good.
    s->wantedDist = 400;
    GmCamZoom(0.5f);
    Update(1);
    EXPECT_FLOAT_EQ(s->wantedDist, 400 - 0.5f * 93.75f);
    // So does a recent selection.
    s->timers[CAM_TIMER_ZOOM] = CAM_UNSET;
    GmCamNoteSelection();
    Update(1);
    EXPECT_FLOAT_EQ(s->wantedDist, 400 - 0.5f * 93.75f);
}

TEST_F(GmCamTest, WithoutAPartnerThePartnerCameraFollowsAtTension6) {
    Char(5, 100, 100);
    GmCamSetAgent(5);
    GmCamSetModeRequest(CAM_REQUEST_PARTNER, 1);
    ASSERT_TRUE(dynamic_cast<CCamPartner*>(GmCamGetController()));
    GmCamState* s = GmCamGetState();
    s->tension = 1;
    Update(0.5f);
    EXPECT_FLOAT_EQ(s->tension, 3.5f);  // easing back toward 6
    EXPECT_EQ(s->maxDist, 900);
    EXPECT_EQ(s->minDist, 25);
    Vec3 p = Position(5);
    EXPECT_FLOAT_EQ(s->target.current.x, p.x);
    EXPECT_FLOAT_EQ(s->target.current.z, fminf(p.z - 0.92f * AvGetHeight(5), -20));
    // Another character becomes the partner: both framed from 600 to 800 units. Without a
    // non-combatant the partner is a foe (allegiance 3); the character client makes agents of
    // the own team allies.
    Char(6, 300, 100);
    static_cast<CCharView*>(AvGetCharView(6))->m_allegiance = 3;
    Update(1);
    EXPECT_EQ(s->minDist, 600);
    EXPECT_EQ(s->maxDist, 800);
    EXPECT_FLOAT_EQ(s->target.current.x, (p.x + Position(6).x) / 2);
}

// The rig on its own: no map, so only the rules of the angles, distances and points.


TEST(GmCamRig, AnglesDistancesAndPointsFollowTheirRules) {
    ASSERT_FALSE(MapGetCurrent());
    struct Case {
        const char* what;
        void (*run)(GmCamState* s);
        float (*read)(const GmCamState* s);
        float expected;
    } cases[] = {
        {"tension 0.2 eases toward 6", [](GmCamState* s) {
             s->tension = 0.2f;
             GmCamStateUpdate(s, 0.25f, 6, Vec3{0, 0, -100}, Vec2{1, 0}, 1);
         }, [](const GmCamState* s) { return s->tension; }, 1.65f},
        {"a whole second reaches 6", [](GmCamState* s) {
             s->tension = 0.2f;
             GmCamStateUpdate(s, 1.5f, 6, Vec3{0, 0, -100}, Vec2{1, 0}, 1);
         }, [](const GmCamState* s) { return s->tension; }, 6},
        {"another rate holds at once", [](GmCamState* s) {
             GmCamStateUpdate(s, 0.25f, 0.7f, Vec3{0, 0, -100}, Vec2{1, 0}, 1);
         }, [](const GmCamState* s) { return s->tension; }, 0.7f},
        {"the pitched-up eye stays 60 below the target", [](GmCamState* s) {
             s->pitch = s->wantedPitch = -0.5f;
             s->distance = s->wantedDist = 400;
             GmCamStateUpdate(s, 0.1f, 6, Vec3{0, 0, -1000}, Vec2{1, 0}, 1);
         }, [](const GmCamState* s) { return s->distance; }, 60 / sinf(0.5f)},
        {"a target at z -5 is used at -20", [](GmCamState* s) {
             GmCamStateUpdate(s, 0.1f, 6, Vec3{0, 0, -5}, Vec2{1, 0}, 1);
         }, [](const GmCamState* s) { return s->target.current.z; }, -20},
        {"an unset yaw is seeded from the facing", [](GmCamState* s) {
             GmCamStateUpdate(s, 0.1f, 6, Vec3{0, 0, -500}, Vec2{0, -2}, 1);
         }, [](const GmCamState* s) { return s->persistentYaw; }, -PI / 2},
        {"pitch mode 0 takes the curve's near end", [](GmCamState* s) {
             s->pitchMode = 0;
             s->wantedDist = 10;
             GmCamStateUpdate(s, 0.1f, 6, Vec3{0, 0, -500}, Vec2{1, 0}, 1);
         }, [](const GmCamState* s) { return s->wantedPitch; }, -0.3926991f},
        {"and the far end", [](GmCamState* s) {
             s->pitchMode = 0;
             s->wantedDist = 5000;
             GmCamStateUpdate(s, 0.1f, 6, Vec3{0, 0, -500}, Vec2{1, 0}, 1);
         }, [](const GmCamState* s) { return s->wantedPitch; }, 0.5235988f},
        {"the rig rises together under the height limit", [](GmCamState* s) {
             s->pitch = s->wantedPitch = -0.4f;
             s->distance = s->wantedDist = 100;
             GmCamStateUpdate(s, 0.1f, 6, Vec3{0, 0, -30}, Vec2{1, 0}, 1);
         }, [](const GmCamState* s) { return fmaxf(s->eye.current.z, s->front.current.z); }, -20},
        {"the field of view moves a tenth per 0.01 s", [](GmCamState* s) {
             GmCamStateUpdate(s, 0.01f, 6, Vec3{0, 0, -500}, Vec2{1, 0}, 2.3f);
         }, [](const GmCamState* s) { return s->fov.current; }, 1.4f},
        {"yaw 3.0 toward -3.0 passes through pi", [](GmCamState*) {},
         [](const GmCamState*) { return GmCamApproachAngle(3.0f, -3.0f, 1, 1); }, -3.0f + 2 * PI},
        {"half way is pi", [](GmCamState*) {},
         [](const GmCamState*) { return GmCamApproachAngle(3.0f, -3.0f, 0.5f, 1); }, PI},
        {"and back the other way", [](GmCamState*) {},
         [](const GmCamState*) { return GmCamApproachAngle(-3.0f, 3.0f, 0.5f, 1); }, PI},
        {"a zoom past maxDist below minDist gives maxDist", [](GmCamState* s) {
             s->maxDist = 100;
             s->minDist = 200;
             s->wantedDist = 150;
             GmCamZoomBy(s, 100, false);
         }, [](const GmCamState* s) { return s->wantedDist; }, 100},
        {"a zoom under minDist gives minDist", [](GmCamState* s) {
             GmCamZoomBy(s, -1000, true);
         }, [](const GmCamState* s) { return s->distance; }, 25},
        {"a pitch turn stops at 54 degrees", [](GmCamState* s) {
             GmCamRotatePitch(s, 3, true);
         }, [](const GmCamState* s) { return s->pitch; }, 0.9424779f},
        {"a yaw turn wraps once", [](GmCamState* s) {
             s->wantedYaw = 3;
             GmCamRotateYaw(s, 1, true);
         }, [](const GmCamState* s) { return s->yaw; }, 4 - 2 * PI},
        {"a far wrap folds by whole turns", [](GmCamState*) {},
         [](const GmCamState*) { return GmCamWrapAngle(7 * PI + 0.5f); }, -PI + 0.5f},
    };
    for (const Case& c : cases) {
        std::unique_ptr<GmCamState> s = std::make_unique<GmCamState>();
        GmCamStateReset(s.get(), 1.3f);
        c.run(s.get());
        EXPECT_NEAR(c.read(s.get()), c.expected, 2e-4) << c.what;
    }
}

TEST(GmCamRig, PointsSnapAtAJumpOf500AndGlideBelowIt) {
    struct Case {
        float jump;
        float maxSpeed;
        float expected;
    } cases[] = {
        {500, HUGE_VALF, 500},
        {499, HUGE_VALF, 249.5f},
        {499, 100, 5},  // 100 units a second for 0.05 s
        {-600, 100, -600},
    };
    for (const Case& c : cases) {
        CamSmoothPoint point = {{0, 0, 0}, {0, 0, 0}};
        CamSmoothPointUpdate(&point, 0.05f, c.maxSpeed, 10, Vec3{c.jump, 0, 0}, true);
        EXPECT_FLOAT_EQ(point.current.x, c.expected) << c.jump;
        EXPECT_EQ(point.target.x, c.jump);
    }
    // An unset point snaps to the first point it is given.
    CamSmoothPoint unset = {{CAM_UNSET, CAM_UNSET, CAM_UNSET}, {CAM_UNSET, CAM_UNSET, CAM_UNSET}};
    CamSmoothPointUpdate(&unset, 0.01f, HUGE_VALF, 10, Vec3{1, 2, 3}, true);
    EXPECT_EQ(unset.current.z, 3);
    // Orbiting keeps the radius about the centre while turning.
    CamSmoothPoint orbit = {{100, 0, 0}, {100, 0, 0}};
    CamSmoothPointOrbit(&orbit, 0.05f, Vec3{0, 100, 0}, Vec3{0, 0, 0});
    EXPECT_NEAR(hypotf(orbit.current.x, orbit.current.y), 100, 1e-3);
    EXPECT_NEAR(atan2f(orbit.current.y, orbit.current.x), PI / 4, 1e-5);
}

}  // namespace
