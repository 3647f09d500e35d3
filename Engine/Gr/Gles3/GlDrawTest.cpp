#include "Engine/Gr/Gles3/GlDraw.h"

#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/Gles3/GlContext.h"
#include "Engine/Gr/Gles3/GlDevice.h"
#include "Engine/Gr/Gles3/GlFragmentLean.h"
#include "Engine/Gr/Gles3/GlRenderState.h"
#include "Engine/Gr/Gles3/GlShaderBinary.h"  // the shader data chunk code the fixture answers
#include "Engine/Gr/Gles3/GlShaderObjectTestSupport.h"
#include "Engine/Gr/Gles3/GlShaderTranslate.h"
#include "Tests/Support/TestGlCounting.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <string.h>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t STAGE_SHADER = 100;  // a real one-pass stage object the test passes lean on
constexpr uint32_t FMT_A = GR_FVF_POSITION | GR_FVF_DIFFUSE;
constexpr uint32_t FMT_B = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORD0;
constexpr uint32_t FMT_C = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_NORMAL;
constexpr uint32_t FMT_D = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(2);
constexpr uint32_t FMT_E = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_NORMAL | GR_FVF_TEXCOORD0;

// What the services answer and what the draw told them.
struct DrawWorld {
    std::map<uint32_t, uint32_t> providerFvf;  // by geometry id
    uint32_t quadColor = 0xFFFF0000;
    uint32_t worldSpace = 1;  // of the provider's vertices
    float normal[3] = {0, 0, 1};
    std::vector<std::pair<uint32_t, uint32_t>> drawn;  // (material id, pass) per texture-set change
    uint32_t pass = 0;
    std::map<uint32_t, uint32_t> counters;
    std::vector<float> bumpValues;
    std::vector<uint32_t> materialLayers;
    std::vector<uint32_t> boundDuringDraw;
    std::vector<uint8_t> geosetVertices;  // the quad of every geoset, in model space
    uint32_t geosetFvf = FMT_A;
};

DrawWorld& DW() {
    static DrawWorld s_world;
    return s_world;
}

// A shader of a given pass count whose passes are those of the stage object, with the pass
// setup the test asks for.
class TestPassShader : public GlShader {
public:
    TestPassShader(GlContext* context, uint32_t id, uint32_t passes, DxPassSetup extra = {},
                   uint32_t refusedPass = 0xFFFFFFFF)
        : GlShader(context, id), m_passes(passes), m_extra(extra), m_refusedPass(refusedPass) {}
    uint32_t BeginPass(uint32_t passIndex, DxPassSetup* out) override {
        if (passIndex >= m_passes || passIndex == m_refusedPass)
            return 0;
        if (!GlShaderGet(m_context, STAGE_SHADER)->BeginPass(0, out))
            return 0;
        DW().pass = passIndex;
        if (m_extra.samplerCount) {
            out->samplerCount = m_extra.samplerCount;
            out->samplerLayers = m_extra.samplerLayers;
        }
        if (m_extra.texCoordCount) {
            out->texCoordCount = m_extra.texCoordCount;
            out->transforms = m_extra.transforms;
            out->texCoords = m_extra.texCoords;
        }
        out->passFlags |= m_extra.passFlags;
        return 1;
    }
    uint32_t GetPassCount() const override { return m_passes; }
    void GetPassShaders(uint32_t, int32_t* vertexShaderId, uint32_t* samplerCount) const override {
        m_context->shaderArray[STAGE_SHADER]->GetPassShaders(0, vertexShaderId, samplerCount);
    }
    void GetPassInfo(uint32_t, DxPassInfo* out) const override {
        m_context->shaderArray[STAGE_SHADER]->GetPassInfo(0, out);
    }
    bool IsValid() const override { return true; }

private:
    uint32_t m_passes;
    DxPassSetup m_extra;
    uint32_t m_refusedPass;
};

// Builds a batch record: shader, material and submodel items after the header.
class BatchWriter {
public:
    BatchWriter() { m_bytes.resize(sizeof(DdiCmdDrawBatch)); }
    BatchWriter& Shader(uint32_t id, uint32_t flags = 0) {
        DdiCmdBatchShader s{{sizeof(s), DDI_CMD_BATCH_SHADER}, id, flags};
        return Put(&s, sizeof(s));
    }
    // One material item per entry, so that every entry drawn is one texture-set change that
    // names it.
    BatchWriter& Item(uint32_t tag, uint32_t geometry, uint32_t sequence = 0, uint32_t flags = 0,
                      uint32_t lightMask = 0, uint32_t modelId = 0, uint32_t type = DDI_CMD_BATCH_SUBMODEL) {
        DdiCmdBatchMaterial m{{sizeof(m), DDI_CMD_BATCH_MATERIAL}, tag, 0.0f};
        Put(&m, sizeof(m));
        DdiCmdBatchSubmodel item{};
        item.hdr = {sizeof(item), type};
        item.geometryId = geometry;
        item.modelId = modelId;
        item.frustumId = 1;
        item.materialFlags = flags;
        item.sequence = sequence;
        item.lightMask = lightMask;
        item.color = 0xFF336699;
        if (m_constants) {
            item.constants = m_constants->data();
            item.constantCount = (uint32_t)m_constants->size();
            m_constants = nullptr;
        }
        m_last = item;
        return Put(&item, sizeof(item));
    }
    // The submodel index of the last item.
    BatchWriter& SetSubmodel(uint32_t submodel) {
        m_last.submodel = submodel;
        memcpy(m_bytes.data() + m_bytes.size() - sizeof(m_last), &m_last, sizeof(m_last));
        return *this;
    }
    // Constant records of the next item, kept by the caller.
    BatchWriter& Constants(const std::vector<DdiSubmodelConstant>* constants) {
        m_constants = constants;
        return *this;
    }
    // The last submodel item once more, without a material item before it.
    BatchWriter& Again() { return Put(&m_last, sizeof(m_last)); }
    const void* Record() {
        DdiCmdDrawBatch cmd{{(uint32_t)m_bytes.size(), DDI_CMD_DRAW_BATCH}, 0, (uint32_t)m_bytes.size()};
        memcpy(m_bytes.data(), &cmd, sizeof(cmd));
        return m_bytes.data();
    }

private:
    BatchWriter& Put(const void* p, size_t n) {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + n);
        memcpy(m_bytes.data() + at, p, n);
        return *this;
    }
    std::vector<uint8_t> m_bytes;
    DdiCmdBatchSubmodel m_last{};
    const std::vector<DdiSubmodelConstant>* m_constants = nullptr;
};

