#include "Engine/Gr/Dx9/Dx9ShaderBinary.h"

#include "Engine/Gr/Dx9/Dx9ShaderCache.h"
#include "Tests/Support/TestDx9Context.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMaterialBlock.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t PS11 = 0xFFFF0101;
constexpr uint32_t VS11 = 0xFFFE0101;
constexpr uint32_t END = 0x0000FFFF;
constexpr uint32_t SHADER_ID = 5;

enum : uint32_t {
    RS_SRCBLEND = 19,
    RS_CULLMODE = 22,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGCOLOR = 34,
    SAMP_ADDRESSU = 1,
    SAMP_MINFILTER = 6,
    SAMP_MIPFILTER = 7,
    SAMP_MAXANISOTROPY = 10,
    TSS_TEXTURETRANSFORMFLAGS = 24,
};

// What the material behind the shader id answers.
struct Material {
    std::vector<uint32_t> chunk;  // word-aligned, as the block's copy; empty: no chunk
    uint32_t shaderFlags = 0;
    std::vector<uint32_t> transforms;
    std::map<uint32_t, uint32_t> metrics;
    std::vector<uint32_t> marked;  // shader ids marked created
};

Material& M() {
    static Material s_material;
    return s_material;
}

void SetChunk(const std::string& bytes) {
    M().chunk.assign((bytes.size() + 3) / 4, 0);
    memcpy(M().chunk.data(), bytes.data(), bytes.size());
}

