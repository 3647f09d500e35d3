#include "Client/Ui/Game/GmCamState.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Client/Ui/Game/GmCamTerrain.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"

#include <math.h>

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 6.28318530717959f;
// The target never lies lower than this above z = 0, nor the eye and front point.
constexpr float HEIGHT_LIMIT = -20;
constexpr float CLEARANCE = 100;
// Below this distance neither sight solids nor the terrain sweep move the eye.
constexpr float CLIP_DISTANCE = 55;
constexpr float CLEAR_RADIUS = 50;
// The highest the eye may sit below the target while pitched up.
constexpr float BELOW_TARGET = 60;
constexpr float SNAP_DIST_SQ = 250000;  // 500 units
constexpr float POINT_RATE = 10;
constexpr uint32_t SIGHT_FLAGS = 4;

float Clamp01(float v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

float WrapOnce(float a) {
    if (a > PI)
        return a - TWO_PI;
    if (a < -PI)
        return a + TWO_PI;
    return a;
}

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float LengthSq(const Vec3& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

}  // namespace

GmCamState::GmCamState() {
    const Vec3 unset = {CAM_UNSET, CAM_UNSET, CAM_UNSET};
    eye = front = target = {unset, unset};
    fov = {1.3089970f, 1.3089970f};
}

void GmCamStateReset(GmCamState* state, float fov) {
    state->flags &= ~CAM_FLAG_FREE_LOOK;
    state->yaw = state->persistentYaw = CAM_UNSET;
    state->tension = 6;
    state->timers[CAM_TIMER_RESET] = 0;
    state->wantedHeight = 0;
    state->fov = {fov, fov};
    const Vec3 unset = {CAM_UNSET, CAM_UNSET, CAM_UNSET};
    state->eye = state->front = state->target = {unset, unset};
}

float GmCamApproach(float current, float wanted, float rate, float dt) {
    return current + (wanted - current) * Clamp01(rate * dt);
}

float GmCamWrapAngle(float a) {
    if (a < -3 * PI || a > 3 * PI)
        a = fmodf(a, TWO_PI);
    return WrapOnce(a);
}

float GmCamApproachAngle(float current, float wanted, float rate, float dt) {
    current = GmCamWrapAngle(current);
    wanted = GmCamWrapAngle(wanted);
    if (wanted - current > PI)
        current += TWO_PI;
    else if (current - wanted > PI)
        wanted += TWO_PI;
    return current + (wanted - current) * Clamp01(rate * dt);
}

void GmCamUnwrapYaw(GmCamState* state) {
    if (state->yaw == CAM_UNSET)
        return;
    if (state->yaw - state->wantedYaw > PI)
        state->yaw -= TWO_PI;
    else if (state->wantedYaw - state->yaw > PI)
        state->yaw += TWO_PI;
}

float GmCamPitchFromDistance(const GmCamState* state, float d) {
    float m = state->curveMinDist, M = state->curveMaxDist;
    float x = powf(d + 1 - m, 0.35f), xM = powf(M + 1 - m, 0.35f);
    float t;
    if (!(x > 1))
        t = 0;
    else if (x >= xM)
        t = 1;
    else
        t = (x - 1) / (xM - 1);
    return state->nearPitch + (state->farPitch - state->nearPitch) * t;
}

float GmCamViewYaw(const GmCamState* state) {
    Vec3 d = Sub(state->target.current, state->eye.current);
    if (isnan(d.x))
        d.x = -HUGE_VALF;
    if (isnan(d.y))
        d.y = -HUGE_VALF;
    return atan2f(d.y, d.x);
}

void GmCamRotateYaw(GmCamState* state, float angle, bool immediate) {
    state->wantedYaw = WrapOnce(state->wantedYaw + angle);
    if (state->flags & CAM_FLAG_PERSIST)
        state->persistentYaw = state->wantedYaw;
    if (immediate)
        state->yaw = state->wantedYaw;
    else
        GmCamUnwrapYaw(state);
}

void GmCamRotatePitch(GmCamState* state, float angle, bool immediate) {
    state->pitchMode = 1;
    float p = state->wantedPitch + angle;
    state->wantedPitch = p < -CAM_PITCH_LIMIT ? -CAM_PITCH_LIMIT : p > CAM_PITCH_LIMIT ? CAM_PITCH_LIMIT : p;
    if (state->flags & CAM_FLAG_PERSIST)
        state->persistentPitch = state->wantedPitch;
    if (immediate)
        state->pitch = state->wantedPitch;
}

void GmCamZoomBy(GmCamState* state, float amount, bool immediate) {
    float d = state->wantedDist + amount;
    // The upper bound wins when the two cross.
    if (d > state->maxDist)
        d = state->maxDist;
    else if (d < state->minDist)
        d = state->minDist;
    state->wantedDist = d;
    if (state->flags & CAM_FLAG_PERSIST)
        state->persistentDist = d;
    if (immediate)
        state->distance = d;
}

void GmCamSetYawFromFacing(GmCamState* state, const Vec2& facing) {
    state->wantedYaw = atan2f(facing.y, facing.x);
    if (state->flags & CAM_FLAG_PERSIST)
        state->persistentYaw = state->wantedYaw;
    GmCamUnwrapYaw(state);
}

void CamSmoothPointUpdate(CamSmoothPoint* point, float dt, float maxSpeed, float rate, const Vec3& p, bool snapFar) {
    // An unset target is infinitely far: it snaps too. A NaN distance glides.
    if (snapFar && LengthSq(Sub(p, point->target)) >= SNAP_DIST_SQ) {
        point->target = point->current = p;
        return;
    }
    point->target = p;
    float f = Clamp01(rate * dt);
    Vec3 move = {(p.x - point->current.x) * f, (p.y - point->current.y) * f, (p.z - point->current.z) * f};
    float step = maxSpeed * dt;
    float moveSq = LengthSq(move);
    if (step * step < moveSq) {
        float scale = step / sqrtf(moveSq);
        move = {move.x * scale, move.y * scale, move.z * scale};
    }
    point->current = {point->current.x + move.x, point->current.y + move.y, point->current.z + move.z};
}

void CamSmoothPointOrbit(CamSmoothPoint* point, float dt, const Vec3& p, const Vec3& centre) {
    bool far = LengthSq(Sub(p, point->target)) >= SNAP_DIST_SQ;
    point->target = p;
    if (far) {
        point->current = p;
        return;
    }
    Vec3 a = Sub(point->current, centre), b = Sub(p, centre);
    float ra = sqrtf(LengthSq(a)), rb = sqrtf(LengthSq(b));
    // A point on the centre has no direction: it moves straight.
    if (!(ra > 0) || !(rb > 0)) {
        float f = Clamp01(POINT_RATE * dt);
        point->current = {point->current.x + (p.x - point->current.x) * f,
                          point->current.y + (p.y - point->current.y) * f,
                          point->current.z + (p.z - point->current.z) * f};
        return;
    }
    float yawA = atan2f(a.y, a.x), yawB = atan2f(b.y, b.x);
    float elA = asinf(fmaxf(-1, fminf(1, a.z / ra))), elB = asinf(fmaxf(-1, fminf(1, b.z / rb)));
    if (yawB - yawA > PI)
        yawB -= TWO_PI;
    else if (yawA - yawB > PI)
        yawB += TWO_PI;
    float f = Clamp01(POINT_RATE * dt);
    float r = ra + (rb - ra) * f, yaw = yawA + (yawB - yawA) * f, el = elA + (elB - elA) * f;
    point->current = {centre.x + r * cosf(el) * cosf(yaw), centre.y + r * cosf(el) * sinf(yaw),
                      centre.z + r * sinf(el)};
}

void CamSmoothValue(CamSmoothPair* pair, float dt, float v) {
    pair->target = v;
    pair->current += Clamp01(POINT_RATE * dt) * (v - pair->current);
}

void GmCamStateUpdate(GmCamState* state, float dt, float tension, const Vec3& target, const Vec2& facing, float fov) {
    // 1. Seeding.
    if (state->wantedYaw == CAM_UNSET)
        state->wantedYaw = atan2f(facing.y, facing.x);
    if (state->yaw == CAM_UNSET)
        state->yaw = state->wantedYaw;
    if (state->persistentYaw == CAM_UNSET)
        state->persistentYaw = state->wantedYaw;
    ASSERT_MSG(state->persistentYaw != CAM_UNSET, "m_persistentAngle != (float)HUGE_VAL");

    // 2. Tension: 6 eases back, any other rate holds at once.
    if (tension == 6.0f) {
        float step = dt < 0 ? 0 : dt > 1 ? 1 : dt;
        state->tension += step * (6 - state->tension);
    } else {
        state->tension = tension;
    }
    float r = state->tension;

    // 3. Angles and distances.
    if (state->pitchMode == 0 || state->pitchMode == 1) {
        if (state->pitchMode == 0) {
            float d = state->wantedDist;
            if (d < state->minDist)
                d = state->minDist;
            if (d > state->maxDist)
                d = state->maxDist;
            state->wantedDist = d;
            state->wantedPitch = GmCamPitchFromDistance(state, d);
        }
        state->yaw = GmCamApproachAngle(state->yaw, state->wantedYaw, r, dt);
        state->pitch = GmCamApproachAngle(state->pitch, state->wantedPitch, r, dt);
        state->distance = GmCamApproach(state->distance, state->wantedDist, r, dt);
        state->height = GmCamApproach(state->height, state->wantedHeight, r, dt);
        if (state->pitchMode == 1 && state->pitch < 0) {
            float c = fmaxf(cosf(state->pitch + PI / 2), 0.001f);
            state->distance = fmaxf(fminf(BELOW_TARGET / c, state->distance), state->minDist);
        }
    }

    // 4. The target point.
    Vec3 T = {target.x, target.y, fminf(target.z + state->height, HEIGHT_LIMIT)};
    // The terrain and sight tests need a loaded map; without one the rig still aims.
    bool map = MapGetCurrent() && MapGetCurrent()->terrain;

    // 5. Pitches toward the terrain, behind and in front of the target.
    float cy = cosf(state->yaw), sy = sinf(state->yaw);
    float p1 = state->pitch, p2 = state->pitch;
    if (map && !(state->flags & (CAM_FLAG_GROUND_CLEARANCE | CAM_FLAG_NO_GROUND))) {
        p1 = GmCamLimitPitchByTerrain(state, Vec2{cy, sy}, state->pitch, state->distance, T);
        p2 = GmCamLimitPitchByTerrain(state, Vec2{-cy, -sy}, state->pitch, state->distance, T);
    }

    // 6. The points.
    float D = state->distance;
    Vec3 A = {T.x - D * cosf(p1) * cy, T.y - D * cosf(p1) * sy, T.z - D * sinf(p1)};
    Vec3 B = {T.x + D * cosf(p2) * cy, T.y + D * cosf(p2) * sy, T.z - D * sinf(p2)};

    // 7. Ground clearance.
    if (map && (state->flags & (CAM_FLAG_GROUND_CLEARANCE | CAM_FLAG_NO_GROUND)) == CAM_FLAG_GROUND_CLEARANCE) {
        A.z = fminf(A.z, MapGetAltitude(PathPosition{{A.x, A.y}, 0, nullptr}, 0) - CLEARANCE);
        B.z = fminf(B.z, MapGetAltitude(PathPosition{{B.x, B.y}, 0, nullptr}, 0) - CLEARANCE);
    }

    // 8. The height limit lifts the whole rig together.
    float adjust = 0;
    if (A.z > HEIGHT_LIMIT)
        adjust = HEIGHT_LIMIT - A.z;
    if (B.z > HEIGHT_LIMIT)
        adjust = fminf(adjust, HEIGHT_LIMIT - B.z);
    if (adjust != 0) {
        A.z += adjust;
        B.z += adjust;
        T.z += adjust;
    }

    // 9. Obstacles between the target and the eye, then the terrain around the eye.
    if (map && !(state->flags & CAM_FLAG_NO_SIGHT_CLIP) && state->distance > CLIP_DISTANCE) {
        float t = 1;
        if (MapQueryLineOfSight(&T, &A, SIGHT_FLAGS, &t, 0))
            A = {T.x + (A.x - T.x) * t, T.y + (A.y - T.y) * t, T.z + (A.z - T.z) * t};
        A = GmCamClearTerrain(A, CLEAR_RADIUS);
    }

    // 10. Smoothing.
    CamSmoothPointUpdate(&state->eye, dt, HUGE_VALF, POINT_RATE, A, true);
    CamSmoothPointUpdate(&state->front, dt, HUGE_VALF, POINT_RATE, B, true);
    CamSmoothPointUpdate(&state->target, dt, HUGE_VALF, POINT_RATE, T, true);

    // 11. Field of view.
    state->fov.target = fov;
    state->fov.current += Clamp01(POINT_RATE * dt) * (fov - state->fov.current);

    // 12. Timers.
    for (float& timer : state->timers)
        timer += dt;
}