// Provider geometry in world space: a quad over the whole clip square at depth 0.5, coloured
// DW().quadColor. Identity view and projection.
class GlDrawTest : public GlShaderObjectTest {
protected:
    void SetUp() override {
        GlShaderObjectTest::SetUp();
        if (HasFatalFailure())
            return;
        DW() = DrawWorld();
        GlFake().stagePasses.insert(STAGE_SHADER);
        IGrDdiServices services = GlServices();
        services.geometryGetFormat = [](uint32_t id) {
            return DW().providerFvf.count(id) ? DW().providerFvf[id] : FMT_A;
        };
        services.geometryGetVertexCount = [](uint32_t) { return 4u; };
        services.geometryGetIndexCount = [](uint32_t) { return 6u; };
        services.geometryFill = [](uint32_t vertexCount, void* vertices, uint32_t fvf, uint32_t indexCount,
                                   uint16_t* indices, uint32_t, uint32_t, const GrMatrix*, uint32_t* outFlag,
                                   uint32_t) {
            const uint32_t size = GrFvfGetVertexSize(fvf);
            const float corners[4][3] = {{-1, -1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}, {-1, 1, 0.5f}};
            memset(vertices, 0, (size_t)size * vertexCount);
            for (uint32_t i = 0; i < vertexCount && i < 4; ++i) {
                uint8_t* v = (uint8_t*)vertices + (size_t)i * size;
                memcpy(v, corners[i], sizeof(corners[i]));
                if (fvf & GR_FVF_DIFFUSE)
                    memcpy(v + GrFvfGetElementOffset(fvf, GR_FVF_DIFFUSE), &DW().quadColor, 4);
                if (fvf & GR_FVF_NORMAL)
                    memcpy(v + GrFvfGetElementOffset(fvf, GR_FVF_NORMAL), DW().normal, sizeof(DW().normal));
            }
            const uint16_t quad[6] = {0, 2, 1, 0, 3, 2};  // clockwise: the front faces
            for (uint32_t i = 0; i < indexCount && i < 6; ++i)
                indices[i] = quad[i];
            *outFlag = DW().worldSpace;
        };
        services.geosetGetVertexData = [](uint32_t, uint32_t* count, const void** vertices, uint32_t* fvf) {
            std::vector<uint8_t>& bytes = DW().geosetVertices;
            const uint32_t size = GrFvfGetVertexSize(DW().geosetFvf);
            bytes.resize((size_t)size * 4);
            uint16_t indices[6];
            uint32_t flag = 0;
            GlServices().geometryFill(4, bytes.data(), DW().geosetFvf, 6, indices, 0, 0, nullptr, &flag, 0);
            *count = 4;
            *vertices = bytes.data();
            *fvf = DW().geosetFvf;
        };
        services.geosetGetIndexData = [](uint32_t, uint32_t* count, const uint16_t** indices, uint32_t* drawn) {
            static const uint16_t s_quad[6] = {0, 2, 1, 0, 3, 2};
            *count = 6;
            *indices = s_quad;
            *drawn = 4;
        };
        services.modelGetSubmodelTransform = [](uint32_t, uint32_t, const GrMatrix** matrices) {
            static GrMatrix s_identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0};
            *matrices = &s_identity;
        };
        services.frustumGetData = [](uint32_t, float* view, float* projection, float* eye) {
            const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            memcpy(view, identity, sizeof(identity));
            memcpy(projection, identity, sizeof(identity));
            eye[0] = eye[1] = eye[2] = 0.0f;
        };
        services.materialGetTextures = [](uint32_t id, uint32_t* count, const uint32_t** textures) -> const uint32_t* {
            DW().drawn.push_back({id, DW().pass});
            *count = (uint32_t)DW().materialLayers.size();
            *textures = DW().materialLayers.data();
            return *textures;
        };
        services.perfAddCounter = [](uint32_t counter, uint32_t amount) { return DW().counters[counter] += amount; };
        services.modelGetBumpMatrices = [](uint32_t, uint32_t, const int32_t*, const float** out) {
            *out = DW().bumpValues.data();
        };
        // Called in the middle of the draw: what the units hold then.
        services.modelGetTextureMatrices = [](uint32_t, uint32_t, const int32_t*, const uint32_t*,
                                              const float** out) {
            *out = nullptr;
            GlContext* context = s_current;
            DW().boundDuringDraw.assign(context->texBoundIds, context->texBoundIds + context->texBoundCount);
        };
        GlEntrySetServices(&services);
        s_current = m_context;
        // Made first: it also grows the shader table past the test shaders' ids.
        ASSERT_NE(GlShaderGet(m_context, STAGE_SHADER), nullptr);
        GL_CALL(glClearColor)(0, 0, 0, 0);
        GL_CALL(glClearDepthf)(1.0f);
        GL_CALL(glDepthMask)(GL_TRUE);
        GL_CALL(glClear)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_context->drawSelected.depthWrite = 1;
    }
    void TearDown() override {
        if (m_context)
            GlBufferDestroyAll(m_context);
        GlShaderObjectTest::TearDown();
    }
    uint32_t Draw(BatchWriter& batch) { return GlDrawBatch(m_context, batch.Record()); }
    static std::vector<uint32_t> DrawnMaterials() {
        std::vector<uint32_t> ids;
        for (auto& d : DW().drawn)
            ids.push_back(d.first);
        return ids;
    }
    static inline GlContext* s_current = nullptr;
};

