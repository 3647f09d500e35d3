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
#include "Engine/Gr/GrDrawBatch.h"
#include "Engine/Gr/GrDrawConstants.h"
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

// The states materials carry, in Direct3D 9's numbers.
constexpr uint32_t RS_FOGENABLE = 28;
constexpr uint32_t RS_TEXTUREFACTOR = 60;

constexpr uint32_t TEX_COORDS_MAX = 7;

using DrawEntry = GrDrawEntry;

// The draw list and the items it refers to, shared by every context; one batch at a time.
GrDrawBatchList s_batch;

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
    return GrDrawMapped(word);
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

void SetRegister(void* context, uint32_t word, const float value[4]) {
    Dx9SetVertexConstant((Dx9Context*)context, word, value);
}

void SetRegisterRun(void* context, uint32_t word, const float* values) {
    Dx9SetVertexConstantRun((Dx9Context*)context, word, values);
}

// The engine constants go to the vertex shader's registers of the walk's map.
GrDrawConstantSink Sink(Dx9Context* context) {
    return {context, s_walk.regMap, SetRegister, SetRegisterRun};
}

GrDrawLightValue ReadLight(const void* slots, int32_t slot) {
    const Dx9LightSlot& light = ((const Dx9LightSlot*)slots)[slot];
    return {light.vector, light.color, 1.0f / light.rangeReciprocal, light.range};
}

void LoadLightConstants(Dx9Context* context) {
    const DxDrawState& ds = context->drawState;
    GrDrawLoadLights(Sink(context), {ds.ambient, ds.dirCount, ds.pointCount, ds.dirLights, ds.pointLights,
                                     context->lightSlots, ReadLight});
}

void SetDepthStates(Dx9Context* context, const DrawEntry& e, uint32_t shaderFlags, uint32_t passFlags,
                    uint32_t pass) {
    DxDrawState& ds = context->drawState;
    const GrDrawDepth depth =
        GrDrawDepthRule(context->depthDisabled, e.item.materialFlags, shaderFlags, passFlags, pass);
    const uint32_t zFunc = depth.func == GR_DRAW_DEPTH_ALWAYS  ? D3DCMP_ALWAYS
                           : depth.func == GR_DRAW_DEPTH_EQUAL ? D3DCMP_EQUAL
                                                               : D3DCMP_LESSEQUAL;
    SetState(context, D3DRS_ZFUNC, zFunc, &ds.zFunc);
    SetState(context, D3DRS_ZWRITEENABLE, depth.write, &ds.zWrite);
    SetState(context, D3DRS_ZENABLE, depth.test, &ds.zEnable);
    const float bias = depth.offsetUnits / 65535.0f;
    SetState(context, D3DRS_DEPTHBIAS, FloatBits(bias), &ds.depthBias);
}

// A matrix of the map, transposed for the shader's column reading; at most its four registers.
void LoadMatrix(Dx9Context* context, uint32_t word, const float* m) {
    GrDrawLoadMatrix(Sink(context), word, m);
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
        GrDrawObliqueProjection(view, proj, context->clipPlaneList[0]);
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
    const GrDrawConstantSink sink = Sink(context);
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (!e.worldSpace) {
        uint32_t groups;
        const float* matrices;
        if (!GrDrawPartMatrices(e.item, &groups, &matrices))
            return false;
        GrDrawLoadBones(sink, groups, matrices);
        GrDrawWorldMatrix(matrices, world);
    }
    LoadMatrix(context, map[C_VIEW], s_walk.view);
    LoadMatrix(context, map[C_PROJECTION], s_walk.proj);
    LoadMatrix(context, map[C_VIEW_PROJ], s_walk.viewProj);
    if (Mapped(map[C_CAMERA_POSITION]))
        Dx9SetVertexConstant(context, map[C_CAMERA_POSITION], ds.cameraPos);
    GrDrawLoadWorld(sink, world, s_walk.view, s_walk.viewProj);
    return true;
}

