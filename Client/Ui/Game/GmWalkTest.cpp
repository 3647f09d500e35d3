// Walking against the game stand-in: the player's character on an open field, the real
// character client and agent views, the camera looking along +x. Scripted key, stick and
// mouse input runs on the client's context with its clock stepped by hand; what walking
// asked for is read back as the movement requests 61 (direction), 62 (point) and 71 (stop).

#include "Client/Ui/Game/GmWalk.h"

#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvSelectCursor.h"
#include "Client/Char/CharMsg.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Char/Cli/CharCliAgent.h"
#include "Client/Char/Cli/CharCliControlled.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Ui/Game/GmCam.h"
#include "Client/Ui/Game/GmView.h"
#include "Client/Ui/Game/GmViewInput.h"
#include "Client/Ui/Game/GmViewKeys.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Path/PathTestPlans.h"
#include "Net/Cli/GcGameCmd.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestGrDevice.h"

#include <gtest/gtest.h>
#include <math.h>
#include <memory>
#include <string.h>
#include <vector>

namespace {

// The view's input asks whether a cinematic runs and which dialogs are open.
const bool s_registered = CharTestRegisterModule() && CharTestRegisterItemSlot() && (CinematicCliRegisterSlot(), true);

constexpr uint32_t PLAYER = 2;
constexpr uint32_t AGENT = 30;
constexpr float PI = 3.14159265358979f;
constexpr float START_X = 0, START_Y = 0;

float FloatOf(uint32_t bits) {
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

// One movement request as the stand-in read it.
struct Request {
    unsigned id;
    std::vector<uint32_t> words;
    // Message 61: the offset and the move code.
    Vec2 Offset() const { return {FloatOf(words[3]), FloatOf(words[4])}; }
    uint32_t Code() const { return words[5]; }
};

class GmWalkTest : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        TestGrDeviceFixture::SetUp();
        unsigned sendCount, recvCount;
        const MsgSendDef* send = CharMsgGetSendTable(&sendCount);
        const MsgRecvDef* recv = CharMsgGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        ASSERT_TRUE(m_script->Connect());
        bool ready = false;
        Run([&] {
            CharCliContextReset();
            if (!MapCreate(u"Missing.map", 0, nullptr, nullptr))
                return;
            MapObject* map = MapGetCurrent();
            PathDestroy(map->path);
            RectF rect = {map->params.left, map->params.top, map->params.right, map->params.bottom};
            map->path = path_test::Load(path_test::Ground({path_test::Box(-4000, 4000, -4000, 4000)}), rect).release();
            const float dims[4] = {-5000, -5000, 5000, 5000};
            AgentSetWorldDims(dims);
            AvInit();
            IMissionCliGetContext()->playerId = PLAYER;
            IMissionCliGetContext()->map = MISSION_MAP_GAME;
            AgentCreateInfo info = {};
            info.agent = AGENT;
            info.classData = CHAR_CLASS_PLAYER_BASE + PLAYER;
            info.agentDef = TN_AGENTDEF_CHAR;
            info.position = {{START_X, START_Y}, 0, nullptr};
            info.direction = {1, 0};
            info.facing = 1;
            info.maxSpeed = 100;
            info.moveSpeed = 1;
            info.boundingRadius = 10;
            info.teamRadius = 5;
            info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
            IAgentCreate(info);
            CharCliOnPlayerJoin(PLAYER, AGENT);
            GmCamReset();
            LookAlong(0);
            GmWalkClearPlayer();
            GmWalkSetPlayer(PLAYER);
            // The view's input looks for its children under the root.
            IFrameCreateRoot();
            ready = map->path && ICharCliGetContext()->playerControlledChar && AvValidate(AGENT) &&
                    CharCliPlayerGetAgent(PLAYER) == AGENT;
        });
        ASSERT_TRUE(ready);
        // The character's arrival reports and the like are not walking's.
        Drain();
    }
    void TearDown() override {
        Run([] {
            IFrameDestroyRoot();
            IFrameReleaseIds();
            GmWalkClearPlayer();
            GmCamReset();
            AvShutdown();
            AgentDestroyAll(true);
            CharDataShutdown();
            MapDestroy();
        });
        m_script.reset();
        TestGrDeviceFixture::TearDown();
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }

    // The camera behind the character, looking along the yaw.
    static void LookAlong(float yaw) {
        PathPosition at;
        AgentGetCurrentPosition(&at, AGENT);
        GmCamView view = {{at.position.x - 400 * cosf(yaw), at.position.y - 400 * sinf(yaw), -300},
                          {at.position.x, at.position.y, -100},
                          1.0f};
        GmCamSetView(view);
    }
    // Ticks of ms each, the clock and the agent model stepped alike.
    static void Ticks(unsigned count, uint32_t ms, bool moveAgent = true) {
        for (unsigned i = 0; i < count; ++i) {
            TimeAdvance(ms);
            if (moveAgent) {
                IAgentTimeAdvance(ms);
                AvTick(ms / 1000.0f);
            }
            GmWalkTick(ms / 1000.0f);
        }
    }
    static void Down(uint32_t action) {
        bool handled = false;
        GmWalkKeyDown(action, &handled);
        EXPECT_TRUE(handled) << action;
    }
    static void Up(uint32_t action) {
        bool handled = false;
        GmWalkKeyUp(action, &handled);
        EXPECT_TRUE(handled) << action;
    }
    static Vec2 Facing() { return CharCliGetControlledFacing(); }
    static float Yaw() {
        Vec2 f = Facing();
        return atan2f(f.y, f.x);
    }

    // The movement requests sent since the last read, up to the stand-in's performance question.
    std::vector<Request> Requests() {
        std::vector<Request> out;
        m_script->Send({GC_GAME_SC_PERFORMANCE_ASK});
        MsgStandInRecord record;
        for (;;) {
            bool got = m_script->App().PumpUntil([&] { return m_script->Game().Server().WaitRecord(0, &record, 0); });
            if (!got) {
                ADD_FAILURE() << "no performance answer";
                return out;
            }
            if (record.id == GC_GAME_CS_PERFORMANCE)
                return out;
            if (record.id != 61 && record.id != 62 && record.id != 71)
                continue;
            Request r = {record.id, {}};
            for (unsigned at = 4; at + 4 <= record.bytes.size(); at += 4)
                r.words.push_back(GcTestRecordU32(record, at));
            out.push_back(r);
        }
    }
    void Drain() { Requests(); }
    static std::vector<unsigned> Ids(const std::vector<Request>& requests) {
        std::vector<unsigned> ids;
        for (const Request& r : requests)
            ids.push_back(r.id);
        return ids;
    }

    std::unique_ptr<GameMsgScript> m_script;
};

TEST_F(GmWalkTest, DoubleTapsStartAutorunAndTurnTheCharacterAround) {
    Run([] {
        GmWalkSetDoubleTap(true);
        Down(WALK_KEY_FORWARD);
        Up(WALK_KEY_FORWARD);
        Down(WALK_KEY_FORWARD);
        Up(WALK_KEY_FORWARD);
        GmWalkInputs in = GmWalkGetInputs();
        EXPECT_EQ(in.autorun, 1u);
        EXPECT_EQ(in.forward, 0u);
        EXPECT_EQ(GmWalkGetKeyState(1), 0u) << "the second tap ends the sequence";
        // A third tap starts a new sequence: it walks and ends autorun.
        Down(WALK_KEY_FORWARD);
        in = GmWalkGetInputs();
        EXPECT_EQ(in.autorun, 0u);
        EXPECT_EQ(in.forward, 1u);
        EXPECT_EQ(GmWalkGetKeyState(1), 1u);
        Up(WALK_KEY_FORWARD);
    });
    // The tap timer lets the sequence lapse.
    m_script->App().PumpUntil([] { return GmWalkGetKeyState(1) == 0; }, 5000);
    Run([] { EXPECT_EQ(GmWalkGetKeyState(1), 0u); });
    Drain();

    Run([] {
        Down(WALK_KEY_BACKWARD);
        Up(WALK_KEY_BACKWARD);
        Down(WALK_KEY_BACKWARD);
        Up(WALK_KEY_BACKWARD);
        EXPECT_EQ(GmWalkGetKeyState(2), 0u);
        Ticks(1, 16, false);
        // Directions are normalised by the fast reciprocal square root, within 0.4 %.
        EXPECT_NEAR(Facing().x, -1, 0.005f) << "facing the camera";
        EXPECT_NEAR(Facing().y, 0, 0.005f);
        EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_WALK), 1u);
        Ticks(1, 400, false);
        EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_WALK), 1u) << "held 500 ms after the turn-around";
        Ticks(1, 200, false);
        EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_WALK), 0u) << "and released after";
    });
    std::vector<Request> sent = Requests();
    ASSERT_FALSE(sent.empty());
    // The steps before the turn-around (the first backward tap) may stop; the turn-around
    // itself is a 2-unit step toward the camera.
    const Request& step = sent.back();
    ASSERT_EQ(step.id, 61u);
    EXPECT_NEAR(step.Offset().x, -2, 0.01f);
    EXPECT_NEAR(step.Offset().y, 0, 0.01f);
    EXPECT_EQ(step.Code(), 1u);
}

