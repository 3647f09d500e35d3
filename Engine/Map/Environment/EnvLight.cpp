#include "Engine/Map/Environment/EnvLight.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Engine/Map/Environment/Env.h"
#include "Engine/Map/MapParams.h"

#include <math.h>

static const uint8_t WHITE[3] = {255, 255, 255};

// Environment colours are kept blue, green, red; the device's lights take red, green, blue.
static void Bytes(EnvColor c, uint8_t out[3]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
}

static Vec3 SunDirection(float angle) {
    return {cosf(angle), 0, sinf(angle)};
}

static HGrLight Sun(HGrLightZone zone, const EnvLightGroup& light, const Vec3& direction) {
    uint8_t color[3], secondary[3];
    Bytes(light.color, color);
    Bytes(light.secondaryColor, secondary);
    HGrLight sun = zone ? GrLightCreateInZone(zone, GR_LIGHT_DIRECTIONAL, color, light.intensity)
                        : GrLightCreate(GR_LIGHT_DIRECTIONAL, color, light.intensity);
    GrLightSetDirection(sun, direction, 0);
    GrLightSetSecondaryColor(sun, secondary, light.secondaryIntensity);
    return sun;
}

void EnvLightCreate(EnvLights* lights, const MapParams* params, const EnvLightGroup& light) {
    lights->sunDirection = SunDirection(light.angle);
    lights->sunLight = Sun(nullptr, light, lights->sunDirection);
    lights->zoneA = GrLightZoneCreate(0);
    lights->fillLight =
        GrLightCreateInZone(lights->zoneA, GR_LIGHT_DIRECTIONAL, WHITE, light.intensity * ENV_FILL_SHARE);
    lights->zoneB = GrLightZoneCreate(1);
    lights->sunLightB = Sun(lights->zoneB, light, lights->sunDirection);
    if (params)
        GrLightZoneSetPartition(nullptr, {params->left, params->top, params->right, params->bottom}, 32);
}

void EnvLightDestroy(EnvLights* lights) {
    HandleRec** handles[] = {&lights->sunLight, &lights->zoneA, &lights->fillLight, &lights->zoneB,
                             &lights->sunLightB};
    for (HandleRec** handle : handles) {
        HandleCloseOptional(*handle);
        *handle = nullptr;
    }
}

static bool SameColor(EnvColor a, EnvColor b) {
    return a.b == b.b && a.g == b.g && a.r == b.r;
}

void EnvLightUpdate(EnvLights* lights, const Vec3& view, const EnvLightGroup& previous, const EnvLightGroup& next) {
    lights->sunDirection = SunDirection(next.angle);
    if (!SameColor(next.color, previous.color) || next.intensity != previous.intensity) {
        uint8_t color[3];
        Bytes(next.color, color);
        GrLightSetColor(lights->sunLight, color, next.intensity);
        GrLightSetColor(lights->sunLightB, color, next.intensity);
        GrLightSetColor(lights->fillLight, WHITE, next.intensity * ENV_FILL_SHARE);
    }
    if (!SameColor(next.secondaryColor, previous.secondaryColor) ||
        next.secondaryIntensity != previous.secondaryIntensity) {
        uint8_t secondary[3];
        Bytes(next.secondaryColor, secondary);
        GrLightSetSecondaryColor(lights->sunLight, secondary, next.secondaryIntensity);
        GrLightSetSecondaryColor(lights->sunLightB, secondary, next.secondaryIntensity);
    }
    if (next.angle != previous.angle) {
        GrLightSetDirection(lights->sunLight, lights->sunDirection, 0);
        GrLightSetDirection(lights->sunLightB, lights->sunDirection, 0);
    }

    GrLightSetDirection(lights->fillLight, EnvLightFillDirection(view), 0);
}

Vec3 EnvLightFillDirection(const Vec3& view) {
    // From behind the camera, turned a sixth of a turn about the horizontal axis across the
    // view. A vertical view has no such axis: the fast reciprocal root of 0 is finite, the
    // axis stays 0 and the turn shrinks to the cosine.
    float lengthSq = view.x * view.x + view.y * view.y;
    float scale = lengthSq;
    MathFastRecipSqrt(&scale);
    float x = view.y * scale, y = -view.x * scale, z = 0;
    const float c = cosf(1.0471976f), s = sinf(1.0471976f), t = 1 - c;
    Vec3 v = {-view.x, -view.y, -view.z};
    Vec3 fill = {
        (c + x * x * t) * v.x + (x * y * t + z * s) * v.y + (x * z * t - y * s) * v.z,
        (x * y * t - z * s) * v.x + (c + y * y * t) * v.y + (y * z * t + x * s) * v.z,
        (x * z * t + y * s) * v.x + (y * z * t - x * s) * v.y + (c + z * z * t) * v.z,
    };
    return fill;
}

const Vec3& EnvLightGetSunDirection(const EnvLights* lights) {
    return lights->sunDirection;
}

HGrLightZone EnvLightGetZone(const EnvLights* lights, unsigned zone) {
    switch (zone) {
    case 0:
        GrLightZoneResetDefault();
        return nullptr;
    case 1:
        GrLightZoneSetDefault(lights->zoneA);
        return lights->zoneA;
    case 2:
        GrLightZoneSetDefault(lights->zoneB);
        return lights->zoneB;
    }
    ASSERT_SWITCH(zone);
    return nullptr;
}
