#include "Engine/Gr/Gles3/GlFragmentProgram.h"

#include "Engine/Gr/Gles3/GlProgramRegistry.h"
#include "Engine/Gr/Gles3/GlShaderTestSupport.h"

#include <algorithm>
#include <map>
#include <math.h>

namespace {

enum : uint32_t {
    COLOROP = 1,
    COLORARG1 = 2,
    COLORARG2 = 3,
    ALPHAOP = 4,
    ALPHAARG1 = 5,
    ALPHAARG2 = 6,
    TEXCOORDINDEX = 11,
    CONSTANT = 32,
};

enum : uint32_t {
    DISABLE = 1,
    SELECTARG1 = 2,
    SELECTARG2 = 3,
    MODULATE = 4,
    MODULATE2X = 5,
    MODULATE4X = 6,
    ADD = 7,
    ADDSIGNED = 8,
    ADDSIGNED2X = 9,
    SUBTRACT = 10,
    ADDSMOOTH = 11,
    BLENDDIFFUSEALPHA = 12,
    BLENDTEXTUREALPHA = 13,
    BLENDFACTORALPHA = 14,
    BLENDTEXTUREALPHAPM = 15,
    BLENDCURRENTALPHA = 16,
    PREMODULATE = 17,
    MODULATEALPHA_ADDCOLOR = 18,
    MODULATECOLOR_ADDALPHA = 19,
    BUMPENVMAP = 22,
    DOTPRODUCT3 = 24,
};

enum : uint32_t {
    DIFFUSE = 0,
    CURRENT = 1,
    TEXTURE = 2,
    TFACTOR = 3,
    SPECULAR = 4,
    TEMP = 5,
    CONST = 6,
    COMP = 0x10,
    REPL = 0x20,
};

using States = std::map<uint32_t, uint32_t>;

// One stage's blocks: its states, then a sampler block the reader must step over.
void AppendStage(const States& states, std::vector<uint32_t>* out) {
    uint32_t mask = 0;
    for (auto& [state, value] : states)
        mask |= 1u << state;
    out->push_back(mask);
    for (auto& [state, value] : states)
        out->push_back(value);
    out->insert(out->end(), {0x60u, 2u, 2u});  // MINFILTER, MAGFILTER linear
}

std::vector<uint32_t> Stream(std::initializer_list<States> stages) {
    std::vector<uint32_t> out;
    for (const States& s : stages)
        AppendStage(s, &out);
    return out;
}

TssProgramKey Key(const std::vector<uint32_t>& stream, uint32_t inputFlags = 0, uint32_t flipMask = 0,
                  uint32_t projectedMask = 0, uint32_t programFlags = 0) {
    return {flipMask, projectedMask, inputFlags, programFlags, (uint32_t)stream.size(), stream.data()};
}

std::string Text(const TssProgramKey& key, const TssStageState* table = nullptr) {
    TssStageState state;
    if (table)
        state = *table;
    else
        TssReadStream(key.streamLength, key.stream, &state);
    std::string text;
    EXPECT_TRUE(TssWriteFragmentText(key, state, &text));
    return text;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The body between "void main() {\n" and the epilogue.
std::string Body(const std::string& text) {
    size_t from = text.find("void main() {\n");
    size_t to = text.find(GL_FRAGMENT_EPILOGUE_TEXT);
    if (from == std::string::npos || to == std::string::npos)
        return "(no body)\n" + text;
    from += strlen("void main() {\n");
    return text.substr(from, to - from);
}

const std::string HEAD = std::string("#version 300 es\nprecision highp float;\n") + GL_FRAGMENT_UNIFORM_BLOCK_TEXT;

}  // namespace

// A stage with no states modulates its texture by the diffuse input, here without a vertex
// colour; the whole text.
TEST(GlFragmentProgramText, OneStageWithNoStatesModulatesByTheDiffuseInput) {
    std::vector<uint32_t> stream = Stream({{}});
    EXPECT_EQ(Text(Key(stream)), HEAD + "uniform sampler2D s_tex0;\nin vec4 v_fog;\nin vec4 v_texcoord0;\n"
                                        "out vec4 fragColor;\nvoid main() {\n"
                                        "    vec4 s0 = texture(s_tex0, v_texcoord0.xy);\n"
                                        "    s0.rgb = (s0.rgb) * (vec4(1.0).rgb);\n"
                                        "    s0.a = (s0.a) * (vec4(1.0).a);\n"
                                        "    fragColor = s0;\n" +
                                        GL_FRAGMENT_EPILOGUE_TEXT + "}\n");
    // With a vertex colour, the diffuse input is the varying.
    std::string text = Text(Key(stream, GL_TSS_INPUT_VERTEX_COLOUR));
    EXPECT_TRUE(Contains(text, "in vec4 v_fog;\nin vec4 v_output0;\nin vec4 v_texcoord0;\n")) << text;
    EXPECT_TRUE(Contains(text, "    s0.rgb = (s0.rgb) * (v_output0.rgb);\n    s0.a = (s0.a) * (v_output0.a);\n"))
        << text;
}

// A disabled second stage ends the list: neither it nor anything after it is read.
TEST(GlFragmentProgramText, ADisabledStageEndsTheStageList) {
    std::vector<uint32_t> stream =
        Stream({{{COLOROP, SELECTARG1}},
                {{COLOROP, DISABLE}, {TEXCOORDINDEX, 5}, {ALPHAOP, 99}},
                {{COLOROP, ADD}, {ALPHAOP, ADD}, {TEXCOORDINDEX, 6}}});
    TssStageState state;
    TssReadStream((uint32_t)stream.size(), stream.data(), &state);
    EXPECT_EQ(state.stageCount, 1u);
    EXPECT_EQ(state.usedCoords, 1u);
    std::string text = Text(Key(stream));
    EXPECT_FALSE(Contains(text, "s_tex1")) << text;
    EXPECT_FALSE(Contains(text, "v_texcoord5")) << text;
    EXPECT_FALSE(Contains(text, "v_texcoord6")) << text;
    EXPECT_TRUE(Contains(text, "    fragColor = s0;\n")) << text;

    // A later stage with no colour operation ends it the same way.
    stream = Stream({{}, {{ALPHAOP, ADD}}, {{COLOROP, ADD}, {ALPHAOP, ADD}}});
    TssReadStream((uint32_t)stream.size(), stream.data(), &state);
    EXPECT_EQ(state.stageCount, 1u);
}

// The reader stores each value at its state number and steps over the sampler blocks.
TEST(GlFragmentProgramText, TheReaderFillsTheStageTable) {
    std::vector<uint32_t> stream = {
        (1u << COLOROP) | (1u << ALPHAARG2) | (1u << 31), ADD, TFACTOR, 77,  // stage 0
        0x3, 9, 9,                                                           // its sampler block
        (1u << COLOROP) | (1u << TEXCOORDINDEX), SUBTRACT, 3,                // stage 1
        0x0,                                                                 // no sampler states
    };
    TssStageState state;
    TssReadStream((uint32_t)stream.size(), stream.data(), &state);
    EXPECT_EQ(state.stageCount, 2u);
    EXPECT_EQ(state.usedCoords, 0x9u);
    EXPECT_EQ(state.stages[0][COLOROP], ADD);
    EXPECT_EQ(state.stages[0][ALPHAARG2], TFACTOR);
    EXPECT_EQ(state.stages[0][31], 77u);
    EXPECT_EQ(state.stages[0][ALPHAOP], GL_TSS_UNSET);
    EXPECT_EQ(state.stages[1][COLOROP], SUBTRACT);
    EXPECT_EQ(state.stages[1][TEXCOORDINDEX], 3u);
    EXPECT_EQ(state.stages[1][CONSTANT], GL_TSS_UNSET);
    EXPECT_EQ(state.stages[2][COLOROP], GL_TSS_UNSET);
}

// Streams cut anywhere are read only within their length (the sanitizer run watches), and
// more stages than the table holds stop at its size.
TEST(GlFragmentProgramText, TheReaderStaysWithinTheStream) {
    std::vector<uint32_t> full =
        Stream({{{COLOROP, ADD}, {ALPHAOP, ADD}}, {{COLOROP, ADD}, {ALPHAOP, ADD}, {TEXCOORDINDEX, 0}}});
    for (size_t n = 0; n <= full.size(); ++n) {
        std::vector<uint32_t> cut(full.begin(), full.begin() + (ptrdiff_t)n);
        TssStageState state;
        TssReadStream((uint32_t)cut.size(), cut.data(), &state);
        EXPECT_LE(state.stageCount, 2u) << n;
        EXPECT_EQ(state.stageCount != 0, n != 0) << n;
    }
    std::vector<uint32_t> many;
    for (int i = 0; i < 9; ++i)
        AppendStage({{COLOROP, MODULATE}, {ALPHAOP, MODULATE}}, &many);
    TssStageState state;
    TssReadStream((uint32_t)many.size(), many.data(), &state);
    EXPECT_EQ(state.stageCount, GL_TSS_MAX_STAGES);
    EXPECT_EQ(state.usedCoords, 0x7Fu);
}

// An empty stream has no stage to write.
TEST(GlFragmentProgramText, AnEmptyStreamHasNoText) {
    TssStageState state;
    TssReadStream(0, nullptr, &state);
    EXPECT_EQ(state.stageCount, 0u);
    std::string text = "stale";
    EXPECT_FALSE(TssWriteFragmentText(Key({}), state, &text));
    EXPECT_TRUE(text.empty());
}

// Stages sampling coordinates 1 and 0 declare both and sample each at its own.
TEST(GlFragmentProgramText, StagesSampleTheCoordinatesTheyName) {
    std::vector<uint32_t> stream = Stream({{{TEXCOORDINDEX, 1}}, {{COLOROP, MODULATE}, {ALPHAOP, MODULATE},
                                                                  {TEXCOORDINDEX, 0}}});
    std::string text = Text(Key(stream));
    EXPECT_TRUE(Contains(text, "uniform sampler2D s_tex0;\nuniform sampler2D s_tex1;\nin vec4 v_fog;\n"
                               "in vec4 v_texcoord0;\nin vec4 v_texcoord1;\nout vec4 fragColor;\n"))
        << text;
    EXPECT_TRUE(Contains(text, "    vec4 s0 = texture(s_tex0, v_texcoord1.xy);\n")) << text;
    EXPECT_TRUE(Contains(text, "    vec4 s1 = texture(s_tex1, v_texcoord0.xy);\n")) << text;
    EXPECT_TRUE(Contains(text, "    s1.rgb = (s1.rgb) * (s0.rgb);\n    s1.a = (s1.a) * (s0.a);\n")) << text;
    EXPECT_TRUE(Contains(text, "    fragColor = s1;\n")) << text;
}

// The CONSTANT colour word is written as red, green, blue, alpha in six decimals.
TEST(GlFragmentProgramText, TheConstantColourIsWrittenInSixDecimals) {
    std::vector<uint32_t> stream =
        Stream({{{COLOROP, SELECTARG1}, {COLORARG1, CONST}, {ALPHAOP, SELECTARG1}, {ALPHAARG1, CONST | COMP}}});
    TssStageState state;
    TssReadStream((uint32_t)stream.size(), stream.data(), &state);
    state.stages[0][CONSTANT] = 0x80FF0000;
    std::string body = Body(Text(Key(stream), &state));
    EXPECT_TRUE(Contains(body, "    s0.rgb = (vec4(1.000000, 0.000000, 0.000000, 0.501961).rgb);\n"
                               "    s0.a = (1.0 - vec4(1.000000, 0.000000, 0.000000, 0.501961).a);\n"))
        << body;
    // A stream cannot carry the word (its blocks name states 0-31): it stays unset.
    EXPECT_TRUE(Contains(Text(Key(stream)), "(vec4(1.000000, 1.000000, 1.000000, 1.000000).rgb)"));
}

namespace {

struct OpText {
    uint32_t op;
    uint32_t inputFlags;
    const char* colour;  // stage 1's colour line with arguments TEXTURE, CURRENT
};

}  // namespace

// Every operation of the table on stage 1, and what is left unsupported keeps the sample.
TEST(GlFragmentProgramText, EachOperationWritesItsExpression) {
    const OpText cases[] = {
        {SELECTARG1, 0, "(s1.rgb)"},
        {SELECTARG2, 0, "(s0.rgb)"},
        {MODULATE, 0, "(s1.rgb) * (s0.rgb)"},
        {MODULATE2X, 0, "2.0 * (s1.rgb) * (s0.rgb)"},
        {MODULATE4X, 0, "4.0 * (s1.rgb) * (s0.rgb)"},
        {ADD, 0, "(s1.rgb) + (s0.rgb)"},
        {ADDSIGNED, 0, "(s1.rgb) + (s0.rgb) - 0.5"},
        {ADDSIGNED2X, 0, "2.0 * ((s1.rgb) + (s0.rgb) - 0.5)"},
        {SUBTRACT, 0, "(s1.rgb) - (s0.rgb)"},
        {ADDSMOOTH, 0, "(s1.rgb) + (s0.rgb) * (1.0 - s1.rgb)"},
        {BLENDDIFFUSEALPHA, 0, "mix((s0.rgb), (s1.rgb), 1.0)"},
        {BLENDDIFFUSEALPHA, GL_TSS_INPUT_VERTEX_COLOUR, "mix((s0.rgb), (s1.rgb), v_output0.a)"},
        {BLENDTEXTUREALPHA, 0, "mix((s0.rgb), (s1.rgb), s1.a)"},
        {BLENDTEXTUREALPHAPM, 0, "(s1.rgb) + (s0.rgb) * (1.0 - s1.a)"},
        {BLENDCURRENTALPHA, 0, "mix((s0.rgb), (s1.rgb), s0.a)"},
        {MODULATEALPHA_ADDCOLOR, 0, "(s1.rgb) + (s1.a) * (s0.rgb)"},
        {0, 0, "(s1.rgb)"},
        {BLENDFACTORALPHA, 0, "(s1.rgb)"},
        {PREMODULATE, 0, "(s1.rgb)"},
        {MODULATECOLOR_ADDALPHA, 0, "(s1.rgb)"},
        {DOTPRODUCT3, 0, "(s1.rgb)"},
        {0x80000000u, 0, "(s1.rgb)"},
    };
    for (const OpText& c : cases) {
        GlTestLog log;
        std::vector<uint32_t> stream = Stream({{}, {{COLOROP, c.op}, {ALPHAOP, SELECTARG1}}});
        std::string body = Body(Text(Key(stream, c.inputFlags)));
        EXPECT_TRUE(Contains(body, std::string("    s1.rgb = ") + c.colour + ";\n    s1.a = (s1.a);\n"))
            << c.op << "\n" << body;
        bool supported = (c.op >= 2 && c.op <= 13) || c.op == 15 || c.op == 16 || c.op == 18;
        char line[64];
        snprintf(line, sizeof(line), "TSS texture operation 0x%x not implemented", c.op);
        EXPECT_EQ(log.Count(line), supported ? 0u : 1u) << c.op;
    }
}

namespace {

struct ArgText {
    uint32_t stage;
    uint32_t arg;
    uint32_t inputFlags;
    const char* rgb;    // the argument on the colour line
    const char* alpha;  // on the alpha line
};

}  // namespace

// Each argument kind, with complement and alpha replicate, as stage 0 or 1 reads it.
TEST(GlFragmentProgramText, EachArgumentKindWritesItsValue) {
    const ArgText cases[] = {
        {0, DIFFUSE, 0, "vec4(1.0).rgb", "vec4(1.0).a"},
        {0, DIFFUSE, GL_TSS_INPUT_VERTEX_COLOUR, "v_output0.rgb", "v_output0.a"},
        {0, CURRENT, 0, "vec4(1.0).rgb", "vec4(1.0).a"},
        {0, CURRENT, GL_TSS_INPUT_VERTEX_COLOUR, "v_output0.rgb", "v_output0.a"},
        {1, CURRENT, GL_TSS_INPUT_VERTEX_COLOUR, "s0.rgb", "s0.a"},
        {1, TEXTURE, 0, "s1.rgb", "s1.a"},
        {1, TFACTOR, 0, "gr_fragmentRenderState.textureFactor.rgb", "gr_fragmentRenderState.textureFactor.a"},
        {1, CONST, 0, "vec4(1.000000, 1.000000, 1.000000, 1.000000).rgb",
         "vec4(1.000000, 1.000000, 1.000000, 1.000000).a"},
        {1, TEXTURE | COMP, 0, "1.0 - s1.rgb", "1.0 - s1.a"},
        {1, TEXTURE | REPL, 0, "s1.aaa", "s1.a"},
        {1, CURRENT | COMP | REPL, 0, "1.0 - s0.aaa", "1.0 - s0.a"},
        {1, TFACTOR | REPL, 0, "gr_fragmentRenderState.textureFactor.aaa", "gr_fragmentRenderState.textureFactor.a"},
        {0, DIFFUSE | COMP | REPL, GL_TSS_INPUT_VERTEX_COLOUR, "1.0 - v_output0.aaa", "1.0 - v_output0.a"},
        {1, SPECULAR, 0, "vec4(1.0).rgb", "vec4(1.0).a"},
        {1, TEMP | COMP, 0, "1.0 - vec4(1.0).rgb", "1.0 - vec4(1.0).a"},
        {1, 15, 0, "vec4(1.0).rgb", "vec4(1.0).a"},
    };
    for (const ArgText& c : cases) {
        GlTestLog log;
        States states = {{COLOROP, SELECTARG1}, {COLORARG1, c.arg}, {ALPHAOP, SELECTARG1}, {ALPHAARG1, c.arg}};
        std::vector<uint32_t> stream = c.stage ? Stream({{}, states}) : Stream({states});
        std::string body = Body(Text(Key(stream, c.inputFlags)));
        char expected[256];
        snprintf(expected, sizeof(expected), "    s%u.rgb = (%s);\n    s%u.a = (%s);\n", c.stage, c.rgb, c.stage,
                 c.alpha);
        EXPECT_TRUE(Contains(body, expected)) << c.arg << "\n" << body;
        uint32_t kind = c.arg & 0xF;
        bool supported = kind <= 3 || kind == CONST;
        char line[64];
        snprintf(line, sizeof(line), "TSS texture argument type 0x%x not implemented", kind);
        EXPECT_EQ(log.Count(line), supported ? 0u : 2u) << c.arg;
    }
}

// CURRENT after a bump-mapping stage reads the stage before it, for the selector whose
// operation it was.
TEST(GlFragmentProgramText, CurrentSkipsABumpMappingStage) {
    std::vector<uint32_t> stream = Stream({{}, {{COLOROP, BUMPENVMAP}, {ALPHAOP, SELECTARG1}},
                                           {{COLOROP, ADD}, {ALPHAOP, ADD}}});
    std::string body = Body(Text(Key(stream)));
    EXPECT_TRUE(Contains(body, "    s2.rgb = (s2.rgb) + (s0.rgb);\n    s2.a = (s2.a) + (s1.a);\n")) << body;
}

// The plain forms would compute something else than the stage operation here, so the text
// keeps the published meaning: a complemented first argument of ADDSMOOTH is bracketed, and
// stage 0's current alpha in BLENDCURRENTALPHA is the diffuse alpha, not its sample's.
TEST(GlFragmentProgramText, OperationsKeepTheirMeaningForEveryArgument) {
    std::vector<uint32_t> stream = Stream({{{COLOROP, ADDSMOOTH}, {COLORARG1, TEXTURE | COMP}, {ALPHAOP,
                                                                                                BLENDCURRENTALPHA}}});
    std::string body = Body(Text(Key(stream)));
    EXPECT_TRUE(Contains(body, "    s0.rgb = (1.0 - s0.rgb) + (vec4(1.0).rgb) * (1.0 - (1.0 - s0.rgb));\n")) << body;
    EXPECT_TRUE(Contains(body, "    s0.a = mix((vec4(1.0).a), (s0.a), 1.0);\n")) << body;
    body = Body(Text(Key(stream, GL_TSS_INPUT_VERTEX_COLOUR)));
    EXPECT_TRUE(Contains(body, "    s0.a = mix((v_output0.a), (s0.a), v_output0.a);\n")) << body;
}

namespace {

struct CoordText {
    uint32_t flipMask;
    uint32_t projectedMask;
    uint32_t programFlags;
    const char* sample;  // stage 1's lookup, coordinate 2
};

}  // namespace

// Flipped, projected and half-texel lookups; the masks go by coordinate, the shift by the
// stage's own sampler.
TEST(GlFragmentProgramText, LookupsFollowTheCoordinateMasks) {
    const CoordText cases[] = {
        {0, 0, 0, "texture(s_tex1, v_texcoord2.xy)"},
        {0x4, 0, 0, "texture(s_tex1, vec2(v_texcoord2.x, 1.0 - v_texcoord2.y))"},
        {0x2, 0x1, 0, "texture(s_tex1, v_texcoord2.xy)"},
        {0, 0x4, 0, "texture(s_tex1, v_texcoord2.xy / v_texcoord2.w)"},
        {0x4, 0x4, 0, "texture(s_tex1, vec2(v_texcoord2.x, v_texcoord2.w - v_texcoord2.y) / v_texcoord2.w)"},
        {0, 0, GL_TSS_PROGRAM_HALF_TEXEL, "texture(s_tex1, v_texcoord2.xy - vec2(0.5, 0.5) / vec2(textureSize(s_tex1, 0)))"},
        {0x4, 0, GL_TSS_PROGRAM_HALF_TEXEL,
         "texture(s_tex1, vec2(v_texcoord2.x, 1.0 - v_texcoord2.y) - vec2(0.5, 0.5) / vec2(textureSize(s_tex1, 0)))"},
        {0, 0, ~GL_TSS_PROGRAM_HALF_TEXEL, "texture(s_tex1, v_texcoord2.xy)"},
    };
    for (const CoordText& c : cases) {
        std::vector<uint32_t> stream =
            Stream({{}, {{COLOROP, MODULATE}, {ALPHAOP, MODULATE}, {TEXCOORDINDEX, 2}}});
        std::string text = Text(Key(stream, 0, c.flipMask, c.projectedMask, c.programFlags));
        EXPECT_TRUE(Contains(text, std::string("    vec4 s1 = ") + c.sample + ";\n")) << text;
        EXPECT_TRUE(Contains(text, "in vec4 v_texcoord0;\nin vec4 v_texcoord2;\nout")) << text;
    }
}

// The texts pass the reference checker across operations, arguments and lookups.
TEST(GlFragmentProgramText, TextsPassTheReferenceChecker) {
    std::vector<std::vector<uint32_t>> streams;
    for (uint32_t op = 2; op <= 19; ++op)
        streams.push_back(Stream({{{COLOROP, op}, {COLORARG1, TEXTURE | REPL}, {ALPHAOP, op},
                                   {ALPHAARG2, TFACTOR | COMP}},
                                  {{COLOROP, op}, {COLORARG2, CONST | COMP | REPL}, {ALPHAOP, op},
                                   {ALPHAARG1, DIFFUSE}, {TEXCOORDINDEX, 3}}}));
    streams.push_back(Stream({{}, {{COLOROP, BUMPENVMAP}, {ALPHAOP, BUMPENVMAP}}, {{COLOROP, ADD}, {ALPHAOP, ADD}}}));
    for (size_t i = 0; i < streams.size(); ++i) {
        TssProgramKey key = Key(streams[i], i & 1 ? GL_TSS_INPUT_VERTEX_COLOUR : 0, i % 3 ? 0x8 : 0x1,
                                i % 4 ? 0x9 : 0, i & 2 ? GL_TSS_PROGRAM_HALF_TEXEL : 0);
        std::string text = Text(key);
        std::string report;
        EXPECT_TRUE(GlslangAccepts(text, true, &report)) << report << "\n" << text;
    }
}

// A stage whose alpha operation is disabled while its colour is not is the caller's mistake.
TEST(GlFragmentProgramDeathTest, ADisabledAlphaOperationStops) {
    TestSupportUseSafeDeathTests();
    std::vector<uint32_t> stream = Stream({{}, {{COLOROP, ADD}}});
    TssStageState state;
    TssReadStream((uint32_t)stream.size(), stream.data(), &state);
    std::string text;
    EXPECT_ASSERT(TssWriteFragmentText(Key(stream), state, &text), "op != TOP_DISABLE");
}

namespace {

class GlFragmentProgramTest : public GlShaderGlTest {
protected:
    void TearDown() override {
        if (m_context)
            GlFragmentProgramsDestroy(m_context);
        GlShaderGlTest::TearDown();
    }
};

GLuint Get(GlContext* context, const TssProgramKey& key) {
    return GetTssFragmentShader(context, key.flipMask, key.projectedMask, key.inputFlags, key.programFlags,
                                key.streamLength, key.stream);
}

}  // namespace

// An equal key finds the cached shader, wherever its stream lives; every key word and
// stream word tells keys apart.
TEST_F(GlFragmentProgramTest, TheCacheMatchesOnKeyWordsAndStream) {
    std::vector<uint32_t> stream = Stream({{{COLOROP, ADD}, {ALPHAOP, ADD}}, {{COLOROP, MODULATE}, {ALPHAOP, ADD}}});
    GLuint shader = Get(m_context, Key(stream));
    ASSERT_NE(shader, 0u);
    GLuint magenta = GetDefaultFragmentShader(m_context->programRegistry->shaderCache);
    EXPECT_NE(shader, magenta);
    std::vector<uint32_t> copy = stream;
    EXPECT_EQ(Get(m_context, Key(copy)), shader);
    EXPECT_EQ(GlFragmentProgramCount(m_context), 1u);

    std::vector<GLuint> seen = {shader};
    const TssProgramKey variants[] = {
        Key(stream, GL_TSS_INPUT_VERTEX_COLOUR), Key(stream, 0, 1), Key(stream, 0, 0, 1),
        Key(stream, 0, 0, 0, GL_TSS_PROGRAM_HALF_TEXEL), Key(stream, 0, 0, 0, 0x2),
    };
    for (const TssProgramKey& key : variants)
        seen.push_back(Get(m_context, key));
    for (size_t w = 0; w < stream.size(); ++w) {
        std::vector<uint32_t> other = stream;
        other[w] ^= 0x100;  // a value, a state bit or a sampler bit more: another key each
        seen.push_back(Get(m_context, Key(other)));
    }
    std::vector<uint32_t> longer = stream;
    longer.push_back(0);
    seen.push_back(Get(m_context, Key(longer)));
    EXPECT_EQ(GlFragmentProgramCount(m_context), seen.size());
    // Each was stored: asking again gives the same shader without a new entry.
    EXPECT_EQ(Get(m_context, Key(stream, 0, 1)), seen[2]);
    EXPECT_EQ(Get(m_context, Key(longer)), seen.back());
    EXPECT_EQ(GlFragmentProgramCount(m_context), seen.size());
}

// An empty stream gives the magenta default, stored like any shader; destroying the set
// deletes its own shaders and leaves the default to the registry.
TEST_F(GlFragmentProgramTest, AnEmptyStreamGivesTheMagentaDefault) {
    GlTestLog log;
    GLuint shader = Get(m_context, Key({}));
    ASSERT_NE(m_context->programRegistry, nullptr);
    GLuint magenta = GetDefaultFragmentShader(m_context->programRegistry->shaderCache);
    EXPECT_EQ(shader, magenta);
    EXPECT_EQ(Get(m_context, Key({})), magenta);
    EXPECT_EQ(GlFragmentProgramCount(m_context), 1u);
    EXPECT_EQ(GenerateTssFragmentShader(0, 0, 0, 0, 0, nullptr), 0u);

    std::vector<uint32_t> stream = Stream({{}});
    GLuint own = Get(m_context, Key(stream));
    ASSERT_NE(own, magenta);
    EXPECT_TRUE(GL_CALL(glIsShader)(own));
    GlFragmentProgramsDestroy(m_context);
    EXPECT_EQ(m_context->fragmentPrograms, nullptr);
    EXPECT_EQ(GlFragmentProgramCount(m_context), 0u);
    EXPECT_FALSE(GL_CALL(glIsShader)(own));
    EXPECT_TRUE(GL_CALL(glIsShader)(magenta));
    GlFragmentProgramsDestroy(m_context);  // nothing left to destroy
}

namespace {

struct Colour {
    float c[4];
};

Colour Bytes(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return {{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}};
}

// The inputs of a drawn pass: one texel per stage texture, the vertex colour (when the pass
// has one), the texture factor and each stage's CONSTANT word.
struct Inputs {
    Colour texture[2];
    bool vertexColour;
    Colour diffuse;
    Colour factor;
    uint32_t constant[2];
};

struct StageOps {
    uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
};

// The published texture-stage definitions, stage by stage, with nothing clamped until the
// result is written.
class StageModel {
public:
    explicit StageModel(const Inputs& in) : m_in(in) {}

