#pragma once
// The sky: a textured dome around the origin (the map draws it with the camera's horizontal
// position removed), a scrolling cloud texture over the sky texture, and a sun sprite where
// the sunlight comes from. Between environments with different skies it shows the two
// heaviest and cross-fades them by weight. Owned by the map's environment, which feeds it
// every update and queues its models.
//
// On a programmable device the domes draw with the materials of EnvSkyMaterials and a haze
// dome exists inside the sky's; otherwise one dome draws with fixed-function texture stages
// and a scrolling texture transform, its textures without alpha.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/Environment/EnvSelect.h"

#include <stdint.h>
#include <string>

struct Environment;
struct EnvSettings;
struct EnvSkyGroup;
struct HandleRec;

// One sky texture by file name. The name is copied: a fade can free the pooled name it
// came from while the entry lives.
struct EnvSkyCacheEntry {
    std::u16string name;
    HandleRec* texture;
};

struct EnvSky {
    // Signature of the layers the materials were built for; -2 forces a rebuild.
    int32_t selectSignature = -2;
    // The keys the materials were built for: a key of -1 fills the signature's every bit,
    // so a local heavier than the global signs as the global alone.
    int32_t builtKeys[ENV_MAX_LAYERS] = {};
    uint32_t builtCount = 0;
    int32_t hasHazeLayer = 1;
    Environment* env = nullptr;
    float domeRadius = 0;
    // Radius to build with; set by the environment's set-up.
    float farDist = 0;
    bool built = false;
    HandleRec* skyModel = nullptr;
    HandleRec* hazeModel = nullptr;
    // 4 × 4 transparent black, standing in for any missing texture.
    HandleRec* placeHolderTexture = nullptr;
    TArray<EnvSkyCacheEntry*> cache{8};
    float scroll1 = 0;
    float scroll2 = 1.5707964f;
    TArray<EnvSelection> selection{32};
    HandleRec* sunModel = nullptr;
    bool useShaders = false;
    // Material constant ids, looked up when a programmable sky is built.
    uint32_t hazeScaleConstant = 0, blendWeightConstants[2] = {}, scrollConstants[2] = {}, hazeColorConstant = 0;
};

// The dome of radius r: 11 rings of 24 vertices from the horizon up a wall of height r and
// across a flat ceiling to the zenith.
struct EnvDomeVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
constexpr unsigned ENV_DOME_VERTICES = 264;
constexpr unsigned ENV_DOME_INDICES = 1380;
void EnvSkyDome(float radius, EnvDomeVertex vertices[ENV_DOME_VERTICES], uint16_t indices[ENV_DOME_INDICES]);

// Releases the models, the placeholder, the cache and the selection.
void EnvSkyDestroy(EnvSky* sky);
void EnvSkySelectAdd(EnvSky* sky, int32_t key, float weight);
void EnvSkySelectScale(EnvSky* sky, float total);
void EnvSkyInvalidate(EnvSky* sky);
// Makes sure the cache holds a texture for name. Non-null for a null name (nothing done)
// or one already cached; otherwise the new entry's texture. A sky not yet built makes its
// placeholder first.
HandleRec* EnvSkyPrefetch(EnvSky* sky, const char16_t* name);
// Per frame, after the selection is filled: builds on first use (with the environment's
// set-up radius), rebuilds the sun on a change of its size, texture or the light's angle,
// keeps the two heaviest layers and rebuilds the layer materials on a new signature, sets
// the cross-fade and advances the cloud scroll by the previous blend's speeds.
void EnvSkyUpdate(EnvSky* sky, float seconds, Environment* environment, const EnvSettings& next);
// Sets the cloud scroll (shader constants, or the texture transform) and appends the dome,
// the haze dome when a layer has haze, and the sun. haze is the blend's haze colour (B, G, R).
void EnvSkyRender(EnvSky* sky, const EnvSkyGroup& settings, uint32_t haze, TArray<HandleRec*>* models);
// Whether the default device draws the programmable look (capability bits 0x2000000 and 0x8000).
bool EnvSkyDeviceIsProgrammable();

// A model of one submodel drawing the geoset with the material, in the category, at the
// identity world transform; the caller keeps its own handles.
HandleRec* EnvModelCreate(HandleRec* geoset, HandleRec* material, uint32_t category);
