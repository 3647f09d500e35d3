#include "Engine/Map/MapWater.h"

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <math.h>
#include <memory>
#include <string>

TEST(MapWater, ReflectionTargetSizes) {
    struct Case {
        uint32_t quality, width, height, targetWidth, targetHeight;
    } cases[] = {
        {1, 1280, 720, 1024, 512},
        {0, 1280, 720, 512, 256},
        {1, 4000, 100, 512, 64},  // the width cut to 8 × the height
        {1, 300, 1000, 256, 256},  // the height cut to the width
        {0, 3, 3, 1, 1},
        {1, 1, 720, 0, 0},  // too small a display: no target
        {1, 1280, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t w = 7, h = 7;
        MapWaterReflectionSize(c.quality, c.width, c.height, &w, &h);
        EXPECT_EQ(w, c.targetWidth) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.targetHeight) << c.width << "x" << c.height;
    }
}

TEST(MapWater, WantedTechniques) {
    MapWaterSettings s = *MapWaterGetDefaults();
    EXPECT_EQ(MapWaterWantedTechnique(s), MAP_WATER_TECH_FRESNEL);
    s.specularStrength = 1;
    EXPECT_EQ(MapWaterWantedTechnique(s), MAP_WATER_TECH_SPECULAR);
    s.fresnel = 0;
    EXPECT_EQ(MapWaterWantedTechnique(s), MAP_WATER_TECH_PERTURB);
    s.perturbationStrength = 0;
    EXPECT_EQ(MapWaterWantedTechnique(s), MAP_WATER_TECH_NOISE);
}

TEST(MapWater, GeneratedTexelsFollowTheirFormulas) {
    EXPECT_EQ(MapWaterFresnelTexel(0, 256), 255);
    EXPECT_EQ(MapWaterFresnelTexel(128, 256), (uint8_t)floor(255 / pow(1.5, 8)));
    EXPECT_EQ(MapWaterFresnelTexel(1, 2), (uint8_t)floor(255 / pow(1.5, 8)));
    EXPECT_EQ(MapWaterGlintTexel(128, 128, 256, 256), 255);
    EXPECT_EQ(MapWaterGlintTexel(128 + 38, 128, 256, 256),
              (uint8_t)floor(255 * pow(1 - (38.0 / 256) / 0.6, 8)));
    EXPECT_EQ(MapWaterGlintTexel(0, 0, 256, 256), 0);
    for (uint32_t k : {0u, 77u, 128u, 255u}) {
        for (uint32_t j : {0u, 31u, 200u}) {
            for (float a : {1.0f, 0.75f}) {
                double v = j / 256.0 - 0.5, u = k / 256.0 - 0.5;
                double t[4] = {55 * (v + u), 80 * (0.85 * v - u), 140 * (v + u), 150 * (0.85 * u - v)};
                double c = 32 * a * (cos(t[0]) + cos(t[1])) + 24 * a * (cos(t[2]) + cos(t[3]));
                double s = 32 * a * (sin(t[0]) + sin(t[1])) + 24 * a * (sin(t[2]) + sin(t[3]));
                int8_t out[2];
                MapWaterPerturbationTexel(k, j, 256, 256, a, out);
                EXPECT_NEAR(out[0], lround(c), 1) << k << "," << j;
                EXPECT_NEAR(out[1], lround(s), 1) << k << "," << j;
            }
        }
    }
}

TEST(MapWater, TheDisc) {
    static MapWaterVertex v[MAP_WATER_DISC_VERTICES];
    static uint16_t idx[MAP_WATER_DISC_INDICES];
    MapWaterDisc(1500, v, idx);
    EXPECT_FLOAT_EQ(v[0].x, 0);
    EXPECT_FLOAT_EQ(v[0].nz, -1);
    // Rings at R (b / 15)²: the first on the centre, the last on the rim.
    EXPECT_FLOAT_EQ(v[1].x, 0);
    EXPECT_FLOAT_EQ(v[1 + 24 * 15].x, 1500);
    EXPECT_FLOAT_EQ(v[1 + 24 * 5].x, 1500.0f / 9);
    EXPECT_FLOAT_EQ(v[1 + 24 * 15 + 23].nz, -1);
    const uint16_t fan[3] = {0, 2, 1}, closing[3] = {0, 1, 24}, band[6] = {1, 2, 26, 1, 26, 25};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(idx[i], fan[i]);
        EXPECT_EQ(idx[69 + i], closing[i]);
    }
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(idx[72 + i], band[i]);
    for (unsigned i = 0; i < MAP_WATER_DISC_INDICES; ++i)
        ASSERT_LT(idx[i], MAP_WATER_DISC_VERTICES);
}

