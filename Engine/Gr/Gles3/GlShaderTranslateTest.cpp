#include "Engine/Gr/Gles3/GlShaderTranslate.h"

#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/Gles3/GlShaderTestSupport.h"

#include <bit>
#include <charconv>
#include <clocale>
#include <math.h>

namespace {

enum : uint32_t {
    OP_NOP = 0, OP_MOV = 1, OP_ADD = 2, OP_SUB = 3, OP_MAD = 4, OP_MUL = 5, OP_RCP = 6, OP_RSQ = 7, OP_DP3 = 8,
    OP_DP4 = 9, OP_MIN = 10, OP_MAX = 11, OP_SLT = 12, OP_SGE = 13, OP_EXP = 14, OP_LOG = 15, OP_LIT = 16,
    OP_LRP = 18, OP_FRC = 19, OP_M4X4 = 20, OP_M4X3 = 21, OP_M3X4 = 22, OP_M3X3 = 23, OP_M3X2 = 24,
    OP_DCL = 31, OP_POW = 32, OP_CRS = 33, OP_SGN = 34, OP_ABS = 35, OP_NRM = 36, OP_SINCOS = 37, OP_REP = 38,
    OP_ENDREP = 39, OP_IF = 40, OP_IFC = 41, OP_ELSE = 42, OP_ENDIF = 43, OP_MOVA = 46, OP_DEFB = 47,
    OP_TEXCOORD = 64, OP_TEXKILL = 65, OP_TEX = 66, OP_TEXBEM = 67, OP_EXPP = 78, OP_LOGP = 79, OP_CND = 80,
    OP_CMP = 88, OP_DP2ADD = 90, OP_DSX = 91, OP_DSY = 92, OP_TEXLDL = 95, OP_PHASE = 0xFFFD,
};
constexpr uint32_t OP_LOOP = 27;
constexpr uint32_t COMPARE_GT = 1 << 16, COMPARE_LT = 4 << 16;
constexpr uint32_t TEX_PROJECT = 1 << 16, TEX_BIAS = 2 << 16;
constexpr uint32_t X = BcReplicate(0), Y = BcReplicate(1), W = BcReplicate(3);
constexpr uint32_t USAGE_POSITION = 0, USAGE_BLENDINDICES = 2, USAGE_NORMAL = 3, USAGE_TEXCOORD = 5,
                   USAGE_TANGENT = 6, USAGE_BINORMAL = 7, USAGE_COLOR = 10, USAGE_FOG = 11;

uint32_t Comment(const char* text, Bytecode* bc) {
    size_t words = (strlen(text) + 4) / 4;
    bc->tokens.push_back(0xFFFE | (uint32_t)words << 16);
    std::vector<uint32_t> packed(words, 0);
    memcpy(packed.data(), text, strlen(text));
    bc->tokens.insert(bc->tokens.end(), packed.begin(), packed.end());
    return (uint32_t)words;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The vertex shader every fragment case links with: every varying a fragment case reads.
Bytecode PartnerVertex() {
    Bytecode bc(BcVs(1, 1));
    bc.DclInput(USAGE_POSITION, 0, 0).Op(OP_MOV, {BcDst(T_RAST, 0), BcSrc(T_INPUT, 0)});
    for (uint32_t n = 0; n < 2; ++n)
        bc.Op(OP_MOV, {BcDst(T_ATTR, n), BcSrc(T_INPUT, 0)});
    for (uint32_t n = 0; n < 4; ++n)
        bc.Op(OP_MOV, {BcDst(T_OUT, n), BcSrc(T_INPUT, 0)});
    return bc.Op(OP_MOV, {BcDst(T_RAST, 1, 1), BcSrc(T_INPUT, 0, X)}).End();
}

const char PARTNER_FRAGMENT[] =
    "#version 300 es\nprecision highp float;\nout vec4 fragColor;\nvoid main () {\n  fragColor = vec4(1.0);\n}\n";

}  // namespace

// The texts the documentation of the translation gives, exactly.
TEST(GlShaderTranslateTest, WritesTheDocumentedLines) {
    {
        Bytecode bc(BcVs(1, 1));
        bc.DclInput(USAGE_POSITION, 0, 0)
            .Op(OP_MAD, {BcDst(T_TEMP, 0), BcSrc(T_INPUT, 0), BcSrc(T_CONST, 1, X), BcSrc(T_CONST, 2, BC_XYZW, 1)})
            .End();
        std::string text = BcTranslate(bc, {{"grA", 1 | 1 << 16}, {"grB", 2 | 1 << 16}}, GR_FVF_POSITION);
        EXPECT_TRUE(Contains(text, "\n    r0.xyzw = ((vec4(a_position, 1.0).xyzw) * (grA.xxxx) + (-grB.xyzw)).xyzw;\n"))
            << text;
        EXPECT_TRUE(Contains(text, "uniform vec4 grA;\nuniform vec4 grB;\n")) << text;
        EXPECT_TRUE(Contains(text, "layout(location = 0) in vec3 a_position;\n")) << text;
        EXPECT_EQ(text.rfind("#version 300 es // vertex shader\nprecision highp float;\n", 0), 0u) << text;
    }
    {
        // A packed tangent frame behind position and group: the normal word is location 2.
        Bytecode bc(BcVs(1, 1));
        bc.DclInput(USAGE_NORMAL, 0, 2).Op(OP_MOV, {BcDst(T_TEMP, 0), BcSrc(T_INPUT, 2)}).End();
        std::string text = BcTranslate(bc, {}, GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_TANGENT_FRAME);
        EXPECT_TRUE(Contains(text, "layout(location = 2) in vec4 a_normal;\n")) << text;
        EXPECT_TRUE(Contains(text, "    r0.xyzw = (a_normal.zyxw.xyzw).xyzw;\n")) << text;
    }
    {
        // Pixel 1.1: r0 is the colour output, with the instruction's saturate and shift.
        Bytecode bc(BcPs(1, 1));
        bc.Op(OP_ADD, {BcDst(T_TEMP, 0, 0xF, BC_SAT), BcSrc(T_INPUT, 0), BcSrc(T_INPUT, 1)})
            .Op(OP_MUL, {BcDst(T_TEMP, 0, 0xF, 0, 1), BcSrc(T_TEMP, 0), BcSrc(T_INPUT, 1)})
            .End();
        std::string text = BcTranslate(bc);
        EXPECT_TRUE(Contains(text, "    fragColor.xyzw = clamp(((v_output0.xyzw) + (v_output1.xyzw)).xyzw, 0.0, 1.0);\n"
                                   "    fragColor.xyzw = ((fragColor.xyzw) * (v_output1.xyzw)).xyzw;\n"
                                   "    fragColor.xyzw = fragColor.xyzw * 2.0;\n"))
            << text;
        EXPECT_FALSE(Contains(text, "vec4 fragColor =")) << text;
        EXPECT_TRUE(Contains(text, std::string(GL_FRAGMENT_UNIFORM_BLOCK_TEXT))) << text;
        EXPECT_TRUE(Contains(text, std::string("out vec4 fragColor;\nvoid main () {\n\n")));
        EXPECT_TRUE(Contains(text, std::string(GL_FRAGMENT_EPILOGUE_TEXT) + "}\n")) << text;
    }
    {
        // A shift of x4, then with saturate as well: the saturate gives way to the shift.
        for (uint32_t flags : {0u, BC_SAT}) {
            Bytecode bc(BcVs(1, 1));
            bc.Def(0, 1, 2, 3, 4)
                .Op(OP_MOV, {BcDst(T_TEMP, 0), BcSrc(T_CONST, 0)})
                .Op(OP_MOV, {BcDst(T_TEMP, 1, 0xF, flags, 2), BcSrc(T_TEMP, 0)})
                .End();
            std::string text = BcTranslate(bc);
            EXPECT_TRUE(Contains(text, "    r1.xyzw = (r0.xyzw).xyzw;\n    r1.xyzw = r1.xyzw * 4.0;\n")) << text;
            EXPECT_TRUE(Contains(text, "    vec4 c_0000 = vec4(1.000000, 2.000000, 3.000000, 4.000000);\n")) << text;
        }
    }
    {
        // A vertex shader that never writes fog still gives the fragment stage its v_fog.
        Bytecode bc(BcVs(1, 1));
        bc.DclInput(USAGE_POSITION, 0, 0).Op(OP_MOV, {BcDst(T_RAST, 0), BcSrc(T_INPUT, 0)}).End();
        std::string text = BcTranslate(bc, {}, GR_FVF_POSITION);
        EXPECT_TRUE(Contains(text, "out vec4 v_fog;\n")) << text;
        EXPECT_TRUE(Contains(text, "    v_fog = vec4(0.0);\n}\n")) << text;
        EXPECT_TRUE(Contains(text, "    gl_Position.xyzw = (vec4(a_position, 1.0).xyzw).xyzw;\n")) << text;
        Bytecode fog(BcVs(1, 1));
        fog.DclInput(USAGE_POSITION, 0, 0).Op(OP_MOV, {BcDst(T_RAST, 1, 1), BcSrc(T_INPUT, 0, X)}).End();
        text = BcTranslate(fog, {}, GR_FVF_POSITION);
        EXPECT_FALSE(Contains(text, "v_fog = vec4(0.0)")) << text;
        EXPECT_TRUE(Contains(text, "    v_fog.x = (vec4(a_position, 1.0).xxxx).x;\n")) << text;
    }
    {
        // Twenty bones from register 53, read relative to a0.x.
        Bytecode bc(BcVs(1, 1));
        bc.DclInput(USAGE_POSITION, 0, 0)
            .Def(0, 0, 0, 0, 0)
            .Op(OP_MOV, {BcDst(T_ADDR, 0, 1), BcSrc(T_CONST, 0, X)})
            .Op(OP_MOV, {BcDst(T_TEMP, 1), BcSrc(T_CONST, 53) | BC_REL})
            .Op(OP_M4X3, {BcDst(T_TEMP, 0, 7), BcSrc(T_INPUT, 0), BcSrc(T_CONST, 53) | BC_REL})
            .End();
        std::string text = BcTranslate(bc, {{"grBones", 53 | 60 << 16}}, GR_FVF_POSITION);
        EXPECT_TRUE(Contains(text, "uniform vec4 grBones[60];\n")) << text;
        EXPECT_TRUE(Contains(text, "    r1.xyzw = (grBones[int(a0.x) + 0]).xyzw;\n")) << text;
        EXPECT_TRUE(Contains(text, "    r0.xyz = ((vec4(a_position, 1.0).xyzw) * mat3x4(\n"
                                   "    vec4(grBones[int(a0.x) + 0 + 0]),\n    vec4(grBones[int(a0.x) + 0 + 1]),\n"
                                   "    vec4(grBones[int(a0.x) + 0 + 2])\n)).xyz;\n"))
            << text;
    }
}

// Comment text belongs to the file: a fixed line stands for it.
TEST(GlShaderTranslateTest, CommentTextIsNeverCopied) {
    Bytecode bc(BcPs(2, 0));
    Comment("*/ } void evil() { #error", &bc);
    bc.Op(OP_MOV, {BcDst(T_COLOROUT, 0), BcSrc(T_INPUT, 0)}).End();
    std::string text = BcTranslate(bc);
    EXPECT_TRUE(Contains(text, "\n// comment\n")) << text;
    EXPECT_FALSE(Contains(text, "evil")) << text;
}

// Streams outside what the translator reads give no text and no shader.
TEST(GlShaderTranslateTest, RefusesMalformedStreams) {
    struct Case {
        const char* what;
        std::vector<uint32_t> tokens;
        BcConstants constants;
    };
    const uint32_t vs = BcVs(1, 1), ps = BcPs(2, 0);
    const uint32_t mov = OP_MOV, out = BcDst(T_TEMP, 0);
    const std::vector<Case> cases = {
        {"no end token", {vs, mov, out, BcSrc(T_CONST, 0)}, {}},
        {"an instruction cut short", {vs, mov, out}, {}},
        {"a comment longer than the stream", {vs, 0xFFFE | 40u << 16, 0, 0, BC_END}, {}},
        {"a def running past the end", {vs, 81, BcDst(T_CONST, 0), 0, 0, BC_END}, {}},
        {"v20", {ps, mov, BcDst(T_COLOROUT, 0), BcSrc(T_INPUT, 20), BC_END}, {}},
        {"o17", {vs, mov, BcDst(T_OUT, 17), BcSrc(T_CONST, 0), BC_END}, {}},
        {"an output declared as o16", {BcVs(3, 0), OP_DCL, BcDclUsage(USAGE_TEXCOORD), BcDst(T_OUT, 16), BC_END}, {}},
        {"an unknown opcode", {vs, 0x1234, out, BcSrc(T_CONST, 0), BC_END}, {}},
        {"loop, which has no row", {vs, OP_LOOP, BcSrc(15, 0), BcSrc(T_INT, 0), BC_END}, {}},
        {"modifier 14", {vs, mov, out, BcSrc(T_CONST, 0, BC_XYZW, 14), BC_END}, {}},
        {"major version 4", {BcVs(4, 0), BC_END}, {}},
        {"no version token", {0x12345678, BC_END}, {}},
        {"comparison 7", {ps, OP_IFC | 7 << 16, BcSrc(T_CONST, 0), BcSrc(T_CONST, 1), OP_ENDIF, BC_END}, {}},
        {"comparison 0", {ps, OP_IFC, BcSrc(T_CONST, 0), BcSrc(T_CONST, 1), OP_ENDIF, BC_END}, {}},
        {"sampler type 5", {ps, OP_DCL, BcDclSampler(5), BcDst(T_SAMPLER, 0), BC_END}, {}},
        {"usage 14", {vs, OP_DCL, BcDclUsage(14), BcDst(T_INPUT, 0), BC_END}, {}},
        {"blend weights", {vs, OP_DCL, BcDclUsage(1), BcDst(T_INPUT, 0), BC_END}, {}},
        {"an undeclared input", {vs, mov, out, BcSrc(T_INPUT, 0), BC_END}, {}},
        {"an endif without if", {ps, OP_ENDIF, BC_END}, {}},
        {"an unclosed rep", {vs, OP_REP, BcSrc(T_INT, 0), BC_END}, {}},
        {"an endrep closing an if",
         {ps, OP_IFC | COMPARE_GT, BcSrc(T_CONST, 0), BcSrc(T_CONST, 1), OP_ENDREP, BC_END}, {}},
        {"if on a boolean", {ps, OP_IF, BcSrc(14, 0), OP_ENDIF, BC_END}, {}},
        {"rasteriser output 3", {vs, mov, BcDst(T_RAST, 3), BcSrc(T_CONST, 0), BC_END}, {}},
        {"a write to a constant", {vs, mov, BcDst(T_CONST, 3), BcSrc(T_TEMP, 0), BC_END}, {}},
        {"a predicated instruction", {vs, mov | 0x10000000, out, BcSrc(T_TEMP, 0), BC_END}, {}},
        {"a constant name that is no identifier",
         {vs, mov, out, BcSrc(T_CONST, 0), BC_END},
         {{"x; } void main() {", 0 | 1 << 16}}},
        {"a constant of no registers", {vs, mov, out, BcSrc(T_CONST, 0), BC_END}, {{"grA", 0}}},
        {"texture sampling in a vertex shader", {vs, OP_TEX, BcDst(T_ADDR, 0), BC_END}, {}},
    };
    GlTestLog log;
    for (const Case& c : cases) {
        GlTranslateInput input = {c.tokens.data(), (uint32_t)c.tokens.size(), (uint32_t)c.constants.names.size(),
                                  c.constants.names.data(), c.constants.words.data(), GR_FVF_POSITION, 0, 0};
        std::string text = "stale";
        EXPECT_FALSE(TranslateShaderText(input, &text)) << c.what;
        EXPECT_EQ(text, "") << c.what;
        // The reading stops at the count: the same stream cut before its end token fails too.
        input.tokenCount = (uint32_t)c.tokens.size() - 1;
        EXPECT_FALSE(TranslateShaderText(input, &text)) << c.what;
        EXPECT_EQ(TranslateShader(input), 0u) << c.what;
    }
    EXPECT_FALSE(log.Read().empty());
}

// The writer of def literals reads back as the same float, in any locale.
TEST(GlShaderTranslateTest, LiteralsReadBackExactlyInAnyLocale) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, "0.000000"},
        {0.5f, "0.500000"},
        {-1.0f, "-1.000000"},
        {768.0f, "768.000000"},
        {0.1f, "0.100000"},
        {1e-7f, "1e-07"},
        {3.4e38f, "3.4e+38"},
        {INFINITY, "uintBitsToFloat(0x7f800000u)"},
        {-INFINITY, "uintBitsToFloat(0xff800000u)"},
    };
    for (const Case& c : cases) {
        std::string text;
        GlShaderWriteFloat(c.value, &text);
        EXPECT_EQ(text, c.text) << c.value;
        if (isfinite(c.value)) {
            float back = 0;
            std::from_chars(text.data(), text.data() + text.size(), back);
            EXPECT_EQ(BcFloat(back), BcFloat(c.value)) << text;
        }
    }
    std::string nan;
    GlShaderWriteFloat(std::bit_cast<float>(0x7FC00001u), &nan);
    EXPECT_EQ(nan, "uintBitsToFloat(0x7fc00001u)");
    std::string fixed;
    GlShaderWriteFloat(1e-7f, &fixed, true);
    EXPECT_EQ(fixed, "0.000000");

    Bytecode bc(BcVs(1, 1));
    bc.Def(3, 1e-7f, 3.4e38f, INFINITY, 0.25f).Op(OP_MOV, {BcDst(T_TEMP, 0), BcSrc(T_CONST, 3)}).End();
    const std::string inC = BcTranslate(bc);
    EXPECT_TRUE(Contains(inC, "    vec4 c_0003 = vec4(1e-07, 3.4e+38, uintBitsToFloat(0x7f800000u), 0.250000);\n"))
        << inC;
    std::string saved = setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "the locales-all package";
    char buf[16];
    snprintf(buf, sizeof(buf), "%.1f", 0.5);
    EXPECT_STREQ(buf, "0,5");  // the locale is in force
    const std::string inGerman = BcTranslate(bc);
    setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(inGerman, inC);
}

