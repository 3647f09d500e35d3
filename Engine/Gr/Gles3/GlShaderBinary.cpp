#include "Engine/Gr/Gles3/GlShaderBinary.h"

#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/Gles3/GlContext.h"
#include "Engine/Gr/Gles3/GlProgramRegistry.h"
#include "Engine/Gr/Gles3/GlRenderState.h"

enum : uint32_t {
    GL_METRIC_ANISOTROPIC = 12,
    GL_METRIC_CAPS = 19,
};

// Coordinate word bit: the coordinate is projected.
constexpr uint32_t GL_COORD_PROJECTED = 0x100;

static int32_t Register(void* user, const GrShaderEntry* entry) {
    return (int32_t)RegisterShader(static_cast<GlShaderCache*>(user), entry);
}

GlShaderBinary::GlShaderBinary(GlContext* context, uint32_t shaderId) : GlShader(context, shaderId) {
    const IGrDdiServices& services = GlServices();
    uint32_t shaderFlags = 0, layerMask = 0, transformCount = 0;
    const uint32_t* transforms = nullptr;
    const uint8_t* chunk = (const uint8_t*)services.shaderGetProgramData(shaderId, DX_SHADER_DATA_CHUNK, &shaderFlags,
                                                                         &layerMask, &transformCount, &transforms);
    if (chunk && !IDxShaderBinaryValidate(chunk)) {
        LogWrite(LOG_TYPE_ERROR, "Invalid shader data for %u.", shaderId);
        chunk = nullptr;
    }
    if (chunk && context->shaderQuality != 0) {
        // No shader-version check here: every technique is translated to GLSL.
        m_technique =
            DxShaderDataChooseTechnique(chunk, DX_TECHNIQUE_RULE_LAST, context->shaderQuality, 0, 0, shaderId);
        if (m_technique != DX_SHADER_NO_TECHNIQUE) {
            uint32_t anisotropic = 0, caps = 0;
            services.deviceGetMetric(context->devIndex, GL_METRIC_ANISOTROPIC, &anisotropic);
            services.deviceGetMetric(context->devIndex, GL_METRIC_CAPS, &caps);
            GlProgramRegistryCreate(context);
            DxShaderDataBuildPasses(chunk, m_technique, shaderFlags, transformCount, transforms,
                                    DxShaderDataAnisotropy(anisotropic == 1, caps), Register,
                                    context->programRegistry->shaderCache, &m_passes);
        }
    }
    if (m_passes.Count()) {
        m_data = chunk;
        m_layerMask = layerMask;
        m_bindings.resize(m_passes.Count());
        services.idMarkCreated(context->devIndex, DDI_ID_SHADER, shaderId);
    } else {
        m_technique = DX_SHADER_NO_TECHNIQUE;
    }
}

GlShaderBinary::~GlShaderBinary() {
    // The registry goes after the shader objects (GlReleaseShaders).
    if (m_passes.Count() && m_context->programRegistry) {
        GlShaderCache* cache = m_context->programRegistry->shaderCache;
        for (uint32_t i = 0; i < m_passes.Count(); ++i) {
            const DxPass& pass = m_passes[i];
            ReleaseShader(cache, (uint32_t)pass.pixelShader);
            if (pass.vertexShader != -1)
                ReleaseShader(cache, (uint32_t)pass.vertexShader);
        }
    }
    DxPassDestroyRun(m_passes.Ptr(), m_passes.Count());
    m_passes.SetCount(0);
}

DxDataPass GlShaderBinary::PassData(uint32_t passIndex) const {
    if (!m_data)
        AssertFail("m_data", ASSERT_FILE, __LINE__);
    if (m_technique == (unsigned)-1)
        AssertFail("m_technique != (unsigned)-1", ASSERT_FILE, __LINE__);
    DxDataTechnique technique = DxDataGetTechnique(m_data, m_technique);
    if (passIndex >= technique.passCount)
        AssertFail("passIndex < technique->passCount", ASSERT_FILE, __LINE__);
    return DxDataGetPass(technique, passIndex);
}

