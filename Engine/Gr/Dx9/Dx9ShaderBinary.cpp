#include "Engine/Gr/Dx9/Dx9ShaderBinary.h"

#include "Base/Rtl/Log.h"
#include "Engine/Gr/Dx9/Dx9Bind.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9ShaderCache.h"
#include "Engine/Gr/GrId.h"

enum : uint32_t {
    DX9_RS_CULLMODE = 22,
    DX9_RS_FOGCOLOR = 34,
    DX9_TSS_TEXTURETRANSFORMFLAGS = 24,
    DX9_TTFF_PROJECTED = 0x100,
    DX9_METRIC_ANISOTROPIC = 12,
    DX9_METRIC_CAPS = 19,
};

// Coordinate word bit: the coordinate is projected.
constexpr uint32_t DX_COORD_PROJECTED = 0x100;

static int32_t RegisterShader(void* user, const GrShaderEntry* entry) {
    return (int32_t)Dx9ShaderCacheAdd(static_cast<Dx9Context*>(user)->shaderCache, entry);
}

DxShaderBinary::DxShaderBinary(Dx9Context* context, uint32_t shaderId) : DxShader(context), m_shaderId(shaderId) {
    DxShader*& slot = Dx9ShaderEntry(context, shaderId);
    slot = this;

    const IGrDdiServices& services = Dx9Services();
    uint32_t shaderFlags = 0, renderTargetMask = 0, transformCount = 0;
    const uint32_t* transforms = nullptr;
    const uint8_t* chunk = (const uint8_t*)services.shaderGetProgramData(
        shaderId, DX_SHADER_DATA_CHUNK, &shaderFlags, &renderTargetMask, &transformCount, &transforms);
    if (chunk && !IDxShaderBinaryValidate(chunk)) {
        LogWrite(LOG_TYPE_ERROR, "Invalid shader data for %u.", shaderId);
        chunk = nullptr;
    }
    if (chunk) {
        m_data = chunk;
        m_technique = DxShaderDataChooseTechnique(chunk, DX_TECHNIQUE_RULE_VERSIONED, context->shaderQuality,
                                                  context->adapter.psVersion & 0xFFFF,
                                                  context->adapter.vsVersion & 0xFFFF, shaderId);
        if (m_technique != DX_SHADER_NO_TECHNIQUE) {
            uint32_t anisotropic = 0, caps = 0;
            services.deviceGetMetric(context->devIndex, DX9_METRIC_ANISOTROPIC, &anisotropic);
            services.deviceGetMetric(context->devIndex, DX9_METRIC_CAPS, &caps);
            DxShaderDataBuildPasses(chunk, m_technique, shaderFlags, transformCount, transforms,
                                    DxShaderDataAnisotropy(anisotropic == 1, caps), RegisterShader, context,
                                    &m_passes);
        }
    }
    if (m_passes.Count()) {
        services.idMarkCreated(context->devIndex, DDI_ID_SHADER, shaderId);
    } else {
        m_data = nullptr;
        m_technique = DX_SHADER_NO_TECHNIQUE;
    }
}

DxShaderBinary::~DxShaderBinary() {
    DxShader*& slot = Dx9ShaderEntry(m_context, m_shaderId);
    if (slot != this)
        AssertFail("m_context->shaderArray[m_shaderId] == this", ASSERT_FILE, __LINE__);
    slot = nullptr;
    for (uint32_t i = 0; i < m_passes.Count(); ++i) {
        const DxPass& pass = m_passes[i];
        Dx9ShaderCacheRelease(m_context->shaderCache, (uint32_t)pass.pixelShader);
        if (pass.vertexShader != -1)
            Dx9ShaderCacheRelease(m_context->shaderCache, (uint32_t)pass.vertexShader);
    }
    DxPassDestroyRun(m_passes.Ptr(), m_passes.Count());
    m_passes.SetCount(0);
}

