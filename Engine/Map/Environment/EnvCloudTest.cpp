#include "Engine/Map/Environment/EnvCloud.h"

#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Map/Environment/Env.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestEnvChunk.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

TEST(EnvCloud, TheDiscSpansOneTextureRepeat) {
    EnvCloudVertex v[ENV_CLOUD_DISC_VERTICES];
    uint16_t idx[ENV_CLOUD_DISC_INDICES];
    EnvCloudDisc(v, idx);
    EXPECT_EQ(v[0].color, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(v[0].x, 0);
    // Ring 0 lies on the centre, ring 6 on the rim: transparent, half a texture out.
    EXPECT_FLOAT_EQ(v[1].x, 0);
    EXPECT_EQ(v[1].color, 0xFFFFFFFFu);
    const EnvCloudVertex& rim = v[1 + 24 * 6];
    EXPECT_FLOAT_EQ(rim.x, 28072);
    EXPECT_EQ(rim.color, 0x00FFFFFFu);
    EXPECT_FLOAT_EQ(rim.u, 0.5f);
    EXPECT_EQ(v[1 + 24 * 3].color >> 24, (uint32_t)((1 - 0.25f) * 255));
    EXPECT_NEAR(rim.x / rim.u, ENV_CLOUD_SPAN, 1e-2f);
    const uint16_t fan[3] = {0, 1, 2}, closing[3] = {0, 24, 1}, band[6] = {1, 26, 2, 1, 25, 26};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(idx[i], fan[i]);
        EXPECT_EQ(idx[69 + i], closing[i]);
    }
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(idx[72 + i], band[i]);
    for (unsigned i = 0; i < ENV_CLOUD_DISC_INDICES; ++i)
        ASSERT_LT(idx[i], ENV_CLOUD_DISC_VERTICES);
}

TEST(EnvCloud, GroundAlphaFadesUpToTheLayer) {
    struct Case {
        float altitude, height, fade, alpha;
    } cases[] = {
        {0, 1000, 0.25f, 1},        // below the fade band (500 up to 1000)
        {500, 1000, 0.25f, 1},      // at its foot
        {750, 1000, 0.25f, 0.5f},   // half way
        {1000, 1000, 0.25f, 0},     // at the layer
        {1500, 1000, 0.25f, 0},     // above it, not below 0
        {NAN, 1000, 0.25f, 0},      // a height that is no number casts no shadow
        {0, 0, 0.25f, 1},           // a layer on the ground: no band
        {1, 0, 0.25f, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(EnvCloudGroundAlpha(c.altitude, c.height, c.fade), c.alpha) << c.altitude;
}

namespace {

// Locals with cloud layers of the given heights and fades (all naming a texture), loaded on
// the recording driver, over a terrain or none.
class EnvCloudMap : public testing::Test {
protected:
    void SetUp() override {
        device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_NE(device, nullptr);
        MapParamsInit(&params, {6144, 6144});
    }
    void TearDown() override {
        EnvDestroy(env);
        if (terrain)
            TerrainDestroy(terrain);
        HandleClose(device);
        IGrDeviceForgetChoice();
        IGrIdShutdown();
    }
    struct Layer {
        uint8_t opacity, fade;
        uint32_t height;
    };
    void Load(const std::vector<Layer>& layers, bool withTerrain) {
        if (withTerrain)
            terrain = TerrainCreateEmpty({0, 0, 6144, 6144}, 0);
        TestEnvChunk c = TestEnvChunkBasic();
        for (auto& table : c.tables)
            table.push_back(table[0]);
        c.tables[0].resize(1);
        for (unsigned i = 0; i < layers.size(); ++i) {
            c.tables[0].push_back(TestEnvCloud(layers[i].opacity, layers[i].fade, layers[i].height, 0, 128, 0));
            c.locals.push_back({{(uint16_t)(i + 1), 1, 1, 1, 1, 1, 1, 1}, (int32_t)(1000 * i), 0, 10, 20});
        }
        std::string bytes = TestEnvChunkBytes(c);
        env = EnvLoad(&params, (uint32_t)bytes.size(), bytes.data(), u"cloud.dds\0", terrain, nullptr);
        ASSERT_TRUE(env);
    }
    unsigned AlphaTextures() const {
        unsigned n = 0;
        for (HandleRec* t : env->cloudShadows.alphaTextures)
            n += t != nullptr;
        return n;
    }
    // The layers drawn from eye after an update with the selection.
    std::vector<HandleRec*> Drawn(std::vector<EnvSelection> layers, const Vec3& eye) {
        EnvCloud* cloud = &env->cloudShadows;
        cloud->selection.Trim(0);
        for (const EnvSelection& e : layers)
            EnvCloudSelectAdd(cloud, e.key, e.weight);
        EnvCloudUpdate(cloud, 0.5f, {1, 0, 0});
        TArray<HandleRec*> models;
        EnvCloudRender(cloud, eye, &models);
        return std::vector<HandleRec*>(models.Ptr(), models.Ptr() + models.Count());
    }

    CGrDdiRecorder driver{GR_INTERFACE_DX9};
    HGrDevice device = nullptr;
    MapParams params;
    Terrain* terrain = nullptr;
    Environment* env = nullptr;
};

} // namespace

TEST_F(EnvCloudMap, EqualHeightsShareAnAlphaTextureAndAFadeOfZeroMakesNone) {
    Load({{255, 64, 2000}, {255, 128, 2000}, {255, 0, 3000}}, true);
    EXPECT_EQ(AlphaTextures(), 1u);
    EXPECT_FLOAT_EQ(env->cloudShadows.alphaKeys[0], 2000);
    // The layer over the alpha texture uses it; the one of fade 0 draws plain.
    Drawn({{0, 0.6f}, {2, 0.4f}}, {0, 0, 0});
    EXPECT_EQ(env->cloudShadows.usesAlpha[0], 1u);
    EXPECT_EQ(env->cloudShadows.usesAlpha[1], 0u);
    EXPECT_TRUE(env->cloudShadows.models[0] && env->cloudShadows.models[1]);
}

TEST_F(EnvCloudMap, ASixthHeightIsLoggedAndGetsNoAlpha) {
    TestLogLines log;
    Load({{255, 64, 1000}, {255, 64, 2000}, {255, 64, 3000}, {255, 64, 4000}, {255, 64, 5000}, {255, 64, 6000}},
         true);
    EXPECT_EQ(AlphaTextures(), 5u);
    std::vector<std::string> lines = log.Read();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "1:Maps can have a maximum of 5 cloud alpha textures."),
              lines.end());
    Drawn({{5, 1}}, {0, 0, 0});
    EXPECT_EQ(env->cloudShadows.usesAlpha[0], 0u);
    EXPECT_TRUE(env->cloudShadows.models[0]);
}