// Instructions read but not translated leave an #error line that fails the compile.
TEST(GlShaderTranslateTest, UntranslatedRowsWriteAnErrorLine) {
    Bytecode bc(BcVs(1, 1));
    bc.Op(OP_LIT, {BcDst(T_TEMP, 0), BcSrc(T_TEMP, 1)}).End();
    std::string text = BcTranslate(bc);
    EXPECT_TRUE(Contains(text, "    #error Not implemented GLSL function lit.\n")) << text;
}

namespace {

struct TextCase {
    const char* what;
    Bytecode bc;
    BcConstants constants;
    uint32_t fvf, flipMask, projectedMask;
    std::vector<std::string> parts;  // texts the translation must hold
};

std::vector<TextCase> VertexCases() {
    std::vector<TextCase> cases;
    {
        Bytecode bc(BcVs(1, 1));
        bc.DclInput(USAGE_POSITION, 0, 0)
            .DclInput(USAGE_BLENDINDICES, 0, 1)
            .DclInput(USAGE_NORMAL, 0, 2)
            .DclInput(USAGE_COLOR, 0, 3)
            .DclInput(USAGE_TEXCOORD, 0, 4)
            .DclInput(USAGE_TEXCOORD, 1, 5)
            .Def(0, 0.5f, 2.0f, -1.0f, 768.0f)
            .Op(OP_M4X4, {BcDst(T_RAST, 0), BcSrc(T_INPUT, 0), BcSrc(T_CONST, 10)})
            .Op(OP_M3X3, {BcDst(T_TEMP, 0, 7), BcSrc(T_INPUT, 2), BcSrc(T_CONST, 14)})
            .Op(OP_M3X4, {BcDst(T_TEMP, 1), BcSrc(T_INPUT, 2), BcSrc(T_CONST, 10)})
            .Op(OP_M3X2, {BcDst(T_TEMP, 2, 3), BcSrc(T_INPUT, 2), BcSrc(T_CONST, 14)})
            .Op(OP_DP3, {BcDst(T_TEMP, 0, 8), BcSrc(T_TEMP, 0), BcSrc(T_TEMP, 0)})
            .Op(OP_RSQ, {BcDst(T_TEMP, 0, 8), BcSrc(T_TEMP, 0, W)})
            .Op(OP_MUL, {BcDst(T_TEMP, 0, 7), BcSrc(T_TEMP, 0), BcSrc(T_TEMP, 0, W)})
            .Op(OP_DP4, {BcDst(T_TEMP, 3, 1), BcSrc(T_INPUT, 0), BcSrc(T_CONST, 12)})
            .Op(OP_RCP, {BcDst(T_TEMP, 3, 2), BcSrc(T_TEMP, 3, X)})
            .Op(OP_MIN, {BcDst(T_TEMP, 4), BcSrc(T_INPUT, 3), BcSrc(T_CONST, 0, Y)})
            .Op(OP_MAX, {BcDst(T_TEMP, 4), BcSrc(T_TEMP, 4), BcSrc(T_CONST, 0, X, 1)})
            .Op(OP_SLT, {BcDst(T_TEMP, 5), BcSrc(T_TEMP, 4), BcSrc(T_CONST, 0, X)})
            .Op(OP_SGE, {BcDst(T_TEMP, 5), BcSrc(T_TEMP, 5), BcSrc(T_CONST, 0, X)})
            .Op(OP_EXP, {BcDst(T_TEMP, 6), BcSrc(T_TEMP, 5)})
            .Op(OP_LOG, {BcDst(T_TEMP, 6), BcSrc(T_TEMP, 6)})
            .Op(OP_EXPP, {BcDst(T_TEMP, 6), BcSrc(T_TEMP, 6)})
            .Op(OP_LOGP, {BcDst(T_TEMP, 6), BcSrc(T_TEMP, 6)})
            .Op(OP_FRC, {BcDst(T_TEMP, 6), BcSrc(T_TEMP, 6)})
            .Op(OP_SUB, {BcDst(T_TEMP, 6), BcSrc(T_TEMP, 6), BcSrc(T_INPUT, 1)})
            .Op(OP_ADD, {BcDst(T_ATTR, 0), BcSrc(T_TEMP, 6), BcSrc(T_TEMP, 1)})
            .Op(OP_MAD, {BcDst(T_ATTR, 1), BcSrc(T_TEMP, 0, BC_XYZW, 7), BcSrc(T_CONST, 0, X), BcSrc(T_CONST, 0, Y)})
            .Op(OP_MOV, {BcDst(T_OUT, 0, 3), BcSrc(T_INPUT, 4)})
            .Op(OP_MOV, {BcDst(T_OUT, 1, 3), BcSrc(T_INPUT, 5, BC_XYZW, 6)})
            .Op(OP_MOV, {BcDst(T_OUT, 2), BcSrc(T_TEMP, 2, BC_XYZW, 11)})
            .Op(OP_MOV, {BcDst(T_OUT, 3), BcSrc(T_TEMP, 3, BC_XYZW, 12)})
            .Op(OP_MOV, {BcDst(T_RAST, 1, 1), BcSrc(T_TEMP, 3, X, 8)})
            .End();
        const uint32_t fvf = GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_NORMAL | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(2);
        cases.push_back({"vertex 1.1 arithmetic and attributes",
                         bc,
                         {{"grViewProj", 10 | 4 << 16}, {"grWorld", 14 | 3 << 16}},
                         fvf,
                         0,
                         0,
                         {"layout(location = 0) in vec3 a_position;\n", "layout(location = 1) in vec4 a_blendindices;\n",
                          "layout(location = 2) in vec4 a_normal;\n", "layout(location = 3) in vec4 a_color;\n",
                          "layout(location = 4) in vec4 a_texcoord0;\n", "layout(location = 5) in vec4 a_texcoord1;\n",
                          "a_color.zyxw", "a_blendindices.zyxw", "uniform vec4 grViewProj[4];\n",
                          "mat4(\n    vec4(grViewProj[0].xyzw),\n    vec4(grViewProj[1].xyzw)",
                          "mat3(\n    vec3(grWorld[0].xyzw),", "mat2x3(\n"}});
    }
    {
        Bytecode bc(BcVs(2, 0));
        bc.DclInput(USAGE_POSITION, 0, 0)
            .Def(0, 1.0f, 0.0f, 3.0f, 0.25f)
            .Defi(0, 3)
            .Op(OP_MOV, {BcDst(T_TEMP, 0), BcSrc(T_CONST, 0, Y)})
            .Op(OP_REP, {BcSrc(T_INT, 0)})
            .Op(OP_ADD, {BcDst(T_TEMP, 0), BcSrc(T_TEMP, 0), BcSrc(T_CONST, 0, X)})
            .Op(OP_IFC | COMPARE_GT, {BcSrc(T_TEMP, 0, X), BcSrc(T_CONST, 0, BcReplicate(2))})
            .Op(OP_MOV, {BcDst(T_TEMP, 1), BcSrc(T_CONST, 0)})
            .Op(OP_ELSE)
            .Op(OP_MOV, {BcDst(T_TEMP, 1), BcSrc(T_TEMP, 0)})
            .Op(OP_ENDIF)
            .Op(OP_ENDREP)
            .Op(OP_POW, {BcDst(T_TEMP, 2), BcSrc(T_TEMP, 1, X), BcSrc(T_CONST, 0, W)})
            .Op(OP_ABS, {BcDst(T_TEMP, 2), BcSrc(T_TEMP, 2)})
            .Op(OP_CRS, {BcDst(T_TEMP, 3, 7), BcSrc(T_TEMP, 2), BcSrc(T_TEMP, 1)})
            .Op(OP_NRM, {BcDst(T_TEMP, 3, 7), BcSrc(T_TEMP, 3)})
            .Op(OP_SGN, {BcDst(T_TEMP, 4), BcSrc(T_TEMP, 3), BcSrc(T_TEMP, 1), BcSrc(T_TEMP, 2)})
            .Op(OP_SINCOS, {BcDst(T_TEMP, 5, 3), BcSrc(T_TEMP, 4, X), BcSrc(T_CONST, 0), BcSrc(T_CONST, 0)})
            .Op(OP_LRP, {BcDst(T_TEMP, 6), BcSrc(T_CONST, 0, W), BcSrc(T_TEMP, 5), BcSrc(T_TEMP, 4)})
            .Op(OP_MOVA, {BcDst(T_ADDR, 0, 1), BcSrc(T_TEMP, 6, X)})
            .Op(OP_ADD, {BcDst(T_RAST, 0), BcSrc(T_INPUT, 0), BcSrc(T_CONST, 20) | BC_REL})
            .Op(OP_MOV, {BcDst(T_ATTR, 0), BcSrc(T_TEMP, 6)})
            .End();
        cases.push_back({"vertex 2.0 control flow and its own instructions",
                         bc,
                         {{"grLights", 20 | 4 << 16}},
                         GR_FVF_POSITION,
                         0,
                         0,
                         {"\n    for (float i = min(i0.x, 255.0); i > 0.0; i -= 1.0) {\n",
                          "\n        if (all(greaterThan(r0.xxxx, c_0000.zzzz))) {\n", "        }\n        else {\n",
                          "    vec4 i0 = vec4(3.0, 0.0, 0.0, 0.0);\n", "grLights[int(a0.x) + 0]",
                          "vec4(cos((r4.xxxx).x), sin((r4.xxxx).x), 0.0, 0.0)"}});
    }
    {
        Bytecode bc(BcVs(3, 0));
        bc.DclInput(USAGE_POSITION, 0, 0)
            .DclInput(USAGE_TEXCOORD, 0, 1)
            .DclInput(USAGE_TANGENT, 0, 2)
            .DclInput(USAGE_BINORMAL, 0, 3)
            .Op(OP_DCL, {BcDclUsage(USAGE_POSITION), BcDst(T_OUT, 0)})
            .Op(OP_DCL, {BcDclUsage(USAGE_TEXCOORD, 0), BcDst(T_OUT, 1)})
            .Op(OP_DCL, {BcDclUsage(USAGE_COLOR, 0), BcDst(T_OUT, 2)})
            .DclSampler(2, 0)
            .Op(OP_SINCOS, {BcDst(T_TEMP, 5, 3), BcSrc(T_INPUT, 1, X)})
            .Op(OP_TEXLDL, {BcDst(T_TEMP, 0), BcSrc(T_INPUT, 1), BcSrc(T_SAMPLER, 0)})
            .Op(OP_MOV, {BcDst(T_OUT, 0), BcSrc(T_INPUT, 0)})
            .Op(OP_ADD, {BcDst(T_OUT, 1), BcSrc(T_TEMP, 0), BcSrc(T_TEMP, 5)})
            .Op(OP_ADD, {BcDst(T_OUT, 2), BcSrc(T_INPUT, 2), BcSrc(T_INPUT, 3)})
            .End();
        cases.push_back({"vertex 3.0 outputs and texldl",
                         bc,
                         {},
                         GR_FVF_POSITION | GR_FVF_TANGENT_FRAME | GR_FVF_TEXCOORDS(1),
                         0,
                         0,
                         {"out vec4 v_texcoord0;\n", "out vec4 v_color0;\n", "textureLod(s_tex0, a_texcoord0.xy, a_texcoord0.w)",
                          "layout(location = 2) in vec4 a_tangent;\n", "layout(location = 3) in vec4 a_binormal;\n",
                          "layout(location = 4) in vec4 a_texcoord0;\n", "    gl_Position.xyzw ="}});
    }
    return cases;
}

std::vector<TextCase> FragmentCases() {
    std::vector<TextCase> cases;
    {
        Bytecode bc(BcPs(1, 1));
        bc.Def(0, 0.5f, 0.5f, 0.5f, 1.0f)
            .Op(OP_TEX, {BcDst(T_ADDR, 0)})
            .Op(OP_TEXBEM, {BcDst(T_ADDR, 1), BcSrc(T_ADDR, 0)})
            .Op(OP_TEX, {BcDst(T_ADDR, 2)})
            .Op(OP_TEXCOORD, {BcDst(T_ADDR, 3)})
            .Op(OP_TEXKILL, {BcDst(T_ADDR, 3)})
            .Op(OP_MUL, {BcDst(T_TEMP, 1), BcSrc(T_ADDR, 1), BcSrc(T_INPUT, 0)})
            .Op(OP_CND, {BcDst(T_TEMP, 1), BcSrc(T_TEMP, 0, W), BcSrc(T_TEMP, 1), BcSrc(T_ADDR, 2, BC_XYZW, 2)})
            .Op(OP_MAD, {BcDst(T_TEMP, 0, 0xF, BC_SAT), BcSrc(T_TEMP, 1, BC_XYZW, 4), BcSrc(T_ADDR, 3),
                         BcSrc(T_CONST, 0, BC_XYZW, 5)})
            .Op(OP_ADD, {BcDst(T_TEMP, 0, 0xF, 0, 15), BcSrc(T_TEMP, 0), BcSrc(T_INPUT, 1, BC_XYZW, 3)})
            .End();
        cases.push_back({"pixel 1.1 texture registers, bump and masks",
                         bc,
                         {},
                         0,
                         0x4,
                         0x1,
                         {"uniform sampler2D s_tex0;\n", "in vec4 v_texcoord0;\n",
                          "texture(s_tex0, v_texcoord0.xy / v_texcoord0.w)",
                          "texture(s_tex1, v_texcoord1.xy + vec2(dot(s0.xy, gr_fragmentRenderState.bumpEnvMat[1].xz), "
                          "dot(s0.xy, gr_fragmentRenderState.bumpEnvMat[1].yw)))",
                          "vec2((v_texcoord2.xy).x, 1.0 - (v_texcoord2.xy).y) + (vec2(-0.5, 0.5) / "
                          "vec2(textureSize(s_tex2, 0)))",
                          "\n    if (any(lessThan(v_texcoord3.xyz, vec3(0.0)))) {\n        discard;\n    }\n",
                          "bvec4((fragColor.wwww).w > 0.5)", "fragColor.xyzw = fragColor.xyzw * 1.0/2.0;"}});
    }
    {
        Bytecode bc(BcPs(1, 4));
        bc.Op(0xFFFD)
            .Op(OP_TEXCOORD, {BcDst(T_TEMP, 0), BcSrc(T_ADDR, 0)})
            .Op(OP_TEX, {BcDst(T_TEMP, 1), BcSrc(T_ADDR, 1)})
            .Op(OP_CND, {BcDst(T_TEMP, 0), BcSrc(T_TEMP, 0), BcSrc(T_TEMP, 1), BcSrc(T_INPUT, 0)})
            .End();
        cases.push_back({"pixel 1.4 texcrd, texld and phase", bc, {}, 0, 0, 0,
                         {"\n// phase\n", "uniform sampler2D s_tex1;\n", "    r1.xyzw = (texture(s_tex1, v_texcoord1.xy)).xyzw;\n",
                          "greaterThan((fragColor.xyzw), vec4(0.5))"}});
    }
    {
        Bytecode bc(BcPs(2, 0));
        bc.Def(0, 0.0f, 1.0f, 0.5f, -0.5f)
            .Op(OP_DCL, {BcDclUsage(0), BcDst(T_ADDR, 0)})
            .Op(OP_DCL, {BcDclUsage(0), BcDst(T_INPUT, 0)})
            .DclSampler(2, 0)
            .DclSampler(3, 1)
            .DclSampler(4, 5)
            .Op(OP_TEX, {BcDst(T_TEMP, 0), BcSrc(T_ADDR, 0), BcSrc(T_SAMPLER, 0)})
            .Op(OP_TEX | TEX_PROJECT, {BcDst(T_TEMP, 1), BcSrc(T_ADDR, 0), BcSrc(T_SAMPLER, 1)})
            .Op(OP_TEX | TEX_BIAS, {BcDst(T_TEMP, 2), BcSrc(T_ADDR, 0), BcSrc(T_SAMPLER, 5)})
            .Op(OP_CMP, {BcDst(T_TEMP, 3), BcSrc(T_TEMP, 0), BcSrc(T_TEMP, 1), BcSrc(T_TEMP, 2)})
            .Op(OP_DP2ADD, {BcDst(T_TEMP, 4), BcSrc(T_TEMP, 3), BcSrc(T_INPUT, 0), BcSrc(T_CONST, 0, X)})
            .Op(OP_MOV, {BcDst(T_COLOROUT, 0), BcSrc(T_TEMP, 4)})
            .End();
        cases.push_back({"pixel 2.0 declared samplers", bc, {}, 0, 0, 0,
                         {"uniform sampler2D s_tex0;\nuniform samplerCube s_tex1;\nuniform highp sampler3D s_tex5;\n",
                          "texture(s_tex1, v_texcoord0.xyz / v_texcoord0.w)",
                          "texture(s_tex5, v_texcoord0.xyz, gr_fragmentRenderState.samplerBiases[1].y)",
                          "mix(r1.xyzw, r2.xyzw, vec4(lessThan(r0.xyzw, vec4(0.0))))",
                          "vec4(dot(r3.xy, v_output0.xy)) + c_0000.xxxx", "    fragColor.xyzw = (r4.xyzw).xyzw;\n"}});
    }
    {
        Bytecode bc(BcPs(3, 0));
        bc.Op(OP_DCL, {BcDclUsage(USAGE_TEXCOORD), BcDst(T_INPUT, 0)})
            .Op(OP_DSX, {BcDst(T_TEMP, 0), BcSrc(T_INPUT, 0)})
            .Op(OP_DSY, {BcDst(T_TEMP, 1), BcSrc(T_INPUT, 0)})
            .Op(OP_IFC | COMPARE_LT, {BcSrc(T_TEMP, 0, X), BcSrc(T_TEMP, 1, X)})
            .Op(OP_MOV, {BcDst(T_COLOROUT, 0), BcSrc(17, 0)})
            .Op(OP_ELSE)
            .Op(OP_ADD, {BcDst(T_COLOROUT, 0), BcSrc(T_TEMP, 0), BcSrc(T_TEMP, 1)})
            .Op(OP_ENDIF)
            .End();
        cases.push_back({"pixel 3.0 derivatives and gl_FragCoord", bc, {}, 0, 0, 0,
                         {"dFdx(v_output0.xyzw)", "dFdy(-(v_output0.xyzw))", "(gl_FragCoord.xyzw)",
                          "\n    if (all(lessThan(r0.xxxx, r1.xxxx))) {\n"}});
    }
    return cases;
}

}  // namespace

