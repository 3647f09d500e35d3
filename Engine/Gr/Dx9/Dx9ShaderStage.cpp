#include "Engine/Gr/Dx9/Dx9ShaderStage.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrStagePasses.h"
#include "Engine/Gr/GrStateDefaults.h"

#include <bit>
#include <string.h>

using namespace GrStates;

// Direct3D 9 numbers of the ops, arguments and blends the stage blocks use.
enum : uint32_t {
    TOP_SELECTARG2 = 3,

    TA_DIFFUSE = 0,
    TA_CURRENT = 1,
    TA_TEXTURE = 2,
    TA_TFACTOR = 3,
    TA_COMPLEMENT = 0x10,

    CMP_LESS = 2,
    CMP_LESSEQUAL = 4,
    CMP_GREATEREQUAL = 7,
    STENCILOP_REPLACE = 3,
    STENCILOP_INCRSAT = 4,
    STENCILOP_DECRSAT = 5,
    CULL_NONE = 1,
    CULL_CW = 2,
    CULL_CCW = 3,
    FILL_WIREFRAME = 2,
    TTFF_PROJECTED = 0x100,
    TADDRESS_CLAMP = 3,
};

constexpr uint32_t COMPAT_NO_BUMP_ENV = 0x400;
constexpr uint32_t METRIC_ANISOTROPIC = 12;

// Coordinate words of the generated sources: view-space position, normal and reflection.
constexpr uint32_t COORD_NONE = 0xFFFFFFFFu;
constexpr uint32_t COORD_VIEW_POSITION = 0x2C;
constexpr uint32_t COORD_VIEW_NORMAL = 0x2B;
constexpr uint32_t COORD_VIEW_REFLECTION = 0x2028;
constexpr uint32_t COORD_PROCEDURAL = 0x100;
constexpr uint32_t COORD_GENERATED = 0x200;
constexpr uint32_t COORD_TRANSFORMED = 0x8000;
constexpr uint32_t COORD_TRANSFORMED_3D = 0x10000;
constexpr uint32_t TRANSFORM_BUMP = 0x100;

constexpr uint32_t SHADER_MARKS_LATER_PASSES = (uint32_t)GR_SHADER_WIREFRAME | (uint32_t)GR_SHADER_TRANSLUCENT;
constexpr uint32_t SHADER_BLEND_ALPHA_WRITE = 0x1800020;
constexpr uint32_t SHADER_BLEND_COLOR_WRITE = 0x40;
constexpr uint32_t SHADER_STENCIL_INCREMENT = 0x800000;
constexpr uint32_t SHADER_STENCIL_DECREMENT = 0x1000000;
constexpr uint32_t SHADER_STENCIL_LESS = 0x2000000;

enum HazeKind : uint8_t { HAZE_OWN, HAZE_BLACK, HAZE_WHITE, HAZE_GREY };

struct TexOpRow {
    uint8_t stageOp;  // D3DTEXTUREOP; 0: the stages cannot express the op
    bool swapArgs;
    bool complementFirst;
    uint8_t srcBlend;
    uint8_t destBlend;
    bool alphaTest;
    HazeKind haze;
};

