#include "Engine/Model/ModelDebug.h"

#include "Engine/Model/ModelInstance.h"

void IModelSetDebugView(CModel* model, uint32_t type) {
    if (model->m_debugViewType) {
        HandleCloseOptional(model->m_grEffectModel);
        model->m_grEffectModel = nullptr;
        model->m_flags &= ~MODEL_INSTANCE_FLAG_EFFECT_MODEL;
    }
    // The views' own models come with the views; a type is kept for the rebuilds.
    model->m_debugViewType = type;
}