uint32_t DxShaderBinary::BeginPass(uint32_t passIndex, DxPassSetup* out) {
    if (passIndex >= m_passes.Count())
        return 0;
    ASSERT(m_data);
    ASSERT(m_technique != (unsigned)-1);
    DxDataTechnique technique = DxDataGetTechnique(m_data, m_technique);
    if (passIndex >= technique.passCount)
        AssertFail("index < technique->passCount", ASSERT_FILE, __LINE__);
    DxDataPass data = DxDataGetPass(technique, passIndex);
    const DxPass& pass = m_passes[passIndex];

    DxPassSetupFill(data, pass, out);

    // A pass without render states returns them all to their defaults.
    static const uint32_t s_noRenderStates[2] = {0, 0};
    if (data.renderStateLength)
        Dx9SetRenderStateBlock(m_context, data.renderStateLength, data.renderStates);
    else
        Dx9SetRenderStateBlock(m_context, 2, s_noRenderStates);
    Dx9SetRenderState(m_context, DX9_RS_CULLMODE, pass.cullMode);

    static const uint32_t s_projected[2] = {1u << DX9_TSS_TEXTURETRANSFORMFLAGS, DX9_TTFF_PROJECTED};
    static const uint32_t s_noStageStates[1] = {0};
    for (uint32_t i = 0; i < data.samplerCount; ++i) {
        bool projected = i < data.texCoordCount && data.texCoords[i] != DX_SHADER_NONE &&
                         (data.texCoords[i] & DX_COORD_PROJECTED);
        if (projected)
            Dx9SetStageBlock(m_context, i, 2, s_projected);
        else
            Dx9SetStageBlock(m_context, i, 1, s_noStageStates);
    }
    for (uint32_t i = 0; i < data.samplerCount; ++i) {
        const uint32_t* block = pass.samplerWords + pass.samplerWords[1 + i];
        Dx9SetSamplerBlock(m_context, i, 1 + (uint32_t)__builtin_popcount(block[0]), block);
    }

    const DxShaderBinding* bindings = nullptr;
    uint32_t bindingCount = 0;
    IDirect3DPixelShader9* shader =
        Dx9ShaderCacheGetPixelShader(m_context->shaderCache, (uint32_t)pass.pixelShader, &bindings, &bindingCount);
    if (shader != m_context->curPixelShader) {
        m_context->curPixelShader = shader;
        DX9_CHECK(m_context->device->SetPixelShader(shader));
    }

    if (m_context->hazeOn) {
        const uint32_t fog = DxPassFogColor(data.passFlags, m_context->hazeColorArgb);
        Dx9SetRenderState(m_context, DX9_RS_FOGCOLOR, fog);
    }

    out->bindings = bindings;
    out->bindingCount = bindingCount;
    return 1;
}

uint32_t DxShaderBinary::GetPassCount() const {
    return m_passes.Count();
}

void DxShaderBinary::GetPassInfo(uint32_t passIndex, DxPassInfo* out) const {
    if (passIndex >= m_passes.Count())
        AssertFail("passIndex < m_passes.Count()", ASSERT_FILE, __LINE__);
    ASSERT(m_technique != (unsigned)-1);
    DxDataTechnique technique = DxDataGetTechnique(m_data, m_technique);
    if (passIndex >= technique.passCount)
        AssertFail("passIndex < technique->passCount", ASSERT_FILE, __LINE__);
    DxDataPass data = DxDataGetPass(technique, passIndex);
    const DxPass& pass = m_passes[passIndex];
    out->vertexShaderId = pass.vertexShader;
    out->shaderFlags = pass.shaderFlags;
    out->texCoordCount = data.texCoordCount;
    out->texCoords = data.texCoords;
}

bool DxShaderBinary::IsValid() const {
    return m_technique != DX_SHADER_NO_TECHNIQUE;
}

DxShader* IDxShaderBinaryCreate(Dx9Context* context, uint32_t shaderId) {
    return new DxShaderBinary(context, shaderId);
}
