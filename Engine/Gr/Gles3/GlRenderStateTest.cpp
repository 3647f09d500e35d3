#include "Engine/Gr/Gles3/GlRenderState.h"

#include "Engine/Gr/Gles3/GlTestSupport.h"
#include "Tests/Support/TestSupport.h"

#include <functional>
#include <string.h>

namespace {

GLint GetInt(GLenum name) {
    GLint value = -1;
    GL_CALL(glGetIntegerv)(name, &value);
    return value;
}

bool Enabled(GLenum cap) {
    return GL_CALL(glIsEnabled)(cap) != GL_FALSE;
}

GLint SamplerInt(GLuint sampler, GLenum name) {
    GLint value = -1;
    GL_CALL(glGetSamplerParameteriv)(sampler, name, &value);
    return value;
}

class GlRenderStateTest : public GlOpenDeviceTest<32> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(GlOpenDeviceTest::SetUp());
        ASSERT_NE(m_context->devSurface, EGL_NO_SURFACE);
    }
    // The uniform block as the buffer holds it.
    GlFragmentRenderState Block() {
        GlFragmentRenderState block;
        memset(&block, 0x55, sizeof(block));
        GL_CALL(glBindBuffer)(GL_UNIFORM_BUFFER, m_context->fragmentBuffer);
        const void* mapped = GL_CALL(glMapBufferRange)(GL_UNIFORM_BUFFER, 0, sizeof(block), GL_MAP_READ_BIT);
        EXPECT_NE(mapped, nullptr);
        if (mapped)
            memcpy(&block, mapped, sizeof(block));
        GL_CALL(glUnmapBuffer)(GL_UNIFORM_BUFFER);
        m_context->boundUniformBuffer = m_context->fragmentBuffer;
        return block;
    }
};

void ExpectVec(const float* got, std::initializer_list<float> want, const char* what) {
    int i = 0;
    for (float w : want)
        EXPECT_FLOAT_EQ(got[i++], w) << what << " " << i - 1;
}

}  // namespace