    Colour Run(const std::vector<StageOps>& stages) {
        Colour current = Diffuse();
        for (size_t s = 0; s < stages.size(); ++s) {
            const StageOps& o = stages[s];
            Colour out;
            for (int ch = 0; ch < 4; ++ch) {
                bool alpha = ch == 3;
                out.c[ch] = Op(s, alpha ? o.alphaOp : o.colorOp, alpha ? o.alphaArg1 : o.colorArg1,
                               alpha ? o.alphaArg2 : o.colorArg2, ch, current);
            }
            current = out;
        }
        return current;
    }

private:
    Colour Diffuse() const { return m_in.vertexColour ? m_in.diffuse : Colour{{1, 1, 1, 1}}; }

    float Arg(size_t s, uint32_t arg, int ch, const Colour& current) const {
        Colour v;
        switch (arg & 0xF) {
        case DIFFUSE:
            v = Diffuse();
            break;
        case CURRENT:
            v = current;
            break;
        case TEXTURE:
            v = m_in.texture[s];
            break;
        case TFACTOR:
            v = m_in.factor;
            break;
        case CONST: {
            uint32_t w = m_in.constant[s];
            v = Bytes(w >> 16 & 0xFF, w >> 8 & 0xFF, w & 0xFF, w >> 24);
            break;
        }
        default:  // unsupported kinds read as white
            v = {{1, 1, 1, 1}};
            break;
        }
        float x = (arg & REPL) ? v.c[3] : v.c[ch];
        return (arg & COMP) ? 1.0f - x : x;
    }

