#include "Engine/Gr/Dx9/Dx9VsGen.h"

#include "Engine/Gr/Dx9/Dx9Decl.h"
#include "Engine/Gr/Gles3/GlShaderTranslate.h"
#include "Tests/Support/ShaderAsm.h"
#include "Tests/Support/ShaderInterp.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <math.h>

#include <array>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Format words of both encodings.
constexpr uint32_t GR_POS = 0x1, GR_POS_NORMAL_TEX1 = 0x105, GR_SKIN_NORMAL_TEX1 = 0x107;
constexpr uint32_t GR_NORMAL_DIFFUSE_TEX2 = 0x30D, GR_FRAME_TEX2 = 0x341, GR_SKIN_FRAME_TEX1 = 0x143;
constexpr uint32_t GR_NTB_TEX1 = 0x135;
constexpr uint32_t D3D_XYZ = 0x2, D3D_XYZB1 = 0x6, D3D_NORMAL = 0x10, D3D_DIFFUSE = 0x40;
constexpr uint32_t D3D_TEX1 = 0x100, D3D_TEX2 = 0x200;

constexpr uint32_t NO_HAZE = 0x80, DIFFUSE = 0x100, DUAL = 0x200, VIEW_ANGLE = 0x400;
constexpr uint32_t WRAP = 0x800, HALVED = 0x1000;
constexpr uint32_t HEIGHT_HAZE = 0x40;
uint32_t Lights(uint32_t directional, uint32_t point) {
    return directional | point << 3;
}

// Descriptor pieces: source | space << 4 | flags.
constexpr uint32_t EYE = 8, HALF = 9, LIGHT = 10, NORMAL = 11, POSITION = 12, DEPTH = 13;
constexpr uint32_t OBJECT = 0x00, TANGENT = 0x10, VIEW = 0x20, WORLD = 0x30;
constexpr uint32_t FOUR = 0x100, THREE = 0x200, SPHERE = 0x400, REFLECT = 0x2000;
constexpr uint32_t MATRIX_2D = 0x8000, MATRIX_3D = 0x10000, TO_COLOR = 0x20000, SWAP_XW = 0x40000;
constexpr uint32_t ZERO = 0xFFFFFFFF;

struct Program {
    bool ok = false;
    std::vector<uint32_t> tokens;
    std::vector<uint32_t> bindings;
};

Program Generate(uint32_t state, const VsGenFormat& format, std::vector<uint32_t> texGen = {},
                 uint32_t boneCount = 0) {
    Program p;
    p.tokens = {1, 2, 3};  // cleared by the generator
    p.ok = GenerateFixedVertexShader(&p.tokens, &p.bindings, state, format, (uint32_t)texGen.size(),
                                     texGen.data(), boneCount);
    return p;
}

Program GenerateD3d(uint32_t state, uint32_t fvf, std::vector<uint32_t> texGen = {},
                    uint32_t boneCount = 0) {
    return Generate(state, VsGenFormatFromD3dFvf(fvf), texGen, boneCount);
}

uint32_t Word(uint32_t first, uint32_t count) {
    return first | count << 16;
}

// ---- golden streams ----

struct GoldenCase {
    const char* name;
    uint32_t state;
    uint32_t fvf;  // Direct3D FVF code
    std::vector<uint32_t> texGen;
    uint32_t boneCount;
    const char* text;
    std::vector<uint32_t> bindings;
};

TEST(GenerateFixedVertexShader, WritesTheExpectedStreams) {
    const GoldenCase cases[] = {
        {"no haze, no lights, position only", NO_HAZE, D3D_XYZ, {}, 0,
         "vs_1_1\n"
         "dcl_position v0\n"
         "m4x4 oPos, v0, c0\n",
         {5, Word(0, 4)}},
        {"depth haze reads the depth through the world-view row", 0, D3D_XYZ, {}, 0,
         "vs_1_1\n"
         "dcl_position v0\n"
         "m4x4 oPos, v0, c0\n"
         "dp4 r0.z, v0, c7\n"
         "mad oFog, -r0.z, c4.z, c4.w\n",
         {5, Word(0, 4), 52, Word(4, 1), 4, Word(5, 3)}},
        {"skinned: the palette from 53 through a0.x", NO_HAZE, D3D_XYZB1, {}, 20,
         "vs_1_1\n"
         "def c4, 768, 1, 0, 0\n"
         "dcl_position v0\n"
         "dcl_blendindices v1\n"
         "mul r0.x, v1.z, c4.x\n"
         "mov a0.x, r0.x\n"
         "m4x3 r0.xyz, v0, c[a0.x + 53]\n"
         "mov r0.w, c4.y\n"
         "m4x4 oPos, r0, c0\n",
         {53, Word(53, 60), 2, Word(0, 4)}},
        {"literals 0.5 then 1 share a register", NO_HAZE | DIFFUSE | HALVED, D3D_XYZ | D3D_NORMAL, {}, 0,
         "vs_1_1\n"
         "def c5, 0.5, 1, 0, 0\n"
         "dcl_position v0\n"
         "dcl_normal v2\n"
         "m4x4 oPos, v0, c0\n"
         "mov r0, c4\n"
         "mul oD0.xyz, r0, c5.x\n"
         "mov oD0.w, c5.y\n",
         {5, Word(0, 4), 6, Word(4, 1)}},
        {"literals 1 then 0.5 share a register", NO_HAZE | DIFFUSE, D3D_XYZ, {POSITION | SPHERE}, 0,
         "vs_1_1\n"
         "def c4, 1, 0.5, 0, 0\n"
         "dcl_position v0\n"
         "m4x4 oPos, v0, c0\n"
         "mov oD0, c4.x\n"
         "mad r0.x, v0.x, c4.y, c4.y\n"
         "mad r0.y, -v0.y, c4.y, c4.y\n"
         "mov oT0.xy, r0\n",
         {5, Word(0, 4)}},
        {"dual lighting without diffuse skips light 0", NO_HAZE | DUAL | Lights(1, 0),
         D3D_XYZ | D3D_NORMAL, {}, 0,
         "vs_1_1\n"
         "def c5, 1, 0, 0, 0\n"
         "dcl_position v0\n"
         "dcl_normal v2\n"
         "m4x4 oPos, v0, c0\n"
         "mov r0, c4\n"
         "mov oD1.xyz, r0\n"
         "mov oD1.w, c5.x\n",
         {5, Word(0, 4), 6, Word(4, 1)}},
        {"an unhandled combination outputs zeros", NO_HAZE, D3D_XYZ, {LIGHT | VIEW}, 0,
         "vs_1_1\n"
         "def c4, 0, 0, 0, 0\n"
         "dcl_position v0\n"
         "m4x4 oPos, v0, c0\n"
         "mov oT0.xyz, c4.x\n",
         {5, Word(0, 4)}},
        {"a plain depth descriptor keeps the clip position", NO_HAZE, D3D_XYZ, {DEPTH}, 0,
         "vs_1_1\n"
         "dcl_position v0\n"
         "m4x4 r0, v0, c0\n"
         "mov oPos, r0\n"
         "rcp r1.y, r0.w\n"
         "mul r1.x, r0.z, r1.y\n"
         "mov oT0.xy, r1\n",
         {5, Word(0, 4)}},
        {"colour descriptors take no texture output", NO_HAZE, D3D_XYZ | D3D_NORMAL | D3D_TEX2,
         {0, NORMAL | TO_COLOR, 1}, 0,
         "vs_1_1\n"
         "def c4, 0.5, 0, 0, 0\n"
         "dcl_position v0\n"
         "dcl_normal v2\n"
         "dcl_texcoord v7\n"
         "dcl_texcoord1 v8\n"
         "m4x4 oPos, v0, c0\n"
         "mov oT0.xy, v7\n"
         "mad oD0, v2, c4.x, c4.x\n"
         "mov oT1.xy, v8\n",
         {5, Word(0, 4)}},
        {"a missing set and a zero descriptor write zeros", NO_HAZE, D3D_XYZ | D3D_TEX1,
         {1, ZERO, 1 | TO_COLOR, 0}, 0,
         "vs_1_1\n"
         "def c4, 0, 0, 0, 0\n"
         "dcl_position v0\n"
         "dcl_texcoord v7\n"
         "m4x4 oPos, v0, c0\n"
         "mov oT0.xy, c4.x\n"
         "mov oT1.xy, c4.x\n"
         "mov oD0, c4.x\n"
         "mov oT2.xy, v7\n",
         {5, Word(0, 4)}},
        {"one directional light", NO_HAZE | DIFFUSE | Lights(1, 0), D3D_XYZ | D3D_NORMAL, {}, 0,
         "vs_1_1\n"
         "def c10, 0, 1, 0, 0\n"
         "dcl_position v0\n"
         "dcl_normal v2\n"
         "m4x4 oPos, v0, c0\n"
         "mov r0, c4\n"
         "m3x3 r1.xyz, v2, c5\n"
         "dp3 r1.w, r1, r1\n"
         "rsq r1.w, r1.w\n"
         "mul r1.xyz, r1, r1.w\n"
         "dp3 r2.x, r1, -c8\n"
         "max r2.x, r2.x, c10.x\n"
         "mad r0, r2.x, c9, r0\n"
         "mov oD0.xyz, r0\n"
         "mov oD0.w, c10.y\n",
         {5, Word(0, 4), 6, Word(4, 1), 3, Word(5, 3), 15, Word(8, 1), 7, Word(9, 1)}},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Program p = GenerateD3d(c.state, c.fvf, c.texGen, c.boneCount);
        ASSERT_TRUE(p.ok);
        std::string expected = std::string(c.text) + "end\n";
        EXPECT_EQ(ShaderDis(p.tokens), expected);
        EXPECT_EQ(p.tokens, ShaderAsm(expected));
        EXPECT_EQ(p.bindings, c.bindings);
    }
}