static const TexOpRow s_texOps[GR_TEXOPS] = {
    {2, false, false, 2, 1, false, HAZE_OWN},      // 0 load
    {0, false, false, 2, 1, true, HAZE_OWN},       // 1 alpha test
    {0, false, false, 2, 1, true, HAZE_OWN},       // 2 alpha test inverse
    {7, false, false, 2, 2, false, HAZE_BLACK},    // 3 add
    {0, false, false, 5, 2, true, HAZE_BLACK},     // 4 add weighted
    {18, false, false, 2, 5, true, HAZE_BLACK},    // 5 add scaled previous
    {11, false, false, 2, 4, false, HAZE_BLACK},   // 6 screen
    {13, false, false, 5, 6, true, HAZE_OWN},      // 7 blend
    {0, false, false, 6, 5, true, HAZE_OWN},       // 8 blend inverse
    {0, false, false, 3, 4, false, HAZE_BLACK},    // 9 blend colour
    {0, false, false, 4, 3, false, HAZE_WHITE},    // 10 blend colour inverse
    {15, false, false, 2, 6, false, HAZE_BLACK},   // 11 blend premultiplied
    {0, false, false, 6, 2, true, HAZE_BLACK},     // 12 add inverse weighted
    {4, false, false, 9, 1, false, HAZE_WHITE},    // 13 modulate
    {5, false, false, 9, 3, false, HAZE_GREY},     // 14 modulate 2x
    {4, false, true, 1, 4, false, HAZE_BLACK},     // 15 modulate inverse
    {3, false, false, 1, 2, false, HAZE_OWN},      // 16 first effect
    {0, false, false, 2, 1, true, HAZE_OWN},       // 17
    {0, false, false, 2, 1, true, HAZE_OWN},       // 18
    {18, true, false, 5, 2, true, HAZE_BLACK},     // 19 add scaled previous reversed
    {0, false, false, 2, 5, true, HAZE_BLACK},     // 20
    {16, false, false, 5, 6, true, HAZE_OWN},      // 21 blend inverse reversed
    {16, true, false, 6, 5, true, HAZE_OWN},       // 22 blend reversed
    {22, false, false, 1, 1, false, HAZE_OWN},     // 23 bump environment map
};

uint32_t DxStageHazeColor(uint32_t op, uint32_t hazeColor) {
    if (op >= GR_TEXOPS)
        return hazeColor;
    switch (s_texOps[op].haze) {
    case HAZE_BLACK:
        return 0;
    case HAZE_WHITE:
        return 0xFFFFFFFFu;
    case HAZE_GREY:
        return 0xFF7F7F7Fu;
    default:
        return hazeColor;
    }
}

// The states of one block before the defaults are dropped.
struct StateSet {
    uint32_t mask[2];
    uint32_t values[64];

    void Set(uint32_t state, uint32_t value) {
        mask[state >> 5] |= 1u << (state & 31);
        values[state] = value;
    }
};

// Appends {mask, values} of the states of set whose value differs from its default.
template <class DefaultFn>
static void AppendBlock(const StateSet& set, uint32_t maskWords, DefaultFn defaultOf, TArray<uint32_t>* out) {
    uint32_t masks[2] = {};
    for (uint32_t w = 0; w < maskWords; ++w)
        for (uint32_t bits = set.mask[w]; bits; bits &= bits - 1) {
            uint32_t state = w * 32 + (uint32_t)std::countr_zero(bits);
            if (set.values[state] != defaultOf(state))
                masks[w] |= 1u << (state & 31);
        }
    for (uint32_t w = 0; w < maskWords; ++w)
        out->Add(masks[w]);
    for (uint32_t w = 0; w < maskWords; ++w)
        for (uint32_t bits = masks[w]; bits; bits &= bits - 1)
            out->Add(set.values[w * 32 + (uint32_t)std::countr_zero(bits)]);
}

static bool HasTexture(const GrStageRecord& r) {
    return r.texLayer >= 0;
}

static bool HasTransform(const GrStageRecord& r) {
    return r.texTransform != -1;
}

