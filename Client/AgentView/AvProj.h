#pragma once
// Projectiles in flight: a model flown from a start to an end point in a given time along a
// vertical parabola that clears the terrain between them, playing its flight sequence, with an
// optional streak behind it and its impact sound where it lands.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

typedef struct HandleRec* HGrModel;
typedef struct HandleRec* HModel;

// Flags: the model faces backwards along the flight.
constexpr uint32_t AV_PROJ_FLAG_BACKWARDS = 0x1;
// The sequence a projectile model flies with.
constexpr uint32_t AV_PROJ_FLIGHT_SEQUENCE = 0xF60D3909;
// Bounds of a plan: the vertical acceleration term and the initial vertical speed.
constexpr float AV_PROJ_GRAVITY = 720;
constexpr float AV_PROJ_MAX_ACCEL = 7200;
constexpr float AV_PROJ_MAX_LIFT = 5000;

struct AvProjectile {
    HModel model;
    Vec3 start;
    Vec3 end;
    float time;  // of the flight, seconds
    float velocityX;
    float velocityY;
    float lift;  // the initial vertical speed v: the height offset after t is v t + a t^2
    uint32_t flags;
    float elapsed;
    float accel;  // a
    uint32_t streakClass;
    TLink link;
};

// The flight through the terrain profile: points (horizontal distance from the start, 0, height
// above the start) in order from start to end; the last point's height is lowered to the end's
// when above it. False when the flight cannot be flown (no distance, too steep).
bool AvProjPlan(AvProjectile* proj, Vec3* profile, unsigned count);
// The position and the forward direction (unit; backwards with the flag) after t seconds.
Vec3 AvProjPosition(const AvProjectile* proj, float t);
Vec3 AvProjForward(const AvProjectile* proj, float t);

// Null when the flight cannot be shown: a flight time that is not positive and finite, a model
// file not yet loaded, a start or end that is not finite, ends closer than 12 or farther than
// 5000 units apart horizontally, or no plan over the terrain.
AvProjectile* AvProjLaunch(const char16_t* modelFile, const Vec3& start, const Vec3& end, float seconds,
                           uint32_t flags);
// A streak class the servers' skill rows give: one the table does not hold is logged and gives
// no streak.
void AvProjSetStreak(AvProjectile* proj, uint32_t streakClass);
// Moves, collects and retires every active projectile; the models appended are new handles
// the caller closes after drawing.
void AvProjUpdateAll(float dt, TArray<HGrModel>* models);
void AvProjShutdown();

struct AvProjCounts {
    unsigned active;
    unsigned spare;     // records kept for the next launches
    unsigned impacts;   // impact sounds played since start-up
};
AvProjCounts AvProjGetCounts();