TEST(MapWater, ChunkRecords) {
    struct Case {
        std::string bytes;
        bool empty;
        uint32_t quality;
    } cases[] = {
        {std::string("\x01\0\0\0\x01", 5), false, 1},
        {std::string("\x01\0\0\0\x00", 5), false, 0},
        {std::string("\x02\0\0\0\x01", 5), false, 0},  // another version is ignored
        {std::string("\x01\0\0\0", 4), false, 0},      // too short for its quality
        {std::string(), true, 1},                      // no record, only the list: high
    };
    for (const Case& c : cases) {
        MapWater* water = MapWaterLoad((uint32_t)c.bytes.size(), c.empty ? nullptr : c.bytes.data(), nullptr);
        ASSERT_TRUE(water);
        EXPECT_EQ(water->reflectQuality, c.quality) << c.bytes.size();
        EXPECT_EQ(water->technique, MAP_WATER_TECH_NONE);
        MapWaterDestroy(water);
    }
    MapWaterDestroy(nullptr);
}

TEST(MapWater, NoiseNamesNeedAllThirtyTwo) {
    std::u16string list;
    for (int i = 0; i < 32; ++i)
        list += u"noise" + std::u16string(1, (char16_t)(u'A' + i)) + u".dds" + std::u16string(1, 0);
    list += std::u16string(1, 0);
    MapWater* water = MapWaterLoad(0, nullptr, list.c_str());
    EXPECT_EQ(water->noiseNames.Count(), list.size() - 1);
    EXPECT_EQ(std::u16string(water->noiseNames.Ptr()), u"noiseA.dds");
    MapWaterDestroy(water);

    // A short list is logged and taken as none: the layers are one colour, the map loads.
    TestLogLines log;
    std::u16string shortList = u"noiseA.dds\0noiseB.dds\0\0";
    shortList.resize(24);
    water = MapWaterLoad(0, nullptr, shortList.c_str());
    ASSERT_TRUE(water);
    EXPECT_EQ(water->noiseNames.Count(), 2u);
    EXPECT_EQ(water->noiseNames[0], 0);
    EXPECT_EQ(log.ReadErrors().size(), 1u);
    MapWaterDestroy(water);
}

namespace {

// A water surface on the recording driver in a windowed mode of the given display, video
// memory and capability word.
class MapWaterDevice : public testing::Test {
protected:
    void SetUp() override {
        m_prop = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_prop);
        TimeSetRealTime(TIME_FILE_TIME_2001, 1000);
        IGrTransformResetStacks();
        driver = std::make_unique<CGrDdiRecorder>(GR_INTERFACE_DX9);
        device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_NE(device, nullptr);
        GrDeviceSetMode(device, GR_MODE_WINDOWED);
        Display(1280, 720, 0x10000000, 0x07B3C1F1);
        water = MapWaterCreate();
        settings = *MapWaterGetDefaults();
    }
    void TearDown() override {
        MapWaterDestroy(water);
        HandleCloseOptional(device);
        driver.reset();
        IGrDeviceForgetChoice();
        IGrModelShutdown();
        IGrIdShutdown();
        IGrMaterialConstantShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_prop);
    }
    void Display(uint32_t width, uint32_t height, uint32_t memory, uint32_t caps) {
        const uint32_t metrics[][2] = {{GR_METRIC_WIDTH, width}, {GR_METRIC_HEIGHT, height}, {25, memory}, {19, caps}};
        for (const auto& m : metrics)
            GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, m[0], m[1]);
        ASSERT_TRUE(GrDeviceValidate(device));
    }
    uint32_t Update(float seconds = 0.1f) {
        uint32_t wanted = 7;
        const uint8_t sun[3] = {255, 255, 255};
        MapWaterUpdate(water, seconds, {0, 0, 0}, {0.7071f, 0, 0.7071f}, sun, settings, &wanted);
        return wanted;
    }

    PropContext* m_prop = nullptr;
    std::unique_ptr<CGrDdiRecorder> driver;
    HGrDevice device = nullptr;
    MapWater* water = nullptr;
    MapWaterSettings settings;
};

} // namespace