// False for a generated source the vertex shaders do not know (a UV set read from data).
static bool CoordWord(const GrStageRecord& r, uint32_t* word) {
    if (!HasTexture(r)) {
        *word = COORD_NONE;
        return true;
    }
    uint32_t w;
    if (r.texArray >= 0)
        w = (uint32_t)r.texArray;
    else if (r.texArray == -1)
        w = COORD_VIEW_POSITION;
    else if (r.texArray == -2)
        w = COORD_VIEW_NORMAL;
    else if (r.texArray == -3)
        w = COORD_VIEW_REFLECTION;
    else
        return false;
    uint32_t texFlags = r.texFlags;
    int32_t texArray = r.texArray;
    if (texFlags & GR_TEXFLAG_PROCEDURAL) {
        ASSERT(texFlags & DDI_TEXFLAG_PROCEDURAL_3D);
        ASSERT(texArray < 0);
        w += COORD_PROCEDURAL;
    }
    if (HasTransform(r))
        w += (r.texFlags & DDI_TEXFLAG_PROCEDURAL_3D) ? COORD_TRANSFORMED_3D : COORD_TRANSFORMED;
    else if (r.texArray < 0)
        w += COORD_GENERATED;
    *word = w;
    return true;
}

// A bump stage without a transform keeps "none": the bump mark alone would read as a
// transform reference.
static uint32_t TransformWord(const GrStageRecord& r) {
    if (!HasTransform(r))
        return 0xFFFFFFFFu;
    return (uint32_t)r.texTransform + ((r.texFlags & GR_TEXFLAG_BUMP_STAGE) ? TRANSFORM_BUMP : 0);
}

// The two arguments of a colour or alpha op from the record's input bits.
struct ArgBits {
    uint32_t texture, diffuse, factor, invert;      // first argument
    uint32_t diffuse2, factor2, invert2;            // second argument
};
static const ArgBits s_colorArgs = {GR_STAGE_ARG_TEXTURE,  GR_STAGE_ARG_DIFFUSE,  GR_STAGE_ARG_CONSTANT,
                                    GR_STAGE_ARG_INVERT,   GR_STAGE_ARG2_DIFFUSE, GR_STAGE_ARG2_CONSTANT,
                                    GR_STAGE_ARG2_INVERT};
static const ArgBits s_alphaArgs = {GR_STAGE_ARG_TEXTURE_ALPHA, GR_STAGE_ARG_DIFFUSE_ALPHA,
                                    GR_STAGE_ARG_CONSTANT_ALPHA, GR_STAGE_ARG_INVERT_ALPHA,
                                    GR_STAGE_ARG2_DIFFUSE_ALPHA, GR_STAGE_ARG2_CONSTANT_ALPHA,
                                    GR_STAGE_ARG2_INVERT_ALPHA};

static uint32_t FirstArg(uint32_t a, const ArgBits& bits, const TexOpRow& row, uint32_t stage, bool color) {
    uint32_t arg;
    if (a & bits.texture)
        arg = TA_TEXTURE;
    else if (a & bits.diffuse)
        arg = TA_DIFFUSE;
    else if (a & bits.factor)
        arg = TA_TFACTOR;
    else {
        // Stage 0 has nothing below it; for colour the pass service never asks for it.
        if (color)
            ASSERT(stage);
        arg = TA_CURRENT;
    }
    if (((a & bits.invert) != 0) != row.complementFirst)
        arg |= TA_COMPLEMENT;
    return arg;
}

static uint32_t SecondArg(uint32_t a, const ArgBits& bits) {
    uint32_t arg = (a & bits.diffuse2) ? TA_DIFFUSE : (a & bits.factor2) ? TA_TFACTOR : TA_CURRENT;
    if (a & bits.invert2)
        arg |= TA_COMPLEMENT;
    return arg;
}

static void SetOp(StateSet* tss, uint32_t opState, uint32_t arg1State, uint32_t arg2State, const TexOpRow& row,
                  uint32_t first, uint32_t second) {
    tss->Set(opState, row.stageOp);
    tss->Set(arg1State, row.swapArgs ? second : first);
    tss->Set(arg2State, row.swapArgs ? first : second);
}

