#include "Engine/Model/ModelQuery.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/NoOp.h"
#include "Base/Rtl/Str.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Model/ModelDebug.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelMtl.h"
#include "Engine/Model/ModelTime.h"

#include <math.h>
#include <string.h>

bool ModelIsPosed(HModel model) {
    return (IModelGet(model)->m_flags & MODEL_INSTANCE_FLAG_POSED) != 0;
}

uint32_t ModelGetGeometryFlags(HModel model) {
    const CModel* m = IModelGet(model);
    return m->m_geom ? m->m_geom->classFlags : 0;
}

uint32_t ModelGetSkeletonFlags(HModel model) {
    return IModelGet(model)->m_skel->classFlags;
}

uint32_t ModelGetAttachKey(HModel model) {
    return IModelGet(model)->m_skel->attachKey;
}

float ModelGetSkeletonScale(HModel model) {
    const uint32_t stored = IModelGet(model)->m_skel->attachScale;
    float scale;
    memcpy(&scale, &stored, sizeof(scale));
    // The scale multiplies a placement's, which must stay within (0, 10000): a file value
    // outside stands as none.
    return scale > 0 && scale < 10000 ? scale : 1.0f;
}

void ModelGetBounds(HModel model, uint32_t cylinder, float* radius, float* top, float* bottom) {
    ASSERT(cylinder < 3);
    const ModelCylinder& c = IModelGet(model)->m_skel->cylinders[cylinder];
    *radius = c.radius;
    *top = c.top;
    *bottom = c.bottom;
}

void ModelGetFileName(HModel model, unsigned maxChars, char16_t* buffer) {
    ASSERT(buffer);  // "filename"
    StrCopy(buffer, IModelGet(model)->m_skel->name, maxChars);
}

void ModelGetAttachKeys(HModel model, TArray<uint32_t>* keys) {
    const ModelSkeleton* s = IModelGet(model)->m_skel;
    for (uint32_t i = 0; i < s->actionPointCount; ++i)
        keys->Add(s->actionPoints[i].key);
}

