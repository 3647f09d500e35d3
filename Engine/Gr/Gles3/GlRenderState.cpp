#include "Engine/Gr/Gles3/GlRenderState.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/Gles3/GlContext.h"
#include "Engine/Gr/Gles3/GlProgramRegistry.h"
#include "Engine/Gr/GrStateDefaults.h"

#include <string.h>

constexpr uint32_t NODEF = GL_STATE_NODEF;

static const uint32_t (&s_rsDefaults)[SHADER_RS_COUNT] = GR_STATE_DEFAULTS.render;
static const uint32_t (&s_samplerDefaults)[SHADER_SAMPLER_STATE_COUNT] = GR_STATE_DEFAULTS.sampler;

static const uint64_t DRIVER_OWNED =
    (1ull << D3DRS_FOGENABLE) | (1ull << D3DRS_FOGCOLOR) | (1ull << D3DRS_TEXTUREFACTOR);

uint32_t GlRenderStateGetDefault(uint32_t state) {
    ASSERT(state < SHADER_RS_COUNT);
    return s_rsDefaults[state];
}

uint32_t GlSamplerStateGetDefault(uint32_t index) {
    ASSERT(index < SHADER_SAMPLER_STATE_COUNT);
    uint32_t result = s_samplerDefaults[index];
    ASSERT(result != NODEF);
    return result;
}

uint32_t GlTssGetDefault(int stage, uint32_t index) {
    ASSERT(index < SHADER_TSS_COUNT);
    // Stage -1 stands for any stage but the first: it has no coordinate index.
    const uint32_t result = GrStageStateDefault((uint32_t)stage, index);
    ASSERT(result != NODEF);
    return result;
}

uint32_t GlRenderStateGet(GlContext* context, uint32_t index) {
    ASSERT(index < SHADER_RS_COUNT);
    if ((context->renderStateSet | context->renderStateDriverOwned) & (1ull << index))
        return context->renderStates[index];
    uint32_t result = s_rsDefaults[index];
    if (result == NODEF) {
        LogWrite(LOG_TYPE_ERROR, "index %u", index);
        ASSERT(result != NODEF);
    }
    return result;
}

// The maps.

uint32_t GlMapBlend(uint32_t value) {
    static const GLenum map[] = {GL_ZERO,      GL_ONE,           GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                 GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                 GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE};
    if (value >= 1 && value <= 11)
        return map[value - 1];
    LogWrite(LOG_TYPE_DEBUG, "unsupported DX blend mode 0x%x, using GL_ONE", value);
    return GL_ONE;
}

