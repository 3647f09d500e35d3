#include "Engine/Gr/Gles3/GlVertexProgram.h"

#include "Engine/Gr/Dx9/Dx9VsGen.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/Gles3/GlShaderTestSupport.h"
#include "Engine/Gr/Gles3/GlVertexAttrib.h"
#include "Tests/Support/ShaderAsm.h"
#include "Tests/Support/ShaderInterp.h"

#include <math.h>
#include <random>

namespace {

constexpr uint32_t GEN = GL_GENERATED_VERTEX_SHADER;
constexpr uint32_t BONES = 67;  // the context's palette size
constexpr const char* REDUCING = "Failed to create vertex shader, reducing complexity.\n";

// Descriptor sources and spaces.
enum : uint32_t {
    EYE = 8, HALF = 9, LIGHT = 10, NORMAL = 11, POSITION = 12, DEPTH = 13,
    OBJECT = 0x00, TANGENT = 0x10, VIEW = 0x20, WORLD = 0x30,
    FOUR = 0x100, THREE = 0x200, SPHERE = 0x400, REFLECT = 0x2000, MAT2 = 0x8000, MAT3 = 0x10000,
    TO_COLOR = 0x20000, SWAP_XW = 0x40000, ZERO = 0xFFFFFFFF,
};

constexpr uint32_t FVF_PN = GR_FVF_POSITION | GR_FVF_NORMAL;

struct Generated {
    std::vector<uint32_t> tokens, bindingWords;
};

Generated Generate(uint32_t state, uint32_t fvf, const std::vector<uint32_t>& texGen, uint32_t boneCount = BONES) {
    Generated g;
    EXPECT_TRUE(GenerateFixedVertexShader(&g.tokens, &g.bindingWords, state, VsGenFormatFromGrFvf(fvf),
                                          (uint32_t)texGen.size(), texGen.data(), boneCount))
        << std::hex << state;
    return g;
}

std::vector<uint32_t> Words(const std::vector<GlConstantBinding>& bindings) {
    std::vector<uint32_t> words;
    for (const GlConstantBinding& b : bindings) {
        words.push_back(b.id);
        words.push_back(b.registerWord);
    }
    return words;
}

// Every generated program the registry tries, refusing the first refuseCount of them.
struct Refuser {
    size_t refuseCount = 0;
    std::vector<std::vector<uint32_t>> tried;
    static bool Refuse(void* user, const uint32_t* tokens, size_t count) {
        Refuser* r = (Refuser*)user;
        r->tried.emplace_back(tokens, tokens + count);
        return r->tried.size() <= r->refuseCount;
    }
};

struct VsEntry {
    Bytecode bc{BcVs(1, 1)};
    BcConstants constants;
    GlShaderEntry Get() const {
        return {(uint32_t)bc.tokens.size(), bc.tokens.data(), (uint32_t)constants.names.size(), constants.words.data(),
                constants.names.data()};
    }
};

// dcl_position v0; m4x4 oPos, v0, c0; mov oD0, c4 with grWorldViewProj at c0 and a material
// colour at c4.
VsEntry TintEntry() {
    VsEntry e;
    e.bc.DclInput(0, 0, 0)
        .Op(20, {BcDst(T_RAST, 0), BcSrc(T_INPUT, 0), BcSrc(T_CONST, 0)})
        .Op(1, {BcDst(T_ATTR, 0), BcSrc(T_CONST, 4)})
        .End();
    e.constants = BcConstants{{"matTint", 4 | 1 << 16}, {"grWorldViewProj", 0 | 4 << 16}};
    return e;
}

class GlVertexProgramTest : public GlShaderCacheGlTest {
protected:
    GLuint Get(uint32_t id, uint32_t state, uint32_t fvf, const std::vector<uint32_t>& texGen,
               const std::vector<GlConstantBinding>** bindings = nullptr) {
        GLuint shader = 0;
        const std::vector<GlConstantBinding>* b = nullptr;
        GetVertexProgram(m_cache, id, state, fvf, (uint32_t)texGen.size(), texGen.data(), BONES, &shader, &b);
        if (bindings)
            *bindings = b;
        return shader;
    }
};

}  // namespace

