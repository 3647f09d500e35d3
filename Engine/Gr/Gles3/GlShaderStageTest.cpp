#include "Engine/Gr/Gles3/GlShaderStage.h"

#include "Engine/Gr/GrDdi.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/Gles3/GlEntry.h"
#include "Engine/Gr/Gles3/GlFragmentProgram.h"
#include "Engine/Gr/Gles3/GlRenderState.h"
#include "Engine/Gr/Gles3/GlShaderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdio.h>
#include <string.h>
#include <vector>

// Stage programs on Mesa: passes built from a scripted pass service, the masks and fog
// colour they hand on, and a layered material drawn through its fragment programs.

namespace {

GrStageRecord Rec(uint32_t argMask, uint32_t colorOp, uint32_t alphaOp, uint32_t flags, int32_t layer, int32_t uv = 0) {
    return {argMask, colorOp, alphaOp, flags, layer, layer < 0 ? GR_STAGE_NO_UV_SET : uv, -1, -1, -1};
}
GrStageRecord EndRec(uint32_t bufferOp) {
    return {0, bufferOp, GR_TEXOPS, 0, -1, GR_STAGE_NO_UV_SET, -1, -1, -1};
}
// A texture loaded, colour and alpha.
GrStageRecord Load(int32_t layer, int32_t uv = 0) {
    return Rec(GR_STAGE_ARG_TEXTURE | GR_STAGE_ARG_TEXTURE_ALPHA, GR_TEXOP_LOAD, GR_TEXOP_LOAD, 0, layer, uv);
}

struct PassScript {
    // Fills the records of a pass for the capacity asked; 0: no pass data.
    std::function<uint32_t(uint32_t pass, uint32_t capacity, GrStageRecord* out, bool* last)> answer;
    uint32_t shaderFlags = 0;
    uint32_t layerMask = 0;
    uint32_t anisotropic = 0;
    std::vector<uint32_t> asked;  // the capacities asked for, in order
};

PassScript& Script() {
    static PassScript s_script;
    return s_script;
}

// One pass of these records whatever the capacity, as long as they fit.
void AnswerAlways(std::vector<GrStageRecord> records, uint32_t passCount = 1) {
    Script().answer = [records, passCount](uint32_t pass, uint32_t capacity, GrStageRecord* out, bool* last) {
        uint32_t n = std::min((uint32_t)records.size(), capacity);
        std::copy(records.begin(), records.begin() + n, out);
        out[n - 1] = records.back();
        *last = pass + 1 == passCount;
        return n;
    };
}

class GlShaderStageTest : public GlShaderGlTest {
protected:
    void SetUp() override {
        GlShaderGlTest::SetUp();
        if (HasFatalFailure())
            return;
        Script() = PassScript();
        // The driver keeps the front end's table; the test swaps its pass service in and
        // puts the table back before the device goes.
        m_saved = GlServices();
        IGrDdiServices services = m_saved;
        services.shaderIsBinary = [](uint32_t) { return 0u; };
        services.shaderGetPassData = [](uint32_t, uint32_t pass, uint32_t* counts, GrStageRecord* records,
                                        uint32_t* shaderFlags, uint32_t* layerMask, uint32_t* last) -> uint32_t {
            Script().asked.push_back(counts[pass]);
            *shaderFlags = Script().shaderFlags;
            *layerMask = Script().layerMask;
            bool isLast = false;
            uint32_t count = Script().answer(pass, counts[pass], records, &isLast);
            if (!count)
                return 0;
            counts[pass] = count;
            *last = isLast;
            return 1;
        };
        services.deviceGetMetric = [](uint32_t, uint32_t metric, uint32_t* value) {
            if (metric != 12)
                return false;
            *value = Script().anisotropic;
            return true;
        };
        services.idMarkCreated = [](uint32_t, uint32_t, uint32_t) {};
        GlEntrySetServices(&services);
        m_swapped = true;
    }
    void TearDown() override {
        if (m_swapped)
            GlEntrySetServices(&m_saved);
        if (m_context)
            GlFragmentProgramsDestroy(m_context);
        GlShaderGlTest::TearDown();
    }