    float Op(size_t s, uint32_t op, uint32_t arg1, uint32_t arg2, int ch, const Colour& current) const {
        float a1 = Arg(s, arg1, ch, current);
        float a2 = Arg(s, arg2, ch, current);
        float textureAlpha = m_in.texture[s].c[3];
        switch (op) {
        case SELECTARG1: return a1;
        case SELECTARG2: return a2;
        case MODULATE: return a1 * a2;
        case MODULATE2X: return 2 * a1 * a2;
        case MODULATE4X: return 4 * a1 * a2;
        case ADD: return a1 + a2;
        case ADDSIGNED: return a1 + a2 - 0.5f;
        case ADDSIGNED2X: return 2 * (a1 + a2 - 0.5f);
        case SUBTRACT: return a1 - a2;
        case ADDSMOOTH: return a1 + a2 - a1 * a2;
        case BLENDDIFFUSEALPHA: return a1 * Diffuse().c[3] + a2 * (1 - Diffuse().c[3]);
        case BLENDTEXTUREALPHA: return a1 * textureAlpha + a2 * (1 - textureAlpha);
        case BLENDTEXTUREALPHAPM: return a1 + a2 * (1 - textureAlpha);
        case BLENDCURRENTALPHA: return a1 * current.c[3] + a2 * (1 - current.c[3]);
        case MODULATEALPHA_ADDCOLOR: return a1 + Arg(s, arg1, 3, current) * a2;
        default: return m_in.texture[s].c[ch];  // the stage keeps its sample
        }
    }

