#include "Client/Ui/Game/GmCamFollow.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Math.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Char/Cli/CharCliControlled.h"
#include "Client/Friend/Cli/FriendFeature.h"
#include "Engine/Agent/AgApi.h"

#include <math.h>

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 6.28318530717959f;
constexpr float ROTATE_PER_UNIT = 0.0013962634f;  // 0.08 degrees
constexpr float ZOOM_NOTCH = 93.75f;
constexpr float ZOOM_DRAG = 750;
constexpr float SYNC_ANGLE = 0.0174533f;  // one degree
constexpr float QUIET = 0.25f;            // seconds after camera input or a reset
constexpr float DRIFT_IDLE = 60;
constexpr float DRIFT_DIST = 275;
constexpr float DRIFT_SPEED = 5;
constexpr uint32_t STATUS_LOW_TARGET = 0x2000;
constexpr uint32_t PARTNER_TEAM = 0x6E6F6E63;  // 'nonc'
constexpr float PARTNER_ROTATION = -0.2007129f;

uint32_t s_firstPerson = 0;
float s_firstPersonCounter = 0;

Vec2 FacingOf(uint32_t agent) {
    float f[2];
    AvGetFacing(f, agent);
    return {f[0], f[1]};
}

Vec3 PositionOf(uint32_t agent) {
    float p[3];
    AvGetPosition(p, agent);
    return {p[0], p[1], p[2]};
}

Vec3 AgentTarget(uint32_t agent, uint32_t buff2504, uint32_t buff3401, float k) {
    Vec3 p = PositionOf(agent);
    if (buff2504) {
        Vec2 f = FacingOf(agent);
        return {p.x + 150 * f.x, p.y + 150 * f.y, p.z - 180};
    }
    if (buff3401)
        return {p.x, p.y, p.z - 80};
    return {p.x, p.y, p.z - k * AvGetHeight(agent)};
}

// Set every frame before the rig update. In pitch mode 1 the rig does not clamp the wanted
// distance, so the limits bring it into range here: that is what holds the first-person eye
// in the head and the raised view between its two distances.
void Limits(GmCamState* state, uint32_t buff2504) {
    if (s_firstPerson) {
        state->minDist = 1;
        state->maxDist = 2;
    } else if (buff2504) {
        state->minDist = 400;
        state->maxDist = 550;
    } else {
        state->minDist = CAM_MIN_DIST;
        state->maxDist = CAM_MAX_DIST;
    }
    if (state->wantedDist > state->maxDist)
        state->wantedDist = state->maxDist;
    else if (state->wantedDist < state->minDist)
        state->wantedDist = state->minDist;
}

void DetachLimits(GmCamState* state, uint32_t buff2504) {
    state->maxDist = buff2504 ? 550 : CAM_MAX_DIST;
    state->minDist = buff2504 ? 400 : CAM_MIN_DIST;
}

void SetBuff(uint32_t skill, uint32_t on, uint32_t* buff2504, uint32_t* buff3401) {
    if (skill == CAM_SKILL_RAISED_VIEW)
        *buff2504 = on;
    else if (skill == CAM_SKILL_LOW_TARGET)
        *buff3401 = on;
}

// Every follow-like controller starts from the player's own choice.
void StartPersistent(GmCamState* state) {
    state->flags |= CAM_FLAG_PERSIST;
    state->wantedYaw = state->persistentYaw;
    state->wantedDist = state->persistentDist;
    GmCamUnwrapYaw(state);
}

bool Quiet(const GmCamState* state) {
    return state->timers[CAM_TIMER_INPUT] > QUIET && state->timers[CAM_TIMER_RESET] > QUIET;
}

// The view on screen becomes the wanted, persistent and current yaw.
void HoldViewYaw(GmCamState* state) {
    float yaw = GmCamViewYaw(state);
    state->wantedYaw = yaw;
    if (state->flags & CAM_FLAG_PERSIST)
        state->persistentYaw = yaw;
    state->yaw = yaw;
}

