// Particle clouds, lightning bolts and a streak trail, advanced with the effects' generator
// seeded and drawn through the device front end by the OpenGL ES driver on Mesa's llvmpipe
// (pinned before EGL loads) into a fixed-size pbuffer, against committed pictures
// (MG_UPDATE_PICTURES=1 writes them).

#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrLightning.h"
#include "Engine/Gr/GrStreak.h"

#include "Base/Rtl/Random.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/TestGrScene.h"
#include "Tests/Support/TestPicture.h"

#include <math.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 128;
constexpr uint32_t HEIGHT = 128;
constexpr int CHANNEL_TOLERANCE = 3;
constexpr size_t MAX_DIFFERING = 16;
constexpr uint32_t BACKGROUND = 0xFF102030;
constexpr float DEPTH = 200;  // the view's z range, from 0 into the screen

class GrEffectsPictureTest : public TestGrSceneFixture {
protected:
    GrEffectsPictureTest() : TestGrSceneFixture(WIDTH, HEIGHT) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TestGrSceneFixture::SetUp());
        LoadPixelView(DEPTH);
        RandomRandSeed(68);
        // The vertices' own colours on white.
        HGrTexture texture = GrBuildColorTexture(0xFFFFFFFF);
        const uint32_t op = GR_TEXOP_LOAD, texFlags = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_DIFFUSE;
        m_material = Keep(GrMaterialCreate(1, &texture, &op, &texFlags, nullptr, nullptr, 0, GR_SORT_DEFAULT));
        HandleClose(texture);
    }
    // The effects in one model centred in the picture, drawn and compared.
    void DrawAndCompare(const std::vector<HandleRec*>& effects, const std::string& name) {
        std::vector<HGrMaterial> materials(effects.size(), m_material);
        HGrModel model = Keep(GrModelCreate((uint32_t)effects.size(), effects.data(), materials.data(), nullptr,
                                            nullptr));
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, {WIDTH / 2.0f, HEIGHT / 2.0f, DEPTH / 2});
        GrModelSetTransform(model, 0);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrModelSetFrustum(model);
        DrawModels({model}, BACKGROUND);
        TestExpectDevicePicture(std::string(MG_EFFECTS_TEST_DATA) + "/" + name + ".png", m_device, WIDTH, HEIGHT,
                                CHANNEL_TOLERANCE, MAX_DIFFERING);
        m_shot = ReadBack();
        GrDeviceEndFrame(m_device);
    }
    // Pixels of the last picture that are not background, in a rectangle (y from the top).
    size_t Covered(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const {
        size_t n = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                n += m_shot[y * WIDTH + x] != BACKGROUND;
        return n;
    }

    HGrMaterial m_material = nullptr;
    std::vector<uint32_t> m_shot;
};

// Camera-facing quads on the left, flat turned squares on the right, both red to blue and
// shrinking as they age.
TEST_F(GrEffectsPictureTest, CloudOfQuadsAndFlatSquaresWithRamps) {
    std::vector<HandleRec*> clouds;
    const float x[2] = {-30, 30};
    const uint32_t flags[2] = {GR_CLOUD_QUAD_GEOMETRY, GR_CLOUD_FLAT};
    const float times[3] = {0, 1, 2}, sizes[3] = {10, 6, 3};
    const uint32_t colors[3] = {0xFFFF2020, 0xFF20FF20, 0xFF2020FF};
    const float radius[2] = {0, 24}, none[2] = {0, 0}, mass[2] = {1, 1};
    for (int i = 0; i < 2; ++i) {
        HGrCloud cloud = Keep(GrCloudCreate(0, 1, {0, 0, 0}, {0, 0, 0}, 0, 2, 2, 0, nullptr, flags[i]));
        ASSERT_EQ(GrCloudAddEmitter(cloud, GR_CLOUD_SHAPE_SPHERE, 0.05f, radius, {0, 0, 0}, none, none, none, mass),
                  0u);
        ASSERT_TRUE(GrCloudSetScaleRamp(cloud, 3, times, sizes));
        ASSERT_TRUE(GrCloudSetColorRamp(cloud, 3, times, colors));
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, {x[i], 0, 0});
        GrCloudSetEmitterTransform(cloud, 0);
        const uint32_t on = 1;
        for (int step = 0; step < 30; ++step)
            ASSERT_EQ(GrCloudUpdate(cloud, 0.05f, {0, 0, 0}, 1, &on), 1u);
        clouds.push_back(cloud);
    }
    DrawAndCompare(clouds, "CloudQuadsAndFlat");
    // Each cloud covers its half around its centre; the corners stay clear.
    EXPECT_GT(Covered(14, 44, 54, 84), 400u);
    EXPECT_GT(Covered(74, 44, 114, 84), 400u);
    EXPECT_EQ(Covered(0, 0, 8, 8), 0u);
}

// Two bolts across the picture: above, one of a single segment; below, one of eight.
TEST_F(GrEffectsPictureTest, BoltsOfOneAndEightSegments) {
    std::vector<HandleRec*> bolts;
    const float lifetime[2] = {5, 5}, point[2] = {0, 0};
    const uint32_t segments[2] = {1, 8};
    const float y[2] = {30, -30};
    const float ramp[2] = {0, 5};
    const uint32_t colors[2] = {0xFFA0C0FF, 0xFF4040FF};
    for (int i = 0; i < 2; ++i) {
        HGrLightning effect = Keep(GrLightningCreate(0, lifetime, 0, segments[i], 0, 16, 2, 0.12f, 0));
        ASSERT_EQ(GrLightningAddSource(effect, GR_LIGHTNING_END_DISC, 0.5f, point, {-50, y[i], 0}, 1), 0u);
        ASSERT_EQ(GrLightningAddTarget(effect, GR_LIGHTNING_END_DISC, point, {50, y[i], 0}), 0u);
        ASSERT_TRUE(GrLightningSetColorRamp(effect, 2, ramp, colors));
        ASSERT_EQ(GrLightningUpdate(effect, 1, 1, 1), 1u);
        bolts.push_back(effect);
    }
    DrawAndCompare(bolts, "Bolts1And8");
    // Both bolts span the picture between x = 14 and 114 (y from the top: 34 and 94).
    EXPECT_GT(Covered(14, 24, 114, 44), 100u);
    EXPECT_GT(Covered(14, 74, 114, 114), 100u);
    EXPECT_EQ(Covered(0, 54, 128, 74), 0u);
}

// An edge 16 units tall swept along a wave (the material is opaque: the fade of the tail does
// not show). Point A is the upper end, so that the strip's triangles turn clockwise, the way
// the device draws front faces.
TEST_F(GrEffectsPictureTest, StreakTrail) {
    HGrStreak streak = Keep(GrStreakCreate(0));
    ASSERT_EQ(GrStreakAddEmitter(streak, 1, 0.05f, 1, 0), 0u);
    ASSERT_TRUE(GrStreakSetEmitterColor(streak, 0, 0xFFFFC040));
    for (int step = 0; step <= 20; ++step) {
        const float x = -50 + 5.0f * step, y = 20 * sinf(step * 0.3f);
        ASSERT_TRUE(GrStreakUpdate(streak, 0, 0.05f, {x, y + 8, 0}, {0, 0, 0}, {x, y - 8, 0}, {0, 0, 0}));
    }
    GrStreakUpdateBounds(streak);
    DrawAndCompare({streak}, "StreakTrail");
    EXPECT_GT(Covered(14, 20, 114, 108), 800u);
    EXPECT_EQ(Covered(0, 0, 8, 8), 0u);
}

}  // namespace