TEST_F(GmWalkTest, TurnKeysTurnAtTheirRateWithTheWalkingRamp) {
    // Standing: 120 degrees a second from the start.
    float before = 0, after = 0;
    Run([&] {
        CharCliSetControlledFacing(Vec2{1, 0});
        before = Yaw();
        Down(WALK_KEY_TURN_LEFT);
        Ticks(1, 250, false);
        after = Yaw();
    });
    EXPECT_NEAR(after - before, 0.25f * 2.094395f, 1e-3f);
    Run([&] {
        Up(WALK_KEY_TURN_LEFT);
        Ticks(1, 16, false);
        // Walking: the ramp.
        Down(WALK_KEY_FORWARD);
        Down(WALK_KEY_TURN_RIGHT);
        // The first tick of walking first faces the camera, so it is not measured.
        const float scales[] = {0.425f, 0.425f, 0.565f, 0.752f, 1.0f, 1.0f};
        for (unsigned i = 0; i < sizeof(scales) / sizeof(scales[0]); ++i) {
            float from = Yaw();
            Ticks(1, 250, false);
            float turned = from - Yaw();
            if (turned > PI)
                turned -= 2 * PI;
            if (turned < -PI)
                turned += 2 * PI;
            if (i > 0) {
                EXPECT_NEAR(turned, scales[i] * 0.25f * 2.094395f, 2e-3f) << i;
            }
        }
        Up(WALK_KEY_TURN_RIGHT);
        Up(WALK_KEY_FORWARD);
        Ticks(1, 16);
    });
    Drain();
}

TEST_F(GmWalkTest, TurnKeysDoNothingWhileTheCharacterWalksToAPoint) {
    float before = 0, after = 0;
    Run([&] {
        GmWalkMoveToPoint(CharCliPathPos{1000, 0, 0, 0});
        IAgentTimeAdvance(1100);
        AvTick(1.1f);
        float v[3];
        AvGetVelocity(v, AGENT);
        EXPECT_TRUE(v[0] != 0 || v[1] != 0) << "the character walks";
        before = Yaw();
        Down(WALK_KEY_TURN_LEFT);
        Ticks(1, 100, false);
        after = Yaw();
        Up(WALK_KEY_TURN_LEFT);
    });
    EXPECT_NEAR(after, before, 1e-4f);
    EXPECT_EQ(Ids(Requests()), (std::vector<unsigned>{62}));
}

TEST_F(GmWalkTest, DirectionsOfForwardBackwardStrafeAndMouseLook) {
    const float r5 = 1 / sqrtf(5), r2 = 1 / sqrtf(2);
    struct Case {
        const char* what;
        std::vector<uint32_t> keys;
        uint32_t buttons;
        Vec2 direction;
        uint32_t code;
    } cases[] = {
        {"forward", {WALK_KEY_FORWARD}, 0, {1, 0}, 1},
        {"backward", {WALK_KEY_BACKWARD}, 0, {-1, 0}, 4},
        {"strafe right", {WALK_KEY_STRAFE_RIGHT}, 0, {0, -1}, 8},
        {"strafe left", {WALK_KEY_STRAFE_LEFT}, 0, {0, 1}, 7},
        {"forward and right", {WALK_KEY_FORWARD, WALK_KEY_STRAFE_RIGHT}, 0, {2 * r5, -r5}, 3},
        {"backward and left", {WALK_KEY_BACKWARD, WALK_KEY_STRAFE_LEFT}, 0, {-r2, r2}, 5},
        {"turn keys strafe under mouse look", {WALK_KEY_TURN_RIGHT}, 4, {0, -1}, 8},
        {"both buttons walk forward", {}, 5, {1, 0}, 1},
    };
    for (const Case& c : cases) {
        Run([&] {
            GmWalkReset();
            CharCliSetControlledFacing(Vec2{0, 1});
            if (c.buttons & 1)
                GmWalkMouseBegin();
            GmWalkMouseButtons(c.buttons & 6, true);
            for (uint32_t key : c.keys)
                Down(key);
            Ticks(1, 16);
        });
        std::vector<Request> sent = Requests();
        ASSERT_EQ(Ids(sent), (std::vector<unsigned>{61})) << c.what;
        Vec2 offset = sent[0].Offset();
        EXPECT_NEAR(offset.x, c.direction.x * WALK_REQUEST_DISTANCE, 0.01f * WALK_REQUEST_DISTANCE) << c.what;
        EXPECT_NEAR(offset.y, c.direction.y * WALK_REQUEST_DISTANCE, 0.01f * WALK_REQUEST_DISTANCE) << c.what;
        EXPECT_EQ(sent[0].Code(), c.code) << c.what;
        Run([&] {
            for (uint32_t key : c.keys)
                Up(key);
            GmWalkMouseEnd();
            GmWalkMouseButtons(0, true);
            Ticks(1, 16);
        });
        EXPECT_EQ(Ids(Requests()), (std::vector<unsigned>{71})) << c.what << ": letting go stops";
    }
}

