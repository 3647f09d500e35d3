#pragma once
// The transform data that drivers fetch by driver id through the services table (slots 38
// to 43, and one service they call directly), in the layouts they feed to the graphics
// interfaces: row-vector 4x4 matrices, 2x2 bump-environment matrices, per-stage texture
// matrices and per-group depth planes. A service that returns an array returns its own
// buffer, valid until that service's next call.

#include "Engine/Gr/GrMatrix.h"

#include <stdint.h>

// Slot 38: the frustum's view (4x4), its projection expanded by its own rule (4x4) and the
// eye (three floats).
void IGrFrustumGetData(uint32_t frustumId, float* outView, float* outProjection, float* outEye);
// Slot 39: per group matrix of the submodel, the plane (four floats) that gives a vertex of
// that group its W: 0 at the eye, 1 at the far plane.
void IGrFrustumGetDepthPlanes(uint32_t frustumId, uint32_t modelId, uint32_t submodel, const float** outPlanes);
// Slot 40: the submodel's own group matrices, no copy.
void IGrModelIdGetSubmodelTransform(uint32_t modelId, uint32_t submodel, const GrMatrix** outMatrices);
// Slot 41: the submodel's group matrices as 4x4 row-vector matrices.
void IGrModelGetSubmodelMatrices(uint32_t modelId, uint32_t submodel, uint32_t* outCount, const float** outMatrices);
// Slot 42: count 2x2 matrices (m00, m10, m01, m11) by index (low 8 bits; −1 leaves the
// entry as the buffer had it). An index beyond the model's matrices gives zeros.
void IGrModelGetBumpMatrices(uint32_t modelId, uint32_t count, const int32_t* indices, const float** outMatrices);
// Slot 43: count 4x4 texture matrices by index; a zero is3d flag gives the two-dimensional
// form, translation in the third row. An index beyond the model's matrices gives the
// identity.
void IGrModelGetTextureMatrices(uint32_t modelId, uint32_t count, const int32_t* indices, const uint32_t* is3d,
                                const float** outMatrices);
// Called directly: the group matrices as twelve floats each; returns the buffer too.
const float* IGrModelGetSubmodelMatrices3x4(uint32_t modelId, uint32_t submodel, uint32_t* outCount,
                                            const float** outMatrices);
