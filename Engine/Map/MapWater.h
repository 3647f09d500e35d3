#pragma once
// The map's sheet of water: a horizontal disc around the origin (drawn with the camera's
// horizontal position removed, so it stays under the camera) whose height bobs slowly, drawn
// with one of several techniques from one scrolling pattern to a reflection perturbed by a
// wave texture. The owner passes the frame's settings to MapWaterUpdate, draws the
// reflection pass through MapWaterBeginReflection when the update asks for one, and queues
// the model with MapWaterRender.
//
// The fresnel and glint techniques draw with the material block of MapWaterMaterials on a
// programmable device (no device reports program-built materials, so the glint's second
// pass is not drawn).

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

struct HandleRec;

// The per-frame settings; colours are B, G, R, A bytes.
struct MapWaterSettings {
    float altitude;
    float radius;
    float waveAmplitude;
    float waveTextureScale;
    float perturbationStrength;
    float waveTextureSpeed;
    float patternScale;
    float patternSpeed;
    float fresnel;
    float specularStrength;
    float specularSize;
    float windX, windY;
    uint32_t absorptionColor;
    uint32_t patternColor;
};

enum : uint32_t {
    MAP_WATER_TECH_PATTERN = 0,
    MAP_WATER_TECH_NOISE = 1,
    MAP_WATER_TECH_PERTURB = 2,
    MAP_WATER_TECH_FRESNEL = 3,
    MAP_WATER_TECH_SPECULAR = 4,
    MAP_WATER_TECH_NONE = 5,
};

constexpr unsigned MAP_WATER_NOISE_LAYERS = 32;
constexpr unsigned MAP_WATER_DISC_VERTICES = 385;
constexpr unsigned MAP_WATER_DISC_INDICES = 2142;

struct MapWater {
    uint32_t constants[4] = {};
    // The constants carrying the rows of texture transforms 0 to 2 to the fresnel material.
    uint32_t rowConstants[3][3] = {};
    uint32_t usable[5] = {1, 1, 1, 1, 1};
    uint32_t colorWord = 0xC0C0C0C0;
    float radius = 28072;
    HandleRec* material[MAP_WATER_NOISE_LAYERS] = {};
    HandleRec* model = nullptr;
    // 32 names one after the other, each with its terminator; empty: one-colour layers.
    TArray<char16_t> noiseNames{128};
    TArray<char16_t> patternName{128};
    TArray<char16_t> perturbationName{128};
    // 0 low, 1 high.
    uint32_t reflectQuality = 0;
    float height = 0;
    uint32_t technique = MAP_WATER_TECH_NONE;
    HandleRec* colorTexture = nullptr;
    HandleRec* textureFresnel = nullptr;
    HandleRec* textureNoise[MAP_WATER_NOISE_LAYERS] = {};
    HandleRec* texturePattern = nullptr;
    HandleRec* texturePerturbation = nullptr;
    HandleRec* reflectionTarget = nullptr;
    uint32_t reflectionWidth = 0, reflectionHeight = 0;
    HandleRec* textureSpecular = nullptr;
    uint32_t visible = 1;
    // The technique drawn fell back for want of a reflection target (a display too small):
    // the surface is built again once the display has room for one.
    uint32_t awaitingTarget = 0;
    // The last update's sun colour, B, G, R.
    uint8_t sunColor[3] = {};
};

MapWater* MapWaterCreate();
// The water chunk's load: a record of version 1 gives its reflection quality, no record
// high quality, any other record is ignored (low quality). The dependency list names the 32
// noise layers; a list without 32 non-empty names is logged and taken as none.
MapWater* MapWaterLoad(uint32_t bytes, const void* data, const char16_t* dependencies);
// Null is ignored.
void MapWaterDestroy(MapWater* water);
const MapWaterSettings* MapWaterGetDefaults();

// The surface's z.
float MapWaterGetHeight(const MapWater* water);
// An empty name selects the stand-in (black pattern, generated waves); both unbuild the
// surface for the next update to build again.
void MapWaterSetPatternTexture(MapWater* water, const char16_t* fileName);
void MapWaterSetPerturbationTexture(MapWater* water, const char16_t* fileName);
// 0 low, 1 high; a new value unbuilds the surface.
void MapWaterSetQuality(MapWater* water, uint32_t quality);
// Per frame: bobs the surface, builds what the settings want and the device takes, sets
// the frame's transforms, and tells whether a reflection pass is wanted.
void MapWaterUpdate(MapWater* water, float seconds, const Vec3& viewPosition, const Vec3& sunDirection,
                    const uint8_t sunColor[3], const MapWaterSettings& settings, uint32_t* reflectionWanted);
// Draws the models into the reflection target, above a plane 1 unit below the surface.
void MapWaterBeginReflection(MapWater* water, TArray<HandleRec*>* models);
// Appends the model while the surface is visible.
void MapWaterRender(MapWater* water, TArray<HandleRec*>* models);

// Pieces of the build, for their checks.
// The technique the settings ask for.
uint32_t MapWaterWantedTechnique(const MapWaterSettings& settings);
// The reflection target's size for a display, 0 × 0 below 2 pixels a side.
void MapWaterReflectionSize(uint32_t quality, uint32_t displayWidth, uint32_t displayHeight, uint32_t* width,
                            uint32_t* height);
// Texels of the generated textures: the fresnel lookup (texel i of a level of width w), the
// glint (column k, row j of w × h) and the wave perturbation (two signed bytes, amplitude a).
uint8_t MapWaterFresnelTexel(uint32_t i, uint32_t w);
uint8_t MapWaterGlintTexel(uint32_t k, uint32_t j, uint32_t w, uint32_t h);
void MapWaterPerturbationTexel(uint32_t k, uint32_t j, uint32_t w, uint32_t h, float a, int8_t out[2]);
// The disc of radius r: a centre and 16 rings of 24 vertices (position, normal).
struct MapWaterVertex {
    float x, y, z, nx, ny, nz;
};
void MapWaterDisc(float radius, MapWaterVertex vertices[MAP_WATER_DISC_VERTICES],
                  uint16_t indices[MAP_WATER_DISC_INDICES]);
// The bob of the surface from the module's wave phases: 2 × amplitude × Σ weight × sin(phase).
float MapWaterWaveOffset(float amplitude);
