#include "Client/Ui/Game/GmCamSpecial.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvCharData.h"
#include "Client/Char/Cli/CharCliControlled.h"
#include "Client/Char/Cli/CharCliMarker.h"
#include "Client/Comm/CommCli.h"
#include "Client/Ui/Game/GmCamFollow.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextCoded.h"

#include <math.h>
#include <stdio.h>

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float ORBIT_SPIN = 0.04f;  // radians per second
constexpr float ORBIT_HEIGHT_RATE = 100;
constexpr float FREE_FOV = 1.3089970f;  // 75 degrees
constexpr float FREE_TURN_UNIT = 0.0008726647f;  // 0.05 degrees per unit of speed
constexpr float MARK_RAISE = 100;
constexpr uint32_t AGENT_FILTER = 0x88;

// Held-key bits of the free camera.
enum : uint32_t {
    FREE_FORWARD = 0x1,
    FREE_BACKWARD = 0x2,
    FREE_LEFT = 0x4,
    FREE_RIGHT = 0x8,
    FREE_RISE = 0x10,
    FREE_SINK = 0x20,
    FREE_PRINT = 0x40,
    FREE_YAW_UP = 0x80,
    FREE_YAW_DOWN = 0x100,
    FREE_PITCH_UP = 0x200,
    FREE_PITCH_DOWN = 0x400,
    FREE_MOVE_BITS = 0x3F,
    FREE_TURN_BITS = 0x780,
};

constexpr uint32_t FREE_ZOOM_IN_KEY = 7;
constexpr uint32_t FREE_ZOOM_OUT_KEY = 8;
constexpr float FREE_ZOOM_STEP = 0.75f;

const struct {
    uint32_t code;
    uint32_t bit;
    uint32_t opposite;
} FREE_KEYS[] = {
    {0x57, FREE_FORWARD, FREE_BACKWARD}, {0x53, FREE_BACKWARD, FREE_FORWARD},
    {0x41, FREE_LEFT, FREE_RIGHT},       {0x44, FREE_RIGHT, FREE_LEFT},
    {0x1B, FREE_RISE, FREE_SINK},        {0x1A, FREE_SINK, FREE_RISE},
    {0, FREE_PRINT, 0},                  {0x51, FREE_YAW_UP, FREE_YAW_DOWN},
    {0x45, FREE_YAW_DOWN, FREE_YAW_UP},  {0x32, FREE_PITCH_UP, FREE_PITCH_DOWN},
    {0x5A, FREE_PITCH_DOWN, FREE_PITCH_UP},
};

// Claimed in this order.
constexpr uint32_t FREE_REGISTERED[] = {0x57, 0x41, 0x53, 0x44, 0x51, 0x45, 0x32, 0x5A, 0x1B, 0x1A, 0, 7, 8};

uint32_t s_freeKeys = 0;
float s_freeZoom = 1.0f;

bool IsSet(const Vec3& v) {
    return v.x != CAM_UNSET;
}

Vec3 Position(uint32_t agent) {
    float p[3];
    AvGetPosition(p, agent);
    return {p[0], p[1], p[2]};
}

Vec2 Facing(uint32_t agent) {
    float f[2];
    AvGetFacing(f, agent);
    return {f[0], f[1]};
}

void SetTerrainBudget(unsigned level) {
    MapObject* map = MapGetCurrent();
    if (map && map->terrain)
        TerrainSetBudget(map->terrain, level);
}

void FaceWantedYaw(const GmCamState* state) {
    CharCliSetControlledFacing(Vec2{cosf(state->wantedYaw), sinf(state->wantedYaw)});
}

float Dist2(const Vec3& a, const Vec3& b) {
    float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

float Dist3(const Vec3& a, const Vec3& b) {
    float dz = a.z - b.z;
    return sqrtf(Dist2(a, b) + dz * dz);
}

// The smoothed point a spot or observer camera aims at: 100 above the agent's feet or the
// marker's ground, starting from where the camera looked. False for a marker not known.
bool PlacePoint(const GmCamState* state, uint32_t agent, uint32_t marker, CamSmoothPoint* point) {
    Vec3 P;
    if (agent) {
        P = Position(agent);
    } else {
        CharCliMarker m;
        // The marker comes from the server: one the character client does not hold has no
        // place to look at.
        if (!CharCliMarkerGet(marker, &m)) {
            LogWrite(LOG_TYPE_ERROR, "GmCam: no marker %u to watch; the view stays", marker);
            return false;
        }
        PathPosition at = {{m.x, m.y}, m.plane, nullptr};
        P = {m.x, m.y, MapGetAltitude(at, 0)};
    }
    point->target = {P.x, P.y, P.z - MARK_RAISE};
    point->current = IsSet(state->target.current) ? state->target.current : point->target;
    return true;
}

void LimitSpotDistances(GmCamState* state) {
    state->flags &= ~(CAM_FLAG_NO_SIGHT_CLIP | CAM_FLAG_GROUND_CLEARANCE);
    state->maxDist = CAM_MAX_DIST;
    state->minDist = CAM_MIN_DIST;
}

}  // namespace