    const Inputs& m_in;
};

// Draws over a small target with a vertex shader of its own that feeds every varying the
// generated texts read, each constant over the target, and reads one pixel back.
class GlFragmentProgramDrawTest : public GlFragmentProgramTest {
protected:
    static constexpr int SIZE = 4;

    void SetUp() override {
        GlFragmentProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        static const char vertexText[] =
            "#version 300 es\nprecision highp float;\nuniform vec4 u_colour;\nuniform vec4 u_texcoord[4];\n"
            "out vec4 v_fog;\nout vec4 v_output0;\nout vec4 v_texcoord0;\nout vec4 v_texcoord1;\n"
            "out vec4 v_texcoord2;\nout vec4 v_texcoord3;\nvoid main() {\n"
            "    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));\n"
            "    gl_Position = vec4(p, 0.0, 1.0);\n    v_fog = vec4(1.0);\n    v_output0 = u_colour;\n"
            "    v_texcoord0 = u_texcoord[0];\n    v_texcoord1 = u_texcoord[1];\n"
            "    v_texcoord2 = u_texcoord[2];\n    v_texcoord3 = u_texcoord[3];\n}\n";
        m_vertex = CompileShaderText(GL_VERTEX_SHADER, (int)strlen(vertexText), vertexText);
        ASSERT_NE(m_vertex, 0u);
        GL_CALL(glGenFramebuffers)(1, &m_framebuffer);
        GL_CALL(glGenRenderbuffers)(1, &m_colour);
        GL_CALL(glBindRenderbuffer)(GL_RENDERBUFFER, m_colour);
        GL_CALL(glRenderbufferStorage)(GL_RENDERBUFFER, GL_RGBA8, SIZE, SIZE);
        GL_CALL(glBindFramebuffer)(GL_FRAMEBUFFER, m_framebuffer);
        GL_CALL(glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        ASSERT_EQ(GL_CALL(glCheckFramebufferStatus)(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
        GL_CALL(glGenTextures)(2, m_textures);
        GL_CALL(glGenBuffers)(1, &m_block);
        GL_CALL(glViewport)(0, 0, SIZE, SIZE);
        GL_CALL(glDisable)(GL_DEPTH_TEST);
        GL_CALL(glDisable)(GL_STENCIL_TEST);
        GL_CALL(glDisable)(GL_BLEND);
        GL_CALL(glDisable)(GL_CULL_FACE);
        GL_CALL(glDisable)(GL_SCISSOR_TEST);
        GL_CALL(glDisable)(GL_DITHER);
        GL_CALL(glColorMask)(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        GLint attributes = 0;
        GL_CALL(glGetIntegerv)(GL_MAX_VERTEX_ATTRIBS, &attributes);
        for (GLint i = 0; i < attributes; ++i)
            GL_CALL(glDisableVertexAttribArray)((GLuint)i);
        for (GLuint unit = 0; unit < 2; ++unit)
            GL_CALL(glBindSampler)(unit, 0);
    }
    void TearDown() override {
        if (m_context) {
            GL_CALL(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
            GL_CALL(glDeleteFramebuffers)(1, &m_framebuffer);
            GL_CALL(glDeleteRenderbuffers)(1, &m_colour);
            GL_CALL(glDeleteTextures)(2, m_textures);
            GL_CALL(glDeleteBuffers)(1, &m_block);
            if (m_vertex)
                GL_CALL(glDeleteShader)(m_vertex);
        }
        GlFragmentProgramTest::TearDown();
    }

    // Texture unit s holds a width x height RGBA image, nearest filtered and repeating.
    void SetTexture(uint32_t s, int width, int height, const std::vector<uint8_t>& rgba) {
        GL_CALL(glActiveTexture)(GL_TEXTURE0 + s);
        GL_CALL(glBindTexture)(GL_TEXTURE_2D, m_textures[s]);
        GL_CALL(glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);
        GL_CALL(glTexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        GL_CALL(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        GL_CALL(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        GL_CALL(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        GL_CALL(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    void SetTexel(uint32_t s, const Colour& c) {
        std::vector<uint8_t> rgba(4);
        for (int i = 0; i < 4; ++i)
            rgba[i] = (uint8_t)lroundf(c.c[i] * 255.0f);
        SetTexture(s, 1, 1, rgba);
    }

    // Draws with the fragment shader and gives the RGBA bytes of the target's pixel (1, 1).
    std::vector<int> Draw(GLuint fragment, const Colour& diffuse, const Colour& factor,
                          const float (*texcoords)[4] = nullptr) {
        std::vector<int> out(4, -1);
        GLuint program = LinkProgram(m_vertex, fragment);
        EXPECT_NE(program, 0u);
        if (!program)
            return out;
        float block[52] = {};
        memcpy(block, factor.c, 16);
        block[4] = -1.0f;  // no fog
        GL_CALL(glBindBuffer)(GL_UNIFORM_BUFFER, m_block);
        GL_CALL(glBufferData)(GL_UNIFORM_BUFFER, sizeof(block), block, GL_STREAM_DRAW);
        GL_CALL(glBindBufferBase)(GL_UNIFORM_BUFFER, 0, m_block);
        GLuint index = GL_CALL(glGetUniformBlockIndex)(program, "GlFragmentRenderState");
        if (index != GL_INVALID_INDEX)
            GL_CALL(glUniformBlockBinding)(program, index, 0);
        GL_CALL(glUseProgram)(program);
        GL_CALL(glUniform1i)(GL_CALL(glGetUniformLocation)(program, "s_tex0"), 0);
        GL_CALL(glUniform1i)(GL_CALL(glGetUniformLocation)(program, "s_tex1"), 1);
        GL_CALL(glUniform1i)(GL_CALL(glGetUniformLocation)(program, "s_fragmentDepth"), 8);
        GL_CALL(glUniform4fv)(GL_CALL(glGetUniformLocation)(program, "u_colour"), 1, diffuse.c);
        const float centre[4][4] = {{0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 0, 1}};
        GL_CALL(glUniform4fv)(GL_CALL(glGetUniformLocation)(program, "u_texcoord"), 4,
                              &(texcoords ? texcoords : centre)[0][0]);
        GL_CALL(glClearColor)(0.25f, 0.25f, 0.25f, 0.25f);
        GL_CALL(glClear)(GL_COLOR_BUFFER_BIT);
        GL_CALL(glDrawArrays)(GL_TRIANGLES, 0, 3);
        uint8_t pixel[4] = {};
        GL_CALL(glReadPixels)(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        GL_CALL(glUseProgram)(0);
        GL_CALL(glDeleteProgram)(program);
        EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);
        for (int i = 0; i < 4; ++i)
            out[i] = pixel[i];
        return out;
    }

    // Writes the stages as a stream, reads it back, writes and compiles the text, draws.
    std::vector<int> DrawStages(const std::vector<StageOps>& stages, const Inputs& in) {
        std::vector<uint32_t> stream;
        for (const StageOps& o : stages)
            AppendStage({{COLOROP, o.colorOp}, {COLORARG1, o.colorArg1}, {COLORARG2, o.colorArg2},
                         {ALPHAOP, o.alphaOp}, {ALPHAARG1, o.alphaArg1}, {ALPHAARG2, o.alphaArg2}},
                        &stream);
        TssProgramKey key = Key(stream, in.vertexColour ? GL_TSS_INPUT_VERTEX_COLOUR : 0);
        TssStageState state;
        TssReadStream(key.streamLength, key.stream, &state);
        EXPECT_EQ(state.stageCount, stages.size());
        for (uint32_t s = 0; s < 2; ++s)
            state.stages[s][CONSTANT] = in.constant[s];
        std::string text;
        EXPECT_TRUE(TssWriteFragmentText(key, state, &text));
        GLuint fragment = CompileShaderText(GL_FRAGMENT_SHADER, (int)text.size(), text.c_str());
        EXPECT_NE(fragment, 0u) << text;
        if (!fragment)
            return std::vector<int>(4, -1);
        for (uint32_t s = 0; s < 2; ++s)
            SetTexel(s, in.texture[s]);
        std::vector<int> got = Draw(fragment, in.diffuse, in.factor);
        GL_CALL(glDeleteShader)(fragment);
        return got;
    }

    GLuint m_vertex = 0;
    GLuint m_framebuffer = 0;
    GLuint m_colour = 0;
    GLuint m_textures[2] = {};
    GLuint m_block = 0;
};

std::string Describe(const std::vector<StageOps>& stages, bool vertexColour) {
    std::string d = vertexColour ? "with vertex colour:" : "without vertex colour:";
    for (const StageOps& o : stages) {
        char buf[96];
        snprintf(buf, sizeof(buf), " [%u %#x %#x | %u %#x %#x]", o.colorOp, o.colorArg1, o.colorArg2, o.alphaOp,
                 o.alphaArg1, o.alphaArg2);
        d += buf;
    }
    return d;
}

void ExpectNear(const std::vector<int>& got, const Colour& model, const std::string& what) {
    for (int i = 0; i < 4; ++i) {
        int expected = (int)lroundf(std::clamp(model.c[i], 0.0f, 1.0f) * 255.0f);
        EXPECT_LE(abs(got[i] - expected), 1) << what << " channel " << i << ": got " << got[i] << ", expected "
                                             << expected << " (" << model.c[i] << ")";
    }
}

}  // namespace

namespace {

std::string OpName(uint32_t op) {
    static const std::map<uint32_t, const char*> names = {
        {SELECTARG1, "SelectArg1"}, {SELECTARG2, "SelectArg2"}, {MODULATE, "Modulate"}, {MODULATE2X, "Modulate2x"},
        {MODULATE4X, "Modulate4x"}, {ADD, "Add"}, {ADDSIGNED, "AddSigned"}, {ADDSIGNED2X, "AddSigned2x"},
        {SUBTRACT, "Subtract"}, {ADDSMOOTH, "AddSmooth"}, {BLENDDIFFUSEALPHA, "BlendDiffuseAlpha"},
        {BLENDTEXTUREALPHA, "BlendTextureAlpha"}, {BLENDFACTORALPHA, "UnsupportedBlendFactorAlpha"},
        {BLENDTEXTUREALPHAPM, "BlendTextureAlphaPm"}, {BLENDCURRENTALPHA, "BlendCurrentAlpha"},
        {PREMODULATE, "UnsupportedPremodulate"}, {MODULATEALPHA_ADDCOLOR, "ModulateAlphaAddColor"},
        {DOTPRODUCT3, "UnsupportedDotProduct3"},
    };
    auto found = names.find(op);
    return found != names.end() ? found->second : "Unsupported" + std::to_string(op);
}

class GlStageOperationTest : public GlFragmentProgramDrawTest, public ::testing::WithParamInterface<uint32_t> {};

}  // namespace

// Each operation of the table, and some outside it, over every argument kind with and
// without complement and alpha replicate, as the one stage of a pass and as the second
// stage over a first, drawn and compared with the published definitions.
TEST_P(GlStageOperationTest, MatchesItsDefinition) {
    const uint32_t op = GetParam();
    const uint32_t pairs[][2] = {
        {TEXTURE, CURRENT},
        {DIFFUSE | COMP, TFACTOR},
        {TFACTOR | REPL, TEXTURE | COMP},
        {CONST, CURRENT | COMP | REPL},
        {TEXTURE | COMP | REPL, DIFFUSE | REPL},
        {SPECULAR, CONST | COMP},
    };
    Inputs in = {{Bytes(204, 102, 51, 153), Bytes(77, 230, 128, 64)}, true, Bytes(128, 179, 26, 102),
                 Bytes(51, 153, 230, 179), {0x80FF4020u, 0x33AA5511u}};
    // The first of two stages: its result exceeds 1 in red, which the second must see
    // unclamped.
    const StageOps first = {ADD, TEXTURE, TFACTOR, MODULATE, TEXTURE, DIFFUSE};
    GlTestLog log;  // the unsupported ones log at debug severity
    for (bool vertexColour : {true, false}) {
        in.vertexColour = vertexColour;
        for (const auto& pair : pairs) {
            // Colour and alpha take the same operation with the arguments swapped, so both
            // orders are seen.
            StageOps stage = {op, pair[0], pair[1], op, pair[1], pair[0]};
            for (int stages = 1; stages <= 2; ++stages) {
                std::vector<StageOps> pass =
                    stages == 1 ? std::vector<StageOps>{stage} : std::vector<StageOps>{first, stage};
                ExpectNear(DrawStages(pass, in), StageModel(in).Run(pass), Describe(pass, vertexColour));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, GlStageOperationTest,
                         ::testing::Values(SELECTARG1, SELECTARG2, MODULATE, MODULATE2X, MODULATE4X, ADD, ADDSIGNED,
                                           ADDSIGNED2X, SUBTRACT, ADDSMOOTH, BLENDDIFFUSEALPHA, BLENDTEXTUREALPHA,
                                           BLENDTEXTUREALPHAPM, BLENDCURRENTALPHA, MODULATEALPHA_ADDCOLOR,
                                           BLENDFACTORALPHA, PREMODULATE, DOTPRODUCT3, 40u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return OpName(info.param); });

// Nothing is clamped between stages: a sum above 1 halved by the next stage comes through.
TEST_F(GlFragmentProgramDrawTest, StagesAreNotClampedBetweenEachOther) {
    Inputs in = {{Bytes(204, 204, 0, 255), Bytes(128, 255, 0, 255)}, false, {}, Bytes(153, 0, 0, 255), {}};
    // Stage 0: 0.8 + 0.6 = 1.4 in red; stage 1 multiplies it by 128/255.
    std::vector<StageOps> pass = {{ADD, TEXTURE, TFACTOR, SELECTARG1, TEXTURE, CURRENT},
                                  {MODULATE, TEXTURE, CURRENT, SELECTARG2, TEXTURE, CURRENT}};
    std::vector<int> got = DrawStages(pass, in);
    // 1.4 * 128/255 = 0.703; a clamp after stage 0 would give 0.502.
    EXPECT_NEAR(got[0], 179, 1);
    EXPECT_NEAR(got[1], 204, 1);  // 0.8 * 1.0
    ExpectNear(got, StageModel(in).Run(pass), Describe(pass, false));
}

namespace {

struct LookupCase {
    uint32_t flipMask;
    uint32_t projectedMask;
    uint32_t programFlags;
    float coord[4];
    int texel;  // 0-3: (0, 0), (1, 0), (0, 1), (1, 1) of the 2 x 2 image, row 0 uploaded first
};

}  // namespace

// Flipped, projected and half-texel lookups land on the texel they name.
TEST_F(GlFragmentProgramDrawTest, LookupsSampleWhereTheMasksSay) {
    const LookupCase cases[] = {
        {0, 0, 0, {0.25f, 0.25f, 0, 1}, 0},
        {0x1, 0, 0, {0.25f, 0.25f, 0, 1}, 2},             // (0.25, 0.75)
        {0x2, 0, 0, {0.25f, 0.25f, 0, 1}, 0},             // another coordinate's bit
        {0, 0x1, 0, {0.75f, 0.25f, 0, 2}, 0},             // (0.375, 0.125)
        {0, 0, 0, {0.75f, 0.25f, 0, 2}, 1},               // not divided
        {0x1, 0x1, 0, {0.75f, 0.25f, 0, 2}, 2},           // (0.375, 1 - 0.125)
        {0x1, 0x1, 0, {0.25f, 1.25f, 0, 2}, 0},           // (0.125, 1 - 0.625)
        {0, 0, GL_TSS_PROGRAM_HALF_TEXEL, {0.6f, 0.6f, 0, 1}, 0},  // shifted to (0.35, 0.35)
        {0, 0, 0, {0.6f, 0.6f, 0, 1}, 3},
        {0x1, 0, GL_TSS_PROGRAM_HALF_TEXEL, {0.6f, 0.1f, 0, 1}, 2},  // (0.35, 0.65)
    };
    const std::vector<uint8_t> image = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    SetTexture(0, 2, 2, image);
    std::vector<uint32_t> stream = Stream({{{COLOROP, SELECTARG1}, {ALPHAOP, SELECTARG1}}});
    for (const LookupCase& c : cases) {
        GLuint fragment = Get(m_context, Key(stream, 0, c.flipMask, c.projectedMask, c.programFlags));
        float coords[4][4];
        for (auto& row : coords)
            memcpy(row, c.coord, sizeof(row));
        std::vector<int> got = Draw(fragment, {{1, 1, 1, 1}}, {{1, 1, 1, 1}}, coords);
        std::vector<int> expected(image.begin() + 4 * c.texel, image.begin() + 4 * c.texel + 4);
        EXPECT_EQ(got, expected) << "flip " << c.flipMask << " projected " << c.projectedMask << " flags "
                                 << c.programFlags << " at (" << c.coord[0] << ", " << c.coord[1] << ", "
                                 << c.coord[3] << ")";
    }
}

// A pass whose stream does not give a shader draws magenta.
TEST_F(GlFragmentProgramDrawTest, AnEmptyStreamDrawsMagenta) {
    GLuint fragment = Get(m_context, Key({}));
    EXPECT_EQ(Draw(fragment, {{1, 1, 1, 1}}, {{1, 1, 1, 1}}), (std::vector<int>{255, 0, 255, 255}));
}
