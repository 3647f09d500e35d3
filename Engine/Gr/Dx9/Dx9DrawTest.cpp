#include "Engine/Gr/Dx9/Dx9Draw.h"

#include "Base/Os/Linux/OsInput.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/Dx9/Dx9Buffer.h"
#include "Engine/Gr/Dx9/Dx9Decl.h"
#include "Engine/Gr/Dx9/Dx9Shader.h"
#include "Engine/Gr/Dx9/Dx9ShaderCache.h"
#include "Engine/Gr/Dx9/Dx9Texture.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrShaderEntry.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/TestDx9Context.h"
#include "Tests/Support/TestSupport.h"

#include <SDL2/SDL.h>
#include <stdlib.h>

#include <map>
#include <math.h>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

constexpr uint32_t VS_1_1 = 0xFFFE0101, END = 0x0000FFFF;
// Five vertex formats without a diffuse colour but the third.
constexpr uint32_t F1 = GR_FVF_POSITION;
constexpr uint32_t F2 = GR_FVF_POSITION | GR_FVF_NORMAL;
constexpr uint32_t F3 = GR_FVF_POSITION | GR_FVF_DIFFUSE;
constexpr uint32_t F4 = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);
constexpr uint32_t F5 = GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(1);

// What the services of the material, model and frustum answer in a test.
struct DrawWorld {
    std::vector<uint32_t> layerTextures = {100, 101};
    std::vector<GrVec4> deviceConstants;
    std::map<std::string, uint32_t> constants;  // material constant ids by name
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float eye[3] = {0, 0, 0};
    std::vector<float> bumpValues;     // four per coordinate
    std::vector<float> textureMatrices;  // sixteen per coordinate
    unsigned frustumCalls = 0;
};

DrawWorld& Dw() {
    static DrawWorld s_world;
    return s_world;
}

uint32_t PassData(uint32_t, uint32_t pass, uint32_t* stageCounts, GrStageRecord* records, uint32_t* shaderFlags,
                  uint32_t* targets, uint32_t* lastPass) {
    stageCounts[pass] = 2;
    records[0] = {GR_STAGE_ARG_TEXTURE, GR_TEXOP_LOAD, GR_TEXOP_FIRST_EFFECT, 0, 0, 0, -1, -1, -1};
    records[1] = {0, 0, GR_TEXOPS, 0, -1, GR_STAGE_NO_UV_SET, -1, -1, -1};
    *shaderFlags = GR_SHADER_CULL_DEFAULT;
    *targets = 0;
    *lastPass = 1;
    return 1;
}

// A shader object whose passes the test describes; it records the passes begun.
class CDrawShader : public DxShader {
public:
    CDrawShader(Dx9Context* context, uint32_t shaderId, uint32_t passes, int32_t vertexShaderId,
                std::vector<uint32_t>* log)
        : DxShader(context), m_shaderId(shaderId), m_passes(passes), m_vertexShaderId(vertexShaderId), m_log(log) {
        Dx9ShaderEntry(context, shaderId) = this;
    }
    ~CDrawShader() override { Dx9ShaderEntry(m_context, m_shaderId) = nullptr; }
    uint32_t BeginPass(uint32_t passIndex, DxPassSetup* out) override {
        if (passIndex >= m_passes || passIndex == m_failingPass)
            return 0;
        m_log->push_back(m_shaderId * 100 + passIndex);
        *out = {m_bindings.data(), (uint32_t)m_bindings.size(), (uint32_t)m_layers.size(), m_layers.data(),
                (uint32_t)m_coords.size(), m_coords.data(), m_transforms.data(), m_passFlags};
        return 1;
    }
    uint32_t GetPassCount() const override { return m_passes; }
    void GetPassInfo(uint32_t, DxPassInfo* out) const override {
        *out = {m_vertexShaderId, 0, (uint32_t)m_coords.size(), m_coords.data()};
    }
    bool IsValid() const override { return true; }

    uint32_t m_shaderId;
    uint32_t m_passes;
    int32_t m_vertexShaderId;
    std::vector<uint32_t>* m_log;
    std::vector<DxShaderBinding> m_bindings;
    std::vector<uint32_t> m_layers;
    std::vector<uint32_t> m_coords;
    std::vector<uint32_t> m_transforms;
    uint32_t m_passFlags = 0;
    uint32_t m_failingPass = 0xFFFFFFFF;  // BeginPass refuses it
};

// A batch record with its items, as the front end writes it.
class BatchWriter {
public:
    explicit BatchWriter(uint32_t ambient = 0) {
        DdiCmdDrawBatch hdr = {{sizeof(DdiCmdDrawBatch), DDI_CMD_DRAW_BATCH}, ambient, 0};
        Put(hdr);
    }
    void Shader(uint32_t shaderId, uint32_t flags) {
        Put(DdiCmdBatchShader{{sizeof(DdiCmdBatchShader), DDI_CMD_BATCH_SHADER}, shaderId, flags});
    }
    void Material(uint32_t materialId, float distance = 1.0f) {
        Put(DdiCmdBatchMaterial{{sizeof(DdiCmdBatchMaterial), DDI_CMD_BATCH_MATERIAL}, materialId, distance});
    }
    void Geoset(const DdiCmdBatchSubmodel& item) {
        DdiCmdBatchSubmodel copy = item;
        copy.hdr = {sizeof(DdiCmdBatchSubmodel), DDI_CMD_BATCH_GEOSET_SUBMODEL};
        Put(copy);
    }
    const void* Record() {
        uint32_t bytes = (uint32_t)m_bytes.size();
        memcpy(m_bytes.data() + offsetof(DdiCmdDrawBatch, batchBytes), &bytes, 4);
        return m_bytes.data();
    }

private:
    template <class T>
    void Put(const T& value) {
        size_t at = m_bytes.size();
        m_bytes.resize(at + sizeof(T));
        memcpy(m_bytes.data() + at, &value, sizeof(T));
    }
    std::vector<uint8_t> m_bytes;
};