// Orbit.

CCamOrbit::CCamOrbit(GmCamState* state, uint32_t agent) {
    float a1 = GmCamViewYaw(state);
    Vec2 F = Facing(agent);
    float a2 = atan2f(F.y, F.x);
    // The short way from the view toward the agent's front.
    turnSign = (a1 < a2) == (fabsf(a2 - a1) < PI) ? 1.0f : -1.0f;
    state->minDist = 150;
    state->flags &= ~CAM_FLAG_PERSIST;
    state->nearPitch = 0.2617994f;
    state->farPitch = 0.7853982f;
    state->pitchMode = 0;
    state->curveMinDist = 150;
    state->curveMaxDist = 700;
    state->wantedHeight = 0;
    state->wantedYaw = a1;
    state->wantedDist = 700;
    GmCamUnwrapYaw(state);
}

bool CCamOrbit::Update(GmCamState* state, float dt, uint32_t agent) {
    if (!agent || !AvValidate(agent))
        return false;
    Vec3 P = Position(agent);
    Vec2 F = Facing(agent);
    if (spinning != 0)
        GmCamRotateYaw(state, dt * ORBIT_SPIN * turnSign, false);
    AvStatReport stats = {};
    AvGetStats(agent, &stats);
    float goal = (stats.status & CHAR_STATUS_DEAD) ? 0 : -0.92f * AvGetHeight(agent);
    float step = ORBIT_HEIGHT_RATE * dt;
    heightOffset = goal > heightOffset ? fminf(heightOffset + step, goal) : fmaxf(heightOffset - step, goal);
    state->wantedHeight = heightOffset;
    GmCamStateUpdate(state, dt, 0.2f, P, F, GmCamGetFov());
    return true;
}

void CCamOrbit::OnDetach(GmCamState* state) {
    state->minDist = CAM_MIN_DIST;
}

void CCamOrbit::OnInput(GmCamState* state, uint32_t kind, const Vec2& delta) {
    spinning = 0;
    if (state->pitchMode == 0)
        state->pitchMode = 1;
    CamCommonInput(state, kind, delta);
}

void CCamOrbit::OnZoom(GmCamState* state, float amount) {
    spinning = 0;
    if (state->pitchMode == 0)
        state->pitchMode = 1;
    CamCommonZoom(state, amount);
}

// Free.

CCamFree::CCamFree(GmCamState* state) : position(state->eye.current) {
    state->flags |= CAM_FLAG_PERSIST;
    state->wantedHeight = 0;
    state->wantedYaw = state->persistentYaw;
    state->wantedDist = state->persistentDist;
    GmCamUnwrapYaw(state);
    state->flags |= CAM_FLAG_NO_SIGHT_CLIP | CAM_FLAG_NO_GROUND;
    // The eye flies far from the player: the terrain needs more work per update to keep up.
    SetTerrainBudget(1);
}

