#include "Engine/Gr/Dx9/Dx9Shader.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/Dx9/Dx9Bind.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9Decl.h"
#include "Engine/Gr/Dx9/Dx9ShaderBinary.h"
#include "Engine/Gr/Dx9/Dx9ShaderCache.h"
#include "Engine/Gr/Dx9/Dx9ShaderStage.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrStateDefaults.h"

#include <algorithm>
#include <string.h>
#include <vector>

namespace {

constexpr uint32_t SHADER_RS_COUNT = 64;
constexpr uint32_t SHADER_SAMPLER_STATE_COUNT = 32;
constexpr uint32_t SHADER_TSS_COUNT = 32;
constexpr uint32_t CACHED_STAGES = 7;  // sampler and texture stages whose state is cached
constexpr uint32_t INITIAL_STAGES = 8;  // stages the initial state is written to

using namespace GrStates;


constexpr uint32_t NODEF = DX9_STATE_NO_DEFAULT;

// By id; the lookup searches them by name.
constexpr const char* s_engineConstantNames[DX9_ENGINE_CONSTANTS] = {
    "grProjection", "grView", "grViewProj", "grWorld", "grWorldView", "grWorldViewProj", "grLightAmbient",
    "grLightDirDiffuse0", "grLightDirDiffuse1", "grLightDirDiffuse2", "grLightDirDiffuse3",
    "grLightDirDiffuse4", "grLightDirDiffuse5", "grLightDirDiffuse6", "grLightDirDiffuse7", "grLightDirDir0",
    "grLightDirDir1", "grLightDirDir2", "grLightDirDir3", "grLightDirDir4", "grLightDirDir5",
    "grLightDirDir6", "grLightDirDir7", "grLightPtDiffuse0", "grLightPtDiffuse1", "grLightPtDiffuse2",
    "grLightPtDiffuse3", "grLightPtDiffuse4", "grLightPtDiffuse5", "grLightPtDiffuse6", "grLightPtDiffuse7",
    "grLightPtPos0", "grLightPtPos1", "grLightPtPos2", "grLightPtPos3", "grLightPtPos4", "grLightPtPos5",
    "grLightPtPos6", "grLightPtPos7", "grTexTrans0", "grTexTrans1", "grTexTrans2", "grTexTrans3",
    "grTexTrans4", "grTexTrans5", "grTexTrans6", "grTexTrans7", "grCameraPosition", "grModelColor", "grTime",
    "grHazeColor", "grHazeHeight", "grHazeParams", "grBones",
};

// Ids sorted by their names, byte-wise.
struct EngineConstantOrder {
    uint8_t ids[DX9_ENGINE_CONSTANTS];
    EngineConstantOrder() {
        for (uint32_t i = 0; i < DX9_ENGINE_CONSTANTS; ++i)
            ids[i] = (uint8_t)i;
        std::sort(ids, ids + DX9_ENGINE_CONSTANTS, [](uint8_t a, uint8_t b) {
            return strcmp(s_engineConstantNames[a], s_engineConstantNames[b]) < 0;
        });
    }
};

}  // namespace

struct Dx9ShaderState {
    uint32_t rsMask[2];  // states 0-31, 32-63 that hold a value other than the default
    uint32_t rsValues[SHADER_RS_COUNT];
    uint32_t samplerMask[CACHED_STAGES];
    uint32_t samplerValues[CACHED_STAGES][SHADER_SAMPLER_STATE_COUNT];
    uint32_t stageMask[CACHED_STAGES];
    uint32_t stageValues[CACHED_STAGES][SHADER_TSS_COUNT];
    float vsShadow[DX9_VS_SHADOW_REGISTERS][4];
    float psShadow[DX9_PS_SHADOW_REGISTERS][4];
    std::vector<DxShader*> shaderArray;  // by shader id
    TList<DxShader> shaders{&DxShader::m_link};
};

static Dx9ShaderState* StateOf(Dx9Context* context) {
    if (!context->shaderState)
        context->shaderState = new Dx9ShaderState{};
    return context->shaderState;
}

DxShader::DxShader(Dx9Context* context) : m_context(context) {
    StateOf(context)->shaders.Link(this);
}

DxShader::~DxShader() {
    m_link.Unlink();
}

uint32_t Dx9DefaultRenderState(uint32_t state) {
    ASSERT(state < SHADER_RS_COUNT);
    return GR_STATE_DEFAULTS.render[state];
}

