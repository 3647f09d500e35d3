#include "Engine/Gr/Dx9/Dx9Shader.h"

#include "Base/Rtl/Log.h"
#include "Engine/Gr/Dx9/Dx9ShaderCache.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrStage.h"
#include "Tests/Support/TestDx9Context.h"
#include "Tests/Support/TestSupport.h"

#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t VS_1_1 = 0xFFFE0101, END = 0x0000FFFF;
constexpr uint32_t FVF_XYZ_NORMAL_TEX1 = 0x002 | 0x010 | 0x100;

// What the material services answer for the shader ids of a test.
struct Materials {
    std::map<uint32_t, bool> binary;         // shaderIsBinary
    std::map<uint32_t, bool> passes;         // one textured pass, else the pass service fails
    std::map<std::string, uint32_t> constants;  // material constant ids by name
    std::vector<GrVec4> deviceConstants;
    unsigned passCalls = 0;
};

Materials& Mat() {
    static Materials s_materials;
    return s_materials;
}

// One textured stage that also reads the diffuse colour (so that its vertex shader lights),
// then the end record.
uint32_t PassData(uint32_t shaderId, uint32_t pass, uint32_t* stageCounts, GrStageRecord* records,
                  uint32_t* shaderFlags, uint32_t* targets, uint32_t* lastPass) {
    ++Mat().passCalls;
    if (pass != 0 || !Mat().passes[shaderId])
        return 0;
    stageCounts[pass] = 2;
    records[0] = {GR_STAGE_ARG_TEXTURE | GR_STAGE_ARG_DIFFUSE, GR_TEXOP_LOAD, GR_TEXOP_FIRST_EFFECT, 0, 0, 0, -1, -1, -1};
    records[1] = {0, 0, GR_TEXOPS, 0, -1, GR_STAGE_NO_UV_SET, -1, -1, -1};
    *shaderFlags = GR_SHADER_CULL_DEFAULT;
    *targets = 0;
    *lastPass = 1;
    return 1;
}

class Dx9ShaderTest : public Dx9TestContext {
protected:
    void SetUp() override {
        Dx9TestContext::SetUp();
        Mat() = Materials();
        IGrDdiServices services = Dx9Services();
        services.shaderIsBinary = [](uint32_t id) -> uint32_t { return Mat().binary[id]; };
        services.shaderGetProgramData = [](uint32_t, uint32_t, uint32_t*, uint32_t*, uint32_t*,
                                           const uint32_t**) -> const void* { return nullptr; };
        services.shaderGetPassData = PassData;
        services.deviceGetMetric = [](uint32_t, uint32_t, uint32_t*) { return false; };
        services.materialConstantRegister = [](const char* name, uint32_t) {
            auto [it, added] = Mat().constants.emplace(name, (uint32_t)Mat().constants.size());
            return it->second;
        };
        services.deviceGetConstants = [](uint32_t, uint32_t* count, const GrVec4** values) {
            *count = (uint32_t)Mat().deviceConstants.size();
            *values = Mat().deviceConstants.data();
        };
        Dx9EntrySetServices(&services);
        m_context.adapter.textureStages = 4;
        Dx9ShaderInitState(&m_context);
        m_standIn->ClearCalls();
        m_log = LogQueueCreate(0);
    }
    void TearDown() override {
        LogQueueDestroy(m_log);
        Dx9ShaderDestroyAll(&m_context);
        Dx9TestContext::TearDown();
    }
    // The arguments of the calls of one method since the last look.
    std::vector<std::string> Sent(const char* method) {
        std::vector<std::string> args;
        for (const D3d9StandInCall& call : m_standIn->Calls())
            if (call.method == method)
                args.push_back(call.args);
        return args;
    }
    std::vector<std::pair<int, std::u16string>> Logged() {
        std::vector<std::pair<int, std::u16string>> lines;
        int severity;
        while (const char16_t* text = LogQueueRead(m_log, &severity))
            lines.push_back({severity, text});
        return lines;
    }
    const D3d9StandInDeviceState& Device() const { return m_standIn->DeviceState(0); }
    uint32_t RenderState(uint32_t state) const { return Device().renderStates.at(state); }

    LogQueue* m_log = nullptr;
};

using Strings = std::vector<std::string>;