TEST_F(GmWalkTest, AHeldKeySendsOnlyOnChangesNearEndsAndDrift) {
    // Ten seconds straight ahead: the first request, then one each time the end comes within
    // 256 units.
    Run([] {
        Down(WALK_KEY_FORWARD);
        Ticks(625, 16);
    });
    std::vector<Request> sent = Requests();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_LE(sent.size(), 3u) << "not one per tick";
    for (size_t i = 1; i < sent.size(); ++i) {
        float dx = FloatOf(sent[i].words[0]) - FloatOf(sent[i - 1].words[0]);
        EXPECT_GE(dx, 768 - 256 - 20) << "the next request only near the end of the last";
    }
    Run([] {
        Up(WALK_KEY_FORWARD);
        Ticks(1, 16);
    });
    Drain();

    // Drift: the facing swings while the end stays far. Under 250 ms nothing goes; from
    // 250 ms only a big swing; from 500 ms a small one. What does not go is corrected locally,
    // which the server never sees.
    struct Case {
        uint32_t afterMs;
        float degrees;
        bool sends;
    } cases[] = {
        {200, 40, false}, {300, 10, false}, {300, 40, true}, {600, 10, true}, {600, 0.5f, false},
    };
    for (const Case& c : cases) {
        // The press and the swing in one go: reading the requests in between pumps the
        // context, whose clock then runs on by however long a loaded machine takes.
        Run([&] {
            LookAlong(0);
            Down(WALK_KEY_FORWARD);
            Ticks(1, 16);
            float a = c.degrees * PI / 180;
            CharCliSetControlledFacing(Vec2{cosf(a), sinf(a)});
            Ticks(1, c.afterMs, false);
        });
        std::vector<unsigned> expected = {61};
        if (c.sends)
            expected.push_back(61);
        EXPECT_EQ(Ids(Requests()), expected) << c.degrees << " degrees after " << c.afterMs << " ms";
        Run([] {
            Up(WALK_KEY_FORWARD);
            Ticks(1, 16);
        });
        EXPECT_EQ(Ids(Requests()), (std::vector<unsigned>{71}));
    }
}

TEST_F(GmWalkTest, TheStickSendsAtMostEvery100MsAndItsReleaseStops) {
    Run([] { Down(WALK_KEY_AUTORUN); });
    Run([] {
        EXPECT_TRUE(GmWalkIsAutorun());
        GmWalkSetStick(0.8f, -0.6f);  // back by 53 degrees from straight back: keeps autorun
        EXPECT_TRUE(GmWalkIsAutorun());
        GmWalkSetStick(0.6f, -0.8f);  // 37 degrees from straight back: ends it
        EXPECT_FALSE(GmWalkIsAutorun());
        // Forward, wavering a little each tick so that no two requests would end alike.
        for (int i = 0; i < 63; ++i) {
            float a = 0.001f * (float)(i % 2);
            GmWalkSetStick(sinf(a), cosf(a));
            Ticks(1, 16);
        }
        EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_JOYSTICK), 1u);
    });
    std::vector<Request> sent = Requests();
    EXPECT_EQ(sent.size(), 9u) << "ticks 0 to 992 ms in 16 ms steps, one request per 112 ms";
    for (const Request& r : sent) {
        EXPECT_EQ(r.id, 61u);
        EXPECT_NEAR(r.Offset().x, WALK_REQUEST_DISTANCE, 0.005f * WALK_REQUEST_DISTANCE)
            << "forward on the stick is the camera's way";
    }
    Run([] {
        LookAlong(PI / 2);
        GmWalkSetStick(0, 0);
        Ticks(1, 16);
        EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_JOYSTICK), 0u);
        EXPECT_NEAR(Facing().y, 1, 0.005f) << "facing the camera's way";
    });
    EXPECT_EQ(Ids(Requests()), (std::vector<unsigned>{71}));
}