uint32_t Dx9DefaultSamplerState(uint32_t state) {
    ASSERT(state < SHADER_SAMPLER_STATE_COUNT);
    return GR_STATE_DEFAULTS.sampler[state];
}

uint32_t Dx9DefaultStageState(uint32_t stage, uint32_t state) {
    ASSERT(state < SHADER_TSS_COUNT);
    return GrStageStateDefault(stage, state);
}

const char* Dx9EngineConstantName(uint32_t id) {
    ASSERT_AT(id < DX9_ENGINE_CONSTANTS, "id < DX9_ENGINE_CONSTANTS");
    return s_engineConstantNames[id];
}

uint32_t Dx9EngineConstantId(const char* name) {
    if (name[0] != 'g' || name[1] != 'r')
        return DX9_ENGINE_CONSTANTS;
    static const EngineConstantOrder s_order;
    const uint8_t* end = s_order.ids + DX9_ENGINE_CONSTANTS;
    const uint8_t* it = std::lower_bound(s_order.ids, end, name, [](uint8_t id, const char* n) {
        return strcmp(s_engineConstantNames[id], n) < 0;
    });
    return it != end && !strcmp(s_engineConstantNames[*it], name) ? *it : DX9_ENGINE_CONSTANTS;
}

// Blocks come from material data; one whose length does not match its masks is not applied.
static bool BlockFits(uint32_t wordCount, const uint32_t* block, uint32_t maskWords) {
    if (wordCount < maskWords)
        return false;
    uint32_t bits = 0;
    for (uint32_t i = 0; i < maskWords; ++i)
        bits += (uint32_t)__builtin_popcount(block[i]);
    return wordCount == maskWords + bits;
}

const uint32_t* Dx9SetRenderStateBlock(Dx9Context* context, uint32_t wordCount, const uint32_t* block) {
    if (!BlockFits(wordCount, block, 2)) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Render state block of %u words does not match its masks", wordCount);
        return block + wordCount;
    }
    Dx9ShaderState* state = StateOf(context);
    IDirect3DDevice9* device = context->device;
    const uint32_t* value = block + 2;
    for (uint32_t half = 0; half < 2; ++half) {
        const uint32_t base = 32 * half;
        for (uint32_t dropped = state->rsMask[half] & ~block[half]; dropped; dropped &= dropped - 1) {
            const uint32_t rs = base + (uint32_t)__builtin_ctz(dropped);
            const uint32_t def = GR_STATE_DEFAULTS.render[rs];
            if (def == NODEF)
                LogWrite(LOG_TYPE_ERROR, "index %u", rs);
            else
                DX9_CHECK(device->SetRenderState(rs, def));
        }
    }
    for (uint32_t half = 0; half < 2; ++half) {
        const uint32_t base = 32 * half;
        for (uint32_t set = block[half]; set; set &= set - 1) {
            const uint32_t bit = (uint32_t)__builtin_ctz(set);
            const uint32_t rs = base + bit;
            const uint32_t v = *value++;
            if (!(state->rsMask[half] & 1u << bit) || state->rsValues[rs] != v) {
                DX9_CHECK(device->SetRenderState(rs, v));
                state->rsValues[rs] = v;
            }
        }
        state->rsMask[half] = block[half];
    }
    return value;
}

// Sampler and texture-stage blocks share one shape: {mask, values}.
static const uint32_t* ApplyStageBlock(Dx9Context* context, uint32_t stage, uint32_t wordCount,
                                       const uint32_t* block, bool sampler) {
    if (!BlockFits(wordCount, block, 1) || stage >= CACHED_STAGES) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "%s block of %u words for stage %u cannot be applied",
                            sampler ? "Sampler" : "Texture stage", wordCount, stage);
        return block + wordCount;
    }
    Dx9ShaderState* state = StateOf(context);
    IDirect3DDevice9* device = context->device;
    uint32_t& cacheMask = sampler ? state->samplerMask[stage] : state->stageMask[stage];
    uint32_t* cached = sampler ? state->samplerValues[stage] : state->stageValues[stage];
    auto send = [&](uint32_t type, uint32_t v) {
        if (sampler)
            DX9_CHECK(device->SetSamplerState(stage, type, v));
        else
            DX9_CHECK(device->SetTextureStageState(stage, type, v));
    };
    const uint32_t mask = block[0];
    for (uint32_t dropped = cacheMask & ~mask; dropped; dropped &= dropped - 1) {
        const uint32_t type = (uint32_t)__builtin_ctz(dropped);
        const uint32_t def = sampler ? GR_STATE_DEFAULTS.sampler[type] : Dx9DefaultStageState(stage, type);
        if (def == NODEF)
            LogWrite(LOG_TYPE_ERROR, "index %u", type);
        else
            send(type, def);
    }
    const uint32_t* value = block + 1;
    for (uint32_t set = mask; set; set &= set - 1) {
        const uint32_t type = (uint32_t)__builtin_ctz(set);
        const uint32_t v = *value++;
        if (!(cacheMask & 1u << type) || cached[type] != v) {
            send(type, v);
            cached[type] = v;
        }
    }
    cacheMask = mask;
    return value;
}