class Dx9DrawTest : public Dx9TestContext {
protected:
    void SetUp() override {
        Dx9TestContext::SetUp();
        Dw() = DrawWorld();
        IGrDdiServices services = Dx9Services();
        services.shaderIsBinary = [](uint32_t) -> uint32_t { return 0; };
        services.shaderGetPassData = PassData;
        services.deviceGetMetric = [](uint32_t, uint32_t, uint32_t*) { return false; };
        services.materialConstantRegister = [](const char* name, uint32_t) {
            auto [it, added] = Dw().constants.emplace(name, (uint32_t)Dw().constants.size());
            return it->second;
        };
        services.deviceGetConstants = [](uint32_t, uint32_t* count, const GrVec4** values) {
            *count = (uint32_t)Dw().deviceConstants.size();
            *values = Dw().deviceConstants.data();
        };
        services.materialGetTextures = [](uint32_t, uint32_t* count, const uint32_t** ids) -> const uint32_t* {
            *count = (uint32_t)Dw().layerTextures.size();
            *ids = Dw().layerTextures.data();
            return *ids;
        };
        services.frustumGetData = [](uint32_t, float* view, float* proj, float* eye) {
            ++Dw().frustumCalls;
            memcpy(view, Dw().view, 64);
            memcpy(proj, Dw().proj, 64);
            memcpy(eye, Dw().eye, 12);
        };
        services.modelGetBumpMatrices = [](uint32_t, uint32_t, const int32_t*, const float** out) {
            *out = Dw().bumpValues.data();
        };
        services.modelGetTextureMatrices = [](uint32_t, uint32_t, const int32_t*, const uint32_t*, const float** out) {
            *out = Dw().textureMatrices.data();
        };
        Dx9EntrySetServices(&services);
        World().textures[100] = Dx9TestTexture();
        World().textures[101] = Dx9TestTexture();
        m_context.adapter.textureStages = 4;
        Dx9ShaderInitState(&m_context);
        Dx9DrawStateInit(&m_context);
        m_log = LogQueueCreate(0);

        m_model = new CGrModel;
        m_model->IncRef();
        GrMatrix identity;
        GrMatrixSetIdentity(&identity);
        SetModelMatrices({identity});
        m_standIn->ClearCalls();
    }
    void TearDown() override {
        LogQueueDestroy(m_log);
        m_shaders.clear();
        for (uint32_t id : m_dataIds)
            Dx9ShaderCacheRelease(m_context.shaderCache, id);
        Dx9ShaderDestroyAll(&m_context);
        Dx9UnbindTextures(&m_context);
        Dx9ReleaseTextures(&m_context, true);
        Dx9BufferDestroyAll(&m_context);
        Dx9VertexDeclCacheDestroy(&m_context);
        m_model->DecRef();
        IGrIdShutdown();
        Dx9TestContext::TearDown();
    }

    void SetModelMatrices(std::vector<GrMatrix> matrices) {
        m_model->m_combinedOffset.SetCount(0);
        m_model->m_combinedOffset.Add(0);
        m_model->m_combinedOffset.Add((uint32_t)matrices.size());
        m_model->m_combinedTransform.SetCount(0);
        if (!matrices.empty())
            m_model->m_combinedTransform.Add(matrices.data(), (unsigned)matrices.size());
    }
    // A geoset of count vertices and one triangle: its draw names count as its vertex count.
    void AddGeoset(uint32_t id, uint32_t fvf, uint32_t count) {
        Dx9TestGeoset g;
        g.fvf = fvf;
        g.vertexCount = count;
        g.vertices.assign((size_t)GrFvfGetVertexSize(fvf) * count, 0);
        g.indices = {0, 1, 2};
        g.drawnVertexCount = count;
        World().geosets[id] = std::move(g);
    }
    // A vertex shader of the cache with the given constants.
    int32_t VertexShader(const std::vector<std::pair<std::string, uint32_t>>& constants) {
        m_names.emplace_back();
        m_words.emplace_back();
        m_pointers.emplace_back();
        for (const auto& [name, word] : constants) {
            m_names.back().push_back(name);
            m_words.back().push_back(word);
        }
        for (const std::string& name : m_names.back())
            m_pointers.back().push_back(name.c_str());
        static const uint32_t s_tokens[] = {VS_1_1, END};
        GrShaderEntry entry = {2, s_tokens, (uint32_t)constants.size(), m_words.back().data(),
                               m_pointers.back().data()};
        uint32_t id = Dx9ShaderCacheAdd(m_context.shaderCache, &entry);
        m_dataIds.push_back(id);
        return (int32_t)id;
    }
    CDrawShader* Shader(uint32_t shaderId, uint32_t passes, int32_t vertexShaderId) {
        Dx9ShaderGet(&m_context, shaderId);
        Dx9ShaderFree(&m_context, shaderId);
        m_shaders.push_back(std::make_unique<CDrawShader>(&m_context, shaderId, passes, vertexShaderId, &m_passes));
        return m_shaders.back().get();
    }
    DdiCmdBatchSubmodel Item(uint32_t geoset, uint32_t sequence = 1) const {
        DdiCmdBatchSubmodel item = {};
        item.modelId = m_model->m_id;
        item.geometryId = geoset;
        item.frustumId = 3;
        item.color = 0xFF336699;
        item.sequence = sequence;
        return item;
    }
    uint32_t Draw(BatchWriter& batch) { return Dx9DrawBatch(&m_context, batch.Record()); }

    // The vertex counts of the draws, in order: which geoset each one drew.
    std::vector<uint32_t> Drawn() const {
        std::vector<uint32_t> out;
        for (const D3d9StandInCall& call : m_standIn->Calls()) {
            if (call.method != "DrawIndexedPrimitive")
                continue;
            unsigned type, min, count, start, prims;
            int base;
            sscanf(call.args.c_str(), "%u, %d, %u, %u, %u, %u", &type, &base, &min, &count, &start, &prims);
            out.push_back(count);
        }
        return out;
    }
    std::vector<std::string> Sent(const char* method) const {
        std::vector<std::string> args;
        for (const D3d9StandInCall& call : m_standIn->Calls())
            if (call.method == method)
                args.push_back(call.args);
        return args;
    }
    // Draws and the render states of interest, in order.
    std::vector<std::string> DrawsAndStates(std::vector<uint32_t> states) const {
        std::vector<std::string> out;
        for (const D3d9StandInCall& call : m_standIn->Calls()) {
            if (call.method == "DrawIndexedPrimitive") {
                out.push_back("draw");
            } else if (call.method == "SetRenderState") {
                uint32_t state = (uint32_t)strtoul(call.args.c_str(), nullptr, 10);
                if (std::find(states.begin(), states.end(), state) != states.end())
                    out.push_back(call.args);
            }
        }
        return out;
    }
    const D3d9StandInDeviceState& Device() const { return m_standIn->DeviceState(0); }
    // A render state as the device holds it, def when it was never set.
    uint32_t Rs(uint32_t state, uint32_t def) const {
        auto it = Device().renderStates.find(state);
        return it == Device().renderStates.end() ? def : it->second;
    }
    std::vector<float> VsRegister(uint32_t r) const {
        const std::vector<float>& v = Device().vertexConstants;
        return std::vector<float>(v.begin() + 4 * r, v.begin() + 4 * r + 4);
    }
    std::vector<float> PsRegister(uint32_t r) const {
        const std::vector<float>& v = Device().pixelConstants;
        return std::vector<float>(v.begin() + 4 * r, v.begin() + 4 * r + 4);
    }
    std::vector<std::u16string> Logged() {
        std::vector<std::u16string> lines;
        int severity;
        while (const char16_t* text = LogQueueRead(m_log, &severity))
            lines.push_back(text);
        return lines;
    }