// Each field of a generated key makes its own entry; a material key is its shader and format
// alone, and an equal request finds the entry made first.
TEST_F(GlVertexProgramTest, KeysSeparateEveryFieldThatShapesTheShader) {
    VsEntry tint = TintEntry();
    GlShaderEntry entry = tint.Get();
    uint32_t id = RegisterShader(m_cache, &entry);

    struct Request {
        uint32_t id, state, fvf;
        std::vector<uint32_t> texGen;
    };
    const Request requests[] = {
        {GEN, 0x101, FVF_PN, {0}},
        {GEN, 0x102, FVF_PN, {0}},                       // state
        {GEN, 0x101, FVF_PN | GR_FVF_TEXCOORD0, {0}},    // format
        {GEN, 0x101, FVF_PN, {0, 1}},                    // descriptor count
        {GEN, 0x101, FVF_PN, {1}},                       // descriptor
        {id, 0, GR_FVF_POSITION, {}},
        {id, 0, GR_FVF_POSITION | GR_FVF_DIFFUSE, {}},   // the same shader on another format
    };
    std::vector<GLuint> shaders;
    for (const Request& r : requests) {
        shaders.push_back(Get(r.id, r.state, r.fvf, r.texGen));
        EXPECT_NE(shaders.back(), 0u);
        EXPECT_NE(shaders.back(), GetDefaultVertexShader(m_cache));
    }
    EXPECT_EQ(GlVertexProgramCount(m_cache), std::size(requests));
    for (size_t i = 0; i < shaders.size(); ++i)
        for (size_t j = i + 1; j < shaders.size(); ++j)
            EXPECT_NE(shaders[i], shaders[j]) << i << ", " << j;

    for (size_t i = 0; i < std::size(requests); ++i)
        EXPECT_EQ(Get(requests[i].id, requests[i].state, requests[i].fvf, requests[i].texGen), shaders[i]) << i;
    // Descriptors past the count are not read; a material key ignores state and descriptors.
    const uint32_t texGen[2] = {0, 7};
    GLuint shader;
    const std::vector<GlConstantBinding>* bindings;
    GetVertexProgram(m_cache, GEN, 0x101, FVF_PN, 1, texGen, BONES, &shader, &bindings);
    EXPECT_EQ(shader, shaders[0]);
    EXPECT_EQ(Get(id, 0x13F, GR_FVF_POSITION, {3, 4}), shaders[5]);
    EXPECT_EQ(GlVertexProgramCount(m_cache), std::size(requests));
    ReleaseShader(m_cache, id);
}

TEST_F(GlVertexProgramTest, KeyHashAndEquality) {
    VertexProgramKey a = {0x101, FVF_PN, GEN, 2, {5, 6}};
    VertexProgramKey b = a;
    EXPECT_EQ(a.Hash(), 0x101u ^ FVF_PN ^ GEN ^ 5 ^ 6);
    EXPECT_TRUE(a == b);
    b.texGen[2] = 9;  // beyond the count
    EXPECT_TRUE(a == b);
    // Swapped descriptors hash alike and still differ.
    b = a;
    std::swap(b.texGen[0], b.texGen[1]);
    EXPECT_EQ(a.Hash(), b.Hash());
    EXPECT_FALSE(a == b);
    b = a;
    b.state ^= 1;
    b.fvf ^= 1;  // same hash, other fields
    EXPECT_EQ(a.Hash(), b.Hash());
    EXPECT_FALSE(a == b);
}