TEST_F(EnvCloudMap, WithoutTerrainEveryLayerIsPlain) {
    Load({{255, 64, 2000}}, false);
    EXPECT_EQ(AlphaTextures(), 0u);
    std::vector<HandleRec*> drawn = Drawn({{0, 1}}, {0, 0, 0});
    EXPECT_EQ(env->cloudShadows.usesAlpha[0], 0u);
    ASSERT_EQ(drawn.size(), 1u);
    // Under the layer, white at the layer's weight and opacity, raised to the layer's height.
    uint32_t alpha = (uint32_t)(env->envArray[0]->cloud.opacity * 255);
    EXPECT_EQ(IGrModelGet(drawn[0])->m_submodel[0].m_color, alpha << 24 | 0xFFFFFFu);
    unsigned count;
    const GrMatrix* matrices;
    IGrModelGetSubmodelTransform(IGrModelGet(drawn[0]), 0, &count, &matrices);
    ASSERT_GE(count, 1u);
    EXPECT_FLOAT_EQ(matrices[0].m[2][3], -2000);
}

TEST_F(EnvCloudMap, AnEyeAtTheLayerOrATransparentHeaviestLayerDrawsNothing) {
    Load({{255, 0, 2000}, {0, 0, 3000}}, false);
    // At the layer's height (altitude 2000 is z -2000) the shadow fades out entirely.
    EXPECT_TRUE(Drawn({{0, 1}}, {0, 0, -2000}).empty());
    EXPECT_EQ(Drawn({{0, 1}}, {0, 0, -1750}).size(), 1u);
    // The heaviest layer fully transparent ends the drawing, the visible second one too.
    EXPECT_TRUE(Drawn({{1, 0.7f}, {0, 0.3f}}, {0, 0, 0}).empty());
    EXPECT_EQ(Drawn({{0, 0.7f}, {1, 0.3f}}, {0, 0, 0}).size(), 1u);
}

TEST_F(EnvCloudMap, TheScrollFollowsTheWindAtTheWeightedSpeed) {
    Load({{255, 0, 2000}}, false);
    float speed = env->envArray[0]->cloud.speed;
    Drawn({{0, 0.5f}, {-1, 0.5f}}, {0, 0, 0});
    float expected = (0.5f * speed + 0.5f * env->envGlobal.cloud.speed) * 0.5f * 0.01f;
    EXPECT_FLOAT_EQ(env->cloudShadows.scrollU, expected);
    EXPECT_FLOAT_EQ(env->cloudShadows.scrollV, 0);
    // The same layers keep their models; a fade asks for new ones.
    HandleRec* model = env->cloudShadows.models[0];
    int32_t signature = env->cloudShadows.signature;
    Drawn({{0, 0.5f}, {-1, 0.5f}}, {0, 0, 0});
    EXPECT_EQ(env->cloudShadows.models[0], model);
    EnvCloudInvalidate(&env->cloudShadows);
    Drawn({{0, 0.5f}, {-1, 0.5f}}, {0, 0, 0});
    EXPECT_EQ(env->cloudShadows.signature, signature);
}
