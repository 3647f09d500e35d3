// A double-sided cloth hung in the wind, stepped 30 times and drawn lit through the device
// front end by the OpenGL ES driver on Mesa's llvmpipe (pinned before EGL loads) into a
// fixed-size pbuffer, against a committed picture (MG_UPDATE_PICTURES=1 writes it).

#include "Engine/Gr/GrCloth.h"

#include "Base/Rtl/Random.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/TestGrScene.h"
#include "Tests/Support/TestPicture.h"

#include <math.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 128;
constexpr uint32_t HEIGHT = 128;
// llvmpipe's lighting rounds a little differently from run to run of the driver's versions.
constexpr int CHANNEL_TOLERANCE = 3;
constexpr size_t MAX_DIFFERING = 16;
constexpr uint32_t BACKGROUND = 0xFF203040;
constexpr float DEPTH = 200;  // the view's z range, from 0 into the screen

// A grid of SIDE x SIDE vertices SPACING apart, hanging from its top row (the locked
// vertices, first), in the xy plane of the model.
constexpr uint32_t SIDE = 9;
constexpr float SPACING = 8;

struct Grid {
    std::vector<float> vertices;  // position, then one (u, v) pair
    std::vector<uint16_t> indices;
    std::vector<uint16_t> pairs;
    std::vector<float> lengths;
};

Grid MakeGrid() {
    Grid g;
    const float half = SPACING * (SIDE - 1) / 2;
    for (uint32_t row = 0; row < SIDE; ++row) {
        for (uint32_t column = 0; column < SIDE; ++column) {
            g.vertices.insert(g.vertices.end(), {(float)column * SPACING - half, -(float)row * SPACING, 0,
                                                 (float)column / (SIDE - 1), (float)row / (SIDE - 1)});
        }
    }
    auto at = [](uint32_t row, uint32_t column) { return (uint16_t)(row * SIDE + column); };
    auto link = [&](uint16_t a, uint16_t b, float length) {
        g.pairs.insert(g.pairs.end(), {a, b});
        g.lengths.push_back(length);
    };
    for (uint32_t row = 0; row < SIDE; ++row) {
        for (uint32_t column = 0; column < SIDE; ++column) {
            if (column + 1 < SIDE)
                link(at(row, column), at(row, column + 1), SPACING);
            if (row + 1 < SIDE)
                link(at(row, column), at(row + 1, column), SPACING);
            if (row + 1 < SIDE && column + 1 < SIDE) {
                link(at(row, column), at(row + 1, column + 1), SPACING * sqrtf(2));
                link(at(row, column + 1), at(row + 1, column), SPACING * sqrtf(2));
                g.indices.insert(g.indices.end(), {at(row, column), at(row + 1, column), at(row, column + 1),
                                                   at(row, column + 1), at(row + 1, column), at(row + 1, column + 1)});
            }
        }
    }
    return g;
}

class GrClothPictureTest : public TestGrSceneFixture {
protected:
    GrClothPictureTest() : TestGrSceneFixture(WIDTH, HEIGHT) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TestGrSceneFixture::SetUp());
        LoadPixelView(DEPTH);
        RandomRandSeed(68);
    }
    void TearDown() override {
        TestGrSceneFixture::TearDown();
        IGrClothShutdown();
    }
};

// Turned more than half way about y, so the viewer sees the side the triangles face away
// from, lit through the back copy's negated normals.
TEST_F(GrClothPictureTest, DoubleSidedClothAfter30Steps) {
    const uint8_t color[3] = {255, 230, 200}, ambient[3] = {40, 40, 60};
    HGrLight light = Keep(GrLightCreate(GR_LIGHT_DIRECTIONAL, color, 1.0f));
    GrLightSetSecondaryColor(light, ambient, 1.0f);
    GrLightSetDirection(light, {0.0f, -0.6f, 0.8f}, 0);

    Grid grid = MakeGrid();
    HGrCloth cloth = Keep(GrClothCreate(1, SIDE * SIDE, grid.vertices.data(), (uint32_t)grid.indices.size(),
                                        grid.indices.data(), SIDE, nullptr, 0, nullptr, 0, nullptr,
                                        GR_CLOTH_DOUBLE_SIDED | GR_CLOTH_NORMALIZE));
    ASSERT_EQ(GrClothSetConstraints(cloth, 0, (uint32_t)grid.lengths.size(), grid.pairs.data(), grid.lengths.data()),
              1);
    HGrTexture texture = GrBuildColorTexture(0xFFFFFFFF);
    const uint32_t op = GR_TEXOP_LOAD, texFlags = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_DIFFUSE;
    HGrMaterial lit = Keep(GrMaterialCreate(1, &texture, &op, &texFlags, nullptr, nullptr, 0, GR_SORT_DEFAULT));
    HandleClose(texture);
    HGrModel model = Keep(GrModelCreate(1, &cloth, &lit, nullptr, nullptr));
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {WIDTH / 2.0f, HEIGHT - 16.0f, DEPTH / 2});
    GrTransformRotate(GR_TRANSFORM_WORLD, 2.6f, {0, 1, 0});
    GrModelSetTransform(model, 0);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);

    // Gravity, and wind blowing partly toward the viewer.
    for (int step = 0; step < 30; ++step)
        ASSERT_EQ(GrClothUpdate(cloth, GR_CLOTH_STEP, 8, model, 0, {40, -300, -120}, 1), 1);

    GrModelSetFrustum(model);
    DrawModels({model}, BACKGROUND);
    TestExpectDevicePicture(std::string(MG_CLOTH_TEST_DATA) + "/DoubleSidedAfter30Steps.png", m_device, WIDTH,
                            HEIGHT, CHANNEL_TOLERANCE, MAX_DIFFERING);
    std::vector<uint32_t> shot = ReadBack();
    // Below its middle the cloth covers the centre of the picture; the top corners stay clear.
    EXPECT_NE(shot[(HEIGHT / 2) * WIDTH + WIDTH / 2], BACKGROUND);
    EXPECT_EQ(shot[1 * WIDTH + 1], BACKGROUND);
    EXPECT_EQ(shot[1 * WIDTH + WIDTH - 2], BACKGROUND);
    GrDeviceEndFrame(m_device);
}

}  // namespace
