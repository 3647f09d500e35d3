#pragma once
// The environment's lights: the sun in the device's default zone and again in a zone of the
// map's own, and a white fill light, following the camera, in another own zone.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrLight.h"

struct EnvLightGroup;
struct MapParams;

struct EnvLights {
    HGrLight fillLight = nullptr;
    HGrLightZone zoneA = nullptr;
    HGrLight sunLight = nullptr;
    Vec3 sunDirection{1, 0, 0};
    HGrLight sunLightB = nullptr;
    HGrLightZone zoneB = nullptr;
};

// The fill light's share of the sun's intensity.
constexpr float ENV_FILL_SHARE = 0.35f;

// params may be null (no map rectangle: the default zone keeps its index).
void EnvLightCreate(EnvLights* lights, const MapParams* params, const EnvLightGroup& light);
void EnvLightDestroy(EnvLights* lights);
// Changes only what differs between the groups; the fill light turns with the view each call.
void EnvLightUpdate(EnvLights* lights, const Vec3& view, const EnvLightGroup& previous, const EnvLightGroup& next);
// The fill light's direction (not normalised) for a view direction.
Vec3 EnvLightFillDirection(const Vec3& view);
const Vec3& EnvLightGetSunDirection(const EnvLights* lights);
// 0: the device's default zone, 1: zoneA, 2: zoneB; made the current zone and returned.
HGrLightZone EnvLightGetZone(const EnvLights* lights, unsigned zone);