TEST(GenerateFixedVertexShader, LogsUnhandledCombinations) {
    const struct {
        uint32_t desc;
        const char* line;
    } cases[] = {
        {LIGHT | VIEW, "Unhandled vector / space combination 10, 2."},
        {EYE | OBJECT, "Unhandled vector / space combination 8, 0."},
        {HALF | OBJECT, "Unhandled vector / space combination 9, 0."},
        {NORMAL | 0x40, "Unhandled vector / space combination 11, 4."},
    };
    for (const auto& c : cases) {
        TestLogLines log;
        Program p = GenerateD3d(NO_HAZE, D3D_XYZ | D3D_NORMAL, {c.desc});
        EXPECT_TRUE(p.ok);
        EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{c.line});
    }
}

// Material data reaches the descriptors and state words: what has no program yields none,
// with the tokens cleared and the binding list as it was.
TEST(GenerateFixedVertexShader, InvalidKeysYieldNoProgram) {
    const struct {
        const char* name;
        uint32_t state;
        std::vector<uint32_t> texGen;
    } cases[] = {
        {"haze mode 3", 0xC0, {}},
        {"source 14", NO_HAZE, {14}},
        {"source 15", NO_HAZE, {15 | WORLD}},
        {"depth with other bits", NO_HAZE, {DEPTH | THREE}},
        {"depth into a colour", NO_HAZE, {DEPTH | TO_COLOR}},
        {"a reflection in space 4", NO_HAZE, {NORMAL | 0x40 | REFLECT}},
        {"a third colour output", NO_HAZE, {NORMAL | TO_COLOR, NORMAL | TO_COLOR, NORMAL | TO_COLOR}},
        {"nine descriptors", NO_HAZE, std::vector<uint32_t>(9, 0)},
    };
    // Zero descriptors are no colour descriptors, whatever their bits say.
    EXPECT_TRUE(GenerateD3d(NO_HAZE, D3D_XYZ, {NORMAL | TO_COLOR, NORMAL | TO_COLOR, ZERO}).ok);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> tokens = {7}, bindings = {1, 2};
        VsGenFormat format = VsGenFormatFromD3dFvf(D3D_XYZ | D3D_NORMAL | D3D_TEX1);
        EXPECT_FALSE(GenerateFixedVertexShader(&tokens, &bindings, c.state, format,
                                               (uint32_t)c.texGen.size(), c.texGen.data(), 0));
        EXPECT_TRUE(tokens.empty());
        EXPECT_EQ(bindings, (std::vector<uint32_t>{1, 2}));
    }
    // The depth descriptor with other bits is fine beside a plain one, which keeps the position.
    EXPECT_TRUE(GenerateD3d(NO_HAZE, D3D_XYZ, {DEPTH, DEPTH | THREE}).ok);
}

// ---- register limits ----

// The highest constant register the program's bindings (without the bone palette) and
// literal definitions reach, and whether any two of them overlap.
struct RegisterUse {
    int highest = -1;
    bool overlap = false;
    bool bones = false;
};

RegisterUse Registers(const Program& p) {
    RegisterUse use;
    std::vector<bool> taken(1024);
    auto take = [&](uint32_t first, uint32_t count) {
        for (uint32_t r = first; r < first + count && r < taken.size(); ++r) {
            use.overlap |= taken[r];
            taken[r] = true;
        }
    };
    for (size_t i = 0; i + 1 < p.bindings.size(); i += 2) {
        uint32_t first = p.bindings[i + 1] & 0xFFFF, count = p.bindings[i + 1] >> 16;
        take(first, count);
        if (p.bindings[i] == 53)
            use.bones = true;
        else
            use.highest = std::max(use.highest, (int)(first + count) - 1);
    }
    for (size_t i = 1; i < p.tokens.size();) {
        if (p.tokens[i] != 81)
            break;
        uint32_t r = p.tokens[i + 1] & 0x7FF;
        take(r, 1);
        use.highest = std::max(use.highest, (int)r);
        i += 6;
    }
    return use;
}

