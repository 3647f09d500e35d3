#include "Engine/Model/ModelLink.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelSeq.h"

static ModelActionPoint* FindPoint(CModel* model, uint32_t key) {
    for (uint32_t i = 0; i < model->m_actionPointCount; ++i)
        if (model->m_skel->actionPoints[i].key == key)
            return &model->m_actionPoints[i];
    return nullptr;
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
        child->m_alpha = parent->m_alpha;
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
    children.DeleteUnordered(at);
    child->m_flags &= ~(MODEL_INSTANCE_FLAG_LINKED | MODEL_INSTANCE_FLAG_LINK_OPTION_1 | MODEL_INSTANCE_FLAG_LINK_OPTION_8 |
                        MODEL_INSTANCE_FLAG_FOLLOW_SEQUENCE | MODEL_INSTANCE_FLAG_INHERIT_ALPHA);
    child->m_flags |= MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
    --parent->m_linkedCount;
    child->DecRef();
}

void IModelAttachEmissionSources(CModel* parent, CModel* child) {
    // Emission from the parent's surfaces comes with the particle emitters' update pass.
    (void)parent;
    (void)child;
}