bool PlayerTurnedLast(const GmCamState* state) {
    float turn = state->timers[CAM_TIMER_TURN];
    return state->timers[CAM_TIMER_INPUT] > turn && state->timers[CAM_TIMER_SELECTION] > turn;
}

bool SyncFacing(const GmCamState* state, uint32_t* inSync) {
    bool turnedLast = PlayerTurnedLast(state);
    if (!turnedLast)
        *inSync = GmCamIsFacingInSync(state);
    else
        *inSync = *inSync || GmCamIsFacingInSync(state);
    return turnedLast;
}

void FaceWantedYaw(const GmCamState* state) {
    CharCliSetControlledFacing(Vec2{cosf(state->wantedYaw), sinf(state->wantedYaw)});
}

void ZoomDrift(GmCamState* state, float dt) {
    if (state->timers[CAM_TIMER_INTERACTION] >= DRIFT_IDLE && state->timers[CAM_TIMER_SELECTION] >= DRIFT_IDLE &&
        state->timers[CAM_TIMER_ZOOM] == CAM_UNSET && state->wantedDist > DRIFT_DIST)
        GmCamZoomBy(state, fmaxf(-DRIFT_SPEED * dt, DRIFT_DIST - state->wantedDist), false);
}

bool Valid(uint32_t agent) {
    return agent && AvValidate(agent);
}

}  // namespace

bool GmCamIsFirstPerson() {
    return s_firstPerson != 0;
}

float GmCamGetFirstPersonCounter() {
    return s_firstPersonCounter;
}

void GmCamClearFirstPerson() {
    s_firstPerson = 0;
    s_firstPersonCounter = 0;
}

bool GmCamLookAtAgent(GmCamState* state, uint32_t agent, uint32_t lookAtAgent, float* tension) {
    ASSERT_MSG(tension != nullptr, "tension != NULL");
    // A look-at agent whose view went away has no position to turn toward.
    if (!agent || !lookAtAgent || !AvValidate(lookAtAgent))
        return false;
    Vec3 from = PositionOf(agent), to = PositionOf(lookAtAgent);
    state->wantedYaw = atan2f(to.y - from.y, to.x - from.x);
    if (state->flags & CAM_FLAG_PERSIST)
        state->persistentYaw = state->wantedYaw;
    GmCamUnwrapYaw(state);
    *tension = 3;
    return true;
}

bool GmCamIsFacingInSync(const GmCamState* state) {
    Vec2 f = CharCliGetControlledFacing();
    float d = state->wantedYaw - atan2f(f.y, f.x);
    if (d > PI)
        d -= TWO_PI;
    else if (d < -PI)
        d += TWO_PI;
    return d >= -SYNC_ANGLE && d <= SYNC_ANGLE;
}

void GmCamFirstPersonTick(CCamController* controller, GmCamState* state, float dt) {
    if (!s_firstPerson)
        return;
    if (s_firstPersonCounter > 2) {
        s_firstPerson = 0;
        s_firstPersonCounter = 0;
        controller->OnZoom(state, -1);
        return;
    }
    s_firstPersonCounter = fmaxf(s_firstPersonCounter - dt / 2, 0);
}

bool GmCamJoystickIsFree(const CCamJoystick* c, const GmCamState* state) {
    return state->timers[CAM_TIMER_INPUT] < 1 || state->timers[CAM_TIMER_RESET] < 1 ||
           c->moveDirection.y < c->backwardLimit || c->moveDirection.y > c->forwardLimit;
}

