#pragma once
// The map's environment: haze, lights, sky, cloud shadows, post-processing tint, water look
// and wind. One global environment holds everywhere; local ones (circles or polygons of the
// ground plan) override groups of it near their centre. Names are pooled program-wide, so
// records naming one file (in any case) hold one pointer and compare by pointer.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/Environment/EnvCloud.h"
#include "Engine/Map/Environment/EnvLight.h"
#include "Engine/Map/Environment/EnvSelect.h"
#include "Engine/Map/Environment/EnvSky.h"
#include "Engine/Map/MapParams.h"
#include "Engine/Services/Partition.h"

#include <stdint.h>

struct Terrain;
struct MapWater;
struct HandleRec;

// B, G, R.
struct EnvColor {
    uint8_t b, g, r;
};

struct EnvCloudGroup {
    float opacity, terrainFade, height, scale, speed;
    const char16_t* texture;
};

struct EnvPost {
    float level, tintAmount, tintLevel;
    EnvColor tintColor;
};

struct EnvHaze {
    EnvColor color;
    float start, end, heightLow, heightHigh;
};

struct EnvLightGroup {
    EnvColor secondaryColor;
    float secondaryIntensity;
    EnvColor color;
    float intensity;
    // The sun's direction in the x-z plane; local environments carry the global one's.
    float angle;
};

struct EnvSkyGroup {
    float hazeDomeSize, hazeBias, hazeRange;
    const char16_t* skyTexture;
    const char16_t* cloudTexture;
    const char16_t* hazeTexture;
    float cloudSpeed1, cloudSpeed2, sunSize;
    const char16_t* sunTexture;
};

struct EnvWater {
    uint32_t mode, waterFlags;
    float altitude, waveAmplitude, waveTextureScale, perturbationStrength, waveTextureSpeed, patternScale,
        patternSpeed, fresnel, specularStrength, specularSize;
    // B, G, R, A bytes.
    uint32_t absorptionColor, patternColor;
    const char16_t* patternTexture;
    const char16_t* perturbationTexture;
};

struct EnvWind {
    float azimuth, elevation, strength, speed;
};

// Which groups a local environment overrides; the others come from the global one.
enum : uint32_t {
    ENV_GROUP_CLOUD = 0x1,
    ENV_GROUP_POST = 0x2,
    ENV_GROUP_HAZE = 0x4,
    ENV_GROUP_LIGHT = 0x8,
    ENV_GROUP_EXTRA_NAME = 0x20,
    ENV_GROUP_SKY = 0x40,
    ENV_GROUP_WATER = 0x80,
    ENV_GROUP_WIND = 0x100,
};

// The settings of one environment, copied by value as one block.
struct EnvSettings {
    float x, y;
    float innerRadiusSq, outerRadiusSq;
    uint32_t flags;
    EnvCloudGroup cloud;
    EnvPost post;
    EnvHaze haze;
    EnvLightGroup light;
    const char16_t* extraName;
    EnvSkyGroup sky;
    EnvWater water;
    EnvWind wind;
};

struct EnvTag;
struct EnvFireworkShow;

struct EnvRecord : EnvSettings {
    // Position in the environment's array; -1 for the global environment.
    int32_t index = -1;
    // Membership in the environment's partition; its first query word is the update's visit stamp.
    PartitionEntry partition;
    EnvTag* tag = nullptr;
    // Border of a polygonal environment; empty for a circle.
    TArray<Vec2> polygon{32};
};

enum : uint32_t {
    // Left out of the positional blend: serves only as a fade's source.
    ENV_TAG_FADE_ONLY = 0x1,
};

struct EnvTag : THashKeyVal<uint32_t> {
    // Position in the environment's array, or -1 for the global environment.
    int32_t envIndex;
    uint32_t tagFlags;
    THashLink hashLink;
};

struct Environment {
    EnvCloud cloudShadows;
    // The fireworks show while one runs.
    EnvFireworkShow* fireworks = nullptr;
    Terrain* terrain = nullptr;
    MapWater* water = nullptr;
    EnvLights lights;
    // The blend of the last update.
    EnvSettings current{};
    uint32_t reflectionWanted = 0;
    float hazeScaleInUse = 1;
    Vec3 windDirection{1, 0, 0};
    EnvRecord envGlobal;
    TArray<EnvRecord*> envArray{64};
    // The global settings while a fireworks show overrides them; zero otherwise.
    EnvSettings savedGlobal{};
    // The local environments by area; created only over a known map rectangle.
    Partition partition;
    int32_t visitStamp = 0;
    THash<EnvTag, THashKeyVal<uint32_t>> tags{&EnvTag::hashLink, 8};
    EnvSky sky;
};

// The radius of the sky dome and of the water disc the environment drives.
constexpr float ENV_FAR_DISTANCE = 33941.0f;

// The settings a map without an environment chunk starts from.
extern const EnvSettings ENV_DEFAULT;

Environment* EnvCreateEmpty(const MapParams* params);
// Null for a chunk that does not import; a load with no data gives the default environment.
Environment* EnvLoad(const MapParams* params, uint32_t bytes, const void* data, const char16_t* dependencies,
                     Terrain* terrain, MapWater* water);
// The chunk's reading alone: the environment built, not yet set up, or null with nothing
// left allocated.
Environment* EnvImport(uint32_t bytes, const void* data, const char16_t* dependencies);
void EnvDestroy(Environment* environment);

// Pooled names: every name field of s acquired, or released and cleared.
void EnvAcquireNames(EnvSettings* s);
void EnvReleaseNames(EnvSettings* s);
// Drops one reference on a pooled name; null does nothing.
void EnvReleaseName(const char16_t* name);

// The tag with the id, or null.
EnvTag* EnvFindTag(const Environment* environment, uint32_t id);
// The number of pooled names and the references held on one (0 when not pooled).
unsigned EnvNameCount();
int EnvNameRefs(const char16_t* name);

// The per-frame blend at the camera's target (EnvBlend).
void EnvUpdate(Environment* environment, MapWater* water, float elapsed, const Vec3& target, const Vec3& direction);
// The water surface's altitude of the last blend (minus its z, as z grows downward).
float EnvGetWaterAltitude(const Environment* environment);

// Colour words hold B, G, R and a pad byte of 0.
struct EnvLightColors {
    uint32_t secondaryColor;
    float secondaryIntensity;
    uint32_t color;
    float intensity;
    float angle;
};
// which 0: the blend of the last update, 1: the global environment.
void EnvGetLightColors(const Environment* environment, unsigned which, EnvLightColors* colors);
void EnvGetSunDirection(const Environment* environment, Vec3* direction);
// Makes light zone 0 (the device's default), 1 or 2 the current one; 0 returns null.
HGrLightZone EnvGetLightZone(const Environment* environment, unsigned zone);
float EnvGetFarHazeDistance(const Environment* environment);
// The program-wide haze scale, at least 0.1; an environment takes it at its set-up.
void EnvSetHazeScale(float scale);
float EnvGetHazeScale();
float EnvGetWindSpeedFactor(const Environment* environment);
bool EnvGetReflectionWanted(const Environment* environment);
uint32_t EnvGetWaterMode(const Environment* environment);
uint32_t EnvGetWaterFlags(const Environment* environment);
// B, G, R, A bytes.
uint32_t EnvGetClearColor(const Environment* environment);
// Appends the environment's models: the cloud shadows (seen from eye), the sky, then the
// fireworks show's model while a show runs.
void EnvRender(Environment* environment, const Vec3& eye, TArray<HandleRec*>* models);