TEST(GenerateFixedVertexShader, KeysThatNoLongerFitYieldNoProgram) {
    // Seven lights of each kind, 33 registers with the position; six two-dimensional texture
    // matrices add 18, the literals 768, 2, -1, 1, 0 and 0.5 two more: 53 registers in all.
    VsGenFormat skinnedFrame = VsGenFormatFromGrFvf(GR_SKIN_FRAME_TEX1);
    uint32_t state = NO_HAZE | DIFFUSE | Lights(7, 7);
    std::vector<uint32_t> six(6, 0 | SPHERE | MATRIX_2D);
    Program fits = Generate(state, skinnedFrame, six, 30);
    ASSERT_TRUE(fits.ok);
    RegisterUse use = Registers(fits);
    EXPECT_EQ(use.highest, 52);
    EXPECT_FALSE(use.overlap);
    // The camera position makes 52 engine registers, which fit, but the literals would then
    // overwrite the first bone.
    std::vector<uint32_t> seven = six;
    seven.push_back(EYE | WORLD);
    EXPECT_FALSE(Generate(state, skinnedFrame, seven, 30).ok);
    // Without skinning the literals may lie above register 53; engine constants may not.
    // (The world transform takes three registers where the palette took none.)
    VsGenFormat frame = VsGenFormatFromGrFvf(GR_FRAME_TEX2);
    std::vector<uint32_t> fiveAndEye(seven.begin() + 1, seven.end());
    Program unskinned = Generate(state, frame, fiveAndEye);
    ASSERT_TRUE(unskinned.ok);
    EXPECT_EQ(Registers(unskinned).highest, 53);
    EXPECT_FALSE(Registers(unskinned).overlap);
    std::vector<uint32_t> matrices(7, 0 | MATRIX_3D | THREE);
    EXPECT_FALSE(Generate(state | VIEW_ANGLE, frame, matrices).ok);

    // A sweep over light counts and texture matrices: every program keeps clear of the palette.
    int yielded = 0, refused = 0;
    for (uint32_t grFvf : {GR_SKIN_NORMAL_TEX1, GR_SKIN_FRAME_TEX1}) {
        for (uint32_t lights = 0; lights < 64; lights += 9) {
            for (uint32_t n = 0; n <= 7; ++n) {
                std::vector<uint32_t> texGen(n, 0 | MATRIX_3D | THREE);
                if (n > 2)
                    texGen[2] = EYE | TANGENT;
                Program p = Generate(DIFFUSE | HEIGHT_HAZE | lights, VsGenFormatFromGrFvf(grFvf), texGen, 12);
                if (!p.ok) {
                    ++refused;
                    continue;
                }
                ++yielded;
                RegisterUse u = Registers(p);
                EXPECT_LT(u.highest, 53) << "lights " << lights << " descriptors " << n;
                EXPECT_FALSE(u.overlap);
                EXPECT_TRUE(u.bones);
            }
        }
    }
    EXPECT_GT(yielded, 0);
    EXPECT_GT(refused, 0);
}

TEST(GenerateFixedVertexShader, SevenLightsOfEachKindAreBound) {
    Program p = GenerateD3d(NO_HAZE | DIFFUSE | Lights(7, 7), D3D_XYZ | D3D_NORMAL);
    ASSERT_TRUE(p.ok);
    std::map<uint32_t, uint32_t> bound;
    for (size_t i = 0; i + 1 < p.bindings.size(); i += 2)
        bound[p.bindings[i]] = p.bindings[i + 1];
    for (uint32_t i = 0; i < 7; ++i) {
        EXPECT_TRUE(bound.count(7 + i) && bound.count(15 + i)) << "directional " << i;
        EXPECT_TRUE(bound.count(23 + i) && bound.count(31 + i)) << "point " << i;
    }
    EXPECT_FALSE(bound.count(14) || bound.count(22) || bound.count(30) || bound.count(38));
}

// The view-angle factor is computed only where a normal is declared to compute it from.
TEST(GenerateFixedVertexShader, ReadsOnlyDeclaredInputs) {
    const struct {
        uint32_t state;
        uint32_t fvf;
    } cases[] = {
        {DIFFUSE | VIEW_ANGLE | Lights(2, 1), D3D_XYZ},
        {DIFFUSE | DUAL | VIEW_ANGLE | Lights(1, 0), D3D_XYZ | D3D_TEX1},
        {DIFFUSE | VIEW_ANGLE | Lights(2, 1), D3D_XYZ | D3D_NORMAL},
        {DIFFUSE | VIEW_ANGLE | Lights(2, 1), D3D_XYZ | D3D_DIFFUSE | D3D_NORMAL},
    };
    std::unique_ptr<ShaderVertex> x(new ShaderVertex);
    for (const auto& c : cases) {
        Program p = GenerateD3d(c.state, c.fvf, {0});
        ASSERT_TRUE(p.ok);
        ShaderVertexClear(x.get());
        std::string error;
        ASSERT_TRUE(ShaderInterpRun(p.tokens.data(), p.tokens.size(), x.get(), &error)) << error;
        EXPECT_EQ(x->inputsRead & ~x->inputsDeclared, 0u) << std::hex << c.fvf << "\n" << ShaderDis(p.tokens);
    }
}

// ---- both format readers ----

TEST(GenerateFixedVertexShader, BothFormatReadersGiveTheSameStreams) {
    const uint32_t grFormats[] = {GR_POS, GR_POS_NORMAL_TEX1, GR_SKIN_NORMAL_TEX1,
                                  GR_NORMAL_DIFFUSE_TEX2, GR_FRAME_TEX2, GR_SKIN_FRAME_TEX1,
                                  GR_NTB_TEX1, 0x103, 0xFF01};
    const uint32_t states[] = {0, NO_HAZE | DIFFUSE | DUAL | Lights(2, 1), HEIGHT_HAZE | DIFFUSE | Lights(1, 0)};
    const std::vector<uint32_t> texGen = {0, 1, EYE | TANGENT, NORMAL | WORLD | TO_COLOR, 7};
    for (uint32_t grFvf : grFormats) {
        uint32_t d3dFvf = Dx9FvfFromGrFvf(grFvf);
        SCOPED_TRACE(testing::Message() << std::hex << grFvf << " / " << d3dFvf);
        VsGenFormat a = VsGenFormatFromGrFvf(grFvf), b = VsGenFormatFromD3dFvf(d3dFvf);
        EXPECT_EQ(a.skinned, b.skinned);
        EXPECT_EQ(a.normal, b.normal);
        EXPECT_EQ(a.tangent, b.tangent);
        EXPECT_EQ(a.bitangent, b.bitangent);
        EXPECT_EQ(a.packedFrame, b.packedFrame);
        EXPECT_EQ(a.color, b.color);
        EXPECT_EQ(a.texCoordSets, b.texCoordSets);
        for (uint32_t state : states) {
            Program pa = Generate(state, a, texGen, 8), pb = Generate(state, b, texGen, 8);
            ASSERT_TRUE(pa.ok);
            EXPECT_EQ(pa.tokens, pb.tokens);
            EXPECT_EQ(pa.bindings, pb.bindings);
        }
    }
    // The questions each reader asks of its own bits.
    VsGenFormat d = VsGenFormatFromD3dFvf(0x4006 | 0x800);
    EXPECT_FALSE(d.skinned);  // a position with w is no blend weight slot
    EXPECT_EQ(d.texCoordSets, 8u);
    VsGenFormat g = VsGenFormatFromGrFvf(0x2);
    EXPECT_FALSE(g.skinned);  // a group without a position
    EXPECT_EQ(g.texCoordSets, 0u);
}