TEST_F(MapWaterDevice, TechniquesFallBackWithTheCapabilities) {
    struct Case {
        uint32_t caps;
        uint32_t technique;
        bool reflection;
    } cases[] = {
        // The default settings' fresnel technique, from its material block.
        {0x07B3C1F1, MAP_WATER_TECH_FRESNEL, true},
        {0x07B3C1F1 & ~0x8000u, MAP_WATER_TECH_PERTURB, true},
        {0x07B3C1F1 & ~0x100000u, MAP_WATER_TECH_PATTERN, false},
    };
    for (const Case& c : cases) {
        MapWaterDestroy(water);
        water = MapWaterCreate();
        MapWaterSetQuality(water, 1);
        Display(1280, 720, 0x10000000, c.caps);
        uint32_t wanted = Update();
        EXPECT_EQ(water->technique, c.technique) << std::hex << c.caps;
        EXPECT_EQ(wanted, c.reflection ? 1u : 0u);
        EXPECT_EQ(water->reflectionTarget != nullptr, c.reflection);
        ASSERT_TRUE(water->model);
        TArray<HandleRec*> models;
        MapWaterRender(water, &models);
        EXPECT_EQ(models.Count(), 1u);
    }
    // High quality at 1280 × 720.
    MapWaterDestroy(water);
    water = MapWaterCreate();
    MapWaterSetQuality(water, 1);
    Display(1280, 720, 0x10000000, 0x07B3C1F1);
    Update();
    EXPECT_EQ(water->reflectionWidth, 1024u);
    EXPECT_EQ(water->reflectionHeight, 512u);
    // Too little video memory lowers the quality for good.
    MapWaterSetQuality(water, 0);
    MapWaterSetQuality(water, 1);
    Display(1280, 720, 0x2000000, 0x07B3C1F1);
    Update();
    EXPECT_EQ(water->reflectQuality, 0u);
    EXPECT_EQ(water->reflectionWidth, 512u);
    EXPECT_EQ(water->reflectionHeight, 256u);
}

TEST_F(MapWaterDevice, BothAlphasZeroIsInvisibleAndTouchesNothing) {
    settings.absorptionColor &= 0x00FFFFFF;
    settings.patternColor &= 0x00FFFFFF;
    settings.altitude = 100;
    settings.patternSpeed = 1000;
    EXPECT_EQ(Update(), 0u);
    EXPECT_FALSE(water->visible);
    TArray<HandleRec*> models;
    MapWaterRender(water, &models);
    EXPECT_EQ(models.Count(), 0u);
    // Neither the surface's height nor the pattern's scroll reached the model.
    unsigned count = 0;
    const GrMatrix* matrices;
    IGrModelGetSubmodelTransform(IGrModelGet(water->model), 0, &count, &matrices);
    ASSERT_GE(count, 1u);
    EXPECT_EQ(matrices[0].m[2][3], 0);
    IGrModelGetTextureTransforms(IGrModelGet(water->model), &count, &matrices);
    for (unsigned i = 0; i < count; ++i)
        EXPECT_EQ(matrices[i].m[0][3], 0) << i;
}

TEST_F(MapWaterDevice, TheSameQualityKeepsTheBuildAndANameUnbuildsIt) {
    Update();
    HandleRec* model = water->model;
    ASSERT_TRUE(model);
    MapWaterSetQuality(water, water->reflectQuality);
    EXPECT_EQ(water->model, model);
    Update();
    EXPECT_EQ(water->model, model);
    MapWaterSetPatternTexture(water, u"");
    EXPECT_EQ(water->model, nullptr);
    EXPECT_EQ(water->technique, MAP_WATER_TECH_NONE);
    Update();
    EXPECT_TRUE(water->model);
    // A display too small for a target: no reflection until it grows.
    Display(1, 1, 0x10000000, 0x07B3C1F1);
    EXPECT_EQ(Update(), 0u);
    EXPECT_EQ(water->reflectionTarget, nullptr);
    Display(640, 480, 0x10000000, 0x07B3C1F1);
    EXPECT_EQ(Update(), 1u);
    EXPECT_EQ(water->reflectionWidth, 256u);
}