// A shader object of the test's own making at a table entry that a freed shader left.
class CTestShader : public DxShader {
public:
    CTestShader(Dx9Context* context, uint32_t shaderId, int32_t vertexShaderId)
        : DxShader(context), m_shaderId(shaderId), m_vertexShaderId(vertexShaderId) {
        Dx9ShaderEntry(context, shaderId) = this;
    }
    ~CTestShader() override { Dx9ShaderEntry(m_context, m_shaderId) = nullptr; }
    uint32_t BeginPass(uint32_t passIndex, DxPassSetup*) override { return passIndex < 2 ? 1 : 0; }
    uint32_t GetPassCount() const override { return 2; }
    void GetPassInfo(uint32_t, DxPassInfo* out) const override {
        *out = {m_vertexShaderId, 0, 0, nullptr};
    }
    bool IsValid() const override { return true; }

    uint32_t m_shaderId;
    int32_t m_vertexShaderId;
};

}  // namespace

// A blend block sets the three blend states; an empty block returns them to their defaults.
TEST_F(Dx9ShaderTest, AnEmptyBlockReturnsABlendBlocksStatesToTheirDefaults) {
    const uint32_t blend[] = {0x08180000, 0, 5, 6, 1};
    const uint32_t empty[] = {0, 0};
    EXPECT_EQ(Dx9SetRenderStateBlock(&m_context, 5, blend), blend + 5);
    EXPECT_EQ(Sent("SetRenderState"), (Strings{"19, 5", "20, 6", "27, 1"}));
    m_standIn->ClearCalls();
    Dx9SetRenderStateBlock(&m_context, 5, blend);
    EXPECT_TRUE(Sent("SetRenderState").empty()) << "the device holds them already";
    EXPECT_EQ(Dx9SetRenderStateBlock(&m_context, 2, empty), empty + 2);
    EXPECT_EQ(Sent("SetRenderState"), (Strings{"19, 2", "20, 1", "27, 0"}));
    m_standIn->ClearCalls();
    Dx9SetRenderStateBlock(&m_context, 2, empty);
    EXPECT_TRUE(Sent("SetRenderState").empty());
}

TEST_F(Dx9ShaderTest, BlocksOfTheUpperRenderStatesAndChangedValues) {
    const uint32_t first[] = {1u << 22, 1u << 23, 2, 4};  // cull mode 2, state 55 = 4
    const uint32_t second[] = {1u << 22, 1u << 24, 1, 8};  // cull mode 1, state 56 = 8
    Dx9SetRenderStateBlock(&m_context, 4, first);
    EXPECT_EQ(Sent("SetRenderState"), (Strings{"22, 2", "55, 4"}));
    m_standIn->ClearCalls();
    Dx9SetRenderStateBlock(&m_context, 4, second);
    EXPECT_EQ(Sent("SetRenderState"), (Strings{"55, 1", "22, 1", "56, 8"}));
}

TEST_F(Dx9ShaderTest, DroppingAStateWithoutDefaultLogsItsIndex) {
    const uint32_t zEnable[] = {1u << 7, 0, 1};
    const uint32_t empty[] = {0, 0};
    Dx9SetRenderStateBlock(&m_context, 3, zEnable);
    Logged();
    m_standIn->ClearCalls();
    Dx9SetRenderStateBlock(&m_context, 2, empty);
    EXPECT_TRUE(Sent("SetRenderState").empty());
    EXPECT_EQ(Logged(), (std::vector<std::pair<int, std::u16string>>{{LOG_TYPE_ERROR, u"index 7"}}));
    EXPECT_EQ(RenderState(7), 1u);
}

// A block whose length does not match its masks (material data) is skipped whole.
TEST_F(Dx9ShaderTest, BlocksThatDoNotMatchTheirMasksAreSkipped) {
    const uint32_t render[] = {0x08180000, 0, 5, 6, 1, 0};
    const uint32_t stage[] = {0x6, 4, 2, 9};
    EXPECT_EQ(Dx9SetRenderStateBlock(&m_context, 6, render), render + 6);
    EXPECT_EQ(Dx9SetRenderStateBlock(&m_context, 1, render), render + 1);
    EXPECT_EQ(Dx9SetStageBlock(&m_context, 0, 4, stage), stage + 4);
    EXPECT_EQ(Dx9SetSamplerBlock(&m_context, 0, 2, stage), stage + 2);
    EXPECT_EQ(Dx9SetSamplerBlock(&m_context, 0, 0, stage), stage);
    EXPECT_EQ(Dx9SetSamplerBlock(&m_context, 7, 3, stage), stage + 3) << "no stage beyond the cached seven";
    EXPECT_TRUE(m_standIn->Calls().empty());
    EXPECT_EQ(Logged().size(), 6u);
}