// The OpenGL ES driver translates the same streams into GLSL.
TEST(GenerateFixedVertexShader, StreamsTranslateIntoGlsl) {
    const struct {
        uint32_t state;
        uint32_t grFvf;
        std::vector<uint32_t> texGen;
    } cases[] = {
        {0, GR_POS, {}},
        {HEIGHT_HAZE | DIFFUSE | DUAL | Lights(2, 2), GR_SKIN_FRAME_TEX1, {0, EYE | TANGENT, NORMAL | WORLD | TO_COLOR}},
        {NO_HAZE | DIFFUSE | Lights(1, 1), GR_NTB_TEX1, {HALF | TANGENT, LIGHT | OBJECT, 0 | FOUR}},
        {DIFFUSE | VIEW_ANGLE | WRAP | HALVED | Lights(3, 1), GR_FRAME_TEX2, {DEPTH, 1 | MATRIX_2D, POSITION | VIEW | REFLECT | SPHERE}},
    };
    for (const auto& c : cases) {
        Program p = Generate(c.state, VsGenFormatFromGrFvf(c.grFvf), c.texGen, 6);
        ASSERT_TRUE(p.ok);
        std::vector<std::string> names;
        std::vector<const char*> namePointers;
        std::vector<uint32_t> words;
        for (size_t i = 0; i + 1 < p.bindings.size(); i += 2) {
            names.push_back("engine" + std::to_string(p.bindings[i]));
            words.push_back(p.bindings[i + 1]);
        }
        for (const std::string& n : names)
            namePointers.push_back(n.c_str());
        GlTranslateInput input = {p.tokens.data(), (uint32_t)p.tokens.size(), (uint32_t)names.size(),
                                  namePointers.data(), words.data(), c.grFvf, 0, 0};
        std::string text;
        TestLogLines log;
        EXPECT_TRUE(TranslateShaderText(input, &text)) << testing::PrintToString(log.ReadErrors()) << "\n"
                                                      << ShaderDis(p.tokens);
    }
}

// ---- the interpreter against the formulas ----

using Vec = std::array<double, 4>;
const double NaN = std::nan("");

struct Scene {
    std::map<uint32_t, std::vector<Vec>> constants;  // rows by engine constant id
    uint32_t boneCount = 4;
};

