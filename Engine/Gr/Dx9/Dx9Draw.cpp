#include "Engine/Gr/Dx9/Dx9Draw.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/Dx9/Dx9Bind.h"
#include "Engine/Gr/Dx9/Dx9Buffer.h"
#include "Engine/Gr/Dx9/Dx9Compat.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9Frame.h"
#include "Engine/Gr/Dx9/Dx9Shader.h"
#include "Engine/Gr/Dx9/Dx9Texture.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrDrawList.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMatrix4.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTransformServices.h"

#include <algorithm>
#include <math.h>
#include <string.h>

using IDx9::DxBufferAlloc;

namespace {

using namespace GrDrawIds;

// Direct3D 9 only: the material asks for no multisampling.
constexpr uint32_t MATERIAL_NO_MULTISAMPLE = 0x200;

// Direct3D 9 numbers used here.
enum : uint32_t {
    RS_ZENABLE = 7,
    RS_ZWRITEENABLE = 14,
    RS_ZFUNC = 23,
    RS_FOGENABLE = 28,
    RS_TEXTUREFACTOR = 60,
    RS_AMBIENT = 139,
    RS_MULTISAMPLEANTIALIAS = 161,
    RS_COLORWRITEENABLE = 168,
    RS_DEPTHBIAS = 195,
    CMP_EQUAL = 3,
    CMP_LESSEQUAL = 4,
    CMP_ALWAYS = 8,
    TSS_BUMPENVMAT00 = 7,
    FVF_DIFFUSE = 0x40,
    PT_TRIANGLELIST = 4,
};

constexpr uint32_t NO_REGISTER = 0xFFFFFFFFu;
constexpr uint32_t NO_LAYER = 0xFFFFFFFFu;
constexpr uint32_t TEX_COORDS_MAX = 7;
// grTime repeats every eight hours of 100-nanosecond ticks.
constexpr uint64_t TIME_PERIOD = 288000000000ull;

struct DrawEntry {
    DdiCmdBatchSubmodel item;
    int32_t material;  // index into s_materials, -1 for none
    int32_t shader;    // index into s_shaders, -1 for none
    uint32_t worldSpace;
    uint32_t fvf;
    DxBufferAlloc* vertexAlloc;
    DxBufferAlloc* indexAlloc;
    uint32_t vertexCount;
    int32_t next;
};

// The draw list and the items it refers to, shared by every context; one batch at a time.
TArray<DrawEntry> s_list(256);
TArray<DdiCmdBatchMaterial> s_materials(64);
TArray<DdiCmdBatchShader> s_shaders(64);
int32_t s_first = -1;

// What one batch's walk has bound; everything is unbound at the batch's end.
struct WalkState {
    int32_t curMaterial;
    int32_t curShader;
    uint32_t curFrustum;
    uint32_t texPass;
    float proj[16], view[16], viewProj[16];
    uint32_t regMap[DX9_ENGINE_CONSTANTS];
    uint32_t drawCalls;
    uint32_t bindings;
    uint32_t firstPassBindings;
};
WalkState s_walk;

bool Mapped(uint32_t word) {
    return word != NO_REGISTER;
}

uint32_t FloatBits(float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return bits;
}

void SetState(Dx9Context* context, uint32_t state, uint32_t value, uint32_t* cache) {
    if (*cache == value)
        return;
    *cache = value;
    DX9_CHECK(context->device->SetRenderState(state, value));
}

// The item's light slots, highest first.
void GatherLights(Dx9Context* context, const DrawEntry& e) {
    DxDrawState& ds = context->drawState;
    GrDrawGatherLights(context->lightSlots, e.item.lightMask, !(e.item.materialFlags & MATERIAL_NO_DIRECTIONAL_LIGHTS),
                       &ds.dirCount, ds.dirLights, &ds.pointCount, ds.pointLights, ds.ambient);
}

void LoadLightConstants(Dx9Context* context) {
    const DxDrawState& ds = context->drawState;
    const uint32_t* map = s_walk.regMap;
    if (Mapped(map[C_LIGHT_AMBIENT]))
        Dx9SetVertexConstant(context, map[C_LIGHT_AMBIENT], ds.ambient);
    for (uint32_t i = 0; i < ds.dirCount; ++i) {
        const Dx9LightSlot& light = context->lightSlots[ds.dirLights[i]];
        if (Mapped(map[C_LIGHT_DIR_DIR0 + i])) {
            const float dir[4] = {light.vector[0], light.vector[1], light.vector[2], 0.0f};
            Dx9SetVertexConstant(context, map[C_LIGHT_DIR_DIR0 + i], dir);
        }
        if (Mapped(map[C_LIGHT_DIR_DIFFUSE0 + i]))
            Dx9SetVertexConstant(context, map[C_LIGHT_DIR_DIFFUSE0 + i], light.color);
    }
    for (uint32_t i = 0; i < ds.pointCount; ++i) {
        const Dx9LightSlot& light = context->lightSlots[ds.pointLights[i]];
        if (Mapped(map[C_LIGHT_PT_POS0 + i])) {
            const float pos[4] = {light.vector[0], light.vector[1], light.vector[2], 1.0f / light.rangeReciprocal};
            Dx9SetVertexConstant(context, map[C_LIGHT_PT_POS0 + i], pos);
        }
        if (Mapped(map[C_LIGHT_PT_DIFFUSE0 + i])) {
            const float diffuse[4] = {light.color[0], light.color[1], light.color[2], light.range};
            Dx9SetVertexConstant(context, map[C_LIGHT_PT_DIFFUSE0 + i], diffuse);
        }
    }
    if (!ds.dirCount) {
        static const float s_zero[4] = {0, 0, 0, 0};
        if (Mapped(map[C_LIGHT_DIR_DIR0]))
            Dx9SetVertexConstant(context, map[C_LIGHT_DIR_DIR0], s_zero);
        if (Mapped(map[C_LIGHT_DIR_DIFFUSE0]))
            Dx9SetVertexConstant(context, map[C_LIGHT_DIR_DIFFUSE0], s_zero);
    }
}

void ModelColor(uint32_t color, float out[4]) {
    const float scale = 1.0f / 255.0f;
    out[0] = (float)(color >> 16 & 0xFF) * scale;
    out[1] = (float)(color >> 8 & 0xFF) * scale;
    out[2] = (float)(color & 0xFF) * scale;
    out[3] = (float)(color >> 24) * scale;
}

void SetDepthStates(Dx9Context* context, const DrawEntry& e, uint32_t shaderFlags, uint32_t passFlags,
                    uint32_t pass) {
    DxDrawState& ds = context->drawState;
    const uint32_t materialFlags = e.item.materialFlags;
    uint32_t zFunc, zWrite, zEnable = 1;
    if (context->depthDisabled) {
        zFunc = CMP_ALWAYS;
        zWrite = 0;
    } else {
        zFunc = pass > 0 && !(passFlags & PASS_LESS_EQUAL) && !(materialFlags & MATERIAL_DEPTH_ALWAYS_LESS_EQUAL)
                    ? CMP_EQUAL
                    : CMP_LESSEQUAL;
        zWrite = 1;
        if (shaderFlags & SHADER_DEPTH_WRITE_OFF_MASK)
            zWrite = 0;
        else if ((shaderFlags & SHADER_TRANSLUCENT) &&
                 (!(shaderFlags & SHADER_ORDER_DEPENDENT) || (materialFlags & MATERIAL_SORT_MASK)))
            zWrite = 0;
    }
    if ((shaderFlags & SHADER_NO_DEPTH_WRITE) || (passFlags & PASS_NO_DEPTH_WRITE))
        zWrite = 0;
    if ((shaderFlags & SHADER_NO_DEPTH_TEST) || (passFlags & PASS_NO_DEPTH_TEST))
        zEnable = 0;
    if (materialFlags & MATERIAL_DEPTH_EQUAL)
        zFunc = CMP_EQUAL;
    SetState(context, RS_ZFUNC, zFunc, &ds.zFunc);
    SetState(context, RS_ZWRITEENABLE, zWrite, &ds.zWrite);
    SetState(context, RS_ZENABLE, zEnable, &ds.zEnable);
    // Later passes of wireframe shaders are pulled towards the eye so that their lines win.
    const float bias = pass > 0 && (shaderFlags & SHADER_WIREFRAME) ? -(float)pass / 65535.0f : 0.0f;
    SetState(context, RS_DEPTHBIAS, FloatBits(bias), &ds.depthBias);
}

// A matrix of the map, transposed for the shader's column reading; at most its four registers.
void LoadMatrix(Dx9Context* context, uint32_t word, const float* m) {
    if (!Mapped(word))
        return;
    float t[16];
    memcpy(t, m, sizeof(t));
    Dx9MatrixTranspose(t);
    const uint32_t count = std::min(word >> 16, 4u);
    Dx9SetVertexConstantRun(context, (word & 0xFFFF) | count << 16, t);
}

void LoadFrustum(Dx9Context* context, uint32_t frustumId) {
    DxDrawState& ds = context->drawState;
    float view[16], proj[16], eye[3];
    Dx9Services().frustumGetData(frustumId, view, proj, eye);
    ds.cameraPos[0] = eye[0];
    ds.cameraPos[1] = eye[1];
    ds.cameraPos[2] = eye[2];
    ds.cameraPos[3] = 1.0f;
    const bool oblique = context->adapter.compatFlags & COMPAT_NO_CLIP_PLANES;
    if (context->clipPlaneCount && oblique) {
        // The user plane replaces the near plane of the projection.
        if (context->clipPlaneCount != 1)
            AssertFail("context->clipPlanes == 1", ASSERT_FILE, __LINE__);
        float m[16];
        Dx9MatrixMultiply(m, view, proj);
        Dx9MatrixInverse(m);
        Dx9MatrixTranspose(m);
        const float* p = context->clipPlaneList[0];
        float c[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // plane' = p x M becomes the third column.
        for (uint32_t j = 0; j < 4; ++j)
            c[4 * j + 2] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + p[3] * m[12 + j];
        float out[16];
        Dx9MatrixMultiply(out, proj, c);
        memcpy(proj, out, sizeof(proj));
    }
    memcpy(s_walk.view, view, sizeof(view));
    memcpy(s_walk.proj, proj, sizeof(proj));
    Dx9MatrixMultiply(s_walk.viewProj, view, proj);
    if (context->clipPlaneCount && !oblique && context->clipFrustumId != frustumId) {
        float m[16];
        memcpy(m, s_walk.viewProj, sizeof(m));
        Dx9MatrixInverse(m);
        Dx9MatrixTranspose(m);
        Dx9SetFrustumClipPlanes(context, m, frustumId);
    }
}

// false when the submodel cannot be placed: it has no part matrices.
bool LoadTransforms(Dx9Context* context, const DrawEntry& e) {
    DxDrawState& ds = context->drawState;
    const uint32_t* map = s_walk.regMap;
    if (e.item.frustumId != s_walk.curFrustum) {
        s_walk.curFrustum = e.item.frustumId;
        LoadFrustum(context, e.item.frustumId);
    }
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (!e.worldSpace) {
        uint32_t groups = 0;
        const float* matrices = nullptr;
        IGrModelGetSubmodelMatrices3x4(e.item.modelId, e.item.submodel, &groups, &matrices);
        if (!groups) {
            LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Submodel %u of model %u has no part matrices; not drawn",
                                e.item.submodel, e.item.modelId);
            return false;
        }
        if (Mapped(map[C_BONES])) {
            // The shader's palette bounds the run.
            const uint32_t count = std::min(3 * groups, map[C_BONES] >> 16);
            Dx9SetVertexConstantRun(context, (map[C_BONES] & 0xFFFF) | count << 16, matrices);
        }
        for (uint32_t r = 0; r < 4; ++r) {
            for (uint32_t c = 0; c < 3; ++c)
                world[4 * r + c] = matrices[4 * c + r];
            world[4 * r + 3] = r == 3 ? 1.0f : 0.0f;
        }
    }
    LoadMatrix(context, map[C_VIEW], s_walk.view);
    LoadMatrix(context, map[C_PROJECTION], s_walk.proj);
    LoadMatrix(context, map[C_VIEW_PROJ], s_walk.viewProj);
    if (Mapped(map[C_CAMERA_POSITION]))
        Dx9SetVertexConstant(context, map[C_CAMERA_POSITION], ds.cameraPos);
    LoadMatrix(context, map[C_WORLD], world);
    if (Mapped(map[C_WORLD_VIEW])) {
        float m[16];
        Dx9MatrixMultiply(m, world, s_walk.view);
        LoadMatrix(context, map[C_WORLD_VIEW], m);
    }
    if (Mapped(map[C_WORLD_VIEW_PROJ])) {
        float m[16];
        Dx9MatrixMultiply(m, world, s_walk.viewProj);
        LoadMatrix(context, map[C_WORLD_VIEW_PROJ], m);
    }
    return true;
}

const float* MaterialConstant(Dx9Context* context, const DdiCmdBatchSubmodel& item, uint32_t k) {
    const DdiSubmodelConstant* end = item.constants + item.constantCount;
    const DdiSubmodelConstant* it = item.constants ? std::lower_bound(item.constants, end, k,
                                                                      [](const DdiSubmodelConstant& c, uint32_t id) {
                                                                          return c.id < id;
                                                                      })
                                                   : end;
    if (it != end && it->id == k)
        return it->value;
    uint32_t count = 0;
    const GrVec4* values = nullptr;
    Dx9Services().deviceGetConstants(context->devIndex, &count, &values);
    if (k < count && values)
        return &values[k].x;
    return nullptr;
}

void LoadPixelConstants(Dx9Context* context, const DrawEntry& e, const DxPassSetup& setup) {
    const DxDrawState& ds = context->drawState;
    static const float s_zero[4] = {0, 0, 0, 0};
    for (uint32_t i = 0; i < setup.bindingCount; ++i) {
        const DxShaderBinding& b = setup.bindings[i];
        const uint32_t reg = b.registerWord & 0xFFFF;
        float value[4];
        const float* v = nullptr;
        switch (b.constantId) {
        case C_LIGHT_AMBIENT:
            v = ds.ambient;
            break;
        case C_LIGHT_DIR_DIFFUSE0:
            v = ds.dirCount && !(e.item.materialFlags & MATERIAL_NO_DIRECTIONAL_LIGHTS)
                    ? context->lightSlots[ds.dirLights[0]].color
                    : s_zero;
            break;
        case C_LIGHT_DIR_DIR0:
            if (ds.dirCount) {
                const float* d = context->lightSlots[ds.dirLights[0]].vector;
                value[0] = d[0];
                value[1] = d[1];
                value[2] = d[2];
                value[3] = 0.0f;
                v = value;
            } else {
                v = s_zero;
            }
            break;
        case C_MODEL_COLOR:
            ModelColor(e.item.color, value);
            v = value;
            break;
        case C_HAZE_COLOR:
            v = context->hazeColor;
            break;
        default:
            if (b.constantId >= DX9_ENGINE_CONSTANTS) {
                v = MaterialConstant(context, e.item, b.constantId - DX9_ENGINE_CONSTANTS);
                if (!v)
                    v = s_zero;
            }
            break;
        }
        if (v)
            Dx9SetPixelConstant(context, reg, v);
    }
}

void LoadTextureTransforms(Dx9Context* context, const DrawEntry& e, const DxPassSetup& setup) {
    const uint32_t count = std::min(setup.texCoordCount, TEX_COORDS_MAX);
    if (!count || !setup.transforms)
        return;
    uint32_t is3d[TEX_COORDS_MAX];
    for (uint32_t i = 0; i < count; ++i)
        is3d[i] = setup.texCoords ? setup.texCoords[i] & 1 : 0;
    const float* matrices = nullptr;
    Dx9Services().modelGetTextureMatrices(e.item.modelId, count, (const int32_t*)setup.transforms, is3d, &matrices);
    if (!matrices)
        return;
    for (uint32_t i = 0; i < count; ++i)
        if (setup.transforms[i] != 0xFFFFFFFFu)
            LoadMatrix(context, s_walk.regMap[C_TEX_TRANS0 + i], matrices + 16 * i);
}

// Bump values come from model data: unset ones draw unperturbed, others at most one.
float BumpValue(float v) {
    if (FloatBits(v) == 0xFFFFFFFFu || !(v == v))
        return 0.0f;
    return std::clamp(v, -1.0f, 1.0f);
}

void LoadBumpMatrices(Dx9Context* context, const DrawEntry& e, const DxPassSetup& setup) {
    const uint32_t count = std::min(setup.texCoordCount, TEX_COORDS_MAX);
    if (!count || !setup.transforms)
        return;
    const float* values = nullptr;
    Dx9Services().modelGetBumpMatrices(e.item.modelId, count, (const int32_t*)setup.transforms, &values);
    if (!values)
        return;
    for (uint32_t j = 0; j < count; ++j) {
        const uint32_t ref = setup.transforms[j];
        if (ref == 0xFFFFFFFFu || !(ref & 0x100))
            continue;
        for (uint32_t k = 0; k < 4; ++k)
            DX9_CHECK(context->device->SetTextureStageState(j, TSS_BUMPENVMAT00 + k,
                                                            FloatBits(BumpValue(values[4 * j + k]))));
    }
}

void BindTextures(Dx9Context* context, const DrawEntry& e, const DxPassSetup& setup, uint32_t pass) {
    s_walk.texPass = pass;
    s_walk.curMaterial = e.material;
    uint32_t ids[SHADER_MAX_STAGES];
    const uint32_t samplers = std::min(setup.samplerCount, SHADER_MAX_STAGES);
    uint32_t layerCount = 0;
    const uint32_t* layers = nullptr;
    float distance = 0.0f;
    if (e.material >= 0) {
        const DdiCmdBatchMaterial& m = s_materials[(unsigned)e.material];
        Dx9Services().materialGetTextures(m.materialId, &layerCount, &layers);
        distance = m.sortDistance;
    }
    for (uint32_t i = 0; i < samplers; ++i) {
        const uint32_t layer = setup.samplerLayers ? setup.samplerLayers[i] : NO_LAYER;
        // A layer the material does not have binds nothing.
        ids[i] = layer != NO_LAYER && layers && layer < layerCount ? layers[layer] : DDI_INVALID_ID;
    }
    Dx9BindTextures(context, samplers, ids, distance);
    ++s_walk.bindings;
    if (pass == 0)
        ++s_walk.firstPassBindings;
}

void Draw(Dx9Context* context, const DrawEntry& e) {
    Dx9BufferSetStream(context, &context->drawState, e.vertexAlloc);
    uint32_t first = 0, count = 0;
    Dx9BufferGetRange(e.vertexAlloc, &first, &count);
    HRESULT result;
    if (e.indexAlloc) {
        Dx9BufferSetIndices(context, &context->drawState, e.indexAlloc);
        uint32_t start = 0, indices = 0;
        Dx9BufferGetRange(e.indexAlloc, &start, &indices);
        if (indices < 3)
            return;
        result = context->device->DrawIndexedPrimitive(PT_TRIANGLELIST, (int32_t)first, 0, e.vertexCount, start,
                                                       indices / 3);
    } else {
        const uint32_t vertices = std::min(e.vertexCount, count);
        if (vertices < 3)
            return;
        result = context->device->DrawPrimitive(PT_TRIANGLELIST, first, vertices / 3);
    }
    if (result == D3DERR_DRIVERINTERNALERROR)
        context->needsRestore = 1;
    else if (FAILED(result))
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Draw of submodel %u of model %u failed: 0x%x", e.item.submodel,
                            e.item.modelId, (uint32_t)result);
    ++s_walk.drawCalls;
}