bool CCamFree::Update(GmCamState* state, float dt, uint32_t agent) {
    if (!agent || !AvValidate(agent))
        return false;
    // Made before the eye was ever placed: start at the followed agent, not at infinity.
    if (!IsSet(position) || !isfinite(position.x + position.y + position.z))
        position = Position(agent);
    const uint32_t keys = s_freeKeys;
    float turn = turnSpeed * FREE_TURN_UNIT * dt;
    if (keys & FREE_YAW_UP)
        GmCamRotateYaw(state, turn, true);
    if (keys & FREE_YAW_DOWN)
        GmCamRotateYaw(state, -turn, true);
    if (keys & FREE_PITCH_UP)
        GmCamRotatePitch(state, turn, true);
    if (keys & FREE_PITCH_DOWN)
        GmCamRotatePitch(state, -turn, true);
    const Vec3& eye = state->eye.current;
    const Vec3& target = state->target.current;
    Vec3 f = MathNormalize3(Vec3{target.x - eye.x, target.y - eye.y, target.z - eye.z});
    float move = moveSpeed * dt;
    if (keys & FREE_FORWARD)
        position = {position.x + f.x * move, position.y + f.y * move, position.z + f.z * move};
    if (keys & FREE_BACKWARD)
        position = {position.x - f.x * move, position.y - f.y * move, position.z - f.z * move};
    if (keys & FREE_LEFT)
        position.x += -f.y * move, position.y += f.x * move;
    if (keys & FREE_RIGHT)
        position.x += f.y * move, position.y += -f.x * move;
    if (keys & FREE_RISE)
        position.z -= 0.2f * move;
    if (keys & FREE_SINK)
        position.z += 0.2f * move;
    const float z = s_freeZoom;
    if (keys & FREE_MOVE_BITS)
        moveSpeed = fminf(moveSpeed + 1750 * dt * z, 5000 * z);
    else
        moveSpeed = fmaxf(moveSpeed - 3500 * dt * z, 50 * z);
    if (keys & FREE_TURN_BITS)
        turnSpeed = fminf(turnSpeed + 1750 * dt * z, 5000 * z);
    else
        turnSpeed = fmaxf(turnSpeed - 3500 * dt * z, 50 * z);
    state->minDist = CAM_MIN_DIST;
    state->maxDist = CAM_MAX_DIST;
    if (!(keys & FREE_PRINT)) {
        logged = 0;
    } else if (!logged) {
        Vec3 d = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
        float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        MathFastSqrt(&distance);
        float yaw = (atan2f(d.y, d.x) - PI) * 180 / PI;
        if (yaw < 0)
            yaw += 360;
        float pitch = distance > 0 ? asinf(d.z / distance) * 180 / PI : 0;
        char line[256];
        snprintf(line, sizeof(line),
                 "TargetPos: (%.0f, %.0f, %.0f)    CameraPos: (%.0f, %0.f, %0.f)    Angle: (%.0f, %.0f)    "
                 "ViewDistance: (%.0f)    Fov: (%.0f)",
                 target.x, target.y, target.z, eye.x, eye.y, eye.z, yaw, pitch, distance,
                 state->fov.current * 180 / PI);
        char16_t wide[256];
        unsigned i = 0;
        for (; line[i] && i + 1 < 256; ++i)
            wide[i] = (char16_t)(unsigned char)line[i];
        wide[i] = 0;
        CommCliShowText(COMM_CHANNEL_NOTICE, TextBuildCodedArgs(8, {{TEXT_PARAM_STR1, wide}}));
        logged = 1;
    }
    GmCamStateUpdate(state, dt, 6, position, Vec2{1, 0}, FREE_FOV);
    return true;
}

void CCamFree::OnDetach(GmCamState* state) {
    SetTerrainBudget(0);
    state->flags &= ~(CAM_FLAG_NO_SIGHT_CLIP | CAM_FLAG_NO_GROUND);
}

void CCamFree::OnInput(GmCamState* state, uint32_t kind, const Vec2& delta) {
    CamCommonInput(state, kind, delta);
    if (!(state->flags & CAM_FLAG_FREE_LOOK))
        FaceWantedYaw(state);
}

void CCamFree::OnZoom(GmCamState* state, float amount) {
    CamCommonZoom(state, amount);
    FaceWantedYaw(state);
}

void GmCamFreeKeyDown(uint32_t code, bool* handled) {
    *handled = true;
    if (code == FREE_ZOOM_IN_KEY) {
        s_freeZoom *= FREE_ZOOM_STEP;
        return;
    }
    if (code == FREE_ZOOM_OUT_KEY) {
        s_freeZoom /= FREE_ZOOM_STEP;
        return;
    }
    for (const auto& key : FREE_KEYS) {
        if (key.code == code) {
            s_freeKeys = (s_freeKeys | key.bit) & ~key.opposite;
            return;
        }
    }
    *handled = false;
}

void GmCamFreeKeyUp(uint32_t code, bool* handled) {
    *handled = code == FREE_ZOOM_IN_KEY || code == FREE_ZOOM_OUT_KEY;
    for (const auto& key : FREE_KEYS) {
        if (key.code == code) {
            s_freeKeys &= ~key.bit;
            *handled = true;
            return;
        }
    }
}

