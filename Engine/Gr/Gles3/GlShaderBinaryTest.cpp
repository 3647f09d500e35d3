#include "Engine/Gr/Gles3/GlShaderBinary.h"

#include "Engine/Gr/Gles3/GlRenderState.h"
#include "Engine/Gr/Gles3/GlShaderObjectTestSupport.h"
#include "Engine/Gr/Gles3/GlShaderStage.h"

#include <memory>

namespace {

constexpr uint32_t SHADER_ID = 5;

TestDx9s Techniques(std::vector<std::pair<std::string, uint16_t>> techniques) {
    TestDx9s d = GlTestShaderData();
    d.techniques.clear();
    for (auto& [name, psVersion] : techniques) {
        TestDx9sTechnique t;
        t.name = name;
        t.psVersion = psVersion;
        t.vsVersion = 0x200;
        d.techniques.push_back(t);
    }
    return d;
}

// Two passes: the first blends, culls clockwise, samples two layers (the second
// projected) and has no vertex shader; the second has its own vertex shader.
TestDx9s TwoPasses() {
    TestDx9s d = GlTestShaderData();
    Bytecode vs(BcVs(2, 0));
    vs.DclInput(0, 0, 0).Op(1, {BcDst(T_RAST, 0), BcSrc(T_INPUT, 0)}).End();
    d.samplers = {{2, {1u << D3DSAMP_ADDRESSU, 3}, -1}, {0, {1u << D3DSAMP_MINFILTER, 1}, -1}};
    d.shaders.push_back({vs.tokens, {}});
    d.shaders.push_back(GlTestPixelShader());
    d.shaders.back().constants[0].name = "grModelColor";
    TestDx9sPass first;
    first.renderStates = {1u << D3DRS_SRCBLEND | 1u << D3DRS_ALPHABLENDENABLE, 0, 5, 1};
    first.samplers = {0, 1};
    first.texCoords = {0, 0x101};
    first.transforms = {0, 0xFFFFFFFF};
    first.passFlags = 0x2 | 0x800;
    TestDx9sPass second;
    second.pixelShader = 2;
    second.vertexShader = 1;
    second.samplers = {1};
    d.techniques[0].passes = {first, second};
    return d;
}

class GlShaderBinaryTest : public GlShaderObjectTest {
protected:
    std::unique_ptr<GlShaderBinary> Create(const TestDx9s& d, uint32_t shaderId = SHADER_ID) {
        SetData(shaderId, d);
        return CreateFor(shaderId);
    }
    std::unique_ptr<GlShaderBinary> CreateFor(uint32_t shaderId) {
        if (m_context->shaderArray.Count() <= shaderId)
            m_context->shaderArray.SetCountZero(shaderId + 1);
        return std::unique_ptr<GlShaderBinary>(static_cast<GlShaderBinary*>(GlShaderBinaryCreate(m_context, shaderId)));
    }
};

TEST_F(GlShaderBinaryTest, TechniquesAreChosenByFirstLetterWithoutVersionsOrTheLastOne) {
    // The Direct3D 9 rule is asked for the same chunk with a device of shader model 2: it
    // skips techniques beyond the device and falls back to the last one within it.
    struct Case {
        const char* what;
        TestDx9s data;
        uint32_t quality;
        uint32_t gles;
        uint32_t direct3d;
        unsigned nameErrors;
    } cases[] = {
        {"low quality", Techniques({{"hi", 0x200}, {"lo", 0x200}}), 1, 1, 1, 0},
        {"high quality", Techniques({{"hi", 0x200}, {"lo", 0x200}}), 3, 0, 0, 0},
        {"high beyond the device", Techniques({{"hi", 0x300}, {"lo", 0x200}}), 3, 0, 1, 0},
        {"no match: the last, beyond the device", Techniques({{"hi", 0x200}, {"mid", 0x300}}), 1, 1, 0, 0},
        {"another first letter", Techniques({{"hi", 0x200}, {"xtra", 0x200}, {"lo", 0x200}}), 1, 1, 1, 1},
        {"quality 0", Techniques({{"hi", 0x200}, {"lo", 0x200}}), 0, DX_SHADER_NO_TECHNIQUE,
         DX_SHADER_NO_TECHNIQUE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_context->shaderQuality = c.quality;
        GlTestLog log;
        std::unique_ptr<GlShaderBinary> shader = Create(c.data);
        EXPECT_EQ(shader->m_technique, c.gles);
        EXPECT_EQ(shader->IsValid(), c.gles != DX_SHADER_NO_TECHNIQUE);
        EXPECT_EQ(shader->GetPassCount(), c.gles != DX_SHADER_NO_TECHNIQUE ? 1u : 0u);
        EXPECT_EQ(log.Count("Invalid shader technique name for 5."), c.nameErrors);
        const uint8_t* chunk = (const uint8_t*)GlFake().chunks[SHADER_ID].data();
        EXPECT_EQ(DxShaderDataChooseTechnique(chunk, DX_TECHNIQUE_RULE_VERSIONED, c.quality, 0x200, 0x200, 0),
                  c.direct3d);
    }
}

TEST_F(GlShaderBinaryTest, UnusableDataLeavesNoPassesAndFallsBackToTheStageObject) {
    TestDx9s broken = GlTestShaderData();
    broken.shaders[0].constants[0].registerWord = 5;  // no rows
    TestDx9s noPasses = GlTestShaderData();
    noPasses.techniques[0].passes.clear();
    struct Case {
        const char* what;
        TestDx9s data;
        bool hasChunk;
        unsigned dataErrors;
    } cases[] = {
        {"invalid chunk", broken, true, 1},
        {"no chunk", GlTestShaderData(), false, 0},
        {"a technique without passes", noPasses, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlTestLog log;
        GlFake().marked.clear();
        SetData(SHADER_ID, c.data);
        if (!c.hasChunk)
            GlFake().chunks[SHADER_ID].clear();
        std::unique_ptr<GlShaderBinary> shader = CreateFor(SHADER_ID);
        EXPECT_FALSE(shader->IsValid());
        EXPECT_EQ(shader->GetPassCount(), 0u);
        EXPECT_EQ(shader->m_data, nullptr);
        DxPassSetup setup;
        EXPECT_EQ(shader->BeginPass(0, &setup), 0u);
        shader.reset();
        EXPECT_EQ(m_context->shaderArray[SHADER_ID], nullptr);
        EXPECT_TRUE(GlFake().marked.empty());
        EXPECT_EQ(log.Count("Invalid shader data for 5."), c.dataErrors);

        // The lookup replaces it with the stage object.
        GlFake().stagePasses = {SHADER_ID};
        GlShader* fallback = GlShaderGet(m_context, SHADER_ID);
        EXPECT_NE(dynamic_cast<GlShaderStage*>(fallback), nullptr);
        EXPECT_EQ(fallback->GetPassCount(), 1u);
        GlFreeShader(m_context, SHADER_ID);
    }
}

TEST_F(GlShaderBinaryTest, PassesRegisterTheirShadersAndReleaseThemWhenDestroyed) {
    std::unique_ptr<GlShaderBinary> a = Create(TwoPasses(), 5);
    std::unique_ptr<GlShaderBinary> b = Create(TwoPasses(), 6);
    ASSERT_EQ(a->GetPassCount(), 2u);
    EXPECT_EQ(GlFake().marked, (std::vector<uint32_t>{5, 6}));
    const DxPass& first = a->m_passes[0];
    const DxPass& second = a->m_passes[1];
    EXPECT_EQ(first.vertexShader, -1);
    ASSERT_GE(second.vertexShader, 0);
    const uint32_t ids[] = {(uint32_t)first.pixelShader, (uint32_t)second.pixelShader, (uint32_t)second.vertexShader};
    EXPECT_NE(ids[0], ids[1]);
    for (uint32_t id : ids)
        EXPECT_EQ(GlShaderCacheGetRefCount(Cache(), id), 2u) << id;
    EXPECT_EQ(b->m_passes[1].vertexShader, second.vertexShader);

    DxPassInfo info;
    a->GetPassInfo(1, &info);
    EXPECT_EQ(info.vertexShaderId, second.vertexShader);
    int32_t vertexShaderId = 0;
    uint32_t samplerCount = 0;
    a->GetPassShaders(0, &vertexShaderId, &samplerCount);
    EXPECT_EQ(vertexShaderId, -1);
    EXPECT_EQ(samplerCount, 2u);

    a.reset();
    for (uint32_t id : ids)
        EXPECT_EQ(GlShaderCacheGetRefCount(Cache(), id), 1u) << id;
    b.reset();
    for (uint32_t id : ids)
        EXPECT_EQ(GlShaderCacheGetRefCount(Cache(), id), 0u) << id;
}

TEST_F(GlShaderBinaryTest, BeginPassAppliesThePassAndItsPixelProgram) {
    GlFake().transforms = {0x40, 0x41};
    GlFake().layerMask = 1u << 2;  // layer 2 is drawn flipped
    std::unique_ptr<GlShaderBinary> shader = Create(TwoPasses());
    EXPECT_EQ(shader->FlipMask(0), 0x1u);
    EXPECT_EQ(shader->ProjectedMask(0), 0x2u);
    EXPECT_EQ(shader->FlipMask(1), 0x0u);
    EXPECT_EQ(shader->ProjectedMask(1), 0x0u);

    DxPassSetup setup{};
    m_context->drawSelected.fragmentShader = 0;
    ASSERT_EQ(shader->BeginPass(0, &setup), 1u);
    EXPECT_NE(m_context->drawSelected.fragmentShader, 0u);
    EXPECT_NE(m_context->drawSelected.fragmentShader, GetDefaultFragmentShader(Cache()));
    EXPECT_EQ(setup.samplerCount, 2u);
    EXPECT_EQ(setup.samplerLayers[0], 2u);
    EXPECT_EQ(setup.samplerLayers[1], 0u);
    ASSERT_EQ(setup.texCoordCount, 2u);
    EXPECT_EQ(setup.texCoords[1], 0x101u);
    EXPECT_EQ(setup.transforms[0], 0x40u);
    EXPECT_EQ(setup.transforms[1], 0xFFFFFFFFu);
    EXPECT_EQ(setup.passFlags, 0x802u);
    ASSERT_EQ(setup.bindingCount, 1u);
    EXPECT_EQ(setup.bindings[0].constantId, GlEngineConstantId("grHazeColor"));
    EXPECT_EQ(setup.bindings[0].registerWord & 0xFFFF0000u, 1u << 16);

    EXPECT_EQ(GlRenderStateGet(m_context, D3DRS_SRCBLEND), 5u);
    EXPECT_EQ(GlRenderStateGet(m_context, D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(GlRenderStateGet(m_context, D3DRS_CULLMODE), 2u);  // clockwise
    EXPECT_EQ(m_context->samplerStates[0][D3DSAMP_ADDRESSU], 3u);
    EXPECT_EQ(m_context->samplerStates[1][D3DSAMP_MINFILTER], 1u);

    // The second pass has no render states: they return to their defaults.
    GLuint first = m_context->drawSelected.fragmentShader;
    ASSERT_EQ(shader->BeginPass(1, &setup), 1u);
    EXPECT_NE(m_context->drawSelected.fragmentShader, first);
    EXPECT_EQ(GlRenderStateGet(m_context, D3DRS_SRCBLEND), GlRenderStateGetDefault(D3DRS_SRCBLEND));
    EXPECT_EQ(GlRenderStateGet(m_context, D3DRS_ALPHABLENDENABLE),
              GlRenderStateGetDefault(D3DRS_ALPHABLENDENABLE));
    ASSERT_EQ(setup.bindingCount, 1u);
    EXPECT_EQ(setup.bindings[0].constantId, GlEngineConstantId("grModelColor"));

    EXPECT_EQ(shader->BeginPass(2, &setup), 0u);
}

TEST_F(GlShaderBinaryTest, PassFlagsChooseTheFogColour) {
    struct Case {
        uint32_t passFog;
        uint32_t passFlags;
        uint32_t fog;
        uint32_t hazeOn = 0;
    } cases[] = {
        {1, 0x80 | 0x100, 0}, {1, 0x100 | 0x200, 0xFF7F7F7F}, {1, 0x200, 0xFFFFFFFF},
        {1, 0, 0xFF102030},   {0, 0x80, 0x11111111},
        // Haze on: the pass's colour whatever the pass fog setting, as the fog follows the haze.
        {0, 0, 0xFF102030, 1}, {0, 0x80, 0, 1}, {0, 0x200, 0xFFFFFFFF, 1},
    };
    m_context->hazeColorArgb = 0xFF102030;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passFlags);
        TestDx9s d = GlTestShaderData();
        d.techniques[0].passes[0].passFlags = c.passFlags;
        std::unique_ptr<GlShaderBinary> shader = Create(d);
        GlRenderStateSet(m_context, D3DRS_FOGCOLOR, 0x11111111);
        m_context->passFog = c.passFog;
        m_context->hazeOn = c.hazeOn;
        DxPassSetup setup{};
        ASSERT_EQ(shader->BeginPass(0, &setup), 1u);
        EXPECT_EQ(GlRenderStateGet(m_context, D3DRS_FOGCOLOR), c.fog) << "haze " << c.hazeOn;
    }
    m_context->passFog = 0;
    m_context->hazeOn = 0;
}

}  // namespace