// Two passes: the first blends, culls clockwise, samples two layers (the second projected)
// and has no vertex shader; the second has its own vertex shader.
TestDx9s TwoPasses() {
    TestDx9s d;
    d.samplers = {{2, {1u << SAMP_ADDRESSU, 3}, -1}, {0, {1u << SAMP_MINFILTER, 2}, -1}};
    d.shaders = {{{PS11, 0x1, END}, {{"grHazeColor", 0 | 1u << 16}}},
                 {{VS11, 0x2, END}, {{"grWorldViewProj", 0 | 4u << 16}}},
                 {{PS11, 0x3, END}, {}}};
    TestDx9sPass first;
    first.renderStates = {1u << RS_SRCBLEND | 1u << RS_ALPHABLENDENABLE, 0, 5, 1};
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

class Dx9ShaderBinaryTest : public Dx9TestContext {
protected:
    void SetUp() override {
        Dx9TestContext::SetUp();
        M() = Material();
        IGrDdiServices services = Dx9Services();
        services.shaderGetProgramData = [](uint32_t, uint32_t code, uint32_t* flags, uint32_t* targets,
                                           uint32_t* count, const uint32_t** table) -> const void* {
            *flags = M().shaderFlags;
            *targets = 0;
            *count = (uint32_t)M().transforms.size();
            *table = M().transforms.data();
            return code == 0x53395844 && !M().chunk.empty() ? M().chunk.data() : nullptr;
        };
        services.shaderIsBinary = [](uint32_t) { return 1u; };
        services.deviceGetMetric = [](uint32_t, uint32_t metric, uint32_t* value) {
            auto it = M().metrics.find(metric);
            if (it == M().metrics.end())
                return false;
            *value = it->second;
            return true;
        };
        services.idMarkCreated = [](uint32_t, uint32_t type, uint32_t id) {
            if (type == DDI_ID_SHADER)
                M().marked.push_back(id);
        };
        Dx9EntrySetServices(&services);
        m_context.shaderQuality = 3;
        m_context.adapter.psVersion = 0xFFFF0200;
        m_context.adapter.vsVersion = 0xFFFE0200;
        Dx9ShaderInitState(&m_context);
        // The shader table grows only through the lookup: one valid object makes room.
        SetChunk(TestDx9sChunk(TestDx9s()));
        Dx9ShaderGet(&m_context, SHADER_ID);
        Dx9ShaderFree(&m_context, SHADER_ID);
        M().marked.clear();
        m_standIn->ClearCalls();
    }
    void TearDown() override {
        Dx9ShaderDestroyAll(&m_context);
        Dx9TestContext::TearDown();
    }

    std::unique_ptr<DxShader> Create(const TestDx9s& d) {
        SetChunk(TestDx9sChunk(d));
        return std::unique_ptr<DxShader>(IDxShaderBinaryCreate(&m_context, SHADER_ID));
    }
    const D3d9StandInDeviceState& Device() const { return m_standIn->DeviceState(0); }
    uint32_t RenderState(uint32_t state) const { return Device().renderStates.at(state); }
};

TEST_F(Dx9ShaderBinaryTest, ConstructionBuildsThePassesAndMarksTheId) {
    std::unique_ptr<DxShader> shader = Create(TwoPasses());
    ASSERT_TRUE(shader->IsValid());
    EXPECT_EQ(shader->GetPassCount(), 2u);
    EXPECT_EQ(Dx9ShaderEntry(&m_context, SHADER_ID), shader.get());
    EXPECT_EQ(M().marked, std::vector<uint32_t>{SHADER_ID});

    DxPassInfo info;
    shader->GetPassInfo(0, &info);
    EXPECT_EQ(info.vertexShaderId, -1);
    ASSERT_EQ(info.texCoordCount, 2u);
    EXPECT_EQ(info.texCoords[1], 0x101u);
    shader->GetPassInfo(1, &info);
    EXPECT_GE(info.vertexShaderId, 0);
    EXPECT_EQ(info.texCoordCount, 0u);
}

TEST_F(Dx9ShaderBinaryTest, UnusableDataLeavesNoPasses) {
    TestDx9s broken = TwoPasses();
    broken.shaders[0].constants[0].registerWord = 5;
    TestDx9s beyond = TwoPasses();
    beyond.techniques[0].psVersion = 0x300;
    TestDx9s noPasses;
    noPasses.techniques[0].passes.clear();
    struct Case {
        const char* what;
        TestDx9s data;
        bool hasChunk;
        uint32_t quality;
        std::vector<std::string> errors;
    } cases[] = {
        {"invalid chunk", broken, true, 3, {"Invalid shader data for 5."}},
        {"no chunk", TwoPasses(), false, 3, {}},
        {"quality 0", TwoPasses(), true, 0, {}},
        {"every technique beyond the device", beyond, true, 3, {}},
        {"a technique without passes", noPasses, true, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_context.shaderQuality = c.quality;
        TestLogLines log;
        SetChunk(TestDx9sChunk(c.data));
        if (!c.hasChunk)
            M().chunk.clear();
        std::unique_ptr<DxShader> shader(IDxShaderBinaryCreate(&m_context, SHADER_ID));
        EXPECT_FALSE(shader->IsValid());
        EXPECT_EQ(shader->GetPassCount(), 0u);
        EXPECT_EQ(static_cast<DxShaderBinary*>(shader.get())->m_data, nullptr);
        EXPECT_EQ(log.ReadErrors(), c.errors);
        DxPassSetup setup;
        EXPECT_EQ(shader->BeginPass(0, &setup), 0u);
        shader.reset();
        EXPECT_EQ(Dx9ShaderEntry(&m_context, SHADER_ID), nullptr);
    }
    EXPECT_TRUE(M().marked.empty());
}

TEST_F(Dx9ShaderBinaryTest, BeginPassAppliesThePass) {
    M().transforms = {0x40, 0x41};
    std::unique_ptr<DxShader> shader = Create(TwoPasses());
    DxPassSetup setup{};
    ASSERT_EQ(shader->BeginPass(0, &setup), 1u);

    EXPECT_EQ(setup.samplerCount, 2u);
    EXPECT_EQ(setup.samplerLayers[0], 2u);
    EXPECT_EQ(setup.samplerLayers[1], 0u);
    ASSERT_EQ(setup.texCoordCount, 2u);
    EXPECT_EQ(setup.texCoords[1], 0x101u);
    EXPECT_EQ(setup.transforms[0], 0x40u);
    EXPECT_EQ(setup.transforms[1], 0xFFFFFFFFu);
    EXPECT_EQ(setup.passFlags, 0x802u);
    ASSERT_EQ(setup.bindingCount, 1u);
    EXPECT_EQ(setup.bindings[0].constantId, 50u);  // grHazeColor
    EXPECT_EQ(setup.bindings[0].registerWord, 1u << 16);

    EXPECT_EQ(RenderState(RS_SRCBLEND), 5u);
    EXPECT_EQ(RenderState(RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(RenderState(RS_CULLMODE), 2u);
    // Only the coordinate with the projected bit gets projected texture transforms.
    EXPECT_EQ(Device().stageStates[0].at(TSS_TEXTURETRANSFORMFLAGS), 0u);
    EXPECT_EQ(Device().stageStates[1].at(TSS_TEXTURETRANSFORMFLAGS), 0x100u);
    EXPECT_EQ(Device().samplerStates[0].at(SAMP_ADDRESSU), 3u);
    EXPECT_EQ(Device().samplerStates[1].at(SAMP_MINFILTER), 2u);
    ASSERT_NE(Device().pixelShader, nullptr);
    EXPECT_EQ(m_standIn->ShaderTokens(Device().pixelShader), (std::vector<uint32_t>{PS11, 0x1, END}));
    EXPECT_EQ(m_context.curPixelShader, Device().pixelShader);

    // The second pass returns what it leaves out to the defaults and changes the shader.
    m_standIn->ClearCalls();
    ASSERT_EQ(shader->BeginPass(1, &setup), 1u);
    EXPECT_EQ(RenderState(RS_SRCBLEND), 2u);
    EXPECT_EQ(RenderState(RS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(RenderState(RS_CULLMODE), 1u);  // neither cull flag: no culling
    EXPECT_EQ(Device().stageStates[1].at(TSS_TEXTURETRANSFORMFLAGS), 0x100u);  // stage 1 is not the pass's
    EXPECT_EQ(Device().samplerStates[0].at(SAMP_MINFILTER), 2u);
    EXPECT_EQ(m_standIn->ShaderTokens(Device().pixelShader), (std::vector<uint32_t>{PS11, 0x3, END}));
    EXPECT_EQ(setup.bindingCount, 0u);

    // The same pass again sets nothing else the device already has.
    m_standIn->ClearCalls();
    ASSERT_EQ(shader->BeginPass(1, &setup), 1u);
    EXPECT_EQ(m_standIn->CallCount("SetPixelShader"), 0u);
    // Blocks leave the cull mode out, so a cull mode other than the default goes back and forth.
    EXPECT_EQ(m_standIn->CallTexts("SetRenderState"),
              (std::vector<std::string>{"device1.SetRenderState(22, 3)", "device1.SetRenderState(22, 1)"}));
    EXPECT_EQ(m_standIn->CallCount("SetSamplerState"), 0u);
    EXPECT_EQ(m_standIn->CallCount("SetTextureStageState"), 0u);

    EXPECT_EQ(shader->BeginPass(2, &setup), 0u);
}

TEST_F(Dx9ShaderBinaryTest, CullModeFromTheShaderFlagWord) {
    M().shaderFlags = 0x10;  // no culling, whatever the passes say
    std::unique_ptr<DxShader> shader = Create(TwoPasses());
    DxPassSetup setup;
    ASSERT_EQ(shader->BeginPass(0, &setup), 1u);
    EXPECT_EQ(RenderState(RS_CULLMODE), 1u);
}

TEST_F(Dx9ShaderBinaryTest, FogColourByPassFlags) {
    struct Case {
        uint32_t hazeOn, passFlags, fog;
    } cases[] = {
        {1, 0x80, 0}, {1, 0x100, 0xFF7F7F7F}, {1, 0x200, 0xFFFFFFFF}, {1, 0x180, 0},
        {1, 0x300, 0xFF7F7F7F}, {1, 0, 0xFF102030}, {0, 0x200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hazeOn << " " << c.passFlags);
        m_context.hazeOn = c.hazeOn;
        m_context.hazeColorArgb = 0xFF102030;
        Dx9SetRenderState(&m_context, RS_FOGCOLOR, 0);
        TestDx9s d;
        d.techniques[0].passes[0].passFlags = c.passFlags;
        std::unique_ptr<DxShader> shader = Create(d);
        DxPassSetup setup;
        ASSERT_EQ(shader->BeginPass(0, &setup), 1u);
        EXPECT_EQ(RenderState(RS_FOGCOLOR), c.fog);
    }
}

TEST_F(Dx9ShaderBinaryTest, AnisotropicOverrideReachesTheDevice) {
    M().metrics = {{12, 1}, {19, 0x4 | 0x2}};
    std::unique_ptr<DxShader> shader = Create(TwoPasses());
    DxPassSetup setup;
    ASSERT_EQ(shader->BeginPass(0, &setup), 1u);
    EXPECT_EQ(Device().samplerStates[0].at(SAMP_MINFILTER), 3u);
    EXPECT_EQ(Device().samplerStates[0].at(SAMP_MIPFILTER), 2u);
    EXPECT_EQ(Device().samplerStates[0].at(SAMP_MAXANISOTROPY), 8u);
    EXPECT_EQ(Device().samplerStates[0].at(SAMP_ADDRESSU), 3u);
}

TEST_F(Dx9ShaderBinaryTest, DestroyReleasesTheCacheIds) {
    std::unique_ptr<DxShader> shader = Create(TwoPasses());
    const DxPassArray& passes = static_cast<DxShaderBinary*>(shader.get())->m_passes;
    ASSERT_EQ(passes.Count(), 2u);
    std::set<uint32_t> held = {(uint32_t)passes[0].pixelShader, (uint32_t)passes[1].pixelShader,
                               (uint32_t)passes[1].vertexShader};
    ASSERT_EQ(held.size(), 3u);
    shader.reset();
    EXPECT_EQ(Dx9ShaderEntry(&m_context, SHADER_ID), nullptr);

    // With every reference dropped the three ids are free, and new entries get them back.
    uint32_t tokens[3][3] = {{PS11, 0x77, END}, {PS11, 0x78, END}, {VS11, 0x79, END}};
    std::set<uint32_t> reused;
    for (auto& t : tokens) {
        GrShaderEntry entry{3, t, 0, nullptr, nullptr};
        reused.insert(Dx9ShaderCacheAdd(m_context.shaderCache, &entry));
    }
    EXPECT_EQ(reused, held);
    for (uint32_t id : reused)
        Dx9ShaderCacheRelease(m_context.shaderCache, id);
}

TEST_F(Dx9ShaderBinaryTest, LookupKeepsAValidBinaryShader) {
    SetChunk(TestDx9sChunk(TwoPasses()));
    DxShader* shader = Dx9ShaderGet(&m_context, SHADER_ID);
    ASSERT_NE(dynamic_cast<DxShaderBinary*>(shader), nullptr);
    EXPECT_EQ(Dx9ShaderValidate(&m_context, SHADER_ID), 0u);
    Dx9ShaderFree(&m_context, SHADER_ID);
    EXPECT_EQ(Dx9ShaderEntry(&m_context, SHADER_ID), nullptr);
}

}  // namespace