// One entry in one pass, its pass already applied.
void DrawEntryPass(Dx9Context* context, const DrawEntry& e, const DxPassSetup& setup, uint32_t pass,
                   bool shaderChanged) {
    DxDrawState& ds = context->drawState;
    if (!e.vertexAlloc)
        return;
    const DdiCmdBatchShader& shader = s_shaders[(unsigned)e.shader];
    const uint32_t shaderFlags = shader.shaderFlags;
    const uint32_t materialFlags = e.item.materialFlags;
    if (shaderChanged || e.material != s_walk.curMaterial || pass != s_walk.texPass)
        BindTextures(context, e, setup, pass);

    const bool lit = (shaderFlags & SHADER_USES_DIFFUSE) && !(e.fvf & FVF_DIFFUSE);
    if (lit) {
        GatherLights(context, e);
    } else {
        ds.dirCount = ds.pointCount = 0;
    }
    if (!Dx9ShaderSetVertexShader(context, shader.shaderId, materialFlags, pass, e.fvf, ds.dirCount, ds.pointCount,
                                  e.item.constants, e.item.constantCount, s_walk.regMap))
        return;
    if (lit)
        LoadLightConstants(context);

    const uint32_t colorWrite = setup.passFlags & PASS_NO_COLOR ? 0u : setup.passFlags & PASS_ALPHA_ONLY ? 8u : 15u;
    SetState(context, RS_COLORWRITEENABLE, colorWrite, &ds.colorWrite);
    // DXTL shaders read a zero factor whatever else they use.
    if (shaderFlags & SHADER_USES_DXTL)
        SetState(context, RS_TEXTUREFACTOR, 0, &ds.textureFactor);
    else if (shaderFlags & SHADER_USES_CONSTANT)
        SetState(context, RS_TEXTUREFACTOR, e.item.color, &ds.textureFactor);
    const uint32_t* map = s_walk.regMap;
    if (Mapped(map[C_MODEL_COLOR])) {
        float color[4];
        ModelColor(e.item.color, color);
        Dx9SetVertexConstant(context, map[C_MODEL_COLOR], color);
    }

    const uint32_t fog = materialFlags | (context->hazeOn ? 0u : (uint32_t)MATERIAL_NO_FOG);
    if (fog != ds.flagsCache) {
        const uint32_t changed = fog ^ ds.flagsCache;
        ds.flagsCache = fog;
        if (changed & MATERIAL_NO_FOG)
            DX9_CHECK(context->device->SetRenderState(RS_FOGENABLE, fog & MATERIAL_NO_FOG ? 0 : 1));
        if ((changed & MATERIAL_NO_MULTISAMPLE) && context->multiSampleType)
            DX9_CHECK(context->device->SetRenderState(RS_MULTISAMPLEANTIALIAS, fog & MATERIAL_NO_MULTISAMPLE ? 0 : 1));
    }
    SetDepthStates(context, e, shaderFlags, setup.passFlags, pass);
    if (Mapped(map[C_HAZE_COLOR]))
        Dx9SetVertexConstant(context, map[C_HAZE_COLOR], context->hazeColor);
    if (Mapped(map[C_HAZE_HEIGHT]))
        Dx9SetVertexConstant(context, map[C_HAZE_HEIGHT], context->hazeHeight);
    if (Mapped(map[C_HAZE_PARAMS]))
        Dx9SetVertexConstant(context, map[C_HAZE_PARAMS], context->hazeRange);
    if (!LoadTransforms(context, e))
        return;
    LoadPixelConstants(context, e, setup);
    if (Mapped(map[C_TIME])) {
        const float t = (float)(TimeGet64() % TIME_PERIOD) / 10000000.0f;
        const float time[4] = {t, t, t, t};
        Dx9SetVertexConstant(context, map[C_TIME], time);
    }
    if (setup.passFlags & PASS_TEXTURE_TRANSFORMS)
        LoadTextureTransforms(context, e, setup);
    if (setup.passFlags & PASS_BUMP_MATRICES)
        LoadBumpMatrices(context, e, setup);
    Draw(context, e);
}

