#pragma once
// For the draw benchmarks of both drivers: a draw batch written record by record, and the
// model its geoset items name.

#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <vector>

template <class T>
void BenchBatchPut(std::vector<uint8_t>* batch, const T& record) {
    size_t at = batch->size();
    batch->resize(at + sizeof(T));
    memcpy(batch->data() + at, &record, sizeof(T));
}

// The batch's length into its header, once the last record is in.
inline void BenchBatchClose(std::vector<uint8_t>* batch) {
    uint32_t bytes = (uint32_t)batch->size();
    memcpy(batch->data() + offsetof(DdiCmdDrawBatch, batchBytes), &bytes, 4);
}

// A model of one combined slot, at the identity; the caller holds its reference.
inline CGrModel* BenchIdentityModel() {
    CGrModel* model = new CGrModel;
    model->IncRef();
    GrMatrix identity;
    GrMatrixSetIdentity(&identity);
    model->m_combinedOffset.Add(0);
    model->m_combinedOffset.Add(1);
    model->m_combinedTransform.Add(identity);
    return model;
}
