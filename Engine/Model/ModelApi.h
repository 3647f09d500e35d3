#pragma once
// The model module's life and its instances: whether model data outlive their last
// instance, the shutdown that frees every cached model file, preload and material, and the
// animated instances of model files that the interface and the world draw. An instance
// yields the graphics models of its file as its animation stands; a file that cannot be
// loaded yields the placeholder. The instances' build comes with the model runtime; until then a file
// loads through the loader set with IModelSetFileLoader (ModelLoadInstall sets the model
// file loader's).

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrModel.h"

#include <stdint.h>

// Any non-zero value keeps unused model data cached until they expire.
void ModelSetRetainUnused(unsigned retain);
bool ModelGetRetainUnused();
// After the quit handler's last use of models.
void ModelShutdown();

// ---- Instances

typedef HandleRec* HModel;

constexpr uint32_t MODEL_ACCESS_KEY = HandleKey("mdin");

struct ModelCreateParams {
    uint32_t fileId;
    Vec3 position;
    uint32_t flags;
    HModel skeleton;  // null: the instance's own
};

// A new instance, closed with HandleClose; never null.
HModel ModelCreate(const ModelCreateParams& params);
// Whether the instance has its graphics models from valid file data.
bool ModelIsBuilt(HModel model);
// Starts the sequence from its beginning.
void ModelPlaySequence(HModel model, uint32_t sequenceId, uint32_t flags);
// Advances the animation by seconds and appends the instance's graphics models to models.
// The handles stay the instance's: good until its next animation or its close.
void ModelAnimate(HModel model, float seconds, TArray<HGrModel>* models, uint32_t flags);

// Internal: the loader that turns a model file into the graphics models of a new instance
// (new handles, which the instance then owns); false when the file cannot be loaded. Null
// (the start) loads nothing.
typedef bool (*IModelFileLoader)(uint32_t fileId, uint32_t flags, TArray<HGrModel>* models);
void IModelSetFileLoader(IModelFileLoader loader);
// The number of live instances, and the shared file records an instance holds one
// reference on each.
class ModelGeometry;
class ModelSkeleton;
uint32_t IModelGetLiveCount();
void IModelGetFileData(HModel model, ModelGeometry** geometry, ModelSkeleton** skeleton);
// The sequence the instance plays and its time in it, for the runtime's own checks.
uint32_t IModelGetSequence(HModel model, float* seconds);
