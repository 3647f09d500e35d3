#pragma once
// The map's environment (sky, light, fog). Until the environment chunk's reading exists, a
// map gets the environment of a map without one; environment data are refused.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/MapParams.h"

#include <stdint.h>

struct Terrain;
struct MapWater;

struct Environment {
    Terrain* terrain;
    MapWater* water;
    float hazeScale = 1;
};

// One light group: primary and secondary colour words (B, G, R, A) and intensities.
struct EnvLightColors {
    uint32_t primaryColor;
    float primaryIntensity;
    uint32_t secondaryColor;
    float secondaryIntensity;
};

Environment* EnvCreateEmpty(const MapParams* params);
// Null, logged, for a chunk with data: their reading is not built.
Environment* EnvLoad(const MapParams* params, uint32_t bytes, const void* data, const char16_t* dependencies,
                     Terrain* terrain, MapWater* water);
void EnvDestroy(Environment* environment);

// The per-frame state and queries the map reads. Until environment settings load, every map
// has the default environment: white light from above, no water and no reflection.
void EnvUpdate(Environment* environment, MapWater* water, float elapsed, const Vec3& target, const Vec3& direction);
// The water surface's altitude (minus its z, as z grows downward); a map without water has
// its surface infinitely low.
float EnvGetWaterAltitude(const Environment* environment);
// type 0: the current group, 1: the global one.
void EnvGetLightColors(const Environment* environment, unsigned type, EnvLightColors* colors);
void EnvGetSunDirection(const Environment* environment, Vec3* direction);
float EnvGetFarHazeDistance(const Environment* environment);
void EnvSetHazeScale(Environment* environment, float scale);
float EnvGetWindSpeedFactor(const Environment* environment);
bool EnvGetReflectionWanted(const Environment* environment);
uint32_t EnvGetWaterFlags(const Environment* environment);
// B, G, R, A bytes.
uint32_t EnvGetClearColor(const Environment* environment);
// Appends the sky's models; the default environment has no sky.
struct HandleRec;
void EnvRender(Environment* environment, TArray<HandleRec*>* models);