void LoadPixelConstants(Dx9Context* context, const DrawEntry& e, const DxPassSetup& setup) {
    const DxDrawState& ds = context->drawState;
    static const float s_zero[4] = {0, 0, 0, 0};
    const Dx9LightSlot* first = ds.dirCount ? &context->lightSlots[ds.dirLights[0]] : nullptr;
    const GrDrawEntryValues values = {ds.ambient,
                                      ds.dirCount,
                                      first ? first->vector : nullptr,
                                      first ? first->color : nullptr,
                                      e.item.materialFlags,
                                      e.item.color,
                                      context->hazeColor};
    for (uint32_t i = 0; i < setup.bindingCount; ++i) {
        const DxShaderBinding& b = setup.bindings[i];
        const uint32_t reg = b.registerWord & 0xFFFF;
        float value[4];
        const float* v = nullptr;
        if (b.constantId >= DX9_ENGINE_CONSTANTS) {
            v = GrDrawMaterialConstant(Dx9Services(), context->devIndex, e.item, b.constantId - DX9_ENGINE_CONSTANTS);
            if (!v)
                v = s_zero;
        } else {
            v = GrDrawBindingValue(b.constantId, values, value);
        }
        if (v)
            Dx9SetPixelConstant(context, reg, v);
    }
}

void LoadTextureTransforms(Dx9Context* context, const DrawEntry& e, const DxPassSetup& setup) {
    GrDrawLoadTextureTransforms(Sink(context), Dx9Services(), e.item.modelId,
                                std::min(setup.texCoordCount, TEX_COORDS_MAX), setup.texCoords, setup.transforms);
}

void SetBumpStage(void* context, uint32_t stage, const float values[4]) {
    IDirect3DDevice9* device = ((Dx9Context*)context)->device;
    for (uint32_t k = 0; k < 4; ++k)
        DX9_CHECK(device->SetTextureStageState(stage, D3DTSS_BUMPENVMAT00 + k, FloatBits(values[k])));
}

void LoadBumpMatrices(Dx9Context* context, const DrawEntry& e, const DxPassSetup& setup) {
    GrDrawBumpMatrices(Dx9Services(), e.item.modelId, std::min(setup.texCoordCount, TEX_COORDS_MAX), setup.transforms,
                       SetBumpStage, context);
}

void BindTextures(Dx9Context* context, const DrawEntry& e, const DxPassSetup& setup, uint32_t pass) {
    s_walk.texPass = pass;
    s_walk.curMaterial = e.material;
    uint32_t ids[SHADER_MAX_STAGES];
    const uint32_t samplers = std::min(setup.samplerCount, SHADER_MAX_STAGES);
    float distance;
    GrDrawLayerTextures(Dx9Services(), e.material >= 0 ? &s_batch.materials[(unsigned)e.material] : nullptr, samplers,
                        setup.samplerLayers, ids, &distance);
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
        result = context->device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, (int32_t)first, 0, e.vertexCount, start,
                                                       indices / 3);
    } else {
        const uint32_t vertices = std::min(e.vertexCount, count);
        if (vertices < 3)
            return;
        result = context->device->DrawPrimitive(D3DPT_TRIANGLELIST, first, vertices / 3);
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
    const DdiCmdBatchShader& shader = s_batch.shaders[(unsigned)e.shader];
    const uint32_t shaderFlags = shader.shaderFlags;
    const uint32_t materialFlags = e.item.materialFlags;
    if (shaderChanged || e.material != s_walk.curMaterial || pass != s_walk.texPass)
        BindTextures(context, e, setup, pass);

    const bool lit = (shaderFlags & SHADER_USES_DIFFUSE) && !(e.fvf & D3DFVF_DIFFUSE);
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
    SetState(context, D3DRS_COLORWRITEENABLE, colorWrite, &ds.colorWrite);
    // DXTL shaders read a zero factor whatever else they use.
    if (shaderFlags & SHADER_USES_DXTL)
        SetState(context, RS_TEXTUREFACTOR, 0, &ds.textureFactor);
    else if (shaderFlags & SHADER_USES_CONSTANT)
        SetState(context, RS_TEXTUREFACTOR, e.item.color, &ds.textureFactor);
    const uint32_t* map = s_walk.regMap;
    if (Mapped(map[C_MODEL_COLOR])) {
        float color[4];
        GrDrawModelColor(e.item.color, color);
        Dx9SetVertexConstant(context, map[C_MODEL_COLOR], color);
    }

    const uint32_t fog = materialFlags | (context->hazeOn ? 0u : (uint32_t)MATERIAL_NO_FOG);
    if (fog != ds.flagsCache) {
        const uint32_t changed = fog ^ ds.flagsCache;
        ds.flagsCache = fog;
        if (changed & MATERIAL_NO_FOG)
            DX9_CHECK(context->device->SetRenderState(RS_FOGENABLE, fog & MATERIAL_NO_FOG ? 0 : 1));
        if ((changed & MATERIAL_NO_MULTISAMPLE) && context->multiSampleType)
            DX9_CHECK(
                context->device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, fog & MATERIAL_NO_MULTISAMPLE ? 0 : 1));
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
        const float t = GrDrawTimeSeconds(TimeGet64());
        const float time[4] = {t, t, t, t};
        Dx9SetVertexConstant(context, map[C_TIME], time);
    }
    if (setup.passFlags & PASS_TEXTURE_TRANSFORMS)
        LoadTextureTransforms(context, e, setup);
    if (setup.passFlags & PASS_BUMP_MATRICES)
        LoadBumpMatrices(context, e, setup);
    Draw(context, e);
}

