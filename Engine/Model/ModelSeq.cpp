#include "Engine/Model/ModelSeq.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Model/ModelInstance.h"

const ModelSequence* FindSequence(CModel* model, uint32_t id) {
    const ModelSkeleton* skeleton = model->m_skel;
    if (!skeleton->m_seqCount)
        return nullptr;
    for (uint32_t i = 0; i < skeleton->m_seqCount; ++i)
        if (skeleton->sequences[i].sequenceId == id)
            return &skeleton->sequences[i];
    return &skeleton->sequences[0];
}

void StartSequence(CModel* model, const ModelSequence* record, uint32_t flags) {
    ASSERT(record);
    ModelSeqPlay& primary = model->m_seqState;
    if ((flags & MODEL_SEQ_CONTINUE) && primary.sequence == record) {
        primary.flags = flags;
        return;
    }
    primary.flags = flags;
    primary.sequence = record;
    primary.time = (flags & MODEL_SEQ_START_AT_END) ? record->end : record->start;
}