static uint32_t FloatBits(float f) {
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// The blocks of stage s, or false when the stage cannot be expressed.
static bool AppendStageBlocks(const GrStageRecord& r, uint32_t stage, const DxStageEnv& env, bool* cutout,
                              TArray<uint32_t>* out) {
    uint32_t a = r.argMask;
    uint32_t t = r.texFlags;
    bool bump = r.colorOp == GR_TEXOP_BUMP_ENV || r.alphaOp == GR_TEXOP_BUMP_ENV;
    // Ops come from material data as well: anything beyond the table is refused.
    if (r.colorOp >= GR_TEXOPS || (bump && (env.compatFlags & COMPAT_NO_BUMP_ENV)))
        return false;
    const TexOpRow& color = s_texOps[r.colorOp];
    if (!color.stageOp)
        return false;

    StateSet tss{};
    SetOp(&tss, TSS_COLOROP, TSS_COLORARG1, TSS_COLORARG2, color, FirstArg(a, s_colorArgs, color, stage, true),
          SecondArg(a, s_colorArgs));
    if (r.alphaOp == GR_TEXOP_FIRST_EFFECT) {
        tss.Set(TSS_ALPHAOP, TOP_SELECTARG2);
    } else {
        if (r.alphaOp >= GR_TEXOPS || !s_texOps[r.alphaOp].stageOp)
            return false;
        const TexOpRow& alpha = s_texOps[r.alphaOp];
        SetOp(&tss, TSS_ALPHAOP, TSS_ALPHAARG1, TSS_ALPHAARG2, alpha, FirstArg(a, s_alphaArgs, alpha, stage, false),
              SecondArg(a, s_alphaArgs));
        *cutout = (t & GR_TEXFLAG_CUTOUT_ALPHA) != 0;
    }

    StateSet samp{};
    samp.Set(SAMP_MAGFILTER, D3DTEXF_LINEAR);
    bool anisotropic = (t & GR_TEXFLAG_ANISOTROPIC) || env.anisotropic == 1;
    if (anisotropic && (env.caps & DX9_CAP_ANISOTROPY_4) && !bump) {
        samp.Set(SAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
        samp.Set(SAMP_MAXANISOTROPY,
                 (env.caps & DX9_CAP_ANISOTROPY_16) ? 16 : (env.caps & DX9_CAP_ANISOTROPY_8) ? 8 : 4);
    } else {
        samp.Set(SAMP_MINFILTER, D3DTEXF_LINEAR);
    }
    bool mipLinear = (env.trilinear || (t & GR_TEXFLAG_MIP_LINEAR) || env.anisotropic == 1) &&
                     !(t & GR_TEXFLAG_MIP_POINT);
    samp.Set(SAMP_MIPFILTER, mipLinear ? D3DTEXF_LINEAR : D3DTEXF_POINT);
    if (t & GR_TEXFLAG_LOD_BIAS_DOWN)
        samp.Set(SAMP_MIPMAPLODBIAS, FloatBits(-0.5f));
    else if (t & GR_TEXFLAG_LOD_BIAS_UP)
        samp.Set(SAMP_MIPMAPLODBIAS, FloatBits(0.5f));

    if (HasTexture(r)) {
        if (t & GR_TEXFLAG_PROCEDURAL) {
            const GrStageRecord& stageDef = r;
            ASSERT(stageDef.texFlags & DDI_TEXFLAG_PROCEDURAL_3D);
            ASSERT(stageDef.texArray < 0);
            tss.Set(TSS_TEXTURETRANSFORMFLAGS, TTFF_PROJECTED);
        }
        if (t & GR_TEXFLAG_CLAMP_U)
            samp.Set(SAMP_ADDRESSU, TADDRESS_CLAMP);
        if (t & GR_TEXFLAG_CLAMP_V)
            samp.Set(SAMP_ADDRESSV, TADDRESS_CLAMP);
    }

    uint32_t (*stageDefault)(uint32_t, uint32_t) = env.stageDefault ? env.stageDefault : Dx9DefaultStageState;
    AppendBlock(tss, 1, [stage, stageDefault](uint32_t state) { return stageDefault(stage, state); }, out);
    AppendBlock(samp, 1, Dx9DefaultSamplerState, out);
    return true;
}

static void AppendRenderStateBlock(const GrStageRecord& end, uint32_t shaderFlags, bool cutout,
                                   TArray<uint32_t>* out) {
    uint32_t b = end.colorOp;
    StateSet rs{};
    if (b != GR_TEXOP_LOAD) {
        const TexOpRow& row = s_texOps[b];
        rs.Set(RS_ALPHABLENDENABLE, 1);
        rs.Set(RS_SRCBLEND, row.srcBlend);
        rs.Set(RS_DESTBLEND, row.destBlend);
        if (row.alphaTest) {
            rs.Set(RS_ALPHATESTENABLE, 1);
            if (b == GR_TEXOP_ADD_SCALED_PREVIOUS) {
                rs.Set(RS_ALPHAFUNC, CMP_GREATEREQUAL);
                rs.Set(RS_ALPHAREF, 0);
            } else {
                uint32_t base = cutout                                                         ? 0xC0
                                : (b == GR_TEXOP_ALPHA_TEST || b == GR_TEXOP_ALPHA_TEST_INVERSE) ? 0x80
                                                                                               : 1;
                bool inverse = b == GR_TEXOP_ALPHA_TEST_INVERSE || b == GR_TEXOP_BLEND_INVERSE;
                rs.Set(RS_ALPHAFUNC, inverse ? CMP_LESSEQUAL : CMP_GREATEREQUAL);
                rs.Set(RS_ALPHAREF, inverse ? 255 - base : base);
            }
        }
    }
    rs.Set(RS_CULLMODE, (shaderFlags & GR_SHADER_CULL_DEFAULT)    ? CULL_CCW
                        : (shaderFlags & GR_SHADER_CULL_REVERSED) ? CULL_CW
                                                                  : CULL_NONE);
    // Stencil-less-and-replace is one pair: every other pass keeps the default stencil states.
    if (shaderFlags & SHADER_STENCIL_INCREMENT) {
        rs.Set(RS_STENCILPASS, STENCILOP_INCRSAT);
    } else if (shaderFlags & SHADER_STENCIL_DECREMENT) {
        rs.Set(RS_STENCILPASS, STENCILOP_DECRSAT);
    } else if (shaderFlags & SHADER_STENCIL_LESS) {
        rs.Set(RS_STENCILFUNC, CMP_LESS);
        rs.Set(RS_STENCILPASS, STENCILOP_REPLACE);
    }
    if (end.texFlags & GR_TEXFLAG_WIREFRAME)
        rs.Set(RS_FILLMODE, FILL_WIREFRAME);
    AppendBlock(rs, 2, Dx9DefaultRenderState, out);
}

bool DxStageTranslatePass(const GrStageRecord* records, uint32_t count, uint32_t passIndex, uint32_t shaderFlags,
                          const DxStageEnv& env, TArray<uint32_t>* out) {
    ASSERT(count >= 1 && count <= SHADER_MAX_STAGES);
    uint32_t stages = count - 1;
    const GrStageRecord& end = records[stages];
    if (end.colorOp >= GR_TEXOPS)
        return false;
    out->Add(end.colorOp);
    if (end.pixelProgram != -1 || end.vertexProgram != -1)
        return false;

    uint32_t flagsAt = out->Add(0);
    uint32_t usesDiffuse = 0;
    uint32_t passFlags = 0;
    bool carryMark = false;
    for (uint32_t i = 0; i < count; ++i) {
        const GrStageRecord& r = records[i];
        if ((r.argMask & (GR_STAGE_ARG_DIFFUSE | GR_STAGE_ARG_DIFFUSE_ALPHA)) ||
            (r.texFlags & (GR_TEXFLAG_ARG_COLOR_DIFFUSE | GR_TEXFLAG_ARG_ALPHA_DIFFUSE)))
            usesDiffuse = 1;
        // The end record has no coordinates; pass shaders mark its transform 0x7FFFFFFF.
        if (i < count - 1 && HasTransform(r)) {
            passFlags |= DX_PASS_FLAG_TRANSFORM;
            if (r.texFlags & GR_TEXFLAG_BUMP_STAGE)
                passFlags |= DX_PASS_FLAG_BUMP_TRANSFORM;
        }
        if (HasTexture(r) && (r.texFlags & GR_TEXFLAG_CARRY_MARK))
            carryMark = true;
    }
    out->Add(usesDiffuse);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t word;
        if (!CoordWord(records[i], &word))
            return false;
        out->Add(word);
    }
    for (uint32_t i = 0; i < count; ++i)
        out->Add((uint32_t)records[i].texLayer);
    for (uint32_t i = 0; i < count; ++i)
        out->Add(TransformWord(records[i]));

    ASSERT(stages);
    bool cutout = false;
    for (uint32_t s = 0; s < stages; ++s)
        if (!AppendStageBlocks(records[s], s, env, &cutout, out))
            return false;
    out->Add(0);
    out->Add(0);
    AppendRenderStateBlock(end, shaderFlags, cutout, out);

    if (passIndex > 0 && (shaderFlags & SHADER_MARKS_LATER_PASSES) && !carryMark)
        passFlags |= DX_PASS_FLAG_LATER_PASS;
    if (shaderFlags & SHADER_BLEND_ALPHA_WRITE)
        passFlags |= DX_PASS_FLAG_BLEND_ALPHA_WRITE;
    else if (shaderFlags & SHADER_BLEND_COLOR_WRITE)
        passFlags |= DX_PASS_FLAG_BLEND_COLOR_WRITE;
    (*out)[flagsAt] = passFlags;
    return true;
}

DxStageEnv DxStageEnvOf(const Dx9Context* context) {
    DxStageEnv env{};
    env.textureStages = context->adapter.textureStages;
    env.caps = context->adapter.caps;
    env.compatFlags = context->adapter.compatFlags;
    uint32_t anisotropic = 0;
    if (Dx9Services().deviceGetMetric(context->devIndex, METRIC_ANISOTROPIC, &anisotropic))
        env.anisotropic = anisotropic;
    env.trilinear = context->trilinearOption;
    return env;
}

DxShaderStage::DxShaderStage(Dx9Context* context, uint32_t shaderId)
    : DxShader(context), m_shaderId(shaderId), m_passCount(0), m_stageCount{}, m_stateOffset{} {}

DxShaderStage::~DxShaderStage() {
    DxShader*& entry = Dx9ShaderEntry(m_context, m_shaderId);
    if (entry != this)
        AssertFail("m_context->shaderArray[m_shaderId] == this", ASSERT_FILE, __LINE__);
    entry = nullptr;
}

bool DxShaderStage::BuildPass(uint32_t pass, bool* last) {
    ASSERT(pass < SHADER_MAX_PASSES);
    ASSERT(m_stageCount[pass] <= SHADER_MAX_STAGES);
    ASSERT(!m_stateOffset[pass]);
    DxStageEnv env = DxStageEnvOf(m_context);
    uint32_t capacity = env.textureStages + 1;
    if (capacity > SHADER_MAX_STAGES)
        capacity = SHADER_MAX_STAGES;
    uint32_t offset = m_stream.Count();
    const IGrDdiServices& services = Dx9Services();
    // Fewer stages per pass split the material into more passes the stages may express.
    for (; capacity >= 2; --capacity) {
        m_stageCount[pass] = capacity;
        GrStageRecord records[SHADER_MAX_STAGES];
        uint32_t shaderFlags = 0, targets = 0, lastPass = 0;
        if (!services.shaderGetPassData(m_shaderId, pass, m_stageCount, records, &shaderFlags, &targets,
                                        &lastPass))
            break;
        uint32_t count = m_stageCount[pass];
        ASSERT(m_stageCount[pass] <= SHADER_MAX_STAGES);
        if (DxStageTranslatePass(records, count, pass, shaderFlags, env, &m_stream) &&
            count - 1 <= env.textureStages) {
            m_stateOffset[pass] = offset;
            *last = lastPass != 0;
            return true;
        }
        m_stream.Trim(offset);
    }
    m_stageCount[pass] = 0;
    m_stream.Trim(offset);
    return false;
}

static uint32_t BlockWords(const uint32_t* block, uint32_t maskWords) {
    uint32_t words = maskWords;
    for (uint32_t w = 0; w < maskWords; ++w)
        words += (uint32_t)std::popcount(block[w]);
    return words;
}

// Copies a render-state block with one more state (not in it) into out; returns its words.
static uint32_t WithState(const uint32_t* block, uint32_t state, uint32_t value, uint32_t* out) {
    out[0] = block[0];
    out[1] = block[1];
    out[state >> 5] |= 1u << (state & 31);
    uint32_t n = 2;
    const uint32_t* values = block + 2;
    for (uint32_t w = 0; w < 2; ++w)
        for (uint32_t bits = out[w]; bits; bits &= bits - 1) {
            uint32_t s = w * 32 + (uint32_t)std::countr_zero(bits);
            out[n++] = s == state ? value : *values++;
        }
    return n;
}

uint32_t DxShaderStage::BeginPass(uint32_t passIndex, DxPassSetup* out) {
    if (passIndex >= m_passCount)
        return 0;
    uint32_t k = m_stageCount[passIndex];
    const uint32_t* words = m_stream.Ptr() + m_stateOffset[passIndex];
    const uint32_t* coords = words + DX_PASS_WORD_COORDS;
    GrStagePassSetup(words, k, out);

    const uint32_t* block = coords + 3 * k;
    for (uint32_t s = 0; s < k; ++s) {
        block = Dx9SetStageBlock(m_context, s, BlockWords(block, 1), block);
        block = Dx9SetSamplerBlock(m_context, s, BlockWords(block, 1), block);
    }
    uint32_t fog = m_context->hazeOn ? DxStageHazeColor(words[DX_PASS_WORD_BUFFER_OP], m_context->hazeColorArgb)
                                     : Dx9DefaultRenderState(RS_FOGCOLOR);
    if (fog == Dx9DefaultRenderState(RS_FOGCOLOR)) {
        Dx9SetRenderStateBlock(m_context, BlockWords(block, 2), block);
    } else {
        // The fog colour travels inside the block: set apart, the block would return it
        // to its default.
        uint32_t withFog[2 + 64];
        uint32_t n = WithState(block, RS_FOGCOLOR, fog, withFog);
        Dx9SetRenderStateBlock(m_context, n, withFog);
    }
    if (m_context->curPixelShader) {
        m_context->curPixelShader = nullptr;
        m_context->device->SetPixelShader(nullptr);
    }
    return 1;
}

void DxShaderStage::GetPassInfo(uint32_t passIndex, DxPassInfo* out) const {
    ASSERT(passIndex < m_passCount);
    GrStagePassInfo(m_stream.Ptr() + m_stateOffset[passIndex], m_stageCount[passIndex], out);
}

static bool BuildPassOf(void* shader, uint32_t pass, bool* last) {
    return ((DxShaderStage*)shader)->BuildPass(pass, last);
}

DxShader* IDxShaderStageCreate(Dx9Context* context, uint32_t shaderId) {
    DxShader*& entry = Dx9ShaderEntry(context, shaderId);
    DxShaderStage* shader = new DxShaderStage(context, shaderId);
    entry = shader;
    shader->m_passCount = GrStageBuildPasses(BuildPassOf, shader, SHADER_MAX_PASSES, &shader->m_stream);
    Dx9Services().idMarkCreated(context->devIndex, DDI_ID_SHADER, shaderId);
    return shader;
}