// An eye 1000 above level 0 over (x, y), looking straight down: the view's centre is that
// ground point. The pointer stays at the centre and the eye moves.
void EyeOver(float x, float y) {
    // The projection calls multiply onto the current matrix.
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 4000, 1, GR_PERSPECTIVE_VERTICAL);
    GrMatrix view;
    GrMatrixSetIdentity(&view);
    GrMatrixPostTranslate(&view, view, {-x, -y, 1000});
    GrTransformLoadMatrix(GR_TRANSFORM_VIEW, view);
}

TEST_F(GmWalkTest, ClicksWalkToThePointAndAHoldSteers) {
    Run([] {
        EyeOver(300, 0);
        GmWalkClickGround(Vec2{0, 0});
        Vec2 cursor = {0, 0};
        uint32_t plane = 7;
        EXPECT_TRUE(AvSelectGetTargetCursor(&cursor, &plane));
        EXPECT_NEAR(cursor.x, 300, 1);
        EXPECT_NEAR(cursor.y, 0, 1);
        EXPECT_EQ(plane, 0u);
        // The same point again is not sent twice.
        GmWalkMoveToPoint(CharCliPathPos{cursor.x, cursor.y, plane, 0});
        // A button change from the user ends the quiet of that walk.
        GmWalkMouseButtons(0, true);
        // Held: nothing before 750 ms, then steering toward the pointer every 100 ms.
        Ticks(46, 16, false);  // 736 ms
        EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_MOUSE), 0u);
        EyeOver(0, 300);
        Ticks(1, 16, false);
        EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_MOUSE), 1u);
        // 400 ms more, the ground under the pointer wavering so that no two requests would end
        // alike.
        for (int i = 0; i < 25; ++i) {
            EyeOver((float)(i + 1), 300);
            Ticks(1, 16, false);
        }
    });
    std::vector<Request> sent = Requests();
    ASSERT_EQ(Ids(sent), (std::vector<unsigned>{62, 61, 61, 61, 61})) << "at 752 ms, then every 112 ms";
    EXPECT_NEAR(FloatOf(sent[0].words[0]), 300, 1);
    for (size_t i = 1; i < sent.size(); ++i)
        EXPECT_GT(sent[i].Offset().y, 0.5f * WALK_REQUEST_DISTANCE) << "toward the pointer";
    Run([] {
        IAgentTimeAdvance(1100);
        GmWalkMouseEnd();
        EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_MOUSE), 0u);
    });
    EXPECT_EQ(Ids(Requests()), (std::vector<unsigned>{71}));
}

TEST_F(GmWalkTest, AHaltSendsNothingUntilInputClearsQuiet) {
    Run([] {
        Down(WALK_KEY_FORWARD);
        Ticks(1, 16);
    });
    EXPECT_EQ(Ids(Requests()), (std::vector<unsigned>{61}));
    Run([] {
        GmWalkHalt();
        EXPECT_TRUE(GmWalkIsQuiet());
        LookAlong(PI / 2);
        Ticks(100, 16);
    });
    EXPECT_TRUE(Requests().empty()) << "the held key pulls nothing while quiet";
    Run([] {
        Down(WALK_KEY_STRAFE_LEFT);
        EXPECT_FALSE(GmWalkIsQuiet());
        Ticks(1, 16);
    });
    EXPECT_EQ(Ids(Requests()), (std::vector<unsigned>{61}));
}

