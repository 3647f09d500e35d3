#include "Engine/Gr/Gles3/GlFragmentProgram.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/Gles3/GlContext.h"
#include "Engine/Gr/Gles3/GlFragmentLean.h"
#include "Engine/Gr/Gles3/GlProgramRegistry.h"
#include "Engine/Gr/Gles3/GlShaderTranslate.h"
#include "Engine/Gr/GrStateDefaults.h"

#include <bit>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unordered_map>
#include <vector>

namespace {

// The Direct3D 9 texture-stage state numbers the generator reads; one more than those with
// defaults.
using namespace GrStates;
constexpr uint32_t TSS_CONSTANT = 32;

enum : uint32_t {
    TOP_DISABLE = 1,
    TOP_SELECTARG1 = 2,
    TOP_SELECTARG2 = 3,
    TOP_MODULATE = 4,
    TOP_MODULATE2X = 5,
    TOP_MODULATE4X = 6,
    TOP_ADD = 7,
    TOP_ADDSIGNED = 8,
    TOP_ADDSIGNED2X = 9,
    TOP_SUBTRACT = 10,
    TOP_ADDSMOOTH = 11,
    TOP_BLENDDIFFUSEALPHA = 12,
    TOP_BLENDTEXTUREALPHA = 13,
    TOP_BLENDTEXTUREALPHAPM = 15,
    TOP_BLENDCURRENTALPHA = 16,
    TOP_MODULATEALPHA_ADDCOLOR = 18,
    TOP_BUMPENVMAP = 22,
};

enum : uint32_t {
    TA_DIFFUSE = 0,
    TA_CURRENT = 1,
    TA_TEXTURE = 2,
    TA_TFACTOR = 3,
    TA_CONSTANT = 6,
    TA_SELECTMASK = 0xF,
    TA_COMPLEMENT = 0x10,
    TA_ALPHAREPLICATE = 0x20,
};

struct TssCacheEntry {
    uint32_t words[4];
    uint32_t streamLength;
    uint32_t hash;
    std::vector<uint32_t> stream;
    GLuint shader;
    bool ownsShader;  // false for the registry's default shader
};

}  // namespace

struct GlFragmentProgramCache {
    std::unordered_multimap<uint32_t, TssCacheEntry*> entries;  // by key hash
};

uint32_t TssProgramKey::Hash() const {
    // FNV-1a over the four words and the stream's bytes.
    uint32_t h = 2166136261u;
    auto mix = [&h](uint32_t word) {
        for (int i = 0; i < 4; ++i) {
            h ^= (word >> (8 * i)) & 0xFF;
            h *= 16777619u;
        }
    };
    mix(flipMask);
    mix(projectedMask);
    mix(inputFlags);
    mix(programFlags);
    for (uint32_t i = 0; i < streamLength; ++i)
        mix(stream[i]);
    return h;
}

bool TssProgramKey::operator==(const TssProgramKey& other) const {
    return flipMask == other.flipMask && projectedMask == other.projectedMask && inputFlags == other.inputFlags &&
           programFlags == other.programFlags && streamLength == other.streamLength &&
           (!streamLength || !memcmp(stream, other.stream, 4 * (size_t)streamLength));
}

static uint32_t CoordOf(const TssStageState& state, uint32_t s) {
    uint32_t t = state.stages[s][TSS_TEXCOORDINDEX];
    return t == GL_TSS_UNSET ? s : t;
}

void TssReadStream(uint32_t streamLength, const uint32_t* stream, TssStageState* state) {
    memset(state->stages, 0xFF, sizeof(state->stages));
    state->stageCount = 0;
    state->usedCoords = 0;
    size_t pos = 0;
    for (uint32_t s = 0; s < GL_TSS_MAX_STAGES && pos < streamLength; ++s) {
        // A block cut short by the stream's end keeps the values it has.
        for (uint32_t bits = stream[pos++]; bits && pos < streamLength; bits &= bits - 1)
            state->stages[s][std::countr_zero(bits)] = stream[pos++];
        if (pos < streamLength)
            pos += 1 + (size_t)std::popcount(stream[pos]);
        uint32_t op = state->stages[s][TSS_COLOROP];
        if (s > 0 && (op == GL_TSS_UNSET || op == TOP_DISABLE))
            break;
        state->stageCount = s + 1;
        uint32_t t = CoordOf(*state, s);
        if (t < 32)
            state->usedCoords |= 1u << t;
    }
}

