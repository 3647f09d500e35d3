#include "Client/Ui/Game/GmWalk.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvSelectCursor.h"
#include "Client/Char/Cli/CharCliControlled.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Char/Cli/CharCliRequest.h"
#include "Client/Ui/Game/GmCam.h"
#include "Client/Ui/UiInput.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Map/MapMission.h"
#include "Engine/Map/MapQuery.h"

#include <math.h>
#include <string.h>

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TAP_SECONDS = 0.2f;
constexpr uint32_t TURN_AROUND_HOLD_MS = 500;
constexpr uint32_t MOUSE_STEER_INTERVAL_MS = 100;
constexpr uint32_t CORRECTION_INTERVAL_MS = 50;
constexpr uint32_t DRIFT_EARLY_MS = 250;
constexpr uint32_t DRIFT_LATE_MS = 500;
constexpr float DRIFT_EARLY_SQ = 0.268f;
constexpr float DRIFT_LATE_SQ = 0.0003f;
constexpr float NEAR_END_SQ = 65536;  // 256 units
constexpr float TURN_RATE = 2.094395f;  // radians per second at full turn
constexpr float TURN_AROUND_STEP = 2.0f;
constexpr uint32_t PLANE_DIRECTION = 0xFFFFFFFF;
// Without the gamepad settings the stick ends autorun 45 degrees from straight back.
constexpr float DEFAULT_CANCEL_COS = 0.70710678f;

constexpr uint32_t OPTION_DOUBLE_TAP = 0x1;
constexpr uint32_t OPTION_QUIET = 0x2;

constexpr uint32_t MOUSE_WALKING = 0x1;
constexpr uint32_t MOUSE_BUTTONS = 0x6;
constexpr uint32_t MOUSE_LOOK_BUTTON = 0x4;

constexpr CharCliPathPos STOPPED = {HUGE_VALF, HUGE_VALF, 0, 0};

struct Walk {
    Vec2 stick = {0, 0};
    CharCliPathPos lastTarget = {0, 0, 0, 0};
    uint32_t options = 0;
    uint32_t turnAroundPending = 0;
    uint32_t turnAroundTime = 0;
    GmWalkInputs in = {};
    uint32_t keyStates[WALK_KEYSTATES] = {};
    float turnRampTime = 0;
    uint32_t walkHeld = 0;
    uint32_t stickHeld = 0;
    uint32_t lastStickSend = 0;
    float lastTurnSent = 0;
    uint32_t lastSend = 0;
    uint32_t mouseState = 0;
    uint32_t mouseSteering = 0;
    Vec2 mousePoint = {0, 0};
    uint32_t mouseStart = 0;
    uint32_t player = 0;
    int32_t lastForward = 0, lastStrafe = 0;
    float lastTurn = 0;
};

Walk s_walk;

bool Quiet() {
    return (s_walk.options & OPTION_QUIET) != 0;
}

void SetQuiet(bool on) {
    s_walk.options = on ? s_walk.options | OPTION_QUIET : s_walk.options & ~OPTION_QUIET;
}

bool DoubleTap() {
    return (s_walk.options & OPTION_DOUBLE_TAP) != 0;
}

// A time that also serves as a flag: a clock reading of 0 would read as none.
uint32_t Stamp(uint32_t now) {
    return now ? now : 1;
}

uint32_t Since(uint32_t now, uint32_t then) {
    return now - then;
}

float CancelCos() {
    const UiInputSettings* settings = UiInputGetSettings();
    return settings && settings->loaded ? settings->autorunCancelCos : DEFAULT_CANCEL_COS;
}

Vec2 Normalize(const Vec2& v) {
    return MathNormalize2(v);
}

Vec2 ViewDirection() {
    float w[3];
    GmCamGetViewVector(w, false);
    return Normalize(Vec2{w[0], w[1]});
}

uint32_t PlayerAgent() {
    if (!s_walk.player)
        return 0;
    uint32_t agent = CharCliPlayerGetAgent(s_walk.player);
    return agent && AvValidate(agent) ? agent : 0;
}