uint32_t GlMapStencilOp(uint32_t value) {
    static const GLenum map[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                 GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    if (value >= 1 && value <= 8)
        return map[value - 1];
    LogWrite(LOG_TYPE_DEBUG, "unsupported DX stencil operation 0x%x, using GL_KEEP", value);
    return GL_KEEP;
}

uint32_t GlMapCompare(uint32_t value) {
    static const GLenum map[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    if (value >= 1 && value <= 8)
        return map[value - 1];
    LogWrite(LOG_TYPE_DEBUG, "unsupported DX comparison function 0x%x, using GL_ALWAYS", value);
    return GL_ALWAYS;
}

// GL_ONE (the value 1) is no wrap mode: an unknown mode wraps, as Direct3D's default does.
uint32_t GlMapAddress(uint32_t value) {
    switch (value) {
    case 1:
        return GL_REPEAT;
    case 2:
        return GL_MIRRORED_REPEAT;
    case 3:
        return GL_CLAMP_TO_EDGE;
    }
    LogWrite(LOG_TYPE_DEBUG, "unsupported DX texture address mode 0x%x, using GL_REPEAT", value);
    return GL_REPEAT;
}

static void LogFilter(uint32_t value) {
    LogWrite(LOG_TYPE_DEBUG, "unsupported DX texture filter type 0x%x, using GL_NEAREST", value);
}

uint32_t GlMapFilter(uint32_t minFilter, uint32_t mipFilter) {
    bool linear;
    if (minFilter == 1)
        linear = false;
    else if (minFilter == 2 || minFilter == 3)
        linear = true;
    else {
        LogFilter(minFilter);
        return GL_NEAREST;
    }
    if (mipFilter == 1)
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mipFilter == 2)
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    return linear ? GL_LINEAR : GL_NEAREST;
}

static void ColorToFloats(uint32_t argb, float* out) {
    out[0] = (float)((argb >> 16) & 0xFF) / 255.0f;
    out[1] = (float)((argb >> 8) & 0xFF) / 255.0f;
    out[2] = (float)(argb & 0xFF) / 255.0f;
    out[3] = (float)(argb >> 24) / 255.0f;
}

static bool SetFloats(float* dest, const float* source, unsigned count) {
    if (!memcmp(dest, source, count * sizeof(float)))
        return false;
    memcpy(dest, source, count * sizeof(float));
    return true;
}

static bool MapAlphaTest(GlContext* context, uint32_t enable, uint32_t reference, uint32_t function) {
    float settings[2] = {0.0f, -1.0f};
    if (enable && function != 8) {
        if (function != 7)
            LogWrite(LOG_TYPE_DEBUG, "Alpha function 0x%x not implemented", function);
        settings[0] = 1.0f;
        settings[1] = (float)reference / 255.0f;
    }
    return SetFloats(context->fragmentBlock.discardSettings, settings, 2);
}

static bool MapFog(GlContext* context, uint32_t enable, uint32_t color) {
    float fog[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    if (enable)
        ColorToFloats(color, fog);
    return SetFloats(context->fragmentBlock.fogColor, fog, 4);
}

// Returns true when the fragment block changed.
static bool GlApplyRenderState(GlContext* context, uint32_t state, uint32_t value) {
    switch (state) {
    case D3DRS_FILLMODE:
        if (value != 3)
            LogWrite(LOG_TYPE_DEBUG, "DRS_FILLMODE 0x%x not supported", value);
        return false;
    case D3DRS_ALPHATESTENABLE:
        return MapAlphaTest(context, value, GlRenderStateGet(context, D3DRS_ALPHAREF) & 0xFF,
                            GlRenderStateGet(context, D3DRS_ALPHAFUNC));
    case D3DRS_ALPHAREF:
        return MapAlphaTest(context, GlRenderStateGet(context, D3DRS_ALPHATESTENABLE), value & 0xFF,
                            GlRenderStateGet(context, D3DRS_ALPHAFUNC));
    case D3DRS_ALPHAFUNC:
        return MapAlphaTest(context, GlRenderStateGet(context, D3DRS_ALPHATESTENABLE),
                            GlRenderStateGet(context, D3DRS_ALPHAREF) & 0xFF, value);
    case D3DRS_SRCBLEND:
        GL_CALL(glBlendFunc)(GlMapBlend(value), GlMapBlend(GlRenderStateGet(context, D3DRS_DESTBLEND)));
        return false;
    case D3DRS_DESTBLEND:
        GL_CALL(glBlendFunc)(GlMapBlend(GlRenderStateGet(context, D3DRS_SRCBLEND)), GlMapBlend(value));
        return false;
    case D3DRS_CULLMODE:
        // GL's front face is clockwise, Direct3D's front: mode 2 culls clockwise faces (GL's
        // front), mode 3 counter-clockwise ones (GL's back).
        if (value == 1) {
            GL_CALL(glDisable)(GL_CULL_FACE);
        } else {
            GL_CALL(glEnable)(GL_CULL_FACE);
            GL_CALL(glCullFace)(value == 2 ? GL_FRONT : GL_BACK);
        }
        return false;
    case D3DRS_ALPHABLENDENABLE:
        if (value)
            GL_CALL(glEnable)(GL_BLEND);
        else
            GL_CALL(glDisable)(GL_BLEND);
        return false;
    case D3DRS_FOGENABLE:
        return MapFog(context, value, GlRenderStateGet(context, D3DRS_FOGCOLOR));
    case D3DRS_FOGCOLOR:
        return MapFog(context, GlRenderStateGet(context, D3DRS_FOGENABLE), value);
    case D3DRS_STENCILPASS:
        GL_CALL(glStencilOp)(GL_KEEP, GL_KEEP, GlMapStencilOp(value));
        return false;
    case D3DRS_STENCILFUNC:
        GL_CALL(glStencilFunc)(GlMapCompare(value), 0, 0xFFFFFFFF);
        return false;
    case D3DRS_TEXTUREFACTOR:
        ColorToFloats(value, context->fragmentBlock.textureFactor);
        return true;
    default:
        return false;
    }
}

// values: the stage's 32 values, for the companion of the minifying and mip filters.
static bool GlApplySamplerState(GlContext* context, uint32_t stage, uint32_t state, uint32_t value,
                                const uint32_t* values) {
    GLuint sampler = context->samplers[stage];
    switch (state) {
    case D3DSAMP_ADDRESSU:
        GL_CALL(glSamplerParameteri)(sampler, GL_TEXTURE_WRAP_S, (GLint)GlMapAddress(value));
        return false;
    case D3DSAMP_ADDRESSV:
        GL_CALL(glSamplerParameteri)(sampler, GL_TEXTURE_WRAP_T, (GLint)GlMapAddress(value));
        return false;
    case D3DSAMP_ADDRESSW:
        GL_CALL(glSamplerParameteri)(sampler, GL_TEXTURE_WRAP_R, (GLint)GlMapAddress(value));
        return false;
    case D3DSAMP_MAGFILTER: {
        GLint filter = GL_NEAREST;
        if (value == 2 || value == 3)
            filter = GL_LINEAR;
        else if (value != 1)
            LogFilter(value);
        GL_CALL(glSamplerParameteri)(sampler, GL_TEXTURE_MAG_FILTER, filter);
        return false;
    }
    case D3DSAMP_MINFILTER:
        GL_CALL(glSamplerParameteri)(sampler, GL_TEXTURE_MIN_FILTER,
                                     (GLint)GlMapFilter(value, values[D3DSAMP_MIPFILTER]));
        return false;
    case D3DSAMP_MIPFILTER:
        GL_CALL(glSamplerParameteri)(sampler, GL_TEXTURE_MIN_FILTER,
                                     (GLint)GlMapFilter(values[D3DSAMP_MINFILTER], value));
        return false;
    case D3DSAMP_MIPMAPLODBIAS: {
        float bias;
        memcpy(&bias, &value, sizeof(bias));
        return SetFloats(&context->fragmentBlock.samplerBiases[stage / 4][stage % 4], &bias, 1);
    }
    case D3DSAMP_MAXANISOTROPY:
        if (context->maxAnisotropy > 1.0f) {
            float level = (float)value;
            level = level > context->maxAnisotropy ? context->maxAnisotropy : level;
            level = level < 1.0f ? 1.0f : level;
            GL_CALL(glSamplerParameterf)(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, level);
        }
        return false;
    default:
        return false;
    }
}

void GlUploadFragmentBlock(GlContext* context) {
    if (context->boundUniformBuffer != context->fragmentBuffer) {
        GL_CALL(glBindBuffer)(GL_UNIFORM_BUFFER, context->fragmentBuffer);
        context->boundUniformBuffer = context->fragmentBuffer;
    }
    GL_CALL(glBufferData)(GL_UNIFORM_BUFFER, sizeof(GlFragmentRenderState), &context->fragmentBlock,
                          GL_DYNAMIC_DRAW);
}

void GlRenderStateSet(GlContext* context, uint32_t renderState, uint32_t value) {
    ASSERT(renderState < SHADER_RS_COUNT);
    uint64_t bit = 1ull << renderState;
    uint32_t def = s_rsDefaults[renderState];
    uint32_t current =
        ((context->renderStateSet | context->renderStateDriverOwned) & bit) ? context->renderStates[renderState] : def;
    if (current == value)
        return;
    bool changed = GlApplyRenderState(context, renderState, value);
    if (def == NODEF || value != def)
        context->renderStateSet |= bit;
    else
        context->renderStateSet &= ~bit;
    context->renderStates[renderState] = value;
    if (changed)
        GlUploadFragmentBlock(context);
}

static unsigned BitCount(uint64_t bits) {
    return (unsigned)__builtin_popcountll(bits);
}

void GlApplyRenderStateBlock(GlContext* context, const uint32_t* block, uint32_t count) {
    ASSERT(count >= 2);
    uint64_t mask = (uint64_t)block[0] | ((uint64_t)block[1] << 32);
    unsigned bits = BitCount(mask);
    ASSERT(count == 2 + bits);
    bool changed = false;
    uint64_t drop = context->renderStateSet & ~mask & ~context->renderStateDriverOwned;
    for (uint32_t state = 0; state < SHADER_RS_COUNT; ++state) {
        if (!(drop & (1ull << state)))
            continue;
        uint32_t def = s_rsDefaults[state];
        if (def == NODEF) {
            // Nothing to return to: the state stays as the last block left it, and every later
            // block drops it again; material data that does this once would fill the log.
            LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "index %u", state);
            continue;
        }
        context->renderStateSet &= ~(1ull << state);
        changed |= GlApplyRenderState(context, state, def);
    }
    const uint32_t* state = block + 2;
    const uint32_t* term = block + count;
    for (uint32_t index = 0; index < SHADER_RS_COUNT; ++index) {
        uint64_t bit = 1ull << index;
        if (!(mask & bit))
            continue;
        uint32_t v = *state++;
        if (!(context->renderStateSet & bit) || context->renderStates[index] != v) {
            changed |= GlApplyRenderState(context, index, v);
            context->renderStateSet |= bit;
            context->renderStates[index] = v;
        }
    }
    ASSERT(state == term);
    if (changed)
        GlUploadFragmentBlock(context);
}

void GlApplySamplerStateBlock(GlContext* context, uint32_t stage, const uint32_t* block, uint32_t count) {
    ASSERT(stage < SHADER_MAX_STAGES);
    ASSERT(count >= 1);
    uint32_t mask = block[0];
    unsigned bits = BitCount(mask);
    ASSERT(count == 1 + bits);
    uint32_t* values = context->samplerStates[stage];
    bool changed = false;
    uint32_t drop = context->samplerSet[stage] & ~mask;
    for (uint32_t state = 0; state < SHADER_SAMPLER_STATE_COUNT; ++state) {
        if (!(drop & (1u << state)))
            continue;
        uint32_t def = s_samplerDefaults[state];
        if (def == NODEF) {
            LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "index %u", state);
            mask |= 1u << state;  // stays set, as it is
            continue;
        }
        // Stored too, and the companion read from the stored values: the state kept by the
        // block (a minifying filter whose mip filter is dropped) must not be lost.
        values[state] = def;
        changed |= GlApplySamplerState(context, stage, state, def, values);
    }
    const uint32_t* state = block + 1;
    const uint32_t* term = block + count;
    for (uint32_t index = 0; index < SHADER_SAMPLER_STATE_COUNT; ++index) {
        uint32_t bit = 1u << index;
        if (!(block[0] & bit))
            continue;
        uint32_t v = *state++;
        if (!(context->samplerSet[stage] & bit) || values[index] != v) {
            values[index] = v;
            changed |= GlApplySamplerState(context, stage, index, v, values);
        }
    }
    ASSERT(state == term);
    context->samplerSet[stage] = mask;
    if (changed)
        GlUploadFragmentBlock(context);
}