TEST_F(GlDrawTest, PassesWalkEachRunAgainAndShadersWithoutPassesAreSkipped) {
    new TestPassShader(m_context, 1, 2);
    new TestPassShader(m_context, 2, 0);
    new TestPassShader(m_context, 3, 1);
    BatchWriter batch;
    batch.Shader(1).Item(11, 1).Item(12, 1).Item(13, 1);
    batch.Shader(2).Item(21, 1);
    batch.Shader(3).Item(31, 1);
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{11, 0}, {12, 0}, {13, 0}, {11, 1},
                                                                 {12, 1}, {13, 1}, {31, 0}};
    EXPECT_EQ(DW().drawn, expected);
    EXPECT_EQ(GlDrawCallCount(), 7u);
    EXPECT_EQ(DW().counters[GR_COUNTER_DRAW_CALLS], 7u);
    EXPECT_EQ(DW().counters[GR_COUNTER_MATERIAL_PASSES], 7u);
    EXPECT_EQ(DW().counters[GR_COUNTER_MATERIALS], 4u);
    EXPECT_EQ(m_context->drawInBatch, 0u);
    EXPECT_EQ(m_context->drawSelected.shaderItem, -1);
    EXPECT_EQ(m_context->drawSelected.frustumId, DDI_INVALID_ID);
    EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);
}

// A later pass that cannot be applied ends its run: the entries are not drawn again with
// the earlier passes.
TEST_F(GlDrawTest, ARefusedPassEndsItsRun) {
    new TestPassShader(m_context, 1, 3, {}, 1);
    new TestPassShader(m_context, 3, 1);
    BatchWriter batch;
    batch.Shader(1).Item(11, 1).Item(12, 1);
    batch.Shader(3).Item(31, 1);
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{11, 0}, {12, 0}, {31, 0}};
    EXPECT_EQ(DW().drawn, expected);
    EXPECT_EQ(GlDrawCallCount(), 3u);
}

// Shaders reading the texture factor as zero get zero whatever else they read, item after item.
TEST_F(GlDrawTest, TextureFactorFollowsTheShaderFlags) {
    struct Case {
        const char* what;
        uint32_t shaderFlags;
        uint32_t factor;
    } cases[] = {
        {"item colour", 0x20000, 0xFF336699},
        {"zero factor", 0x40000, 0},
        {"zero factor also with the item colour", 0x60000, 0},
    };
    new TestPassShader(m_context, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchWriter batch;
        batch.Shader(1, c.shaderFlags).Item(1, 1).Item(2, 1).Item(3, 1);
        EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
        EXPECT_EQ(GlRenderStateGet(m_context, 60), c.factor);
        EXPECT_EQ(m_context->drawSelected.textureFactor, c.factor);
    }
}