uint32_t GlShaderBinary::FlipMask(uint32_t passIndex) const {
    const DxPass& pass = m_passes[passIndex];
    const uint32_t samplerCount = pass.samplerWords[0];
    uint32_t mask = 0;
    for (uint32_t k = 0; k < samplerCount; ++k) {
        const uint32_t layer = pass.samplerLayers[k];
        if (layer != DX_SHADER_NONE && layer < 32 && (m_layerMask >> layer & 1))
            mask |= 1u << k;
    }
    return mask;
}

uint32_t GlShaderBinary::ProjectedMask(uint32_t passIndex) const {
    DxDataPass data = PassData(passIndex);
    uint32_t mask = 0;
    for (uint32_t k = 0; k < data.texCoordCount; ++k) {
        if (data.texCoords[k] != DX_SHADER_NONE && (data.texCoords[k] & GL_COORD_PROJECTED))
            mask |= 1u << k;
    }
    return mask;
}

uint32_t GlShaderBinary::BeginPass(uint32_t passIndex, DxPassSetup* out) {
    if (passIndex >= m_passes.Count())
        return 0;
    DxDataPass data = PassData(passIndex);
    const DxPass& pass = m_passes[passIndex];
    GlContext* context = m_context;

    DxPassSetupFill(data, pass, out);

    // A pass without render states returns them all to their defaults. Texture-stage
    // states are not applied: the pixel shader's translation does the projection.
    static const uint32_t s_noRenderStates[2] = {0, 0};
    if (data.renderStateLength)
        GlApplyRenderStateBlock(context, data.renderStates, data.renderStateLength);
    else
        GlApplyRenderStateBlock(context, s_noRenderStates, 2);
    GlRenderStateSet(context, D3DRS_CULLMODE, pass.cullMode);
    for (uint32_t i = 0; i < data.samplerCount; ++i) {
        const uint32_t* block = pass.samplerWords + pass.samplerWords[1 + i];
        GlApplySamplerStateBlock(context, i, block, 1 + (uint32_t)__builtin_popcount(block[0]));
    }

    GLuint shader = 0;
    const std::vector<GlConstantBinding>* bindings = nullptr;
    GlProgramRegistryCreate(context);
    GetPixelProgram(context->programRegistry->shaderCache, (uint32_t)pass.pixelShader, FlipMask(passIndex),
                    ProjectedMask(passIndex), &shader, &bindings);
    context->drawSelected.fragmentShader = shader;

    // Whenever haze is on: the draw turns fog on with the haze alone, and a colour left
    // unset would fog to black.
    if (context->passFog || context->hazeOn) {
        const uint32_t fog = DxPassFogColor(data.passFlags, context->hazeColorArgb);
        GlRenderStateSet(context, D3DRS_FOGCOLOR, fog);
    }

    std::vector<DxShaderBinding>& out_bindings = m_bindings[passIndex];
    out_bindings.clear();
    if (bindings) {
        for (const GlConstantBinding& b : *bindings)
            out_bindings.push_back({b.id, b.registerWord});
    }
    out->bindings = out_bindings.data();
    out->bindingCount = (uint32_t)out_bindings.size();
    return 1;
}

void GlShaderBinary::GetPassShaders(uint32_t passIndex, int32_t* vertexShaderId, uint32_t* samplerCount) const {
    if (passIndex >= m_passes.Count())
        AssertFail("pass < m_passes.Count()", ASSERT_FILE, __LINE__);
    *vertexShaderId = m_passes[passIndex].vertexShader;
    *samplerCount = PassData(passIndex).samplerCount;
}

void GlShaderBinary::GetPassInfo(uint32_t passIndex, DxPassInfo* out) const {
    if (passIndex >= m_passes.Count())
        AssertFail("passIndex < m_passes.Count()", ASSERT_FILE, __LINE__);
    DxDataPass data = PassData(passIndex);
    const DxPass& pass = m_passes[passIndex];
    out->vertexShaderId = pass.vertexShader;
    out->shaderFlags = pass.shaderFlags;
    out->texCoordCount = data.texCoordCount;
    out->texCoords = data.texCoords;
}

GlShader* GlShaderBinaryCreate(GlContext* context, uint32_t shaderId) {
    return new GlShaderBinary(context, shaderId);
}