void OnTapTimer(const EventHeader*, const void* data) {
    EventTimerData timer;
    memcpy(&timer, data, sizeof(timer));
    ASSERT_MSG(timer.param < WALK_KEYSTATES, "evt.code < KEYSTATES");
    if (DoubleTap())
        s_walk.keyStates[timer.param] = 0;
}

bool IsKeyHeld(uint32_t action) {
    uint32_t index = 0, osKey = 0;
    while (FrameKeyEnumFromOsKey(action, &index, &osKey))
        if (FrameIsKeyDown(osKey))
            return true;
    return false;
}

void SetTurn(float turn) {
    if (turn == s_walk.lastTurnSent)
        return;
    s_walk.lastTurnSent = turn;
    CharCliTurnControlled(turn);
}

void StopMove() {
    s_walk.lastTarget = STOPPED;
    CharCliReportMove();
}

void SendDirection(const Vec2& position, const Vec2& direction, float distance, int32_t forward, int32_t strafe,
                   bool send) {
    float scale = MathMagnitudeSq(direction);
    if (!(scale > 0) || !isfinite(scale))
        return;
    MathFastRecipSqrt(&scale);
    Vec2 n = {direction.x * scale, direction.y * scale};
    Vec2 end = {position.x + n.x * distance, position.y + n.y * distance};
    const CharCliPathPos& last = s_walk.lastTarget;
    if (end.x == last.x && end.y == last.y && last.plane == PLANE_DIRECTION)
        return;
    if (send)
        s_walk.lastTarget = {end.x, end.y, PLANE_DIRECTION, 0};
    CharCliMoveDirection(n.x, n.y, distance, forward, strafe, send);
}

void SendPoint(const CharCliPathPos& position) {
    const CharCliPathPos& last = s_walk.lastTarget;
    if (position.x == last.x && position.y == last.y && position.plane == last.plane)
        return;
    s_walk.lastTarget = position;
    CharCliMoveToPoint(position);
}

Vec2 StickToWorld(const Vec2& v) {
    float w[3];
    GmCamGetViewVector(w, false);
    float a = atan2f(v.y, v.x) - PI / 2 + atan2f(w[1], w[0]);
    return {cosf(a), sinf(a)};
}

// The ground under a view point: the hit and its path plane (0 on terrain).
bool PointerRay(const Vec2& point, CharCliPathPos* out) {
    Vec3 nearPoint, farPoint;
    GrTransformUnprojectPoint(&nearPoint, point.x, point.y, 0);
    GrTransformUnprojectPoint(&farPoint, point.x, point.y, 1);
    Vec3 direction = MathNormalize3(
        Vec3{farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z});
    Vec3 hit;
    uint32_t plane = 0;
    if (!MapQueryIntersect(nearPoint, direction, &hit, &plane))
        return false;
    *out = {hit.x, hit.y, plane, 0};
    return true;
}

void ReleaseMouseSteering() {
    s_walk.mouseSteering = 0;
    CharCliSetControlledFacing(ViewDirection());
    GmCamSetModeRequest(CAM_REQUEST_MOUSE, 0);
    StopMove();
}

void TurnAround() {
    if (s_walk.keyStates[2]) {
        s_walk.keyStates[2] = 0;
        EventKillTimer(OnTapTimer, 2);
    }
    if (s_walk.mouseState & (MOUSE_WALKING | MOUSE_BUTTONS))
        return;
    s_walk.turnAroundPending = 1;
    s_walk.turnAroundTime = Stamp(TimeGetMs());
}

// Runs a tick on walking's own behalf: a key still held sends nothing afterwards.
void QuietTick() {
    SetQuiet(true);
    s_walk.in.autorun = 0;
    GmWalkTick(0);
}

float TurnRamp(float turn, bool inPlace, float dt) {
    if (turn == 0) {
        s_walk.turnRampTime = 0;
        return turn;
    }
    if (inPlace) {
        s_walk.turnRampTime = HUGE_VALF;
        return turn;
    }
    float t = s_walk.turnRampTime;
    float scale = t < 0.5f ? 0.425f : t < 0.75f ? 0.565f : t < 1.0f ? 0.752f : 1.0f;
    s_walk.turnRampTime += dt;
    return turn * scale;
}