void ModelGetFiles(HModel model, uint32_t key, TArray<const char16_t*>* files) {
    ASSERT(files);
    const ModelSkeleton* s = IModelGet(model)->m_skel;
    // The keyed table follows the sequence indices and the effects; records are
    // {sound path index, a word, key}, sorted by key.
    const uint8_t* table = s->soundEffects.get() + (4 + sizeof(ModelFileSoundEffect)) * (size_t)s->soundEffectCount;
    auto keyOf = [table](uint32_t i) { return ModelFileGet<uint32_t>(table, MODEL_SOUND_EXTRA_BYTES * i + 8); };
    uint32_t lo = 0, hi = s->soundEffectExtraCount;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (keyOf(mid) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (uint32_t i = lo; i < s->soundEffectExtraCount && keyOf(i) == key; ++i) {
        const uint32_t path = ModelFileGet<uint32_t>(table, MODEL_SOUND_EXTRA_BYTES * i);
        // The loader does not bound this index: one beyond the paths is bad data, left out.
        if (path < s->soundPaths.count)
            files->Add(s->soundPaths.names[path]);
    }
}

static void FindActionPoints(const CModel* m, uint32_t key, TArray<Vec3>* positions, TArray<Vec3>* directions) {
    if (!(m->m_flags & MODEL_INSTANCE_FLAG_BUILT))
        return;
    const bool posed = (m->m_flags & MODEL_INSTANCE_FLAG_POSED) != 0;
    for (uint32_t i = 0; i < m->m_actionPointCount; ++i) {
        if (m->m_skel->actionPoints[i].key != key)
            continue;
        positions->Add(posed ? m->m_actionPoints[i].position : m->m_position);
        if (directions)
            directions->Add(posed ? m->m_actionPoints[i].direction : m->m_forward);
    }
}

void ModelFindActionPoints(HModel model, uint32_t key, TArray<Vec3>* positions, TArray<Vec3>* directions) {
    FindActionPoints(IModelGet(model), key, positions, directions);
}

bool ModelGetAnchorPoint(HModel model, uint32_t kind, Vec3* position, float* radius) {
    ASSERT(radius);  // "radius"
    const CModel* m = IModelGet(model);
    if (kind != 2)
        return false;
    TArray<Vec3> found;
    FindActionPoints(m, MODEL_ANCHOR_KEY, &found, nullptr);
    if (found.Count() != 1)
        return false;
    *position = found[0];
    *radius = m->m_skel->cylinders[2].radius;
    return true;
}

static void LogInvalid(const char16_t* name) {
    char printable[MODEL_PATH_MAX * 3];
    ModelFilePrintName(name, printable, sizeof(printable));
    LogWrite(LOG_TYPE_ERROR, "Model: invalid model file '%s'", printable);
}

// A file that cannot be opened or whose cameras are malformed is logged; the cameras stay
// unread, and the next query tries again.
static void ReadCameras(ModelSkeleton* s) {
    HFile file = ModelFileOpenExpanded(s->name, 0);
    if (!file) {
        LogInvalid(s->name);
        return;
    }
    void* bytes = nullptr;
    if (HRiff container = ModelFileOpenContainer(file, &bytes, s->name)) {
        if (ModelFileReadCameras(s, container))
            LogInvalid(s->name);
        HandleClose(container);
    }
    if (bytes)
        FileReleaseData(file, bytes);
    HandleClose(file);
}

void ModelGetCamera(HModel model, uint32_t key, float position[3], float rotation[4], float* value) {
    CModel* m = IModelGet(model);
    position[0] = position[1] = position[2] = 0;
    rotation[0] = -0.70710677f;
    rotation[1] = rotation[2] = 0;
    rotation[3] = 0.70710677f;
    *value = 1.0f;
    ModelSkeleton* s = m->m_skel;
    if (!s->cameras.count)
        ReadCameras(s);
    bool found = false;
    for (uint32_t i = 0; i < s->cameras.count; ++i)
        if (ModelFileGet<uint32_t>(s->cameras.records[i], 0) == key) {
            EvalCamera(m, s->cameras.records[i], position, rotation, value);
            found = true;
        }
    if (s->cameras.count && !found) {
        char printable[MODEL_PATH_MAX * 3];
        ModelFilePrintName(s->name, printable, sizeof(printable));
        NoOpFunction("Animated camera %u not found in model %s", key, printable);
    }
}

void ModelSetImpostorDistance(HModel model, float distance) {
    CModel* m = IModelGet(model);
    if (!(m->m_skel->m_skeletonFlags & MODEL_SKELETON_FLAG_IMPOSTOR) || !(m->m_flags & MODEL_INSTANCE_FLAG_BUILT))
        return;
    const float d = distance == 0 ? m->m_skel->impostorDistance : distance;
    m->m_impostorDistSq = d * fabsf(d);
    if (isinf(d) && d > 0) {
        m->m_flags &= ~MODEL_INSTANCE_FLAG_IMPOSTOR;
        m->m_flags |= MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
    } else if (m->m_impostor) {
        m->m_flags |= MODEL_INSTANCE_FLAG_IMPOSTOR;
    }
}

void ModelSetCategory(HModel model, uint32_t category) {
    const CModel* m = IModelGet(model);
    if (m->m_grModel)
        GrModelSetCategory(m->m_grModel, category);
    if (m->m_grEffectModel)
        GrModelSetCategory(m->m_grEffectModel, category);
}

void ModelGetBlitTexture(HModel model, uint32_t blitTexId, HGrTexture* blitTexture, HGrTexture* secondSource) {
    const CModel* m = IModelGet(model);
    ASSERT_MSG(blitTexId < MODEL_NUM_TEX_BLITIDS, "blitTexId < MODEL_NUM_TEX_BLITIDS");
    if (blitTexture)
        *blitTexture = m->m_blitTexs[blitTexId] ? HandleDuplicate(m->m_blitTexs[blitTexId]) : nullptr;
    if (secondSource) {
        HGrTexture source = m->m_geom ? m->m_geom->m_blitSources2[blitTexId] : nullptr;
        *secondSource = source ? HandleDuplicate(source) : nullptr;
    }
}

void ModelUpdateBlitTexture(HModel model, uint32_t blitTexId) {
    const CModel* m = IModelGet(model);
    ASSERT_MSG(blitTexId < MODEL_NUM_TEX_BLITIDS, "blitTexId < MODEL_NUM_TEX_BLITIDS");
    if (!m->m_blitTexs[blitTexId] || !m->m_geom || !m->m_geom->m_blitSources[blitTexId])
        return;
    GrTextureBltWhole(m->m_blitTexs[blitTexId], {0, 0}, m->m_geom->m_blitSources[blitTexId], 0);
}

void ModelSetAlpha(HModel model, uint32_t alpha) {
    IModelSetInheritedAlpha(IModelGet(model), alpha & 0xFF);
}

void IModelSetInheritedAlpha(CModel* m, uint32_t alpha) {
    if (!(m->m_flags & MODEL_INSTANCE_FLAG_BUILT) || m->m_alpha == alpha)
        return;
    IModelMtlsOnAlpha(m, m->m_alpha, alpha);
    m->m_alpha = alpha;
    m->m_flags |= MODEL_INSTANCE_FLAG_ALPHA_DIRTY | MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
    if (!m->m_linkedCount)
        return;
    for (uint32_t p = 0; p < m->m_actionPointCount; ++p)
        if (const TArray<CModel*>* children = m->m_actionPoints[p].children)
            for (unsigned k = 0; k < children->Count(); ++k)
                if ((*children)[k]->m_flags & MODEL_INSTANCE_FLAG_INHERIT_ALPHA)
                    IModelSetInheritedAlpha((*children)[k], alpha);
}
