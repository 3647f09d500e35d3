#include "Engine/Model/ModelMtls.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelMtl.h"
#include "Engine/Model/ModelTex.h"

#include <string.h>

#include <unordered_map>

// Every set of every geometry, in use or idle, found by its geometry.
static std::unordered_multimap<const ModelGeometry*, CModelMtls*> s_sets;
static CModelMtls* s_idleHead;
static CModelMtls* s_idleTail;
static uint32_t s_idleClock;
static uint32_t s_built;
static int s_materialMode;

static void IdleUnlink(CModelMtls* set) {
    if (!set->idle)
        return;
    (set->idlePrev ? set->idlePrev->idleNext : s_idleHead) = set->idleNext;
    (set->idleNext ? set->idleNext->idlePrev : s_idleTail) = set->idlePrev;
    set->idlePrev = set->idleNext = nullptr;
    set->idle = false;
}

static void IdleAppend(CModelMtls* set) {
    set->idlePrev = s_idleTail;
    set->idleNext = nullptr;
    (s_idleTail ? s_idleTail->idleNext : s_idleHead) = set;
    s_idleTail = set;
    set->idle = true;
}

static void Destroy(CModelMtls* set) {
    ASSERT(!set->refCount);  // "!refCount"
    IdleUnlink(set);
    for (uint32_t i = 0; i < set->mtlCount; ++i)
        HandleCloseOptional(set->mtls[i]);
    delete[] set->mtls;
    delete[] set->animStart;
    delete[] set->animEnd;
    delete[] set->effectEntries;
    delete set;
}

static void Free(CModelMtls* set) {
    auto range = s_sets.equal_range(set->geometry);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == set) {
            s_sets.erase(it);
            break;
        }
    Destroy(set);
}

uint32_t ModelMtlsSetFlags(uint32_t f) {
    uint32_t flags = 0;
    if (!(f & MODEL_INSTANCE_FLAG_NO_FADE_IN) && !ModelGetFullTexturesCount())
        flags |= MODEL_MTLS_FLAG_FADE_IN;
    if (f & MODEL_INSTANCE_FLAG_IMPOSTOR_OPTION)
        flags |= MODEL_MTLS_FLAG_IMPOSTOR_OPTION;
    if (f & MODEL_INSTANCE_FLAG_BLIT_MATERIALS)
        flags |= MODEL_MTLS_FLAG_BLIT_MATERIALS;
    if (f & MODEL_INSTANCE_FLAG_MATERIAL_OPTION)
        flags |= MODEL_MTLS_FLAG_MATERIAL_OPTION;
    return flags;
}

CModelMtls* ModelMtlsGet(ModelGeometry* geometry, uint32_t key, const HGrTexture* blitTexs, uint32_t texAnimCount,
                         uint32_t* flags, CModelMtls** slot) {
    ModelTexGetDefaults();
    const uint32_t setFlags = ModelMtlsSetFlags(*flags);
    HGrTexture blits[6] = {};
    if (blitTexs)
        memcpy(blits, blitTexs, sizeof(blits));
    CModelMtls* set = nullptr;
    auto range = s_sets.equal_range(geometry);
    for (auto it = range.first; it != range.second && !set; ++it) {
        CModelMtls* s = it->second;
        if (s->key == key && s->flags == setFlags && !memcmp(s->blitTexs, blits, sizeof(blits)))
            set = s;
    }
    if (set) {
        if (!set->refCount)
            IdleUnlink(set);
        ++set->refCount;
    } else {
        set = new CModelMtls;
        set->geometry = geometry;
        set->key = key;
        set->flags = setFlags;
        memcpy(set->blitTexs, blits, sizeof(blits));
        set->mtlCount = geometry->m_layeredMtls.mtlCount + geometry->m_binaryMtls.mtlCount;
        set->mtls = new HGrMaterial[set->mtlCount]();
        set->animStart = new uint32_t[set->mtlCount]();
        set->animEnd = new uint32_t[set->mtlCount]();
        set->effectEntries = new const MmetEntry*[set->mtlCount]();
        set->animIndices.reserve(64);
        set->refCount = 1;
        ModelMtlBuildSet(set, texAnimCount);
        ++s_built;
        s_sets.emplace(geometry, set);
    }
    // The old set goes only after the new one is found, so an unchanged set stays built.
    if (*slot) {
        *flags &= ~(*slot)->outFlags;
        ModelMtlsRelease(*slot);
    }
    *slot = set;
    *flags |= set->outFlags;
    return set;
}

void ModelMtlsRelease(CModelMtls* set) {
    ASSERT(set->refCount);  // "mtl->refCount"
    if (--set->refCount)
        return;
    set->idleSince = s_idleClock;
    IdleAppend(set);
}

void ModelMtlsAge(int32_t elapsedTicks) {
    const int64_t sum = (int64_t)s_idleClock + elapsedTicks;
    if (sum < 0 || sum > 0xFFFFFFFFll) {
        s_idleClock = 0;
        ModelMtlsFlushIdle();
        return;
    }
    s_idleClock = (uint32_t)sum;
    while (s_idleHead && s_idleClock - s_idleHead->idleSince >= MODEL_MTLS_IDLE_TICKS)
        Free(s_idleHead);
}

void ModelMtlsFlushIdle() {
    while (s_idleHead)
        Free(s_idleHead);
}

void ModelMtlsDestroyGeometry(ModelGeometry* geometry) {
    auto range = s_sets.equal_range(geometry);
    for (auto it = range.first; it != range.second; ++it)
        Destroy(it->second);
    s_sets.erase(range.first, range.second);
}

void ModelMtlsFreeCaches() {
    ModelMtlsFlushIdle();
}

uint32_t IModelMtlsGetLiveCount() {
    return (uint32_t)s_sets.size();
}

uint32_t IModelMtlsGetBuildCount() {
    return s_built;
}

int ModelGetMaterialMode() {
    return s_materialMode;
}

void ModelSetMaterialMode(int mode) {
    if (mode == s_materialMode)
        return;
    ModelMtlsFlushIdle();
    s_materialMode = mode;
}