// Every translated text passes the reference checker, compiles and links on Mesa.
TEST_F(GlShaderGlTest, TranslatedTextsPassTheCheckerCompileAndLink) {
    GlTestLog log;
    std::string partnerText = BcTranslate(PartnerVertex(), {}, GR_FVF_POSITION);
    GLuint partnerVertex = CompileShaderText(GL_VERTEX_SHADER, (int)partnerText.size(), partnerText.c_str());
    GLuint partnerFragment = CompileShaderText(GL_FRAGMENT_SHADER, (int)strlen(PARTNER_FRAGMENT), PARTNER_FRAGMENT);
    ASSERT_NE(partnerVertex, 0u) << partnerText;
    ASSERT_NE(partnerFragment, 0u);
    for (bool fragment : {false, true}) {
        for (const TextCase& c : fragment ? FragmentCases() : VertexCases()) {
            std::string text;
            ASSERT_TRUE(TranslateShaderText(BcInput(c.bc, c.constants, c.fvf, c.flipMask, c.projectedMask), &text))
                << c.what << ": " << (log.Read().empty() ? "" : log.Read().back());
            for (const std::string& part : c.parts)
                EXPECT_TRUE(Contains(text, part)) << c.what << ": " << part << "\n" << text;
            std::string report;
            EXPECT_TRUE(GlslangAccepts(text, fragment, &report)) << c.what << "\n" << report << "\n" << text;
            GLuint shader = TranslateShader(BcInput(c.bc, c.constants, c.fvf, c.flipMask, c.projectedMask));
            EXPECT_NE(shader, 0u) << c.what << "\n" << text;
            if (!shader)
                continue;
            GLuint program = fragment ? LinkProgram(partnerVertex, shader) : LinkProgram(shader, partnerFragment);
            EXPECT_NE(program, 0u) << c.what << "\n" << text;
            GL_CALL(glDeleteProgram)(program);
            GL_CALL(glDeleteShader)(shader);
        }
    }
    for (const std::string& line : log.Read())
        ADD_FAILURE() << line;
    GL_CALL(glDeleteShader)(partnerVertex);
    GL_CALL(glDeleteShader)(partnerFragment);
}