namespace {

class TssTextWriter {
public:
    TssTextWriter(const TssProgramKey& key, const TssStageState& state, std::string* out)
        : m_key(key), m_state(state), m_out(*out) {}

    void Write();

private:
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool VertexColour() const { return (m_key.inputFlags & GL_TSS_INPUT_VERTEX_COLOUR) != 0; }
    uint32_t State(uint32_t s, uint32_t n) const { return m_state.stages[s][n]; }
    void Sample(uint32_t s);
    void Operation(uint32_t s, const char* selector, uint32_t opState, uint32_t arg1State, uint32_t arg2State);
    std::string Argument(uint32_t s, const char* selector, uint32_t opState, uint32_t arg);
    std::string DiffuseAlpha() const { return VertexColour() ? "v_output0.a" : "1.0"; }

    const TssProgramKey& m_key;
    const TssStageState& m_state;
    std::string& m_out;
};

void TssTextWriter::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    char buf[256];
    int n = vsnprintf(buf, sizeof(buf), format, args);
    if (n > 0 && (size_t)n < sizeof(buf)) {
        m_out.append(buf, (size_t)n);
    } else if (n > 0) {
        size_t at = m_out.size();
        m_out.resize(at + (size_t)n + 1);
        vsnprintf(&m_out[at], (size_t)n + 1, format, again);
        m_out.resize(at + (size_t)n);
    }
    va_end(again);
    va_end(args);
}

void TssTextWriter::Write() {
    m_out += "#version 300 es\nprecision highp float;\n";
    m_out += GL_FRAGMENT_UNIFORM_BLOCK_TEXT;
    for (uint32_t s = 0; s < m_state.stageCount; ++s)
        Printf("uniform sampler2D s_tex%u;\n", s);
    m_out += "in vec4 v_fog;\n";
    if (VertexColour())
        m_out += "in vec4 v_output0;\n";
    for (uint32_t bits = m_state.usedCoords; bits; bits &= bits - 1)
        Printf("in vec4 v_texcoord%u;\n", (unsigned)std::countr_zero(bits));
    m_out += "out vec4 fragColor;\nvoid main() {\n";
    for (uint32_t s = 0; s < m_state.stageCount; ++s) {
        Sample(s);
        Operation(s, ".rgb", TSS_COLOROP, TSS_COLORARG1, TSS_COLORARG2);
        Operation(s, ".a", TSS_ALPHAOP, TSS_ALPHAARG1, TSS_ALPHAARG2);
    }
    Printf("    fragColor = s%u;\n", m_state.stageCount - 1);
    m_out += GL_FRAGMENT_EPILOGUE_TEXT;
    m_out += "}\n";
}

void TssTextWriter::Sample(uint32_t s) {
    uint32_t t = CoordOf(m_state, s);
    bool flip = t < 32 && ((m_key.flipMask >> t) & 1);
    bool projected = t < 32 && ((m_key.projectedMask >> t) & 1);
    Printf("    vec4 s%u = texture(s_tex%u, ", s, s);
    if (flip && projected)
        // Flipped after the divide: (u / w, 1 - v / w).
        Printf("vec2(v_texcoord%u.x, v_texcoord%u.w - v_texcoord%u.y)", t, t, t);
    else if (flip)
        Printf("vec2(v_texcoord%u.x, 1.0 - v_texcoord%u.y)", t, t);
    else
        Printf("v_texcoord%u.xy", t);
    if (projected)
        Printf(" / v_texcoord%u.w", t);
    if (m_key.programFlags & GL_TSS_PROGRAM_HALF_TEXEL)
        Printf(" - vec2(0.5, 0.5) / vec2(textureSize(s_tex%u, 0))", s);
    m_out += ");\n";
}

