// The material debug views and the debug views of a model drawn through the device front end
// by the OpenGL ES driver on Mesa's llvmpipe into a fixed-size pbuffer, against committed
// pictures (MG_UPDATE_PICTURES=1 writes them).

#include "Engine/Model/ModelMtl.h"

#include "Engine/Model/ModelMtlBlocks.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/Gles3/GlShaderTranslate.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Model/ModelDebug.h"
#include "Engine/Model/ModelFile.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelPictureFixture.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestSupport.h"

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t QUADS_FILE = 0xB101;
constexpr uint32_t BOXES_FILE = 0xB102;
constexpr uint32_t DEBUG_FILE = 0xB103;

std::string Words(std::initializer_list<uint32_t> words) {
    std::string bytes;
    for (uint32_t w : words)
        bytes.append((const char*)&w, 4);
    return bytes;
}

// A quad facing the view at x from x0 to x0 + 24 and y from 40 to 88 about the model, its
// texture repeated `repeat` times across.
TestModelGeoset Quad(float x0, float repeat) {
    TestModelGeoset g;
    g.modelFvf = 0x15;  // position, normal, one texture set
    g.vertexCount = 4;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
        const float v[8] = {x0 + 24 * c[0], -24 + 48 * c[1], 0, 0, 0, -1, repeat * c[0], repeat * 2 * c[1]};
        g.vertices.append((const char*)v, sizeof(v));
    }
    g.indices = {0, 2, 1, 0, 3, 2};
    return g;
}

// Four quads of one texture: the first shows level 0, the others are small enough for levels
// 1, 2 and 3.
std::string QuadsFile(const std::u16string& texture) {
    TestModelGeometry g;
    TestModelLayeredMtl m;
    TestModelShader s;
    s.texFlags = 0;
    m.shaders = {s};
    g.layered = {m};
    g.geosets = {Quad(-56, 0.05f), Quad(-28, 0.25f), Quad(0, 0.5f), Quad(28, 1.0f)};
    const TestModelSkeleton skeleton;
    TestModelNames names;
    names.textures = {texture};
    return TestModelExpanded(&g, &skeleton, names);
}

// A 256 x 128 DXT1 image of grey blocks at every level.
bool WriteGreyDxt1(const std::u16string& path) {
    const Coord2u dims = {256, 128};
    void** levels = GrImageCreate(GR_FORMAT_DXT1, dims, 0, nullptr);
    const uint32_t count = GrImageGetLevelCount(dims);
    uint32_t w = 256, h = 128;
    for (uint32_t l = 0; l < count; ++l, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
        uint16_t* b = (uint16_t*)levels[l];
        for (size_t i = 0; i < (size_t)((w + 3) / 4) * ((h + 3) / 4); ++i) {
            b[4 * i] = 0x8410;
            b[4 * i + 1] = 0x4208;
            b[4 * i + 2] = b[4 * i + 3] = 0;
        }
    }
    const bool ok = GrImageSaveToFile(path.c_str(), levels, nullptr, GR_FORMAT_DXT1, dims, count);
    GrImageFree(levels);
    return ok;
}

std::string Point(uint8_t kind, uint8_t flags, float x, float y, float z) {
    std::string r(4, '\0');
    r[0] = (char)kind;
    r[1] = (char)flags;
    r.append((const char*)&x, 4).append((const char*)&y, 4).append((const char*)&z, 4);
    return r;
}

std::string BoxPlanes(float sx, float sy, float sz) {
    std::string planes;
    const float p[6][4] = {{1, 0, 0, sx}, {-1, 0, 0, sx}, {0, 1, 0, sy}, {0, -1, 0, sy}, {0, 0, 1, sz}, {0, 0, -1, sz}};
    for (const auto& q : p)
        planes.append((const char*)q, 16);
    return planes;
}

// A tall wall chain around the model, a low wall across it, two free points and two hulls.
std::string CollisionStream() {
    const std::string records = Point(0, 0, -40, -30, 0) + Point(0, 0, 40, -30, 0) + Point(0, 2, 40, 30, 0) +
                                Point(1, 0, -40, 30, 0) + Point(1, 2, 0, 30, 0) + Point(0, 1, -20, 0, 0) +
                                Point(0, 1, 20, 0, 0);
    const std::string sight =
        Words({1, 2}) + Words({3, 6}) + BoxPlanes(12, 12, 12) + Words({1, 6}) + BoxPlanes(30, 20, 8);
    return TestModelFile(2, {{MODEL_CHUNK_COLLISION, Words({2, 7}) + records}, {MODEL_CHUNK_SIGHT_PLANES, sight}});
}