// The depth states of the last draw, in the caches and in GL.
TEST_F(GlDrawTest, DepthStatesFollowPassShaderAndItemFlags) {
    struct Case {
        const char* what;
        uint32_t passes;  // the last pass is the one checked
        uint32_t shaderFlags, passFlags, itemFlags, depthDisabled;
        GLenum func;
        uint32_t write, test;
        float offset;
    } cases[] = {
        {"first pass", 1, 0, 0, 0, 0, GL_LEQUAL, 1, 1, 0.0f},
        {"later pass", 2, 0, 0, 0, 0, GL_EQUAL, 1, 1, 0.0f},
        {"later pass drawn less-equal", 2, 0, 0x10, 0, 0, GL_LEQUAL, 1, 1, 0.0f},
        {"later pass, item less-equal", 2, 0, 0, 0x40, 0, GL_LEQUAL, 1, 1, 0.0f},
        {"item depth equal", 1, 0, 0, 0x4, 0, GL_EQUAL, 1, 1, 0.0f},
        {"translucent", 1, 0x4000000, 0, 0, 0, GL_LEQUAL, 0, 1, 0.0f},
        {"translucent, order dependent", 1, 0x4400000, 0, 0, 0, GL_LEQUAL, 1, 1, 0.0f},
        {"translucent, order dependent, sorted", 1, 0x4400000, 0, 0x20000, 0, GL_LEQUAL, 0, 1, 0.0f},
        {"shader no depth write", 1, 0x100, 0, 0, 0, GL_LEQUAL, 0, 1, 0.0f},
        {"pass no depth test", 1, 0, 0x20, 0, 0, GL_LEQUAL, 1, 0, 0.0f},
        {"depth disabled", 1, 0, 0, 0, 1, GL_ALWAYS, 0, 1, 0.0f},
        {"wireframe third pass", 3, 0x40000000, 0, 0, 0, GL_EQUAL, 1, 1, -2.0f},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DxPassSetup extra{};
        extra.passFlags = c.passFlags;
        new TestPassShader(m_context, id, c.passes, extra);
        m_context->depthDisabled = c.depthDisabled;
        BatchWriter batch;
        batch.Shader(id, c.shaderFlags).Item(1, 1, 0, c.itemFlags);
        EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
        const GlDrawState& ds = m_context->drawSelected;
        EXPECT_EQ(ds.depthFunc, c.func);
        EXPECT_EQ(ds.depthWrite, c.write);
        EXPECT_EQ(ds.depthTest, c.test);
        EXPECT_EQ(ds.polygonOffset, c.offset);
        GLint func = 0, write = 0;
        GL_CALL(glGetIntegerv)(GL_DEPTH_FUNC, &func);
        GL_CALL(glGetIntegerv)(GL_DEPTH_WRITEMASK, &write);
        EXPECT_EQ((GLenum)func, c.func);
        EXPECT_EQ((uint32_t)write, c.write);
        EXPECT_EQ(GL_CALL(glIsEnabled)(GL_DEPTH_TEST), c.test ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(GL_CALL(glIsEnabled)(GL_POLYGON_OFFSET_FILL), c.offset != 0.0f ? GL_TRUE : GL_FALSE);
        ++id;
    }
    m_context->depthDisabled = 0;
}

// The scene's depth is offered to the programs on unit 8 while the depth test is on and the
// surface is drawn to.
TEST_F(GlDrawTest, SceneDepthIsOfferedOnlyWithTheDepthTestOn) {
    GLuint depth = 0;
    GL_CALL(glGenTextures)(1, &depth);
    GL_CALL(glActiveTexture)(GL_TEXTURE0 + 8);
    GL_CALL(glBindTexture)(GL_TEXTURE_2D, depth);
    GL_CALL(glTexImage2D)(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 16, 16, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                          nullptr);
    GL_CALL(glBindTexture)(GL_TEXTURE_2D, 0);
    m_context->activeTextureUnit = 8;
    m_context->targetDepthTexture = {depth, 16, 16};
    struct Case {
        const char* what;
        uint32_t shaderFlags;
        float flag;
        GLuint bound;
    } cases[] = {
        {"depth test on", 0, 1.0f, depth},
        {"depth test off", 0x80, 0.0f, 0},
        {"on again", 0, 1.0f, depth},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        new TestPassShader(m_context, id, 1);
        BatchWriter batch;
        batch.Shader(id, c.shaderFlags).Item(1, 1);
        EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
        EXPECT_EQ(m_context->fragmentBlock.discardSettings[2], c.flag);
        GLint bound = -1;
        GL_CALL(glActiveTexture)(GL_TEXTURE0 + 8);
        GL_CALL(glGetIntegerv)(GL_TEXTURE_BINDING_2D, &bound);
        GL_CALL(glActiveTexture)(GL_TEXTURE0 + m_context->activeTextureUnit);
        EXPECT_EQ((GLuint)bound, c.bound);
        ++id;
    }
    m_context->targetDepthTexture = {};
    GL_CALL(glDeleteTextures)(1, &depth);
}

TEST_F(GlDrawTest, ItemsOfOneSequenceAreRegroupedByFormat) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> items;  // (format, sequence)
        std::vector<uint32_t> order;                        // tags, from 1
    } cases[] = {
        {"A, B, A in one sequence", {{FMT_A, 0}, {FMT_B, 0}, {FMT_A, 0}}, {1, 3, 2}},
        {"sequences keep the stream order", {{FMT_A, 0}, {FMT_B, 1}, {FMT_A, 1}}, {1, 2, 3}},
        {"a fifth format joins the fourth chain",
         {{FMT_A, 0}, {FMT_B, 0}, {FMT_C, 0}, {FMT_D, 0}, {FMT_E, 0}, {FMT_A, 0}, {FMT_D, 0}},
         {1, 6, 2, 3, 4, 5, 7}},
    };
    new TestPassShader(m_context, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DW().drawn.clear();
        BatchWriter batch;
        batch.Shader(1);
        for (uint32_t i = 0; i < c.items.size(); ++i) {
            DW().providerFvf[i + 1] = c.items[i].first;
            batch.Item(i + 1, i + 1, c.items[i].second);
        }
        EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
        EXPECT_EQ(DrawnMaterials(), c.order);
    }
}

TEST_F(GlDrawTest, DrawsTheQuadAndOneClipPlaneClipsItsNegativeSide) {
    new TestPassShader(m_context, 1, 1);
    {
        BatchWriter batch;
        batch.Shader(1).Item(1, 1);
        EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
        std::vector<uint32_t> pixels = GlTestRead(m_device, 16, 16);
        EXPECT_EQ(pixels[8 * 16 + 2] & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(pixels[8 * 16 + 13] & 0xFFFFFF, 0xFF0000u);
    }
    GL_CALL(glClear)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m_context->clipPlanes = 1;
    m_context->clipPlaneStore.Add(DdiClipPlane{1, 0, 0, 0});  // keeps x >= 0
    DW().quadColor = 0xFF00FF00;
    BatchWriter batch;
    batch.Shader(1).Item(1, 1);
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    std::vector<uint32_t> pixels = GlTestRead(m_device, 16, 16);
    EXPECT_EQ(pixels[8 * 16 + 2] & 0xFFFFFF, 0u);
    EXPECT_EQ(pixels[8 * 16 + 13] & 0xFFFFFF, 0x00FF00u);
    m_context->clipPlanes = 0;
    m_context->clipPlaneStore.Trim(0);
}

// Haze over the quad at view depth 0.5 drawn by the stage object, with the device option
// that also gives the passes their own fog colours off and on: the fog follows the haze
// either way, and so must its colour (left unset, it would fog to black). Each case's first
// draw comes after the option's change has initialised the render states again, fog off.
TEST_F(GlDrawTest, HazeFogsToItsColourWhateverThePassFogOption) {
    constexpr uint32_t METRIC_PASS_FOG = 14;
    constexpr uint32_t HAZE = 0xFF3060A0;
    struct Case {
        uint32_t passFog;
        float end;          // haze from 0 to end
        float expected[3];  // red, green, blue of the red quad under the haze
    } cases[] = {
        {0, 0.25f, {0x30, 0x60, 0xA0}},
        {1, 0.25f, {0x30, 0x60, 0xA0}},
        {0, 1.0f, {(255 + 0x30) / 2.0f, 0x60 / 2.0f, 0xA0 / 2.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.passFog << " end " << c.end);
        // The option's change rebuilds the shader objects; the draw makes the stage object again.
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, METRIC_PASS_FOG, c.passFog);
        ASSERT_TRUE(GrDeviceValidate(m_device));
        ASSERT_EQ(m_context->passFog, c.passFog);
        const DdiCmdSetHaze haze = {{sizeof(haze), DDI_CMD_SET_HAZE}, HAZE, 0.0f, c.end, 1};
        GlSetHaze(m_context, &haze);
        GL_CALL(glClear)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        BatchWriter batch;
        batch.Shader(STAGE_SHADER).Item(1, 1);
        EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
        const uint32_t pixel = GlTestRead(m_device, 16, 16)[8 * 16 + 8];
        const float got[3] = {(float)(pixel >> 16 & 0xFF), (float)(pixel >> 8 & 0xFF), (float)(pixel & 0xFF)};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], c.expected[k], 2.0f) << "channel " << k;
    }
}