const uint32_t* Dx9SetSamplerBlock(Dx9Context* context, uint32_t sampler, uint32_t wordCount, const uint32_t* block) {
    return ApplyStageBlock(context, sampler, wordCount, block, true);
}

const uint32_t* Dx9SetStageBlock(Dx9Context* context, uint32_t stage, uint32_t wordCount, const uint32_t* block) {
    return ApplyStageBlock(context, stage, wordCount, block, false);
}

void Dx9SetRenderState(Dx9Context* context, uint32_t renderState, uint32_t value) {
    if (renderState >= SHADER_RS_COUNT)
        AssertFail("renderState < SHADER_RS_COUNT", ASSERT_FILE, __LINE__);
    Dx9ShaderState* state = StateOf(context);
    const uint32_t half = renderState >> 5, bit = 1u << (renderState & 31);
    const uint32_t def = GR_STATE_DEFAULTS.render[renderState];
    const uint32_t present = (state->rsMask[half] & bit) ? state->rsValues[renderState] : def;
    if (value == present)
        return;
    DX9_CHECK(context->device->SetRenderState(renderState, value));
    if (value == def) {
        state->rsMask[half] &= ~bit;
    } else {
        state->rsMask[half] |= bit;
        state->rsValues[renderState] = value;
    }
}

void Dx9SetVertexConstants(Dx9Context* context, uint32_t firstRegister, const float* values, uint32_t registerCount) {
    Dx9ShaderState* state = StateOf(context);
    uint32_t i = 0;
    for (; i < registerCount && firstRegister + i < DX9_VS_SHADOW_REGISTERS; ++i) {
        float* shadow = state->vsShadow[firstRegister + i];
        const float* v = values + 4 * i;
        if (shadow[0] == v[0] && shadow[1] == v[1] && shadow[2] == v[2] && shadow[3] == v[3])
            continue;
        memcpy(shadow, v, 16);
        DX9_CHECK(context->device->SetVertexShaderConstantF(firstRegister + i, v, 1));
    }
    if (i < registerCount)
        DX9_CHECK(context->device->SetVertexShaderConstantF(firstRegister + i, values + 4 * i, registerCount - i));
}

void Dx9SetPixelConstants(Dx9Context* context, uint32_t firstRegister, const float* values, uint32_t registerCount) {
    Dx9ShaderState* state = StateOf(context);
    uint32_t i = 0;
    for (; i < registerCount && firstRegister + i < DX9_PS_SHADOW_REGISTERS; ++i) {
        float* shadow = state->psShadow[firstRegister + i];
        const float* v = values + 4 * i;
        if (shadow[0] == v[0] && shadow[1] == v[1] && shadow[2] == v[2] && shadow[3] == v[3])
            continue;
        memcpy(shadow, v, 16);
        DX9_CHECK(context->device->SetPixelShaderConstantF(firstRegister + i, v, 1));
    }
    if (i < registerCount)
        DX9_CHECK(context->device->SetPixelShaderConstantF(firstRegister + i, values + 4 * i, registerCount - i));
}

DxShader*& Dx9ShaderEntry(Dx9Context* context, uint32_t shaderId) {
    Dx9ShaderState* state = StateOf(context);
    if (shaderId >= state->shaderArray.size())
        AssertFail("shaderId < context->shaderArray.Count()", ASSERT_FILE, __LINE__);
    return state->shaderArray[shaderId];
}

