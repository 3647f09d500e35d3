#include "Engine/Map/Environment/EnvSky.h"

#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureTestFiles.h"
#include "Engine/Map/Environment/Env.h"
#include "Engine/Map/Environment/EnvSelect.h"
#include "Tests/Support/GrDdiRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <math.h>
#include <string>
#include <vector>

namespace {

TArray<EnvSelection> Selection(std::vector<EnvSelection> entries) {
    TArray<EnvSelection> s;
    for (const EnvSelection& e : entries)
        s.Add(e);
    return s;
}

} // namespace

TEST(EnvSelect, TheHeaviestTwoStayRenormalised) {
    struct Case {
        std::vector<EnvSelection> in, out;
    } cases[] = {
        {{{-1, 1}}, {{-1, 1}}},
        {{{3, 0.25f}, {-1, 0.75f}}, {{-1, 0.75f}, {3, 0.25f}}},
        // Ties keep their order.
        {{{0, 0.5f}, {1, 0.5f}}, {{0, 0.5f}, {1, 0.5f}}},
        {{{0, 0.2f}, {1, 0.5f}, {2, 0.3f}}, {{1, 0.625f}, {2, 0.375f}}},
        // Two weightless layers on their edges stay weightless, not 0/0.
        {{{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {1, 0}}},
    };
    for (const Case& c : cases) {
        TArray<EnvSelection> s = Selection(c.in);
        EnvSelectKeepHeaviest(&s);
        ASSERT_EQ(s.Count(), c.out.size());
        for (unsigned i = 0; i < s.Count(); ++i) {
            EXPECT_EQ(s[i].key, c.out[i].key) << i;
            EXPECT_FLOAT_EQ(s[i].weight, c.out[i].weight) << i;
        }
    }
}

TEST(EnvSelect, SignaturesFoldTheKeys) {
    EXPECT_EQ(EnvSelectSignature(Selection({{-1, 1}})), -1);
    // A local heavier than the global still signs as the global alone.
    EXPECT_EQ(EnvSelectSignature(Selection({{5, 0.7f}, {-1, 0.3f}})), -1);
    EXPECT_EQ(EnvSelectSignature(Selection({{1, 0.7f}, {2, 0.3f}})), 0x102);
    EXPECT_EQ(EnvSelectSignature(Selection({})), 0);
}

TEST(EnvSky, TheDomeClimbsAWallAndClosesACeiling) {
    static EnvDomeVertex v[ENV_DOME_VERTICES];
    static uint16_t idx[ENV_DOME_INDICES];
    const float R = 1000;
    EnvSkyDome(R, v, idx);
    // Ring 0 on the horizon, segment 23 back on segment 0.
    EXPECT_FLOAT_EQ(v[0].x, R);
    EXPECT_FLOAT_EQ(v[0].z, 0);
    EXPECT_NEAR(v[23].x, R, 1e-2f);
    EXPECT_NEAR(v[23].y, 0, 1e-2f);
    EXPECT_FLOAT_EQ(v[0].u, 1);
    EXPECT_FLOAT_EQ(v[23].u, 0);
    EXPECT_EQ(v[0].color, 0xFF010101u);  // grey 0 raised to 1
    // Ring 5 tops the wall; ring 10 is the zenith.
    EXPECT_FLOAT_EQ(v[5 * 24].z, -R);
    EXPECT_FLOAT_EQ(v[5 * 24].x, R);
    EXPECT_FLOAT_EQ(v[6 * 24].x, R / 2);
    EXPECT_FLOAT_EQ(v[10 * 24 + 7].x, 0);
    EXPECT_FLOAT_EQ(v[10 * 24].z, -R);
    uint32_t g = (uint32_t)((1 - 0.25f) * (1 - 0.25f) * 255);
    EXPECT_EQ(v[5 * 24].color, 0xFF000000u | g * 0x010101u);
    EXPECT_FLOAT_EQ(v[5 * 24].v, 0.25f);
    // The first quad of the first band, and no index beyond the vertices.
    const uint16_t first[6] = {0, 25, 1, 0, 24, 25};
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(idx[i], first[i]) << i;
    for (unsigned i = 0; i < ENV_DOME_INDICES; ++i)
        ASSERT_LT(idx[i], ENV_DOME_VERTICES);
    EXPECT_EQ(idx[ENV_DOME_INDICES - 1], 9 * 24 + 22 + 24 + 1);
}

namespace {

// An empty map's environment on the recording driver, its sky fed by hand.
class EnvSkyUpdateTest : public testing::Test {
protected:
    void SetUp() override {
        device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_NE(device, nullptr);
        MapParamsInit(&params, {6144, 6144});
        env = EnvCreateEmpty(&params);
        next = env->envGlobal;
    }
    void TearDown() override {
        EnvDestroy(env);
        HandleClose(device);
        IGrDeviceForgetChoice();
        IGrIdShutdown();
    }
    void Update(std::vector<EnvSelection> layers, float seconds = 0) {
        EnvSky* sky = &env->sky;
        sky->selection.Trim(0);
        for (const EnvSelection& e : layers)
            EnvSkySelectAdd(sky, e.key, e.weight);
        EnvSkyUpdate(sky, seconds, env, next);
        env->current = next;
    }
    uint32_t SkyColor() { return IGrModelGet(env->sky.skyModel)->m_submodel[0].m_color; }

    CGrDdiRecorder driver{GR_INTERFACE_DX9};
    HGrDevice device = nullptr;
    MapParams params;
    Environment* env = nullptr;
    EnvSettings next;
};

} // namespace

TEST_F(EnvSkyUpdateTest, BuildsOnceAtTheSetUpRadiusAndCrossFadesTwoLayers) {
    EXPECT_FALSE(env->sky.built);
    EXPECT_FLOAT_EQ(env->sky.farDist, 33941.0f);
    Update({{-1, 1}});
    EXPECT_TRUE(env->sky.built);
    EXPECT_FLOAT_EQ(env->sky.domeRadius, 33941.0f);
    HandleRec* model = env->sky.skyModel;
    ASSERT_TRUE(model);
    EXPECT_EQ(env->sky.selectSignature, -1);
    // One layer leaves the dome's colour alone.
    EXPECT_EQ(SkyColor(), 0xFFFFFFFFu);

    EnvRecord* local = new EnvRecord;
    static_cast<EnvSettings&>(*local) = env->envGlobal;
    local->index = 0;
    env->envArray.Add(local);
    // The local, heavier, signs as the global alone; its layer still gets its material.
    HandleRec* before = HandleDuplicate(model);
    GrMaterial* oneLayer = IGrModelGet(model)->m_submodel[0].m_material;
    oneLayer->IncRef();
    Update({{0, 0.75f}, {-1, 0.25f}});
    EXPECT_EQ(env->sky.skyModel, model);
    EXPECT_EQ(env->sky.selectSignature, -1);
    EXPECT_NE(IGrModelGet(model)->m_submodel[0].m_material, oneLayer);
    oneLayer->DecRef();
    HandleClose(before);
    EXPECT_EQ(SkyColor(), (255u - (uint32_t)floorf(0.75f * 255)) * 0x01010101u);

    // Three layers: the heaviest two, renormalised.
    Update({{0, 0.2f}, {-1, 0.5f}, {0, 0.1f}, {0, 0.2f}});
    ASSERT_EQ(env->sky.selection.Count(), 2u);
    EXPECT_EQ(env->sky.selection[0].key, 0);
    EXPECT_FLOAT_EQ(env->sky.selection[0].weight, 0.5f);
    EnvSkyInvalidate(&env->sky);
    EXPECT_EQ(env->sky.selectSignature, -2);
}

TEST_F(EnvSkyUpdateTest, TheSunNeedsASizeAndATextureAndFollowsTheAngle) {
    static const char16_t SUN[] = u"sun.dds";
    struct Case {
        float size;
        const char16_t* texture;
        bool sprite;
    } cases[] = {{0, SUN, false}, {0.1f, nullptr, false}, {0.1f, SUN, true}};
    for (const Case& c : cases) {
        next.sky.sunSize = c.size;
        next.sky.sunTexture = c.texture;
        env->sky.built = false;
        EnvSkyDestroy(&env->sky);
        env->sky.farDist = 33941.0f;
        env->sky.env = env;
        env->current = env->envGlobal;
        Update({{-1, 1}});
        EXPECT_EQ(env->sky.sunModel != nullptr, c.sprite) << c.size;
    }
    // The same settings keep the sprite; a new light angle builds it again.
    HandleRec* sun = env->sky.sunModel;
    Update({{-1, 1}});
    EXPECT_EQ(env->sky.sunModel, sun);
    next.light.angle += 0.1f;
    // The old sprite kept alive, so that the new one cannot take its place in memory.
    HandleRec* kept = HandleDuplicate(sun);
    Update({{-1, 1}});
    ASSERT_NE(env->sky.sunModel, nullptr);
    EXPECT_NE(IGrModelGet(env->sky.sunModel), IGrModelGet(kept));
    HandleClose(kept);
    TArray<HandleRec*> models;
    EnvSkyRender(&env->sky, next.sky, 0, &models);
    ASSERT_EQ(models.Count(), 2u);
    EXPECT_EQ(models[0], env->sky.skyModel);
    EXPECT_EQ(models[1], env->sky.sunModel);
}

TEST_F(EnvSkyUpdateTest, TheCloudScrollIsATextureTranslationByThePreviousBlend) {
    next.sky.cloudSpeed1 = 2;
    Update({{-1, 1}}, 1);
    // The first frame scrolls by the set-up's blend, the global one's speed.
    float first = env->envGlobal.sky.cloudSpeed1 * 0.03125f;
    EXPECT_FLOAT_EQ(env->sky.scroll1, first);
    Update({{-1, 1}}, 1);
    EXPECT_FLOAT_EQ(env->sky.scroll1, first + 2 * 0.03125f);
    EXPECT_FLOAT_EQ(env->sky.scroll2, 1.5707964f + env->envGlobal.sky.cloudSpeed2 * 0.03125f);
    TArray<HandleRec*> models;
    EnvSkyRender(&env->sky, next.sky, 0, &models);
    unsigned count = 0;
    const GrMatrix* transforms = nullptr;
    IGrModelGetTextureTransforms(IGrModelGet(env->sky.skyModel), &count, &transforms);
    ASSERT_GE(count, 1u);
    EXPECT_NEAR(transforms[0].m[0][3], fmodf(env->sky.scroll1 / 6.2831855f, 1), 1e-6f);
}

TEST_F(EnvSkyUpdateTest, PrefetchKeepsItsOwnNameAndFallsBackBeforeTheBuild) {
    // Before the first update: the placeholder is made first, so the missing file has its stand-in.
    EXPECT_FALSE(env->sky.placeHolderTexture);
    std::u16string name = u"missing-sky.dds";
    HandleRec* texture = EnvSkyPrefetch(&env->sky, name.c_str());
    ASSERT_TRUE(texture);
    EXPECT_TRUE(env->sky.placeHolderTexture);
    EXPECT_EQ(IGrTextureGet(texture), IGrTextureGet(env->sky.placeHolderTexture));
    // The entry keeps a copy: the caller's (or the pool's) text may go.
    name.assign(u"something-else.dd");
    ASSERT_EQ(env->sky.cache.Count(), 1u);
    EXPECT_EQ(env->sky.cache[0]->name, u"missing-sky.dds");
    EXPECT_EQ(EnvSkyPrefetch(&env->sky, u"missing-sky.dds"), texture);
    EXPECT_EQ(env->sky.cache.Count(), 1u);
    EXPECT_TRUE(EnvSkyPrefetch(&env->sky, nullptr));
    // The build finds the placeholder made and keeps it.
    HandleRec* placeHolder = env->sky.placeHolderTexture;
    Update({{-1, 1}});
    EXPECT_EQ(env->sky.placeHolderTexture, placeHolder);
}

TEST_F(EnvSkyUpdateTest, OutOfOrderCallsStop) {
    EXPECT_DEATH(EnvSkyUpdate(&env->sky, 0, env, next), "m_selectArray.Count\\(\\)");
    env->sky.farDist = 0;
    EnvSkySelectAdd(&env->sky, -1, 1);
    EXPECT_DEATH(EnvSkyUpdate(&env->sky, 0, env, next), "m_farDist != 0");
}

TEST_F(EnvSkyUpdateTest, AFixedFunctionSkyDropsTheTexturesAlpha) {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "EnvSkyUpdateTest-sky.dds";
    std::string file = GrTestImageFile({8, 8}, 0x80336699);
    std::ofstream(path, std::ios::binary).write(file.data(), (std::streamsize)file.size());
    std::u16string name = GrTestWide(path.string());
    HandleRec* texture = EnvSkyPrefetch(&env->sky, name.c_str());
    ASSERT_TRUE(texture);
    const CIGrTexture* t = IGrTextureGet(texture);
    ASSERT_TRUE(t->m_data);
    EXPECT_EQ(t->m_data->m_format, (uint32_t)GR_FORMAT_RGB_565);
    EXPECT_EQ(t->m_data->m_dims[0], 8u);
    EXPECT_NE(t, IGrTextureGet(env->sky.placeHolderTexture));
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

namespace {

// The same on a programmable device: OpenGL ES's capability word in a windowed mode.
class EnvSkyShaders : public EnvSkyUpdateTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EnvSkyUpdateTest::SetUp());
        GrDeviceSetMode(device, GR_MODE_WINDOWED);
        GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, 19, 0x07B3C1F1);
        ASSERT_TRUE(GrDeviceValidate(device));
    }
    void TearDown() override {
        EnvSkyUpdateTest::TearDown();
        // The sky's constant names stay registered for the process otherwise.
        IGrMaterialConstantShutdown();
    }
    GrVec4 Constant(const char* name) {
        uint32_t count = 0;
        const GrVec4* values = nullptr;
        IGrDeviceGetConstants(IGrDeviceGet(device)->m_id, &count, &values);
        uint32_t id = GrMaterialConstantGet(name);
        return id < count ? values[id] : GrVec4{-7, -7, -7, -7};
    }
};

} // namespace