TEST_F(GlDrawTest, TimeWrapsEveryEightHours) {
    struct Case {
        uint64_t ticks;
        float seconds;
    } cases[] = {
        {0, 0.0f},
        {10000000ull, 1.0f},
        {288000000000ull, 0.0f},
        {288000000000ull + 25000000ull, 2.5f},
        {288000000000ull - 10000000ull, 28799.0f},
        {3 * 288000000000ull + 10000000ull, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(GlDrawTimeSeconds(c.ticks), c.seconds) << c.ticks;
}

// Lit shaders on a format without vertex colour gather the item's lights.
TEST_F(GlDrawTest, LightsAreGatheredHighestFirstAtMostSevenOfAKind) {
    struct Case {
        const char* what;
        uint32_t directional, point;  // slots 0.. directional, then point
        uint32_t itemFlags;
        uint32_t dirCount, pointCount;
        int32_t firstDir, firstPoint;
    } cases[] = {
        {"nine directional", 9, 0, 0, 7, 0, 8, -1},
        {"nine point", 0, 9, 0, 0, 7, -1, 8},
        {"no directional lights for the item", 3, 2, 0x1000, 0, 2, -1, 4},
        {"a few of each", 2, 3, 0, 2, 3, 1, 4},
    };
    new TestPassShader(m_context, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t mask = 0;
        for (uint32_t i = 0; i < c.directional + c.point; ++i) {
            DdiCmdSetLight light{};
            light.hdr = {sizeof(light), DDI_CMD_SET_LIGHT};
            light.slot = i;
            light.lightType = i < c.directional ? 0 : 1;
            light.color[0] = 1.0f;
            light.color2[1] = 0.5f;
            light.range = 10.0f;
            GlSetLight(m_context, &light);
            mask |= 1u << i;
        }
        DW().providerFvf[1] = GR_FVF_POSITION | GR_FVF_NORMAL;
        BatchWriter batch;
        batch.Shader(1, 0x80000).Item(1, 1, 0, c.itemFlags, mask);
        EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
        const GlDrawState& ds = m_context->drawSelected;
        EXPECT_EQ(ds.dirLightCount, c.dirCount);
        EXPECT_EQ(ds.pointLightCount, c.pointCount);
        EXPECT_EQ(ds.dirLights[0], c.firstDir);
        EXPECT_EQ(ds.pointLights[0], c.firstPoint);
        // Every light of the mask adds to the ambient sum.
        EXPECT_FLOAT_EQ(ds.ambient[1], 0.5f * (float)(c.directional + c.point));
        EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);
    }
}

TEST_F(GlDrawTest, BumpValuesAreClampedAndUnsetOnesDrawUnperturbed) {
    static const uint32_t transforms[1] = {0x100};
    static const uint32_t coords[1] = {0};
    DxPassSetup extra{};
    extra.texCoordCount = 1;
    extra.transforms = transforms;
    extra.texCoords = coords;
    extra.passFlags = 0x400;
    new TestPassShader(m_context, 1, 1, extra);
    float unset;
    const uint32_t allOnes = 0xFFFFFFFF;
    memcpy(&unset, &allOnes, 4);
    DW().bumpValues = {unset, 2.5f, -7.0f, 0.25f};
    BatchWriter batch;
    batch.Shader(1).Item(1, 1);
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    const float* row = m_context->fragmentBlock.bumpEnvMat[0];
    EXPECT_EQ(row[0], 0.0f);
    EXPECT_EQ(row[1], 1.0f);
    EXPECT_EQ(row[2], -1.0f);
    EXPECT_EQ(row[3], 0.25f);
}

TEST_F(GlDrawTest, SamplerLayerBeyondTheMaterialsBindsNoTexture) {
    static const uint32_t layers[2] = {0, 1};
    static const uint32_t transforms[1] = {0};
    static const uint32_t coords[1] = {0};
    DxPassSetup extra{};
    extra.samplerCount = 2;
    extra.samplerLayers = layers;
    extra.texCoordCount = 1;
    extra.transforms = transforms;
    extra.texCoords = coords;
    extra.passFlags = 0x800;
    new TestPassShader(m_context, 1, 1, extra);
    DW().materialLayers = {DDI_INVALID_ID};  // one layer only
    BatchWriter batch;
    batch.Shader(1).Item(1, 1);
    EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
    const std::vector<uint32_t> bound = {DDI_INVALID_ID, DDI_INVALID_ID};
    EXPECT_EQ(DW().boundDuringDraw, bound);
    EXPECT_EQ(GlDrawCallCount(), 1u);
}

// Items in model space take their world from the submodel's first part matrix; model data
// without one leaves the item undrawn, logged, instead of stopping the program.
TEST_F(GlDrawTest, ASubmodelWithoutPartMatricesIsNotDrawn) {
    struct Case {
        const char* what;
        uint32_t matrices;
        uint32_t drawCalls;
        bool logged;
    } cases[] = {
        {"one part matrix", 1, 1, false},
        {"no part matrices", 0, 0, true},
    };
    new TestPassShader(m_context, 1, 1);
    DW().worldSpace = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlTestLog log;
        CGrModel* model = new CGrModel;
        model->IncRef();
        model->m_combinedOffset.Add(0);
        model->m_combinedOffset.Add(c.matrices);
        GrMatrix identity;
        GrMatrixSetIdentity(&identity);
        for (uint32_t i = 0; i < c.matrices; ++i)
            model->m_combinedTransform.Add(identity);
        BatchWriter batch;
        batch.Shader(1).Item(1, 1, 0, 0, 0, model->m_id);
        EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
        EXPECT_EQ(GlDrawCallCount(), c.drawCalls);
        bool logged = false;
        for (const std::string& line : log.Read())
            logged |= line.find("has no part matrices; not drawn") != std::string::npos;
        EXPECT_EQ(logged, c.logged);
        model->DecRef();
    }
}

