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
const float s_zero[4] = {0, 0, 0, 0};

void Set(const GrDrawConstantSink& sink, uint32_t id, const float value[4]) {
    const uint32_t word = sink.map[id];
    if (GrDrawMapped(word))
        sink.set(sink.driver, word, value);
}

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

void GrDrawModelColor(uint32_t color, float out[4]) {
    const float scale = 1.0f / 255.0f;
    out[0] = (float)(color >> 16 & 0xFF) * scale;
    out[1] = (float)(color >> 8 & 0xFF) * scale;
    out[2] = (float)(color & 0xFF) * scale;
    out[3] = (float)(color >> 24) * scale;
}

float GrDrawTimeSeconds(uint64_t ticks) {
    return (float)(ticks % TIME_PERIOD) / 10000000.0f;
}

void GrDrawLoadMatrix(const GrDrawConstantSink& sink, uint32_t word, const float* m) {
    if (!GrDrawMapped(word))
        return;
    float t[16];
    memcpy(t, m, sizeof(t));
    GrMatrix4Transpose(t);
    const uint32_t count = std::min(word >> 16, 4u);
    sink.setRun(sink.driver, (word & 0xFFFF) | count << 16, t);
}

void GrDrawLoadLights(const GrDrawConstantSink& sink, const GrDrawLightPick& pick) {
    Set(sink, C_LIGHT_AMBIENT, pick.ambient);
    for (uint32_t i = 0; i < pick.dirCount; ++i) {
        const GrDrawLightValue light = pick.read(pick.slots, pick.dirLights[i]);
        const float dir[4] = {light.vector[0], light.vector[1], light.vector[2], 0.0f};
        Set(sink, C_LIGHT_DIR_DIR0 + i, dir);
        Set(sink, C_LIGHT_DIR_DIFFUSE0 + i, light.color);
    }
    for (uint32_t i = 0; i < pick.pointCount; ++i) {
        const GrDrawLightValue light = pick.read(pick.slots, pick.pointLights[i]);
        const float pos[4] = {light.vector[0], light.vector[1], light.vector[2], light.pointW};
        Set(sink, C_LIGHT_PT_POS0 + i, pos);
        const float diffuse[4] = {light.color[0], light.color[1], light.color[2], light.range};
        Set(sink, C_LIGHT_PT_DIFFUSE0 + i, diffuse);
    }
    if (!pick.dirCount) {
        Set(sink, C_LIGHT_DIR_DIR0, s_zero);
        Set(sink, C_LIGHT_DIR_DIFFUSE0, s_zero);
    }
}

void GrDrawLoadBones(const GrDrawConstantSink& sink, uint32_t groups, const float* matrices) {
    const uint32_t word = sink.map[C_BONES];
    if (!GrDrawMapped(word))
        return;
    // The shader's palette bounds the run.
    const uint32_t count = std::min(3 * groups, word >> 16);
    sink.setRun(sink.driver, (word & 0xFFFF) | count << 16, matrices);
}

void GrDrawLoadWorld(const GrDrawConstantSink& sink, const float world[16], const float view[16],
                     const float viewProj[16]) {
    GrDrawLoadMatrix(sink, sink.map[C_WORLD], world);
    if (GrDrawMapped(sink.map[C_WORLD_VIEW])) {
        float m[16];
        GrMatrix4Multiply(m, world, view);
        GrDrawLoadMatrix(sink, sink.map[C_WORLD_VIEW], m);
    }
    if (GrDrawMapped(sink.map[C_WORLD_VIEW_PROJ])) {
        float m[16];
        GrMatrix4Multiply(m, world, viewProj);
        GrDrawLoadMatrix(sink, sink.map[C_WORLD_VIEW_PROJ], m);
    }
}