std::string TssTextWriter::Argument(uint32_t s, const char* selector, uint32_t opState, uint32_t arg) {
    std::string sel = selector;
    if (arg & TA_ALPHAREPLICATE)
        for (char& c : sel)
            if (c != '.')
                c = 'a';
    std::string text = (arg & TA_COMPLEMENT) ? "1.0 - " : "";
    char buf[32];
    uint32_t kind = arg & TA_SELECTMASK;
    if (kind == TA_CURRENT && s > 0) {
        uint32_t from = s - 1;
        if (s > 1 && State(s - 1, opState) == TOP_BUMPENVMAP)
            from = s - 2;
        snprintf(buf, sizeof(buf), "s%u", from);
        return text + buf + sel;
    }
    switch (kind) {
    case TA_DIFFUSE:
    case TA_CURRENT:  // stage 0: what comes in is the diffuse colour
        text += VertexColour() ? "v_output0" : "vec4(1.0)";
        break;
    case TA_TEXTURE:
        snprintf(buf, sizeof(buf), "s%u", s);
        text += buf;
        break;
    case TA_TFACTOR:
        text += "gr_fragmentRenderState.textureFactor";
        break;
    case TA_CONSTANT: {
        uint32_t c = State(s, TSS_CONSTANT);
        const uint32_t shifts[4] = {16, 8, 0, 24};
        text += "vec4(";
        for (int i = 0; i < 4; ++i) {
            if (i)
                text += ", ";
            GlShaderWriteFloat((float)((c >> shifts[i]) & 0xFF) / 255.0f, &text, true);
        }
        text += ")";
        break;
    }
    default:
        LogWrite(LOG_TYPE_DEBUG, "TSS texture argument type 0x%x not implemented", kind);
        text += "vec4(1.0)";
        break;
    }
    return text + sel;
}

void TssTextWriter::Operation(uint32_t s, const char* selector, uint32_t opState, uint32_t arg1State,
                              uint32_t arg2State) {
    uint32_t op = State(s, opState);
    if (op == GL_TSS_UNSET)
        op = s == 0 ? TOP_MODULATE : TOP_DISABLE;
    uint32_t a1 = State(s, arg1State);
    uint32_t a2 = State(s, arg2State);
    if (a1 == GL_TSS_UNSET)
        a1 = TA_TEXTURE;
    if (a2 == GL_TSS_UNSET)
        a2 = TA_CURRENT;
    ASSERT(op != TOP_DISABLE);
    std::string A1 = Argument(s, selector, opState, a1);
    std::string A2 = Argument(s, selector, opState, a2);
    const char* x1 = A1.c_str();
    const char* x2 = A2.c_str();
    Printf("    s%u%s = ", s, selector);
    switch (op) {
    case TOP_SELECTARG1:
        Printf("(%s)", x1);
        break;
    case TOP_SELECTARG2:
        Printf("(%s)", x2);
        break;
    case TOP_MODULATE:
        Printf("(%s) * (%s)", x1, x2);
        break;
    case TOP_MODULATE2X:
        Printf("2.0 * (%s) * (%s)", x1, x2);
        break;
    case TOP_MODULATE4X:
        Printf("4.0 * (%s) * (%s)", x1, x2);
        break;
    case TOP_ADD:
        Printf("(%s) + (%s)", x1, x2);
        break;
    case TOP_ADDSIGNED:
        Printf("(%s) + (%s) - 0.5", x1, x2);
        break;
    case TOP_ADDSIGNED2X:
        Printf("2.0 * ((%s) + (%s) - 0.5)", x1, x2);
        break;
    case TOP_SUBTRACT:
        Printf("(%s) - (%s)", x1, x2);
        break;
    case TOP_ADDSMOOTH:
        // A complemented first argument is bracketed where it is subtracted.
        if (a1 & TA_COMPLEMENT)
            Printf("(%s) + (%s) * (1.0 - (%s))", x1, x2, x1);
        else
            Printf("(%s) + (%s) * (1.0 - %s)", x1, x2, x1);
        break;
    case TOP_BLENDDIFFUSEALPHA:
        Printf("mix((%s), (%s), %s)", x2, x1, DiffuseAlpha().c_str());
        break;
    case TOP_BLENDTEXTUREALPHA:
        Printf("mix((%s), (%s), s%u.a)", x2, x1, s);
        break;
    case TOP_BLENDTEXTUREALPHAPM:
        Printf("(%s) + (%s) * (1.0 - s%u.a)", x1, x2, s);
        break;
    case TOP_BLENDCURRENTALPHA:
        // Stage 0's current alpha is the diffuse alpha, not its own sample's.
        if (s == 0)
            Printf("mix((%s), (%s), %s)", x2, x1, DiffuseAlpha().c_str());
        else
            Printf("mix((%s), (%s), s%u.a)", x2, x1, s - 1);
        break;
    case TOP_MODULATEALPHA_ADDCOLOR:
        Printf("(%s) + (%s) * (%s)", x1, Argument(s, ".a", opState, a1).c_str(), x2);
        break;
    default:
        LogWrite(LOG_TYPE_DEBUG, "TSS texture operation 0x%x not implemented", op);
        Printf("(s%u%s)", s, selector);
        break;
    }
    m_out += ";\n";
}

