#include "Client/Composite/CpsMonster.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Composite/CpsCache.h"
#include "Engine/Model/ModelTime.h"

static HComposite Finish(CompositeMonster* composite, HModel* model, float* scale, float givenScale) {
    ASSERT(composite->m_model);
    if (model)
        *model = HandleDuplicate(composite->m_model);
    if (scale)
        *scale = givenScale;
    return ICompositeCreateHandle(composite, "HComposite");
}

HComposite CompositeCreateMonster(uint32_t modelFileId, uint32_t geometryFileId, const Vec3& position, HModel* model,
                                  float* scale) {
    CompositeMonster* composite = new CompositeMonster;
    composite->m_model = CompositeCreateModelFromFile(modelFileId, geometryFileId, position);
    return Finish(composite, model, scale, 1.0f);
}

HComposite CompositeCreateAgentMonster(uint32_t agent, uint32_t classId, const Vec3& position, HModel* model,
                                       float* scale) {
    CompositeMonster* composite = new CompositeMonster;
    composite->m_model = CompositeCacheCreateMonsterModel(agent, classId, position);
    unsigned percent = CharCliAgentGetScaleWord(agent) >> 24;
    // No scale byte at all is the model's own size, like 100.
    if (!percent)
        percent = 100;
    if (percent != 100)
        ModelSetScale(composite->m_model, percent * 0.01f);
    return Finish(composite, model, scale, percent * 0.01f);
}
