#pragma once
// Cloud shadows: a flat disc at the cloud layer's height, textured with the environment's
// cloud texture and scrolled with the wind. The disc sits at the origin (the map draws the
// environment without the camera's horizontal position) while the texture is offset by the
// eye, so the shadows stay fixed to the ground. Where the ground rises toward the layer, an
// alpha texture made from the terrain's heights fades the shadow out. Up to two layers show
// at once, each with its blend weight.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/Environment/EnvSelect.h"

#include <stdint.h>

struct Environment;
struct EnvRecord;
struct Terrain;
struct HandleRec;

constexpr unsigned ENV_CLOUD_ALPHA_TEXTURES = 5;
constexpr unsigned ENV_CLOUD_DISC_VERTICES = 169;
constexpr unsigned ENV_CLOUD_DISC_INDICES = 900;
// The disc's span: one texture repeat at scale 1.
constexpr float ENV_CLOUD_SPAN = 56144;

struct EnvCloud {
    HandleRec* alphaTextures[ENV_CLOUD_ALPHA_TEXTURES] = {};
    // The cloud height each alpha texture was made for.
    float alphaKeys[ENV_CLOUD_ALPHA_TEXTURES] = {};
    // Signature of the selection the models were built for; -2 forces a rebuild.
    int32_t signature = -2;
    // The keys the models were built for, as the signature alone confuses a local heavier
    // than the global with the global alone.
    int32_t builtKeys[ENV_MAX_LAYERS] = {};
    uint32_t builtCount = 0;
    float scrollU = 0, scrollV = 0;
    Environment* environment = nullptr;
    HandleRec* disc = nullptr;
    // One per drawn layer; null when that layer has no texture or no material the device takes.
    HandleRec* models[ENV_MAX_LAYERS] = {};
    TArray<EnvSelection> selection{32};
    uint32_t usesAlpha[ENV_MAX_LAYERS] = {};
    // The map rectangle (left, top, right, bottom) the alpha textures cover.
    float mapRect[4] = {};
};

struct EnvCloudVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
void EnvCloudDisc(EnvCloudVertex vertices[ENV_CLOUD_DISC_VERTICES], uint16_t indices[ENV_CLOUD_DISC_INDICES]);

// The alpha of the ground at altitude a under a layer at height h with fade f: 1 well below
// the layer, falling to 0 over 2 f h up to it.
float EnvCloudGroundAlpha(float altitude, float height, float fade);

// Releases the disc, the alpha textures, the models and the selection.
void EnvCloudDestroy(EnvCloud* cloud);
// At the environment's set-up with a terrain: one alpha texture per distinct cloud height
// (the global environment first, then the locals), at most ENV_CLOUD_ALPHA_TEXTURES.
void EnvCloudBuildAlphaMaps(EnvCloud* cloud, Terrain* terrain);
void EnvCloudSelectAdd(EnvCloud* cloud, int32_t key, float weight);
void EnvCloudSelectScale(EnvCloud* cloud, float total);
void EnvCloudInvalidate(EnvCloud* cloud);
// Per frame, after the selection is filled: keeps the two heaviest layers, rebuilds the
// models on a new signature and scrolls by the weighted cloud speed along the wind.
void EnvCloudUpdate(EnvCloud* cloud, float seconds, const Vec3& wind);
// Appends the drawn layers' models; eye is the camera position of the render pass. A layer
// that comes out fully transparent ends the drawing for this frame.
void EnvCloudRender(EnvCloud* cloud, const Vec3& eye, TArray<HandleRec*>* models);
