#include "Engine/Gr/Gles3/GlShader.h"

#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/Gles3/GlRenderState.h"
#include "Engine/Gr/Gles3/GlShaderBinary.h"
#include "Engine/Gr/Gles3/GlShaderObjectTestSupport.h"
#include "Engine/Gr/Gles3/GlShaderStage.h"
#include "Tests/Support/TestGlCounting.h"

namespace {

class GlShaderTest : public GlShaderObjectTest {
protected:
    // Selects pass 0 of the shader and its program for the format; the location table in
    // m_locations.
    GlProgram* Select(uint32_t shaderId, uint32_t fvf = GR_FVF_POSITION) {
        DxPassSetup setup{};
        uint32_t last = 0;
        EXPECT_EQ(GlSelectPass(m_context, shaderId, 0, &setup, &last), 1u);
        EXPECT_EQ(last, 1u);
        GlSelectProgram(m_context, shaderId, 0, 0, fvf, 0, 0, nullptr, 0, m_locations);
        return m_context->drawSelected.program;
    }
    uint32_t m_locations[GL_ENGINE_CONSTANTS];
};

TEST_F(GlShaderTest, ValidationAnswersWhetherTheObjectCanDraw) {
    struct Case {
        const char* what;
        bool binary;
        uint32_t quality;
        bool stagePasses;
        bool binaryObject;
        uint32_t result;
    } cases[] = {
        {"shader data with a technique", true, 3, false, true, DDI_RESULT_OK},
        {"no technique, stage fallback with passes", true, 0, true, false, DDI_RESULT_OK},
        {"no technique, stage fallback without passes", true, 0, false, false, DDI_RESULT_UNAVAILABLE},
        {"stage shader", false, 3, true, false, DDI_RESULT_OK},
    };
    uint32_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.binary)
            SetData(id, GlTestShaderData());
        if (c.stagePasses)
            GlFake().stagePasses.insert(id);
        m_context->shaderQuality = c.quality;
        EXPECT_EQ(GlValidateMaterial(m_context, id), c.result);
        ASSERT_LT(id, m_context->shaderArray.Count());
        GlShader* shader = m_context->shaderArray[id];
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(dynamic_cast<GlShaderBinary*>(shader) != nullptr, c.binaryObject);
        EXPECT_EQ(GlShaderGet(m_context, id), shader);
        ++id;
    }
}

TEST_F(GlShaderTest, FreeingDestroysTheObjectOnceAndIgnoresIdsWithout) {
    GlFake().stagePasses = {3};
    GlShader* shader = GlShaderGet(m_context, 3);
    ASSERT_EQ(m_context->shaders.Head(), shader);
    GlFreeShader(m_context, 3);
    EXPECT_EQ(m_context->shaderArray[3], nullptr);
    EXPECT_EQ(m_context->shaders.Head(), nullptr);
    GlFreeShader(m_context, 3);
    GlFreeShader(m_context, 2);
    GlFreeShader(m_context, 1000);  // beyond the table
    EXPECT_EQ(m_context->shaderArray.Count(), 4u);
    EXPECT_EQ(m_context->shaders.Head(), nullptr);
}