// The keyboard step; false when nothing is pressed now or was last tick.
bool KeyboardStep(uint32_t agent, const Vec2& P, Vec2 f, const Vec2& v, float dt, uint32_t now, bool* moving) {
    Walk& w = s_walk;
    const bool quiet = Quiet();
    bool mouseLook = (w.mouseState & MOUSE_LOOK_BUTTON) && !GmCamIsFreeLook();
    int32_t fwd = (w.in.autorun || w.in.forward || (w.mouseState & 5) == 5) ? 1 : 0;
    if (w.in.backward)
        fwd -= 1;
    int32_t strafe = (int32_t)w.in.strafeRight - (int32_t)w.in.strafeLeft;
    float turn = 0;
    if (mouseLook) {
        strafe += (int32_t)w.in.turnRight - (int32_t)w.in.turnLeft;
    } else {
        float velocity[3];
        AvGetVelocity(velocity, agent);
        bool standing = velocity[0] == 0 && velocity[1] == 0 && velocity[2] == 0 && !CharCliIsControlLocked();
        if (fwd || strafe || standing)
            turn = (float)w.in.turnLeft - (float)w.in.turnRight;
    }
    if (!fwd && !strafe && turn == 0 && !w.lastForward && !w.lastStrafe && w.lastTurn == 0)
        return false;
    if (turn != 0 && w.lastTurn == 0)
        GmCamNoteTurn();
    *moving = fwd || strafe || turn != 0;
    if (!quiet && (fwd || strafe) && !w.walkHeld && !GmCamIsFreeLook()) {
        f = v;
        CharCliSetControlledFacing(v);
    }
    turn = TurnRamp(turn, !fwd && !strafe, dt);
    if (!quiet && turn != 0) {
        float b = atan2f(f.y, f.x) + turn * dt * TURN_RATE;
        f = {cosf(b), sinf(b)};
        CharCliSetControlledFacing(f);
    }
    Vec2 F = {f.x * fwd, f.y * fwd};
    Vec2 S = {f.y * strafe, -f.x * strafe};
    Vec2 d;
    if (fwd && !strafe)
        d = F;
    else if (fwd > 0)
        d = Normalize(Vec2{2 * F.x + S.x, 2 * F.y + S.y});
    else if (fwd < 0)
        d = Normalize(Vec2{F.x + S.x, F.y + S.y});
    else
        d = S;
    if (!quiet) {
        bool turnChanged = turn != w.lastTurnSent;
        bool send = false;
        if (fwd != w.lastForward || strafe != w.lastStrafe || (w.lastTurn != 0 && turn == 0)) {
            send = true;
            if (turnChanged)
                SetTurn(turn);
        } else if (!fwd && !strafe) {
            if (turnChanged)
                SetTurn(turn);
        } else {
            Vec2 e = {w.lastTarget.x - P.x, w.lastTarget.y - P.y};
            if (turnChanged) {
                SetTurn(turn);
                send = true;
            } else if (MathMagnitudeSq(e) < NEAR_END_SQ) {
                send = true;
            } else {
                Vec2 u = Normalize(e);
                float g = MathMagnitudeSq(Vec2{d.x - u.x, d.y - u.y});
                uint32_t elapsed = Since(now, w.lastSend);
                if (elapsed >= DRIFT_LATE_MS)
                    send = g >= DRIFT_LATE_SQ;
                else if (elapsed >= DRIFT_EARLY_MS)
                    send = g >= DRIFT_EARLY_SQ;
            }
        }
        if (send) {
            if (!fwd && !strafe)
                StopMove();
            else
                SendDirection(P, d, WALK_REQUEST_DISTANCE, fwd, strafe, true);
        } else if ((fwd || strafe) && Since(now, w.lastSend) >= CORRECTION_INTERVAL_MS) {
            Vec2 u = Normalize(Vec2{w.lastTarget.x - P.x, w.lastTarget.y - P.y});
            if (MathMagnitudeSq(Vec2{d.x - u.x, d.y - u.y}) >= DRIFT_LATE_SQ)
                SendDirection(P, d, WALK_REQUEST_DISTANCE, fwd, strafe, false);
        }
        if (turnChanged || send)
            w.lastSend = now;
    }
    w.lastForward = fwd;
    w.lastStrafe = strafe;
    w.lastTurn = turn;
    return true;
}

}  // namespace

