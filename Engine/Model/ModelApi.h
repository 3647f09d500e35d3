#pragma once
// The model module's life and its instances: whether model data outlive their last
// instance, the shutdown that frees every cached model file, preload and material, and the
// animated instances of model files that the interface and the world draw. Instances share
// their file's geometry and skeleton records through the model file cache; a released record
// waits a second before a purge may free it. An instance yields the graphics models of its
// file as its animation stands; a file that cannot be loaded yields the placeholder.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

// Any non-zero value keeps unused model data cached until they expire.
void ModelSetRetainUnused(unsigned retain);
bool ModelGetRetainUnused();
// After the quit handler's last use of models.
void ModelShutdown();

// ---- Instances

typedef HandleRec* HModel;

constexpr uint32_t MODEL_ACCESS_KEY = HandleKey("mdin");

// Instance flags: those below 0x2000 are the creation's, the others the instance's own.
enum : uint32_t {
    MODEL_INSTANCE_FLAG_COMBINE_MARK = 0x1,
    MODEL_INSTANCE_FLAG_NO_IMPOSTOR = 0x2,
    MODEL_INSTANCE_FLAG_NO_SOUNDS = 0x4,
    MODEL_INSTANCE_FLAG_SOUND_OPTION = 0x8,
    MODEL_INSTANCE_FLAG_INHERITED = 0x10,
    MODEL_INSTANCE_FLAG_NO_FADE_IN = 0x20,
    MODEL_INSTANCE_FLAG_IMPOSTOR_OPTION = 0x40,
    MODEL_INSTANCE_FLAG_BLIT_MATERIALS = 0x80,
    MODEL_INSTANCE_FLAG_MATERIAL_OPTION = 0x100,
    MODEL_INSTANCE_FLAG_EFFECT_MODEL = 0x400,
    MODEL_INSTANCE_FLAG_INHERIT_ALPHA = 0x2000,
    MODEL_INSTANCE_FLAG_SEQ_BLEND = 0x10000,
    MODEL_INSTANCE_FLAG_FOLLOW_SEQUENCE = 0x4000,
    MODEL_INSTANCE_FLAG_LINK_OPTION_8 = 0x8000,
    MODEL_INSTANCE_FLAG_ORIENTED = 0x20000,
    MODEL_INSTANCE_FLAG_ANIMATED = 0x40000,
    MODEL_INSTANCE_FLAG_LINK_OPTION_1 = 0x80000,
    MODEL_INSTANCE_FLAG_EMISSION_STOPPED = 0x100000,
    MODEL_INSTANCE_FLAG_LINK_OPTION_4 = 0x200000,
    MODEL_INSTANCE_FLAG_HAS_SOUNDS = 0x400000,
    MODEL_INSTANCE_FLAG_LINKED = 0x800000,
    MODEL_INSTANCE_FLAG_BUILT = 0x1000000,
    MODEL_INSTANCE_FLAG_POSED = 0x2000000,
    MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY = 0x4000000,
    MODEL_INSTANCE_FLAG_IMPOSTOR = 0x8000000,
    MODEL_INSTANCE_FLAG_ALPHA_DIRTY = 0x20000000,
    MODEL_INSTANCE_FLAG_COLOR_TRACKS = 0x40000000,
    MODEL_INSTANCE_FLAG_MATERIAL_ANIMS = 0x80000000,
};

// State flags: the level of detail in the low three bits, and the fade-in state.
enum : uint32_t {
    MODEL_STATE_FLAG_LOD_1 = 0x1,
    MODEL_STATE_FLAG_FADE_PENDING = 0x10,
    MODEL_STATE_FLAG_SHOWN = 0x20,
};

constexpr unsigned MODEL_NUM_TEX_BLITIDS = 6;

// A new instance of the model file (a path or a file-id path), closed with HandleClose; never
// null, also when the file is missing or bad (it then shows the placeholder). blitTextures
// is null or MODEL_NUM_TEX_BLITIDS handles, any of them null; the instance keeps duplicates.
HModel ModelCreate(const char16_t* fileName, const Vec3& position, uint32_t flags, const HGrTexture* blitTextures);
HModel ModelCreateFromFile(const char16_t* fileName, const Vec3& position);
// An instance of a skeleton alone (never an impostor), given its parts' geometry files later
// (ModelSetGeometryFiles); it shows the placeholder until then.
HModel ModelCreateSkeletonOnly(const char16_t* skelFileName, const Vec3& position, uint32_t flags,
                               const HGrTexture* blitTextures);
// Whether the instance has its graphics models from valid file data.
bool ModelIsBuilt(HModel model);
// Advances the animation by seconds and appends the instance's graphics models to models
// (null: animates without queuing). flags: the MODEL_ANIM_* bits of the level of detail.
// The handles stay the instance's: good until its next animation or its close.
void ModelAnimate(HModel model, float seconds, TArray<HGrModel>* models, uint32_t flags);

// The number of live instances, and the shared file records an instance holds one
// reference on each.
class ModelGeometry;
class ModelSkeleton;
uint32_t IModelGetLiveCount();
uint32_t IModelGetFlags(HModel model);
void IModelGetFileData(HModel model, ModelGeometry** geometry, ModelSkeleton** skeleton);