void GmCamFreeRegisterKeys(uint32_t frameId) {
    for (uint32_t code : FREE_REGISTERED)
        FrameRegisterKey(frameId, code, FRAME_KEY_FLAG_ANY_MODIFIERS);
}

void GmCamFreeResetKeys() {
    s_freeKeys = 0;
    s_freeZoom = 1.0f;
}

float GmCamFreeGetZoom() {
    return s_freeZoom;
}

// Spot.

bool CCamSpot::Update(GmCamState* state, float dt, uint32_t agent) {
    ASSERT_MSG(agent == m_agent, "agent == m_agent");
    Vec3 P = point.target;
    if (m_agent && AvValidate(m_agent)) {
        P = Position(m_agent);
        P.z -= MARK_RAISE;
    }
    CamSmoothPointUpdate(&point, dt, HUGE_VALF, 2.5f, P, false);
    GmCamStateUpdate(state, dt, 6, point.current, Vec2{0, 1}, GmCamGetFov());
    return true;
}

void CCamSpot::OnDetach(GmCamState* state) {
    LimitSpotDistances(state);
}

void CCamSpot::OnInput(GmCamState* state, uint32_t kind, const Vec2& delta) {
    CamCommonInput(state, kind, delta);
}

void CCamSpot::OnZoom(GmCamState* state, float amount) {
    CamCommonZoom(state, amount);
}

// Observer.

Vec3 CCamObserver::GroupCenter(const Vec3& centre, float minRadius, float maxRadius, uint32_t excludeTeam) {
    ASSERT_MSG(!m_reusableAgentArray.Count(), "!m_reusableAgentArray.Count()");
    const float rect[4] = {centre.x - maxRadius, centre.y - maxRadius, centre.x + maxRadius, centre.y + maxRadius};
    AvFindAgents(rect, AGENT_FILTER, &m_reusableAgentArray);
    Vec3 sum = {0, 0, 0};
    unsigned count = 0;
    const float minSq = minRadius * minRadius, maxSq = maxRadius * maxRadius;
    for (unsigned i = 0; i < m_reusableAgentArray.Count(); ++i) {
        uint32_t agent = m_reusableAgentArray[i];
        if (excludeTeam && AgentGetTeamToken(agent) == excludeTeam)
            continue;
        Vec3 p = Position(agent);
        float d = Dist2(p, centre);
        if (d < minSq || d > maxSq)
            continue;
        sum = {sum.x + p.x, sum.y + p.y, sum.z + p.z};
        ++count;
    }
    m_reusableAgentArray.SetCount(0);
    if (!count)
        return centre;
    return {sum.x / count, sum.y / count, sum.z / count};
}

