#include "Engine/Model/ModelApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Model/ModelBuild.h"
#include "Engine/Model/ModelImpostor.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelPreload.h"
#include "Engine/Model/ModelSkelCopy.h"
#include "Engine/Model/ModelTex.h"

#include <math.h>

static bool s_retainUnused;
static uint32_t s_liveInstances;

void ModelSetRetainUnused(unsigned retain) {
    s_retainUnused = retain != 0;
}

bool ModelGetRetainUnused() {
    return s_retainUnused;
}

static void FreeCaches() {
    ModelMtlsFreeCaches();
    ModelTexShutdown();
}

void ModelShutdown() {
    // The preloads' hidden instances hold file records: they go first.
    IModelPreloadShutdown();
    // The impostor sheets are the device's textures: they go before it does.
    ModelImpostorFlush();
    ModelFileCacheShutdown();
    FreeCaches();
}

// ---- Instances

constexpr uint32_t MODEL_CREATED_FLAGS = MODEL_INSTANCE_FLAG_ORIENTED | MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;

ModelActionPoint* IModelMakeActionPoints(const ModelSkeleton* skeleton, uint32_t* count) {
    *count = skeleton->actionPointCount;
    if (!*count)
        return nullptr;
    ModelActionPoint* points = new ModelActionPoint[*count];
    for (uint32_t i = 0; i < *count; ++i)
        points[i].position = {INFINITY, INFINITY, INFINITY};
    return points;
}

void IModelDestroyActionPoints(ModelActionPoint* points, uint32_t count) {
    for (uint32_t i = count; i-- > 0;) {
        if (TArray<CModel*>* children = points[i].children) {
            for (unsigned k = 0; k < children->Count(); ++k) {
                CModel* child = (*children)[k];
                child->m_flags &= ~MODEL_INSTANCE_FLAG_LINKED;
                child->DecRef();
            }
            delete children;
        }
    }
    delete[] points;
}

CModel::CModel(ModelSkeleton* skeleton, ModelGeometry* geometry, uint32_t flags, const Vec3& position)
    : m_position(position) {
    m_flags = flags | MODEL_CREATED_FLAGS;
    ASSERT(!m_geom);
    ++s_liveInstances;
    ModelFileDataAddRef(geometry);
    ModelFileDataAddRef(skeleton);
    m_geom = geometry;
    m_skel = skeleton;
    m_actionPoints = IModelMakeActionPoints(skeleton, &m_actionPointCount);
    if (skeleton->m_seqCount) {
        m_seqState.sequence = &skeleton->sequences[0];
        m_seqState.time = skeleton->sequences[0].start;
    }
    if (!(flags & MODEL_INSTANCE_FLAG_NO_IMPOSTOR) && (skeleton->m_skeletonFlags & MODEL_SKELETON_FLAG_IMPOSTOR)) {
        m_impostor = ImpostorCreate(geometry, skeleton, m_position, m_forward, m_up, MODEL_IMPOSTOR_ANGLES,
                                    flags & MODEL_INSTANCE_FLAG_IMPOSTOR_OPTION);
        m_flags |= MODEL_INSTANCE_FLAG_IMPOSTOR;
        m_impostorDistSq = skeleton->impostorDistance * skeleton->impostorDistance;
    } else {
        m_impostorDistSq = INFINITY;
    }
}

CModel::~CModel() {
    ModelBuildRelease(this);
    for (unsigned i = 0; i < m_eventSounds.Count(); ++i)
        HandleCloseOptional(m_eventSounds[i].sound);
    for (HGrTexture texture : m_blitTexs)
        HandleCloseOptional(texture);
    IModelDestroyActionPoints(m_actionPoints, m_actionPointCount);
    m_actionPoints = nullptr;
    HandleCloseOptional(m_grModel);
    HandleCloseOptional(m_grEffectModel);
    if (m_impostor)
        ImpostorDestroy(m_impostor);
    // The records wait a second on the unused list, so that a model that comes back at
    // once costs no reload.
    ModelFileDataRelease(m_geom, false);
    ModelFileDataRelease(m_skel, false);
    if (!--s_liveInstances && !s_retainUnused) {
        ModelFileDestroyUnused();
        FreeCaches();
    }
}

CModel* IModelGet(HModel model) {
    CModel* instance = static_cast<CModel*>(HandleGetObject(model, MODEL_ACCESS_KEY));
    ASSERT(instance);
    return instance;
}

static HModel Finish(CModel* instance, const HGrTexture* blitTextures) {
    for (unsigned i = 0; blitTextures && i < MODEL_NUM_TEX_BLITIDS; ++i)
        if (blitTextures[i])
            instance->m_blitTexs[i] = HandleDuplicate(blitTextures[i]);
    ModelBuild(instance);
    return HandleCreate(instance, "HModel", MODEL_ACCESS_KEY);
}

HModel ModelCreate(const char16_t* fileName, const Vec3& position, uint32_t flags, const HGrTexture* blitTextures) {
    ASSERT(fileName);
    ModelGeometry* geometry = nullptr;
    ModelSkeleton* skeleton = nullptr;
    HFile file = nullptr;
    ModelFileLoad(fileName, &geometry, &skeleton, &file);
    CModel* instance = new CModel(skeleton, geometry, flags, position);
    HModel model = Finish(instance, blitTextures);
    if (file)
        HandleClose(file);
    return model;
}

HModel ModelCreateFromFile(const char16_t* fileName, const Vec3& position) {
    return ModelCreate(fileName, position, 0, nullptr);
}

HModel ModelCreateSkeletonOnly(const char16_t* skelFileName, const Vec3& position, uint32_t flags,
                               const HGrTexture* blitTextures) {
    ASSERT(skelFileName);
    flags |= MODEL_INSTANCE_FLAG_NO_IMPOSTOR;
    ModelSkeleton* skeleton = nullptr;
    ModelFileLoad(skelFileName, nullptr, &skeleton, nullptr);
    ModelSkeleton* copy = ModelSkeletonCopy(skeleton);
    // The composite's own geometry, which the combine fills; no lookup finds it.
    ModelGeometry* geometry = new ModelGeometry(u"");
    CModel* instance = new CModel(copy, geometry, flags, position);
    return Finish(instance, blitTextures);
}

bool ModelIsBuilt(HModel model) {
    return (IModelGet(model)->m_flags & MODEL_INSTANCE_FLAG_BUILT) != 0;
}

uint32_t IModelGetFlags(HModel model) {
    return IModelGet(model)->m_flags;
}

uint32_t IModelGetLiveCount() {
    return s_liveInstances;
}

void IModelGetFileData(HModel model, ModelGeometry** geometry, ModelSkeleton** skeleton) {
    const CModel* instance = IModelGet(model);
    *geometry = instance->m_geom;
    *skeleton = instance->m_skel;
}