// A compile that fails logs the info log once and gives no shader.
TEST_F(GlShaderGlTest, AFailedCompileLogsItsInfoLogOnce) {
    GlTestLog log;
    Bytecode bc(BcVs(1, 1));
    bc.Op(OP_LIT, {BcDst(T_TEMP, 0), BcSrc(T_TEMP, 1)}).End();
    EXPECT_EQ(TranslateShader(BcInput(bc)), 0u);
    std::vector<std::string> lines = log.Read();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Shader compile failed: ", 0), 0u) << lines[0];
    EXPECT_TRUE(Contains(lines[0], "Not implemented GLSL function lit")) << lines[0];
}

namespace {

// Runs one point through the vertex shader and reads the captured gl_Position back.
std::vector<float> CaptureOnePoint(GLuint vertexShader, const float* attribute = nullptr) {
    GLuint fragment = CompileShaderText(GL_FRAGMENT_SHADER, (int)strlen(PARTNER_FRAGMENT), PARTNER_FRAGMENT);
    GLuint program = GL_CALL(glCreateProgram)();
    GL_CALL(glAttachShader)(program, vertexShader);
    GL_CALL(glAttachShader)(program, fragment);
    const char* varyings[] = {"gl_Position"};
    GL_CALL(glTransformFeedbackVaryings)(program, 1, varyings, GL_INTERLEAVED_ATTRIBS);
    GL_CALL(glLinkProgram)(program);
    GLint linked = 0;
    GL_CALL(glGetProgramiv)(program, GL_LINK_STATUS, &linked);
    std::vector<float> out(4, -12345.0f);
    if (linked) {
        GLuint buffer;
        GL_CALL(glGenBuffers)(1, &buffer);
        GL_CALL(glBindBuffer)(GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
        GL_CALL(glBufferData)(GL_TRANSFORM_FEEDBACK_BUFFER, 16, nullptr, GL_STATIC_READ);
        GL_CALL(glBindBufferBase)(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
        GL_CALL(glUseProgram)(program);
        if (attribute)
            GL_CALL(glVertexAttrib4fv)(0, attribute);
        else
            GL_CALL(glVertexAttrib4f)(0, 0, 0, 0, 1);
        GL_CALL(glEnable)(GL_RASTERIZER_DISCARD);
        GL_CALL(glBeginTransformFeedback)(GL_POINTS);
        GL_CALL(glDrawArrays)(GL_POINTS, 0, 1);
        GL_CALL(glEndTransformFeedback)();
        GL_CALL(glDisable)(GL_RASTERIZER_DISCARD);
        const void* mapped = GL_CALL(glMapBufferRange)(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 16, GL_MAP_READ_BIT);
        if (mapped)
            memcpy(out.data(), mapped, 16);
        GL_CALL(glUnmapBuffer)(GL_TRANSFORM_FEEDBACK_BUFFER);
        GL_CALL(glBindBufferBase)(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
        GL_CALL(glDeleteBuffers)(1, &buffer);
        GL_CALL(glUseProgram)(0);
    }
    GL_CALL(glDeleteProgram)(program);
    GL_CALL(glDeleteShader)(fragment);
    return out;
}

Bytecode Counting(int32_t count) {
    Bytecode bc(BcVs(2, 0));
    bc.Def(0, 0.0f, 1.0f, 0.0f, 0.0f)
        .Defi(0, count)
        .Op(OP_MOV, {BcDst(T_TEMP, 0), BcSrc(T_CONST, 0, X)})
        .Op(OP_REP, {BcSrc(T_INT, 0)})
        .Op(OP_ADD, {BcDst(T_TEMP, 0), BcSrc(T_TEMP, 0), BcSrc(T_CONST, 0, Y)})
        .Op(OP_ENDREP)
        .Op(OP_MOV, {BcDst(T_RAST, 0), BcSrc(T_TEMP, 0)});
    return bc.End();
}

}  // namespace

// rep runs its count of passes; a count past the shader model's 255 is clamped.
TEST_F(GlShaderGlTest, RepRunsItsCountAndEveryLoopEnds) {
    for (auto [count, passes] : {std::pair{3, 3.0f}, {0, 0.0f}, {1000000, 255.0f}}) {
        GLuint shader = TranslateShader(BcInput(Counting(count)));
        ASSERT_NE(shader, 0u) << count;
        std::vector<float> position = CaptureOnePoint(shader);
        EXPECT_EQ(position[0], passes) << count;
        EXPECT_EQ(position[3], passes) << count;
        GL_CALL(glDeleteShader)(shader);
    }
}

// The literals reach the GPU as the same floats.
TEST_F(GlShaderGlTest, LiteralsReachTheShaderExactly) {
    const float values[][4] = {{1e-7f, 3.4e38f, INFINITY, 0.1f}, {-0.75f, 768.0f, 1.17549435e-38f, 16777217.0f}};
    for (const auto& v : values) {
        Bytecode bc(BcVs(1, 1));
        bc.Def(7, v[0], v[1], v[2], v[3]).Op(OP_MOV, {BcDst(T_RAST, 0), BcSrc(T_CONST, 7)}).End();
        GLuint shader = TranslateShader(BcInput(bc));
        ASSERT_NE(shader, 0u);
        std::vector<float> position = CaptureOnePoint(shader);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(BcFloat(position[(size_t)i]), BcFloat(v[i])) << v[i];
        GL_CALL(glDeleteShader)(shader);
    }
}

// What the instructions compute on the GPU, the matrices as one dot product per register.
TEST_F(GlShaderGlTest, InstructionsComputeWhatTheBytecodeMeans) {
    const float v[4] = {1, 2, 3, 1};
    auto start = [] {
        Bytecode bc(BcVs(1, 1));
        bc.DclInput(USAGE_POSITION, 0, 0)
            .Def(4, 1, 2, 3, 4)
            .Def(5, 0, 1, 0, 0)
            .Def(6, 0, 0, 2, 0)
            .Def(7, 1, 1, 1, 1)
            .Def(8, 0.25f, 2.5f, -1, 0.5f);
        return bc;
    };
    struct Case {
        const char* what;
        Bytecode bc;
        float expected[4];
    };
    std::vector<Case> cases;
    cases.push_back({"m4x4", start().Op(OP_M4X4, {BcDst(T_RAST, 0), BcSrc(T_INPUT, 0), BcSrc(T_CONST, 4)}).End(),
                     {18, 2, 6, 7}});
    cases.push_back({"m4x3",
                     start()
                         .Op(OP_M4X3, {BcDst(T_TEMP, 0, 7), BcSrc(T_INPUT, 0), BcSrc(T_CONST, 4)})
                         .Op(OP_MOV, {BcDst(T_TEMP, 0, 8), BcSrc(T_CONST, 8, Y)})
                         .Op(OP_MOV, {BcDst(T_RAST, 0), BcSrc(T_TEMP, 0)})
                         .End(),
                     {18, 2, 6, 2.5f}});
    cases.push_back({"m3x3 and dp3",
                     start()
                         .Op(OP_M3X3, {BcDst(T_TEMP, 0, 7), BcSrc(T_INPUT, 0), BcSrc(T_CONST, 4)})
                         .Op(OP_DP3, {BcDst(T_TEMP, 0, 8), BcSrc(T_INPUT, 0), BcSrc(T_CONST, 4)})
                         .Op(OP_MOV, {BcDst(T_RAST, 0), BcSrc(T_TEMP, 0)})
                         .End(),
                     {14, 2, 6, 14}});
    cases.push_back({"lrp", start().Op(OP_LRP, {BcDst(T_RAST, 0), BcSrc(T_CONST, 8, X), BcSrc(T_CONST, 4), BcSrc(T_CONST, 5)}).End(),
                     {0.25f, 1.25f, 0.75f, 1}});
    cases.push_back({"sge and slt",
                     start()
                         .Op(OP_SGE, {BcDst(T_TEMP, 0, 3), BcSrc(T_INPUT, 0), BcSrc(T_CONST, 8, BcReplicate(1))})
                         .Op(OP_SLT, {BcDst(T_TEMP, 0, 0xC), BcSrc(T_INPUT, 0), BcSrc(T_CONST, 8, BcReplicate(1))})
                         .Op(OP_MOV, {BcDst(T_RAST, 0), BcSrc(T_TEMP, 0)})
                         .End(),
                     {0, 0, 0, 1}});
    cases.push_back({"modifiers, saturate and shift",
                     start()
                         .Op(OP_MOV, {BcDst(T_TEMP, 0, 0xF, BC_SAT), BcSrc(T_CONST, 8, BC_XYZW, 1)})
                         .Op(OP_ADD, {BcDst(T_TEMP, 0, 0xF, 0, 1), BcSrc(T_TEMP, 0), BcSrc(T_CONST, 8, BC_XYZW, 11)})
                         .Op(OP_MOV, {BcDst(T_RAST, 0), BcSrc(T_TEMP, 0)})
                         .End(),
                     {0.5f, 5, 4, 1}});
    cases.push_back({"rcp, rsq and the replicated .x",
                     start()
                         .Op(OP_RCP, {BcDst(T_TEMP, 0, 1), BcSrc(T_CONST, 8, X)})
                         .Op(OP_RSQ, {BcDst(T_TEMP, 0, 2), BcSrc(T_CONST, 8, X)})
                         .Op(OP_MOV, {BcDst(T_TEMP, 0, 0xC), BcSrc(T_CONST, 7)})
                         .Op(OP_MOV, {BcDst(T_RAST, 0), BcSrc(T_TEMP, 0)})
                         .End(),
                     {4, 2, 1, 1}});
    for (const Case& c : cases) {
        std::string text = BcTranslate(c.bc, {}, GR_FVF_POSITION);
        GLuint shader = CompileShaderText(GL_VERTEX_SHADER, (int)text.size(), text.c_str());
        ASSERT_NE(shader, 0u) << c.what << "\n" << text;
        std::vector<float> out = CaptureOnePoint(shader, v);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(out[(size_t)i], c.expected[i]) << c.what << " component " << i << "\n" << text;
        GL_CALL(glDeleteShader)(shader);
    }
}
