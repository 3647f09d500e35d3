#include "Engine/Model/ModelApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Model/ModelBuild.h"
#include "Engine/Model/ModelLoad.h"

static bool s_retainUnused;
static IModelFileLoader s_loader;
static uint32_t s_liveInstances;

void ModelSetRetainUnused(unsigned retain) {
    s_retainUnused = retain != 0;
}

bool ModelGetRetainUnused() {
    return s_retainUnused;
}

void ModelShutdown() {
    // No preload record or material cache exists until the model runtime makes them.
    ModelFileCacheShutdown();
}

namespace {

constexpr unsigned MODEL_LIST_GROWTH_STEP = 4;

class CModelInstance : public CRefObject {
public:
    CModelInstance(ModelGeometry* geometry, ModelSkeleton* skeleton) : m_geom(geometry), m_skel(skeleton) {
        ++s_liveInstances;
        ModelFileDataAddRef(m_geom);
        ModelFileDataAddRef(m_skel);
    }
    ~CModelInstance() override {
        for (unsigned i = 0; i < m_models.Count(); ++i)
            HandleClose(m_models[i]);
        for (HGrTexture texture : m_blitTexs)
            HandleCloseOptional(texture);
        // The records wait a second on the unused list, so that a model that comes back at
        // once costs no reload.
        ModelFileDataRelease(m_geom, false);
        ModelFileDataRelease(m_skel, false);
        if (!--s_liveInstances && !s_retainUnused)
            ModelFileDestroyUnused();
    }

    ModelGeometry* m_geom;
    ModelSkeleton* m_skel;
    Vec3 m_position = {0, 0, 0};
    uint32_t m_flags = 0;
    uint32_t m_sequenceId = 0;
    uint32_t m_sequenceFlags = 0;
    float m_sequenceSeconds = 0;
    HGrTexture m_blitTexs[MODEL_NUM_TEX_BLITIDS] = {};
    TArray<HGrModel> m_models{MODEL_LIST_GROWTH_STEP};
};

CModelInstance* Get(HModel model) {
    CModelInstance* instance = static_cast<CModelInstance*>(HandleGetObject(model, MODEL_ACCESS_KEY));
    ASSERT(instance);
    return instance;
}

}  // namespace

void IModelSetFileLoader(IModelFileLoader loader) {
    s_loader = loader;
}

HModel ModelCreate(const char16_t* fileName, const Vec3& position, uint32_t flags, const HGrTexture* blitTextures) {
    ASSERT(fileName);
    ModelGeometry* geometry = nullptr;
    ModelSkeleton* skeleton = nullptr;
    ModelFileLoad(fileName, &geometry, &skeleton, nullptr);
    CModelInstance* instance = new CModelInstance(geometry, skeleton);
    instance->m_position = position;
    // A new instance is posed from its position and its own orientation.
    instance->m_flags = flags | MODEL_INSTANCE_FLAG_ORIENTED | MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
    for (unsigned i = 0; blitTextures && i < MODEL_NUM_TEX_BLITIDS; ++i)
        if (blitTextures[i])
            instance->m_blitTexs[i] = HandleDuplicate(blitTextures[i]);
    if (!s_loader || !s_loader(fileName, flags, &instance->m_models)) {
        // What a failed load may have made is not kept: the instance draws the placeholder.
        for (unsigned i = 0; i < instance->m_models.Count(); ++i)
            HandleCloseOptional(instance->m_models[i]);
        instance->m_models.Clear();
        char printable[MODEL_PATH_MAX * 3];
        ModelFilePrintName(fileName, printable, sizeof(printable));
        LogWrite(LOG_TYPE_ERROR, "Model file %s cannot be loaded: the instance shows the placeholder.", printable);
    } else {
        instance->m_flags |= MODEL_INSTANCE_FLAG_BUILT;
    }
    if (!(instance->m_flags & MODEL_INSTANCE_FLAG_BUILT))
        instance->m_models.Add(ModelBuildPlaceholder());
    for (unsigned i = 0; i < instance->m_models.Count(); ++i)
        ASSERT(instance->m_models[i]);
    return HandleCreate(instance, "HModel", MODEL_ACCESS_KEY);
}

HModel ModelCreateFromFile(const char16_t* fileName, const Vec3& position) {
    return ModelCreate(fileName, position, 0, nullptr);
}

void ModelPlaySequence(HModel model, uint32_t sequenceId, uint32_t flags) {
    CModelInstance* instance = Get(model);
    instance->m_sequenceId = sequenceId;
    instance->m_sequenceFlags = flags;
    instance->m_sequenceSeconds = 0;
}

void ModelAnimate(HModel model, float seconds, TArray<HGrModel>* models, uint32_t flags) {
    (void)flags;
    ASSERT(models);
    CModelInstance* instance = Get(model);
    // A step that is not a forward time leaves the animation where it stands.
    if (seconds > 0)
        instance->m_sequenceSeconds += seconds;
    models->Add(instance->m_models.Ptr(), instance->m_models.Count());
}

bool ModelIsBuilt(HModel model) {
    return (Get(model)->m_flags & MODEL_INSTANCE_FLAG_BUILT) != 0;
}

uint32_t IModelGetFlags(HModel model) {
    return Get(model)->m_flags;
}

uint32_t IModelGetLiveCount() {
    return s_liveInstances;
}

void IModelGetFileData(HModel model, ModelGeometry** geometry, ModelSkeleton** skeleton) {
    const CModelInstance* instance = Get(model);
    *geometry = instance->m_geom;
    *skeleton = instance->m_skel;
}

uint32_t IModelGetSequence(HModel model, float* seconds) {
    const CModelInstance* instance = Get(model);
    if (seconds)
        *seconds = instance->m_sequenceSeconds;
    return instance->m_sequenceId;
}