void GmWalkReset() {
    Walk& w = s_walk;
    w.in = {};
    memset(w.keyStates, 0, sizeof(w.keyStates));
    w.turnAroundPending = w.turnAroundTime = 0;
    if (w.walkHeld) {
        w.walkHeld = 0;
        GmCamSetModeRequest(CAM_REQUEST_WALK, 0);
    }
    w.mousePoint = {0, 0};
    w.mouseState = w.mouseStart = 0;
    if (w.mouseSteering) {
        w.mouseSteering = 0;
        GmCamSetModeRequest(CAM_REQUEST_MOUSE, 0);
    }
    w.stick = {0, 0};
    w.lastStickSend = 0;
    if (w.stickHeld) {
        w.stickHeld = 0;
        GmCamSetModeRequest(CAM_REQUEST_JOYSTICK, 0);
    }
}

void GmWalkSetPlayer(uint32_t playerId) {
    GmWalkReset();
    s_walk.player = playerId;
}

void GmWalkClearPlayer() {
    GmWalkReset();
    // Detached, walking has nothing to continue: the next player's first tick starts from
    // rest rather than stopping or deduplicating against the last map's requests.
    s_walk = Walk();
}

uint32_t GmWalkGetPlayer() {
    return s_walk.player;
}

void GmWalkSetDoubleTap(bool on) {
    if (on) {
        s_walk.options |= OPTION_DOUBLE_TAP;
        return;
    }
    s_walk.options &= ~OPTION_DOUBLE_TAP;
    memset(s_walk.keyStates, 0, sizeof(s_walk.keyStates));
}

bool GmWalkGetDoubleTap() {
    return DoubleTap();
}

void GmWalkKeyDown(uint32_t action, bool* handled) {
    GmWalkInputs& in = s_walk.in;
    uint32_t* keys = s_walk.keyStates;
    *handled = true;
    switch (action) {
    case WALK_KEY_STRAFE_LEFT:
        in.strafeLeft = 1, in.strafeRight = 0;
        break;
    case WALK_KEY_STRAFE_RIGHT:
        in.strafeRight = 1, in.strafeLeft = 0;
        break;
    case WALK_KEY_TURN_LEFT:
        in.turnLeft = 1, in.turnRight = 0;
        break;
    case WALK_KEY_TURN_RIGHT:
        in.turnRight = 1, in.turnLeft = 0;
        break;
    case WALK_KEY_BACKWARD:
        if (DoubleTap() && keys[2]) {
            TurnAround();
            break;
        }
        if (DoubleTap()) {
            keys[2] = 1;
            EventSetTimer(TAP_SECONDS, OnTapTimer, 2);
        }
        in.backward = 1, in.autorun = 0, in.forward = 0;
        break;
    case WALK_KEY_FORWARD:
        if (!DoubleTap()) {
            in.forward = 1, in.autorun = 0, in.backward = 0;
            break;
        }
        if (!keys[1]) {
            EventSetTimer(TAP_SECONDS, OnTapTimer, 1);
            in.forward = 1, in.autorun = 0;
        } else {
            EventKillTimer(OnTapTimer, 1);
            in.autorun = 1, in.forward = 0;
        }
        in.backward = 0;
        keys[1] ^= 1;
        break;
    case WALK_KEY_TURN_AROUND:
        TurnAround();
        break;
    case WALK_KEY_AUTORUN:
        in.backward = 0, in.forward = 0;
        in.autorun ^= 1;
        break;
    default:
        *handled = false;
        return;
    }
    SetQuiet(false);
}

