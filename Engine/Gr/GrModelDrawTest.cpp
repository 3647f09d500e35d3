// Models drawn end to end: created, placed and queued through the device's model call onto
// the OpenGL ES driver on Mesa's software rasteriser, and read back.
#include "Engine/Gr/GrModel.h"

#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/Gles3/GlTestSupport.h"
#include "Tests/Support/TestSupport.h"

#include <vector>

namespace {

constexpr uint32_t SIZE = 32;

class GrModelDrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GlTestUseOffscreen(); }
    void SetUp() override {
        ASSERT_TRUE(OsSdlAcquire());
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        IGrTransformResetStacks();
        m_device = GlTestCreateDevice(SIZE, SIZE);
        ASSERT_NE(m_device, nullptr);
        ASSERT_TRUE(GrDeviceValidate(m_device));
    }
    void TearDown() override {
        for (HGrModel m : m_models)
            HandleClose(m);
        for (HGrGeoset g : m_geosets)
            HandleClose(g);
        for (HGrMaterial m : m_materials)
            HandleClose(m);
        for (HGrTexture t : m_textures)
            HandleClose(t);
        if (m_device)
            HandleClose(m_device);
        IGrModelShutdown();
        IGrTransformResetStacks();
        IGrIdShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        OsSdlRelease();
    }
    // One texture of one colour, loaded as the only layer.
    HGrMaterial Solid(uint32_t color) {
        void** bits = GrImageCreate(GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 1, nullptr);
        for (uint32_t i = 0; i < 16; ++i)
            ((uint32_t*)bits[0])[i] = color;
        m_textures.push_back(GrTextureCreate(bits, GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 1,
                                             GR_TEXTURE_TRANSFER_OWNERSHIP));
        uint32_t op = GR_TEXOP_LOAD, flags = 0;
        m_materials.push_back(GrMaterialCreate(1, &m_textures.back(), &op, &flags, nullptr, nullptr, 0, 4));
        return m_materials.back();
    }
    // A square facing the eye (which looks along +z) at depth z, with texture coordinates.
    HGrGeoset Square(float x0, float y0, float x1, float y1, float z) {
        struct Vertex {
            float x, y, z, u, v;
        } vertices[4] = {{x0, y0, z, 0, 1}, {x1, y0, z, 1, 1}, {x1, y1, z, 1, 0}, {x0, y1, z, 0, 0}};
        const uint16_t both[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};  // either winding
        m_geosets.push_back(GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORD0, vertices, 12, both, 0));
        return m_geosets.back();
    }

    PropContext* m_context = nullptr;
    HGrDevice m_device = nullptr;
    std::vector<HGrModel> m_models;
    std::vector<HGrGeoset> m_geosets;
    std::vector<HGrMaterial> m_materials;
    std::vector<HGrTexture> m_textures;
};

}  // namespace

// A square over the left half of the view, moved right by its part transform: the right
// half shows its colour, the left the clear colour.
TEST_F(GrModelDrawTest, APlacedModelIsDrawnWhereItsPartTransformPutsIt) {
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-1, -1, 1, 1}, 10);
    HGrGeoset square = Square(-1, -1, 0, 1, 5);
    HGrMaterial material = Solid(0xFF20C040);
    HGrModel model = GrModelCreate(1, &square, &material, nullptr, nullptr);
    ASSERT_NE(model, nullptr);
    m_models.push_back(model);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {1, 0, 0});
    GrModelSetTransform(model, 0);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetFrustum(model);

    GrDeviceClear(m_device, 3, 0xFF000080);
    GrDeviceRenderModels(m_device, 1, &model, 0);
    std::vector<uint32_t> pixels = GlTestRead(m_device, SIZE, SIZE);
    GrDeviceEndFrame(m_device);
    EXPECT_EQ(pixels[(SIZE / 2) * SIZE + SIZE * 3 / 4], 0xFF20C040u);
    EXPECT_EQ(pixels[(SIZE / 2) * SIZE + SIZE / 4], 0xFF000080u);
    EXPECT_EQ(IGrModelGet(model)->m_renderRefCount, 0u);
}

// Two vertex groups of one geoset, each a square at the centre placed by its own part: the
// driver reads the combiner's group matrices and draws one square in the top-left quarter,
// one in the bottom-right.
TEST_F(GrModelDrawTest, EachVertexGroupIsDrawnWithItsOwnMatrix) {
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-1, -1, 1, 1}, 10);
    struct Vertex {
        float x, y, z;
        uint32_t group;
        float u, v;
    };
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    for (uint32_t group = 0; group < 2; ++group) {
        uint16_t base = (uint16_t)vertices.size();
        vertices.push_back({-0.5f, -0.5f, 5, group, 0, 1});
        vertices.push_back({0.5f, -0.5f, 5, group, 1, 1});
        vertices.push_back({0.5f, 0.5f, 5, group, 1, 0});
        vertices.push_back({-0.5f, 0.5f, 5, group, 0, 0});
        for (uint16_t i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2})
            indices.push_back((uint16_t)(base + i));
    }
    const uint32_t counts[2] = {1, 1}, parts[2] = {0, 1};
    m_geosets.push_back(GrGeosetCreateGrouped(8, GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_TEXCOORD0, vertices.data(),
                                              (uint32_t)indices.size(), indices.data(), 2, counts, 2, parts, 0));
    HGrGeoset geoset = m_geosets.back();
    ASSERT_NE(geoset, nullptr);
    HGrMaterial material = Solid(0xFFE0A010);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    ASSERT_NE(model, nullptr);
    m_models.push_back(model);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {-0.5f, 0.5f, 0});
    GrModelSetTransform(model, 0);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {0.5f, -0.5f, 0});
    GrModelSetTransform(model, 1);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetFrustum(model);

    GrDeviceClear(m_device, 3, 0xFF000080);
    GrDeviceRenderModels(m_device, 1, &model, 0);
    std::vector<uint32_t> pixels = GlTestRead(m_device, SIZE, SIZE);
    GrDeviceEndFrame(m_device);
    auto at = [&](uint32_t x, uint32_t y) { return pixels[y * SIZE + x]; };  // top row first
    EXPECT_EQ(at(SIZE / 4, SIZE / 4), 0xFFE0A010u);
    EXPECT_EQ(at(SIZE * 3 / 4, SIZE * 3 / 4), 0xFFE0A010u);
    EXPECT_EQ(at(SIZE * 3 / 4, SIZE / 4), 0xFF000080u);
    EXPECT_EQ(at(SIZE / 4, SIZE * 3 / 4), 0xFF000080u);
}
