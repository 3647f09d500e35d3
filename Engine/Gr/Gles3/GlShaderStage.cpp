#include "Engine/Gr/Gles3/GlShaderStage.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/Dx9/Dx9Adapter.h"
#include "Engine/Gr/Dx9/Dx9Shader.h"
#include "Engine/Gr/Gles3/GlFragmentProgram.h"
#include "Engine/Gr/Gles3/GlRenderState.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrStagePasses.h"

#include <bit>

constexpr uint32_t METRIC_ANISOTROPIC = 12;
constexpr uint32_t SHADER_HALF_TEXEL = 0x80000000u;
constexpr uint32_t PROGRAM_HALF_TEXEL = GL_TSS_PROGRAM_HALF_TEXEL;
constexpr uint32_t COORD_NONE = 0xFFFFFFFFu;
constexpr uint32_t COORD_PROJECTED = 0x100;
constexpr uint32_t LAYER_NONE = 0xFFFFFFFFu;
constexpr uint32_t TSS_ALPHAOP = 4;

// The fragment generator reads a stage-0 alpha op left out as modulate, where the state
// default is select-first: recording it always keeps the two readings apart.
static uint32_t StageDefault(uint32_t stage, uint32_t state) {
    if (stage == 0 && state == TSS_ALPHAOP)
        return 0xFFFFFFFFu;
    return Dx9DefaultStageState(stage, state);
}

// GL has no adapter stage limit, no bump compatibility flag and no trilinear option; its
// anisotropic stages always take 4 as the maximum.
static DxStageEnv StageEnv(const GlContext* context) {
    DxStageEnv env{};
    env.textureStages = SHADER_MAX_STAGES - 1;
    env.caps = DX9_CAP_ANISOTROPY_4;
    uint32_t anisotropic = 0;
    if (GlServices().deviceGetMetric(context->devIndex, METRIC_ANISOTROPIC, &anisotropic))
        env.anisotropic = anisotropic;
    env.stageDefault = StageDefault;
    return env;
}

static uint32_t BlockWords(const uint32_t* block, uint32_t maskWords) {
    uint32_t words = maskWords;
    for (uint32_t w = 0; w < maskWords; ++w)
        words += (uint32_t)std::popcount(block[w]);
    return words;
}

GlShaderStage::GlShaderStage(GlContext* context, uint32_t shaderId)
    : GlShader(context, shaderId), m_passCount(0), m_stageCount{}, m_stateOffset{}, m_layerMask(0) {}

GlShaderStage::~GlShaderStage() = default;

bool GlShaderStage::BuildPass(uint32_t pass, bool* last) {
    ASSERT(pass < SHADER_MAX_PASSES);
    ASSERT(m_stageCount[pass] <= SHADER_MAX_STAGES);
    ASSERT(!m_stateOffset[pass]);
    const DxStageEnv env = StageEnv(m_context);
    const uint32_t offset = m_stream.Count();
    const IGrDdiServices& services = GlServices();
    // Fewer records per pass split the material into more passes the mapping may express.
    // Below two records there is no stage left to try: the ops come from material data, so
    // the pass is given up rather than stopping the program.
    for (uint32_t capacity = SHADER_MAX_STAGES; capacity >= 2;) {
        m_stageCount[pass] = capacity;
        GrStageRecord records[SHADER_MAX_STAGES];
        uint32_t shaderFlags = 0, layerMask = 0, lastPass = 0;
        if (!services.shaderGetPassData(m_shaderId, pass, m_stageCount, records, &shaderFlags, &layerMask,
                                        &lastPass))
            break;
        const uint32_t count = m_stageCount[pass];
        ASSERT(m_stageCount[pass] <= SHADER_MAX_STAGES);
        // The pass service always ends a pass with its end record after one stage at least.
        if (count < 2)
            AssertFail("stage", ASSERT_FILE, __LINE__);
        if (records[count - 1].texLayer < 0 &&
            DxStageTranslatePass(records, count, pass, shaderFlags, env, &m_stream)) {
            if (shaderFlags & SHADER_HALF_TEXEL)
                m_stream[offset + DX_PASS_WORD_FLAGS] |= PROGRAM_HALF_TEXEL;
            m_stateOffset[pass] = offset;
            m_layerMask = layerMask;
            *last = lastPass != 0;
            return true;
        }
        m_stream.Trim(offset);
        capacity = (count < capacity ? count : capacity) - 1;
    }
    m_stageCount[pass] = 0;
    m_stream.Trim(offset);
    return false;
}