// The generated programs' constants are named through the registry's table, which must
// agree with the lookup by name that both drivers share.
TEST(GlVertexProgramNames, EveryEngineConstantNameFindsItsId) {
    for (uint32_t id = 0; id < 54; ++id)
        EXPECT_EQ(GlEngineConstantFind(GlEngineConstantName(id)), (int)id) << GlEngineConstantName(id);
}

// 0x13F (seven directional and seven point lights, diffuse, depth haze) refused at every step
// is tried with 6 .. 0 point lights, then 6 .. 0 directional lights, then without haze; then
// the entry holds the default vertex shader and no bindings, so that the draw still has one.
TEST_F(GlVertexProgramTest, ARefusedProgramIsReducedInOrderDownToTheDefault) {
    GlTestLog log;
    Refuser refuser;
    refuser.refuseCount = 1000;
    GlVertexProgramSetRefuse(m_cache, &Refuser::Refuse, &refuser);

    std::vector<uint32_t> states;
    for (uint32_t points = 7; points-- > 0;)
        states.push_back(0x100 | points << 3 | 7);
    for (uint32_t dirs = 7; dirs-- > 0;)
        states.push_back(0x100 | dirs);
    states.insert(states.begin(), 0x13F);
    states.push_back(0x180);
    ASSERT_EQ(states.size(), 16u);

    const std::vector<GlConstantBinding>* bindings;
    GLuint shader = Get(GEN, 0x13F, FVF_PN, {}, &bindings);
    EXPECT_EQ(shader, GetDefaultVertexShader(m_cache));
    EXPECT_TRUE(bindings->empty());
    ASSERT_EQ(refuser.tried.size(), states.size());
    for (size_t i = 0; i < states.size(); ++i)
        EXPECT_EQ(ShaderDis(refuser.tried[i]), ShaderDis(Generate(states[i], FVF_PN, {}).tokens))
            << "attempt " << i << " should be state 0x" << std::hex << states[i];
    EXPECT_EQ(log.Count(REDUCING), 16u);

    EXPECT_EQ(Get(GEN, 0x13F, FVF_PN, {}), shader) << "decided once per key";
    EXPECT_EQ(refuser.tried.size(), states.size());
}

// A retry that succeeds keeps only the constants of the program finally compiled; the
// generator's own refusal (haze mode 3) reduces like the device's.
TEST_F(GlVertexProgramTest, ARetryBindsOnlyTheFinalProgramsConstants) {
    struct Case {
        uint32_t state;
        size_t refused;  // by the device
        uint32_t finalState;
        unsigned reductions;
    };
    const Case cases[] = {
        {0x13F, 7, 0x107, 7},
        {0x149, 2, 0x100 | 0x40, 2},
        {0x1C1, 0, 0x180, 2},  // 0x1C1 and 0x1C0 have no program
        {0x101, 0, 0x101, 0},
    };
    const std::vector<uint32_t> texGen = {0, NORMAL | WORLD};
    for (const Case& c : cases) {
        GlTestLog log;
        Refuser refuser;
        refuser.refuseCount = c.refused;
        GlVertexProgramSetRefuse(m_cache, &Refuser::Refuse, &refuser);
        const std::vector<GlConstantBinding>* bindings;
        GLuint shader = Get(GEN, c.state, FVF_PN | GR_FVF_TEXCOORD0, texGen, &bindings);
        EXPECT_NE(shader, 0u);
        EXPECT_NE(shader, GetDefaultVertexShader(m_cache));
        Generated final = Generate(c.finalState, FVF_PN | GR_FVF_TEXCOORD0, texGen);
        ASSERT_FALSE(refuser.tried.empty());
        EXPECT_EQ(refuser.tried.back(), final.tokens) << std::hex << c.state;
        EXPECT_EQ(Words(*bindings), final.bindingWords) << std::hex << c.state;
        EXPECT_EQ(log.Count(REDUCING), c.reductions) << std::hex << c.state;
    }
    GlVertexProgramSetRefuse(m_cache, nullptr, nullptr);
}