DxShader* Dx9ShaderGet(Dx9Context* context, uint32_t shaderId) {
    Dx9ShaderState* state = StateOf(context);
    if (shaderId >= state->shaderArray.size())
        state->shaderArray.resize(((size_t)shaderId + 64) / 64 * 64, nullptr);
    if (DxShader* shader = state->shaderArray[shaderId])
        return shader;
    // Binary shaders register their data with the cache as they are made.
    if (!context->shaderCache)
        context->shaderCache = Dx9ShaderCacheCreate(context->device);
    if (Dx9Services().shaderIsBinary(shaderId)) {
        DxShader* binary = IDxShaderBinaryCreate(context, shaderId);
        if (binary && binary->IsValid()) {
            state->shaderArray[shaderId] = binary;
            return binary;
        }
        delete binary;
        if (state->shaderArray[shaderId])
            AssertFail("!shader", ASSERT_FILE, __LINE__);
    }
    DxShader* stage = IDxShaderStageCreate(context, shaderId);
    if (!stage)
        AssertFail("shader", ASSERT_FILE, __LINE__);
    state->shaderArray[shaderId] = stage;
    return stage;
}

uint32_t Dx9ShaderSelectPass(Dx9Context* context, uint32_t shaderId, uint32_t passIndex, DxPassSetup* out,
                             uint32_t* last) {
    DxShader* shader = Dx9ShaderEntry(context, shaderId);
    if (!shader)
        AssertFail("shader", ASSERT_FILE, __LINE__);
    const uint32_t passCount = shader->GetPassCount();
    if (!passCount)
        return 0;
    *last = passIndex == passCount - 1 ? 1 : 0;
    return shader->BeginPass(passIndex, out);
}

// A material constant k: the item's record of id k, else the device's constant k.
static const float* MaterialConstant(Dx9Context* context, uint32_t k, const DdiSubmodelConstant* constants,
                                     uint32_t constantCount) {
    const DdiSubmodelConstant* end = constants + constantCount;
    const DdiSubmodelConstant* it = std::lower_bound(
        constants, end, k, [](const DdiSubmodelConstant& c, uint32_t id) { return c.id < id; });
    if (it != end && it->id == k)
        return it->value;
    uint32_t count = 0;
    const GrVec4* values = nullptr;
    Dx9Services().deviceGetConstants(context->devIndex, &count, &values);
    return k < count && values ? &values[k].x : nullptr;
}

bool Dx9ShaderSetVertexShader(Dx9Context* context, uint32_t shaderId, uint32_t materialFlags, uint32_t passIndex,
                              uint32_t vertexFormat, uint32_t dirLightCount, uint32_t pointLightCount,
                              const DdiSubmodelConstant* constants, uint32_t constantCount, uint32_t* registerMap) {
    DxShader* shader = Dx9ShaderEntry(context, shaderId);
    if (!shader)
        AssertFail("shader", ASSERT_FILE, __LINE__);
    DxPassInfo info = {};
    shader->GetPassInfo(passIndex, &info);
    uint32_t shaderFlags = info.shaderFlags;
    if (materialFlags & 0x800)
        shaderFlags |= 0x8;
    const uint32_t hazeMode = !context->hazeOn || (materialFlags & 0x100) ? 2 : context->hazeHeightOn ? 1 : 0;
    // Each light count has three bits: an item is drawn with at most seven lights of a kind,
    // where an eighth would wrap the field to none.
    const uint32_t state = shaderFlags * 256 + hazeMode * 64 + std::min(pointLightCount, 7u) * 8 +
                           std::min(dirLightCount, 7u);

    if (!context->shaderCache)
        context->shaderCache = Dx9ShaderCacheCreate(context->device);
    const DxShaderBinding* bindings = nullptr;
    uint32_t bindingCount = 0;
    IDirect3DVertexShader9* vertexShader =
        Dx9ShaderCacheGetVertexShader(context->shaderCache, &bindings, &bindingCount, info.vertexShaderId, state,
                                      vertexFormat, info.texCoordCount, info.texCoords, context->maxSkinGroups);
    if (!vertexShader) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "No vertex shader for pass %u of shader %u (state 0x%x); not drawn",
                            passIndex, shaderId, state);
        return false;
    }
    if (vertexShader != context->curVertexShader) {
        context->curVertexShader = vertexShader;
        DX9_CHECK(context->device->SetVertexShader(vertexShader));
    }
    if (vertexFormat != context->drawState.curVertexFormat) {
        Dx9SetVertexFormat(context, vertexFormat);
        context->drawState.curVertexFormat = vertexFormat;
    }

    for (uint32_t i = 0; i < DX9_ENGINE_CONSTANTS; ++i)
        registerMap[i] = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < bindingCount; ++i) {
        const DxShaderBinding& b = bindings[i];
        if (b.constantId < DX9_ENGINE_CONSTANTS) {
            registerMap[b.constantId] = b.registerWord;
            continue;
        }
        if (const float* value = MaterialConstant(context, b.constantId - DX9_ENGINE_CONSTANTS, constants,
                                                  constantCount))
            Dx9SetVertexConstants(context, b.registerWord & 0xFFFF, value, 1);
    }
    return true;
}