// A lit quad without vertex colour: the ambient sum plus each directional light's colour
// scaled by the facing of the normal to the light, max(0, n . -direction).
TEST_F(GlDrawTest, DirectionalLightsShadeTheQuad) {
    struct Case {
        const char* what;
        float direction[3];
        float expected[3];  // red, green, blue
    } cases[] = {
        {"facing the light", {0, 0, -1}, {0.5f, 0.25f, 0.0f}},
        {"at sixty degrees", {0, -0.8660254f, -0.5f}, {0.25f, 0.25f, 0.0f}},
        {"from behind", {0, 0, 1}, {0.0f, 0.25f, 0.0f}},
    };
    new TestPassShader(m_context, 1, 1);
    GlFake().shaderFlags = 0x80000;
    DW().providerFvf[1] = GR_FVF_POSITION | GR_FVF_NORMAL;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DdiCmdSetLight light{};
        light.hdr = {sizeof(light), DDI_CMD_SET_LIGHT};
        light.slot = 3;
        light.lightType = 0;
        light.color[0] = 0.5f;
        light.color2[1] = 0.25f;  // its share of the ambient
        memcpy(light.vector, c.direction, sizeof(light.vector));
        light.range = 10.0f;
        GlSetLight(m_context, &light);
        GL_CALL(glClear)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        BatchWriter batch;
        batch.Shader(1, 0x80000).Item(1, 1, 0, 0, 1u << 3);
        EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
        const uint32_t pixel = GlTestRead(m_device, 16, 16)[8 * 16 + 8];
        const float got[3] = {(float)(pixel >> 16 & 0xFF), (float)(pixel >> 8 & 0xFF), (float)(pixel & 0xFF)};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], c.expected[k] * 255.0f, 2.0f) << "channel " << k;
    }
}