// A material vertex shader binds its constants by rising id and is translated per format; one
// that does not translate, or names a pixel shader, draws with the default.
TEST_F(GlVertexProgramTest, MaterialShadersTranslateOrFallBackToTheDefault) {
    GlTestLog log;
    uint32_t material = GlServices().materialConstantRegister("matTint", 1);
    VsEntry tint = TintEntry();
    VsEntry unknown;
    unknown.bc.DclInput(0, 0, 0).Op(0x1234).End();
    VsEntry pixel;
    pixel.bc = Bytecode(BcPs(2, 0));
    pixel.bc.Op(1, {BcDst(T_COLOROUT, 0), BcSrc(T_CONST, 0)}).End();
    GlShaderEntry eTint = tint.Get(), eUnknown = unknown.Get(), ePixel = pixel.Get();
    uint32_t tintId = RegisterShader(m_cache, &eTint);
    uint32_t unknownId = RegisterShader(m_cache, &eUnknown);
    uint32_t pixelId = RegisterShader(m_cache, &ePixel);

    const std::vector<GlConstantBinding>* bindings;
    GLuint shader = Get(tintId, 0, GR_FVF_POSITION, {}, &bindings);
    EXPECT_NE(shader, GetDefaultVertexShader(m_cache));
    EXPECT_EQ(Words(*bindings), (std::vector<uint32_t>{5, 0 | 4 << 16, 54 + material, 4 | 1 << 16}));
    EXPECT_EQ(log.Read().size(), 0u);

    for (uint32_t id : {unknownId, pixelId}) {
        EXPECT_EQ(Get(id, 0, GR_FVF_POSITION, {}, &bindings), GetDefaultVertexShader(m_cache)) << id;
        EXPECT_TRUE(bindings->empty());
        EXPECT_EQ(log.Count("Failed to transpile vertex shader " + std::to_string(id) + ", using default"), 1u);
    }
    ReleaseShader(m_cache, unknownId);
    ReleaseShader(m_cache, pixelId);
    ReleaseShader(m_cache, tintId);
}

// The entries of a material shader go with its last reference: an id reused by another shader
// is translated afresh, not served from the old entry.
TEST_F(GlVertexProgramTest, AReleasedShaderTakesItsEntriesAlong) {
    VsEntry tint = TintEntry();
    VsEntry unknown;
    unknown.bc.DclInput(0, 0, 0).Op(0x1234).End();
    GlShaderEntry eTint = tint.Get(), eUnknown = unknown.Get();
    uint32_t id = RegisterShader(m_cache, &eTint);
    RegisterShader(m_cache, &eTint);
    Get(GEN, 0x80, GR_FVF_POSITION, {});
    GLuint first = Get(id, 0, GR_FVF_POSITION, {});
    Get(id, 0, FVF_PN, {});
    EXPECT_EQ(GlVertexProgramCount(m_cache), 3u);

    ReleaseShader(m_cache, id);
    EXPECT_EQ(GlVertexProgramCount(m_cache), 3u) << "still referenced";
    EXPECT_EQ(Get(id, 0, GR_FVF_POSITION, {}), first);
    ReleaseShader(m_cache, id);
    EXPECT_EQ(GlVertexProgramCount(m_cache), 1u);
    EXPECT_EQ(GL_CALL(glIsShader)(first), GL_FALSE);

    ASSERT_EQ(RegisterShader(m_cache, &eUnknown), id);
    EXPECT_EQ(Get(id, 0, GR_FVF_POSITION, {}), GetDefaultVertexShader(m_cache));
    ReleaseShader(m_cache, id);
}

