#include "Engine/Gr/GrModel.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrTransform.h"

// One list per device index, grown on demand; the lists keep their storage across frames.
static TArray<TArray<CGrModel*>> s_renderLists;

CGrModel::CGrModel() : m_cachedCount(0), m_debugId(0), m_category(0), m_renderRefCount(0) {
    IGrIdObjectAssignId(this, DDI_ID_MODEL);
}

CGrModel::~CGrModel() {
    if (m_renderRefCount) {
        LogWrite(LOG_TYPE_ERROR, "Model 0x%x closed while queued for render.\n", m_debugId);
        AssertFail("Model closed while in render queue", ASSERT_FILE, __LINE__);
    }
    if (m_cachedCount) {
        LogWrite(LOG_TYPE_ERROR, "Model 0x%x closed while cached.\n", m_debugId);
        AssertFail("Model closed while cached", ASSERT_FILE, __LINE__);
    }
}

CGrModel* IGrModelGet(HGrModel model) {
    CGrModel* ptr = static_cast<CGrModel*>(HandleGetObject(model, GR_MODEL_ACCESS_KEY));
    ASSERT(ptr);
    return ptr;
}

void GrModelSetDebugId(HGrModel model, uint32_t debugId) {
    IGrModelGet(model)->m_debugId = debugId;
}

void GrModelSetCategory(HGrModel model, uint32_t category) {
    IGrModelSetCategory(IGrModelGet(model), category);
}

void IGrModelSetCategory(CGrModel* model, uint32_t category) {
    ASSERT(category < GR_MODEL_CATEGORIES);
    model->m_category = category;
}

void IGrModelGetBounds(const CGrModel* model, unsigned* outCount, const GrVec4** outSpheres) {
    // Nothing marks the spheres stale until the combiner exists.
    *outCount = model->m_combinedTransformedBound.Count();
    *outSpheres = model->m_combinedTransformedBound.Ptr();
}

uint32_t IGrModelGetDebugId(const CGrModel* model) {
    return model->m_debugId;
}

uint32_t IGrModelIdGetDebugId(uint32_t modelId) {
    return IGrModelGetDebugId(static_cast<CGrModel*>(IGrIdGetObject(DDI_ID_MODEL, modelId)));
}

void IGrModelQueueForRender(uint32_t deviceIndex, CGrModel* model, float categoryStats[GR_MODEL_CATEGORIES],
                            uint32_t categoryMask, uint32_t flags, TArray<GrSubmodel*> sortGroups[GR_SORTS]) {
    (void)categoryStats;
    (void)flags;
    (void)sortGroups;
    while (s_renderLists.Count() <= deviceIndex)
        s_renderLists.Add(TArray<CGrModel*>());
    ++model->m_renderRefCount;
    s_renderLists[deviceIndex].Add(model);
    if (!(categoryMask & (1u << model->m_category)))
        return;
    // A model has no submodels until the model builders exist, so nothing reaches the sort
    // groups or the statistics yet.
}

void IGrModelReleaseRenderRefs(uint32_t deviceIndex) {
    if (deviceIndex >= s_renderLists.Count())
        return;
    TArray<CGrModel*>& list = s_renderLists[deviceIndex];
    for (unsigned i = 0; i < list.Count(); ++i) {
        ASSERT(list[i]->m_renderRefCount);
        --list[i]->m_renderRefCount;
    }
    list.Clear();
}

unsigned IGrModelGetQueuedCount(uint32_t deviceIndex) {
    return deviceIndex < s_renderLists.Count() ? s_renderLists[deviceIndex].Count() : 0;
}

void IGrModelGetSubmodelTransform(const CGrModel* model, uint32_t submodel, unsigned* outCount,
                                  const GrMatrix** outMatrices) {
    // No combine program runs yet, so the slots are always up to date.
    unsigned submodels = model->m_combinedOffset.Count() ? model->m_combinedOffset.Count() - 1 : 0;
    if (submodel >= submodels)
        AssertFail("submodel < m_submodel.Count()", ASSERT_FILE, __LINE__);
    uint32_t first = model->m_combinedOffset[submodel];
    uint32_t end = model->m_combinedOffset[submodel + 1];
    ASSERT(first <= end && end <= model->m_combinedTransform.Count());
    *outCount = end - first;
    *outMatrices = model->m_combinedTransform.Ptr() + first;
}

void IGrModelGetTextureTransforms(const CGrModel* model, unsigned* outCount, const GrMatrix** outMatrices) {
    *outCount = model->m_textureTransform.Count();
    *outMatrices = model->m_textureTransform.Ptr();
}

void IGrModelGetAuxTextureTransforms(const CGrModel* model, unsigned* outCount, const GrMatrix** outMatrices) {
    *outCount = model->m_auxTextureTransform.Count();
    *outMatrices = model->m_auxTextureTransform.Ptr();
}

static void StoreTransform(TArray<GrMatrix>* transforms, uint32_t index, uint32_t stack) {
    if (index >= transforms->Count())
        transforms->SetCountZero(index + 1);
    (*transforms)[index] = *GrTransformGetMatrix(stack);
}

void GrModelSetTextureTransform(HGrModel model, uint32_t index) {
    StoreTransform(&IGrModelGet(model)->m_textureTransform, index, GR_TRANSFORM_TEXTURE);
}

void GrModelSetAuxTextureTransform(HGrModel model, uint32_t index) {
    StoreTransform(&IGrModelGet(model)->m_auxTextureTransform, index, GR_TRANSFORM_BUMP_ENV);
}
