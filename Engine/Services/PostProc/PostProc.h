#pragma once
// Post-processing: the 3-D scene drawn into off-screen render targets and composed back to
// the screen through full-screen passes (bloom, saturation and tint, a distortion wave,
// motion blur, ambient occlusion and a final pass). Base values come from the scene code;
// temporary target values are blended in and out by one transition weight. A device that
// cannot post-process still brightens or darkens the frame by a grey overlay quad. Graphics
// thread only; module state.

#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

// Effect bits: the requested, allowed and effect masks and the pass bits share them.
enum : uint32_t {
    POST_EFFECT_BLOOM = 0x01,
    POST_EFFECT_PYRAMID = 0x02,      // bloom from the half-size pyramid, not the quarter blur
    POST_EFFECT_SECOND_LIST = 0x04,  // a second model list drawn after the passes
    POST_EFFECT_MOTION_BLUR = 0x08,
    POST_EFFECT_SATURATION_TINT = 0x10,
    POST_EFFECT_FINAL = 0x20,  // a final full-screen pass into the back buffer
    POST_EFFECT_SSAO = 0x40,
};

// Active target effects, set by the target setters and dropped when the transition ends.
enum : uint32_t {
    POST_TARGET_LEVEL = 0x1,
    POST_TARGET_DISTORTION = 0x2,
    POST_TARGET_PARAMS = 0x4,  // the motion-blur pair
    POST_TARGET_TINT = 0x8,
};

// Surfaces of the render-target set. 0 and 1 are never textures.
enum : uint32_t {
    POST_SURFACE_BACK_BUFFER = 0,
    POST_SURFACE_BACK_BUFFER_DEPTH = 1,
    POST_SURFACE_HALF_0 = 2,
    POST_SURFACE_HALF_1 = 3,
    POST_SURFACE_QUARTER_0 = 4,
    POST_SURFACE_QUARTER_1 = 5,
    POST_SURFACE_SCENE = 6,  // full size, holds the scene
    POST_SURFACE_FULL_1 = 7,
    POST_SURFACE_DEPTH = 8,  // full-size depth texture
    POST_SURFACES = 9,
};

// Device metrics read beyond the size.
enum : uint32_t {
    POST_METRIC_DRAWS_TO_BACK_BUFFER = 5,  // non-zero: the scene goes into the back buffer
    POST_METRIC_CAPABILITIES = 19,
    POST_METRIC_VIDEO_MEMORY = 25,
};

void PostProcSetEffectMask(uint32_t requested);
bool PostProcIsInitialized();
void PostProcShutdown();
void PostProcResetEffects();

void PostProcSetBaseLevel(float level, bool smooth);
// colour: 0x00RRGGBB.
void PostProcSetBaseTint(float amount, uint32_t color, float saturation);
void PostProcBeginTransition(float time);
void PostProcEndTransition(float time);
void PostProcSetTargetLevel(float level);
void PostProcSetDistortion(float amplitude, float frequency, float speed);
void PostProcSetTargetParams(float amount, float second);
void PostProcSetTargetTint(float amount, uint32_t color, float saturation);

void PostProcManagerUpdate(float elapsed);
// Draws the frame of the model list (which the fallback may extend by the overlay quad) and
// the optional second list; clearColor adds the colour to the depth clear.
void PostProcManagerRender(TArray<HGrModel>* models, const TArray<HGrModel>* second, bool clearColor,
                           uint32_t color);
// Null for the back buffer, its depth and surfaces not made.
HGrTexture PostProcGetTexture(uint32_t surface);

// What the module computed, for the tests and the debug display.
struct PostProcState {
    uint32_t effectMask;
    uint32_t passBits;
    uint32_t activeTargets;
    float weight, weightTarget;
    float level;
    float distortion[3];  // amplitude, frequency, phase
    float motionBlur[2];
    float tint[2];  // amount, saturation
    float tintColor[3];
    bool renderTargetsFailed;
};
const PostProcState& IPostProcGetState();
// Width and height of a surface of the current set.
void IPostProcGetDims(uint32_t surface, uint32_t dims[2]);