double Dot3(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double Dot4(const Vec& a, const Vec& b) {
    return Dot3(a, b) + a[3] * b[3];
}
Vec Normalized(Vec v) {
    double len = sqrt(Dot3(v, v));
    return {v[0] / len, v[1] / len, v[2] / len, NaN};
}
Vec Scaled(const Vec& v, double s) {
    return {v[0] * s, v[1] * s, v[2] * s, v[3] * s};
}

struct Vertex {
    Vec position, normal, tangent, binormal, color;
    Vec tex[8];
    uint32_t bone;
};

class Reference {
public:
    Reference(const Scene& scene, const VsGenFormat& format, const Vertex& v)
        : m_c(scene.constants), m_format(format), m_v(v) {
        const std::vector<Vec>& m = format.skinned ? m_c.at(53) : m_c.at(3);
        uint32_t base = format.skinned ? 3 * v.bone : 0;
        for (int k = 0; k < 3; ++k)
            m_world[k] = m[base + k];
        m_n = Frame(v.normal), m_t = Frame(v.tangent), m_b = Frame(v.binormal);
        for (int k = 0; k < 3; ++k)
            m_wp[k] = Dot4(m_world[k], v.position);
        m_wp[3] = 1;
        for (int k = 0; k < 3; ++k)
            m_vp[k] = format.skinned ? Dot4(Row(1, k), m_wp) : Dot4(Row(4, k), v.position);
        m_vp[3] = 1;
        Vec wn, vn;
        for (int k = 0; k < 3; ++k)
            wn[k] = Dot3(m_world[k], m_n);
        m_wn = Normalized(wn);
        for (int k = 0; k < 3; ++k)
            vn[k] = format.skinned ? Dot3(Row(1, k), m_wn) : Dot3(Row(4, k), m_n);
        m_vn = Normalized(vn);
        Vec cam = Row(47, 0);
        m_eye = Normalized({cam[0] - m_wp[0], cam[1] - m_wp[1], cam[2] - m_wp[2], 0});
        Vec l0 = Row(15, 0);
        m_half = Normalized({m_eye[0] - l0[0], m_eye[1] - l0[1], m_eye[2] - l0[2], 0});
    }

    Vec Position() const {
        Vec p;
        for (int k = 0; k < 4; ++k)
            p[k] = m_format.skinned ? Dot4(Row(2, k), m_wp) : Dot4(Row(5, k), m_v.position);
        return p;
    }

    // Output colours 0 and 1 (NaN rows when not written) by the lighting formulas.
    void Colors(uint32_t state, Vec* d0, Vec* d1) const {
        bool diffuse = state & DIFFUSE, dual = state & DUAL, angle = state & VIEW_ANGLE;
        *d0 = *d1 = {NaN, NaN, NaN, NaN};
        if (!diffuse && !dual)
            return;
        if (m_format.color || !m_format.normal) {
            Vec c = m_format.color ? m_v.color : Vec{1, 1, 1, 1};
            if (diffuse)
                *d0 = c;
            if (dual)
                *d1 = c;
            return;
        }
        double f = Dot3(m_eye, m_wn);
        Vec accum = {0, 0, 0, 0}, accumDual = Row(6, 0);
        if (!dual)
            accum = Row(6, 0);
        uint32_t dirCount = state & 7, pointCount = (state >> 3) & 7;
        for (uint32_t i = diffuse ? 0 : 1; i < dirCount; ++i) {
            Vec l = Row(15 + i, 0);
            double intensity = -Dot3(m_wn, l);
            if (state & WRAP)
                intensity = (intensity * 0.5 + 0.5) * (intensity * 0.5 + 0.5);
            intensity = angle ? intensity * f : std::max(intensity, 0.0);
            Vec& acc = dual && i > 0 ? accumDual : accum;
            for (int k = 0; k < 4; ++k)
                acc[k] += intensity * Row(7 + i, 0)[k];
        }
        for (uint32_t i = 0; i < pointCount; ++i) {
            Vec pos = Row(31 + i, 0), color = Row(23 + i, 0);
            Vec toLight = {pos[0] - m_wp[0], pos[1] - m_wp[1], pos[2] - m_wp[2], 0};
            double distance = sqrt(Dot3(toLight, toLight));
            double intensity = Dot3(m_wn, toLight) / distance;
            intensity = angle ? intensity * f : std::max(intensity, 0.0);
            intensity = intensity / distance * pos[3] * (distance < color[3] ? 1 : 0);
            Vec& acc = dual ? accumDual : accum;
            for (int k = 0; k < 4; ++k)
                acc[k] += intensity * color[k];
        }
        double scale = state & HALVED ? 0.5 : 1.0;
        if (!dual) {
            *d0 = Scaled(accum, scale);
            (*d0)[3] = 1;
            return;
        }
        if (diffuse) {
            Vec d = accum;
            if (dirCount + pointCount != 1)
                for (int k = 0; k < 4; ++k)
                    d[k] += std::min(accumDual[k], 0.0);
            *d0 = Scaled(d, scale);
        }
        *d1 = Scaled(accumDual, scale);
        (*d1)[3] = 1;
    }

    double Fog(uint32_t state) const {
        uint32_t mode = (state >> 6) & 3;
        Vec params = Row(52, 0), height = Row(51, 0);
        double z = m_vp[2];
        double depthFog = -z * params[2] + params[3];
        if (mode == 0)
            return depthFog;
        double heightFog = -m_wp[2] * height[2] + height[3];
        return std::max(std::min(depthFog, heightFog), 1 - z * height[1]);
    }

    // The vector of a descriptor; false when it writes zeros.
    Vec TexVector(uint32_t desc, bool* three) const {
        uint32_t source = desc & 0xF, space = (desc >> 4) & 0xF;
        *three = (desc & THREE) || source == HALF || source == LIGHT || (source == EYE && space == 1);
        if (source < 8)
            return source < m_format.texCoordSets ? m_v.tex[source] : Vec{0, 0, 0, 0};
        if (source == DEPTH) {
            Vec clip = Position();
            return {clip[2] / clip[3], 1 / clip[3], NaN, NaN};
        }
        Vec l0 = Row(15, 0);
        Vec minusL = {-l0[0], -l0[1], -l0[2], -l0[3]};
        switch (source << 4 | space) {
        case EYE << 4 | 1: return ToTangent(Scaled(ToObject(m_eye), -1));
        case EYE << 4 | 2: return Normalized(Scaled(m_vp, -1));
        case EYE << 4 | 3: return m_eye;
        case HALF << 4 | 1: return ToTangent(ToObject(m_half));
        case HALF << 4 | 2: return {Dot3(m_half, Row(1, 0)), Dot3(m_half, Row(1, 1)), Dot3(m_half, Row(1, 2)), NaN};
        case HALF << 4 | 3: return m_half;
        case LIGHT << 4 | 0: return ToObject(minusL);
        case LIGHT << 4 | 1: return ToTangent(ToObject(minusL));
        case LIGHT << 4 | 3: return minusL;
        case NORMAL << 4 | 0: return m_n;
        case NORMAL << 4 | 1: return {0, 0, 1, 1};
        case NORMAL << 4 | 2: return m_vn;
        case NORMAL << 4 | 3: return m_wn;
        case POSITION << 4 | 0:
        case POSITION << 4 | 1: return m_v.position;
        case POSITION << 4 | 2: return m_vp;
        case POSITION << 4 | 3: return m_wp;
        }
        return {0, 0, 0, 0};
    }

    // The output of a descriptor at array position index and the components it writes.
    Vec TexOutput(uint32_t desc, uint32_t index, uint32_t* mask) const {
        if (desc == ZERO || ((desc & 0xF) < 8 && (desc & 0xF) >= m_format.texCoordSets)) {
            *mask = desc != ZERO && (desc & TO_COLOR) ? 0xF : 0x3;
            return {0, 0, 0, 0};
        }
        bool three;
        Vec v = TexVector(desc, &three);
        uint32_t space = (desc >> 4) & 0xF;
        if (desc & REFLECT) {
            Vec n = space == 0 ? m_v.position : space == 1 ? Vec{0, 0, 1, 1} : space == 2 ? m_vn : m_wn;
            double d = -Dot3(v, n);
            for (int k = 0; k < 3; ++k)
                v[k] = -v[k] - 2 * d * n[k];
            v[3] = NaN;
        }
        if (desc & SPHERE) {
            v = {0.5 + 0.5 * v[0], 0.5 - 0.5 * v[1], NaN, NaN};
            three = false;
        }
        if (desc & (MATRIX_2D | MATRIX_3D)) {
            Vec p = desc & MATRIX_2D ? Vec{v[0], v[1], 1, 1} : Vec{v[0], v[1], v[2], 1};
            Vec q = {Dot4(p, Row(39 + index, 0)), Dot4(p, Row(39 + index, 1)), NaN, NaN};
            if (!((desc & MATRIX_2D) || !three) || (desc & FOUR))
                q[2] = q[3] = Dot4(p, Row(39 + index, 2));
            v = q;
        }
        if (desc & TO_COLOR) {
            if (desc & SWAP_XW)
                v = {v[3], v[1], v[2], v[0]};
            *mask = 0xF;
            return {0.5 * v[0] + 0.5, 0.5 * v[1] + 0.5, 0.5 * v[2] + 0.5, 0.5 * v[3] + 0.5};
        }
        *mask = desc & FOUR ? 0xF : three ? 0x7 : 0x3;
        return v;
    }

private:
    Vec Row(uint32_t id, uint32_t k) const { return m_c.at(id).at(k); }
    Vec Frame(const Vec& v) const {
        if (!m_format.packedFrame)
            return v;
        return {2 * v[0] - 1, 2 * v[1] - 1, 2 * v[2] - 1, NaN};
    }
    Vec ToObject(const Vec& v) const {
        Vec s;
        for (int k = 0; k < 4; ++k)
            s[k] = v[0] * m_world[0][k] + v[1] * m_world[1][k] + v[2] * m_world[2][k];
        return s;
    }
    Vec ToTangent(const Vec& s) const { return Normalized({Dot3(m_t, s), Dot3(m_b, s), Dot3(m_n, s), 0}); }

    const std::map<uint32_t, std::vector<Vec>>& m_c;
    VsGenFormat m_format;
    const Vertex& m_v;
    Vec m_world[3];
    Vec m_n, m_t, m_b, m_wp, m_vp, m_wn, m_vn, m_eye, m_half;
};

class VsGenOracle : public testing::Test {
protected:
    VsGenOracle() : m_rng(0x5EED), m_vertex(new ShaderVertex) { MakeScene(); }

    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_rng); }
    Vec RandomVec(double lo, double hi) { return {Uniform(lo, hi), Uniform(lo, hi), Uniform(lo, hi), Uniform(lo, hi)}; }
    Vec RandomUnit() {
        Vec v = Normalized(RandomVec(-1, 1));
        v[3] = 0;
        return v;
    }
    // A rotation with a scale and a translation, as three rows.
    std::vector<Vec> RandomTransform(double scale) {
        Vec a = RandomUnit(), b = RandomUnit();
        Vec c = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0};
        c = Normalized(c);
        b = {c[1] * a[2] - c[2] * a[1], c[2] * a[0] - c[0] * a[2], c[0] * a[1] - c[1] * a[0], 0};
        std::vector<Vec> rows = {a, b, c};
        for (Vec& r : rows) {
            r = Scaled(r, scale);
            r[3] = Uniform(-3, 3);
        }
        return rows;
    }

    // a after the affine transform b (rows of 3 x 4).
    static std::vector<Vec> Compose(const std::vector<Vec>& a, const std::vector<Vec>& b) {
        std::vector<Vec> rows(a.size());
        for (size_t k = 0; k < a.size(); ++k)
            for (int c = 0; c < 4; ++c)
                rows[k][c] = a[k][0] * b[0][c] + a[k][1] * b[1][c] + a[k][2] * b[2][c] + (c == 3 ? a[k][3] : 0);
        return rows;
    }

    void MakeScene() {
        auto& c = m_scene.constants;
        // The transforms agree with each other, as the engine's do: the program may reach the
        // depth through the world position or straight from the vertex.
        std::vector<Vec> projection = RandomTransform(0.8);
        projection.push_back({Uniform(-0.2, 0.2), Uniform(-0.2, 0.2), Uniform(0.5, 1), 12});
        c[1] = RandomTransform(1.0);
        c[3] = RandomTransform(1.5);
        c[2] = Compose(projection, c[1]);
        c[4] = Compose(c[1], c[3]);
        c[5] = Compose(c[2], c[3]);
        c[6] = {RandomVec(0, 0.3)};
        for (uint32_t i = 0; i < 8; ++i) {
            c[7 + i] = {RandomVec(0, 1)};
            Vec d = RandomUnit();
            c[15 + i] = {d};
            // Point light 0 reaches everything, light 1 nothing, the rest the usual.
            Vec color = RandomVec(0, 1);
            color[3] = i == 0 ? 1000 : i == 1 ? 0.01 : 1000;
            c[23 + i] = {color};
            Vec pos = RandomVec(-30, 30);
            pos[3] = Uniform(0.5, 4);
            c[31 + i] = {pos};
            c[39 + i] = {RandomVec(-2, 2), RandomVec(-2, 2), RandomVec(-2, 2)};
        }
        c[47] = {RandomVec(-40, 40)};
        c[51] = {RandomVec(-0.1, 0.1)};
        c[52] = {RandomVec(-0.1, 0.1)};
        c[53].clear();
        for (uint32_t b = 0; b < m_scene.boneCount; ++b)
            for (const Vec& r : RandomTransform(Uniform(0.5, 2)))
                c[53].push_back(r);
    }

    Vertex RandomVertex(const VsGenFormat& format) {
        Vertex v;
        v.position = RandomVec(-5, 5);
        v.position[3] = 1;
        Vec frame[3] = {RandomUnit(), RandomUnit(), RandomUnit()};
        for (Vec& f : frame) {
            if (format.packedFrame)
                f = {(f[0] + 1) / 2, (f[1] + 1) / 2, (f[2] + 1) / 2, 0};
            f[3] = 1;
        }
        v.normal = frame[0];
        v.tangent = frame[1];
        v.binormal = frame[2];
        v.color = RandomVec(0, 1);
        for (Vec& t : v.tex)
            t = {Uniform(-1, 2), Uniform(-1, 2), 0, 1};
        v.bone = (uint32_t)(m_rng() % m_scene.boneCount);
        return v;
    }

    // Loads the bound constants and the vertex, runs the program and checks every output.
    void Check(const Program& p, uint32_t state, const VsGenFormat& format, const std::vector<uint32_t>& texGen) {
        ShaderVertex& x = *m_vertex;
        ShaderVertexClear(&x);
        for (size_t i = 0; i + 1 < p.bindings.size(); i += 2) {
            uint32_t id = p.bindings[i], first = p.bindings[i + 1] & 0xFFFF, count = p.bindings[i + 1] >> 16;
            const std::vector<Vec>& rows = m_scene.constants.at(id);
            ASSERT_LE(count, rows.size()) << "constant " << id;
            for (uint32_t k = 0; k < count; ++k)
                for (int j = 0; j < 4; ++j)
                    x.c[first + k][j] = (float)rows[k][j];
        }
        for (int n = 0; n < 6; ++n) {
            Vertex v = RandomVertex(format);
            auto load = [&](int reg, const Vec& value) {
                for (int j = 0; j < 4; ++j)
                    x.v[reg][j] = (float)value[j];
            };
            load(0, v.position);
            load(1, {0, 0, (3 * v.bone + 0.25) / 768.0, 0});
            load(2, v.normal);
            load(3, v.tangent);
            load(4, v.binormal);
            load(5, v.color);
            for (int t = 0; t < 8; ++t)
                load(7 + t, v.tex[t]);
            std::string error;
            ASSERT_TRUE(ShaderInterpRun(p.tokens.data(), p.tokens.size(), &x, &error)) << error << "\n"
                                                                                       << ShaderDis(p.tokens);
            Reference ref(m_scene, format, v);
            Expect("oPos", x.oPos, ref.Position(), 0xF);
            Vec d[2];
            ref.Colors(state, &d[0], &d[1]);
            Vec t[8];
            uint32_t tMask[8] = {}, dMask[2] = {};
            for (int k = 0; k < 2; ++k)
                dMask[k] = std::isnan(d[k][0]) ? 0 : 0xF;
            uint32_t ti = 0, ci = 0;
            for (uint32_t i = 0; i < texGen.size(); ++i) {
                uint32_t mask;
                Vec out = ref.TexOutput(texGen[i], i, &mask);
                if (texGen[i] != ZERO && (texGen[i] & TO_COLOR)) {
                    d[ci] = out;
                    dMask[ci++] = mask;
                } else {
                    t[ti] = out;
                    tMask[ti++] = mask;
                }
            }
            for (int k = 0; k < 2; ++k)
                Expect(k ? "oD1" : "oD0", x.oD[k], d[k], dMask[k]);
            for (int k = 0; k < 8; ++k)
                Expect(("oT" + std::to_string(k)).c_str(), x.oT[k], t[k], tMask[k]);
            if (((state >> 6) & 3) == 2) {
                EXPECT_EQ(x.oFog.mask, 0u);
            } else {
                double fog = ref.Fog(state);
                Expect("oFog", x.oFog, {fog, fog, fog, fog}, 0xF);
            }
        }
    }

    void Expect(const char* name, const ShaderOutput& got, const Vec& expected, uint32_t mask) {
        EXPECT_EQ(got.mask, mask) << name;
        for (int k = 0; k < 4; ++k) {
            if (!(mask & (1u << k)) || std::isnan(expected[k]))
                continue;
            double tolerance = 2e-4 * std::max(1.0, fabs(expected[k]));
            EXPECT_NEAR(got.v[k], expected[k], tolerance) << name << " component " << k;
        }
    }

    std::mt19937 m_rng;
    Scene m_scene;
    std::unique_ptr<ShaderVertex> m_vertex;
};