void BuildList(Dx9Context* context, const uint8_t* at, const uint8_t* end) {
    s_list.Trim(0);
    s_materials.Trim(0);
    s_shaders.Trim(0);
    s_first = -1;
    GrDrawChains chains;
    chains.Reset();
    int32_t material = -1, shader = -1;
    uint32_t sequence = 0;
    while (at < end) {
        const DdiCmd hdr = DdiRead<DdiCmd>(at);
        if (hdr.size < sizeof(DdiCmd) || hdr.size > (size_t)(end - at))
            AssertFail("curr + curr->size <= term", ASSERT_FILE, __LINE__);
        const uint8_t* next = at + hdr.size;
        switch (hdr.type) {
        case DDI_CMD_BATCH_SHADER:
            if (next == end)
                AssertFail("curr != term", ASSERT_FILE, __LINE__);
            shader = (int32_t)s_shaders.Add(DdiRead<DdiCmdBatchShader>(at));
            break;
        case DDI_CMD_BATCH_MATERIAL:
            if (next == end)
                AssertFail("curr != term", ASSERT_FILE, __LINE__);
            material = (int32_t)s_materials.Add(DdiRead<DdiCmdBatchMaterial>(at));
            break;
        case DDI_CMD_BATCH_SUBMODEL:
        case DDI_CMD_BATCH_GEOSET_SUBMODEL: {
            DrawEntry e{};
            e.item = DdiRead<DdiCmdBatchSubmodel>(at);
            if (e.item.sequence != sequence) {
                chains.CloseRun(s_list);
                sequence = e.item.sequence;
            }
            e.material = material;
            e.shader = shader;
            e.next = -1;
            if (hdr.type == DDI_CMD_BATCH_SUBMODEL)
                Dx9PrepareProviderBuffers(context, &e.item, &e.worldSpace, &e.fvf, &e.vertexAlloc, &e.indexAlloc,
                                          &e.vertexCount);
            else
                Dx9PrepareGeosetBuffers(context, shader >= 0 ? s_shaders[(unsigned)shader].shaderFlags : 0, &e.item,
                                        &e.worldSpace, &e.fvf, &e.vertexAlloc, &e.indexAlloc, &e.vertexCount);
            // Chains, lights and declarations go by the Direct3D word the allocation carries.
            e.fvf = e.vertexAlloc ? Dx9BufferGetFvf(e.vertexAlloc) : 0;
            const int32_t index = (int32_t)s_list.Add(e);
            chains.Add(s_list, index, e.fvf);
            break;
        }
        default:
            AssertFail("Encountered unknown command in draw batch", ASSERT_FILE, __LINE__);
        }
        at = next;
    }
    chains.CloseRun(s_list);
    s_first = chains.first;
}

