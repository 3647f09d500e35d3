#pragma once
// The per-frame update pass of model instances (ModelAnimate, declared with the instances):
// the level of detail, the dirty and readiness logic that lets an unchanged model be queued
// again without animation, the fade-in of a model whose materials came late, the skeleton's
// pose on the world transform stack, the action points and the children linked to them, and
// the texture-transform animations.

#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrModel.h"

#include <stdint.h>

class CModel;

// How long a model whose materials came late takes to fade in, in ticks.
constexpr int64_t MODEL_FADE_IN_TICKS = 40000;

// Bone flag bits.
enum : uint32_t {
    MODEL_BONE_ACTION_POINT_SHIFT = 8,
    MODEL_BONE_ACTION_POINT_MASK = 0x1F00,
    MODEL_BONE_LIGHT = 0x4000000,
    MODEL_BONE_SLOTLESS = 0x10000000,
    MODEL_BONE_BILLBOARD = 0x40000000,
    MODEL_BONE_BILLBOARD_VERTICAL = 0x80000000,
};

// Skeleton attachment bits of a child's skeleton (its class flags).
enum : uint32_t {
    MODEL_ATTACH_SHOWN_ALWAYS = 0x4,
    MODEL_ATTACH_POSITION_ONLY = 0x40,
    MODEL_ATTACH_PLACEMENT = 0x80,
    MODEL_ATTACH_NO_QUEUE_WITH_EXTRAS = 0xF2,
};

// Texture animation flags.
enum : uint32_t {
    MODEL_TEX_ANIM_CLOCK = 0x8000000,
    MODEL_TEX_ANIM_PROJECTED = 0x20000000,
};

// The flag bits of a model that ask for work; without any, the model is queued as it stands.
constexpr uint32_t MODEL_UPDATE_FLAGS = 0xFC000000;

// The pose of the skeleton for secondary weight x, stored in the graphics models' transform
// slots, on top of the current world matrix.
void BuildPose(CModel* model, float x);

// The draw-alpha setter of the update pass, which also picks the material set; for the
// impostor's fade.
void ModelAnimSetDrawAlpha(CModel* model, uint32_t alpha);
