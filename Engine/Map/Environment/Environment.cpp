#include "Engine/Map/Environment/Environment.h"

#include "Base/Rtl/Log.h"

#include <float.h>

Environment* EnvCreateEmpty(const MapParams*) {
    return new Environment{nullptr, nullptr};
}

Environment* EnvLoad(const MapParams*, uint32_t bytes, const void*, const char16_t*, Terrain* terrain,
                     MapWater* water) {
    if (!bytes)
        return new Environment{terrain, water};
    LogWrite(LOG_TYPE_ERROR, "Environment: Failed to import data.");
    return nullptr;
}

void EnvDestroy(Environment* environment) {
    delete environment;
}

constexpr uint32_t DEFAULT_LIGHT = 0xFFFFFFFF;
constexpr float DEFAULT_FAR_HAZE = 20000;
constexpr uint32_t DEFAULT_CLEAR_COLOR = 0xFF808080;

void EnvUpdate(Environment*, MapWater*, float, const Vec3&, const Vec3&) {}

float EnvGetWaterAltitude(const Environment*) {
    return -FLT_MAX;
}

void EnvGetLightColors(const Environment*, unsigned, EnvLightColors* colors) {
    *colors = {DEFAULT_LIGHT, 1, DEFAULT_LIGHT, 0};
}

void EnvGetSunDirection(const Environment*, Vec3* direction) {
    *direction = {0, 0, -1};
}

float EnvGetFarHazeDistance(const Environment*) {
    return DEFAULT_FAR_HAZE;
}

void EnvSetHazeScale(Environment* environment, float scale) {
    environment->hazeScale = scale;
}

float EnvGetWindSpeedFactor(const Environment*) {
    return 0;
}

bool EnvGetReflectionWanted(const Environment*) {
    return false;
}

uint32_t EnvGetWaterFlags(const Environment*) {
    return 0;
}

uint32_t EnvGetClearColor(const Environment*) {
    return DEFAULT_CLEAR_COLOR;
}

void EnvRender(Environment*, TArray<HandleRec*>*) {}