void CamCommonInput(GmCamState* state, uint32_t kind, const Vec2& delta) {
    float speed = GmCamGetRotationSpeed();
    if (kind == CAM_INPUT_ROTATE) {
        if (delta.x != 0)
            GmCamRotateYaw(state, -delta.x * ROTATE_PER_UNIT * speed, true);
        if (delta.y != 0)
            GmCamRotatePitch(state, -delta.y * ROTATE_PER_UNIT * speed, true);
    } else if (kind == CAM_INPUT_ZOOM && delta.y != 0) {
        float f = 1;
        if (delta.y > 0)
            f = fmaxf(fminf((state->wantedDist - CAM_MIN_DIST) / 375, 1), 0.2f);
        GmCamZoomBy(state, -delta.y * ZOOM_DRAG * f, true);
        state->timers[CAM_TIMER_ZOOM] = 0;
    }
}

void CamCommonZoom(GmCamState* state, float amount) {
    if (amount == 0)
        return;
    float d = state->wantedDist - ZOOM_NOTCH * amount;
    if (d > state->maxDist)
        d = state->maxDist;
    else if (d < state->minDist)
        d = state->minDist;
    state->wantedDist = d;
    if (state->flags & CAM_FLAG_PERSIST)
        state->persistentDist = d;
    state->distance = d;
    state->timers[CAM_TIMER_ZOOM] = 0;
}

// Follow.

CCamFollow::CCamFollow(GmCamState* state, uint32_t lookAt) : lookAtAgent(lookAt) {
    StartPersistent(state);
    if (Quiet(state)) {
        Vec2 f = CharCliGetControlledFacing();
        state->wantedYaw = state->persistentYaw = atan2f(f.y, f.x);
        GmCamUnwrapYaw(state);
    }
}

bool CCamFollow::Update(GmCamState* state, float dt, uint32_t agent) {
    if (!Valid(agent))
        return false;
    GmCamFirstPersonTick(this, state, dt);
    bool low = (AvCharGetStatusFlags(agent) & STATUS_LOW_TARGET) != 0;
    Vec3 T = AgentTarget(agent, buff2504, buff3401, low ? 0.33f : 0.92f);
    Vec2 F = FacingOf(agent);
    float tension = 6;
    if (!GmCamLookAtAgent(state, agent, lookAtAgent, &tension)) {
        if (SyncFacing(state, &inSync) && inSync) {
            CharCliSetControlledFacing(F);
            if (CharCliControlledWatchedRecent())
                GmCamSetYawFromFacing(state, F);
        }
    }
    if (FeatureIsEnabled(FEATURE_CAMERA_FOLLOWS_PLAYER))
        GmCamSetYawFromFacing(state, F);
    Limits(state, buff2504);
    GmCamStateUpdate(state, dt, tension, T, F, GmCamGetFov());
    return true;
}

void CCamFollow::OnBuffAdded(uint32_t skill) {
    SetBuff(skill, 1, &buff2504, &buff3401);
}

void CCamFollow::OnBuffRemoved(uint32_t skill) {
    SetBuff(skill, 0, &buff2504, &buff3401);
}

void CCamFollow::OnDetach(GmCamState* state) {
    DetachLimits(state, buff2504);
}

void CCamFollow::OnInput(GmCamState* state, uint32_t kind, const Vec2& delta) {
    CamCommonInput(state, kind, delta);
    if (!(state->flags & CAM_FLAG_FREE_LOOK))
        FaceWantedYaw(state);
}

void CCamFollow::OnZoom(GmCamState* state, float amount) {
    if (s_firstPerson) {
        if (amount < 0)
            s_firstPersonCounter += -amount;
        return;
    }
    CamCommonZoom(state, amount);
    FaceWantedYaw(state);
    if (state->wantedDist == CAM_MIN_DIST)
        s_firstPerson = 1;
}

// Mouse.

CCamMouse::CCamMouse(GmCamState* state) {
    StartPersistent(state);
}