bool CCamObserver::Update(GmCamState* state, float dt, uint32_t agent) {
    ASSERT_MSG(agent == m_agent, "agent == m_agent");
    const Vec3 E = state->eye.current;
    const bool valid = m_agent && AvValidate(m_agent);
    Vec3 P = valid ? Position(m_agent) : Vec3{point.target.x, point.target.y, point.target.z + MARK_RAISE};
    Vec3 C = GroupCenter(P, 0, 168, 0);
    if (!(C.x == point.target.x && C.y == point.target.y && C.z == point.target.z))
        C.z -= MARK_RAISE;
    uint32_t team = valid ? AgentGetTeamToken(m_agent) : 0;
    Vec3 O = GroupCenter(C, 1000, 2000, team);
    Vec3 L = C;
    if (Dist2(O, C) > 1000000) {
        Vec2 u = MathNormalize2(Vec2{O.x - C.x, O.y - C.y});
        float a = atan2f(u.y, u.x);
        // In 45-degree steps, so the view does not wander with every step of the group.
        a = (float)MathRound(a / (PI / 4)) * (PI / 4);
        L = {C.x + 600 * cosf(a), C.y + 600 * sinf(a), C.z};
    }
    float yawGoal = atan2f(L.y - E.y, L.x - E.x);
    float goalDist = Dist3(C, point.current) >= 2000 ? 2250.0f : 500.0f;
    float dYaw = isfinite(state->wantedYaw) ? GmCamWrapAngle(yawGoal - state->wantedYaw) : 0;
    if (!isfinite(dYaw))
        dYaw = 0;
    float dPitch = GmCamPitchFromDistance(state, goalDist) - state->wantedPitch;
    float dDist = goalDist - state->wantedDist;
    if (fabsf(dYaw) > PI / 16)
        yawWeight = fminf(yawWeight + dt, 2);
    else
        yawWeight = fmaxf(yawWeight - dt, 0);
    // The player's own view is left alone for 2 s after camera input; after 7 s the observer
    // has it back fully.
    float timer = state->timers[CAM_TIMER_INPUT];
    float k = timer >= 7 ? 1 : fmaxf((timer - 2) * 0.2f, 0);
    float fa = fminf(k * dt, 1), fy = fminf(yawWeight * k * dt, 1);
    const bool persist = (state->flags & CAM_FLAG_PERSIST) != 0;
    if (isfinite(state->wantedYaw)) {
        state->wantedYaw = GmCamWrapAngle(state->wantedYaw + fy * dYaw);
        if (persist)
            state->persistentYaw = state->wantedYaw;
        GmCamUnwrapYaw(state);
    }
    state->pitchMode = 1;
    state->wantedPitch = fminf(fmaxf(state->wantedPitch + fa * dPitch, -CAM_PITCH_LIMIT), CAM_PITCH_LIMIT);
    if (persist)
        state->persistentPitch = state->wantedPitch;
    state->wantedDist += fa * dDist;
    if (state->wantedDist > state->maxDist)
        state->wantedDist = state->maxDist;
    else if (state->wantedDist < state->minDist)
        state->wantedDist = state->minDist;
    if (persist)
        state->persistentDist = state->wantedDist;
    if (Dist2(C, point.current) <= 28224)
        pointWeight = fmaxf(pointWeight - dt, 0);
    else
        pointWeight = fminf(pointWeight + dt, 2);
    float scale = state->wantedDist / 500;
    CamSmoothPointUpdate(&point, dt, fminf(scale * scale, 6) * 300, 0.8f * pointWeight, C, false);
    GmCamStateUpdate(state, dt, 6, point.current, Vec2{0, 1}, GmCamGetFov());
    return true;
}

void CCamObserver::OnDetach(GmCamState* state) {
    LimitSpotDistances(state);
}

void CCamObserver::OnInput(GmCamState* state, uint32_t kind, const Vec2& delta) {
    CamCommonInput(state, kind, delta);
}

void CCamObserver::OnZoom(GmCamState* state, float amount) {
    CamCommonZoom(state, amount);
}

// Construction.

CCamController* GmCamCreateOrbit(GmCamState* state, uint32_t agent) {
    return new CCamOrbit(state, agent);
}

CCamController* GmCamCreateFree(GmCamState* state) {
    return new CCamFree(state);
}

static bool StartSpotOrObserver(GmCamState* state, uint32_t agent, uint32_t marker, bool observer,
                                CamSmoothPoint* point) {
    if (!PlacePoint(state, agent, marker, point))
        return false;
    float a1 = GmCamViewYaw(state);
    state->minDist = observer ? 500.0f : 150.0f;
    state->maxDist = observer ? 2250.0f : 1400.0f;
    state->flags |= CAM_FLAG_NO_SIGHT_CLIP | CAM_FLAG_GROUND_CLEARANCE;
    if (state->flags & CAM_FLAG_PERSIST) {
        // Taking over from a follow mode: the wide view's own preset.
        state->pitchMode = 0;
        state->flags &= ~CAM_FLAG_PERSIST;
        state->wantedHeight = 0;
        state->wantedYaw = a1;
        GmCamUnwrapYaw(state);
        state->nearPitch = observer ? 0.3926991f : 0.2617994f;
        state->farPitch = observer ? 0.7853982f : 0.6283185f;
        state->curveMinDist = observer ? 500.0f : 150.0f;
        state->curveMaxDist = observer ? 2250.0f : 1400.0f;
        state->wantedDist = observer ? 500.0f : 700.0f;
    }
    return true;
}

CCamController* GmCamCreateSpot(GmCamState* state, uint32_t agent, uint32_t marker) {
    CamSmoothPoint point;
    if (!StartSpotOrObserver(state, agent, marker, false, &point))
        return nullptr;
    return new CCamSpot(agent, point);
}

CCamController* GmCamCreateObserver(GmCamState* state, uint32_t agent, uint32_t marker) {
    CamSmoothPoint point;
    if (!StartSpotOrObserver(state, agent, marker, true, &point))
        return nullptr;
    return new CCamObserver(agent, point);
}