    CGrModel* m_model = nullptr;
    LogQueue* m_log = nullptr;
    std::vector<uint32_t> m_passes;  // shader id * 100 + pass, as begun
    std::vector<std::unique_ptr<CDrawShader>> m_shaders;
    std::vector<uint32_t> m_dataIds;
    std::vector<std::vector<std::string>> m_names;
    std::vector<std::vector<uint32_t>> m_words;
    std::vector<std::vector<const char*>> m_pointers;
};

uint32_t Word(uint32_t reg, uint32_t count = 1) {
    return reg | count << 16;
}

TEST_F(Dx9DrawTest, ALostDeviceGivesTwoAndOneToRestoreThree) {
    AddGeoset(40, F1, 3);
    Shader(1, 1, VertexShader({}));
    BatchWriter batch;
    batch.Shader(1, 0);
    batch.Geoset(Item(40));
    m_context.inScene = 1;
    m_context.devLost = 1;
    EXPECT_EQ(Draw(batch), DDI_RESULT_DEVICE_LOST);
    m_context.devLost = 0;
    m_context.needsRestore = 1;
    EXPECT_EQ(Draw(batch), DDI_RESULT_SKIPPED);
    EXPECT_EQ(m_standIn->CallCount("DrawIndexedPrimitive"), 0u);
    m_context.needsRestore = 0;
    m_context.inScene = 0;
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    EXPECT_EQ(Drawn(), std::vector<uint32_t>{3});
    // An internal error of the driver asks for a restore and ends the walk.
    m_standIn->ClearCalls();
    m_standIn->Fail("DrawIndexedPrimitive", 1, D3DERR_DRIVERINTERNALERROR);
    BatchWriter two;
    two.Shader(1, 0);
    two.Geoset(Item(40));
    two.Geoset(Item(40));
    EXPECT_EQ(Draw(two), DDI_RESULT_SKIPPED);
    EXPECT_EQ(m_context.needsRestore, 1u);
    EXPECT_EQ(m_standIn->CallCount("DrawIndexedPrimitive"), 1u);
}

TEST_F(Dx9DrawTest, AnEmptyBatchOpensTheSceneAndDrawsNothing) {
    BatchWriter batch(0xFF102030);
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    EXPECT_EQ(m_context.inScene, 1u);
    EXPECT_EQ(Device().renderStates.at(139), 0xFF102030u);
    m_standIn->ClearCalls();
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    EXPECT_TRUE(Sent("SetRenderState").empty()) << "the ambient colour is cached";
}

// Within a run of equal sequence numbers, the first three vertex formats are drawn in chains
// of their own in order of first appearance, all others together last; runs keep their order.
TEST_F(Dx9DrawTest, EntriesAreChainedByVertexFormatWithinARun) {
    struct Case {
        const char* name;
        std::vector<uint32_t> formats;
        std::vector<uint32_t> sequences;
        std::vector<uint32_t> order;  // by stream position
    };
    const Case cases[] = {
        {"A, B, C of f1, f2, f1 in one run", {F1, F2, F1}, {1, 1, 1}, {0, 2, 1}},
        {"each in its own run", {F1, F2, F1}, {1, 2, 3}, {0, 1, 2}},
        {"five formats", {F4, F1, F2, F3, F5, F1, F4}, {1, 1, 1, 1, 1, 1, 1}, {0, 6, 1, 5, 2, 3, 4}},
        {"two runs", {F1, F2, F1, F2, F1}, {1, 1, 1, 2, 2}, {0, 2, 1, 3, 4}},
    };
    Shader(1, 1, VertexShader({}));
    for (const Case& c : cases) {
        BatchWriter batch;
        batch.Shader(1, 0);
        for (size_t i = 0; i < c.formats.size(); ++i) {
            AddGeoset(40 + (uint32_t)i, c.formats[i], 3 + (uint32_t)i);
            batch.Geoset(Item(40 + (uint32_t)i, c.sequences[i]));
        }
        m_standIn->ClearCalls();
        EXPECT_EQ(Draw(batch), DDI_RESULT_OK) << c.name;
        std::vector<uint32_t> expected;
        for (uint32_t i : c.order)
            expected.push_back(3 + i);
        EXPECT_EQ(Drawn(), expected) << c.name;
        Dx9BufferDestroyAll(&m_context);
    }
}

// A run is replayed pass by pass; later passes test depth for equality and, for wireframe
// shaders, are pulled towards the eye.
TEST_F(Dx9DrawTest, TwoPassesOverThreeEntries) {
    for (uint32_t i = 0; i < 3; ++i)
        AddGeoset(40 + i, F1, 3 + i);
    Shader(1, 2, VertexShader({}));
    BatchWriter batch;
    batch.Shader(1, GR_SHADER_WIREFRAME);
    for (uint32_t i = 0; i < 3; ++i)
        batch.Geoset(Item(40 + i));
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    EXPECT_EQ(Drawn(), (std::vector<uint32_t>{3, 4, 5, 3, 4, 5}));
    EXPECT_EQ(m_passes, (std::vector<uint32_t>{100, 101}));
    float bias = -1.0f / 65535.0f;
    uint32_t bits;
    memcpy(&bits, &bias, 4);
    EXPECT_EQ(DrawsAndStates({23, 195}),
              (Strings{"draw", "draw", "draw", "23, 3", "195, " + std::to_string(bits), "draw", "draw", "draw"}));
    EXPECT_EQ(Rs(23, 4), 3u);

    // Without the wireframe flag the bias stays 0; pass flag 0x10 keeps less-or-equal.
    m_standIn->ClearCalls();
    m_passes.clear();
    m_shaders.back()->m_passFlags = 0x10;
    BatchWriter plain;
    plain.Shader(1, 0);
    plain.Geoset(Item(40));
    EXPECT_EQ(Draw(plain), DDI_RESULT_OK);
    EXPECT_EQ(DrawsAndStates({23, 195}), (Strings{"23, 4", "195, 0", "draw", "draw"}));
}