TEST_F(VsGenOracle, OutputsFollowTheLightingHazeAndTexCoordFormulas) {
    const uint32_t states[] = {
        0,
        HEIGHT_HAZE | DIFFUSE | Lights(1, 0),
        DIFFUSE | Lights(2, 2),
        NO_HAZE | DIFFUSE | DUAL | Lights(3, 1),
        NO_HAZE | DIFFUSE | DUAL | Lights(1, 0),
        NO_HAZE | DIFFUSE | DUAL | Lights(0, 1),
        NO_HAZE | DUAL | Lights(2, 0),
        DIFFUSE | VIEW_ANGLE | Lights(2, 1),
        HEIGHT_HAZE | DIFFUSE | WRAP | Lights(2, 0),
        NO_HAZE | DIFFUSE | HALVED | Lights(2, 1),
        DIFFUSE | DUAL | HALVED | Lights(2, 1),
        NO_HAZE | DIFFUSE | Lights(7, 7),
    };
    const uint32_t formats[] = {GR_POS, GR_POS_NORMAL_TEX1, GR_SKIN_NORMAL_TEX1, GR_NORMAL_DIFFUSE_TEX2,
                                GR_FRAME_TEX2, GR_SKIN_FRAME_TEX1, GR_NTB_TEX1};
    const std::vector<uint32_t> texGens[] = {
        {},
        {0, 1, 0 | FOUR},
        {EYE | WORLD, HALF | WORLD, LIGHT | WORLD, NORMAL | WORLD, POSITION | WORLD},
        {EYE | TANGENT, HALF | TANGENT, LIGHT | TANGENT, NORMAL | TANGENT, POSITION | TANGENT},
        {EYE | VIEW, HALF | VIEW, NORMAL | VIEW, POSITION | VIEW | THREE},
        {LIGHT | OBJECT, NORMAL | OBJECT | THREE, POSITION | OBJECT | FOUR},
        {EYE | WORLD | REFLECT | THREE, POSITION | VIEW | REFLECT | SPHERE, NORMAL | TANGENT | REFLECT | THREE},
        {0 | MATRIX_2D, NORMAL | WORLD | THREE | MATRIX_3D, POSITION | WORLD | MATRIX_3D | FOUR, EYE | VIEW | MATRIX_3D},
        {NORMAL | OBJECT | TO_COLOR, POSITION | WORLD | TO_COLOR | SWAP_XW, 0},
        {DEPTH, ZERO, 5, 1 | MATRIX_2D},
    };
    int programs = 0;
    for (uint32_t state : states) {
        for (uint32_t grFvf : formats) {
            VsGenFormat format = VsGenFormatFromGrFvf(grFvf);
            for (const std::vector<uint32_t>& texGen : texGens) {
                SCOPED_TRACE(testing::Message() << "state " << std::hex << state << " format " << grFvf
                                                << " first descriptor " << (texGen.empty() ? 0 : texGen[0]));
                Program p = Generate(state, format, texGen, m_scene.boneCount);
                if (!p.ok) {
                    // Only the fourteen lights run out of constant registers.
                    EXPECT_EQ(state & 0x3F, Lights(7, 7));
                    continue;
                }
                ++programs;
                Check(p, state, format, texGen);
                if (HasFailure())
                    return;
            }
        }
    }
    EXPECT_GT(programs, 700);
}