void Prepare(void* context, bool geoset, uint32_t shaderFlags, DrawEntry* e) {
    if (!geoset)
        Dx9PrepareProviderBuffers((Dx9Context*)context, &e->item, &e->worldSpace, &e->fvf, &e->vertexAlloc,
                                  &e->indexAlloc, &e->vertexCount);
    else
        Dx9PrepareGeosetBuffers((Dx9Context*)context, shaderFlags, &e->item, &e->worldSpace, &e->fvf, &e->vertexAlloc,
                                &e->indexAlloc, &e->vertexCount);
    // Chains, lights and declarations go by the Direct3D word the allocation carries.
    e->fvf = e->vertexAlloc ? Dx9BufferGetFvf(e->vertexAlloc) : 0;
}

void BuildList(Dx9Context* context, const uint8_t* at, const uint8_t* end) {
    GrDrawListBuild(&s_batch, at, end, {context, Prepare, true, false});
}

// The walk's driver side: the context and the pass it applied.
struct WalkPass {
    Dx9Context* context;
    DxPassSetup setup;
};

bool WalkStops(void* walk) {
    const Dx9Context* context = ((WalkPass*)walk)->context;
    return context->devLost || context->needsRestore;
}

bool WalkSelectPass(void* walk, uint32_t shaderId, uint32_t pass, uint32_t* last) {
    WalkPass& w = *(WalkPass*)walk;
    Dx9ShaderGet(w.context, shaderId);
    return Dx9ShaderSelectPass(w.context, shaderId, pass, &w.setup, last);
}

bool WalkDraw(void* walk, const DrawEntry& e, uint32_t pass, bool shaderChanged) {
    WalkPass& w = *(WalkPass*)walk;
    DrawEntryPass(w.context, e, w.setup, pass, shaderChanged);
    return true;
}

void Walk(Dx9Context* context) {
    WalkPass walk{context, {}};
    GrDrawListWalk(s_batch, {&walk, &s_walk.curShader, WalkStops, WalkSelectPass, WalkDraw});
}

}  // namespace

void Dx9DrawStateInit(Dx9Context* context) {
    DxDrawState& ds = context->drawState;
    ds.cameraPos[0] = ds.cameraPos[1] = ds.cameraPos[2] = 0.0f;
    ds.cameraPos[3] = 1.0f;
    ds.colorWrite = 0xFFFFFFFFu;
    ds.textureFactor = 0xFFFFFFFFu;
    ds.depthBias = 0;
    ds.zFunc = D3DCMP_LESSEQUAL;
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
        DX9_CHECK(context->device->SetRenderState(D3DRS_AMBIENT, cmd.ambient));
    }
    if (cmd.batchBytes < sizeof(cmd))
        AssertFail("batchBytes >= sizeof(DdiCmdDrawBatch)", ASSERT_FILE, __LINE__);
    const uint8_t* begin = (const uint8_t*)record;
    BuildList(context, begin + sizeof(cmd), begin + cmd.batchBytes);
    if (!s_batch.entries.Count())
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
