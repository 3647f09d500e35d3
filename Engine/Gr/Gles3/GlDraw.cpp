#include "Engine/Gr/Gles3/GlDraw.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrDrawBatch.h"
#include "Engine/Gr/GrDrawConstants.h"
#include "Engine/Gr/GrDrawList.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrMatrix4.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTransformServices.h"
#include "Engine/Gr/Gles3/GlBuffer.h"
#include "Engine/Gr/Gles3/GlContext.h"
#include "Engine/Gr/Gles3/GlRenderState.h"
#include "Engine/Gr/Gles3/GlShader.h"
#include "Engine/Gr/Gles3/GlTexture.h"

#include <algorithm>
#include <math.h>
#include <string.h>

using IGles3::GlBufferAlloc;

namespace {

using namespace GrDrawIds;

constexpr uint32_t RS_FOGENABLE = 28;
constexpr uint32_t RS_TEXTUREFACTOR = 60;
constexpr uint32_t NO_LOCATION = GR_DRAW_NO_WORD;
constexpr uint32_t TEX_COORDS_MAX = 7;
constexpr GLuint DEPTH_UNIT = 8;

using DrawEntry = GrDrawEntry;

// The draw list and the items it refers to; the driver thread runs one batch at a time.
GrDrawBatchList s_batch;
uint32_t s_drawCalls, s_textureSets, s_firstPassTextureSets;
float s_batchTime;  // grTime, read once per batch so that repeated items load nothing new

// What the current program and its locations were selected for: an item that asks for the
// same selection again skips it (and its location look-ups).
struct ProgramKey {
    bool valid;
    uint32_t shaderId, itemFlags, pass, fvf, dirLights, pointLights;
    const DdiSubmodelConstant* constants;
    uint32_t constantCount;
    bool discards;
};
ProgramKey s_programKey;

// What the transform uniforms of the current program were last loaded for.
struct TransformKey {
    bool valid;
    const GlProgram* program;
    uint32_t frustumId, worldSpace, modelId, submodel;
};
TransformKey s_transformKey;

// The locations of a pass's material-constant bindings in the current program.
TArray<GLint> s_bindingLocations(16);
const GlProgram* s_bindingProgram;
bool s_bindingsValid;

const float s_zero[4] = {0, 0, 0, 0};
const float s_identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool Mapped(uint32_t word) {
    return GrDrawMapped(word);
}

void Uniform(GlContext* context, uint32_t id, const float value[4]) {
    const uint32_t word = context->drawSelected.locations[id];
    if (Mapped(word))
        GlUniform4Cached(context, word & 0xFFFF, value);
}

void SetUniform(void* context, uint32_t word, const float value[4]) {
    GlUniform4Cached((GlContext*)context, word & 0xFFFF, value);
}

void SetUniformRun(void* context, uint32_t word, const float* values) {
    GlUniformArrayCached((GlContext*)context, word, values);
}

// The engine constants go to the current program's uniform locations.
GrDrawConstantSink Sink(GlContext* context) {
    return {context, context->drawSelected.locations, SetUniform, SetUniformRun};
}

void UniformMatrix(GlContext* context, uint32_t word, const float* m) {
    GrDrawLoadMatrix(Sink(context), word, m);
}

// The item's light slots, highest first.
void GatherLights(GlContext* context, const DrawEntry& e) {
    GlDrawState& ds = context->drawSelected;
    GrDrawGatherLights(context->lights, e.item.lightMask, !(e.item.materialFlags & MATERIAL_NO_DIRECTIONAL_LIGHTS),
                       &ds.dirLightCount, ds.dirLights, &ds.pointLightCount, ds.pointLights, ds.ambient);
}

GrDrawLightValue ReadLight(const void* slots, int32_t slot) {
    const GlLightSlot& light = ((const GlLightSlot*)slots)[slot];
    return {light.vector, light.color, light.range / 32.0f, light.range};
}

void SetLightUniforms(GlContext* context) {
    const GlDrawState& ds = context->drawSelected;
    GrDrawLoadLights(Sink(context), {ds.ambient, ds.dirLightCount, ds.pointLightCount, ds.dirLights, ds.pointLights,
                                     context->lights, ReadLight});
}

void SetActiveUnit(GlContext* context, uint32_t unit) {
    if (context->activeTextureUnit != unit) {
        GL_CALL(glActiveTexture)(GL_TEXTURE0 + unit);
        context->activeTextureUnit = unit;
    }
}

// The scene's depth is offered to the programs while drawing to the surface.
bool DepthOffered(const GlContext* context, uint32_t test) {
    return test && context->devRenderTarget == DDI_INVALID_ID && context->targetDepthTexture.texture;
}

// Whether the draw's fragment program may discard: the alpha test is on, or the scene's
// depth will be offered (as the depth states set it).
bool MayDiscard(const GlContext* context, const DrawEntry& e, uint32_t shaderFlags, uint32_t passFlags, uint32_t pass) {
    if (context->fragmentBlock.discardSettings[0] != 0.0f)
        return true;
    return DepthOffered(context,
                        GrDrawDepthRule(context->depthDisabled, e.item.materialFlags, shaderFlags, passFlags, pass).test);
}

void SetDepthStates(GlContext* context, const DrawEntry& e, uint32_t shaderFlags, uint32_t passFlags, uint32_t pass) {
    GlDrawState& ds = context->drawSelected;
    const GrDrawDepth depth =
        GrDrawDepthRule(context->depthDisabled, e.item.materialFlags, shaderFlags, passFlags, pass);
    const GLenum func = depth.func == GR_DRAW_DEPTH_ALWAYS  ? GL_ALWAYS
                        : depth.func == GR_DRAW_DEPTH_EQUAL ? GL_EQUAL
                                                            : GL_LEQUAL;
    const uint32_t write = depth.write, test = depth.test;
    if (func != ds.depthFunc) {
        ds.depthFunc = func;
        GL_CALL(glDepthFunc)(func);
    }
    if (write != ds.depthWrite) {
        ds.depthWrite = write;
        GL_CALL(glDepthMask)(write ? GL_TRUE : GL_FALSE);
    }
    if (test != ds.depthTest) {
        ds.depthTest = test;
        if (test)
            GL_CALL(glEnable)(GL_DEPTH_TEST);
        else
            GL_CALL(glDisable)(GL_DEPTH_TEST);
    }
    const float units = depth.offsetUnits;
    if (units != ds.polygonOffset) {
        ds.polygonOffset = units;
        if (units != 0.0f) {
            GL_CALL(glEnable)(GL_POLYGON_OFFSET_FILL);
            GL_CALL(glPolygonOffset)(1.0f, units);
        } else {
            GL_CALL(glDisable)(GL_POLYGON_OFFSET_FILL);
        }
    }
    const bool offered = DepthOffered(context, test);
    const float flag = offered ? 1.0f : 0.0f;
    if (context->fragmentBlock.discardSettings[2] != flag) {
        context->fragmentBlock.discardSettings[2] = flag;
        GlUploadFragmentBlock(context);
        SetActiveUnit(context, DEPTH_UNIT);
        GL_CALL(glBindTexture)(GL_TEXTURE_2D, offered ? context->targetDepthTexture.texture : 0);
    }
}

void LoadFrustum(GlContext* context, uint32_t frustumId) {
    GlDrawState& ds = context->drawSelected;
    float view[16], proj[16], eye[3];
    GlServices().frustumGetData(frustumId, view, proj, eye);
    ds.cameraPosition[0] = eye[0];
    ds.cameraPosition[1] = eye[1];
    ds.cameraPosition[2] = eye[2];
    ds.cameraPosition[3] = 1.0f;
    if (context->clipPlanes) {
        // The front end gives this driver at most one plane; it replaces the near plane.
        if (context->clipPlanes != 1 || !context->clipPlaneStore.Count())
            AssertFail("context->clipPlanes == 1", ASSERT_FILE, __LINE__);
        const DdiClipPlane& plane = context->clipPlaneStore[0];
        const float p[4] = {plane.a, plane.b, plane.c, plane.d};
        GrDrawObliqueProjection(view, proj, p);
    }
    // Depth from [0, w] to [-w, w].
    const float z[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
    GrMatrix4Multiply(ds.projection, proj, z);
    memcpy(ds.view, view, sizeof(view));
    GrMatrix4Multiply(ds.viewProjection, ds.view, ds.projection);
}

// false when the submodel cannot be placed: it has no part matrices.
bool SetTransformUniforms(GlContext* context, const DrawEntry& e) {
    GlDrawState& ds = context->drawSelected;
    const uint32_t* map = ds.locations;
    TransformKey& k = s_transformKey;
    // The program still holds what the previous item loaded for the same placement; a
    // model's matrices do not change during a batch.
    if (k.valid && k.program == ds.program && k.frustumId == e.item.frustumId && k.worldSpace == e.worldSpace &&
        (e.worldSpace || (k.modelId == e.item.modelId && k.submodel == e.item.submodel)))
        return true;
    k.valid = false;
    if (e.item.frustumId != ds.frustumId) {
        ds.frustumId = e.item.frustumId;
        LoadFrustum(context, e.item.frustumId);
    }
    UniformMatrix(context, map[C_VIEW], ds.view);
    UniformMatrix(context, map[C_PROJECTION], ds.projection);
    UniformMatrix(context, map[C_VIEW_PROJ], ds.viewProjection);
    const GrDrawConstantSink sink = Sink(context);
    float world[16];
    memcpy(world, s_identity, sizeof(world));
    if (!e.worldSpace) {
        uint32_t groups;
        const float* matrices;
        if (!GrDrawPartMatrices(e.item, &groups, &matrices))
            return false;
        GrDrawLoadBones(sink, groups, matrices);
        GrDrawWorldMatrix(matrices, world);
    }
    Uniform(context, C_CAMERA_POSITION, ds.cameraPosition);
    GrDrawLoadWorld(sink, world, ds.view, ds.viewProjection);
    k = {true, ds.program, e.item.frustumId, e.worldSpace, e.item.modelId, e.item.submodel};
    return true;
}

const float* MaterialConstant(GlContext* context, const DdiCmdBatchSubmodel& item, uint32_t k) {
    const float* v = GrDrawMaterialConstant(GlServices(), context->devIndex, item, k);
    return v ? v : s_zero;
}

// Looked up once per pass and program.
void FindBindingLocations(GlContext* context, const DxPassSetup& setup) {
    const GlDrawState& ds = context->drawSelected;
    if (s_bindingsValid && s_bindingProgram == ds.program)
        return;
    s_bindingsValid = true;
    s_bindingProgram = ds.program;
    const GLuint program = ds.program ? ds.program->name : 0;
    s_bindingLocations.Trim(0);
    for (uint32_t i = 0; i < setup.bindingCount; ++i) {
        const DxShaderBinding& b = setup.bindings[i];
        GLint location = -1;
        if (b.constantId >= GL_ENGINE_CONSTANTS) {
            const char* name = GrMaterialConstantGetName(b.constantId - GL_ENGINE_CONSTANTS);
            if (name && program)
                location = GL_CALL(glGetUniformLocation)(program, name);
        }
        s_bindingLocations.Add(location);
    }
}

void SetMaterialConstants(GlContext* context, const DrawEntry& e, const DxPassSetup& setup) {
    const GlDrawState& ds = context->drawSelected;
    FindBindingLocations(context, setup);
    const GlLightSlot* first = ds.dirLightCount ? &context->lights[ds.dirLights[0]] : nullptr;
    const GrDrawEntryValues values = {ds.ambient,
                                      ds.dirLightCount,
                                      first ? first->vector : nullptr,
                                      first ? first->color : nullptr,
                                      e.item.materialFlags,
                                      e.item.color,
                                      context->hazeColor};
    for (uint32_t i = 0; i < setup.bindingCount; ++i) {
        const DxShaderBinding& b = setup.bindings[i];
        float value[4];
        const float* v = nullptr;
        GLint location = -1;
        if (b.constantId >= GL_ENGINE_CONSTANTS) {
            location = s_bindingLocations[i];
            v = MaterialConstant(context, e.item, b.constantId - GL_ENGINE_CONSTANTS);
        } else {
            const uint32_t word = ds.locations[b.constantId];
            location = Mapped(word) ? (GLint)(word & 0xFFFF) : -1;
            v = GrDrawBindingValue(b.constantId, values, value);
        }
        if (v && location >= 0)
            GlUniform4CachedPixel(context, (uint32_t)location, v);
    }
}

void SetTexTransUniforms(GlContext* context, const DrawEntry& e, const DxPassSetup& setup) {
    if (setup.texCoordCount > TEX_COORDS_MAX)
        AssertFail("selected->texCoordCount <= arrsize(sourceCoords3d)", ASSERT_FILE, __LINE__);
    GrDrawLoadTextureTransforms(Sink(context), GlServices(), e.item.modelId, setup.texCoordCount, setup.texCoords,
                                setup.transforms);
}

// The fragment block's bump rows, and whether any of them changed.
struct BumpRows {
    GlContext* context;
    bool changed;
};

void SetBumpRow(void* target, uint32_t index, const float values[4]) {
    BumpRows& rows = *(BumpRows*)target;
    float* row = rows.context->fragmentBlock.bumpEnvMat[index];
    for (uint32_t k = 0; k < 4; ++k) {
        if (row[k] != values[k]) {
            row[k] = values[k];
            rows.changed = true;
        }
    }
}

void SetBumpEnvMatrices(GlContext* context, const DrawEntry& e, const DxPassSetup& setup) {
    BumpRows rows = {context, false};
    GrDrawBumpMatrices(GlServices(), e.item.modelId, std::min(setup.texCoordCount, TEX_COORDS_MAX), setup.transforms,
                       SetBumpRow, &rows);
    if (rows.changed)
        GlUploadFragmentBlock(context);
}

void BindTextures(GlContext* context, const DrawEntry& e, const DxPassSetup& setup, uint32_t pass) {
    GlDrawState& ds = context->drawSelected;
    ds.textureTestPass = pass;
    ds.material = e.material;
    uint32_t ids[SHADER_MAX_STAGES];
    const uint32_t samplers = std::min(setup.samplerCount, SHADER_MAX_STAGES);
    float distance;
    GrDrawLayerTextures(GlServices(), e.material >= 0 ? &s_batch.materials[(unsigned)e.material] : nullptr, samplers,
                        setup.samplerLayers, ids, &distance);
    GlBindTextures(context, samplers, ids, distance);
    ++s_textureSets;
    if (pass == 0)
        ++s_firstPassTextureSets;
}

void Draw(GlContext* context, const DrawEntry& e) {
    // The program was chosen for the discard state the draw has.
    ASSERT(context->drawSelected.fragmentDiscards || (context->fragmentBlock.discardSettings[0] == 0.0f &&
                                                      context->fragmentBlock.discardSettings[2] == 0.0f));
    GlBindBuffers(context, &e.item, e.vertexAlloc, e.indexAlloc);
    if (e.indexAlloc) {
        uint32_t first = 0, count = 0;
        GlBufferGetRange(e.indexAlloc, &first, &count);
        GL_CALL(glDrawElements)(GL_TRIANGLES, (GLsizei)count, GL_UNSIGNED_SHORT, (const void*)((uintptr_t)first * 2));
    } else {
        uint32_t first = 0, count = 0;
        GlBufferGetRange(e.vertexAlloc, &first, &count);
        GL_CALL(glDrawArrays)(GL_TRIANGLES, 0, (GLsizei)count);
    }
    ++s_drawCalls;
}

bool SameConstants(const DdiCmdBatchSubmodel& item) {
    const ProgramKey& k = s_programKey;
    if (item.constantCount != k.constantCount)
        return false;
    if (item.constants == k.constants || !item.constantCount)
        return true;
    return !memcmp(item.constants, k.constants, (size_t)item.constantCount * sizeof(DdiSubmodelConstant));
}

// The selection is skipped when the item asks for the one made last within this pass.
void SelectProgram(GlContext* context, uint32_t shaderId, const DrawEntry& e, uint32_t pass, bool passSelected) {
    GlDrawState& ds = context->drawSelected;
    ProgramKey& k = s_programKey;
    if (!passSelected && k.valid && k.shaderId == shaderId && k.itemFlags == e.item.materialFlags && k.pass == pass &&
        k.fvf == e.fvf && k.dirLights == ds.dirLightCount && k.pointLights == ds.pointLightCount &&
        k.discards == ds.fragmentDiscards && SameConstants(e.item))
        return;
    GlSelectProgram(context, shaderId, e.item.materialFlags, pass, e.fvf, ds.dirLightCount, ds.pointLightCount,
                    e.item.constants, e.item.constantCount, ds.locations);
    k = {true, shaderId, e.item.materialFlags, pass, e.fvf, ds.dirLightCount, ds.pointLightCount, e.item.constants,
         e.item.constantCount, ds.fragmentDiscards};
    if (passSelected || ds.program != s_bindingProgram)
        s_bindingsValid = false;
}

// One entry in one pass, its pass already applied.
void DrawEntryPass(GlContext* context, const DrawEntry& e, const DxPassSetup& setup, uint32_t pass,
                   bool passSelected) {
    GlDrawState& ds = context->drawSelected;
    const DdiCmdBatchShader& shader = s_batch.shaders[(unsigned)e.shader];
    const uint32_t shaderFlags = shader.shaderFlags;
    const uint32_t itemFlags = e.item.materialFlags;
    if (passSelected || e.material != ds.material || pass != ds.textureTestPass)
        BindTextures(context, e, setup, pass);

    const bool lit = (shaderFlags & SHADER_USES_DIFFUSE) && !(e.fvf & GR_FVF_DIFFUSE);
    if (lit)
        GatherLights(context, e);
    else
        ds.dirLightCount = ds.pointLightCount = 0;
    ds.fragmentDiscards = MayDiscard(context, e, shaderFlags, setup.passFlags, pass);
    SelectProgram(context, shader.shaderId, e, pass, passSelected);
    if (lit)
        SetLightUniforms(context);

    const uint32_t colorMask = setup.passFlags & PASS_NO_COLOR     ? 0u
                               : setup.passFlags & PASS_ALPHA_ONLY ? 8u
                                                                   : 0xFFFFFFFFu;
    if (colorMask != ds.colorMask) {
        ds.colorMask = colorMask;
        GL_CALL(glColorMask)(colorMask & 1, colorMask >> 1 & 1, colorMask >> 2 & 1, colorMask >> 3 & 1);
    }
    if ((shaderFlags & SHADER_USES_DXTL) && ds.textureFactor != 0) {
        ds.textureFactor = 0;
        GlRenderStateSet(context, RS_TEXTUREFACTOR, 0);
    } else if (!(shaderFlags & SHADER_USES_DXTL) && (shaderFlags & SHADER_USES_CONSTANT) &&
               e.item.color != ds.textureFactor) {
        ds.textureFactor = e.item.color;
        GlRenderStateSet(context, RS_TEXTUREFACTOR, e.item.color);
    }
    if (Mapped(ds.locations[C_MODEL_COLOR])) {
        float color[4];
        GrDrawModelColor(e.item.color, color);
        Uniform(context, C_MODEL_COLOR, color);
    }
    // Fog is set against the render state itself (which skips an unchanged value), not only
    // when the item flags change: the draw state starts as if fog were on while the render
    // state starts with it off, and a re-initialised render state turns it off again.
    const uint32_t fog = itemFlags | (context->hazeOn ? 0u : (uint32_t)MATERIAL_NO_FOG);
    ds.itemFlags = fog;
    GlRenderStateSet(context, RS_FOGENABLE, fog & MATERIAL_NO_FOG ? 0 : 1);
    SetDepthStates(context, e, shaderFlags, setup.passFlags, pass);
    Uniform(context, C_HAZE_COLOR, context->hazeColor);
    Uniform(context, C_HAZE_HEIGHT, context->hazeHeight);
    Uniform(context, C_HAZE_PARAMS, context->hazeRange);
    if (!SetTransformUniforms(context, e))
        return;
    if (setup.bindings && setup.bindingCount)
        SetMaterialConstants(context, e, setup);
    if (Mapped(ds.locations[C_TIME])) {
        const float t = s_batchTime;
        const float time[4] = {t, t, t, t};
        Uniform(context, C_TIME, time);
    }
    if (setup.passFlags & PASS_TEXTURE_TRANSFORMS)
        SetTexTransUniforms(context, e, setup);
    if (setup.passFlags & PASS_BUMP_MATRICES)
        SetBumpEnvMatrices(context, e, setup);
    Draw(context, e);
}

void Prepare(void* context, bool geoset, uint32_t shaderFlags, DrawEntry* e) {
    if (!geoset)
        GlPrepareProviderBuffers((GlContext*)context, &e->item, &e->worldSpace, &e->fvf, &e->vertexAlloc,
                                 &e->indexAlloc, &e->vertexCount);
    else
        GlPrepareGeosetBuffers((GlContext*)context, shaderFlags, &e->item, &e->worldSpace, &e->fvf, &e->vertexAlloc,
                               &e->indexAlloc, &e->vertexCount);
}

// A shader or material record that ends the batch has nothing to apply to and draws nothing.
void BuildDrawList(GlContext* context, const uint8_t* at, const uint8_t* end) {
    GrDrawListBuild(&s_batch, at, end, {context, Prepare, false, true});
}

// The walk's driver side: the context and the pass it applied.
struct WalkPass {
    GlContext* context;
    DxPassSetup setup;
};

bool WalkSelectPass(void* walk, uint32_t shaderId, uint32_t pass, uint32_t* last) {
    WalkPass& w = *(WalkPass*)walk;
    return GlSelectPass(w.context, shaderId, pass, &w.setup, last);
}

// An entry without vertices leaves the new pass's selection to the next one.
bool WalkDraw(void* walk, const DrawEntry& e, uint32_t pass, bool passSelected) {
    if (!e.vertexAlloc)
        return false;
    WalkPass& w = *(WalkPass*)walk;
    DrawEntryPass(w.context, e, w.setup, pass, passSelected);
    return true;
}

void Walk(GlContext* context) {
    WalkPass walk{context, {}};
    GrDrawListWalk(s_batch, {&walk, &context->drawSelected.shaderItem, nullptr, WalkSelectPass, WalkDraw});
}

}  // namespace

float GlDrawTimeSeconds(uint64_t ticks) {
    return GrDrawTimeSeconds(ticks);
}

void GlDrawStateReset(GlContext* context) {
    context->drawSelected = GlDrawState{};
    for (uint32_t& word : context->drawSelected.locations)
        word = NO_LOCATION;
}

uint32_t GlSetLight(GlContext* context, const void* record) {
    DdiCmdSetLight cmd = DdiRead<DdiCmdSetLight>(record);
    // The slot comes from the light module, which binds at most GL_LIGHT_SLOTS.
    ASSERT(cmd.slot < GL_LIGHT_SLOTS);
    GlLightSlot& slot = context->lights[cmd.slot];
    slot.type = cmd.lightType;
    for (int i = 0; i < 3; ++i) {
        slot.vector[i] = cmd.vector[i];
        slot.color[i] = cmd.color[i];
        slot.color2[i] = cmd.color2[i];
    }
    slot.color[3] = slot.color2[3] = 0.0f;
    slot.inverseRange = 32.0f / cmd.range;
    slot.range = cmd.range < 1e19f ? cmd.range : 1e19f;
    return DDI_RESULT_OK;
}

uint32_t GlDrawBatch(GlContext* context, const void* record) {
    if (!context->devContext) {
        AssertFail("context->devContext", ASSERT_FILE, __LINE__);
        return DDI_RESULT_NO_DEVICE;
    }
    const DdiCmdDrawBatch cmd = DdiRead<DdiCmdDrawBatch>(record);
    if (cmd.batchBytes < sizeof(cmd))
        AssertFail("batchBytes >= sizeof(DdiCmdDrawBatch)", ASSERT_FILE, __LINE__);
    const uint8_t* begin = (const uint8_t*)record;
    BuildDrawList(context, begin + sizeof(cmd), begin + cmd.batchBytes);
    if (s_batch.first < 0)
        return DDI_RESULT_OK;
    GlDrawState& ds = context->drawSelected;
    s_drawCalls = s_textureSets = s_firstPassTextureSets = 0;
    s_batchTime = GlDrawTimeSeconds(TimeGet64());
    s_programKey.valid = false;
    s_transformKey.valid = false;
    s_bindingsValid = false;
    ds.material = -1;
    ds.shaderItem = -1;
    context->drawInBatch = 1;
    Walk(context);
    context->drawInBatch = 0;
    GlUnbindTextures(context);
    ds.material = -1;
    ds.shaderItem = -1;
    ds.frustumId = DDI_INVALID_ID;
    const IGrDdiServices& services = GlServices();
    services.perfAddCounter(GR_COUNTER_DRAW_CALLS, s_drawCalls);
    services.perfAddCounter(GR_COUNTER_MATERIALS, s_firstPassTextureSets);
    services.perfAddCounter(GR_COUNTER_MATERIAL_PASSES, s_textureSets);
    return DDI_RESULT_OK;
}

uint32_t GlDrawCallCount() {
    return s_drawCalls;
}
