#pragma once
// Material sets: the graphics materials of one geometry for one material key, blit textures
// and set flags, shared by every instance that asks for the same, and kept idle for 1,000,000
// model-clock ticks after their last user lets them go.

#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

#include <vector>

class ModelGeometry;
struct MmetData;
struct MmetEntry;

// Material keys besides the packed effect ids.
constexpr uint32_t MODEL_MTL_KEY_PLAIN = 0;
constexpr uint32_t MODEL_MTL_KEY_TRANSLUCENT = 1;
constexpr uint32_t MODEL_MTL_KEY_IMPOSTOR = 2;
constexpr uint32_t MODEL_MTL_KEY_MIP_VIEW = 0xFFFFFFFF;
constexpr uint32_t MODEL_MTL_KEY_COMPLEXITY_VIEW = 0xFFFFFFFE;

// Instance flags the sets hand back: kept opaque when see-through (and coloured by material
// parameter 0), the effect texture transform; and the mark of translucent sets.
constexpr uint32_t MODEL_INSTANCE_FLAG_EFFECT_TEX_TRANSFORM = 0x800;
constexpr uint32_t MODEL_INSTANCE_FLAG_MATERIAL_MODE_2 = 0x1000;
constexpr uint32_t MODEL_MTLS_OUT_TRANSLUCENT = 0x20000000;

// Set flags, from the instance flags of the request.
constexpr uint32_t MODEL_MTLS_FLAG_FADE_IN = 0x2;
constexpr uint32_t MODEL_MTLS_FLAG_BLIT_MATERIALS = 0x100;
constexpr uint32_t MODEL_MTLS_FLAG_MATERIAL_OPTION = 0x800;
constexpr uint32_t MODEL_MTLS_FLAG_IMPOSTOR_OPTION = 0x1000;

constexpr uint32_t MODEL_MTLS_IDLE_TICKS = 1000000;

class CModelMtls {
public:
    ModelGeometry* geometry = nullptr;
    CModelMtls* idlePrev = nullptr;  // the global idle list, oldest first
    CModelMtls* idleNext = nullptr;
    bool idle = false;
    uint32_t key = 0;
    HGrTexture blitTexs[6] = {};  // compared only
    uint32_t flags = 0;
    uint32_t outFlags = 0;
    uint32_t mtlCount = 0;
    HGrMaterial* mtls = nullptr;  // layered first, then binary
    uint32_t* animStart = nullptr;
    uint32_t* animEnd = nullptr;
    const MmetEntry** effectEntries = nullptr;
    const MmetData* effectData = nullptr;
    std::vector<uint32_t> animIndices;
    uint32_t refCount = 0;
    uint32_t idleSince = 0;
};

// The set flags a request with these instance flags asks for.
uint32_t ModelMtlsSetFlags(uint32_t instanceFlags);
// Finds or builds the set of the request; a set already in the slot gives its out-flags back
// and is released. The new set is stored in the slot and its out-flags ORed into flags.
CModelMtls* ModelMtlsGet(ModelGeometry* geometry, uint32_t key, const HGrTexture* blitTexs, uint32_t texAnimCount,
                         uint32_t* flags, CModelMtls** slot);
// Drops a reference; a set no one holds joins the idle list.
void ModelMtlsRelease(CModelMtls* set);
// Advances the idle clock and frees the sets idle for 1,000,000 ticks; a negative sum frees
// them all.
void ModelMtlsAge(int32_t elapsedTicks);
void ModelMtlsFlushIdle();
// Destroys every set of the geometry (when its data go); none may be held.
void ModelMtlsDestroyGeometry(ModelGeometry* geometry);
// Destroys every unused set of every geometry.
void ModelMtlsFreeCaches();
uint32_t IModelMtlsGetLiveCount();
uint32_t IModelMtlsGetBuildCount();  // sets built since start, for tests

// The material mode: a new value frees the idle sets.
int ModelGetMaterialMode();
void ModelSetMaterialMode(int mode);