// One buffer reused by every generation; render thread only.
std::string& SharedText() {
    static std::string text;
    return text;
}

}  // namespace

bool TssWriteFragmentText(const TssProgramKey& key, const TssStageState& state, std::string* text) {
    text->clear();
    if (!state.stageCount)
        return false;
    TssTextWriter(key, state, text).Write();
    return true;
}

GLuint GenerateTssFragmentShader(uint32_t flipMask, uint32_t projectedMask, uint32_t inputFlags,
                                 uint32_t programFlags, uint32_t streamLength, const uint32_t* stream) {
    TssProgramKey key = {flipMask, projectedMask, inputFlags, programFlags, streamLength, stream};
    TssStageState state;
    TssReadStream(streamLength, stream, &state);
    std::string& text = SharedText();
    if (!TssWriteFragmentText(key, state, &text))
        return 0;
    return CompileShaderText(GL_FRAGMENT_SHADER, (int)text.size(), text.c_str());
}

GLuint GetTssFragmentShader(GlContext* context, uint32_t flipMask, uint32_t projectedMask, uint32_t inputFlags,
                            uint32_t programFlags, uint32_t streamLength, const uint32_t* stream) {
    if (!context->fragmentPrograms)
        context->fragmentPrograms = new GlFragmentProgramCache;
    GlFragmentProgramCache* cache = context->fragmentPrograms;
    TssProgramKey key = {flipMask, projectedMask, inputFlags, programFlags, streamLength, stream};
    uint32_t hash = key.Hash();
    for (auto [it, end] = cache->entries.equal_range(hash); it != end; ++it) {
        const TssCacheEntry* e = it->second;
        TssProgramKey other = {e->words[0], e->words[1], e->words[2], e->words[3], e->streamLength, e->stream.data()};
        if (other == key)
            return e->shader;
    }

    GLuint shader = GenerateTssFragmentShader(flipMask, projectedMask, inputFlags, programFlags, streamLength, stream);
    bool owns = shader != 0;
    if (!shader) {
        GlProgramRegistryCreate(context);
        shader = GetDefaultFragmentShader(context->programRegistry->shaderCache);
    }
    auto* entry = new TssCacheEntry{{flipMask, projectedMask, inputFlags, programFlags},
                                    streamLength,
                                    hash,
                                    std::vector<uint32_t>(stream, stream + streamLength),
                                    shader,
                                    owns};
    cache->entries.emplace(hash, entry);
    return shader;
}

void GlFragmentProgramsDestroy(GlContext* context) {
    GlFragmentProgramCache* cache = context->fragmentPrograms;
    if (!cache)
        return;
    for (auto& [hash, entry] : cache->entries) {
        if (entry->ownsShader) {
            GlFragmentLeanForget(context, entry->shader);
            GL_CALL(glDeleteShader)(entry->shader);
        }
        delete entry;
    }
    delete cache;
    context->fragmentPrograms = nullptr;
}

size_t GlFragmentProgramCount(GlContext* context) {
    return context->fragmentPrograms ? context->fragmentPrograms->entries.size() : 0;
}
