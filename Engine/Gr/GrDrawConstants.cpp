#include "Engine/Gr/GrDrawConstants.h"

#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrDrawList.h"
#include "Engine/Gr/GrMatrix4.h"
#include "Engine/Gr/GrTransformServices.h"

#include <algorithm>
#include <string.h>

using namespace GrDrawIds;

namespace {

// grTime repeats every eight hours of 100-nanosecond ticks.
constexpr uint64_t TIME_PERIOD = 288000000000ull;
constexpr uint32_t TEX_COORDS_MAX = 7;
constexpr uint32_t NO_LAYER = 0xFFFFFFFFu;

uint32_t FloatBits(float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return bits;
}

// Bump values come from model data: unset ones draw unperturbed, others at most one.
float BumpValue(float v) {
    if (FloatBits(v) == 0xFFFFFFFFu || !(v == v))
        return 0.0f;
    return std::clamp(v, -1.0f, 1.0f);
}

}  // namespace


float GrDrawTimeSeconds(uint64_t ticks) {
    return (float)(ticks % TIME_PERIOD) / 10000000.0f;
}





void GrDrawLoadTextureTransforms(const GrDrawConstantSink& sink, const IGrDdiServices& services, uint32_t modelId,
                                 uint32_t count, const uint32_t* texCoords, const uint32_t* transforms) {
    if (!count || !transforms)
        return;
    // A coordinate transformed by a 3-D texture matrix (a generated view-space vector) takes
    // the 4 x 4 layout too: in the two-dimensional one its z would scale the translation.
    constexpr uint32_t COORD_TRANSFORMED_3D = 0x10000;
    uint32_t is3d[TEX_COORDS_MAX];
    for (uint32_t i = 0; i < count; ++i)
        is3d[i] = texCoords ? (texCoords[i] & 1) | ((texCoords[i] & COORD_TRANSFORMED_3D) != 0) : 0;
    const float* matrices = nullptr;
    services.modelGetTextureMatrices(modelId, count, (const int32_t*)transforms, is3d, &matrices);
    if (!matrices)
        return;
    for (uint32_t i = 0; i < count; ++i)
        if (transforms[i] != 0xFFFFFFFFu)
            GrDrawLoadMatrix(sink, sink.map[C_TEX_TRANS0 + i], matrices + 16 * i);
}

void GrDrawLogNoPartMatrices(const DdiCmdBatchSubmodel& item) {
    LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Submodel %u of model %u has no part matrices; not drawn", item.submodel,
                        item.modelId);
}


void GrDrawObliqueProjection(const float view[16], float proj[16], const float plane[4]) {
    float m[16];
    GrMatrix4Multiply(m, view, proj);
    GrMatrix4Inverse(m);
    GrMatrix4Transpose(m);
    const float* p = plane;
    float c[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // plane' = p x M becomes the third column.
    for (uint32_t j = 0; j < 4; ++j)
        c[4 * j + 2] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + p[3] * m[12 + j];
    float out[16];
    GrMatrix4Multiply(out, proj, c);
    memcpy(proj, out, sizeof(out));
}


const float* GrDrawMaterialConstant(const IGrDdiServices& services, uint32_t devIndex,
                                    const DdiCmdBatchSubmodel& item, uint32_t k) {
    const DdiSubmodelConstant* end = item.constants + item.constantCount;
    const auto byId = [](const DdiSubmodelConstant& c, uint32_t id) { return c.id < id; };
    const DdiSubmodelConstant* it = item.constants ? std::lower_bound(item.constants, end, k, byId) : end;
    if (it != end && it->id == k)
        return it->value;
    uint32_t count = 0;
    const GrVec4* values = nullptr;
    services.deviceGetConstants(devIndex, &count, &values);
    if (k < count && values)
        return &values[k].x;
    return nullptr;
}

void GrDrawBumpMatrices(const IGrDdiServices& services, uint32_t modelId, uint32_t count, const uint32_t* transforms,
                        void (*stage)(void* driver, uint32_t index, const float values[4]), void* driver) {
    if (!count || !transforms)
        return;
    const float* values = nullptr;
    services.modelGetBumpMatrices(modelId, count, (const int32_t*)transforms, &values);
    if (!values)
        return;
    for (uint32_t j = 0; j < count; ++j) {
        const uint32_t ref = transforms[j];
        if (ref == 0xFFFFFFFFu || !(ref & 0x100))
            continue;
        const float row[4] = {BumpValue(values[4 * j]), BumpValue(values[4 * j + 1]), BumpValue(values[4 * j + 2]),
                              BumpValue(values[4 * j + 3])};
        stage(driver, j, row);
    }
}

void GrDrawLayerTextures(const IGrDdiServices& services, const DdiCmdBatchMaterial* material, uint32_t samplers,
                         const uint32_t* samplerLayers, uint32_t* ids, float* distance) {
    uint32_t layerCount = 0;
    const uint32_t* layers = nullptr;
    *distance = 0.0f;
    if (material) {
        services.materialGetTextures(material->materialId, &layerCount, &layers);
        *distance = material->sortDistance;
    }
    for (uint32_t i = 0; i < samplers; ++i) {
        const uint32_t layer = samplerLayers ? samplerLayers[i] : NO_LAYER;
        ids[i] = layer != NO_LAYER && layers && layer < layerCount ? layers[layer] : DDI_INVALID_ID;
    }
}