TEST_F(GmWalkTest, TurnKeysDoNothingWhileTheCharacterIsLocked) {
    float before = 0, after = 0;
    Run([&] {
        ICharCliGetContext()->playerControlledChar->m_flags |= CHAR_AGENT_FLAG_IMMOBILE;
        EXPECT_TRUE(CharCliIsControlLocked());
        before = Yaw();
        Down(WALK_KEY_TURN_LEFT);
        Ticks(2, 100, false);
        after = Yaw();
        Up(WALK_KEY_TURN_LEFT);
        ICharCliGetContext()->playerControlledChar->m_flags &= ~CHAR_AGENT_FLAG_IMMOBILE;
    });
    EXPECT_EQ(after, before);
}

TEST_F(GmWalkTest, AResetReleasesEveryCameraRequestWalkingHolds) {
    Run([] {
        Down(WALK_KEY_FORWARD);
        Ticks(1, 16, false);
        EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_WALK), 1u);
        GmWalkSetStick(0, 1);
        Ticks(1, 16, false);
        EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_JOYSTICK), 1u);
        GmWalkSetDoubleTap(true);
        Down(WALK_KEY_BACKWARD);
        EXPECT_EQ(GmWalkGetKeyState(2), 1u);
        // Double-tap off forgets the pending tap.
        GmWalkSetDoubleTap(false);
        EXPECT_EQ(GmWalkGetKeyState(2), 0u);
        GmWalkReset();
        EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_WALK), 0u);
        EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_JOYSTICK), 0u);
        GmWalkInputs in = GmWalkGetInputs();
        EXPECT_EQ(in.forward + in.backward + in.autorun, 0u);
        float stick[2] = {7, 7};
        GmWalkGetStick(stick);
        EXPECT_EQ(stick[0], 0);
        EXPECT_EQ(stick[1], 0);
        // The player stays attached: clearing it also clears the double-tap option.
        EXPECT_EQ(GmWalkGetPlayer(), PLAYER);
        GmWalkSetDoubleTap(true);
        GmWalkClearPlayer();
        EXPECT_FALSE(GmWalkGetDoubleTap());
        EXPECT_EQ(GmWalkGetPlayer(), 0u);
    });
    Drain();
}

TEST_F(GmWalkTest, WithoutAPlayerNothingHappens) {
    Run([] {
        GmWalkClearPlayer();
        Down(WALK_KEY_FORWARD);
        Ticks(10, 16);
        GmWalkMoveToPoint(CharCliPathPos{100, 0, 0, 0});
        GmWalkClickGround(Vec2{0, 0});
        bool handled = true;
        GmWalkKeyDown(1, &handled);
        EXPECT_FALSE(handled);
    });
    EXPECT_TRUE(Requests().empty());
}

// The game view's own input reaching walking (no view frame: pointer points are taken as view
// coordinates). A left click on the ground walks there (message 62) unless the skill cast lock
// is held or move clicks are off; its release stops the walk.
TEST_F(GmWalkTest, TheViewsGroundClickWalksToThePointUnlessHeldBack) {
    struct Case {
        const char* what;
        uint32_t viewFlag;
        std::vector<unsigned> sent;
    } cases[] = {
        {"a plain click", 0, {62}},
        {"the skill cast lock held", GM_VIEW_FLAG_SKILL_CAST_LOCK, {}},
        {"move clicks off", GM_VIEW_FLAG_NO_MOVE_CLICK, {}},
    };
    float x = 100;
    for (const Case& c : cases) {
        x += 100;
        std::vector<Request> sent;
        Run([&] {
            GmWalkReset();
            GmViewSetFlag(c.viewFlag, true);
            EyeOver(x, 0);
            FrameMouseMsg down = {};
            down.button = 0;
            down.buttonState = 1;
            GmViewOnInput(0, FRAME_MSG_MOUSE_DOWN, (uintptr_t)&down, 0);
            GmViewSetFlag(c.viewFlag, false);
        });
        sent = Requests();
        ASSERT_EQ(Ids(sent), c.sent) << c.what;
        if (!sent.empty()) {
            EXPECT_NEAR(FloatOf(sent[0].words[0]), x, 1) << c.what << ": the ground under the pointer";
        }
    }
    // A click at infinity is no click.
    Run([] {
        GmViewOnWorldClick(0, GmViewClick{INFINITY, 0, 0, 1});
    });
    EXPECT_TRUE(Requests().empty());
}