// ---- the fixtures themselves ----

TEST(ShaderAsm, EncodesThePublishedTokens) {
    const struct {
        const char* text;
        std::vector<uint32_t> tokens;
    } cases[] = {
        {"vs_1_1\nmov r0, v0", {0xFFFE0101, 0x00000001, 0x800F0000, 0x90E40000}},
        {"vs_1_1\nmov oD0.xy, -c[a0.x + 53].w", {0xFFFE0101, 1, 0xD0030000, 0xA1FF2035}},
        {"vs_1_1\ndcl_texcoord3 v10", {0xFFFE0101, 31, 0x80030005, 0x900F000A}},
        {"vs_1_1\ndef c2, 1, 0.5, -1, 0", {0xFFFE0101, 81, 0xA00F0002, 0x3F800000, 0x3F000000, 0xBF800000, 0}},
        {"vs_2_0\nmov r1, c[a0.y + 2]", {0xFFFE0200, 0x03000001, 0x800F0001, 0xA0E42002, 0xB0550000}},
        {"vs_1_1\nm4x4 oPos, v0, c4\nmov oFog, r0.z\nmov oT7.xy, r0", {0xFFFE0101, 20, 0xC00F0000, 0x90E40000, 0xA0E40004, 1, 0xC00F0001, 0x80AA0000, 1, 0xE0030007, 0x80E40000}},
        {"ps_2_0\ndcl_2d s0\ntexld r0, t0, s0", {0xFFFF0200, 0x0200001F, 0x90000000, 0xA00F0800, 0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40800}},
        {"ps_1_1\ntex t0\nmul_sat r0, t0, v0_bx2", {0xFFFF0101, 66, 0xB00F0000, 5, 0x801F0000, 0xB0E40000, 0x94E40000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint32_t> tokens;
        std::string error;
        ASSERT_TRUE(ShaderAssemble(c.text, &tokens, &error)) << error;
        EXPECT_EQ(tokens, c.tokens);
    }
}

TEST(ShaderAsm, DisassemblesToTextThatAssemblesBack) {
    const char* const texts[] = {
        "vs_1_1\ndcl_position v0\ndcl_blendindices v1\nmul r0.x, v1.z, c4.x\nmov a0.x, r0.x\n"
        "m4x3 r1.xyz, v0, c[a0.x + 53]\nrsq r1.w, r1.w\nmad r2.xy, -r1.yzxw, c5.xyz, c5.w\nend\n",
        "vs_2_0\ndef c0, 0.25, -3.5, 1e+10, 0\ndefi i0, 4, 0, 1, -2\ndefb b1, true\nrep i0\n"
        "mova a0.x, r0.x\nadd r0, r0, c[a0.x + 1]\nendrep\nif_gt r0.x, c0.y\nsincos r1.xy, r0.x, c1, c2\n"
        "endif\nmov oT0, c[a0.z]\nend\n",
        "vs_3_0\ndcl_position v0\ndcl_texcoord2 o3\nsincos r1.xy, r0.x\nmov o3, -v0_abs.x\nend\n",
        "ps_1_4\ntexld r0, t0\nmov_x2 r0, 1-r0\nphase\nend\n",
        "ps_2_0\ndcl t0.xy\ndcl_cube s1\ntexldp_pp r0, t0, s1\ncmp_sat r0, r0, c0, -c1\nmov oC0, r0\nend\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::vector<uint32_t> tokens;
        std::string error;
        ASSERT_TRUE(ShaderAssemble(text, &tokens, &error)) << error;
        EXPECT_EQ(ShaderDis(tokens), text);
    }
}

TEST(ShaderAsm, RefusesWhatItDoesNotUnderstand) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"mov r0, v0", "line 1: version expected"},
        {"vs_1_1\n\nfoo r0, v0", "line 3: unknown instruction foo"},
        {"vs_1_1\nmov r0 v0", "line 2: ',' expected"},
        {"vs_1_1\nmov q0, v0", "line 2: unknown register"},
        {"vs_1_1\nmov r0.yx, v0", "line 2: write mask out of order"},
        {"vs_1_1\nmov r0, c[a0.y + 1]", "line 2: shader model 1 addresses through a0.x only"},
        {"vs_1_1\nmov r0, v0, v1", "line 2: unexpected text"},
        {"", "no version"},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> tokens;
        std::string error;
        EXPECT_FALSE(ShaderAssemble(c.text, &tokens, &error)) << c.text;
        EXPECT_EQ(error.substr(0, strlen(c.error)), c.error) << c.text;
    }
    const std::vector<uint32_t> streams[] = {
        {},
        {0x12345678},
        {0xFFFE0101, 1, 0x800F0000},  // ends inside the instruction
        {0xFFFE0101, 0x7777},
        {0xFFFE0200, 0x05000001, 0x800F0000, 0x90E40000},  // length does not match
    };
    for (const std::vector<uint32_t>& s : streams)
        EXPECT_EQ(ShaderDis(s).substr(0, 9), "<invalid:");
}