bool CCamMouse::Update(GmCamState* state, float dt, uint32_t agent) {
    if (!Valid(agent))
        return false;
    Vec3 T = AgentTarget(agent, buff2504, buff3401, 0.92f);
    Vec2 F = FacingOf(agent);
    if (Quiet(state))
        GmCamSetYawFromFacing(state, F);
    ZoomDrift(state, dt);
    Limits(state, buff2504);
    GmCamStateUpdate(state, dt, 0.8f, T, F, GmCamGetFov());
    return true;
}

void CCamMouse::OnBuffAdded(uint32_t skill) {
    SetBuff(skill, 1, &buff2504, &buff3401);
}

void CCamMouse::OnBuffRemoved(uint32_t skill) {
    SetBuff(skill, 0, &buff2504, &buff3401);
}

void CCamMouse::OnDetach(GmCamState* state) {
    HoldViewYaw(state);
    DetachLimits(state, buff2504);
}

// Joystick.

CCamJoystick::CCamJoystick(GmCamState* state, uint32_t lookAt) : CCamMouse(state), lookAtAgent(lookAt) {
    free = state->timers[CAM_TIMER_INPUT] < 1 || state->timers[CAM_TIMER_RESET] < 1;
}

bool CCamJoystick::Update(GmCamState* state, float dt, uint32_t agent) {
    if (!Valid(agent))
        return false;
    Vec3 T = AgentTarget(agent, buff2504, buff3401, 0.92f);
    Vec2 F = FacingOf(agent);
    float tension = 0.7f;
    if (!GmCamLookAtAgent(state, agent, lookAtAgent, &tension)) {
        bool nowFree = GmCamJoystickIsFree(this, state);
        if (!nowFree) {
            GmCamSetYawFromFacing(state, F);
        } else {
            if (!free)
                HoldViewYaw(state);
            tension = 8;
        }
        free = nowFree;
    }
    Limits(state, buff2504);
    GmCamStateUpdate(state, dt, tension, T, F, GmCamGetFov());
    return true;
}

void CCamJoystick::OnMoveDirection(const Vec2& v) {
    float lengthSq = v.x * v.x + v.y * v.y;
    if (!(lengthSq > 0)) {
        moveDirection = {0, 0};
        return;
    }
    MathFastRecipSqrt(&lengthSq);
    moveDirection = {v.x * lengthSq, v.y * lengthSq};
}

void CCamJoystick::OnInput(GmCamState* state, uint32_t kind, const Vec2& delta) {
    (void)kind;
    if (lookAtAgent)
        return;
    float speed = GmCamGetRotationSpeed();
    if (delta.x != 0)
        GmCamRotateYaw(state, -delta.x * ROTATE_PER_UNIT * speed, false);
    if (delta.y != 0)
        GmCamRotatePitch(state, -delta.y * ROTATE_PER_UNIT * speed, false);
}

// Walk.

CCamWalk::CCamWalk(GmCamState* state) {
    StartPersistent(state);
}

bool CCamWalk::Update(GmCamState* state, float dt, uint32_t agent) {
    if (!Valid(agent))
        return false;
    GmCamFirstPersonTick(this, state, dt);
    Vec3 T = AgentTarget(agent, buff2504, buff3401, 0.92f);
    Vec2 G = CharCliGetControlledFacing();
    if (Quiet(state) && !(state->flags & CAM_FLAG_FREE_LOOK))
        GmCamSetYawFromFacing(state, G);
    ZoomDrift(state, dt);
    Limits(state, buff2504);
    GmCamStateUpdate(state, dt, 8, T, G, GmCamGetFov());
    return true;
}

void CCamWalk::OnBuffAdded(uint32_t skill) {
    SetBuff(skill, 1, &buff2504, &buff3401);
}

void CCamWalk::OnBuffRemoved(uint32_t skill) {
    SetBuff(skill, 0, &buff2504, &buff3401);
}

void CCamWalk::OnDetach(GmCamState* state) {
    DetachLimits(state, buff2504);
}