// Both buttons walk forward from the view's button messages, and letting the left go stops;
// walking's keys reach it through the view's key actions, the left stick through the view's
// axis messages.
TEST_F(GmWalkTest, TheViewPassesButtonsKeysAndTheStickToWalking) {
    Run([] {
        GmWalkReset();
        CharCliSetControlledFacing(Vec2{0, 1});
        // Mouse look first, then the left button with it.
        FrameMouseMsg right = {};
        right.button = 2;
        right.buttonState = 4;
        GmViewOnInput(0, FRAME_MSG_MOUSE_DOWN, (uintptr_t)&right, 0);
        EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_MOUSE_LOOK), 1u);
        FrameMouseMsg left = {};
        left.button = 0;
        left.buttonState = 5;
        GmViewOnInput(0, FRAME_MSG_MOUSE_DOWN, (uintptr_t)&left, 0);
        Ticks(1, 16);
    });
    std::vector<Request> sent = Requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().id, 61u) << "both buttons walk";
    EXPECT_NEAR(sent.back().Offset().x, WALK_REQUEST_DISTANCE, 0.01f * WALK_REQUEST_DISTANCE);
    Run([] {
        FrameMouseMsg up = {};
        up.button = 0;
        up.buttonState = 4;
        GmViewOnInput(0, FRAME_MSG_MOUSE_UP, (uintptr_t)&up, 0);
        up.button = 2;
        up.buttonState = 0;
        GmViewOnInput(0, FRAME_MSG_MOUSE_UP, (uintptr_t)&up, 0);
        Ticks(1, 16);
        EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_MOUSE_LOOK), 0u);
    });
    EXPECT_EQ(Ids(Requests()), (std::vector<unsigned>{71}));

    Run([] {
        FrameKeyDownMsg down = {WALK_KEY_STRAFE_LEFT, 0, 0};
        GmViewOnKeyAction(0, down);
        Ticks(1, 16);
        EXPECT_EQ(GmWalkGetInputs().strafeLeft, 1u);
    });
    sent = Requests();
    ASSERT_EQ(Ids(sent), (std::vector<unsigned>{61}));
    EXPECT_NEAR(sent[0].Offset().y, WALK_REQUEST_DISTANCE, 0.01f * WALK_REQUEST_DISTANCE) << "to the left";
    Run([] {
        FrameKeyUpMsg up = {WALK_KEY_STRAFE_LEFT, 1, 0};
        GmViewOnKeyUp(0, up);
        Ticks(1, 16);
        EXPECT_EQ(GmWalkGetInputs().strafeLeft, 0u);
    });
    EXPECT_EQ(Ids(Requests()), (std::vector<unsigned>{71}));

    Run([] {
        FrameGamepadAxisMsg stick = {0, 1, 0, 1};
        GmViewOnInput(0, FRAME_MSG_GAMEPAD_AXIS, (uintptr_t)&stick, 0);
        float at[2];
        GmWalkGetStick(at);
        EXPECT_EQ(at[1], 1);
        // The right stick turns the camera and leaves walking alone.
        FrameGamepadAxisMsg camera = {0, 2, 0.5f, 0};
        GmViewOnInput(0, FRAME_MSG_GAMEPAD_AXIS, (uintptr_t)&camera, 0);
        GmWalkGetStick(at);
        EXPECT_EQ(at[1], 1);
        float turn[2];
        GmCamGetRotationVelocity(turn);
        EXPECT_EQ(turn[0], 0.5f);
        GmCamSetRotationVelocity(0, 0);
        stick.y = 0;
        GmViewOnInput(0, FRAME_MSG_GAMEPAD_AXIS, (uintptr_t)&stick, 0);
    });
    Drain();
}

// Escape's last resort, the cancel, halts walking: the key held sends nothing more.
TEST_F(GmWalkTest, TheViewsCancelHaltsWalking) {
    Run([] {
        GmWalkReset();
        FrameKeyDownMsg down = {WALK_KEY_FORWARD, 0, 0};
        GmViewOnKeyAction(0, down);
        Ticks(1, 16);
    });
    EXPECT_EQ(Ids(Requests()), (std::vector<unsigned>{61}));
    Run([] {
        FrameKeyDownMsg cancel = {175, 0, 0};
        GmViewOnKeyAction(0, cancel);
        EXPECT_TRUE(GmWalkIsQuiet());
        Ticks(10, 16);
    });
    EXPECT_TRUE(Requests().empty());
    Run([] {
        FrameKeyUpMsg up = {WALK_KEY_FORWARD, 1, 0};
        GmViewOnKeyUp(0, up);
    });
    Drain();
}

}  // namespace