uint32_t GlShaderStage::FlipMask(uint32_t passIndex) const {
    ASSERT(passIndex < m_passCount);
    const uint32_t k = m_stageCount[passIndex];
    const uint32_t* layers = m_stream.Ptr() + m_stateOffset[passIndex] + DX_PASS_WORD_COORDS + k;
    uint32_t mask = 0;
    for (uint32_t s = 0; s < k; ++s)
        if (layers[s] != LAYER_NONE && layers[s] < 32 && (m_layerMask >> layers[s] & 1))
            mask |= 1u << s;
    return mask;
}

uint32_t GlShaderStage::ProjectedMask(uint32_t passIndex) const {
    ASSERT(passIndex < m_passCount);
    const uint32_t k = m_stageCount[passIndex];
    const uint32_t* coords = m_stream.Ptr() + m_stateOffset[passIndex] + DX_PASS_WORD_COORDS;
    uint32_t mask = 0;
    for (uint32_t s = 0; s < k; ++s)
        if (coords[s] != COORD_NONE && (coords[s] & COORD_PROJECTED))
            mask |= 1u << s;
    return mask;
}

uint32_t GlShaderStage::BeginPass(uint32_t passIndex, DxPassSetup* out) {
    if (passIndex >= m_passCount)
        return 0;
    const uint32_t k = m_stageCount[passIndex];
    const uint32_t* words = m_stream.Ptr() + m_stateOffset[passIndex];
    const uint32_t* coords = words + DX_PASS_WORD_COORDS;
    GrStagePassSetup(words, k, out);

    // Whenever haze is on: the draw turns fog on with the haze alone, and a colour left
    // unset would fog to black.
    if (m_context->passFog || m_context->hazeOn)
        GlRenderStateSet(m_context, D3DRS_FOGCOLOR,
                         DxStageHazeColor(words[DX_PASS_WORD_BUFFER_OP], m_context->hazeColorArgb));

    // The stage blocks of stages 0 .. k-2; the empty pair of the end record follows them.
    const uint32_t* stages = coords + 3 * k;
    const uint32_t* block = stages;
    for (uint32_t s = 0; s + 1 < k; ++s) {
        block += BlockWords(block, 1);
        const uint32_t samplerWords = BlockWords(block, 1);
        GlApplySamplerStateBlock(m_context, s, block, samplerWords);
        block += samplerWords;
    }
    const uint32_t streamLength = (uint32_t)(block - stages);
    m_context->drawSelected.fragmentShader =
        GetTssFragmentShader(m_context, FlipMask(passIndex), ProjectedMask(passIndex),
                             words[DX_PASS_WORD_SHADER_FLAGS], words[DX_PASS_WORD_FLAGS], streamLength, stages);

    const uint32_t* renderStates = block + 2;
    GlApplyRenderStateBlock(m_context, renderStates, BlockWords(renderStates, 2));
    return 1;
}

void GlShaderStage::GetPassShaders(uint32_t passIndex, int32_t* vertexShaderId, uint32_t* samplerCount) const {
    ASSERT(passIndex < m_passCount);
    *vertexShaderId = -1;
    *samplerCount = m_stageCount[passIndex];
}

void GlShaderStage::GetPassInfo(uint32_t passIndex, DxPassInfo* out) const {
    ASSERT(passIndex < m_passCount);
    GrStagePassInfo(m_stream.Ptr() + m_stateOffset[passIndex], m_stageCount[passIndex], out);
}

static bool BuildPassOf(void* shader, uint32_t pass, bool* last) {
    return ((GlShaderStage*)shader)->BuildPass(pass, last);
}

GlShader* GlShaderStageCreate(GlContext* context, uint32_t shaderId) {
    GlShaderStage* shader = new GlShaderStage(context, shaderId);
    shader->m_passCount = GrStageBuildPasses(BuildPassOf, shader, SHADER_MAX_PASSES, &shader->m_stream);
    GlServices().idMarkCreated(context->devIndex, DDI_ID_SHADER, shaderId);
    return shader;
}