    GlShaderStage* Get(uint32_t id) { return static_cast<GlShaderStage*>(GlShaderGet(m_context, id)); }

    IGrDdiServices m_saved{};
    bool m_swapped = false;
};

TEST_F(GlShaderStageTest, APassIsRetriedWithFewerRecordsUntilTheMappingTakesIt) {
    // Stage 2 adds weighted, which no stage expresses: only passes ending before it map.
    const std::vector<GrStageRecord> records = {Load(0), Rec(0x1, GR_TEXOP_MODULATE, 16, 0, 1),
                                                Rec(0x1, GR_TEXOP_ADD_WEIGHTED, 16, 0, 2), Load(3),
                                                EndRec(GR_TEXOP_LOAD)};
    AnswerAlways(records);
    GlShaderStage* shader = Get(3);
    EXPECT_EQ(Script().asked, (std::vector<uint32_t>{7, 4, 3}));
    ASSERT_TRUE(shader->IsValid());
    EXPECT_EQ(shader->GetPassCount(), 1u);
    EXPECT_EQ(shader->m_stageCount[0], 3u);
    EXPECT_EQ(shader->m_stateOffset[0], 0u);
    EXPECT_EQ(GlValidateMaterial(m_context, 3), (uint32_t)DDI_RESULT_OK);

    int32_t vertexShaderId = 0;
    uint32_t samplers = 0;
    shader->GetPassShaders(0, &vertexShaderId, &samplers);
    EXPECT_EQ(vertexShaderId, -1);
    EXPECT_EQ(samplers, 3u);
    DxPassInfo info{};
    shader->GetPassInfo(0, &info);
    EXPECT_EQ(info.vertexShaderId, -1);
    EXPECT_EQ(info.texCoordCount, 2u);
    EXPECT_EQ(std::vector<uint32_t>(info.texCoords, info.texCoords + 3), (std::vector<uint32_t>{0, 0, 0xFFFFFFFF}));

    DxPassSetup setup{};
    ASSERT_EQ(shader->BeginPass(0, &setup), 1u);
    EXPECT_EQ(setup.samplerCount, 2u);
    EXPECT_EQ(std::vector<uint32_t>(setup.samplerLayers, setup.samplerLayers + 2), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(setup.bindings, nullptr);
    EXPECT_EQ(shader->BeginPass(1, &setup), 0u);
}

TEST_F(GlShaderStageTest, PassesNoCountExpressesLeaveNoPasses) {
    GrStageRecord texturedEnd = EndRec(GR_TEXOP_LOAD);
    texturedEnd.texLayer = 1;
    texturedEnd.texArray = 0;
    struct Case {
        const char* name;
        std::vector<GrStageRecord> records;
        std::vector<uint32_t> asked;
    };
    const Case cases[] = {
        {"stage 0 refused", {Rec(0x1, GR_TEXOP_ADD_WEIGHTED, 16, 0, 0), Load(1), EndRec(0)}, {7, 2}},
        {"a textured end record", {Load(0), texturedEnd}, {7}},
    };
    uint32_t id = 10;
    for (const Case& c : cases) {
        Script().asked.clear();
        AnswerAlways(c.records);
        GlShaderStage* shader = Get(id);
        EXPECT_EQ(Script().asked, c.asked) << c.name;
        EXPECT_FALSE(shader->IsValid()) << c.name;
        EXPECT_EQ(shader->m_stream.Count(), 0u) << c.name;
        EXPECT_EQ(GlValidateMaterial(m_context, id), (uint32_t)DDI_RESULT_UNAVAILABLE) << c.name;
        DxPassSetup setup{};
        EXPECT_EQ(shader->BeginPass(0, &setup), 0u) << c.name;
        ++id;
    }
    // a service without pass data
    Script().answer = [](uint32_t, uint32_t, GrStageRecord*, bool*) { return 0u; };
    EXPECT_FALSE(Get(id)->IsValid());
}

TEST_F(GlShaderStageTest, LaterPassesFollowInTheStream) {
    AnswerAlways({Load(0), EndRec(GR_TEXOP_ADD)}, 3);
    GlShaderStage* shader = Get(4);
    ASSERT_EQ(shader->GetPassCount(), 3u);
    EXPECT_EQ(Script().asked, (std::vector<uint32_t>{7, 7, 7}));
    EXPECT_LT(shader->m_stateOffset[0], shader->m_stateOffset[1]);
    EXPECT_LT(shader->m_stateOffset[1], shader->m_stateOffset[2]);
    EXPECT_EQ(shader->m_stream.Capacity(), shader->m_stream.Count());
}

TEST_F(GlShaderStageTest, FlipAndProjectedMasksFromLayersAndCoordinates) {
    const uint32_t procedural = GR_TEXFLAG_PROCEDURAL | DDI_TEXFLAG_PROCEDURAL_3D;
    const GrStageRecord untextured = Rec(GR_STAGE_ARG_DIFFUSE, GR_TEXOP_MODULATE, 16, 0, -1);
    const GrStageRecord generated = Rec(0x1, GR_TEXOP_MODULATE, 16, 0, 2, -2);  // view-space normal, not projected
    const GrStageRecord projected = Rec(0x1, GR_TEXOP_ADD, 16, procedural, 3, -1);
    struct Case {
        const char* name;
        std::vector<GrStageRecord> records;
        uint32_t layerMask, flip, projected;
    };
    const Case cases[] = {
        {"no flipped layer", {Load(0), Load(1), EndRec(0)}, 0, 0, 0},
        {"flipped layers by their bits", {Load(2), Load(0), Load(5), EndRec(0)}, 0x24, 0x5, 0},
        {"stage 1 without a layer", {Load(0), untextured, Load(1), EndRec(0)}, 0xFFFFFFFF, 0x5, 0},
        {"a layer beyond the mask's bits", {Load(40), Load(1), EndRec(0)}, 0xFFFFFFFF, 0x2, 0},
        {"procedural coordinates are projected", {Load(0), generated, projected, EndRec(0)}, 0x8, 0x4, 0x4},
    };
    uint32_t id = 20;
    for (const Case& c : cases) {
        AnswerAlways(c.records);
        Script().layerMask = c.layerMask;
        GlShaderStage* shader = Get(id++);
        ASSERT_TRUE(shader->IsValid()) << c.name;
        EXPECT_EQ(shader->FlipMask(0), c.flip) << c.name;
        EXPECT_EQ(shader->ProjectedMask(0), c.projected) << c.name;

        // BeginPass keys the fragment program by these masks: asking with them finds it.
        DxPassSetup setup{};
        ASSERT_EQ(shader->BeginPass(0, &setup), 1u) << c.name;
        const GLuint made = m_context->drawSelected.fragmentShader;
        EXPECT_NE(made, 0u) << c.name;
        const size_t programs = GlFragmentProgramCount(m_context);
        const uint32_t k = shader->m_stageCount[0];
        const uint32_t* words = shader->m_stream.Ptr() + shader->m_stateOffset[0];
        // the stage blocks run from after the per-record words to the end record's empty pair
        const uint32_t* stages = words + 3 + 3 * k;
        const uint32_t* p = stages;
        for (uint32_t s = 0; s + 1 < k; ++s)
            for (int b = 0; b < 2; ++b)
                p += 1 + __builtin_popcount(*p);
        EXPECT_EQ(GetTssFragmentShader(m_context, c.flip, c.projected, words[2], setup.passFlags,
                                       (uint32_t)(p - stages), stages),
                  made)
            << c.name;
        EXPECT_EQ(GlFragmentProgramCount(m_context), programs) << c.name;
    }
}

TEST_F(GlShaderStageTest, FogColourChosenByThePassData) {
    m_context->hazeColorArgb = 0xFF204060;
    struct Case {
        uint32_t bufferOp, passFog, fog;
        uint32_t hazeOn = 0;
    };
    const Case cases[] = {
        {GR_TEXOP_LOAD, 1, 0xFF204060},       {GR_TEXOP_ADD, 1, 0},
        {GR_TEXOP_MODULATE, 1, 0xFFFFFFFF},   {GR_TEXOP_MODULATE_2X, 1, 0xFF7F7F7F},
        {GR_TEXOP_BLEND, 1, 0xFF204060},      {GR_TEXOP_ADD, 0, 0x12345678},  // pass fog and haze off: untouched
        // Haze on: the pass's colour whatever the pass fog setting, as the fog follows the haze.
        {GR_TEXOP_LOAD, 0, 0xFF204060, 1},    {GR_TEXOP_ADD, 0, 0, 1},
        {GR_TEXOP_MODULATE_2X, 0, 0xFF7F7F7F, 1},
    };
    uint32_t id = 30;
    for (const Case& c : cases) {
        AnswerAlways({Load(0), EndRec(c.bufferOp)});
        m_context->passFog = c.passFog;
        m_context->hazeOn = c.hazeOn;
        GlRenderStateSet(m_context, D3DRS_FOGCOLOR, 0x12345678);
        DxPassSetup setup{};
        ASSERT_EQ(Get(id++)->BeginPass(0, &setup), 1u) << c.bufferOp;
        EXPECT_EQ(GlRenderStateGet(m_context, D3DRS_FOGCOLOR), c.fog) << c.bufferOp << " haze " << c.hazeOn;
    }
    m_context->hazeOn = 0;
    m_context->passFog = 0;
}

TEST_F(GlShaderStageTest, BeginPassAppliesSamplerAndRenderStates) {
    Script().anisotropic = 1;
    Script().shaderFlags = 0x80000000u;  // half-texel lookups
    const GrStageRecord clamped = Rec(0x1, GR_TEXOP_MODULATE, 16, GR_TEXFLAG_CLAMP_U, 1);
    const GrStageRecord bump = Rec(0x1, GR_TEXOP_BUMP_ENV, 16, 0, 2);
    AnswerAlways({clamped, bump, EndRec(GR_TEXOP_BLEND)});
    DxPassSetup setup{};
    ASSERT_EQ(Get(40)->BeginPass(0, &setup), 1u);
    EXPECT_TRUE(setup.passFlags & 0x1000);
    // the metric filters anisotropically, always at 4; the bump stage stays linear
    EXPECT_EQ(m_context->samplerStates[0][D3DSAMP_MINFILTER], 3u);
    EXPECT_EQ(m_context->samplerStates[0][D3DSAMP_MAXANISOTROPY], 4u);
    EXPECT_EQ(m_context->samplerStates[0][D3DSAMP_ADDRESSU], 3u);
    EXPECT_EQ(m_context->samplerStates[0][D3DSAMP_MIPFILTER], 2u);
    EXPECT_EQ(m_context->samplerStates[1][D3DSAMP_MINFILTER], 2u);
    EXPECT_EQ(GlRenderStateGet(m_context, D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(GlRenderStateGet(m_context, D3DRS_SRCBLEND), 5u);
    EXPECT_EQ(GlRenderStateGet(m_context, D3DRS_DESTBLEND), 6u);
    EXPECT_EQ(GlRenderStateGet(m_context, D3DRS_ALPHATESTENABLE), 1u);
    EXPECT_EQ(GlRenderStateGet(m_context, D3DRS_CULLMODE), 1u);
}

TEST_F(GlShaderStageTest, StageZeroAlphaOpIsAlwaysRecorded) {
    // Select-first is the state default of stage 0's alpha, but the fragment generator
    // reads a missing one as modulate: the block must carry it.
    AnswerAlways({Load(0), EndRec(0)});
    GlShaderStage* shader = Get(50);
    ASSERT_TRUE(shader->IsValid());
    const uint32_t* stage0 = shader->m_stream.Ptr() + 3 + 3 * 2;
    ASSERT_TRUE(stage0[0] & 1u << 4);
    const uint32_t* sampler0 = stage0 + 1 + __builtin_popcount(stage0[0]);
    const uint32_t* end = sampler0 + 1 + __builtin_popcount(sampler0[0]);
    TssStageState state;
    TssReadStream((uint32_t)(end - stage0), stage0, &state);
    EXPECT_EQ(state.stages[0][4], 2u);
}

// --- a layered material drawn through its programs ---------------------------------------

constexpr int SIZE = 16;

struct Rgba {
    float r, g, b, a;
};

Rgba Texel(int layer, int x, int y) {
    if (layer == 0)  // a gradient whose left quarter is transparent
        return {x / 15.0f, y / 15.0f, 0.5f, x < 4 ? 0.0f : (x + 1) / 16.0f};
    return {0.125f, (15 - y) / 60.0f, x / 30.0f, 1.0f};
}

// Left vertices one colour, right the other: linear in x over both triangles.
const Rgba VERTEX_LEFT = {1.0f, 0.5f, 0.25f, 1.0f};
const Rgba VERTEX_RIGHT = {0.5f, 1.0f, 0.75f, 0.5f};

Rgba VertexColour(int x) {
    float u = (x + 0.5f) / SIZE;
    auto lerp = [u](float a, float b) { return a + (b - a) * u; };
    return {lerp(VERTEX_LEFT.r, VERTEX_RIGHT.r), lerp(VERTEX_LEFT.g, VERTEX_RIGHT.g),
            lerp(VERTEX_LEFT.b, VERTEX_RIGHT.b), lerp(VERTEX_LEFT.a, VERTEX_RIGHT.a)};
}

const char VERTEX_TEXT[] = "#version 300 es\n"
                           "layout(location = 0) in vec2 a_position;\n"
                           "layout(location = 1) in vec4 a_colour;\n"
                           "out vec4 v_fog;\nout vec4 v_output0;\nout vec4 v_texcoord0;\nout vec4 v_texcoord1;\n"
                           "void main() {\n"
                           "    vec2 uv = a_position * 0.5 + 0.5;\n"
                           "    gl_Position = vec4(a_position, 0.0, 1.0);\n"
                           "    v_fog = vec4(1.0);\n    v_output0 = a_colour;\n"
                           "    v_texcoord0 = vec4(uv, 0.0, 1.0);\n    v_texcoord1 = vec4(uv, 0.0, 1.0);\n"
                           "}\n";

GLuint MakeTexture(int layer) {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            Rgba t = Texel(layer, x, y);
            for (float v : {t.r, t.g, t.b, t.a})
                bytes.push_back((uint8_t)std::lround(v * 255.0f));
        }
    GLuint name = 0;
    GL_CALL(glGenTextures)(1, &name);
    GL_CALL(glBindTexture)(GL_TEXTURE_2D, name);
    GL_CALL(glTexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA8, SIZE, SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    GL_CALL(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return name;
}

// The texel as the texture holds it.
float Stored(float v) {
    return std::lround(v * 255.0f) / 255.0f;
}

// Draws every pass of a stage shader over a quad into the cleared surface, as the draw
// would: the pass's fragment program with a small vertex program, the textures of its layers
// bound to its samplers. Returns the RGBA bytes, bottom row first.
std::vector<uint8_t> DrawPasses(GlContext* context, GlShaderStage* shader, const GLuint* layerTextures,
                                uint32_t layerCount, const Rgba& clear) {
    std::vector<uint8_t> pixels(SIZE * SIZE * 4);
    GLuint vertexShader = CompileShaderText(GL_VERTEX_SHADER, (int)strlen(VERTEX_TEXT), VERTEX_TEXT);
    EXPECT_NE(vertexShader, 0u);
    const float quad[] = {-1, -1, VERTEX_LEFT.r,  VERTEX_LEFT.g,  VERTEX_LEFT.b,  VERTEX_LEFT.a,
                          1,  -1, VERTEX_RIGHT.r, VERTEX_RIGHT.g, VERTEX_RIGHT.b, VERTEX_RIGHT.a,
                          -1, 1,  VERTEX_LEFT.r,  VERTEX_LEFT.g,  VERTEX_LEFT.b,  VERTEX_LEFT.a,
                          1,  1,  VERTEX_RIGHT.r, VERTEX_RIGHT.g, VERTEX_RIGHT.b, VERTEX_RIGHT.a};
    GLuint buffer = 0, vao = 0;
    GL_CALL(glGenVertexArrays)(1, &vao);
    GL_CALL(glBindVertexArray)(vao);
    GL_CALL(glGenBuffers)(1, &buffer);
    GL_CALL(glBindBuffer)(GL_ARRAY_BUFFER, buffer);
    GL_CALL(glBufferData)(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    GL_CALL(glVertexAttribPointer)(0, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float), (const void*)0);
    GL_CALL(glVertexAttribPointer)(1, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), (const void*)(2 * sizeof(float)));
    GL_CALL(glEnableVertexAttribArray)(0);
    GL_CALL(glEnableVertexAttribArray)(1);

    GL_CALL(glViewport)(0, 0, SIZE, SIZE);
    GL_CALL(glDisable)(GL_DEPTH_TEST);
    GL_CALL(glDisable)(GL_STENCIL_TEST);
    GL_CALL(glDisable)(GL_SCISSOR_TEST);
    GL_CALL(glColorMask)(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GL_CALL(glClearColor)(clear.r, clear.g, clear.b, clear.a);
    GL_CALL(glClear)(GL_COLOR_BUFFER_BIT);

    std::vector<GLuint> programs;
    for (uint32_t pass = 0; pass < shader->GetPassCount(); ++pass) {
        DxPassSetup setup{};
        EXPECT_EQ(shader->BeginPass(pass, &setup), 1u);
        GlUploadFragmentBlock(context);
        // the quad's winding is the harness's own, not the material's
        GL_CALL(glDisable)(GL_CULL_FACE);
        GLuint program = LinkProgram(vertexShader, context->drawSelected.fragmentShader);
        EXPECT_NE(program, 0u) << pass;
        programs.push_back(program);
        GL_CALL(glUseProgram)(program);
        GLuint block = GL_CALL(glGetUniformBlockIndex)(program, "GlFragmentRenderState");
        if (block != GL_INVALID_INDEX)
            GL_CALL(glUniformBlockBinding)(program, block, 0);
        GL_CALL(glUniform1i)(GL_CALL(glGetUniformLocation)(program, "s_fragmentDepth"), 8);
        for (uint32_t s = 0; s < setup.samplerCount; ++s) {
            char name[16];
            snprintf(name, sizeof(name), "s_tex%u", s);
            GL_CALL(glUniform1i)(GL_CALL(glGetUniformLocation)(program, name), (GLint)s);
            if (setup.samplerLayers[s] < layerCount) {
                GL_CALL(glActiveTexture)(GL_TEXTURE0 + s);
                GL_CALL(glBindTexture)(GL_TEXTURE_2D, layerTextures[setup.samplerLayers[s]]);
            }
        }
        GL_CALL(glDrawArrays)(GL_TRIANGLE_STRIP, 0, 4);
    }
    GL_CALL(glReadPixels)(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);

    for (GLuint program : programs)
        GL_CALL(glDeleteProgram)(program);
    GL_CALL(glDeleteShader)(vertexShader);
    GL_CALL(glDeleteBuffers)(1, &buffer);
    GL_CALL(glDeleteVertexArrays)(1, &vao);
    return pixels;
}

struct Point {
    int x, y;
};
// Where the reference is compared: the transparent quarter of layer 0 and the rest.
const Point POINTS[] = {{1, 1}, {3, 12}, {4, 0}, {7, 7}, {10, 3}, {15, 15}};

// The colour channels read back at p against the reference.
void ExpectPixel(const std::vector<uint8_t>& pixels, Point p, const float expected[3], const char* name) {
    for (int i = 0; i < 3; ++i) {
        float got = pixels[(size_t)(p.y * SIZE + p.x) * 4 + i] / 255.0f;
        EXPECT_NEAR(got, std::min(std::max(expected[i], 0.0f), 1.0f), 2.0f / 255.0f)
            << name << " pixel " << p.x << "," << p.y << " channel " << i;
    }
}

TEST_F(GlShaderStageTest, PassesDrawnOnMesaMatchTheReference) {
    // Pass 0: layer 0 loaded, modulated by the vertex colour, blended with alpha test;
    // pass 1: layer 1 added.
    const GrStageRecord modulateByVertex = Rec(GR_STAGE_ARG_DIFFUSE | GR_STAGE_ARG_DIFFUSE_ALPHA, GR_TEXOP_MODULATE,
                                               GR_TEXOP_MODULATE, 0, -1);
    Script().answer = [&](uint32_t pass, uint32_t, GrStageRecord* out, bool* last) -> uint32_t {
        *last = pass == 1;
        if (pass == 0) {
            out[0] = Load(0);
            out[1] = modulateByVertex;
            out[2] = EndRec(GR_TEXOP_BLEND);
            return 3;
        }
        out[0] = Load(1);
        out[1] = EndRec(GR_TEXOP_ADD);
        return 2;
    };
    GlShaderStage* shader = Get(60);
    ASSERT_EQ(shader->GetPassCount(), 2u);
    DxPassSetup setup{};
    // the blend pass tests alpha; the added one does not
    ASSERT_EQ(shader->BeginPass(0, &setup), 1u);
    EXPECT_NE(m_context->fragmentBlock.discardSettings[0], 0.0f);
    ASSERT_EQ(shader->BeginPass(1, &setup), 1u);
    EXPECT_EQ(m_context->fragmentBlock.discardSettings[0], 0.0f);

    const GLuint textures[2] = {MakeTexture(0), MakeTexture(1)};
    const Rgba clear = {0.25f, 0.125f, 0.5f, 1.0f};
    std::vector<uint8_t> pixels = DrawPasses(m_context, shader, textures, 2, clear);
    for (Point p : POINTS) {
        Rgba t0 = Texel(0, p.x, p.y), t1 = Texel(1, p.x, p.y), vc = VertexColour(p.x);
        const float c0[3] = {Stored(t0.r) * vc.r, Stored(t0.g) * vc.g, Stored(t0.b) * vc.b};
        const float dst[3] = {clear.r, clear.g, clear.b};
        const float add[3] = {Stored(t1.r), Stored(t1.g), Stored(t1.b)};
        const float a = Stored(t0.a) * vc.a;
        float expected[3];
        for (int i = 0; i < 3; ++i)
            expected[i] = std::min(a >= 1.0f / 255.0f ? c0[i] * a + dst[i] * (1.0f - a) : dst[i], 1.0f) + add[i];
        ExpectPixel(pixels, p, expected, "passes");
    }
    GL_CALL(glDeleteTextures)(2, textures);
}

// Materials of the material module, folded by its own pass service.
class GlShaderStageMaterialTest : public GlShaderGlTest {
protected:
    void TearDown() override {
        for (HGrMaterial m : m_materials)
            HandleClose(m);
        for (HGrTexture t : m_textures)
            HandleClose(t);
        if (m_context)
            GlFragmentProgramsDestroy(m_context);
        GlShaderGlTest::TearDown();
    }
    GlShaderStage* Shader(const std::vector<uint32_t>& ops, const std::vector<uint32_t>& flags) {
        std::vector<HGrTexture> textures;
        for (size_t i = 0; i < ops.size(); ++i) {
            m_textures.push_back(GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 0, 0));
            textures.push_back(m_textures.back());
        }
        HGrMaterial material = GrMaterialCreate((uint32_t)ops.size(), textures.data(), ops.data(), flags.data(),
                                                nullptr, nullptr, 0, 0);
        m_materials.push_back(material);
        uint32_t shaderId = 0, shaderFlags = 0, setId = 0, materialFlags = 0, order = 0;
        IGrMaterialGetDrawInfo(IGrMaterialGet(material), &shaderId, &shaderFlags, &setId, &materialFlags, &order);
        return static_cast<GlShaderStage*>(GlShaderGet(m_context, shaderId));
    }

    std::vector<HGrMaterial> m_materials;
    std::vector<HGrTexture> m_textures;
};

TEST_F(GlShaderStageMaterialTest, LayeredMaterialsDrawnOnMesaMatchTheReference) {
    const Rgba clear = {0.25f, 0.125f, 0.5f, 1.0f};
    using Reference = std::function<void(const Rgba& t0, const Rgba& t1, const Rgba& vc, float out[3])>;
    struct Case {
        const char* name;
        std::vector<uint32_t> ops, flags;
        Reference reference;
    };
    const Case cases[] = {
        {"load", {GR_TEXOP_LOAD}, {0},
         [](const Rgba& t0, const Rgba&, const Rgba&, float out[3]) {
             out[0] = t0.r, out[1] = t0.g, out[2] = t0.b;
         }},
        {"load modulated by the vertex colour",
         {GR_TEXOP_LOAD},
         {GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_DIFFUSE},
         [](const Rgba& t0, const Rgba&, const Rgba& vc, float out[3]) {
             out[0] = t0.r * vc.r, out[1] = t0.g * vc.g, out[2] = t0.b * vc.b;
         }},
        {"blend with alpha test", {GR_TEXOP_BLEND}, {0},
         [clear](const Rgba& t0, const Rgba&, const Rgba&, float out[3]) {
             const float a = t0.a;
             const float c[3] = {t0.r, t0.g, t0.b}, d[3] = {clear.r, clear.g, clear.b};
             for (int i = 0; i < 3; ++i)
                 out[i] = a >= 1.0f / 255.0f ? c[i] * a + d[i] * (1.0f - a) : d[i];
         }},
        {"load then add", {GR_TEXOP_LOAD, GR_TEXOP_ADD}, {0, 0},
         [](const Rgba& t0, const Rgba& t1, const Rgba&, float out[3]) {
             out[0] = t0.r + t1.r, out[1] = t0.g + t1.g, out[2] = t0.b + t1.b;
         }},
    };
    const GLuint textures[2] = {MakeTexture(0), MakeTexture(1)};
    for (const Case& c : cases) {
        GlShaderStage* shader = Shader(c.ops, c.flags);
        ASSERT_TRUE(shader->IsValid()) << c.name;
        std::vector<uint8_t> pixels = DrawPasses(m_context, shader, textures, 2, clear);
        for (Point p : POINTS) {
            Rgba t0 = Texel(0, p.x, p.y), t1 = Texel(1, p.x, p.y);
            for (Rgba* t : {&t0, &t1})
                *t = {Stored(t->r), Stored(t->g), Stored(t->b), Stored(t->a)};
            float expected[3];
            c.reference(t0, t1, VertexColour(p.x), expected);
            ExpectPixel(pixels, p, expected, c.name);
        }
    }
    GL_CALL(glDeleteTextures)(2, textures);
}

}  // namespace