void GmWalkKeyUp(uint32_t action, bool* handled) {
    GmWalkInputs& in = s_walk.in;
    *handled = true;
    switch (action) {
    case WALK_KEY_STRAFE_LEFT:
        in.strafeLeft = 0, in.strafeRight = IsKeyHeld(WALK_KEY_STRAFE_RIGHT);
        break;
    case WALK_KEY_STRAFE_RIGHT:
        in.strafeRight = 0, in.strafeLeft = IsKeyHeld(WALK_KEY_STRAFE_LEFT);
        break;
    case WALK_KEY_TURN_LEFT:
        in.turnLeft = 0, in.turnRight = IsKeyHeld(WALK_KEY_TURN_RIGHT);
        break;
    case WALK_KEY_TURN_RIGHT:
        in.turnRight = 0, in.turnLeft = IsKeyHeld(WALK_KEY_TURN_LEFT);
        break;
    case WALK_KEY_BACKWARD:
        in.backward = 0, in.forward = IsKeyHeld(WALK_KEY_FORWARD);
        break;
    case WALK_KEY_FORWARD:
        in.forward = 0, in.backward = IsKeyHeld(WALK_KEY_BACKWARD);
        break;
    case WALK_KEY_TURN_AROUND:
    case WALK_KEY_AUTORUN:
        break;
    default:
        *handled = false;
        break;
    }
}

void GmWalkSetStick(float x, float y) {
    SetQuiet(false);
    s_walk.stick = {x, y};
    if (CancelCos() < -y)
        s_walk.in.autorun = 0;
    if (s_walk.stickHeld)
        GmCamMoveDirection(s_walk.stick);
    AvSelectSetStickDirection(x == 0 && y == 0 ? Vec2{0, 0} : StickToWorld(s_walk.stick));
}

void GmWalkGetStick(float out[2]) {
    out[0] = s_walk.stick.x;
    out[1] = s_walk.stick.y;
}

void GmWalkClickGround(const Vec2& point) {
    if (!s_walk.player)
        return;
    QuietTick();
    SetQuiet(false);
    Walk& w = s_walk;
    w.mouseState |= MOUSE_WALKING;
    w.mousePoint = point;
    w.mouseStart = Stamp(TimeGetMs());
    w.in.autorun = 0;
    w.turnAroundPending = w.turnAroundTime = 0;
    CharCliPathPos hit;
    if (!PointerRay(point, &hit))
        return;
    AvSelectPlaceTargetCursor(Vec2{hit.x, hit.y}, hit.plane);
    SendPoint(hit);
}

void GmWalkMouseBegin() {
    if (!s_walk.player)
        return;
    Walk& w = s_walk;
    SetQuiet(false);
    w.mouseState |= MOUSE_WALKING;
    w.mousePoint = {0, 0};
    w.mouseStart = 0;
    w.turnAroundPending = w.turnAroundTime = 0;
    w.in.autorun = 0;
}

void GmWalkMouseMove(const Vec2& point) {
    Walk& w = s_walk;
    if (MathDistanceSq2(point, w.mousePoint) < 0.001f)
        return;
    w.mousePoint = point;
    if (!(w.mouseState & MOUSE_WALKING))
        return;
    if (!w.mouseStart)
        w.mouseStart = Stamp(TimeGetMs());
    SetQuiet(false);
    w.in.autorun = 0;
}

void GmWalkMouseButtons(uint32_t buttons, bool fromUser) {
    Walk& w = s_walk;
    w.mouseState = (w.mouseState & MOUSE_WALKING) | (buttons & MOUSE_BUTTONS);
    if (!fromUser && Quiet())
        return;
    if (fromUser)
        SetQuiet(false);
    if ((buttons & MOUSE_BUTTONS) && w.mouseSteering)
        ReleaseMouseSteering();
}

void GmWalkMouseEnd() {
    Walk& w = s_walk;
    w.mouseState &= ~MOUSE_WALKING;
    w.mousePoint = {0, 0};
    w.mouseStart = 0;
    if (!Quiet() && w.mouseSteering)
        ReleaseMouseSteering();
}

void GmWalkHalt() {
    QuietTick();
}

void GmWalkAutorunOff() {
    s_walk.in.autorun = 0;
}

bool GmWalkIsAutorun() {
    return s_walk.in.autorun != 0;
}

void GmWalkMoveToPoint(const CharCliPathPos& position) {
    if (!s_walk.player)
        return;
    QuietTick();
    SendPoint(position);
}