// Geosets in model space placed by their submodel's part matrix: the left or the right half
// of the view. Consecutive items of one program keep its transforms only for the same
// placement; every other item shows where its own matrix puts it.
TEST_F(GlDrawTest, EachSubmodelIsPlacedByItsOwnMatrix) {
    new TestPassShader(m_context, 1, 1);
    auto half = [](float x) { return GrMatrix{{{0.5f, 0, 0, x}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0}; };
    CGrModel* models[2];
    for (CGrModel*& model : models) {
        model = new CGrModel;
        model->IncRef();
    }
    // Model 0: submodel 0 on the left, 1 on the right; model 1: submodel 0 on the right.
    models[0]->m_combinedOffset.Add(0);
    models[0]->m_combinedOffset.Add(1);
    models[0]->m_combinedOffset.Add(2);
    models[0]->m_combinedTransform.Add(half(-0.5f));
    models[0]->m_combinedTransform.Add(half(0.5f));
    models[1]->m_combinedOffset.Add(0);
    models[1]->m_combinedOffset.Add(1);
    models[1]->m_combinedTransform.Add(half(0.5f));
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> items;  // (model, submodel)
        bool left, right;
    } cases[] = {
        {"one submodel", {{0, 0}}, true, false},
        {"two submodels of one model", {{0, 0}, {0, 1}}, true, true},
        {"the same submodel of two models", {{0, 0}, {1, 0}}, true, true},
        {"one submodel twice", {{0, 1}, {0, 1}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GL_CALL(glClear)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        BatchWriter batch;
        batch.Shader(1);
        for (const auto& [model, submodel] : c.items) {
            batch.Item(1, 1, 0, 0, 0, models[model]->m_id, DDI_CMD_BATCH_GEOSET_SUBMODEL);
            batch.SetSubmodel(submodel);
        }
        EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
        const std::vector<uint32_t> pixels = GlTestRead(m_device, 16, 16);
        EXPECT_EQ((pixels[8 * 16 + 3] & 0xFFFFFF) != 0, c.left);
        EXPECT_EQ((pixels[8 * 16 + 12] & 0xFFFFFF) != 0, c.right);
    }
    for (CGrModel* model : models)
        model->DecRef();
}

// A pass with its own vertex shader (dcl_position v0; m4x4 oPos, v0, c0; mov oD0, c4) that
// colours the quad with the material constant matTint at c4. Consecutive items of one
// program each load their own records, however the draw shares the selection between them:
// the last item drawn over the others shows its own value.
TEST_F(GlDrawTest, ItemsWithOtherConstantsLoadTheirOwn) {
    const uint32_t tint = GlServices().materialConstantRegister("matTint", 1);
    TestDx9s d = GlTestTintShaderData();
    SetData(7, d);
    const std::vector<DdiSubmodelConstant> red = {{tint, {1, 0, 0, 1}}}, red2 = red;
    const std::vector<DdiSubmodelConstant> green = {{tint, {0, 1, 0, 1}}};
    const std::vector<DdiSubmodelConstant> none;
    struct Case {
        const char* what;
        std::vector<const std::vector<DdiSubmodelConstant>*> items;
        uint32_t pixel;
    } cases[] = {
        {"red, then green", {&red, &green}, 0x00FF00},
        {"green, then red", {&green, &red}, 0xFF0000},
        {"equal records in other arrays", {&green, &red, &red2}, 0xFF0000},
        {"none, then a value", {&none, &green}, 0x00FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GL_CALL(glClear)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        BatchWriter batch;
        batch.Shader(7);
        for (const auto* constants : c.items)
            batch.Constants(constants).Item(1, 1);
        EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
        EXPECT_EQ(GlDrawCallCount(), (uint32_t)c.items.size());
        EXPECT_EQ(GlTestRead(m_device, 16, 16)[8 * 16 + 8] & 0xFFFFFF, c.pixel);
    }
}

#ifdef MG_TEST_GL_COUNTING
// Repeating an item only repeats its draw call: the program, uniforms and states are cached.
TEST_F(GlDrawTest, IdenticalItemsAddOnlyDrawCalls) {
    new TestPassShader(m_context, 1, 1);
    TestGlCounting counting;
    auto run = [&](uint32_t items) {
        BatchWriter batch;
        batch.Shader(1);
        for (uint32_t i = 0; i < items; ++i)
            batch.Item(1, 1);
        EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
        EXPECT_EQ(GlDrawCallCount(), items);
        return counting.Take();
    };
    run(1);  // links and uploads once
    const TestGlCalls one = run(1);
    const TestGlCalls five = run(5);
    EXPECT_EQ(five.useProgram, one.useProgram);
    EXPECT_EQ(five.uniform4fv, one.uniform4fv);
    EXPECT_EQ(five.uniform4f, one.uniform4f);
    EXPECT_EQ(five.uniform1i, one.uniform1i);
    EXPECT_EQ(five.linkProgram, 0u);
}

// Items repeated back to back, as the front end writes them (one shader and one material
// item before the run), cost one draw call each and no state call of any kind: every call
// but the draws is the same for one item as for five.
TEST_F(GlDrawTest, IdenticalItemsIssueNoStateCalls) {
    struct Case {
        const char* what;
        uint32_t type;
        uint32_t fvf;
        uint32_t shaderFlags;
        uint32_t lightMask;
        bool textured;  // one sampler on the material's texture
    } cases[] = {
        {"vertex colour", DDI_CMD_BATCH_GEOSET_SUBMODEL, FMT_A, 0, 0, false},
        {"lit by a directional and a point light", DDI_CMD_BATCH_GEOSET_SUBMODEL, GR_FVF_POSITION | GR_FVF_NORMAL,
         0x80000, 0x3, false},
        {"textured, with the item colour as texture factor", DDI_CMD_BATCH_GEOSET_SUBMODEL, FMT_B, 0x20000, 0,
         true},
        {"translucent", DDI_CMD_BATCH_GEOSET_SUBMODEL, FMT_A, 0x4000000, 0, false},
        // Provider geometry is written afresh for every item, so each item binds its own
        // vertices; nothing else is repeated.
        {"provider in world space", DDI_CMD_BATCH_SUBMODEL, FMT_A, 0, 0, false},
        {"lit provider", DDI_CMD_BATCH_SUBMODEL, GR_FVF_POSITION | GR_FVF_NORMAL, 0x80000, 0x3, false},
        {"textured provider", DDI_CMD_BATCH_SUBMODEL, FMT_B, 0, 0, true},
    };
    std::vector<uint32_t> texels(16, 0xFF8040C0);
    void* bits[1] = {texels.data()};
    HGrTexture texture = GrTextureCreate(bits, GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 1, 0);
    ASSERT_NE(texture, nullptr);
    static const uint32_t samplerLayers[1] = {0};
    // The calls that follow the provider's fresh vertices.
    const std::set<std::string> perProviderItem = {"glBindBuffer", "glBufferSubData", "glVertexAttribPointer",
                                                   "glEnableVertexAttribArray", "glDisableVertexAttribArray",
                                                   "glMapBufferRange", "glBufferData"};
    DdiCmdSetLight lights[2]{};
    for (uint32_t i = 0; i < 2; ++i) {
        lights[i].hdr = {sizeof(lights[i]), DDI_CMD_SET_LIGHT};
        lights[i].slot = i;
        lights[i].lightType = i;
        lights[i].color[0] = 0.5f;
        lights[i].color2[1] = 0.25f;
        lights[i].vector[2] = i ? 2.0f : -1.0f;
        lights[i].range = 10.0f;
        GlSetLight(m_context, &lights[i]);
    }
    CGrModel* model = new CGrModel;
    model->IncRef();
    model->m_combinedOffset.Add(0);
    model->m_combinedOffset.Add(1);
    GrMatrix identity;
    GrMatrixSetIdentity(&identity);
    model->m_combinedTransform.Add(identity);
    uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DxPassSetup extra{};
        if (c.textured) {
            extra.samplerCount = 1;
            extra.samplerLayers = samplerLayers;
            DW().materialLayers = {IGrTextureGetId(IGrTextureGet(texture))};
        } else {
            DW().materialLayers.clear();
        }
        new TestPassShader(m_context, id, 1, extra);
        GlFake().shaderFlags = c.shaderFlags;
        DW().providerFvf[id] = c.fvf;
        DW().geosetFvf = c.fvf;
        TestGlCounting counting;
        auto run = [&](uint32_t items) {
            BatchWriter batch;
            batch.Shader(id, c.shaderFlags).Item(1, id, 0, 0, c.lightMask, model->m_id, c.type);
            for (uint32_t i = 1; i < items; ++i)
                batch.Again();
            EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
            EXPECT_EQ(GlDrawCallCount(), items);
            return counting.Take();
        };
        run(1);  // links, uploads and sets the states once
        const TestGlCalls one = run(1);
        const TestGlCalls five = run(5);
        for (const TestGlStateCall& call : TEST_GL_STATE_CALLS)
            if (c.type == DDI_CMD_BATCH_GEOSET_SUBMODEL || !perProviderItem.count(call.name)) {
                EXPECT_EQ(five.*call.count, one.*call.count) << call.name;
            }
        EXPECT_EQ(five.drawElements, one.drawElements + 4);
        EXPECT_EQ(five.drawArrays, one.drawArrays);
        EXPECT_EQ(five.linkProgram, 0u);
        if (c.textured) {
            EXPECT_GT(one.bindTexture, 0u);  // bound for the batch, unbound after it
        }
        EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);
        ++id;
    }
    DW().materialLayers.clear();
    model->DecRef();
    HandleClose(texture);
}
#endif


// A draw that cannot discard takes the fragment shader's twin without the discard tests:
// every pixel comes out as the full shader gives it, over random quad colours, alpha tests,
// haze, depth tests and the scene's depth offered or not; and where the scene's depth is
// offered, the full shader is drawn with and still discards.
TEST_F(GlDrawTest, DrawsWithoutDiscardsColourAsTheFullShader) {
    GLuint depth = 0;
    GL_CALL(glGenTextures)(1, &depth);
    GL_CALL(glActiveTexture)(GL_TEXTURE0 + 8);
    GL_CALL(glBindTexture)(GL_TEXTURE_2D, depth);
    GL_CALL(glTexImage2D)(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 16, 16, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                          nullptr);
    GL_CALL(glBindTexture)(GL_TEXTURE_2D, 0);
    GL_CALL(glActiveTexture)(GL_TEXTURE0 + m_context->activeTextureUnit);
    GL_CALL(glClearColor)(0.25f, 0.5f, 0.75f, 1.0f);
    GL_CALL(glClear)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const std::vector<uint32_t> cleared = GlTestRead(m_device, 16, 16);
    std::mt19937 random(159);
    new TestPassShader(m_context, 1, 1);
    new TestPassShader(m_context, 2, 1);
    uint32_t leanDraws = 0;
    for (uint32_t round = 0; round < 48; ++round) {
        // Rounds 0 and 1: the scene's depth offered (an empty depth texture, which the
        // full shader's test fails everywhere) and nothing that discards.
        const bool fixed = round < 2;
        const uint32_t colour = (uint32_t)random();
        const bool alphaTest = !fixed && (random() & 1);
        const uint32_t reference = (uint32_t)(random() & 0xFF);
        const bool haze = !fixed && random() % 3 == 0;
        const uint32_t hazeColour = 0xFF000000u | (uint32_t)(random() & 0xFFFFFF);
        const float hazeEnd = 0.25f + (float)(random() % 8) * 0.25f;
        const bool offer = fixed ? round == 0 : random() % 4 == 0;
        const uint32_t shader = !fixed && random() % 3 == 0 ? 2 : 1;
        const uint32_t shaderFlags = !fixed && random() % 3 == 0 ? 0x80u : 0u;
        SCOPED_TRACE(testing::Message() << "round " << round << " colour " << std::hex << colour << " alpha test "
                                        << alphaTest << " reference " << reference << " haze " << haze
                                        << " offered " << offer << " flags " << shaderFlags);
        std::vector<uint32_t> pictures[2];
        for (int lean = 0; lean < 2; ++lean) {
            GlFragmentLeanEnable(lean != 0);
            DW().quadColor = colour;
            m_context->targetDepthTexture = offer ? GlTargetDepth{depth, 16, 16} : GlTargetDepth{};
            GlRenderStateSet(m_context, D3DRS_ALPHAREF, reference);
            GlRenderStateSet(m_context, D3DRS_ALPHAFUNC, 7);
            GlRenderStateSet(m_context, D3DRS_ALPHATESTENABLE, alphaTest ? 1 : 0);
            const DdiCmdSetHaze set = {{sizeof(set), DDI_CMD_SET_HAZE}, hazeColour, 0.0f, hazeEnd, haze ? 1u : 0u};
            GlSetHaze(m_context, &set);
            GL_CALL(glClearColor)(0.25f, 0.5f, 0.75f, 1.0f);
            GL_CALL(glDepthMask)(GL_TRUE);
            m_context->drawSelected.depthWrite = 1;
            GL_CALL(glClear)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            BatchWriter batch;
            batch.Shader(shader, shaderFlags).Item(1, 1);
            EXPECT_EQ(Draw(batch), DDI_RESULT_OK);
            const GlDrawState& ds = m_context->drawSelected;
            if (lean && !ds.fragmentDiscards) {
                ++leanDraws;
                EXPECT_NE(ds.program->fragmentShader, ds.fragmentShader) << "the twin was not drawn with";
            }
            pictures[lean] = GlTestRead(m_device, 16, 16);
        }
        EXPECT_EQ(pictures[1], pictures[0]);
        if (round == 0) {
            EXPECT_EQ(pictures[1], cleared) << "the depth texture's test discarded nothing";
        }
        if (round == 1) {
            EXPECT_NE(pictures[1], cleared) << "the quad was not drawn";
        }
    }
    GlFragmentLeanEnable(true);
    EXPECT_GT(leanDraws, 10u);
    GlRenderStateSet(m_context, D3DRS_ALPHATESTENABLE, 0);
    const DdiCmdSetHaze off = {{sizeof(off), DDI_CMD_SET_HAZE}, 0, 0.0f, 1.0f, 0};
    GlSetHaze(m_context, &off);
    m_context->targetDepthTexture = {};
    GL_CALL(glDeleteTextures)(1, &depth);
}

// The twin's text: the full text less the epilogue's two discard tests, its fog step and
// everything before the epilogue kept; a text without the epilogue has no twin.
TEST(GlFragmentLeanTextTest, TakesOutOnlyTheDiscardTests) {
    const std::string head = "#version 300 es\nvoid main () {\n    fragColor = vec4(1.0);\n";
    std::string lean;
    ASSERT_TRUE(GlFragmentLeanText(head + GL_FRAGMENT_EPILOGUE_TEXT + "}\n", &lean));
    EXPECT_EQ(lean.find("discard"), std::string::npos) << lean;
    EXPECT_EQ(lean.find("s_fragmentDepth"), std::string::npos) << lean;
    const std::string epilogue = GL_FRAGMENT_EPILOGUE_TEXT;
    const std::string fog = epilogue.substr(epilogue.find("    // Handle fog shading\n"));
    EXPECT_EQ(lean, head + fog + "}\n");
    EXPECT_NE(fog.find("mix(gr_fragmentRenderState.fogColor.rgb"), std::string::npos);
    lean = "untouched";
    EXPECT_FALSE(GlFragmentLeanText(head + "}\n", &lean));
    EXPECT_FALSE(GlFragmentLeanText("", &lean));
    EXPECT_EQ(lean, "untouched");
}

}  // namespace
