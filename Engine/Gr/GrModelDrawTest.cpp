// Models drawn end to end: created, placed and queued through the device's model call onto
// the OpenGL ES driver on Mesa's software rasteriser, and read back.
#include "Engine/Gr/GrModel.h"

#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Tests/Support/TestGrScene.h"
#include "Tests/Support/TestSupport.h"

#include <vector>

namespace {

constexpr uint32_t SIZE = 32;
constexpr uint32_t CLEAR = 0xFF000080;

class GrModelDrawTest : public TestGrSceneFixture {
protected:
    GrModelDrawTest() : TestGrSceneFixture(SIZE, SIZE) {}
    // One texture of one colour, loaded as the only layer.
    HGrMaterial Solid(uint32_t color) {
        void** bits = GrImageCreate(GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 1, nullptr);
        for (uint32_t i = 0; i < 16; ++i)
            ((uint32_t*)bits[0])[i] = color;
        HGrTexture texture =
            Keep(GrTextureCreate(bits, GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 1, GR_TEXTURE_TRANSFER_OWNERSHIP));
        uint32_t op = GR_TEXOP_LOAD, flags = 0;
        return Keep(GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0, 4));
    }
    // A square facing the eye (which looks along +z) at depth z, with texture coordinates.
    HGrGeoset Square(float x0, float y0, float x1, float y1, float z) {
        struct Vertex {
            float x, y, z, u, v;
        } vertices[4] = {{x0, y0, z, 0, 1}, {x1, y0, z, 1, 1}, {x1, y1, z, 1, 0}, {x0, y1, z, 0, 0}};
        const uint16_t both[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};  // either winding
        return Keep(GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORD0, vertices, 12, both, 0));
    }
    // The model in the current view over the clear colour, read back; the frame ended.
    std::vector<uint32_t> Frame(HGrModel model) {
        GrModelSetFrustum(model);
        DrawModels({model}, CLEAR);
        std::vector<uint32_t> pixels = ReadBack();
        GrDeviceEndFrame(m_device);
        return pixels;
    }
};

}  // namespace

// A square over the left half of the view, moved right by its part transform: the right
// half shows its colour, the left the clear colour.
TEST_F(GrModelDrawTest, APlacedModelIsDrawnWhereItsPartTransformPutsIt) {
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-1, -1, 1, 1}, 10);
    HGrGeoset square = Square(-1, -1, 0, 1, 5);
    HGrMaterial material = Solid(0xFF20C040);
    HGrModel model = Keep(GrModelCreate(1, &square, &material, nullptr, nullptr));
    ASSERT_NE(model, nullptr);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {1, 0, 0});
    GrModelSetTransform(model, 0);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);

    std::vector<uint32_t> pixels = Frame(model);
    EXPECT_EQ(pixels[(SIZE / 2) * SIZE + SIZE * 3 / 4], 0xFF20C040u);
    EXPECT_EQ(pixels[(SIZE / 2) * SIZE + SIZE / 4], CLEAR);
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
    HGrGeoset geoset = Keep(GrGeosetCreateGrouped(8, GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_TEXCOORD0,
                                                  vertices.data(), (uint32_t)indices.size(), indices.data(), 2, counts,
                                                  2, parts, 0));
    ASSERT_NE(geoset, nullptr);
    HGrMaterial material = Solid(0xFFE0A010);
    HGrModel model = Keep(GrModelCreate(1, &geoset, &material, nullptr, nullptr));
    ASSERT_NE(model, nullptr);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {-0.5f, 0.5f, 0});
    GrModelSetTransform(model, 0);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {0.5f, -0.5f, 0});
    GrModelSetTransform(model, 1);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);

    std::vector<uint32_t> pixels = Frame(model);
    auto at = [&](uint32_t x, uint32_t y) { return pixels[y * SIZE + x]; };  // top row first
    EXPECT_EQ(at(SIZE / 4, SIZE / 4), 0xFFE0A010u);
    EXPECT_EQ(at(SIZE * 3 / 4, SIZE * 3 / 4), 0xFFE0A010u);
    EXPECT_EQ(at(SIZE * 3 / 4, SIZE / 4), CLEAR);
    EXPECT_EQ(at(SIZE / 4, SIZE * 3 / 4), CLEAR);
}
