#include "Engine/Model/ModelLink.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelSeq.h"

#include <vector>

static ModelActionPoint* FindPoint(CModel* model, uint32_t key) {
    for (uint32_t i = 0; i < model->m_actionPointCount; ++i)
        if (model->m_skel->actionPoints[i].key == key)
            return &model->m_actionPoints[i];
    return nullptr;
}

// Points the child's surface emitters (kind 2) at the parent's geosets, or off them.
static void SetEmissionSources(CModel* parent, CModel* child, bool attach) {
    const ModelGeometry* pg = parent->m_geom;
    const ModelGeometry* cg = child->m_geom;
    if (!pg || !pg->m_geoCount || !cg || !cg->m_emitterCount || !cg->m_sClouds)
        return;
    std::vector<uint32_t> geosets(pg->m_geoCount);
    for (uint32_t i = 0; i < pg->m_geoCount; ++i)
        geosets[i] = i;
    const uint8_t* emitters = cg->m_sClouds.get() + 88ull * cg->cloudCount;
    for (uint32_t i = 0; i < cg->m_emitterCount; ++i) {
        if (ModelFileGet<uint32_t>(emitters + 80ull * i, 20) != 2)
            continue;
        const uint32_t cloud = cg->emitterCloud[i];
        if (cloud >= child->m_clouds.Count() || !child->m_clouds[cloud].cloud)
            continue;
        GrCloudSetEmitterModel(child->m_clouds[cloud].cloud, cg->emitterPlace[i], attach ? parent->m_grModel : nullptr,
                               pg->m_geoCount, geosets.data());
    }
}

static CModel* GetLink(HModel model) {
    CModel* instance = static_cast<CModel*>(HandleGetObject(model, MODEL_ACCESS_KEY));
    ASSERT(instance);  // "iLink"
    return instance;
}

void ModelLink(HModel parent, uint32_t key, HModel child, uint32_t linkFlags) {
    IModelLink(IModelGet(parent), key, GetLink(child), linkFlags);
}

void IModelLink(CModel* parent, uint32_t key, CModel* child, uint32_t linkFlags) {
    if (child->m_flags & MODEL_INSTANCE_FLAG_LINKED) {
        LogWrite(LOG_TYPE_ERROR, "ModelLink(): Trying to link model that is already linked");
        return;
    }
    ModelActionPoint* point = FindPoint(parent, key);
    if (!point)
        return;
    if (!point->children)
        point->children = new TArray<CModel*>(64);
    point->children->Add(child);
    child->m_flags |= MODEL_INSTANCE_FLAG_LINKED;
    uint32_t playFlags = MODEL_SEQ_NO_CROSSFADE;
    if (linkFlags & MODEL_LINK_FLAG_TRANSIENT) {
        if (!(child->m_flags & MODEL_INSTANCE_FLAG_BUILT)) {
            char printable[MODEL_PATH_MAX * 3];
            ModelFilePrintName(child->m_skel->name, printable, sizeof(printable));
            LogWrite(LOG_TYPE_ERROR, "Model %s: invalid model file cannot be linked", printable);
            // Undone whole: a child left in the array without the link's reference would be
            // released twice.
            point->children->DeleteUnordered(point->children->Count() - 1);
            child->m_flags &= ~MODEL_INSTANCE_FLAG_LINKED;
            return;
        }
        child->m_flags |= MODEL_INSTANCE_FLAG_LINK_OPTION_1;
        playFlags |= MODEL_SEQ_ONCE;
    }
    ++parent->m_linkedCount;
    child->IncRef();
    if (linkFlags & MODEL_LINK_FLAG_ALWAYS_SHOWN)
        child->m_flags |= MODEL_INSTANCE_FLAG_LINK_OPTION_4;
    if (!(linkFlags & MODEL_LINK_FLAG_OWN_ALPHA)) {
        child->m_flags |= MODEL_INSTANCE_FLAG_INHERIT_ALPHA;
        IModelSetInheritedAlpha(child, parent->m_alpha);
    }
    if (!(linkFlags & MODEL_LINK_FLAG_OWN_SEQUENCE)) {
        child->m_flags |= MODEL_INSTANCE_FLAG_FOLLOW_SEQUENCE;
        if (child->m_skel->m_seqCount && parent->m_seqState.sequence)
            StartSequence(child, FindSequence(child, parent->m_seqState.sequence->sequenceId), playFlags);
    }
    if (linkFlags & MODEL_LINK_FLAG_WORLD_SPACE)
        child->m_flags |= MODEL_INSTANCE_FLAG_LINK_OPTION_8;
    IModelAttachEmissionSources(parent, child);
    parent->m_flags |= MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
    if (parent->m_flags & MODEL_INSTANCE_FLAG_INHERITED)
        child->m_flags |= MODEL_INSTANCE_FLAG_INHERITED;
}

void ModelUnlink(HModel parent, uint32_t key, HModel child) {
    IModelUnlink(IModelGet(parent), key, GetLink(child));
}

void IModelUnlink(CModel* parent, uint32_t key, CModel* child) {
    if (!(child->m_flags & MODEL_INSTANCE_FLAG_LINKED))
        return;
    ModelActionPoint* point = FindPoint(parent, key);
    if (!point || !point->children)
        return;
    TArray<CModel*>& children = *point->children;
    unsigned at = 0;
    while (at < children.Count() && children[at] != child)
        ++at;
    if (at == children.Count())
        return;
    SetEmissionSources(parent, child, false);
    children.DeleteUnordered(at);
    child->m_flags &= ~(MODEL_INSTANCE_FLAG_LINKED | MODEL_INSTANCE_FLAG_LINK_OPTION_1 | MODEL_INSTANCE_FLAG_LINK_OPTION_8 |
                        MODEL_INSTANCE_FLAG_FOLLOW_SEQUENCE | MODEL_INSTANCE_FLAG_INHERIT_ALPHA);
    child->m_flags |= MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
    --parent->m_linkedCount;
    child->DecRef();
}

void IModelAttachEmissionSources(CModel* parent, CModel* child) {
    SetEmissionSources(parent, child, true);
}