void GlRenderStateDeleteSamplers(GlContext* context) {
    if (context->samplers[0]) {
        GL_CALL(glDeleteSamplers)(GL_SAMPLER_UNITS, context->samplers);
        memset(context->samplers, 0, sizeof(context->samplers));
    }
    if (context->depthSampler) {
        GL_CALL(glDeleteSamplers)(1, &context->depthSampler);
        context->depthSampler = 0;
    }
    if (context->fragmentBuffer) {
        GL_CALL(glDeleteBuffers)(1, &context->fragmentBuffer);
        if (context->boundUniformBuffer == context->fragmentBuffer)
            context->boundUniformBuffer = 0;
        context->fragmentBuffer = 0;
    }
}

void GlRenderStateInit(GlContext* context) {
    // A re-creation keeps the GL context: what the last one made is deleted, not leaked.
    GlRenderStateDeleteSamplers(context);
    context->renderStateSet = 0;
    memset(context->samplerSet, 0, sizeof(context->samplerSet));
    GlProgramRegistryCreate(context);
    memset(context->renderStates, 0, sizeof(context->renderStates));

    GL_CALL(glFrontFace)(GL_CW);

    context->renderStateDriverOwned = DRIVER_OWNED;
    // The copy starts as the defaults make it, so the first upload and the copy agree.
    GlFragmentRenderState& block = context->fragmentBlock;
    memset(&block, 0, sizeof(block));
    block.discardSettings[1] = -1.0f;
    for (float& f : block.textureFactor)
        f = 1.0f;
    for (float& f : block.fogColor)
        f = -1.0f;

    GL_CALL(glGenBuffers)(1, &context->fragmentBuffer);
    GL_CALL(glBindBuffer)(GL_UNIFORM_BUFFER, context->fragmentBuffer);
    context->boundUniformBuffer = context->fragmentBuffer;
    GL_CALL(glBufferData)(GL_UNIFORM_BUFFER, sizeof(block), &block, GL_DYNAMIC_DRAW);
    GL_CALL(glBindBufferBase)(GL_UNIFORM_BUFFER, 0, context->fragmentBuffer);

    for (uint32_t state = 0; state < SHADER_RS_COUNT; ++state)
        if (s_rsDefaults[state] != NODEF)
            GlApplyRenderState(context, state, s_rsDefaults[state]);

    GL_CALL(glGenSamplers)(GL_SAMPLER_UNITS, context->samplers);
    for (uint32_t unit = 0; unit < GL_SAMPLER_UNITS; ++unit) {
        GL_CALL(glBindSampler)(unit, context->samplers[unit]);
        for (uint32_t state = 0; state < SHADER_SAMPLER_STATE_COUNT; ++state)
            if (s_samplerDefaults[state] != NODEF)
                GlApplySamplerState(context, unit, state, s_samplerDefaults[state], s_samplerDefaults);
    }
    for (uint32_t stage = 0; stage < SHADER_MAX_STAGES; ++stage)
        memcpy(context->samplerStates[stage], s_samplerDefaults, sizeof(s_samplerDefaults));

    GL_CALL(glGenSamplers)(1, &context->depthSampler);
    GL_CALL(glBindSampler)(GL_SAMPLER_UNITS, context->depthSampler);
    GL_CALL(glSamplerParameteri)(context->depthSampler, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    GL_CALL(glSamplerParameteri)(context->depthSampler, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}