TEST_F(Dx9ShaderTest, StageAndSamplerBlocksReturnToEachStagesDefaults) {
    const uint32_t stageBlock[] = {1u << 1 | 1u << 11 | 1u << 24, 7, 0, 0x100};
    const uint32_t samplerBlock[] = {1u << 5 | 1u << 7, 2, 1};
    const uint32_t empty[] = {0};
    for (uint32_t stage : {0u, 2u}) {
        SCOPED_TRACE(stage);
        Dx9SetStageBlock(&m_context, stage, 4, stageBlock);
        Dx9SetSamplerBlock(&m_context, stage, 3, samplerBlock);
        m_standIn->ClearCalls();
        EXPECT_EQ(Dx9SetStageBlock(&m_context, stage, 1, empty), empty + 1);
        EXPECT_EQ(Dx9SetSamplerBlock(&m_context, stage, 1, empty), empty + 1);
        const std::string s = std::to_string(stage) + ", ";
        const std::string colorOp = stage ? "1" : "4";
        EXPECT_EQ(Sent("SetTextureStageState"), (Strings{s + "1, " + colorOp, s + "11, " + std::to_string(stage),
                                                         s + "24, 0"}));
        EXPECT_EQ(Sent("SetSamplerState"), (Strings{s + "5, 1", s + "7, 0"}));
    }
}

TEST_F(Dx9ShaderTest, OneRenderStateIsSentOnlyWhenItChanges) {
    Dx9SetRenderState(&m_context, 22, 3);
    EXPECT_TRUE(Sent("SetRenderState").empty()) << "cull mode 3 is the default";
    Dx9SetRenderState(&m_context, 22, 2);
    Dx9SetRenderState(&m_context, 22, 2);
    Dx9SetRenderState(&m_context, 22, 3);
    EXPECT_EQ(Sent("SetRenderState"), (Strings{"22, 2", "22, 3"}));
    m_standIn->ClearCalls();
    const uint32_t empty[] = {0, 0};
    Dx9SetRenderStateBlock(&m_context, 2, empty);
    EXPECT_TRUE(Sent("SetRenderState").empty()) << "back at the default, the cache no longer holds it";
    Dx9SetRenderState(&m_context, 7, 1);
    Dx9SetRenderState(&m_context, 7, 1);
    EXPECT_EQ(Sent("SetRenderState"), (Strings{"7, 1"}));
    EXPECT_ASSERT(Dx9SetRenderState(&m_context, 64, 0), "renderState < SHADER_RS_COUNT");
}

TEST_F(Dx9ShaderTest, TheInitialStateSendsEveryDefault) {
    Dx9ShaderInitState(&m_context);
    EXPECT_EQ(Sent("SetRenderState").size(), 11u);
    EXPECT_EQ(Sent("SetSamplerState").size(), 8u * 7);
    EXPECT_EQ(Sent("SetTextureStageState").size(), 8u * 11 + 1) << "stage 0 also its coordinate index";
    for (uint32_t rs = 0; rs < 64; ++rs) {
        if (Dx9DefaultRenderState(rs) != DX9_STATE_NO_DEFAULT) {
            EXPECT_EQ(RenderState(rs), Dx9DefaultRenderState(rs)) << rs;
        }
    }
    EXPECT_EQ(Device().stageStates[0].at(1), 4u);
    EXPECT_EQ(Device().stageStates[7].at(1), 1u);
    EXPECT_EQ(Device().stageStates[0].at(11), 0u);
    EXPECT_EQ(Device().stageStates[3].count(11), 0u);
    EXPECT_EQ(Device().samplerStates[7].at(10), 1u);
    EXPECT_EQ(Sent("SetVertexShaderConstantF"), (Strings{"0, 53"}));
    EXPECT_EQ(Sent("SetPixelShaderConstantF"), (Strings{"0, 8"}));
}