void GrDrawLoadTextureTransforms(const GrDrawConstantSink& sink, const IGrDdiServices& services, uint32_t modelId,
                                 uint32_t count, const uint32_t* texCoords, const uint32_t* transforms) {
    if (!count || !transforms)
        return;
    uint32_t is3d[TEX_COORDS_MAX];
    for (uint32_t i = 0; i < count; ++i)
        is3d[i] = texCoords ? texCoords[i] & 1 : 0;
    const float* matrices = nullptr;
    services.modelGetTextureMatrices(modelId, count, (const int32_t*)transforms, is3d, &matrices);
    if (!matrices)
        return;
    for (uint32_t i = 0; i < count; ++i)
        if (transforms[i] != 0xFFFFFFFFu)
            GrDrawLoadMatrix(sink, sink.map[C_TEX_TRANS0 + i], matrices + 16 * i);
}

bool GrDrawPartMatrices(const DdiCmdBatchSubmodel& item, uint32_t* groups, const float** matrices) {
    *groups = 0;
    *matrices = nullptr;
    IGrModelGetSubmodelMatrices3x4(item.modelId, item.submodel, groups, matrices);
    if (!*groups || !*matrices) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Submodel %u of model %u has no part matrices; not drawn", item.submodel,
                            item.modelId);
        return false;
    }
    return true;
}

void GrDrawWorldMatrix(const float* parts, float world[16]) {
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t c = 0; c < 3; ++c)
            world[4 * r + c] = parts[4 * c + r];
        world[4 * r + 3] = r == 3 ? 1.0f : 0.0f;
    }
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

const float* GrDrawBindingValue(uint32_t id, const GrDrawEntryValues& values, float scratch[4]) {
    switch (id) {
    case C_LIGHT_AMBIENT:
        return values.ambient;
    case C_LIGHT_DIR_DIFFUSE0:
        return values.dirCount && !(values.materialFlags & MATERIAL_NO_DIRECTIONAL_LIGHTS) ? values.firstDirColor
                                                                                            : s_zero;
    case C_LIGHT_DIR_DIR0:
        if (!values.dirCount)
            return s_zero;
        scratch[0] = values.firstDirVector[0];
        scratch[1] = values.firstDirVector[1];
        scratch[2] = values.firstDirVector[2];
        scratch[3] = 0.0f;
        return scratch;
    case C_MODEL_COLOR:
        GrDrawModelColor(values.color, scratch);
        return scratch;
    case C_HAZE_COLOR:
        return values.hazeColor;
    default:
        return nullptr;
    }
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

GrDrawDepth GrDrawDepthRule(bool depthDisabled, uint32_t materialFlags, uint32_t shaderFlags, uint32_t passFlags,
                            uint32_t pass) {
    GrDrawDepth d;
    d.test = 1;
    if (depthDisabled) {
        d.func = GR_DRAW_DEPTH_ALWAYS;
        d.write = 0;
    } else {
        d.func = pass == 0 || (passFlags & PASS_LESS_EQUAL) || (materialFlags & MATERIAL_DEPTH_ALWAYS_LESS_EQUAL)
                     ? GR_DRAW_DEPTH_LESS_EQUAL
                     : GR_DRAW_DEPTH_EQUAL;
        d.write = 1;
        if (shaderFlags & SHADER_DEPTH_WRITE_OFF_MASK)
            d.write = 0;
        else if ((shaderFlags & SHADER_TRANSLUCENT) &&
                 (!(shaderFlags & SHADER_ORDER_DEPENDENT) || (materialFlags & MATERIAL_SORT_MASK)))
            d.write = 0;
    }
    if ((shaderFlags & SHADER_NO_DEPTH_WRITE) || (passFlags & PASS_NO_DEPTH_WRITE))
        d.write = 0;
    if ((shaderFlags & SHADER_NO_DEPTH_TEST) || (passFlags & PASS_NO_DEPTH_TEST))
        d.test = 0;
    if (materialFlags & MATERIAL_DEPTH_EQUAL)
        d.func = GR_DRAW_DEPTH_EQUAL;
    d.offsetUnits = pass > 0 && (shaderFlags & SHADER_WIREFRAME) ? -(float)pass : 0.0f;
    return d;
}
