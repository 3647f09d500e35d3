#include "Engine/Gr/Gles3/GlDraw.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Time.h"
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
constexpr uint32_t NO_LOCATION = 0xFFFFFFFFu;
constexpr uint32_t NO_LAYER = 0xFFFFFFFFu;
constexpr uint32_t TEX_COORDS_MAX = 7;
// grTime repeats every eight hours of 100-nanosecond ticks.
constexpr uint64_t TIME_PERIOD = 288000000000ull;
constexpr GLuint DEPTH_UNIT = 8;

struct DrawEntry {
    DdiCmdBatchSubmodel item;
    int32_t material;  // index into s_materials, -1 for none
    int32_t shader;    // index into s_shaders, -1 for none
    uint32_t worldSpace;
    uint32_t fvf;
    GlBufferAlloc* vertexAlloc;
    GlBufferAlloc* indexAlloc;
    uint32_t vertexCount;
    int32_t next;
};

// The draw list and the items it refers to; the driver thread runs one batch at a time.
TArray<DrawEntry> s_list(256);
TArray<DdiCmdBatchMaterial> s_materials(64);
TArray<DdiCmdBatchShader> s_shaders(64);
int32_t s_first = -1;
uint32_t s_drawCalls, s_textureSets, s_firstPassTextureSets;
float s_batchTime;  // grTime, read once per batch so that repeated items load nothing new

// What the current program and its locations were selected for: an item that asks for the
// same selection again skips it (and its location look-ups).
struct ProgramKey {
    bool valid;
    uint32_t shaderId, itemFlags, pass, fvf, dirLights, pointLights;
    const DdiSubmodelConstant* constants;
    uint32_t constantCount;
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
    return word != NO_LOCATION;
}

uint32_t FloatBits(float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return bits;
}

void Uniform(GlContext* context, uint32_t id, const float value[4]) {
    const uint32_t word = context->drawSelected.locations[id];
    if (Mapped(word))
        GlUniform4Cached(context, word & 0xFFFF, value);
}

// Transposed for the programs' column reading; at most the matrix's four rows.
void UniformMatrix(GlContext* context, uint32_t word, const float* m) {
    if (!Mapped(word))
        return;
    float t[16];
    memcpy(t, m, sizeof(t));
    GrMatrix4Transpose(t);
    const uint32_t rows = std::min(word >> 16, 4u);
    GlUniformArrayCached(context, (word & 0xFFFF) | rows << 16, t);
}

void ModelColor(uint32_t color, float out[4]) {
    const float scale = 1.0f / 255.0f;
    out[0] = (float)(color >> 16 & 0xFF) * scale;
    out[1] = (float)(color >> 8 & 0xFF) * scale;
    out[2] = (float)(color & 0xFF) * scale;
    out[3] = (float)(color >> 24) * scale;
}

// The item's light slots, highest first.
void GatherLights(GlContext* context, const DrawEntry& e) {
    GlDrawState& ds = context->drawSelected;
    GrDrawGatherLights(context->lights, e.item.lightMask, !(e.item.materialFlags & MATERIAL_NO_DIRECTIONAL_LIGHTS),
                       &ds.dirLightCount, ds.dirLights, &ds.pointLightCount, ds.pointLights, ds.ambient);
}

void SetLightUniforms(GlContext* context) {
    const GlDrawState& ds = context->drawSelected;
    Uniform(context, C_LIGHT_AMBIENT, ds.ambient);
    for (uint32_t i = 0; i < ds.dirLightCount; ++i) {
        const GlLightSlot& light = context->lights[ds.dirLights[i]];
        const float dir[4] = {light.vector[0], light.vector[1], light.vector[2], 0.0f};
        Uniform(context, C_LIGHT_DIR_DIR0 + i, dir);
        Uniform(context, C_LIGHT_DIR_DIFFUSE0 + i, light.color);
    }
    for (uint32_t i = 0; i < ds.pointLightCount; ++i) {
        const GlLightSlot& light = context->lights[ds.pointLights[i]];
        const float pos[4] = {light.vector[0], light.vector[1], light.vector[2], light.range / 32.0f};
        Uniform(context, C_LIGHT_PT_POS0 + i, pos);
        const float diffuse[4] = {light.color[0], light.color[1], light.color[2], light.range};
        Uniform(context, C_LIGHT_PT_DIFFUSE0 + i, diffuse);
    }
    if (!ds.dirLightCount) {
        Uniform(context, C_LIGHT_DIR_DIR0, s_zero);
        Uniform(context, C_LIGHT_DIR_DIFFUSE0, s_zero);
    }
}

