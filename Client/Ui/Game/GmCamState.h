#pragma once
// The camera rig: the record of smoothed yaw, pitch, distance and height that the controllers
// aim, and its per-frame update into three smoothed points (the eye, the target and the
// front point, the eye mirrored across the target). The update keeps the eye above the
// ground, out of sight solids and under the world's height limit.
//
// z grows downward, so a point h above the ground has z = altitude - h; a positive pitch puts
// the eye above the target. A point or angle is unset while it holds +infinity.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"

#include <math.h>
#include <stdint.h>

// Flags of the rig.
enum : uint32_t {
    CAM_FLAG_FREE_LOOK = 0x1,          // turning the camera leaves the character alone
    CAM_FLAG_INVERT_Y = 0x2,           // vertical rotation input negated
    CAM_FLAG_NO_SIGHT_CLIP = 0x4,      // the eye is not pulled in front of sight solids
    CAM_FLAG_GROUND_CLEARANCE = 0x8,   // eye and front point 100 above the ground, no pitch limit
    CAM_FLAG_NO_GROUND = 0x10,         // neither ground clearance nor the terrain pitch limit
    CAM_FLAG_PERSIST = 0x20,           // rotations and zooms also move the player's own choice
};

constexpr float CAM_UNSET = HUGE_VALF;
constexpr float CAM_PITCH_LIMIT = 0.9424779f;  // 54 degrees
constexpr float CAM_MAX_DIST = 900;
constexpr float CAM_MIN_DIST = 25;

struct CamSmoothPoint {
    Vec3 current;
    Vec3 target;
};

struct CamSmoothPair {
    float current;
    float target;
};

// The six timers, seconds since the event.
enum : unsigned {
    CAM_TIMER_TURN = 0,         // a keyboard turn started
    CAM_TIMER_INPUT = 1,        // the last camera input
    CAM_TIMER_SELECTION = 2,    // the last selection or ground click
    CAM_TIMER_INTERACTION = 3,  // the last agent interaction
    CAM_TIMER_RESET = 4,        // the state was reset
    CAM_TIMER_ZOOM = 5,         // the last zoom
    CAM_TIMERS = 6,
};

struct GmCamState {
    GmCamState();
    GmCamState(const GmCamState&) = delete;
    GmCamState& operator=(const GmCamState&) = delete;

    // 0: wanted pitch from the distance curve; 1: set by controllers and input; other values
    // leave yaw, pitch, distance and height alone.
    uint32_t pitchMode = 1;
    float farPitch = 0.5235988f, nearPitch = -0.3926991f;
    float curveMaxDist = CAM_MAX_DIST, curveMinDist = CAM_MIN_DIST;
    float yaw = CAM_UNSET, pitch = 0, distance = 400, height = 0;
    uint32_t flags = 0;
    float persistentYaw = CAM_UNSET, persistentPitch = 0.224f, persistentDist = 400;
    float tension = 6;
    float timers[CAM_TIMERS] = {CAM_UNSET, CAM_UNSET, CAM_UNSET, CAM_UNSET, 0, CAM_UNSET};
    float wantedYaw = CAM_UNSET, wantedPitch = 0.224f, wantedDist = 400;
    float maxDist = CAM_MAX_DIST, minDist = CAM_MIN_DIST;
    float wantedHeight = 0;
    CamSmoothPoint eye, front, target;
    CamSmoothPair fov;
    // The terrain profile, kept from frame to frame.
    TArray<Vec3> lineList{21};
};

// Free look off, yaws and the three points unset, tension 6, the reset timer 0, no wanted
// height, the field of view fov.
void GmCamStateReset(GmCamState* state, float fov);

// target: the point to look at; facing seeds an unset yaw; fov in radians.
void GmCamStateUpdate(GmCamState* state, float dt, float tension, const Vec3& target, const Vec2& facing, float fov);

// The state operations input and controllers use.
void GmCamRotateYaw(GmCamState* state, float angle, bool immediate);
void GmCamRotatePitch(GmCamState* state, float angle, bool immediate);
void GmCamZoomBy(GmCamState* state, float amount, bool immediate);
void GmCamSetYawFromFacing(GmCamState* state, const Vec2& facing);
void GmCamUnwrapYaw(GmCamState* state);
float GmCamPitchFromDistance(const GmCamState* state, float distance);
// The yaw of the view on screen (target point minus eye), NaN components counting as -inf.
float GmCamViewYaw(const GmCamState* state);

// Smoothing helpers.
float GmCamApproach(float current, float wanted, float rate, float dt);
float GmCamApproachAngle(float current, float wanted, float rate, float dt);
float GmCamWrapAngle(float angle);
void CamSmoothPointUpdate(CamSmoothPoint* point, float dt, float maxSpeed, float rate, const Vec3& newTarget,
                          bool snapFar);
void CamSmoothPointOrbit(CamSmoothPoint* point, float dt, const Vec3& newTarget, const Vec3& centre);
void CamSmoothValue(CamSmoothPair* pair, float dt, float newTarget);