void Walk(Dx9Context* context) {
    DxPassSetup setup{};
    uint32_t pass = 0;
    bool lastPass = true;
    bool shaderChanged = false;
    int32_t runFirst = -1;
    int32_t e = s_first;
    while (!context->devLost && !context->needsRestore) {
        if (e >= 0) {
            const DrawEntry& entry = s_list[(unsigned)e];
            if (entry.shader < 0)
                AssertFail("!curr || curr->shader", ASSERT_FILE, __LINE__);
        }
        if (e < 0 || s_list[(unsigned)e].shader != s_walk.curShader) {
            if (lastPass) {
                if (e < 0)
                    break;
                s_walk.curShader = s_list[(unsigned)e].shader;
                pass = 0;
                runFirst = e;
            } else {
                ++pass;
                e = runFirst;
            }
            const uint32_t shaderId = s_shaders[(unsigned)s_walk.curShader].shaderId;
            Dx9ShaderGet(context, shaderId);
            uint32_t last = 1;
            if (!Dx9ShaderSelectPass(context, shaderId, pass, &setup, &last)) {
                // A shader without passes, or whose pass cannot be applied, draws no more of
                // its run: the entries drawn in earlier passes are not drawn again.
                const int32_t failed = s_walk.curShader;
                s_walk.curShader = -1;
                lastPass = true;
                while (e >= 0 && s_list[(unsigned)e].shader == failed)
                    e = s_list[(unsigned)e].next;
                continue;
            }
            lastPass = last != 0;
            shaderChanged = true;
        }
        const DrawEntry& entry = s_list[(unsigned)e];
        DrawEntryPass(context, entry, setup, pass, shaderChanged);
        shaderChanged = false;
        e = entry.next;
    }
}

}  // namespace