TEST_F(GlRenderStateTest, InitialisationPutsTheDefaultsIntoGl) {
    EXPECT_EQ(GetInt(GL_FRONT_FACE), GL_CW);
    EXPECT_TRUE(Enabled(GL_CULL_FACE));
    EXPECT_EQ(GetInt(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_FALSE(Enabled(GL_BLEND));
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), GL_ZERO);
    EXPECT_EQ(GetInt(GL_STENCIL_FUNC), GL_ALWAYS);
    EXPECT_EQ(GetInt(GL_STENCIL_PASS_DEPTH_PASS), GL_KEEP);
    EXPECT_FALSE(Enabled(GL_STENCIL_TEST));
    for (GLuint unit = 0; unit < GL_SAMPLER_UNITS; ++unit) {
        GL_CALL(glActiveTexture)(GL_TEXTURE0 + unit);
        GLuint sampler = m_context->samplers[unit];
        EXPECT_EQ(GetInt(GL_SAMPLER_BINDING), (GLint)sampler) << unit;
        EXPECT_EQ(SamplerInt(sampler, GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(SamplerInt(sampler, GL_TEXTURE_WRAP_T), GL_REPEAT);
        EXPECT_EQ(SamplerInt(sampler, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
        EXPECT_EQ(SamplerInt(sampler, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    }
    GL_CALL(glActiveTexture)(GL_TEXTURE0 + GL_SAMPLER_UNITS);
    EXPECT_EQ(GetInt(GL_SAMPLER_BINDING), (GLint)m_context->depthSampler);
    GL_CALL(glActiveTexture)(GL_TEXTURE0);
    EXPECT_EQ(SamplerInt(m_context->depthSampler, GL_TEXTURE_COMPARE_MODE), GL_COMPARE_REF_TO_TEXTURE);
    EXPECT_EQ(SamplerInt(m_context->depthSampler, GL_TEXTURE_COMPARE_FUNC), GL_LEQUAL);
    GLint bound = -1;
    GL_CALL(glGetIntegeri_v)(GL_UNIFORM_BUFFER_BINDING, 0, &bound);
    EXPECT_EQ(bound, (GLint)m_context->fragmentBuffer);
    GlFragmentRenderState block = Block();
    ExpectVec(block.textureFactor, {1, 1, 1, 1}, "textureFactor");
    ExpectVec(block.fogColor, {-1, -1, -1, -1}, "fogColor");
    ExpectVec(block.discardSettings, {0, -1}, "discardSettings");
    EXPECT_EQ(GlRenderStateGet(m_context, D3DRS_CULLMODE), 3u);
    EXPECT_EQ(GlRenderStateGet(m_context, D3DRS_TEXTUREFACTOR), 0u);
}

// Each mapping row, set through the driver's setter and read back from GL.
TEST_F(GlRenderStateTest, EachRenderStateReachesGl) {
    const float third = 128.0f / 255.0f;
    const struct {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> set;
        std::function<void(GlRenderStateTest*, const GlFragmentRenderState&)> check;
    } cases[] = {
        {"src blend", {{D3DRS_SRCBLEND, 5}},
         [](auto*, auto&) {
             EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
             EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), GL_ZERO);
         }},
        {"both blends", {{D3DRS_SRCBLEND, 9}, {D3DRS_DESTBLEND, 8}},
         [](auto*, auto&) {
             EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_DST_COLOR);
             EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), GL_ONE_MINUS_DST_ALPHA);
         }},
        {"blend on", {{D3DRS_ALPHABLENDENABLE, 1}}, [](auto*, auto&) { EXPECT_TRUE(Enabled(GL_BLEND)); }},
        {"cull none", {{D3DRS_CULLMODE, 1}}, [](auto*, auto&) { EXPECT_FALSE(Enabled(GL_CULL_FACE)); }},
        {"cull clockwise", {{D3DRS_CULLMODE, 2}},
         [](auto*, auto&) {
             EXPECT_TRUE(Enabled(GL_CULL_FACE));
             EXPECT_EQ(GetInt(GL_CULL_FACE_MODE), GL_FRONT);
         }},
        {"cull other", {{D3DRS_CULLMODE, 2}, {D3DRS_CULLMODE, 9}},
         [](auto*, auto&) { EXPECT_EQ(GetInt(GL_CULL_FACE_MODE), GL_BACK); }},
        {"stencil", {{D3DRS_STENCILPASS, 3}, {D3DRS_STENCILFUNC, 3}},
         [](auto*, auto&) {
             EXPECT_EQ(GetInt(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
             EXPECT_EQ(GetInt(GL_STENCIL_PASS_DEPTH_FAIL), GL_KEEP);
             EXPECT_EQ(GetInt(GL_STENCIL_FUNC), GL_EQUAL);
             EXPECT_EQ(GetInt(GL_STENCIL_REF), 0);
             // GL clamps the all-ones mask to the largest integer when read as one.
             GLint mask = GetInt(GL_STENCIL_VALUE_MASK);
             EXPECT_TRUE(mask == -1 || mask == 0x7FFFFFFF) << mask;
             EXPECT_FALSE(Enabled(GL_STENCIL_TEST));
         }},
        {"alpha test", {{D3DRS_ALPHAREF, 0x180}, {D3DRS_ALPHAFUNC, 7}, {D3DRS_ALPHATESTENABLE, 1}},
         [=](auto*, auto& b) { ExpectVec(b.discardSettings, {1, third}, "discard"); }},
        {"alpha test always", {{D3DRS_ALPHATESTENABLE, 1}},
         [](auto*, auto& b) { ExpectVec(b.discardSettings, {0, -1}, "discard"); }},
        {"fog", {{D3DRS_FOGCOLOR, 0x40FF0080}, {D3DRS_FOGENABLE, 1}},
         [=](auto*, auto& b) { ExpectVec(b.fogColor, {1, 0, third, 64.0f / 255.0f}, "fog"); }},
        {"fog colour without fog", {{D3DRS_FOGCOLOR, 0x40FF0080}},
         [](auto*, auto& b) { ExpectVec(b.fogColor, {-1, -1, -1, -1}, "fog"); }},
        {"texture factor", {{D3DRS_TEXTUREFACTOR, 0x80FF0000}},
         [=](auto*, auto& b) { ExpectVec(b.textureFactor, {1, 0, 0, third}, "factor"); }},
    };
    for (const auto& c : cases) {
        GlRenderStateInit(m_context);
        for (auto [state, value] : c.set)
            GlRenderStateSet(m_context, state, value);
        SCOPED_TRACE(c.name);
        c.check(this, Block());
        EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);
    }
}

TEST_F(GlRenderStateTest, UnsupportedValuesLogAndFallBack) {
    GlTestLog log;
    GlRenderStateSet(m_context, D3DRS_FILLMODE, 2);
    GlRenderStateSet(m_context, D3DRS_SRCBLEND, 12);
    GlRenderStateSet(m_context, D3DRS_STENCILPASS, 9);
    GlRenderStateSet(m_context, D3DRS_STENCILFUNC, 0);
    GlRenderStateSet(m_context, D3DRS_ALPHATESTENABLE, 1);
    GlRenderStateSet(m_context, D3DRS_ALPHAFUNC, 5);
    EXPECT_EQ(log.Count("DRS_FILLMODE 0x2 not supported"), 1u);
    EXPECT_EQ(log.Count("unsupported DX blend mode 0xc, using GL_ONE"), 1u);
    EXPECT_EQ(log.Count("unsupported DX stencil operation 0x9, using GL_KEEP"), 1u);
    EXPECT_EQ(log.Count("unsupported DX comparison function 0x0, using GL_ALWAYS"), 1u);
    EXPECT_EQ(log.Count("Alpha function 0x5 not implemented"), 1u);
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(GetInt(GL_STENCIL_PASS_DEPTH_PASS), GL_KEEP);
    EXPECT_EQ(GetInt(GL_STENCIL_FUNC), GL_ALWAYS);
    // Greater behaves as greater-or-equal.
    ExpectVec(Block().discardSettings, {1, 0}, "discard");
}

// Blocks are relative to the previous one: what a block leaves out returns to its default,
// except the driver's own states; a state without a default stays as it was.
TEST_F(GlRenderStateTest, BlocksReturnLeftOutStatesToTheirDefaults) {
    const uint32_t blend[] = {(1u << 19) | (1u << 20) | (1u << 27) | (1u << 7), 0, 1, 5, 6, 1};
    GlRenderStateSet(m_context, D3DRS_FOGENABLE, 1);
    GlRenderStateSet(m_context, D3DRS_FOGCOLOR, 0xFF0000FF);
    GlApplyRenderStateBlock(m_context, blend, 6);
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(Enabled(GL_BLEND));
    GlTestLog log;
    const uint32_t stencil[] = {0, (1u << (55 - 32)) | (1u << (56 - 32)), 3, 3};
    GlApplyRenderStateBlock(m_context, stencil, 4);
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), GL_ZERO);
    EXPECT_FALSE(Enabled(GL_BLEND));
    EXPECT_EQ(GetInt(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
    EXPECT_EQ(GetInt(GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(log.Count("index 7"), 1u);
    EXPECT_EQ(GlRenderStateGet(m_context, 7), 1u);
    EXPECT_EQ(GlRenderStateGet(m_context, D3DRS_FOGCOLOR), 0xFF0000FFu);
    ExpectVec(Block().fogColor, {0, 0, 1, 1}, "fog");
    const uint32_t empty[] = {0, 0};
    GlApplyRenderStateBlock(m_context, empty, 2);
    EXPECT_EQ(GetInt(GL_STENCIL_PASS_DEPTH_PASS), GL_KEEP);
    EXPECT_EQ(GetInt(GL_STENCIL_FUNC), GL_ALWAYS);
    // The state stays, so every later block drops it again: the log has it once, not once a
    // block (a material that does this would otherwise write a line per draw).
    for (int i = 0; i < 20; ++i) {
        GlApplyRenderStateBlock(m_context, stencil, 4);
        GlApplyRenderStateBlock(m_context, empty, 2);
    }
    EXPECT_EQ(log.Count("index 7"), 1u);
    EXPECT_EQ(GlRenderStateGet(m_context, 7), 1u);
}

TEST_F(GlRenderStateTest, SamplerBlocksMapFiltersAddressesBiasAndAnisotropy) {
    GLuint sampler = m_context->samplers[2];
    const uint32_t linear[] = {(1u << 5) | (1u << 6) | (1u << 7), 2, 2, 1};
    GlApplySamplerStateBlock(m_context, 2, linear, 4);
    EXPECT_EQ(SamplerInt(sampler, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(SamplerInt(sampler, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    // Only the mip filter left out: it goes back to none with the stored minifying filter.
    const uint32_t minOnly[] = {1u << 6, 2};
    GlApplySamplerStateBlock(m_context, 2, minOnly, 2);
    EXPECT_EQ(SamplerInt(sampler, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(SamplerInt(sampler, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    GlTestLog log;
    float bias = 1.5f;
    uint32_t biasBits;
    memcpy(&biasBits, &bias, 4);
    const uint32_t address[] = {(1u << 1) | (1u << 2) | (1u << 3) | (1u << 8), 2, 3, 4, biasBits};
    GlApplySamplerStateBlock(m_context, 2, address, 5);
    EXPECT_EQ(SamplerInt(sampler, GL_TEXTURE_WRAP_S), GL_MIRRORED_REPEAT);
    EXPECT_EQ(SamplerInt(sampler, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(SamplerInt(sampler, GL_TEXTURE_WRAP_R), GL_REPEAT);
    EXPECT_EQ(log.Count("unsupported DX texture address mode 0x4, using GL_REPEAT"), 1u);
    EXPECT_EQ(SamplerInt(sampler, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_FLOAT_EQ(Block().samplerBiases[0][2], 1.5f);
    // The filter map's table.
    const struct {
        uint32_t min, mip;
        GLenum want;
    } filters[] = {{1, 1, GL_NEAREST_MIPMAP_NEAREST}, {1, 2, GL_NEAREST_MIPMAP_LINEAR}, {1, 0, GL_NEAREST},
                   {2, 1, GL_LINEAR_MIPMAP_NEAREST},  {3, 2, GL_LINEAR_MIPMAP_LINEAR},  {3, 0, GL_LINEAR},
                   {0, 1, GL_NEAREST},                {9, 2, GL_NEAREST}};
    for (const auto& f : filters)
        EXPECT_EQ(GlMapFilter(f.min, f.mip), f.want) << f.min << " " << f.mip;
    // Anisotropy is limited to the implementation's largest, and left alone without one.
    const uint32_t aniso[] = {1u << 10, 64};
    float max = m_context->maxAnisotropy;
    GlApplySamplerStateBlock(m_context, 2, aniso, 2);
    GLfloat level = 0;
    GL_CALL(glGetSamplerParameterfv)(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, &level);
    EXPECT_FLOAT_EQ(level, max > 1.0f ? max : 1.0f);
    m_context->maxAnisotropy = 1.0f;
    const uint32_t two[] = {1u << 10, 2};
    GlApplySamplerStateBlock(m_context, 2, two, 2);
    GL_CALL(glGetSamplerParameterfv)(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, &level);
    EXPECT_FLOAT_EQ(level, max > 1.0f ? max : 1.0f);
    // The third address (no default) stays set, and both blocks after the first dropped it:
    // the log has it once.
    EXPECT_EQ(log.Count("index 3"), 1u);
    EXPECT_EQ(SamplerInt(sampler, GL_TEXTURE_WRAP_R), GL_REPEAT);
    GL_CALL(glGetError)();
}

TEST_F(GlRenderStateTest, TextureStageAndSamplerDefaults) {
    const struct {
        int stage;
        uint32_t state, want;
    } cases[] = {{0, 1, 4}, {1, 1, 1}, {0, 4, 2}, {3, 4, 1}, {2, 2, 2}, {2, 3, 1},
                 {0, 11, 0}, {5, 11, 5}, {4, 24, 0}, {1, 8, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GlTssGetDefault(c.stage, c.state), c.want) << c.stage << " " << c.state;
    EXPECT_EQ(GlSamplerStateGetDefault(D3DSAMP_MAXANISOTROPY), 1u);
    EXPECT_EQ(GlSamplerStateGetDefault(D3DSAMP_MIPFILTER), 0u);
}

// Direct3D's front faces are clockwise on screen: drawn under the default cull mode,
// culled under the reverse.
TEST_F(GlRenderStateTest, AFrontFacingTriangleIsDrawnUnderTheDefaultCullAndCulledUnderTheReverse) {
    const char* vs = "#version 300 es\nlayout(location = 0) in vec2 p;\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); }\n";
    const char* fs = "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    GLuint program = GL_CALL(glCreateProgram)();
    for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
        GLuint shader = GL_CALL(glCreateShader)(type);
        GL_CALL(glShaderSource)(shader, 1, &text, nullptr);
        GL_CALL(glCompileShader)(shader);
        GLint ok = 0;
        GL_CALL(glGetShaderiv)(shader, GL_COMPILE_STATUS, &ok);
        ASSERT_TRUE(ok);
        GL_CALL(glAttachShader)(program, shader);
        GL_CALL(glDeleteShader)(shader);
    }
    GL_CALL(glLinkProgram)(program);
    GLint linked = 0;
    GL_CALL(glGetProgramiv)(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);
    // Bottom left, top, bottom right: clockwise as seen.
    const float triangle[] = {-0.8f, -0.8f, 0.0f, 0.8f, 0.8f, -0.8f};
    GLuint vao, vbo;
    GL_CALL(glGenVertexArrays)(1, &vao);
    GL_CALL(glBindVertexArray)(vao);
    GL_CALL(glGenBuffers)(1, &vbo);
    GL_CALL(glBindBuffer)(GL_ARRAY_BUFFER, vbo);
    GL_CALL(glBufferData)(GL_ARRAY_BUFFER, sizeof(triangle), triangle, GL_STATIC_DRAW);
    GL_CALL(glEnableVertexAttribArray)(0);
    GL_CALL(glVertexAttribPointer)(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    GL_CALL(glUseProgram)(program);
    const struct {
        uint32_t cullMode;
        uint32_t centre;
    } cases[] = {{3, 0xFFFFFFFF}, {2, 0xFF000000}, {1, 0xFFFFFFFF}};
    for (const auto& c : cases) {
        GrDeviceClear(m_device, 1, 0xFF000000);
        GrDeviceFlush(m_device);
        GlRenderStateSet(m_context, D3DRS_CULLMODE, c.cullMode);
        GL_CALL(glUseProgram)(program);
        GL_CALL(glBindVertexArray)(vao);
        GL_CALL(glDrawArrays)(GL_TRIANGLES, 0, 3);
        std::vector<uint32_t> pixels = GlTestRead(m_device, 32, 32);
        EXPECT_EQ(pixels[16 * 32 + 16], c.centre) << c.cullMode;
        EXPECT_EQ(pixels[1 * 32 + 1], 0xFF000000u) << c.cullMode;
        GrDeviceEndFrame(m_device);
    }
    GL_CALL(glUseProgram)(0);
    GL_CALL(glBindVertexArray)(0);
    GL_CALL(glDeleteBuffers)(1, &vbo);
    GL_CALL(glDeleteVertexArrays)(1, &vao);
    GL_CALL(glDeleteProgram)(program);
}

TEST(GlRenderStateDeathTest, MalformedRequestsStop) {
    TestSupportUseSafeDeathTests();
    GlContext context{};
    const uint32_t shortBlock[] = {1u << 19, 0, 5, 6};
    EXPECT_ASSERT(GlApplyRenderStateBlock(&context, shortBlock, 1), "count >= 2");
    EXPECT_ASSERT(GlApplyRenderStateBlock(&context, shortBlock, 4), "count == 2 + bits");
    EXPECT_ASSERT(GlApplySamplerStateBlock(&context, 0, shortBlock, 3), "count == 1 + bits");
    EXPECT_ASSERT(GlRenderStateSet(&context, 64, 0), "renderState < SHADER_RS_COUNT");
    EXPECT_ASSERT(GlRenderStateGet(&context, 7), "result != NODEF");
    EXPECT_ASSERT(GlTssGetDefault(-1, 11), "result != NODEF");
    EXPECT_ASSERT(GlSamplerStateGetDefault(32), "index < SHADER_SAMPLER_STATE_COUNT");
}
