#include "Engine/Model/ModelQuery.h"

#include "Engine/Model/ModelInstance.h"

void ModelSetAlpha(HModel model, uint32_t alpha) {
    IModelSetInheritedAlpha(IModelGet(model), alpha & 0xFF);
}

void IModelSetInheritedAlpha(CModel* m, uint32_t alpha) {
    if (!(m->m_flags & MODEL_INSTANCE_FLAG_BUILT) || m->m_alpha == alpha)
        return;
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