void SetActiveUnit(GlContext* context, uint32_t unit) {
    if (context->activeTextureUnit != unit) {
        GL_CALL(glActiveTexture)(GL_TEXTURE0 + unit);
        context->activeTextureUnit = unit;
    }
}

void SetDepthStates(GlContext* context, const DrawEntry& e, uint32_t shaderFlags, uint32_t passFlags, uint32_t pass) {
    GlDrawState& ds = context->drawSelected;
    const uint32_t itemFlags = e.item.materialFlags;
    GLenum func;
    uint32_t write, test = 1;
    if (context->depthDisabled) {
        func = GL_ALWAYS;
        write = 0;
    } else {
        func = pass == 0 || (passFlags & PASS_LESS_EQUAL) || (itemFlags & MATERIAL_DEPTH_ALWAYS_LESS_EQUAL) ? GL_LEQUAL
                                                                                                            : GL_EQUAL;
        write = 1;
        if (shaderFlags & SHADER_DEPTH_WRITE_OFF_MASK)
            write = 0;
        else if ((shaderFlags & SHADER_TRANSLUCENT) &&
                 (!(shaderFlags & SHADER_ORDER_DEPENDENT) || (itemFlags & MATERIAL_SORT_MASK)))
            write = 0;
    }
    if ((shaderFlags & SHADER_NO_DEPTH_WRITE) || (passFlags & PASS_NO_DEPTH_WRITE))
        write = 0;
    if ((shaderFlags & SHADER_NO_DEPTH_TEST) || (passFlags & PASS_NO_DEPTH_TEST))
        test = 0;
    if (itemFlags & MATERIAL_DEPTH_EQUAL)
        func = GL_EQUAL;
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
    // Later passes of wireframe shaders are pulled towards the eye so that their lines win.
    const float units = pass > 0 && (shaderFlags & SHADER_WIREFRAME) ? -(float)pass : 0.0f;
    if (units != ds.polygonOffset) {
        ds.polygonOffset = units;
        if (units != 0.0f) {
            GL_CALL(glEnable)(GL_POLYGON_OFFSET_FILL);
            GL_CALL(glPolygonOffset)(1.0f, units);
        } else {
            GL_CALL(glDisable)(GL_POLYGON_OFFSET_FILL);
        }
    }
    // The scene's depth is offered to the programs while drawing to the surface.
    const bool offered = test && context->devRenderTarget == DDI_INVALID_ID && context->targetDepthTexture.texture;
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
        float m[16];
        GrMatrix4Multiply(m, view, proj);
        GrMatrix4Inverse(m);
        GrMatrix4Transpose(m);
        const DdiClipPlane& plane = context->clipPlaneStore[0];
        const float p[4] = {plane.a, plane.b, plane.c, plane.d};
        float c[16];
        memcpy(c, s_identity, sizeof(c));
        for (uint32_t j = 0; j < 4; ++j)
            c[4 * j + 2] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + p[3] * m[12 + j];
        float out[16];
        GrMatrix4Multiply(out, proj, c);
        memcpy(proj, out, sizeof(proj));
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
    float world[16];
    memcpy(world, s_identity, sizeof(world));
    if (!e.worldSpace) {
        uint32_t groups = 0;
        const float* matrices = nullptr;
        IGrModelGetSubmodelMatrices3x4(e.item.modelId, e.item.submodel, &groups, &matrices);
        if (!groups || !matrices) {
            LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Submodel %u of model %u has no part matrices; not drawn",
                                e.item.submodel, e.item.modelId);
            return false;
        }
        if (Mapped(map[C_BONES])) {
            // The program's palette bounds the run.
            const uint32_t rows = std::min(3 * groups, map[C_BONES] >> 16);
            GlUniformArrayCached(context, (map[C_BONES] & 0xFFFF) | rows << 16, matrices);
        }
        for (uint32_t r = 0; r < 4; ++r) {
            for (uint32_t c = 0; c < 3; ++c)
                world[4 * r + c] = matrices[4 * c + r];
            world[4 * r + 3] = r == 3 ? 1.0f : 0.0f;
        }
    }
    Uniform(context, C_CAMERA_POSITION, ds.cameraPosition);
    UniformMatrix(context, map[C_WORLD], world);
    if (Mapped(map[C_WORLD_VIEW])) {
        float m[16];
        GrMatrix4Multiply(m, world, ds.view);
        UniformMatrix(context, map[C_WORLD_VIEW], m);
    }
    if (Mapped(map[C_WORLD_VIEW_PROJ])) {
        float m[16];
        GrMatrix4Multiply(m, world, ds.viewProjection);
        UniformMatrix(context, map[C_WORLD_VIEW_PROJ], m);
    }
    k = {true, ds.program, e.item.frustumId, e.worldSpace, e.item.modelId, e.item.submodel};
    return true;
}