TEST_F(Dx9DrawTest, AShaderWithoutPassesDrawsNoneOfItsEntries) {
    AddGeoset(40, F1, 3);
    AddGeoset(41, F1, 4);
    Shader(1, 0, VertexShader({}));
    Shader(2, 1, VertexShader({}));
    BatchWriter batch;
    batch.Shader(1, 0);
    batch.Geoset(Item(40));
    batch.Geoset(Item(40));
    batch.Shader(2, 0);
    batch.Geoset(Item(41));
    batch.Shader(1, 0);
    batch.Geoset(Item(40));
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    EXPECT_EQ(Drawn(), std::vector<uint32_t>{4});
    EXPECT_EQ(m_passes, std::vector<uint32_t>{200});

    // A later pass that cannot be applied ends its run without drawing the run again.
    CDrawShader* two = Shader(3, 2, VertexShader({}));
    two->m_failingPass = 1;
    m_standIn->ClearCalls();
    m_passes.clear();
    BatchWriter failing;
    failing.Shader(3, 0);
    failing.Geoset(Item(40));
    failing.Geoset(Item(41));
    failing.Shader(2, 0);
    failing.Geoset(Item(41));
    EXPECT_EQ(Draw(failing), DDI_RESULT_OK);
    EXPECT_EQ(Drawn(), (std::vector<uint32_t>{3, 4, 4}));
    EXPECT_EQ(m_passes, (std::vector<uint32_t>{300, 200}));
}

// A pass whose vertex shader the device refuses is left undrawn; the others still draw.
TEST_F(Dx9DrawTest, APassWithoutVertexShaderIsNotDrawn) {
    AddGeoset(40, F1, 3);
    AddGeoset(41, F1, 4);
    Shader(1, 1, VertexShader({}));
    BatchWriter batch;
    batch.Shader(1, 0);
    batch.Geoset(Item(40));
    m_standIn->Fail("CreateVertexShader", 1, D3DERR_INVALIDCALL);
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_FALSE(Logged().empty());
}

