#include "Engine/Model/ModelMtls.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelTex.h"

#include <string.h>

#include <unordered_map>

constexpr uint32_t MODEL_MTL_KEY_TRANSLUCENT = 1;
constexpr uint32_t MODEL_MTLS_OUT_TRANSLUCENT = 0x20000000;

// Every set of every geometry, in use or cached, found by its geometry.
static std::unordered_multimap<const ModelGeometry*, CModelMtls*> s_sets;

static void Destroy(CModelMtls* set) {
    for (uint32_t i = 0; i < set->mtlCount; ++i)
        HandleCloseOptional(set->mtls[i]);
    delete[] set->mtls;
    delete set;
}

constexpr uint32_t MODEL_MTL_LAYERS_MAX = 16;
constexpr uint32_t MODEL_TEX_PATH_INDEX = 0x7F;

// A layered material draws its layers on their base textures with their ops and flags (a
// layer that names an effect op loads its texture; flags the graphics layer refuses are
// dropped); a material without layers, and a binary material until material files are
// read, draws white in the lit colour of the model.
static HGrMaterial BuildMaterial(ModelGeometry* geometry, uint32_t index, uint32_t key) {
    const ModelLayeredMtls& layered = geometry->m_layeredMtls;
    HGrTexture textures[MODEL_MTL_LAYERS_MAX];
    uint32_t ops[MODEL_MTL_LAYERS_MAX], flags[MODEL_MTL_LAYERS_MAX];
    uint32_t count = 0;
    if (index < layered.mtlCount && layered.shaders[0]) {
        uint32_t first = 0;
        for (uint32_t i = 0; i < index; ++i)
            first += layered.mtls[i].shaderCount;
        count = layered.mtls[index].shaderCount;
        if (count > MODEL_MTL_LAYERS_MAX || first + count > layered.shaderCount)
            count = 0;
        for (uint32_t l = 0; l < count; ++l) {
            textures[l] = ModelTexGetBase(geometry, layered.shaders[6][first + l] & MODEL_TEX_PATH_INDEX);
            ops[l] = layered.shaders[5][first + l] < GR_TEXOP_FIRST_EFFECT ? layered.shaders[5][first + l] : GR_TEXOP_LOAD;
            flags[l] = layered.shaders[1][first + l];
        }
        if (count && !IGrMaterialCheckLayerFlags(count, flags, false))
            for (uint32_t l = 0; l < count; ++l)
                flags[l] = 0;
    }
    if (!count) {
        // The lit colour, times the model's colour.
        count = 2;
        textures[0] = textures[1] = ModelTexGetWhite();
        ops[0] = GR_TEXOP_LOAD;
        flags[0] = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_DIFFUSE;
        ops[1] = GR_TEXOP_MODULATE;
        flags[1] = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_CONSTANT;
    }
    if (key == MODEL_MTL_KEY_TRANSLUCENT)
        ops[0] = GR_TEXOP_BLEND;
    HGrMaterial material = GrMaterialCreate(count, textures, ops, flags, nullptr, nullptr, 0, GR_SORT_DEFAULT);
    return material ? material : GrBuildColorMaterial(0xFFFFFFFF);
}

CModelMtls* ModelMtlsGet(ModelGeometry* geometry, uint32_t key, const HGrTexture* blitTexs, uint32_t texAnimCount,
                         uint32_t* flags, CModelMtls** slot) {
    (void)texAnimCount;
    HGrTexture blits[6] = {};
    if (blitTexs)
        memcpy(blits, blitTexs, sizeof(blits));
    CModelMtls* set = nullptr;
    auto range = s_sets.equal_range(geometry);
    for (auto it = range.first; it != range.second && !set; ++it)
        if (it->second->key == key && !memcmp(it->second->blitTexs, blits, sizeof(blits)))
            set = it->second;
    if (set) {
        ++set->refCount;
    } else {
        set = new CModelMtls;
        set->geometry = geometry;
        set->key = key;
        memcpy(set->blitTexs, blits, sizeof(blits));
        set->outFlags = key == MODEL_MTL_KEY_TRANSLUCENT ? MODEL_MTLS_OUT_TRANSLUCENT : 0;
        set->mtlCount = geometry->m_layeredMtls.mtlCount + geometry->m_binaryMtls.mtlCount;
        set->mtls = new HGrMaterial[set->mtlCount]();
        for (uint32_t i = 0; i < set->mtlCount; ++i)
            set->mtls[i] = BuildMaterial(geometry, i, key);
        set->refCount = 1;
        s_sets.emplace(geometry, set);
    }
    if (*slot) {
        *flags &= ~(*slot)->outFlags;
        ModelMtlsRelease(*slot);
    }
    *slot = set;
    *flags |= set->outFlags;
    return set;
}

void ModelMtlsRelease(CModelMtls* set) {
    ASSERT(set->refCount);
    --set->refCount;
}

void ModelMtlsDestroyGeometry(ModelGeometry* geometry) {
    auto range = s_sets.equal_range(geometry);
    for (auto it = range.first; it != range.second; ++it) {
        ASSERT(!it->second->refCount);
        Destroy(it->second);
    }
    s_sets.erase(range.first, range.second);
}

void ModelMtlsFreeCaches() {
    for (auto it = s_sets.begin(); it != s_sets.end();) {
        if (it->second->refCount) {
            ++it;
            continue;
        }
        Destroy(it->second);
        it = s_sets.erase(it);
    }
}

uint32_t IModelMtlsGetLiveCount() {
    return (uint32_t)s_sets.size();
}