void CCamWalk::OnInput(GmCamState* state, uint32_t kind, const Vec2& delta) {
    CamCommonInput(state, kind, delta);
    if (!(state->flags & CAM_FLAG_FREE_LOOK))
        FaceWantedYaw(state);
}

void CCamWalk::OnZoom(GmCamState* state, float amount) {
    if (s_firstPerson) {
        if (amount < 0)
            s_firstPersonCounter += -amount;
        return;
    }
    CamCommonZoom(state, amount);
    if (state->wantedDist == CAM_MIN_DIST)
        s_firstPerson = 1;
}

// Partner.

CCamPartner::CCamPartner(GmCamState* state) {
    StartPersistent(state);
}

// The followed agent is never its own partner: framing it with itself would aim at nothing.
static uint32_t FindPartner(uint32_t self) {
    // Reused from frame to frame: the steady update allocates nothing.
    static TArray<uint32_t> s_agents;
    s_agents.Trim(0);
    AvEnumAgents(0x80, &s_agents);
    for (unsigned i = 0; i < s_agents.Count(); ++i)
        if (s_agents[i] != self && AgentGetTeamToken(s_agents[i]) == PARTNER_TEAM)
            return s_agents[i];
    s_agents.Trim(0);
    AvEnumAgents(8, &s_agents);
    for (unsigned i = 0; i < s_agents.Count(); ++i)
        if (s_agents[i] != self)
            return s_agents[i];
    return 0;
}

bool CCamPartner::Update(GmCamState* state, float dt, uint32_t agent) {
    if (!Valid(agent))
        return false;
    Vec3 P = PositionOf(agent);
    Vec2 F = FacingOf(agent);
    uint32_t partner = FindPartner(agent);
    float lift = 0.92f * AvGetHeight(agent);
    P.z -= lift;
    bool turnedLast = SyncFacing(state, &inSync);
    if (!partner || !AvValidate(partner)) {
        if (turnedLast && inSync)
            CharCliSetControlledFacing(F);
        state->maxDist = CAM_MAX_DIST;
        state->minDist = CAM_MIN_DIST;
        GmCamStateUpdate(state, dt, 6, P, F, GmCamGetFov());
        return true;
    }
    Vec3 Q = PositionOf(partner);
    Q.z -= lift;
    state->minDist = 600;
    state->maxDist = 800;
    Vec3 T = {(P.x + Q.x) / 2, (P.y + Q.y) / 2, (P.z + Q.z) / 2};
    Vec2 d = {Q.x - P.x, Q.y - P.y};
    float c = cosf(PARTNER_ROTATION), s = sinf(PARTNER_ROTATION);
    Vec2 G = {d.x * c - d.y * s, d.x * s + d.y * c};
    if (turnedLast && Quiet(state))
        GmCamSetYawFromFacing(state, G);
    GmCamStateUpdate(state, dt, 6, T, G, GmCamGetFov());
    return true;
}

void CCamPartner::OnInput(GmCamState* state, uint32_t kind, const Vec2& delta) {
    if (state->pitchMode == 0)
        state->pitchMode = 1;
    CamCommonInput(state, kind, delta);
}

void CCamPartner::OnZoom(GmCamState* state, float amount) {
    if (state->pitchMode == 0)
        state->pitchMode = 1;
    CamCommonZoom(state, amount);
}

CCamController* GmCamCreateFollow(GmCamState* state, uint32_t lookAtAgent) {
    return new CCamFollow(state, lookAtAgent);
}

CCamController* GmCamCreateJoystick(GmCamState* state, uint32_t lookAtAgent) {
    return new CCamJoystick(state, lookAtAgent);
}

CCamController* GmCamCreateWalk(GmCamState* state) {
    return new CCamWalk(state);
}

CCamController* GmCamCreateMouse(GmCamState* state) {
    return new CCamMouse(state);
}

CCamController* GmCamCreatePartner(GmCamState* state) {
    return new CCamPartner(state);
}
