#include "Engine/Model/ModelEvent.h"

void ModelFireSequenceEvents(CModel* model, const ModelSequence* sequence, int32_t from, int32_t to) {
    (void)model;
    (void)sequence;
    (void)from;
    (void)to;
}