// Lights of the item's mask are taken from the highest slot down, at most seven of a kind
// (the shader's state word counts each kind in three bits); every one adds to the ambient sum.
TEST_F(Dx9DrawTest, LightsFromTheHighestSlotAtMostSevenOfAKind) {
    // Slots 14-31: even ones directional, odd ones omni.
    float sum[3] = {0, 0, 0};
    uint32_t mask = 0;
    for (uint32_t s = 14; s < 32; ++s) {
        Dx9LightSlot& light = m_context.lightSlots[s];
        light.type = s & 1;
        light.vector[0] = (float)s;
        light.vector[1] = 1;
        light.vector[2] = 2;
        light.color[0] = 0.01f * (float)s;
        light.color[3] = 0;
        light.color2[0] = 0.001f * (float)s;
        light.color2[1] = 0.5f;
        light.color2[2] = 0.25f;
        light.rangeReciprocal = 32.0f / (10.0f * (float)s);
        light.range = 10.0f * (float)s;
        mask |= 1u << s;
        for (uint32_t c = 0; c < 3; ++c)
            sum[c] += light.color2[c];
    }
    AddGeoset(40, F2, 3);
    CDrawShader* shader = Shader(1, 1,
                                 VertexShader({{"grLightAmbient", Word(10)},
                                               {"grLightDirDir0", Word(11)},
                                               {"grLightDirDir6", Word(12)},
                                               {"grLightDirDir7", Word(13)},
                                               {"grLightDirDiffuse0", Word(14)},
                                               {"grLightPtPos0", Word(15)},
                                               {"grLightPtPos6", Word(16)},
                                               {"grLightPtPos7", Word(17)},
                                               {"grLightPtDiffuse0", Word(18)}}));
    shader->m_bindings = {{6, Word(1)}};
    BatchWriter batch;
    batch.Shader(1, GR_SHADER_USES_DIFFUSE);
    DdiCmdBatchSubmodel item = Item(40);
    item.lightMask = mask;
    batch.Geoset(item);
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    EXPECT_EQ(m_context.drawState.dirCount, 7u);
    EXPECT_EQ(m_context.drawState.pointCount, 7u);
    for (uint32_t c = 0; c < 3; ++c)
        EXPECT_NEAR(VsRegister(10)[c], sum[c], 1e-5) << c;
    EXPECT_EQ(VsRegister(11), (std::vector<float>{30, 1, 2, 0}));
    EXPECT_EQ(VsRegister(12), (std::vector<float>{18, 1, 2, 0}));
    EXPECT_EQ(VsRegister(13), (std::vector<float>{0, 0, 0, 0})) << "no eighth light";
    EXPECT_FLOAT_EQ(VsRegister(14)[0], 0.30f);
    EXPECT_EQ(VsRegister(15)[0], 31.0f);
    EXPECT_FLOAT_EQ(VsRegister(15)[3], 310.0f / 32.0f) << "range / 32";
    EXPECT_EQ(VsRegister(16)[0], 19.0f);
    EXPECT_EQ(VsRegister(17), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(VsRegister(18)[3], 310.0f) << "the range";
    EXPECT_EQ(PsRegister(1), VsRegister(10));

    // Material flag 0x1000 takes no directional light; their colours still add up.
    m_standIn->ClearCalls();
    item.materialFlags = 0x1000;
    BatchWriter noDir;
    noDir.Shader(1, GR_SHADER_USES_DIFFUSE);
    noDir.Geoset(item);
    EXPECT_EQ(Draw(noDir), DDI_RESULT_OK);
    EXPECT_EQ(m_context.drawState.dirCount, 0u);
    EXPECT_EQ(m_context.drawState.pointCount, 7u);
    EXPECT_EQ(VsRegister(11), (std::vector<float>{0, 0, 0, 0})) << "no directional light loads zero";
    EXPECT_EQ(VsRegister(14), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_NEAR(VsRegister(10)[1], sum[1], 1e-5);

    // An unlit item keeps no lists; the pixel shader's ambient repeats the last lit sum.
    item.materialFlags = 0;
    item.lightMask = 0;
    const float other[4] = {9, 9, 9, 9};
    Dx9SetPixelConstant(&m_context, 1, other);
    BatchWriter unlit;
    unlit.Shader(1, 0);
    unlit.Geoset(item);
    EXPECT_EQ(Draw(unlit), DDI_RESULT_OK);
    EXPECT_NEAR(PsRegister(1)[1], sum[1], 1e-5);
}

TEST_F(Dx9DrawTest, ADiffuseColourInTheVerticesMeansNoLights) {
    m_context.lightSlots[3] = {0, {1, 0, 0}, {1, 1, 1, 0}, {0.5f, 0.5f, 0.5f, 0}, 1, 32};
    AddGeoset(40, F3, 3);
    Shader(1, 1, VertexShader({{"grLightAmbient", Word(10)}}));
    BatchWriter batch;
    batch.Shader(1, GR_SHADER_USES_DIFFUSE);
    DdiCmdBatchSubmodel item = Item(40);
    item.lightMask = 1u << 3;
    batch.Geoset(item);
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    EXPECT_EQ(Drawn().size(), 1u);
    EXPECT_EQ(VsRegister(10), (std::vector<float>{0, 0, 0, 0}));
}

// Material constants of a pixel shader: the item's, else the device's, else zero.
TEST_F(Dx9DrawTest, MaterialConstantsOfThePixelShader) {
    Dw().deviceConstants = {{9, 9, 9, 9}, {1, 2, 3, 4}};
    AddGeoset(40, F1, 3);
    CDrawShader* shader = Shader(1, 1, VertexShader({}));
    shader->m_bindings = {{54 + 1, Word(2)}, {54 + 4, Word(3)}, {54 + 5, Word(4)}, {48, Word(5)}, {50, Word(6)}};
    const float before[4] = {5, 5, 5, 5};
    for (uint32_t r = 2; r < 7; ++r)
        Dx9SetPixelConstant(&m_context, r, before);
    const DdiSubmodelConstant constants[] = {{0, {8, 8, 8, 8}}, {4, {0.5f, 0.25f, 0, 1}}};
    m_context.hazeColor[0] = 0.125f;
    BatchWriter batch;
    batch.Shader(1, 0);
    DdiCmdBatchSubmodel item = Item(40);
    item.constants = constants;
    item.constantCount = 2;
    batch.Geoset(item);
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    EXPECT_EQ(PsRegister(2), (std::vector<float>{1, 2, 3, 4})) << "the device's";
    EXPECT_EQ(PsRegister(3), (std::vector<float>{0.5f, 0.25f, 0, 1})) << "the item's";
    EXPECT_EQ(PsRegister(4), (std::vector<float>{0, 0, 0, 0})) << "set by neither";
    const float color[4] = {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1.0f};
    for (uint32_t c = 0; c < 4; ++c)
        EXPECT_FLOAT_EQ(PsRegister(5)[c], color[c]) << "the submodel colour, red first";
    EXPECT_EQ(PsRegister(6)[0], 0.125f);
}

// A run from register 52 loads all its registers and shadows only 52.
TEST_F(Dx9DrawTest, ARunAtRegister52ShadowsOnlyItsFirst) {
    const float values[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Dx9SetVertexConstantRun(&m_context, Word(52, 3), values);
    EXPECT_EQ(VsRegister(52), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(VsRegister(54), (std::vector<float>{9, 10, 11, 12}));
    m_standIn->ClearCalls();
    Dx9SetVertexConstantRun(&m_context, Word(52, 3), values);
    EXPECT_EQ(Sent("SetVertexShaderConstantF"), Strings{"53, 2"});
    m_standIn->ClearCalls();
    Dx9SetVertexConstantRun(&m_context, Word(52, 0), values);
    Dx9SetVertexConstant(&m_context, Word(52), values);
    EXPECT_TRUE(Sent("SetVertexShaderConstantF").empty());
}

// The transforms of the frustum and the submodel's first part matrix, transposed.
TEST_F(Dx9DrawTest, TransformConstants) {
    GrMatrix world;
    GrMatrixSetIdentity(&world);
    world.m[0][3] = 5;  // translation x
    world.m[1][3] = 6;
    world.m[2][3] = 7;
    SetModelMatrices({world, world});
    Dw().proj[0] = 2;
    Dw().view[13] = 3;  // view translation y, row-vector order
    Dw().eye[0] = 9;
    AddGeoset(40, F1, 3);
    Shader(1, 1,
           VertexShader({{"grWorld", Word(0, 4)},
                         {"grWorldViewProj", Word(4, 4)},
                         {"grCameraPosition", Word(8)},
                         {"grProjection", Word(9, 4)},
                         {"grBones", Word(60, 6)}}));
    BatchWriter batch;
    batch.Shader(1, 0);
    batch.Geoset(Item(40));
    batch.Geoset(Item(40));
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    EXPECT_EQ(Dw().frustumCalls, 1u) << "one frustum, fetched once";
    EXPECT_EQ(VsRegister(0), (std::vector<float>{1, 0, 0, 5}));
    EXPECT_EQ(VsRegister(2), (std::vector<float>{0, 0, 1, 7}));
    // World x view x projection: x scaled by 2, y moved by 3.
    EXPECT_EQ(VsRegister(4), (std::vector<float>{2, 0, 0, 10}));
    EXPECT_EQ(VsRegister(5), (std::vector<float>{0, 1, 0, 9}));
    EXPECT_EQ(VsRegister(8), (std::vector<float>{9, 0, 0, 1}));
    EXPECT_EQ(VsRegister(9), (std::vector<float>{2, 0, 0, 0}));
    EXPECT_EQ(VsRegister(60), (std::vector<float>{1, 0, 0, 5})) << "the bone palette";
    EXPECT_EQ(VsRegister(63), (std::vector<float>{1, 0, 0, 5}));
}

// A user clip plane: through the projection's third column where the adapter clips that way
// (every adapter does), else as device planes, set again only when the frustum changes.
TEST_F(Dx9DrawTest, ClipPlanesObliqueOrOnTheDevice) {
    Dw().proj[0] = 2;
    AddGeoset(40, F1, 3);
    Shader(1, 1, VertexShader({{"grProjection", Word(0, 4)}}));
    m_context.clipPlaneCount = m_context.clipPlaneStored = 1;
    const float plane[4] = {0.5f, 0.25f, 1, 3};
    memcpy(m_context.clipPlaneList[0], plane, sizeof(plane));
    m_context.adapter.compatFlags = 0x1;
    BatchWriter batch;
    batch.Shader(1, 0);
    batch.Geoset(Item(40));
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    // P x C, C the identity whose third column is the plane through (V x P)^-T: (0.25, 0.25,
    // 1, 3); the x scale of P doubles its first element again.
    EXPECT_EQ(VsRegister(0), (std::vector<float>{2, 0, 0, 0}));
    EXPECT_EQ(VsRegister(2), (std::vector<float>{0.5f, 0.25f, 1, 3}));
    EXPECT_TRUE(Sent("SetClipPlane").empty());

    m_context.adapter.compatFlags = 0;
    m_standIn->ClearCalls();
    BatchWriter two;
    two.Shader(1, 0);
    two.Geoset(Item(40));
    DdiCmdBatchSubmodel other = Item(40);
    other.frustumId = 4;
    two.Geoset(Item(40));
    two.Geoset(other);
    EXPECT_EQ(Draw(two), DDI_RESULT_OK);
    EXPECT_EQ(Sent("SetClipPlane").size(), 2u) << "once for each frustum";
    EXPECT_EQ(m_context.clipFrustumId, 4u);
    EXPECT_EQ(VsRegister(2), (std::vector<float>{0, 0, 1, 0})) << "the projection as it is";

    m_context.adapter.compatFlags = 0x1;
    m_context.clipPlaneCount = 2;
    EXPECT_ASSERT(Draw(batch), "context->clipPlanes == 1");
    m_context.clipPlaneCount = 0;
}

// Model data with no part matrices for a submodel leaves it undrawn (logged), not stopped.
TEST_F(Dx9DrawTest, ASubmodelWithoutPartMatricesIsNotDrawn) {
    SetModelMatrices({});
    AddGeoset(40, F1, 3);
    Shader(1, 1, VertexShader({{"grWorld", Word(0, 4)}}));
    BatchWriter batch;
    batch.Shader(1, 0);
    batch.Geoset(Item(40));
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_FALSE(Logged().empty());
}

// Sampler layers name material layers; one the material does not have binds nothing.
TEST_F(Dx9DrawTest, SamplerLayersBeyondTheMaterialBindNothing) {
    AddGeoset(40, F1, 3);
    CDrawShader* shader = Shader(1, 1, VertexShader({}));
    shader->m_layers = {1, 0xFFFFFFFF, 2, 0};
    BatchWriter batch;
    batch.Shader(1, 0);
    batch.Material(7);
    batch.Geoset(Item(40));
    batch.Geoset(Item(40));
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    EXPECT_EQ(Drawn().size(), 2u);
    std::vector<std::string> set = Sent("SetTexture");
    // Two textures bound once (from the last sampler down), then released at the batch's end.
    ASSERT_GE(set.size(), 2u);
    EXPECT_EQ(set[0].substr(0, 2), "3,");
    EXPECT_EQ(set[1].substr(0, 2), "0,");
    for (size_t i = 2; i < set.size(); ++i)
        EXPECT_NE(set[i].find("null"), std::string::npos) << set[i];
    EXPECT_EQ(World().counters[GR_COUNTER_MATERIAL_PASSES], 1u);
    EXPECT_EQ(World().counters[GR_COUNTER_MATERIALS], 1u);
    EXPECT_EQ(World().counters[GR_COUNTER_DRAW_CALLS], 2u);
}

// Bump values come from model data: unset ones draw flat, others are clamped to one.
TEST_F(Dx9DrawTest, BumpValuesAreClampedNotStoppedOn) {
    AddGeoset(40, F4, 3);
    CDrawShader* shader = Shader(1, 1, VertexShader({}));
    shader->m_passFlags = 0x400;
    shader->m_coords = {0, 0, 0};
    shader->m_transforms = {0x100, 0xFFFFFFFF, 0x101};
    float unset;
    uint32_t ones = 0xFFFFFFFF;
    memcpy(&unset, &ones, 4);
    Dw().bumpValues = {0.5f, -2.0f, 3.0f, 0.25f, 9, 9, 9, 9, unset, 0, 0, 0};
    BatchWriter batch;
    batch.Shader(1, 0);
    batch.Geoset(Item(40));
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    EXPECT_EQ(Drawn().size(), 1u);
    auto stage = [&](uint32_t s, uint32_t state) {
        uint32_t bits = Device().stageStates[s].at(state);
        float f;
        memcpy(&f, &bits, 4);
        return f;
    };
    EXPECT_EQ(stage(0, 7), 0.5f);
    EXPECT_EQ(stage(0, 8), -1.0f);
    EXPECT_EQ(stage(0, 9), 1.0f);
    EXPECT_EQ(stage(0, 10), 0.25f);
    EXPECT_EQ(Device().stageStates[1].count(7) ? stage(1, 7) : 0.0f, 0.0f) << "reference -1 is skipped";
    EXPECT_EQ(stage(2, 7), 0.0f);
}

TEST_F(Dx9DrawTest, TextureTransformsOfThePass) {
    AddGeoset(40, F4, 3);
    CDrawShader* shader = Shader(1, 1, VertexShader({{"grTexTrans0", Word(20, 4)}, {"grTexTrans1", Word(24, 4)}}));
    shader->m_passFlags = 0x800;
    shader->m_coords = {1, 0};
    shader->m_transforms = {0, 0xFFFFFFFF};
    Dw().textureMatrices.assign(32, 0);
    for (uint32_t i = 0; i < 16; ++i)
        Dw().textureMatrices[i] = (float)i;
    Dw().textureMatrices[16] = 99;
    BatchWriter batch;
    batch.Shader(1, 0);
    batch.Geoset(Item(40));
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    EXPECT_EQ(VsRegister(20), (std::vector<float>{0, 4, 8, 12})) << "transposed";
    EXPECT_EQ(VsRegister(24), (std::vector<float>{0, 0, 0, 0})) << "reference -1 loads nothing";
}

// Depth, colour-write and texture-factor states from the shader, material and pass flags.
TEST_F(Dx9DrawTest, DepthAndColourStatesFromTheFlags) {
    struct Case {
        uint32_t shaderFlags, materialFlags, passFlags, depthDisabled;
        uint32_t zFunc, zWrite, zEnable, colorWrite;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 4, 1, 1, 15},
        {0x800000, 0, 0, 0, 4, 0, 1, 15},
        {0x4000000, 0, 0, 0, 4, 0, 1, 15},        // translucent
        {0x4400000, 0, 0, 0, 4, 1, 1, 15},        // translucent, order dependent
        {0x4400000, 0x20000, 0, 0, 4, 0, 1, 15},  // ... with sorted triangles
        {0x100, 0, 0, 0, 4, 0, 1, 15},
        {0, 0, 0x48, 0, 4, 0, 1, 8},
        {0x80, 0, 0, 0, 4, 1, 0, 15},
        {0, 0, 0x20, 0, 4, 1, 0, 15},
        {0, 0x4, 0, 0, 3, 1, 1, 15},
        {0, 0, 0x4, 1, 8, 0, 1, 0},
    };
    AddGeoset(40, F1, 3);
    CDrawShader* shader = Shader(1, 1, VertexShader({}));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        shader->m_passFlags = c.passFlags;
        m_context.depthDisabled = c.depthDisabled;
        BatchWriter batch;
        batch.Shader(1, c.shaderFlags);
        DdiCmdBatchSubmodel item = Item(40);
        item.materialFlags = c.materialFlags;
        batch.Geoset(item);
        EXPECT_EQ(Draw(batch), DDI_RESULT_OK) << i;
        EXPECT_EQ(Rs(23, 4), c.zFunc) << i;
        EXPECT_EQ(Rs(14, 1), c.zWrite) << i;
        EXPECT_EQ(Rs(7, 1), c.zEnable) << i;
        EXPECT_EQ(Rs(168, 15), c.colorWrite) << i;
    }
    m_context.depthDisabled = 0;

    // The texture factor follows the submodel colour, or 0 for DXTL shaders.
    shader->m_passFlags = 0;
    BatchWriter constant;
    constant.Shader(1, GR_SHADER_USES_CONSTANT);
    constant.Geoset(Item(40));
    Draw(constant);
    EXPECT_EQ(Device().renderStates.at(60), 0xFF336699u);
    BatchWriter dxtl;
    dxtl.Shader(1, GR_SHADER_USES_DXTL);
    dxtl.Geoset(Item(40));
    Draw(dxtl);
    EXPECT_EQ(Device().renderStates.at(60), 0u);
}

// Fog follows haze and material bit 0x100; multisampling is left alone without it. A reset
// leaves the device's fog off, so only a hazed item after it sets fog.
TEST_F(Dx9DrawTest, FogFollowsTheHazeAndTheMaterial) {
    AddGeoset(40, F1, 3);
    Shader(1, 1, VertexShader({}));
    struct Case {
        bool reset;  // the device as a reset leaves it, and the driver's states made anew
        uint32_t hazeOn, materialFlags;
        const char* fog;  // the FOGENABLE call, or "" for none
    };
    const Case cases[] = {
        {false, 1, 0, "28, 1"}, {false, 1, 0, ""}, {false, 0, 0, "28, 0"}, {false, 0, 0, ""},
        {false, 1, 0, "28, 1"}, {false, 1, 0x100, "28, 0"}, {false, 1, 0x200, "28, 1"},
        {true, 1, 0, "28, 1"}, {true, 0, 0, ""}, {true, 0, 0x200, ""},
    };
    for (const Case& c : cases) {
        if (c.reset) {
            m_context.device->SetRenderState(28, 0);
            Dx9ShaderInitState(&m_context);
            Dx9DrawStateInit(&m_context);
        }
        m_context.hazeOn = c.hazeOn;
        m_standIn->ClearCalls();
        BatchWriter batch;
        batch.Shader(1, 0);
        DdiCmdBatchSubmodel item = Item(40);
        item.materialFlags = c.materialFlags;
        batch.Geoset(item);
        Draw(batch);
        std::vector<std::string> fog;
        for (const std::string& s : Sent("SetRenderState"))
            if (s.rfind("28,", 0) == 0 || s.rfind("161,", 0) == 0)
                fog.push_back(s);
        EXPECT_EQ(fog, *c.fog ? Strings{c.fog} : Strings{}) << c.reset << " " << c.hazeOn << " " << c.materialFlags;
        EXPECT_EQ(Rs(28, 0), c.hazeOn && !(c.materialFlags & 0x100) ? 1u : 0u)
            << c.reset << " " << c.hazeOn << " " << c.materialFlags;
    }
}

TEST_F(Dx9DrawTest, TimeRepeatsEveryEightHours) {
    AddGeoset(40, F1, 3);
    Shader(1, 1, VertexShader({{"grTime", Word(30)}}));
    PropContext* clock = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
    PropContextSet(clock);
    TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
    TimeSetRealTime(1000 * 288000000000ull + 50000000, 0);
    struct Case {
        uint32_t advanceMs;
        float seconds;
    };
    const Case cases[] = {{0, 5.0f}, {28795000, 0.0f}, {28799000, 28799.0f}, {2000, 1.0f}};
    for (const Case& c : cases) {
        TimeAdvance(c.advanceMs);
        BatchWriter batch;
        batch.Shader(1, 0);
        batch.Geoset(Item(40));
        EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
        // The tick count is a float before the division: a few milliseconds near the end.
        for (float t : VsRegister(30))
            EXPECT_NEAR(t, c.seconds, 0.01) << c.seconds;
    }
    TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
    PropContextSet(nullptr);
    PropContextDestroy(clock);
}

// Consecutive equal items cost one draw each and no state call.
TEST_F(Dx9DrawTest, EqualItemsIssueOnlyTheirDraws) {
    AddGeoset(40, F4, 3);
    CDrawShader* shader =
        Shader(1, 1, VertexShader({{"grWorldViewProj", Word(0, 4)}, {"grLightAmbient", Word(4)}}));
    shader->m_layers = {0};
    shader->m_bindings = {{6, Word(0)}};
    m_context.lightSlots[2] = {1, {1, 2, 3}, {1, 1, 1, 0}, {0.5f, 0.5f, 0.5f, 0}, 1, 32};
    auto calls = [&](uint32_t items) {
        BatchWriter batch;
        batch.Shader(1, GR_SHADER_USES_DIFFUSE | GR_SHADER_USES_CONSTANT);
        batch.Material(7);
        DdiCmdBatchSubmodel item = Item(40);
        item.lightMask = 1u << 2;
        for (uint32_t i = 0; i < items; ++i)
            batch.Geoset(item);
        Draw(batch);
        m_standIn->ClearCalls();
        Draw(batch);
        std::map<std::string, unsigned> counts;
        for (const D3d9StandInCall& call : m_standIn->Calls())
            ++counts[call.method];
        return counts;
    };
    std::map<std::string, unsigned> two = calls(2), ten = calls(10);
    EXPECT_EQ(ten["DrawIndexedPrimitive"], 10u);
    ten["DrawIndexedPrimitive"] -= 8;
    EXPECT_EQ(ten, two);
}

// Faults of the driver's own stream stop the program.
TEST_F(Dx9DrawTest, MisuseStops) {
    AddGeoset(40, F1, 3);
    Shader(1, 1, VertexShader({}));
    BatchWriter shaderLast;
    shaderLast.Geoset(Item(40));
    shaderLast.Shader(1, 0);
    EXPECT_ASSERT(Draw(shaderLast), "curr != term");
    BatchWriter materialLast;
    materialLast.Shader(1, 0);
    materialLast.Geoset(Item(40));
    materialLast.Material(7);
    EXPECT_ASSERT(Draw(materialLast), "curr != term");
    BatchWriter noShader;
    noShader.Geoset(Item(40));
    EXPECT_ASSERT(Draw(noShader), "!curr || curr->shader");
    m_context.lightSlots[5].type = 2;
    BatchWriter badLight;
    badLight.Shader(1, GR_SHADER_USES_DIFFUSE);
    DdiCmdBatchSubmodel item = Item(40);
    item.lightMask = 1u << 5;
    badLight.Geoset(item);
    EXPECT_ASSERT(Draw(badLight), "(light.type == GR_LIGHT_DIRECTIONAL) || (light.type == GR_LIGHT_OMNI)");
}

TEST(Dx9DrawMatrix, MultiplyInverseTranspose) {
    const float a[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1};
    float inv[16];
    memcpy(inv, a, sizeof(inv));
    Dx9MatrixInverse(inv);
    float product[16];
    Dx9MatrixMultiply(product, a, inv);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-6) << i;
    // A mirror has an inverse too.
    float mirror[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Dx9MatrixInverse(mirror);
    EXPECT_EQ(mirror[0], -1.0f);
    EXPECT_EQ(mirror[15], 1.0f);
    float singular[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1};
    Dx9MatrixInverse(singular);
    for (float f : singular)
        EXPECT_EQ(f, 0.0f);
    float t[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    Dx9MatrixTranspose(t);
    EXPECT_EQ(t[1], 4.0f);
    EXPECT_EQ(t[4], 1.0f);
    EXPECT_EQ(t[14], 11.0f);
    float out[16];
    Dx9MatrixMultiply(out, a, a);
    EXPECT_EQ(out[0], 4.0f);
    EXPECT_EQ(out[12], 1 * 2 + 1.0f);  // row 3 of a times column 0
}


// A whole frame of the front end on a Direct3D 9 device over the stand-in, with the engine's
// own services: the clear opens the scene, the model submission's batch draws its two
// submodels with the material's stage shader and texture, and the end of the frame presents.
// The models queue no submodels of their own yet, so the submodels the model builders would
// queue are handed to the submission's group stage directly.
class Dx9DrawFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
    void SetUp() override {
        ASSERT_TRUE(OsSdlAcquire());
        IGrTransformResetStacks();
        D3d9StandInConfig config;
        config.adapters.push_back(D3d9StandInAdapterFixture(0x10DE, 0x0400, D3d9StandInDriverVersion(6, 14, 11, 6921),
                                                            "Frame Adapter"));
        m_standIn = std::make_unique<CD3d9StandIn>(std::move(config));
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_NE(m_device, nullptr);
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        ASSERT_TRUE(GrDeviceValidate(m_device));
        GrDeviceSetDefault(m_device);
    }
    void TearDown() override {
        for (HandleRec* h : m_handles)
            HandleClose(h);
        if (m_model)
            m_model->DecRef();
        if (m_frustum)
            IGrTransformReleaseFrustum(m_frustum);
        if (m_device)
            HandleClose(m_device);
        IGrTransformResetStacks();
        IGrTransformShutdown();
        IGrDeviceForgetChoice();
        IGrIdShutdown();
        Dx9BindShutdown();
        m_standIn.reset();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        OsInputShutdown();
        OsSdlRelease();
    }

    std::unique_ptr<CD3d9StandIn> m_standIn;
    HGrDevice m_device = nullptr;
    std::vector<HandleRec*> m_handles;
    CGrModel* m_model = nullptr;
    CGrFrustum* m_frustum = nullptr;
};

TEST_F(Dx9DrawFrameTest, AFrameDrawsItsSubmodelsBetweenClearAndPresent) {
    HGrTexture texture = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 0, 0);
    m_handles.push_back(texture);
    const uint32_t op = GR_TEXOP_LOAD, flags = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0, 1);
    ASSERT_NE(material, nullptr);
    m_handles.push_back(material);
    uint32_t shaderId = 0, shaderFlags = 0, setId = 0, materialFlags = 0, order = 0;
    IGrMaterialGetDrawInfo(IGrMaterialGet(material), &shaderId, &shaderFlags, &setId, &materialFlags, &order);

    const uint32_t fvf = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);
    std::vector<uint8_t> vertices((size_t)GrFvfGetVertexSize(fvf) * 4, 0);
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    HGrGeoset geoset = GrGeosetCreate(4, fvf, vertices.data(), 6, indices, 0);
    ASSERT_NE(geoset, nullptr);
    m_handles.push_back(geoset);
    CIGrGeoset* geosetObject = static_cast<CIGrGeoset*>(HandleGetObject(geoset, GR_GEOSET_ACCESS_KEY));

    m_model = new CGrModel;
    m_model->IncRef();
    GrMatrix identity;
    GrMatrixSetIdentity(&identity);
    m_model->m_combinedOffset.Add(0);
    m_model->m_combinedOffset.Add(1);
    m_model->m_combinedOffset.Add(2);
    m_model->m_combinedTransform.Add(identity);
    m_model->m_combinedTransform.Add(identity);
    m_frustum = IGrTransformGetFrustum();
    m_frustum->IncRef();

    GrSubmodel submodels[2] = {};
    TArray<GrSubmodel*> groups[GR_SORTS];
    for (uint32_t i = 0; i < 2; ++i) {
        GrSubmodel& s = submodels[i];
        s.m_modelId = m_model->m_id;
        s.m_index = i;
        s.m_geometryId = DDI_INVALID_ID;
        s.m_geosetId = geosetObject->m_id;
        s.m_geoset = geosetObject;
        s.m_sortOrder = 1;
        s.m_depth = 1.0f + (float)i;
        s.m_shaderId = shaderId;
        s.m_shaderFlags = shaderFlags;
        s.m_materialId = setId;
        s.m_materialFlags = materialFlags;
        s.m_frustumId = m_frustum->m_id;
        s.m_color = 0xFFFFFFFF;
        groups[1].Add(&s);
    }

    m_standIn->ClearCalls();
    GrDeviceClear(m_device, 3, 0xFF000000);
    GrDeviceRenderModels(m_device, 0, nullptr, 0);
    IGrDeviceRenderGroups(IGrDeviceGet(m_device), groups, 0);
    GrDeviceEndFrame(m_device);

    std::vector<std::string> methods;
    for (const D3d9StandInCall& call : m_standIn->Calls()) {
        EXPECT_FALSE(FAILED(call.result)) << call.Text();
        if (call.object.rfind("device", 0) == 0)
            methods.push_back(call.method);
    }
    // In this order, with other calls between them.
    const std::vector<std::string> expected = {"BeginScene", "Clear", "SetTexture", "SetVertexShader",
                                               "SetStreamSource", "SetIndices", "DrawIndexedPrimitive",
                                               "DrawIndexedPrimitive", "SetStreamSource", "SetIndices",
                                               "SetPixelShader", "SetVertexShader", "EndScene", "Present"};
    size_t at = 0;
    for (const std::string& m : methods)
        if (at < expected.size() && m == expected[at])
            ++at;
    EXPECT_EQ(at, expected.size()) << "stopped before " << (at < expected.size() ? expected[at] : "");
    EXPECT_EQ(m_standIn->CallTexts("DrawIndexedPrimitive"),
              (Strings{"device1.DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)", "device1.DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)"}));
    EXPECT_EQ(m_standIn->DeviceState(0).drawCalls, 2u);
    EXPECT_EQ(m_standIn->DeviceState(0).presents, 1u);
    EXPECT_EQ(m_standIn->Misuse(), Strings{});
}

}  // namespace