#ifdef MG_TEST_GL_COUNTING
TEST_F(GlShaderTest, EachObjectLinksItsOwnProgramsAndUsesThemOnChange) {
    SetData(1, GlTestShaderData());
    SetData(2, GlTestShaderData());
    TestGlCounting counting;
    GlProgram* a = Select(1);
    ASSERT_NE(a, nullptr);
    TestGlCalls calls = counting.Take();
    EXPECT_EQ(calls.linkProgram, 1u);
    EXPECT_EQ(calls.useProgram, 1u);
    GlProgram* b = Select(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(counting.Take().linkProgram, 1u);
    // The same shaders, yet a program of each object's own.
    EXPECT_EQ(a->vertexShader, b->vertexShader);
    EXPECT_EQ(a->fragmentShader, b->fragmentShader);
    EXPECT_NE(a->name, b->name);
    EXPECT_EQ(GlShaderProgramCount(m_context->shaderArray[1]), 1u);
    EXPECT_EQ(GlShaderProgramCount(m_context->shaderArray[2]), 1u);

    EXPECT_EQ(Select(2), b);
    calls = counting.Take();
    EXPECT_EQ(calls.linkProgram, 0u);
    EXPECT_EQ(calls.useProgram, 0u);
    EXPECT_EQ(Select(1), a);
    calls = counting.Take();
    EXPECT_EQ(calls.linkProgram, 0u);
    EXPECT_EQ(calls.useProgram, 1u);

    // Another format: another vertex program, another program of the same object.
    GlProgram* skinned = Select(1, GR_FVF_POSITION | GR_FVF_NORMAL);
    EXPECT_NE(skinned, a);
    EXPECT_EQ(GlShaderProgramCount(m_context->shaderArray[1]), 2u);
    EXPECT_EQ(Select(1), a);
}

TEST_F(GlShaderTest, UniformsReachGlOnlyWhenTheirValueChanges) {
    SetData(1, GlTestShaderData());
    TestGlCounting counting;
    Select(1);
    counting.Reset();
    const float one[4] = {1, 2, 3, 4}, two[4] = {1, 2, 3, 5};
    const float zero[4] = {0, 0, 0, 0}, negativeZero[4] = {-0.0f, 0, 0, 0};
    const float rows[8] = {1, 2, 3, 4, 5, 6, 7, 8}, rowsChanged[8] = {1, 2, 3, 4, 5, 6, 7, 9};
    struct Step {
        const char* what;
        void (*upload)(GlContext*, uint32_t, const float*);
        uint32_t where;
        const float* value;
        uint32_t calls;
    } steps[] = {
        {"first value", GlUniform4Cached, 5, one, 1},
        {"same value", GlUniform4Cached, 5, one, 0},
        {"changed", GlUniform4Cached, 5, two, 1},
        {"the initial zero", GlUniform4Cached, 6, zero, 0},
        {"zero of the other sign, compared as words", GlUniform4Cached, 6, negativeZero, 1},
        {"pixel side: the initial zero", GlUniform4CachedPixel, 6, zero, 0},
        {"pixel side: zero of the other sign, compared as floats", GlUniform4CachedPixel, 6, negativeZero, 0},
        {"pixel side: first value", GlUniform4CachedPixel, 5, one, 1},
        {"pixel side: same value", GlUniform4CachedPixel, 5, one, 0},
        {"location 300", GlUniform4Cached, 300, one, 1},
        {"location 300 again", GlUniform4Cached, 300, one, 1},
        {"pixel side location 300", GlUniform4CachedPixel, 300, one, 1},
        {"pixel side location 300 again", GlUniform4CachedPixel, 300, one, 1},
        {"rows", GlUniformArrayCached, 10 | 2u << 16, rows, 1},
        {"same rows", GlUniformArrayCached, 10 | 2u << 16, rows, 0},
        {"the first row as one", GlUniform4Cached, 10, rows, 0},
        {"a row changed", GlUniformArrayCached, 10 | 2u << 16, rowsChanged, 1},
        {"the changed rows again", GlUniformArrayCached, 10 | 2u << 16, rowsChanged, 0},
        {"rows at 300", GlUniformArrayCached, 300 | 2u << 16, rows, 1},
        {"rows at 300 again", GlUniformArrayCached, 300 | 2u << 16, rows, 1},
        // The last cached location with a row beyond it: never taken for unchanged.
        {"rows across the cache's end", GlUniformArrayCached, 255 | 2u << 16, rows, 1},
        {"rows across the cache's end again", GlUniformArrayCached, 255 | 2u << 16, rows, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.upload(m_context, s.where, s.value);
        TestGlCalls calls = counting.Take();
        EXPECT_EQ(calls.uniform4f + calls.uniform4fv, s.calls);
    }
    // Each program has its caches: the values are sent again for another one.
    SetData(2, GlTestShaderData());
    Select(2);
    counting.Reset();
    GlUniform4Cached(m_context, 5, two);
    EXPECT_EQ(counting.Take().uniform4f, 1u);
}
#endif

TEST_F(GlShaderTest, TheLocationTableHoldsLocationsAndRowsOfTheConstantsUsed) {
    SetData(1, GlTestShaderData());
    m_context->maxSkinGroups = 67;
    Select(1, GR_FVF_POSITION | GR_FVF_GROUP);
    GLuint program = m_context->drawSelected.program->name;
    const uint32_t bones = m_locations[GL_ENGINE_CONSTANT_BONES];
    ASSERT_NE(bones, 0xFFFFFFFFu);
    EXPECT_EQ(bones >> 16, 201u);
    EXPECT_EQ((GLint)(bones & 0xFFFF), GL_CALL(glGetUniformLocation)(program, "grBones"));
    uint32_t used = 0;
    for (uint32_t id = 0; id < GL_ENGINE_CONSTANTS; ++id) {
        if (m_locations[id] == 0xFFFFFFFFu)
            continue;
        ++used;
        EXPECT_EQ((GLint)(m_locations[id] & 0xFFFF),
                  GL_CALL(glGetUniformLocation)(program, GlEngineConstantName(id)));
        const uint32_t rows = m_locations[id] >> 16;
        const uint32_t expected = id == 0 || id == 2 || id == 5                         ? 4
                                  : id == 1 || id == 3 || id == 4 || (id >= 39 && id <= 46) ? 3
                                  : id == GL_ENGINE_CONSTANT_BONES                      ? 201
                                                                                        : 1;
        EXPECT_EQ(rows, expected) << GlEngineConstantName(id);
    }
    EXPECT_GE(used, 2u);
}

// A pass with its own vertex shader (dcl_position v0; m4x4 oPos, v0, c0; mov oD0, c4) with
// grWorldViewProj at c0 and the material constant matTint at c4.
TEST_F(GlShaderTest, MaterialConstantsComeFromTheItemElseTheDevice) {
    const uint32_t tint = GlServices().materialConstantRegister("matTint", 1);
    TestDx9s d = GlTestTintShaderData();
    SetData(1, d);

    auto selectWith = [&](const std::vector<DdiSubmodelConstant>& item) {
        DxPassSetup setup{};
        uint32_t last = 0;
        EXPECT_EQ(GlSelectPass(m_context, 1, 0, &setup, &last), 1u);
        GlSelectProgram(m_context, 1, 0, 0, GR_FVF_POSITION, 0, 0, item.data(), (uint32_t)item.size(),
                        m_locations);
        GLuint program = m_context->drawSelected.program->name;
        GLint location = GL_CALL(glGetUniformLocation)(program, "matTint");
        EXPECT_GE(location, 0);
        std::vector<float> value(4, -1.0f);
        GL_CALL(glGetUniformfv)(program, location, value.data());
        return value;
    };
    // Neither the item nor the device has it: nothing is loaded.
    EXPECT_EQ(selectWith({}), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(m_locations[GlEngineConstantId("grWorldViewProj")] >> 16, 4u);
    GrDeviceSetConstant(m_device, tint, {1, 0, 0, 1});
    EXPECT_EQ(selectWith({}), (std::vector<float>{1, 0, 0, 1}));
    // The item's records are sorted by id; its own value wins over the device's.
    EXPECT_EQ(selectWith({{tint, {0.25f, 0.5f, 0.75f, 1}}, {tint + 1, {8, 8, 8, 8}}}),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
}

TEST_F(GlShaderTest, EngineConstantIdsByName) {
    struct Case {
        const char* name;
        uint32_t id;
    } cases[] = {
        {"grProjection", 0}, {"grBones", 53}, {"grHazeColor", 50}, {"grbones", 54},
        {"matGlow", 54},     {"gr", 54},      {"", 54},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlEngineConstantId(c.name), c.id) << c.name;
    for (uint32_t id = 0; id < GL_ENGINE_CONSTANTS; ++id)
        EXPECT_EQ(GlEngineConstantId(GlEngineConstantName(id)), id);
}

TEST_F(GlShaderTest, ReleasingDestroysEveryObjectAndTheRegistry) {
    SetData(1, GlTestShaderData());
    GlFake().stagePasses = {2};
    Select(1);
    Select(2);
    EXPECT_NE(m_context->fragmentPrograms, nullptr);
    GlReleaseShaders(m_context);
    EXPECT_EQ(m_context->fragmentPrograms, nullptr);
    EXPECT_EQ(m_context->shaders.Head(), nullptr);
    EXPECT_EQ(m_context->shaderArray[1], nullptr);
    EXPECT_EQ(m_context->shaderArray[2], nullptr);
    EXPECT_EQ(m_context->programRegistry, nullptr);
    EXPECT_EQ(m_context->drawSelected.program, nullptr);
    EXPECT_EQ(m_context->drawSelected.shader, nullptr);
    // Drawing again starts from a new registry and a new mapping.
    GlRenderStateInit(m_context);
    EXPECT_NE(Select(1), nullptr);
}

TEST_F(GlShaderTest, ProgramSelectionStopsWithoutItsObject) {
    EXPECT_ASSERT(GlSelectProgram(m_context, 4000, 0, 0, GR_FVF_POSITION, 0, 0, nullptr, 0, m_locations),
                  "shaderId < context->shaderArray.Count()");
}

}  // namespace