void Dx9DrawStateInit(Dx9Context* context) {
    DxDrawState& ds = context->drawState;
    ds.cameraPos[0] = ds.cameraPos[1] = ds.cameraPos[2] = 0.0f;
    ds.cameraPos[3] = 1.0f;
    ds.colorWrite = 0xFFFFFFFFu;
    ds.textureFactor = 0xFFFFFFFFu;
    ds.depthBias = 0;
    ds.zFunc = CMP_LESSEQUAL;
    ds.zWrite = 1;
    ds.zEnable = 1;
    context->drawState.curVertexFormat = 0;
    context->drawState.curIndexBuffer = nullptr;
    context->drawState.curVertexBuffer = nullptr;
    context->drawState.curStride = 0;
    ds.ambientColor = 0;
    for (float& a : ds.ambient)
        a = 0.0f;
    ds.dirCount = ds.pointCount = 0;
    for (uint32_t i = 0; i < 8; ++i)
        ds.dirLights[i] = ds.pointLights[i] = -1;
    // The flags the device's states stand for after a reset: fog off, multisampling on.
    // From 0 (fog on), the first hazed item would see no change and draw unfogged.
    ds.flagsCache = MATERIAL_NO_FOG;
    context->drawStateValid = 1;
}

void Dx9DrawClearVertexFormat(Dx9Context* context) {
    context->drawState.curVertexFormat = 0;
}