TEST(ShaderInterp, RunsTheInstructionsOnOneVertex) {
    std::unique_ptr<ShaderVertex> x(new ShaderVertex);
    ShaderVertexClear(x.get());
    const float c0[4] = {1, 2, 3, 4}, c1[4] = {0.5f, -1, 0, 2};
    memcpy(x->c[0], c0, sizeof(c0));
    memcpy(x->c[1], c1, sizeof(c1));
    const float bone[4] = {10, 20, 30, 40};
    memcpy(x->c[9], bone, sizeof(bone));
    const float v0[4] = {2, 4, 8, 16};
    memcpy(x->v[0], v0, sizeof(v0));
    std::vector<uint32_t> tokens = ShaderAsm(
        "vs_1_1\n"
        "def c2, 0.25, 2.75, 0, 0\n"
        "dcl_position v0\n"
        "mov a0.x, c2.y\n"           // floors to 2
        "mov oT0, c[a0.x + 7]\n"     // c9
        "dp3 oT1.x, v0, c0\n"        // 2 + 8 + 24
        "dp4 oT1.y, v0, c0\n"        // 34 + 64
        "rsq oT1.z, c2.x\n"          // 2
        "rcp oT1.w, c1.x\n"          // 2
        "slt oT2, c1, c2.x\n"
        "sge oT3, c1, c2.x\n"
        "max r0, c1, c2.z\n"
        "min r0.xy, r0, c2.y\n"
        "mad oD0, r0, c0, -c1\n"
        "m4x3 oT4, v0, c0\n"
        "mov oFog, -c0.w\n"
        "end");
    std::string error;
    ASSERT_TRUE(ShaderInterpRun(tokens.data(), tokens.size(), x.get(), &error)) << error;
    auto expect = [](const ShaderOutput& o, std::array<float, 4> v, uint32_t mask) {
        EXPECT_EQ(o.mask, mask);
        for (int k = 0; k < 4; ++k) {
            if (mask & (1u << k)) {
                EXPECT_FLOAT_EQ(o.v[k], v[k]) << k;
            }
        }
    };
    expect(x->oT[0], {10, 20, 30, 40}, 0xF);
    expect(x->oT[1], {34, 98, 2, 2}, 0xF);
    expect(x->oT[2], {0, 1, 1, 0}, 0xF);
    expect(x->oT[3], {1, 0, 0, 1}, 0xF);
    expect(x->oD[0], {0.5f - 0.5f, 0 + 1, 0, 8 - 2}, 0xF);
    expect(x->oT[4], {2 * 1 + 4 * 2 + 8 * 3 + 16 * 4, 2 * 0.5f - 4 + 0 + 32, 0.5f + 11, 0}, 0x7);
    expect(x->oFog, {-4, -4, -4, -4}, 0xF);
    EXPECT_EQ(x->oPos.mask, 0u);
    EXPECT_EQ(x->inputsDeclared, 1u);
    EXPECT_EQ(x->inputsRead, 1u);
    EXPECT_EQ(x->tempsUsed, 1u);

    const char* const refused[] = {
        "vs_1_1\nmov oPos, r3\nend",             // read before written
        "vs_1_1\nmov a0.x, c0.w\nmov r0, c[a0.x + 1022]\nend",  // out of range
        "vs_1_1\nnrm r0, c0\n",                  // no end token
        "vs_1_1\nsgn r0, c0, c1, c2\nend",        // not a vertex shader 1.1 instruction
        "ps_2_0\nmov oC0, c0\nend",
    };
    for (const char* text : refused) {
        std::vector<uint32_t> t = ShaderAsm(text);
        EXPECT_FALSE(ShaderInterpRun(t.data(), t.size(), x.get(), &error)) << text;
    }
}

}  // namespace

// Point lights go first, then directional ones, then the haze; the other bits stay.
TEST(VsGenReduceState, DropsLightsThenHazeUntilNothingIsLeft) {
    const std::vector<std::vector<uint32_t>> chains = {
        {0x12, 0x0A, 0x02, 0x01, 0x00, 0x80},
        {0x141, 0x140, 0x180},
        {0xC8, 0xC0, 0x80},
        {0x80},
    };
    for (const auto& chain : chains) {
        uint32_t state = chain[0];
        for (size_t i = 1; i < chain.size(); ++i) {
            ASSERT_TRUE(VsGenReduceState(&state)) << std::hex << chain[i - 1];
            EXPECT_EQ(state, chain[i]) << std::hex << chain[0] << " step " << i;
        }
        uint32_t last = state;
        EXPECT_FALSE(VsGenReduceState(&state)) << std::hex << last;
        EXPECT_EQ(state, last);
    }
}