TEST_F(EnvSkyShaders, BlendWeightsOnlyForTwoLayersAndTheHazeScale) {
    Update({{-1, 1}});
    EXPECT_TRUE(env->sky.useShaders);
    ASSERT_TRUE(env->sky.hazeModel);
    // One layer: the one-layer shaders read no blend weights, none are set.
    EXPECT_EQ(Constant("skyBlendWeights0").w, -7);

    EnvRecord* local = new EnvRecord;
    static_cast<EnvSettings&>(*local) = env->envGlobal;
    local->index = 0;
    env->envArray.Add(local);
    Update({{-1, 0.625f}, {0, 0.375f}});
    EXPECT_FLOAT_EQ(Constant("skyBlendWeights0").w, 0.625f);
    EXPECT_FLOAT_EQ(Constant("skyBlendWeights1").w, 0.375f);
    // The dome's colour is the fixed-function cross-fade's alone.
    EXPECT_EQ(IGrModelGet(env->sky.skyModel)->m_submodel[0].m_color, 0xFFFFFFFFu);

    // A haze range of 0 leaves no haze: the scale's x is 10^8.
    EnvSkyGroup settings = next.sky;
    settings.hazeRange = 0;
    settings.hazeBias = 0.25f;
    TArray<HandleRec*> models;
    EnvSkyRender(&env->sky, settings, 0, &models);
    EXPECT_FLOAT_EQ(Constant("skyHazeScale").x, 1e8f);
    EXPECT_FLOAT_EQ(Constant("skyHazeScale").y, -0.25f);
    settings.hazeRange = 0.5f;
    EnvSkyRender(&env->sky, settings, 0, &models);
    EXPECT_FLOAT_EQ(Constant("skyHazeScale").x, 4);
    EXPECT_FLOAT_EQ(Constant("skyCloudScroll1").x, fmodf(env->sky.scroll1 / 6.2831855f, 1));
    // No layer names a haze texture: the haze dome stays out.
    EXPECT_EQ(env->sky.hasHazeLayer, 0);
    for (unsigned i = 0; i < models.Count(); ++i)
        EXPECT_NE(models[i], env->sky.hazeModel);
}

TEST_F(EnvSkyShaders, AHazeLayerBringsTheHazeDomeScaledInside) {
    static const char16_t HAZE[] = u"haze.dds";
    next.sky.hazeTexture = HAZE;
    next.sky.hazeDomeSize = 1;
    env->envGlobal.sky.hazeTexture = HAZE;
    Update({{-1, 1}});
    EXPECT_EQ(env->sky.hasHazeLayer, 1);
    TArray<HandleRec*> models;
    EnvSkyRender(&env->sky, next.sky, 0x102030, &models);
    ASSERT_EQ(models.Count(), 2u);
    EXPECT_EQ(models[1], env->sky.hazeModel);
    unsigned count = 0;
    const GrMatrix* matrices = nullptr;
    IGrModelGetSubmodelTransform(IGrModelGet(env->sky.hazeModel), 0, &count, &matrices);
    ASSERT_GE(count, 1u);
    EXPECT_FLOAT_EQ(matrices[0].m[0][0], 0.5f + 0.5f * 0.95f);
    EXPECT_FLOAT_EQ(Constant("skyHazeColor").x, 0x10 / 255.0f);
    env->envGlobal.sky.hazeTexture = nullptr;
}