class ModelMtlPictureTest : public ModelPictureFixture {
protected:
    ModelMtlPictureTest() : ModelPictureFixture("ModelMtlPictureTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelPictureFixture::SetUp());
        m_folder = TestMakeTempFolder("modelmtlpicture");
        const std::u16string texture = (m_folder / "grey.dds").u16string();
        ASSERT_TRUE(WriteGreyDxt1(texture));
        ASSERT_TRUE(TestModelWriteArchive(QUADS_FILE, 2, QuadsFile(texture)));
        TestModelGeometry boxes;
        boxes.layered = {TestModelPlainMaterial()};
        for (int i = 0; i < 3; ++i) {
            const float lo[3] = {-44.0f + 32 * i, -12, -12}, hi[3] = {-20.0f + 32 * i, 12, 12};
            boxes.geosets.push_back(TestModelBox(lo, hi, 0));
        }
        TestModelSkeleton skeleton;
        skeleton.cylinders = {{0, 30, -10, 20}};
        ASSERT_TRUE(TestModelWriteArchive(BOXES_FILE, 2, TestModelExpanded(&boxes, &skeleton)));
        ASSERT_TRUE(TestModelWriteArchive(DEBUG_FILE, 2, TestModelExpanded(&boxes, &skeleton)));
        ASSERT_TRUE(TestModelWriteArchive(DEBUG_FILE, 11, CollisionStream()));
    }
    HModel Create(uint32_t fileId) {
        HModel model = ModelCreate(ModelTestPath(fileId).c_str(), {64, 64, 100}, MODEL_INSTANCE_FLAG_NO_FADE_IN, nullptr);
        m_models.push_back(model);
        return model;
    }
    // The model's graphics model at the middle of the picture, turned about x by `tilt`.
    static void Place(HGrModel model, float tilt) {
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, {64, 64, 100});
        if (tilt)
            GrTransformRotate(GR_TRANSFORM_WORLD, tilt, {1, 0, 0});
        GrModelSetTransform(model, 0);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    }

    std::filesystem::path m_folder;
};

}  // namespace

// The mip-level view shows the quads' texture untinted where level 0 is drawn, and red,
// green and blue where levels 1, 2 and 3 are.
TEST_F(ModelMtlPictureTest, TheMipLevelViewTintsTheLevels) {
    HModel model = Create(QUADS_FILE);
    ASSERT_TRUE(ModelSetMaterialDebugMode(model, 1));
    HGrModel drawn = IModelGet(model)->m_grModel;
    Place(drawn, 0);
    const std::vector<uint32_t> shot = Shot({drawn}, "MipLevelView");
    EXPECT_NE(At(shot, 64 - 56 + 12, 64), At(shot, 64 - 28 + 12, 64));
}

// The complexity view draws the three geosets of the model in the colour of three sources.
TEST_F(ModelMtlPictureTest, TheComplexityViewColoursTheModel) {
    HModel model = Create(BOXES_FILE);
    ASSERT_TRUE(ModelSetMaterialDebugMode(model, 2));
    HGrModel drawn = IModelGet(model)->m_grModel;
    Place(drawn, 0);
    const std::vector<uint32_t> shot = Shot({drawn}, "ComplexityView");
    ModelPictureExpectColor(At(shot, 64 - 32, 64), 0xFF66FF66, "a box");
    ModelPictureExpectColor(At(shot, 64 + 32, 64), 0xFF66FF66, "another box");
}

// Debug views 1 (sight hulls), 2 (meshes and walls), 4 (flat collision) and 7 (the first
// bounding cylinder), tilted to show their depth.
TEST_F(ModelMtlPictureTest, DebugViewsShowHullsWallsCollisionAndCylinders) {
    HModel model = Create(DEBUG_FILE);
    for (uint32_t type : {1u, 2u, 4u, 7u}) {
        SCOPED_TRACE(type);
        ModelSetDebugView(model, type);
        HGrModel debug = IModelGet(model)->m_grEffectModel;
        ASSERT_NE(debug, nullptr);
        Place(debug, 1.0f);
        const std::vector<uint32_t> shot = Shot({debug}, "DebugView" + std::to_string(type));
        EXPECT_NE(At(shot, 64, 64), MODEL_PICTURE_BACKGROUND);
    }
}