void GmWalkJumpToCursor(const Vec2& point) {
    if (!s_walk.player)
        return;
    CharCliPathPos hit;
    if (PointerRay(point, &hit))
        CharCliMapSetPoint(hit);
}

void GmWalkJumpToStart(unsigned index) {
    if (!s_walk.player)
        return;
    // The index is the debug key's: a map without that start has nothing to jump to.
    if (const MapMissionStart* start = MapGetMissionStart(1, index))
        CharCliMapSetPoint(CharCliPathPos{start->x, start->y, 0, 0});
}

void GmWalkTick(float dt) {
    uint32_t agent = PlayerAgent();
    if (!agent)
        return;
    Walk& w = s_walk;
    const uint32_t now = TimeGetMs();
    const bool quiet = Quiet();
    PathPosition at;
    AgentGetCurrentPosition(&at, agent);
    const Vec2 P = at.position;
    const Vec2 f = CharCliGetControlledFacing();
    const Vec2 v = ViewDirection();
    bool moving = false;
    if ((w.mouseState & (MOUSE_WALKING | MOUSE_BUTTONS)) == MOUSE_WALKING && w.mouseStart) {
        uint32_t held = Since(now, w.mouseStart);
        if (held >= WALK_MOUSE_HOLD_MS || (w.mouseSteering && held >= MOUSE_STEER_INTERVAL_MS)) {
            CharCliPathPos hit;
            if (!quiet && PointerRay(w.mousePoint, &hit))
                SendDirection(P, Vec2{hit.x - P.x, hit.y - P.y}, WALK_REQUEST_DISTANCE, 1, 0, true);
            if (!w.mouseSteering) {
                GmCamSetModeRequest(CAM_REQUEST_MOUSE, 1);
                w.mouseSteering = 1;
            }
            w.mouseStart = Stamp(now);
        }
    } else if (w.turnAroundPending) {
        w.turnAroundPending = 0;
        Vec2 back = {-v.x, -v.y};
        SetTurn(0);
        SendDirection(P, back, TURN_AROUND_STEP, 1, 0, true);
        CharCliSetControlledFacing(back);
    } else if (w.stickHeld || w.stick.x != 0 || w.stick.y != 0) {
        bool allowed = !w.lastStickSend || Since(now, w.lastStickSend) >= WALK_STICK_INTERVAL_MS;
        if (w.stick.x != 0 || w.stick.y != 0) {
            if (!quiet && allowed) {
                SendDirection(P, StickToWorld(w.stick), WALK_REQUEST_DISTANCE, 1, 0, true);
                w.lastStickSend = Stamp(now);
            }
            if (!w.stickHeld) {
                GmCamSetModeRequest(CAM_REQUEST_JOYSTICK, 1);
                w.stickHeld = 1;
            }
        } else {
            CharCliSetControlledFacing(v);
            GmCamSetModeRequest(CAM_REQUEST_JOYSTICK, 0);
            StopMove();
            w.stickHeld = 0;
            w.lastStickSend = 0;
        }
    } else if (!KeyboardStep(agent, P, f, v, dt, now, &moving) && !w.turnAroundTime) {
        // An idle tick skips the end step, but not while a turn-around's hold runs: the walk
        // request would otherwise stay until the next input.
        return;
    }
    if (w.turnAroundTime) {
        if (Since(now, w.turnAroundTime) < TURN_AROUND_HOLD_MS)
            moving = true;
        else
            w.turnAroundTime = 0;
    }
    if (moving && !w.walkHeld)
        GmCamSetModeRequest(CAM_REQUEST_WALK, 1);
    else if (!moving && w.walkHeld)
        GmCamSetModeRequest(CAM_REQUEST_WALK, 0);
    w.walkHeld = moving;
}

GmWalkInputs GmWalkGetInputs() {
    return s_walk.in;
}

uint32_t GmWalkGetKeyState(unsigned index) {
    return index < WALK_KEYSTATES ? s_walk.keyStates[index] : 0;
}

bool GmWalkIsQuiet() {
    return Quiet();
}

CharCliPathPos GmWalkGetLastTarget() {
    return s_walk.lastTarget;
}

float GmWalkGetTurn() {
    return s_walk.lastTurnSent;
}