const float* MaterialConstant(GlContext* context, const DdiCmdBatchSubmodel& item, uint32_t k) {
    const DdiSubmodelConstant* end = item.constants + item.constantCount;
    const auto byId = [](const DdiSubmodelConstant& c, uint32_t id) { return c.id < id; };
    const DdiSubmodelConstant* it = item.constants ? std::lower_bound(item.constants, end, k, byId) : end;
    if (it != end && it->id == k)
        return it->value;
    uint32_t count = 0;
    const GrVec4* values = nullptr;
    GlServices().deviceGetConstants(context->devIndex, &count, &values);
    if (k < count && values)
        return &values[k].x;
    return s_zero;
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
            switch (b.constantId) {
            case C_LIGHT_AMBIENT:
                v = ds.ambient;
                break;
            case C_LIGHT_DIR_DIFFUSE0:
                v = ds.dirLightCount && !(e.item.materialFlags & MATERIAL_NO_DIRECTIONAL_LIGHTS)
                        ? context->lights[ds.dirLights[0]].color
                        : s_zero;
                break;
            case C_LIGHT_DIR_DIR0:
                if (ds.dirLightCount) {
                    const float* d = context->lights[ds.dirLights[0]].vector;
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
                break;
            }
        }
        if (v && location >= 0)
            GlUniform4CachedPixel(context, (uint32_t)location, v);
    }
}

void SetTexTransUniforms(GlContext* context, const DrawEntry& e, const DxPassSetup& setup) {
    if (setup.texCoordCount > TEX_COORDS_MAX)
        AssertFail("selected->texCoordCount <= arrsize(sourceCoords3d)", ASSERT_FILE, __LINE__);
    const uint32_t count = setup.texCoordCount;
    if (!count || !setup.transforms)
        return;
    uint32_t is3d[TEX_COORDS_MAX];
    for (uint32_t i = 0; i < count; ++i)
        is3d[i] = setup.texCoords ? setup.texCoords[i] & 1 : 0;
    const float* matrices = nullptr;
    GlServices().modelGetTextureMatrices(e.item.modelId, count, (const int32_t*)setup.transforms, is3d, &matrices);
    if (!matrices)
        return;
    for (uint32_t i = 0; i < count; ++i)
        if (setup.transforms[i] != 0xFFFFFFFFu)
            UniformMatrix(context, context->drawSelected.locations[C_TEX_TRANS0 + i], matrices + 16 * i);
}

// Bump values come from model data: unset ones draw unperturbed, others at most one.
float BumpValue(float v) {
    if (FloatBits(v) == 0xFFFFFFFFu || !(v == v))
        return 0.0f;
    return std::clamp(v, -1.0f, 1.0f);
}

void SetBumpEnvMatrices(GlContext* context, const DrawEntry& e, const DxPassSetup& setup) {
    const uint32_t count = std::min(setup.texCoordCount, TEX_COORDS_MAX);
    if (!count || !setup.transforms)
        return;
    const float* values = nullptr;
    GlServices().modelGetBumpMatrices(e.item.modelId, count, (const int32_t*)setup.transforms, &values);
    if (!values)
        return;
    bool changed = false;
    for (uint32_t j = 0; j < count; ++j) {
        const uint32_t ref = setup.transforms[j];
        if (ref == 0xFFFFFFFFu || !(ref & 0x100))
            continue;
        float* row = context->fragmentBlock.bumpEnvMat[j];
        for (uint32_t k = 0; k < 4; ++k) {
            const float v = BumpValue(values[4 * j + k]);
            if (row[k] != v) {
                row[k] = v;
                changed = true;
            }
        }
    }
    if (changed)
        GlUploadFragmentBlock(context);
}

void BindTextures(GlContext* context, const DrawEntry& e, const DxPassSetup& setup, uint32_t pass) {
    GlDrawState& ds = context->drawSelected;
    ds.textureTestPass = pass;
    ds.material = e.material;
    uint32_t ids[SHADER_MAX_STAGES];
    const uint32_t samplers = std::min(setup.samplerCount, SHADER_MAX_STAGES);
    uint32_t layerCount = 0;
    const uint32_t* layers = nullptr;
    float distance = 0.0f;
    if (e.material >= 0) {
        const DdiCmdBatchMaterial& m = s_materials[(unsigned)e.material];
        GlServices().materialGetTextures(m.materialId, &layerCount, &layers);
        distance = m.sortDistance;
    }
    for (uint32_t i = 0; i < samplers; ++i) {
        const uint32_t layer = setup.samplerLayers ? setup.samplerLayers[i] : NO_LAYER;
        // A layer the material does not have binds nothing.
        ids[i] = layer != NO_LAYER && layers && layer < layerCount ? layers[layer] : DDI_INVALID_ID;
    }
    GlBindTextures(context, samplers, ids, distance);
    ++s_textureSets;
    if (pass == 0)
        ++s_firstPassTextureSets;
}