namespace {

constexpr uint32_t BLOCK_FILE = 0xB104;

// One quad of a program material of two layers: the grey texture under a half-transparent
// red one.
std::string BlockFile(const std::u16string& grey, const std::u16string& red) {
    TestModelGeometry g;
    TestModelLayeredMtl m;
    m.pixelShaderId = 1;
    TestModelShader base, over;
    over.texOp = 6;  // modulate
    over.texPathIndex = 1;
    m.shaders = {base, over};
    g.layered = {m};
    g.geosets = {Quad(-40, 1.0f), Quad(16, 1.0f)};
    const TestModelSkeleton skeleton;
    TestModelNames names;
    names.textures = {grey, red};
    return TestModelExpanded(&g, &skeleton, names);
}

}  // namespace

// On OpenGL ES (whose metric 19 has 0x8000 and not 0x200) the program material draws through
// its material block: the second layer laid over the first by its alpha, lit by the light.
TEST_F(ModelMtlPictureTest, AProgramMaterialDrawsItsBlock) {
    const std::u16string red = (m_folder / "red.tga").u16string();
    const Coord2u dims = {8, 8};
    void** levels = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    for (uint32_t i = 0; i < 64; ++i)
        ((uint32_t*)levels[0])[i] = 0x80FF0000;
    ASSERT_TRUE(GrImageSaveToFile(red.c_str(), levels, nullptr, GR_FORMAT_ARGB_8888, dims, 1));
    GrImageFree(levels);
    ASSERT_TRUE(TestModelWriteArchive(BLOCK_FILE, 2, BlockFile((m_folder / "grey.dds").u16string(), red)));
    const uint8_t white[3] = {255, 255, 255};
    HGrLight light = Keep(GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1));
    GrLightSetDirection(light, {0, 0, 1}, 0);
    HModel model = Create(BLOCK_FILE);
    HGrModel drawn = IModelGet(model)->m_grModel;
    ASSERT_TRUE(IGrMaterialGet(IModelGet(model)->m_iOpaqueMtls->mtls[0])->m_shader->IsBinary());
    Place(drawn, 0);
    TestLogLines log;
    const std::vector<uint32_t> shot = Shot({drawn}, "ProgramBlock");
    EXPECT_TRUE(log.ReadErrors().empty());
    // Grey (132, 130, 132) and red halved, under the white light.
    ModelPictureExpectColor(At(shot, 64 - 28, 64), 0xFFC14041, "the left quad");
    ModelPictureExpectColor(At(shot, 64 + 28, 64), 0xFFC14041, "the right quad");
    ModelPictureExpectColor(At(shot, 64, 64), MODEL_PICTURE_BACKGROUND, "between them");
}

// The glow program, which only a device reporting pixel programs of its own (bit 0x200 of
// metric 19, which no real driver reports) draws, translates and compiles on Mesa too.
TEST_F(ModelMtlPictureTest, TheGlowProgramCompilesOnMesa) {
    uint32_t bytes = 0;
    const uint8_t* tokens = ModelMtlGetGlowProgram(&bytes);
    ASSERT_EQ(bytes % 4, 0u);
    std::vector<uint32_t> words(bytes / 4);
    memcpy(words.data(), tokens, bytes);
    uint32_t registers[MODEL_MTL_GLOW_CONSTANT_COUNT];
    for (uint32_t i = 0; i < MODEL_MTL_GLOW_CONSTANT_COUNT; ++i)
        registers[i] = i | 1u << 16;
    const GlTranslateInput input = {words.data(), (uint32_t)words.size(), MODEL_MTL_GLOW_CONSTANT_COUNT,
                                    MODEL_MTL_GLOW_CONSTANTS, registers, 0, 0, 0};
    std::string text;
    ASSERT_TRUE(TranslateShaderText(input, &text));
    const GLuint shader = TranslateShader(input);
    EXPECT_NE(shader, 0u) << text;
    if (shader)
        GL_CALL(glDeleteShader)(shader);
}