TEST_F(Dx9ShaderTest, DefaultsByStage) {
    struct Case {
        uint32_t stage, state, value;
    };
    const Case cases[] = {
        {0, 1, 4}, {1, 1, 1}, {0, 4, 2}, {6, 4, 1}, {0, 3, 1}, {5, 6, 1}, {0, 11, 0}, {1, 11, 1}, {6, 11, 6},
        {3, 9, 0}, {0, 24, 0}, {0, 12, DX9_STATE_NO_DEFAULT}, {2, 31, DX9_STATE_NO_DEFAULT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dx9DefaultStageState(c.stage, c.state), c.value) << c.stage << ", " << c.state;
    EXPECT_EQ(Dx9DefaultSamplerState(10), 1u);
    EXPECT_EQ(Dx9DefaultSamplerState(3), DX9_STATE_NO_DEFAULT);
    EXPECT_EQ(Dx9DefaultRenderState(25), 8u);
    EXPECT_EQ(Dx9DefaultRenderState(7), DX9_STATE_NO_DEFAULT);
}

TEST_F(Dx9ShaderTest, TheResetStateBlendsTextureTimesDiffuseWithoutPixelShader) {
    Dx9SetRenderState(&m_context, 22, 1);
    m_context.curPixelShader = reinterpret_cast<IDirect3DPixelShader9*>(&m_context);
    m_standIn->ClearCalls();
    Dx9ShaderResetState(&m_context);
    EXPECT_EQ(m_context.curPixelShader, nullptr);
    EXPECT_EQ(Device().pixelShader, nullptr);
    EXPECT_EQ(Sent("SetPixelShader").size(), 1u);
    EXPECT_EQ(RenderState(19), 5u);
    EXPECT_EQ(RenderState(20), 6u);
    EXPECT_EQ(RenderState(27), 1u);
    EXPECT_EQ(RenderState(22), 3u) << "what the block leaves out returns to its default";
    EXPECT_EQ(Device().stageStates[0].at(3), 0u);
    EXPECT_EQ(Device().stageStates[0].at(4), 4u);
}

TEST_F(Dx9ShaderTest, EngineConstantNames) {
    struct Case {
        const char* name;
        uint32_t id;
    };
    const Case cases[] = {
        {"grProjection", 0}, {"grWorld", 3}, {"grWorldViewProj", 5}, {"grLightAmbient", 6},
        {"grLightDirDiffuse0", 7}, {"grLightDirDir7", 22}, {"grLightPtDiffuse3", 26}, {"grLightPtPos7", 38},
        {"grTexTrans0", 39}, {"grCameraPosition", 47}, {"grModelColor", 48}, {"grTime", 49},
        {"grHazeHeight", 51}, {"grBones", 53},
        // Not engine constants: case differences, near names, other prefixes.
        {"grworld", 54}, {"GrWorld", 54}, {"grWORLD", 54}, {"grWorl", 54}, {"grWorldX", 54}, {"grFoo", 54},
        {"grLightDirDiffuse8", 54}, {"matGlow", 54}, {"gr", 54}, {"g", 54}, {"", 54},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dx9EngineConstantId(c.name), c.id) << '"' << c.name << '"';
}

// A material whose binary shader has no usable technique is drawn by its stage shader; the
// validation answers for that.
TEST_F(Dx9ShaderTest, ABinaryShaderWithoutTechniqueGivesWayToTheStageShader) {
    Mat().binary[3] = true;
    Mat().passes[3] = true;
    Mat().binary[4] = true;
    EXPECT_EQ(Dx9ShaderValidate(&m_context, 3), (uint32_t)DDI_RESULT_OK);
    DxShader* shader = Dx9ShaderGet(&m_context, 3);
    EXPECT_EQ(Dx9ShaderEntry(&m_context, 3), shader);
    EXPECT_EQ(shader->GetPassCount(), 1u);
    EXPECT_EQ(Dx9ShaderValidate(&m_context, 4), (uint32_t)DDI_RESULT_UNAVAILABLE) << "no passes either";
    EXPECT_EQ(Dx9ShaderValidate(&m_context, 70), (uint32_t)DDI_RESULT_UNAVAILABLE) << "the table grows";
    const unsigned calls = Mat().passCalls;
    EXPECT_EQ(Dx9ShaderGet(&m_context, 3), shader);
    EXPECT_EQ(Mat().passCalls, calls) << "made once";

    Dx9ShaderFree(&m_context, 3);
    EXPECT_EQ(Dx9ShaderEntry(&m_context, 3), nullptr);
    Dx9ShaderFree(&m_context, 3);
    Dx9ShaderFree(&m_context, 1000);
    EXPECT_EQ(Dx9ShaderValidate(&m_context, 3), (uint32_t)DDI_RESULT_OK);
    EXPECT_GT(Mat().passCalls, calls) << "made again after the free";
}

TEST_F(Dx9ShaderTest, SelectingAPassReportsTheLastOne) {
    Mat().passes[1] = true;
    Dx9ShaderGet(&m_context, 1);
    DxPassSetup setup = {};
    uint32_t last = 7;
    EXPECT_EQ(Dx9ShaderSelectPass(&m_context, 1, 0, &setup, &last), 1u);
    EXPECT_EQ(last, 1u);
    EXPECT_EQ(setup.samplerCount, 1u);

    Dx9ShaderGet(&m_context, 2);  // no passes
    last = 7;
    EXPECT_EQ(Dx9ShaderSelectPass(&m_context, 2, 0, &setup, &last), 0u);
    EXPECT_EQ(last, 7u);
    Dx9ShaderFree(&m_context, 2);
    CTestShader two(&m_context, 2, -1);
    EXPECT_EQ(Dx9ShaderSelectPass(&m_context, 2, 0, &setup, &last), 1u);
    EXPECT_EQ(last, 0u);
    EXPECT_EQ(Dx9ShaderSelectPass(&m_context, 2, 1, &setup, &last), 1u);
    EXPECT_EQ(last, 1u);
}

TEST_F(Dx9ShaderTest, DestroyAllEmptiesTheTableAndTheCache) {
    Mat().passes[1] = true;
    Dx9ShaderGet(&m_context, 1);
    Dx9ShaderGet(&m_context, 9);
    ASSERT_NE(m_context.shaderCache, nullptr);
    Dx9ShaderDestroyAll(&m_context);
    EXPECT_EQ(m_context.shaderCache, nullptr);
    Dx9ShaderInitState(&m_context);
    EXPECT_NE(m_context.shaderCache, nullptr);
    const unsigned calls = Mat().passCalls;
    Dx9ShaderGet(&m_context, 1);
    EXPECT_GT(Mat().passCalls, calls) << "rebuilt on demand";
}

// The generated vertex shader of a stage pass: the light counts, the haze and the material
// flags make its state word; equal words share one shader and one device call.
TEST_F(Dx9ShaderTest, AStagePassGetsAGeneratedVertexShader) {
    Mat().passes[1] = true;
    m_context.hazeOn = 1;
    Dx9ShaderGet(&m_context, 1);
    uint32_t map[DX9_ENGINE_CONSTANTS];
    auto set = [&](uint32_t flags, uint32_t dirs, uint32_t points) {
        EXPECT_TRUE(Dx9ShaderSetVertexShader(&m_context, 1, flags, 0, FVF_XYZ_NORMAL_TEX1, dirs, points, nullptr, 0,
                                             map));
        return m_context.curVertexShader;
    };
    IDirect3DVertexShader9* lit = set(0, 2, 1);
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(Device().vertexShader, lit);
    EXPECT_EQ(Sent("SetFVF"), (Strings{"0x112"}));
    EXPECT_NE(map[7], 0xFFFFFFFFu) << "the first directional light's colour";
    EXPECT_NE(map[8], 0xFFFFFFFFu);
    EXPECT_EQ(map[9], 0xFFFFFFFFu) << "no third directional light";
    m_standIn->ClearCalls();
    EXPECT_EQ(set(0, 2, 1), lit);
    EXPECT_TRUE(Sent("SetVertexShader").empty());
    EXPECT_TRUE(Sent("SetFVF").empty());

    // Eight lights of a kind are drawn as seven, never as none.
    IDirect3DVertexShader9* seven = set(0, 7, 7);
    EXPECT_EQ(set(0, 8, 8), seven);
    EXPECT_NE(set(0, 0, 0), seven);
    // Without haze (material flag 0x100, or none on the device), with height haze and with the
    // 0x800 flag the word differs.
    IDirect3DVertexShader9* unhazed = set(0x100, 2, 1);
    EXPECT_NE(unhazed, lit);
    m_context.hazeOn = 0;
    EXPECT_EQ(set(0, 2, 1), unhazed);
    m_context.hazeOn = 1;
    m_context.hazeHeightOn = 1;
    EXPECT_NE(set(0, 2, 1), lit);
    m_context.hazeHeightOn = 0;
    EXPECT_NE(set(0x800, 2, 1), lit);
}

// Material constants of a data vertex shader are loaded at once: the item's own record, else
// the device's constant, else nothing; registers 0-52 through the shadow.
TEST_F(Dx9ShaderTest, MaterialConstantsOfADataVertexShaderAreLoaded) {
    Mat().constants = {{"matGlow", 0}, {"matTint", 1}, {"matNone", 2}};
    Mat().deviceConstants = {{9, 9, 9, 9}, {1, 2, 3, 4}};
    const std::vector<std::string> names = {"matGlow", "grWorld", "matTint", "matNone"};
    const char* const pointers[] = {names[0].c_str(), names[1].c_str(), names[2].c_str(), names[3].c_str()};
    const uint32_t words[] = {60 | 1 << 16, 0 | 4 << 16, 10 | 1 << 16, 11 | 1 << 16};
    const uint32_t tokens[] = {VS_1_1, END};
    GrShaderEntry entry = {2, tokens, 4, words, pointers};
    uint32_t dataId = Dx9ShaderCacheAdd(m_context.shaderCache, &entry);

    Dx9ShaderGet(&m_context, 5);
    Dx9ShaderFree(&m_context, 5);
    CTestShader shader(&m_context, 5, (int32_t)dataId);
    const DdiSubmodelConstant constants[] = {{0, {0.5f, 0.25f, 0, 1}}, {4, {7, 7, 7, 7}}};
    uint32_t map[DX9_ENGINE_CONSTANTS];
    m_standIn->ClearCalls();
    ASSERT_TRUE(Dx9ShaderSetVertexShader(&m_context, 5, 0, 0, 0x2, 0, 0, constants, 2, map));
    EXPECT_EQ(map[3], 0u | 4u << 16);
    EXPECT_EQ(std::count(map, map + DX9_ENGINE_CONSTANTS, 0xFFFFFFFFu), (long)DX9_ENGINE_CONSTANTS - 1);
    EXPECT_EQ(Sent("SetVertexShaderConstantF"), (Strings{"60, 1", "10, 1"})) << "by rising constant id";
    const std::vector<float>& regs = Device().vertexConstants;
    ASSERT_GE(regs.size(), 61u * 4);
    EXPECT_EQ(std::vector<float>(regs.begin() + 40, regs.begin() + 44), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<float>(regs.begin() + 240, regs.begin() + 244), (std::vector<float>{0.5f, 0.25f, 0, 1}));

    m_standIn->ClearCalls();
    ASSERT_TRUE(Dx9ShaderSetVertexShader(&m_context, 5, 0, 0, 0x2, 0, 0, constants, 2, map));
    EXPECT_EQ(Sent("SetVertexShaderConstantF"), (Strings{"60, 1"})) << "register 10 is shadowed";
    Dx9ShaderCacheRelease(m_context.shaderCache, dataId);
}

// A pass whose vertex shader cannot be had on this device is reported, not drawn.
TEST_F(Dx9ShaderTest, APassWithoutVertexShaderIsNotDrawn) {
    Mat().passes[1] = true;
    Dx9ShaderGet(&m_context, 1);
    m_standIn->SetShaderTokenLimit(2);
    uint32_t map[DX9_ENGINE_CONSTANTS];
    EXPECT_FALSE(Dx9ShaderSetVertexShader(&m_context, 1, 0, 0, FVF_XYZ_NORMAL_TEX1, 1, 0, nullptr, 0, map));
    EXPECT_EQ(m_context.curVertexShader, nullptr);
    EXPECT_TRUE(Sent("SetVertexShader").empty());
}

TEST_F(Dx9ShaderTest, MisuseStops) {
    uint32_t map[DX9_ENGINE_CONSTANTS];
    EXPECT_ASSERT(Dx9ShaderSetVertexShader(&m_context, 0, 0, 0, 0x2, 0, 0, nullptr, 0, map),
                  "shaderId < context->shaderArray.Count()");
    Dx9ShaderGet(&m_context, 1);
    Dx9ShaderFree(&m_context, 1);
    EXPECT_ASSERT(Dx9ShaderSetVertexShader(&m_context, 1, 0, 0, 0x2, 0, 0, nullptr, 0, map), "shader");
    DxPassSetup setup;
    uint32_t last;
    EXPECT_ASSERT(Dx9ShaderSelectPass(&m_context, 1, 0, &setup, &last), "shader");
}