namespace {

struct KeyCase {
    const char* name;
    uint32_t state, fvf;
    std::vector<uint32_t> texGen;
};

const KeyCase s_keyCases[] = {
    {"bare", 0x80, GR_FVF_POSITION, {}},
    {"depth haze", 0x00, FVF_PN | GR_FVF_TEXCOORDS(1), {0}},
    {"height haze, one light of each kind", 0x149, FVF_PN | GR_FVF_TEXCOORDS(2), {0, 1}},
    {"vertex colour, 2-D matrix, missing set", 0x180, GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(1),
     {0 | MAT2, 1, 1 | TO_COLOR}},
    {"dual, view angle, wrapped, halved", 0x1F12, FVF_PN, {}},
    {"dual without diffuse", 0x201, FVF_PN, {}},
    {"every light", 0x13F, FVF_PN | GR_FVF_TEXCOORDS(1), {0}},
    {"skinned", 0x109, GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(1),
     {0, NORMAL | WORLD, EYE | WORLD, POSITION | WORLD | FOUR, HALF | WORLD}},
    {"packed frame, tangent space", 0x141, GR_FVF_POSITION | GR_FVF_TANGENT_FRAME | GR_FVF_TEXCOORDS(1),
     {EYE | TANGENT, HALF | TANGENT, LIGHT | TANGENT, NORMAL | TANGENT, POSITION | TANGENT}},
    {"view space", 0x181, FVF_PN | GR_FVF_TEXCOORDS(1),
     {EYE | VIEW, HALF | VIEW, NORMAL | VIEW | REFLECT, POSITION | VIEW | MAT3 | THREE, NORMAL | VIEW | SPHERE}},
    {"depth, zeros, colours, object space", 0x80, FVF_PN | GR_FVF_TEXCOORDS(1),
     {DEPTH, ZERO, NORMAL | WORLD | TO_COLOR, LIGHT | WORLD | TO_COLOR | SWAP_XW, LIGHT | OBJECT | THREE,
      POSITION | OBJECT | MAT2, HALF | WORLD | FOUR}},
    {"separate frame", 0x112, FVF_PN | GR_FVF_TANGENT | GR_FVF_BITANGENT | GR_FVF_TEXCOORDS(2),
     {EYE | TANGENT, LIGHT | TANGENT | REFLECT, 1 | MAT3 | THREE, NORMAL | OBJECT | REFLECT}},
    {"skinned packed frame, dual, height haze", 0x351,
     GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_TANGENT_FRAME | GR_FVF_TEXCOORDS(1), {0, EYE | TANGENT}},
};

constexpr uint32_t VERTICES = 6;

float Uniform(std::mt19937& random, float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(random);
}

void Unit(std::mt19937& random, float* v) {
    float length;
    do {
        for (int k = 0; k < 3; ++k)
            v[k] = Uniform(random, -1, 1);
        length = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    } while (length < 0.2f);
    for (int k = 0; k < 3; ++k)
        v[k] /= length;
}

// Register k of engine constant id, chosen so that the program's arithmetic stays well
// conditioned: clip w near 2, point lights either far inside or far outside their range.
void ConstantValue(std::mt19937& random, uint32_t id, uint32_t k, float* v) {
    for (int c = 0; c < 4; ++c)
        v[c] = Uniform(random, -1, 1);
    if ((id == 2 || id == 5) && k == 3) {
        v[0] *= 0.1f, v[1] *= 0.1f, v[2] *= 0.1f, v[3] = 2;
    } else if (id >= 6 && id <= 30 && !(id >= 15 && id <= 22)) {
        for (int c = 0; c < 4; ++c)
            v[c] = Uniform(random, 0, 1);
        if (id >= 23)
            v[3] = (id & 1) ? 100.0f : 0.01f;
    } else if (id >= 15 && id <= 22) {
        Unit(random, v);
        v[3] = 0;
    } else if (id >= 31 && id <= 38) {
        for (int c = 0; c < 3; ++c)
            v[c] *= 2;
        v[3] = Uniform(random, 0.5f, 1.5f);
    } else if (id == 47) {
        v[2] -= 5;
    }
}

// Byte k of a packed word as the normalised attribute reads it, after the translator's
// B8G8R8A8 swizzle.
void UnpackBytes(uint32_t word, float* v) {
    const int order[4] = {2, 1, 0, 3};
    for (int c = 0; c < 4; ++c)
        v[c] = (float)((word >> (8 * order[c])) & 0xFF) / 255.0f;
}

// One vertex of fvf written into bytes and, as the shader reads it, into the interpreter's
// inputs.
void MakeVertex(std::mt19937& random, uint32_t fvf, uint8_t* bytes, ShaderVertex* x) {
    auto put = [&](uint32_t element, const void* data, size_t size) {
        memcpy(bytes + GrFvfGetElementOffset(fvf, element), data, size);
    };
    auto put3 = [&](uint32_t element, int reg, const float* f) {
        put(element, f, 12);
        for (int c = 0; c < 3; ++c)
            x->v[reg][c] = f[c];
        x->v[reg][3] = 1;
    };
    float f[3];
    for (int c = 0; c < 3; ++c)
        f[c] = Uniform(random, -1, 1);
    put3(GR_FVF_POSITION, 0, f);
    if (fvf & GR_FVF_GROUP) {
        uint32_t group = (uint32_t)(random() % 6);
        put(GR_FVF_GROUP, &group, 4);
        UnpackBytes(group, x->v[1]);
    }
    const uint32_t frame[3] = {GR_FVF_NORMAL, GR_FVF_TANGENT, GR_FVF_BITANGENT};
    uint32_t packed[3];
    for (int i = 0; i < 3; ++i) {
        Unit(random, f);
        if (fvf & frame[i])
            put3(frame[i], 2 + i, f);
        packed[i] = GrFvfPackDirection(f[0], f[1], f[2]);
        if (fvf & GR_FVF_TANGENT_FRAME)
            UnpackBytes(packed[i], x->v[2 + i]);
    }
    if (fvf & GR_FVF_TANGENT_FRAME)
        put(GR_FVF_TANGENT_FRAME, packed, 12);
    if (fvf & GR_FVF_DIFFUSE) {
        uint32_t colour = (uint32_t)random();
        put(GR_FVF_DIFFUSE, &colour, 4);
        UnpackBytes(colour, x->v[5]);
    }
    for (uint32_t set = 0; set < GR_FVF_TEXCOORD_COUNT(fvf); ++set) {
        float uv[2] = {Uniform(random, -1, 1), Uniform(random, -1, 1)};
        put(GR_FVF_TEXCOORD0 << set, uv, 8);
        x->v[7 + set][0] = uv[0], x->v[7 + set][1] = uv[1], x->v[7 + set][2] = 0, x->v[7 + set][3] = 1;
    }
}

struct Varying {
    std::string name;
    const ShaderOutput* expected[VERTICES];
};

// Links the vertex shader with the default fragment shader, capturing names interleaved.
GLuint LinkCapturing(GLuint vertexShader, GLuint fragmentShader, const std::vector<std::string>& names,
                     std::string* log) {
    GLuint program = GL_CALL(glCreateProgram)();
    GL_CALL(glAttachShader)(program, vertexShader);
    GL_CALL(glAttachShader)(program, fragmentShader);
    std::vector<const char*> pointers;
    for (const std::string& n : names)
        pointers.push_back(n.c_str());
    GL_CALL(glTransformFeedbackVaryings)(program, (GLsizei)pointers.size(), pointers.data(), GL_INTERLEAVED_ATTRIBS);
    GL_CALL(glLinkProgram)(program);
    GLint linked = 0;
    GL_CALL(glGetProgramiv)(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char text[2048] = {};
        GL_CALL(glGetProgramInfoLog)(program, sizeof text, nullptr, text);
        *log = text;
        GL_CALL(glDeleteProgram)(program);
        return 0;
    }
    return program;
}

bool Close(float got, float expected, float scale) {
    return fabsf(got - expected) <= 1e-5f * scale;
}

}  // namespace