uint32_t Dx9DrawBatch(Dx9Context* context, const void* record) {
    if (!context->device)
        AssertFail("context->device", ASSERT_FILE, __LINE__);
    if (!context->inScene) {
        const uint32_t result = Dx9EnsureScene(context);
        if (result != DDI_RESULT_OK)
            return result;
    }
    if (context->devLost)
        return DDI_RESULT_DEVICE_LOST;
    const DdiCmdDrawBatch cmd = DdiRead<DdiCmdDrawBatch>(record);
    DxDrawState& ds = context->drawState;
    if (cmd.ambient != ds.ambientColor) {
        ds.ambientColor = cmd.ambient;
        DX9_CHECK(context->device->SetRenderState(RS_AMBIENT, cmd.ambient));
    }
    if (cmd.batchBytes < sizeof(cmd))
        AssertFail("batchBytes >= sizeof(DdiCmdDrawBatch)", ASSERT_FILE, __LINE__);
    const uint8_t* begin = (const uint8_t*)record;
    BuildList(context, begin + sizeof(cmd), begin + cmd.batchBytes);
    if (!s_list.Count())
        return DDI_RESULT_OK;
    if (context->needsRestore)
        return DDI_RESULT_SKIPPED;

    s_walk.curMaterial = -1;
    s_walk.curShader = -1;
    s_walk.curFrustum = DDI_INVALID_ID;
    s_walk.texPass = 0;
    s_walk.drawCalls = s_walk.bindings = s_walk.firstPassBindings = 0;
    context->drawInBatch = 1;
    Walk(context);

    IDirect3DDevice9* device = context->device;
    DX9_CHECK(device->SetStreamSource(0, nullptr, 0, 0));
    DX9_CHECK(device->SetIndices(nullptr));
    context->drawInBatch = 0;
    Dx9UnbindTextures(context);
    DX9_CHECK(device->SetPixelShader(nullptr));
    DX9_CHECK(device->SetVertexShader(nullptr));
    context->curPixelShader = nullptr;
    context->curVertexShader = nullptr;
    s_walk.curMaterial = -1;
    s_walk.curShader = -1;
    s_walk.curFrustum = DDI_INVALID_ID;
    context->drawState.curIndexBuffer = nullptr;
    context->drawState.curVertexBuffer = nullptr;
    context->drawState.curStride = 0;
    const IGrDdiServices& services = Dx9Services();
    services.perfAddCounter(GR_COUNTER_DRAW_CALLS, s_walk.drawCalls);
    services.perfAddCounter(GR_COUNTER_MATERIALS, s_walk.firstPassBindings);
    services.perfAddCounter(GR_COUNTER_MATERIAL_PASSES, s_walk.bindings);
    return context->needsRestore ? DDI_RESULT_SKIPPED : DDI_RESULT_OK;
}

void Dx9SetVertexConstant(Dx9Context* context, uint32_t registerWord, const float values[4]) {
    Dx9SetVertexConstants(context, registerWord & 0xFFFF, values, 1);
}

void Dx9SetVertexConstantRun(Dx9Context* context, uint32_t registerWord, const float* values) {
    const uint32_t count = registerWord >> 16;
    if (count)
        Dx9SetVertexConstants(context, registerWord & 0xFFFF, values, count);
}

void Dx9SetPixelConstant(Dx9Context* context, uint32_t pixelRegister, const float values[4]) {
    Dx9SetPixelConstants(context, pixelRegister, values, 1);
}

void Dx9MatrixMultiply(float out[16], const float a[16], const float b[16]) {
    GrMatrix4Multiply(out, a, b);
}

void Dx9MatrixTranspose(float m[16]) {
    GrMatrix4Transpose(m);
}

void Dx9MatrixInverse(float m[16]) {
    GrMatrix4Inverse(m);
}