TEST_F(MapWaterDevice, TheSurfaceBobsAroundItsAltitude) {
    settings.altitude = 100;
    settings.waveAmplitude = 3;
    Update(0);
    EXPECT_FLOAT_EQ(MapWaterGetHeight(water), MapWaterWaveOffset(3) - 100);
    Update(1.5f);
    float offset = MapWaterWaveOffset(3);
    EXPECT_FLOAT_EQ(MapWaterGetHeight(water), offset - 100);
    EXPECT_LE(fabsf(offset), 2 * 3 * 1.5f);
    unsigned count = 0;
    const GrMatrix* matrices;
    IGrModelGetSubmodelTransform(IGrModelGet(water->model), 0, &count, &matrices);
    ASSERT_GE(count, 1u);
    EXPECT_FLOAT_EQ(matrices[0].m[2][3], offset - 100);
}

TEST_F(MapWaterDevice, ADisplayTooSmallForATargetDrawsThePatternUntilItGrows) {
    Display(1, 1, 0x10000000, 0x07B3C1F1);
    EXPECT_EQ(Update(), 0u);
    EXPECT_EQ(water->technique, MAP_WATER_TECH_PATTERN);
    EXPECT_EQ(water->reflectionTarget, nullptr);
    EXPECT_EQ(Update(), 0u);
    Display(640, 480, 0x10000000, 0x07B3C1F1);
    EXPECT_EQ(Update(), 1u);
    EXPECT_EQ(water->technique, MAP_WATER_TECH_FRESNEL);
    EXPECT_EQ(water->reflectionWidth, 256u);
    EXPECT_EQ(water->reflectionHeight, 128u);
}

TEST_F(MapWaterDevice, TheFresnelTechniqueSetsItsConstants) {
    settings.absorptionColor = 0xFF102030;  // alpha clamped to 254
    settings.fresnel = 0.25f;
    TestLogLines log;
    Update();
    ASSERT_EQ(water->technique, MAP_WATER_TECH_FRESNEL);
    TArray<HandleRec*> models;
    MapWaterRender(water, &models);
    // The block declares the three transforms the water hands it.
    for (const std::string& line : log.Read())
        EXPECT_EQ(line.find("texture transform"), std::string::npos) << line;
    uint32_t count = 0;
    const GrVec4* values = nullptr;
    IGrDeviceGetConstants(IGrDeviceGet(device)->m_id, &count, &values);
    auto value = [&](const char* name) {
        uint32_t id = GrMaterialConstantGet(name);
        return id < count ? values[id] : GrVec4{-1, -1, -1, -1};
    };
    EXPECT_FLOAT_EQ(value("waterFresnel").x, 0.25f);
    EXPECT_FLOAT_EQ(value("waterFresnel").w, 0.25f);
    GrVec4 absorption = value("waterAbsorption");
    EXPECT_FLOAT_EQ(absorption.x, 0x10 / 255.0f);  // red first
    EXPECT_FLOAT_EQ(absorption.z, 0x30 / 255.0f);
    EXPECT_FLOAT_EQ(absorption.w, 254 / 255.0f);
    EXPECT_FLOAT_EQ(value("waterPattern").w, 0x60 / 255.0f);
    // The texture transforms reach the material as rows of the model's constants.
    const GrSubmodel& submodel = IGrModelGet(water->model)->m_submodel[0];
    EXPECT_GE(submodel.m_constants.Count(), 9u);
}

TEST_F(MapWaterDevice, TheGlintTechniqueDrawsFromTheSameBlock) {
    settings.specularStrength = 2;
    settings.specularSize = 0.25f;
    EXPECT_EQ(Update(), 1u);
    ASSERT_EQ(water->technique, MAP_WATER_TECH_SPECULAR);
    EXPECT_TRUE(water->textureSpecular);
    unsigned count = 0;
    const GrMatrix* transforms = nullptr;
    IGrModelGetTextureTransforms(IGrModelGet(water->model), &count, &transforms);
    ASSERT_GE(count, 4u);
    // Transform 3 scales the screen by 1 / (2 × specularSize) around the glint.
    EXPECT_NE(transforms[3].m[0][0], 0);
    uint32_t constantCount = 0;
    const GrVec4* values = nullptr;
    IGrDeviceGetConstants(IGrDeviceGet(device)->m_id, &constantCount, &values);
    uint32_t id = GrMaterialConstantGet("waterSpecularColor");
    ASSERT_LT(id, constantCount);
    EXPECT_FLOAT_EQ(values[id].x, 2.0f);  // strength × a white sun
}