void Draw(GlContext* context, const DrawEntry& e) {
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
        SameConstants(e.item))
        return;
    GlSelectProgram(context, shaderId, e.item.materialFlags, pass, e.fvf, ds.dirLightCount, ds.pointLightCount,
                    e.item.constants, e.item.constantCount, ds.locations);
    k = {true, shaderId, e.item.materialFlags, pass, e.fvf, ds.dirLightCount, ds.pointLightCount, e.item.constants,
         e.item.constantCount};
    if (passSelected || ds.program != s_bindingProgram)
        s_bindingsValid = false;
}

// One entry in one pass, its pass already applied.
void DrawEntryPass(GlContext* context, const DrawEntry& e, const DxPassSetup& setup, uint32_t pass,
                   bool passSelected) {
    GlDrawState& ds = context->drawSelected;
    const DdiCmdBatchShader& shader = s_shaders[(unsigned)e.shader];
    const uint32_t shaderFlags = shader.shaderFlags;
    const uint32_t itemFlags = e.item.materialFlags;
    if (passSelected || e.material != ds.material || pass != ds.textureTestPass)
        BindTextures(context, e, setup, pass);

    const bool lit = (shaderFlags & SHADER_USES_DIFFUSE) && !(e.fvf & GR_FVF_DIFFUSE);
    if (lit)
        GatherLights(context, e);
    else
        ds.dirLightCount = ds.pointLightCount = 0;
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
        ModelColor(e.item.color, color);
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

void BuildDrawList(GlContext* context, const uint8_t* at, const uint8_t* end) {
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
            // One that ends the batch has nothing to apply to and draws nothing.
            if (next != end)
                shader = (int32_t)s_shaders.Add(DdiRead<DdiCmdBatchShader>(at));
            break;
        case DDI_CMD_BATCH_MATERIAL:
            // One that ends the batch has nothing to apply to and draws nothing.
            if (next != end)
                material = (int32_t)s_materials.Add(DdiRead<DdiCmdBatchMaterial>(at));
            break;
        case DDI_CMD_BATCH_SUBMODEL:
        case DDI_CMD_BATCH_GEOSET_SUBMODEL: {
            if (shader < 0)
                AssertFail("!curr || curr->shader", ASSERT_FILE, __LINE__);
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
                GlPrepareProviderBuffers(context, &e.item, &e.worldSpace, &e.fvf, &e.vertexAlloc, &e.indexAlloc,
                                         &e.vertexCount);
            else
                GlPrepareGeosetBuffers(context, s_shaders[(unsigned)shader].shaderFlags, &e.item, &e.worldSpace,
                                       &e.fvf, &e.vertexAlloc, &e.indexAlloc, &e.vertexCount);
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

void Walk(GlContext* context) {
    GlDrawState& ds = context->drawSelected;
    DxPassSetup setup{};
    uint32_t pass = 0;
    bool lastPass = true;
    bool passSelected = false;
    int32_t runFirst = -1;
    int32_t e = s_first;
    for (;;) {
        if (e < 0 || s_list[(unsigned)e].shader != ds.shaderItem) {
            if (lastPass) {
                if (e < 0)
                    break;
                ds.shaderItem = s_list[(unsigned)e].shader;
                pass = 0;
                runFirst = e;
            } else {
                ++pass;
                e = runFirst;
            }
            const uint32_t shaderId = s_shaders[(unsigned)ds.shaderItem].shaderId;
            uint32_t last = 1;
            if (!GlSelectPass(context, shaderId, pass, &setup, &last)) {
                // A shader without passes, or whose pass cannot be applied, draws no more of
                // its run.
                const int32_t failed = ds.shaderItem;
                ds.shaderItem = -1;
                lastPass = true;
                while (e >= 0 && s_list[(unsigned)e].shader == failed)
                    e = s_list[(unsigned)e].next;
                continue;
            }
            lastPass = last != 0;
            passSelected = true;
        }
        const DrawEntry& entry = s_list[(unsigned)e];
        if (entry.vertexAlloc) {
            DrawEntryPass(context, entry, setup, pass, passSelected);
            passSelected = false;
        }
        e = entry.next;
    }
}

}  // namespace

float GlDrawTimeSeconds(uint64_t ticks) {
    return (float)(ticks % TIME_PERIOD) / 10000000.0f;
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
    if (s_first < 0)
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
