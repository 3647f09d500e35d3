#pragma once
// Model materials: the ways a geometry's layered and binary materials become graphics
// materials for a material key (plain and effect keys, the translucent, impostor, mip-level
// and complexity variants), the materials the instance's submodels draw with, its four
// material parameters, its material debug mode and the readiness of its materials.

#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

class CModel;
class CModelMtls;
typedef HandleRec* HModel;

constexpr uint32_t MODEL_MTL_LAYERS_MAX = 16;
constexpr uint32_t MODEL_MTL_FLAG2_SINGLE_LEVEL = 0x8;
constexpr uint32_t MODEL_MTL_TRANSLUCENT_SORT = 11;
constexpr uint32_t MODEL_MTL_METRIC_PROGRAMS = 19;
constexpr uint32_t MODEL_MTL_METRIC_BLOCKS = 0x8000;
constexpr uint32_t MODEL_MTL_METRIC_GLOW = 0x200;

// The layer path: the layers as given, under the material mode (which trades a modulating
// diffuse argument's bit 0x2 for 0x4 and marks the material 0x2000). Flags words the
// graphics layer refuses are dropped rather than stopping on model data.
HGrMaterial ModelMtlCreateLayers(uint32_t count, const HGrTexture* textures, const uint32_t* ops,
                                 const uint32_t* flags, const int32_t* args, const int32_t* transforms,
                                 uint32_t materialFlags, uint32_t sortOrder);
// The multi-pass emulation of a two-to-four-layer program material; null when it does not
// apply or the device cannot draw it.
HGrMaterial ModelMtlCreatePasses(uint32_t count, const HGrTexture* textures, const uint32_t* ops,
                                 const uint32_t* flags, const int32_t* args, const int32_t* transforms,
                                 uint32_t materialFlags, uint32_t sortOrder, bool translucent, bool effectKeepsOpaque);
// Builds every material of a new set for its key.
void ModelMtlBuildSet(CModelMtls* set, uint32_t texAnimCount);

// The colour word of the complexity view for n submodel sources (capped at 15).
uint32_t ModelMtlComplexityColour(uint32_t n);
// Gives each submodel its material from the set the draw alpha selects.
void IModelMtlsApply(CModel* model);
// The hook of an opacity change: crossing 255 swaps the geosets' and cloths' materials.
void IModelMtlsOnAlpha(CModel* model, uint32_t oldAlpha, uint32_t newAlpha);
void IModelMtlColourFromParam(CModel* model);
void IModelMtlColourByComplexity(CModel* model);

// Material parameters 0 to 3, four words each; another index stops.
void ModelSetMaterialParam(HModel model, uint32_t index, const uint32_t words[4]);
void IModelSetMaterialParam(CModel* model, uint32_t index, const uint32_t words[4]);
// 0 the effect-word set, 1 the mip-level view, 2 the complexity view; false for another mode.
bool ModelSetMaterialDebugMode(HModel model, uint32_t mode);
bool IModelSetMaterialDebugMode(CModel* model, uint32_t mode);
// True while full textures are forced, else whether every geoset's material is ready.
bool IModelMtlsReady(const CModel* model);