// Each key's program, translated, passes the reference checker, compiles and links on Mesa,
// and run there on random vertices gives what the interpreter gives for the generator's own
// tokens: position, colours, fog and texture coordinates, within 1e-5 relative (to the
// larger of 1 and the output's largest component).
TEST_F(GlVertexProgramTest, GeneratedProgramsRunAsTheInterpreterDoes) {
    std::mt19937 random(52);
    for (const KeyCase& key : s_keyCases) {
        SCOPED_TRACE(key.name);
        Generated g = Generate(key.state, key.fvf, key.texGen);
        ASSERT_FALSE(g.tokens.empty());

        std::vector<const char*> names;
        std::vector<uint32_t> words;
        for (size_t i = 0; i + 1 < g.bindingWords.size(); i += 2) {
            names.push_back(GlEngineConstantName(g.bindingWords[i]));
            words.push_back(g.bindingWords[i + 1]);
        }
        std::string text, report;
        GlTranslateInput input = {g.tokens.data(), (uint32_t)g.tokens.size(), (uint32_t)names.size(),
                                  names.data(),    words.data(),               key.fvf,
                                  0,               0};
        ASSERT_TRUE(TranslateShaderText(input, &text));
        EXPECT_TRUE(GlslangAccepts(text, false, &report)) << report << text;

        const std::vector<GlConstantBinding>* bindings;
        GLuint shader = Get(GEN, key.state, key.fvf, key.texGen, &bindings);
        ASSERT_NE(shader, GetDefaultVertexShader(m_cache)) << text;
        EXPECT_EQ(Words(*bindings), g.bindingWords);

        // Constants, shared by the interpreter's vertices and the program's uniforms.
        std::vector<ShaderVertex> vertices(VERTICES);
        ShaderVertex constants;
        ShaderVertexClear(&constants);
        for (const GlConstantBinding& b : *bindings)
            for (uint32_t k = 0; k < b.registerWord >> 16; ++k)
                ConstantValue(random, b.id, k, constants.c[(b.registerWord & 0xFFFF) + k]);

        const uint32_t size = GrFvfGetVertexSize(key.fvf);
        std::vector<uint8_t> data((size_t)size * VERTICES);
        std::string error;
        for (uint32_t i = 0; i < VERTICES; ++i) {
            ShaderVertex& x = vertices[i];
            ShaderVertexClear(&x);
            memcpy(x.c, constants.c, sizeof x.c);
            MakeVertex(random, key.fvf, data.data() + (size_t)i * size, &x);
            ASSERT_TRUE(ShaderInterpRun(g.tokens.data(), g.tokens.size(), &x, &error)) << error;
        }

        // What to capture: the position, the fog (written as 0 when the program has none), and
        // each colour and texture coordinate the program writes.
        std::vector<Varying> varyings;
        auto add = [&](const std::string& name, auto output) {
            Varying v{name, {}};
            for (uint32_t i = 0; i < VERTICES; ++i)
                v.expected[i] = &output(vertices[i]);
            varyings.push_back(v);
        };
        add("gl_Position", [](ShaderVertex& x) -> ShaderOutput& { return x.oPos; });
        add("v_fog", [](ShaderVertex& x) -> ShaderOutput& { return x.oFog; });
        for (int k = 0; k < 2; ++k)
            if (vertices[0].oD[k].mask)
                add("v_output" + std::to_string(k), [k](ShaderVertex& x) -> ShaderOutput& { return x.oD[k]; });
        for (int k = 0; k < 8; ++k)
            if (vertices[0].oT[k].mask)
                add("v_texcoord" + std::to_string(k), [k](ShaderVertex& x) -> ShaderOutput& { return x.oT[k]; });
        std::vector<std::string> captureNames;
        for (const Varying& v : varyings)
            captureNames.push_back(v.name);

        std::string linkLog;
        GLuint program = LinkCapturing(shader, GetDefaultFragmentShader(m_cache), captureNames, &linkLog);
        ASSERT_NE(program, 0u) << linkLog << text;
        GL_CALL(glUseProgram)(program);
        for (const GlConstantBinding& b : *bindings) {
            GLint location = GL_CALL(glGetUniformLocation)(program, GlEngineConstantName(b.id));
            if (location >= 0)
                GL_CALL(glUniform4fv)(location, (GLsizei)(b.registerWord >> 16),
                                      constants.c[b.registerWord & 0xFFFF]);
        }

        const size_t floats = 4 * varyings.size() * VERTICES;
        GLuint buffer = 0;
        GL_CALL(glGenBuffers)(1, &buffer);
        GL_CALL(glBindBuffer)(GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
        GL_CALL(glBufferData)(GL_TRANSFORM_FEEDBACK_BUFFER, (GLsizeiptr)(4 * floats), nullptr, GL_STATIC_READ);
        GL_CALL(glBindBufferBase)(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
        GL_CALL(glBindBuffer)(GL_ARRAY_BUFFER, 0);
        BindVertexAttributes(key.fvf, data.data());
        GL_CALL(glEnable)(GL_RASTERIZER_DISCARD);
        GL_CALL(glBeginTransformFeedback)(GL_POINTS);
        GL_CALL(glDrawArrays)(GL_POINTS, 0, VERTICES);
        GL_CALL(glEndTransformFeedback)();
        GL_CALL(glDisable)(GL_RASTERIZER_DISCARD);
        for (GLuint location = 0; location < 16; ++location)
            GL_CALL(glDisableVertexAttribArray)(location);
        const float* captured = (const float*)GL_CALL(glMapBufferRange)(GL_TRANSFORM_FEEDBACK_BUFFER, 0,
                                                                        (GLsizeiptr)(4 * floats), GL_MAP_READ_BIT);
        ASSERT_NE(captured, nullptr);
        std::vector<float> got(captured, captured + floats);
        GL_CALL(glUnmapBuffer)(GL_TRANSFORM_FEEDBACK_BUFFER);
        GL_CALL(glBindBufferBase)(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
        GL_CALL(glDeleteBuffers)(1, &buffer);
        GL_CALL(glUseProgram)(0);
        GL_CALL(glDeleteProgram)(program);
        EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);

        for (uint32_t i = 0; i < VERTICES; ++i) {
            for (size_t j = 0; j < varyings.size(); ++j) {
                const ShaderOutput& e = *varyings[j].expected[i];
                const float* value = &got[4 * (i * varyings.size() + j)];
                float scale = 1;
                for (int c = 0; c < 4; ++c)
                    if (e.mask >> c & 1)
                        scale = fmaxf(scale, fabsf(e.v[c]));
                for (int c = 0; c < 4; ++c) {
                    // Components the program leaves alone are 0 (fog without haze among them).
                    float expected = e.mask >> c & 1 ? e.v[c] : (varyings[j].name == "gl_Position" ? value[c] : 0);
                    EXPECT_TRUE(Close(value[c], expected, scale))
                        << varyings[j].name << "." << "xyzw"[c] << " of vertex " << i << ": " << value[c]
                        << ", interpreter " << expected;
                }
            }
        }
    }
}

TEST(GlVertexProgramDeathTest, MisuseStops) {
    TestSupportUseSafeDeathTests();
    GlShaderCache* cache = GlShaderCacheCreate(nullptr);
    GLuint shader;
    const std::vector<GlConstantBinding>* bindings;
    const uint32_t texGen[8] = {};
    EXPECT_ASSERT(GetVertexProgram(cache, GEN, 0x80, GR_FVF_POSITION, 8, texGen, BONES, &shader, &bindings),
                  "texGenCount < arrsize(key.texGen)");
    EXPECT_ASSERT(GetVertexProgram(cache, 3, 0, GR_FVF_POSITION, 0, nullptr, BONES, &shader, &bindings), "data");
    GlShaderCacheDestroy(cache);
}