void Dx9ShaderDestroyAll(Dx9Context* context) {
    if (Dx9ShaderState* state = context->shaderState) {
        while (DxShader* shader = state->shaders.Head())
            delete shader;
    }
    Dx9ShaderCacheFree(context->shaderCache);
    context->shaderCache = nullptr;
    delete context->shaderState;
    context->shaderState = nullptr;
    context->curPixelShader = nullptr;
    context->curVertexShader = nullptr;
}

void Dx9ShaderInitState(Dx9Context* context) {
    Dx9ShaderState* state = StateOf(context);
    IDirect3DDevice9* device = context->device;
    state->rsMask[0] = state->rsMask[1] = 0;
    for (uint32_t s = 0; s < CACHED_STAGES; ++s)
        state->samplerMask[s] = state->stageMask[s] = 0;
    if (!context->shaderCache)
        context->shaderCache = Dx9ShaderCacheCreate(device);
    memset(state->rsValues, 0, sizeof(state->rsValues));
    context->curPixelShader = nullptr;
    context->curVertexShader = nullptr;

    for (uint32_t rs = 0; rs < SHADER_RS_COUNT; ++rs)
        if (GR_STATE_DEFAULTS.render[rs] != NODEF)
            DX9_CHECK(device->SetRenderState(rs, GR_STATE_DEFAULTS.render[rs]));
    for (uint32_t s = 0; s < INITIAL_STAGES; ++s) {
        for (uint32_t type = 0; type < SHADER_SAMPLER_STATE_COUNT; ++type)
            if (GR_STATE_DEFAULTS.sampler[type] != NODEF)
                DX9_CHECK(device->SetSamplerState(s, type, GR_STATE_DEFAULTS.sampler[type]));
        // Later stages' coordinate index is the device's own default already.
        const uint32_t* defaults = s ? GR_STATE_DEFAULTS.laterStage : GR_STATE_DEFAULTS.firstStage;
        for (uint32_t type = 0; type < SHADER_TSS_COUNT; ++type)
            if (defaults[type] != NODEF)
                DX9_CHECK(device->SetTextureStageState(s, type, defaults[type]));
    }
    DX9_CHECK(device->SetPixelShaderConstantF(0, &state->psShadow[0][0], DX9_PS_SHADOW_REGISTERS));
    DX9_CHECK(device->SetVertexShaderConstantF(0, &state->vsShadow[0][0], DX9_VS_SHADOW_REGISTERS));
}

void Dx9ShaderResetState(Dx9Context* context) {
    context->curPixelShader = nullptr;
    DX9_CHECK(context->device->SetPixelShader(nullptr));
    // Blended, texture times diffuse: what the overlay draws with.
    static const uint32_t s_renderBlock[] = {1u << RS_SRCBLEND | 1u << RS_DESTBLEND | 1u << RS_ALPHABLENDENABLE, 0,
                                             5, 6, 1};
    static const uint32_t s_samplerBlock[] = {1u << SAMP_MAGFILTER | 1u << SAMP_MINFILTER, 1, 1};
    static const uint32_t s_stageBlock[] = {
        1u << TSS_COLOROP | 1u << TSS_COLORARG1 | 1u << TSS_COLORARG2 | 1u << TSS_ALPHAOP | 1u << TSS_ALPHAARG1,
        4, 2, 0, 4, 2};
    Dx9SetRenderStateBlock(context, 5, s_renderBlock);
    Dx9SetSamplerBlock(context, 0, 3, s_samplerBlock);
    Dx9SetStageBlock(context, 0, 6, s_stageBlock);
}

void Dx9ShaderFree(Dx9Context* context, uint32_t shaderId) {
    Dx9ShaderState* state = context->shaderState;
    if (!state || shaderId >= state->shaderArray.size() || !state->shaderArray[shaderId])
        return;
    delete state->shaderArray[shaderId];
    if (state->shaderArray[shaderId])
        AssertFail("context->shaderArray[shaderId] == NULL", ASSERT_FILE, __LINE__);
}

uint32_t Dx9ShaderValidate(Dx9Context* context, uint32_t shaderId) {
    return Dx9ShaderGet(context, shaderId)->IsValid() ? DDI_RESULT_OK : DDI_RESULT_UNAVAILABLE;
}
