#include "Engine/Gr/GrTransformServices.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProjection.h"

#include <string.h>

// Bump and texture matrix indices carry their matrix number in the low byte.
static constexpr int32_t INDEX_NONE = -1;
static constexpr uint32_t INDEX_MASK = 0xff;

// One buffer per service, reused by its next call.
static TArray<GrVec4> s_depthPlanes;
static TArray<float> s_submodelMatrices;
static TArray<float> s_submodelMatrices3x4;
static TArray<float> s_bumpMatrices;
static TArray<float> s_textureMatrices;

static const CGrFrustum* FrustumFromId(uint32_t frustumId) {
    return static_cast<const CGrFrustum*>(IGrIdGetObject(DDI_ID_FRUSTUM, frustumId));
}

static const CGrModel* ModelFromId(uint32_t modelId) {
    return static_cast<const CGrModel*>(IGrIdGetObject(DDI_ID_MODEL, modelId));
}

void IGrFrustumGetData(uint32_t frustumId, float* outView, float* outProjection, float* outEye) {
    const CGrFrustum* frustum = FrustumFromId(frustumId);
    GrMatrixTo4x4(frustum->m_view, outView);
    IGrProjectionExpand(frustum->m_projection, outProjection);
    Vec3 eye;
    GrMatrixApplyInversePoint(frustum->m_view, &eye, 0, 0, 0);
    outEye[0] = eye.x;
    outEye[1] = eye.y;
    outEye[2] = eye.z;
}

void IGrFrustumGetDepthPlanes(uint32_t frustumId, uint32_t modelId, uint32_t submodel, const float** outPlanes) {
    const CGrFrustum* frustum = FrustumFromId(frustumId);
    unsigned count;
    const GrMatrix* groups;
    IGrModelGetSubmodelTransform(ModelFromId(modelId), submodel, &count, &groups);
    // The W row of the projection (view depth over the far distance), carried into the world
    // and from there into each group's local space.
    const float(*p)[4] = frustum->m_projection.m;
    const float(*v)[4] = frustum->m_view.m;
    const GrVec4 w = {p[2][0], p[2][1], p[2][2], p[2][3]};
    const GrVec4 world = {w.x * v[0][0] + w.y * v[1][0] + w.z * v[2][0], w.x * v[0][1] + w.y * v[1][1] + w.z * v[2][1],
                          w.x * v[0][2] + w.y * v[1][2] + w.z * v[2][2],
                          w.x * v[0][3] + w.y * v[1][3] + w.z * v[2][3] + w.w};
    s_depthPlanes.SetCount(count);
    for (unsigned i = 0; i < count; ++i) {
        const float(*g)[4] = groups[i].m;
        s_depthPlanes[i] = {world.x * g[0][0] + world.y * g[1][0] + world.z * g[2][0],
                            world.x * g[0][1] + world.y * g[1][1] + world.z * g[2][1],
                            world.x * g[0][2] + world.y * g[1][2] + world.z * g[2][2],
                            world.x * g[0][3] + world.y * g[1][3] + world.z * g[2][3] + world.w};
    }
    *outPlanes = reinterpret_cast<const float*>(s_depthPlanes.Ptr());
}

void IGrModelIdGetSubmodelTransform(uint32_t modelId, uint32_t submodel, const GrMatrix** outMatrices) {
    unsigned count;
    IGrModelGetSubmodelTransform(ModelFromId(modelId), submodel, &count, outMatrices);
}

void IGrModelGetSubmodelMatrices(uint32_t modelId, uint32_t submodel, uint32_t* outCount, const float** outMatrices) {
    unsigned count;
    const GrMatrix* groups;
    IGrModelGetSubmodelTransform(ModelFromId(modelId), submodel, &count, &groups);
    s_submodelMatrices.SetCount(16 * count);
    for (unsigned i = 0; i < count; ++i)
        GrMatrixTo4x4(groups[i], s_submodelMatrices.Ptr() + 16 * i);
    *outCount = count;
    *outMatrices = s_submodelMatrices.Ptr();
}

const float* IGrModelGetSubmodelMatrices3x4(uint32_t modelId, uint32_t submodel, uint32_t* outCount,
                                            const float** outMatrices) {
    unsigned count;
    const GrMatrix* groups;
    IGrModelGetSubmodelTransform(ModelFromId(modelId), submodel, &count, &groups);
    s_submodelMatrices3x4.SetCount(12 * count);
    for (unsigned i = 0; i < count; ++i)
        memcpy(s_submodelMatrices3x4.Ptr() + 12 * i, groups[i].m, sizeof(groups[i].m));
    *outCount = count;
    *outMatrices = s_submodelMatrices3x4.Ptr();
    return *outMatrices;
}

// The indices come from material data, the counts from the model: a mismatch is bad data,
// logged, and the entry gets a neutral matrix instead of stopping the program.
static bool IndexInRange(const CGrModel* model, const char* kind, uint32_t index, unsigned transformCount) {
    if (index < transformCount)
        return true;
    LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Model 0x%x: %s matrix %u asked for, %u present.", IGrModelGetDebugId(model),
                        kind, index, transformCount);
    return false;
}

void IGrModelGetBumpMatrices(uint32_t modelId, uint32_t count, const int32_t* indices, const float** outMatrices) {
    const CGrModel* model = ModelFromId(modelId);
    unsigned transformCount;
    const GrMatrix* transforms;
    IGrModelGetAuxTextureTransforms(model, &transformCount, &transforms);
    // Entries the driver skips keep what the buffer held; new ones start at zero.
    s_bumpMatrices.SetCountZero(4 * count);
    for (uint32_t i = 0; i < count; ++i) {
        if (indices[i] == INDEX_NONE)
            continue;
        float* out = s_bumpMatrices.Ptr() + 4 * i;
        uint32_t index = (uint32_t)indices[i] & INDEX_MASK;
        if (!IndexInRange(model, "bump", index, transformCount)) {
            memset(out, 0, 4 * sizeof(float));
            continue;
        }
        const float(*b)[4] = transforms[index].m;
        out[0] = b[0][0];
        out[1] = b[1][0];
        out[2] = b[0][1];
        out[3] = b[1][1];
    }
    *outMatrices = s_bumpMatrices.Ptr();
}

void IGrModelGetTextureMatrices(uint32_t modelId, uint32_t count, const int32_t* indices, const uint32_t* is3d,
                                const float** outMatrices) {
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const CGrModel* model = ModelFromId(modelId);
    unsigned transformCount;
    const GrMatrix* transforms;
    IGrModelGetTextureTransforms(model, &transformCount, &transforms);
    s_textureMatrices.SetCountZero(16 * count);
    for (uint32_t i = 0; i < count; ++i) {
        if (indices[i] == INDEX_NONE)
            continue;
        float* out = s_textureMatrices.Ptr() + 16 * i;
        uint32_t index = (uint32_t)indices[i] & INDEX_MASK;
        if (!IndexInRange(model, "texture", index, transformCount)) {
            memcpy(out, identity, sizeof(identity));
            continue;
        }
        const GrMatrix& t = transforms[index];
        if (is3d[i]) {
            GrMatrixTo4x4(t, out);
            continue;
        }
        // Two-component coordinates: the translation moves to the third row.
        const float rows[16] = {t.m[0][0], t.m[1][0], 0, 0, t.m[0][1], t.m[1][1], 0, 0,
                                t.m[0][3], t.m[1][3], 1, 0, 0,         0,         0, 1};
        memcpy(out, rows, sizeof(rows));
    }
    *outMatrices = s_textureMatrices.Ptr();
}
