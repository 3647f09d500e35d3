// The water surface drawn through the device front end by the OpenGL ES driver on Mesa's
// llvmpipe: a box floating above the water, the water with the pattern alone (a device
// without multi-stage blending) and, against committed pictures (MG_UPDATE_PICTURES=1
// writes them), with the perturbed reflection (a device without pixel programs) and the
// fresnel reflection of the box drawn first into the reflection target.

#include "Engine/Map/MapWater.h"

#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrTextureTestFiles.h"
#include "Tests/Support/TestGrScene.h"
#include "Tests/Support/TestPicture.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 128;
constexpr uint32_t HEIGHT = 128;
constexpr int CHANNEL_TOLERANCE = 3;
constexpr size_t MAX_DIFFERING = 16;
constexpr uint32_t BACKGROUND = 0xFF203040;
constexpr uint32_t CAPS_MULTI_STAGE = 0x100000;

std::string Reference(const std::string& name) {
    return std::string(MG_MAP_TEST_DATA) + "/" + name + ".png";
}

class MapWaterPictureTest : public TestGrSceneFixture {
protected:
    MapWaterPictureTest() : TestGrSceneFixture(WIDTH, HEIGHT) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TestGrSceneFixture::SetUp());
        m_water = MapWaterCreate();
        m_settings = *MapWaterGetDefaults();
        m_settings.radius = 5000;
        HGrMaterial red = Keep(GrBuildColorMaterial(0xFFE04020));
        HGrGeoset geoset = GrBuildBox({-150, -150, -150}, {150, 150, 150});
        m_box = Keep(GrModelCreate(1, &geoset, &red, nullptr, nullptr));
        HandleClose(geoset);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, {0, 400, -300});
        GrModelSetTransform(m_box, 0);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, 20000, 1, GR_PERSPECTIVE_HORIZONTAL);
    }
    void TearDown() override {
        MapWaterDestroy(m_water);
        TestGrSceneFixture::TearDown();
        IGrMaterialConstantShutdown();
    }
    void LookFrom(const Vec3& eye, const Vec3& target) {
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, {0, 0, -1});
    }
    // A frame: the update, the reflection pass from the camera mirrored in the surface when
    // it is wanted, then the box and the water.
    uint32_t Frame() {
        uint32_t wanted = 0;
        const uint8_t sun[3] = {255, 255, 255};
        const Vec3 eye = {0, -1500, -700}, target = {0, 400, 0};
        LookFrom(eye, target);
        MapWaterUpdate(m_water, 0, target, {0.7071f, 0, 0.7071f}, sun, m_settings, &wanted);
        if (wanted) {
            float h2 = 2 * MapWaterGetHeight(m_water);
            LookFrom({eye.x, eye.y, h2 - eye.z}, {target.x, target.y, h2 - target.z});
            GrModelSetFrustum(m_box);
            TArray<HGrModel> reflected;
            reflected.Add(m_box);
            MapWaterBeginReflection(m_water, &reflected);
            LookFrom(eye, target);
        }
        TArray<HGrModel> models;
        models.Add(m_box);
        MapWaterRender(m_water, &models);
        for (unsigned i = 0; i < models.Count(); ++i)
            GrModelSetFrustum(models[i]);
        DrawModels(std::vector<HGrModel>(models.Ptr(), models.Ptr() + models.Count()), BACKGROUND);
        return wanted;
    }

    MapWater* m_water = nullptr;
    MapWaterSettings m_settings;
    HGrModel m_box = nullptr;
};

} // namespace

TEST_F(MapWaterPictureTest, ThePatternAlone) {
    // A light pattern file, half see-through.
    std::filesystem::path path = std::filesystem::temp_directory_path() / "MapWaterPictureTest-pattern.dds";
    std::string file = GrTestImageFile({16, 16}, 0x80A0C0E0);
    std::ofstream(path, std::ios::binary).write(file.data(), (std::streamsize)file.size());
    MapWaterSetPatternTexture(m_water, GrTestWide(path.string()).c_str());
    // A device without multi-stage blending draws the pattern technique.
    uint32_t id = IGrDeviceGet(m_device)->m_id, mode = GrDeviceGetMode(m_device);
    IGrDeviceSetMetric(id, mode, 19, GrDeviceGetMetric(m_device, 19) & ~CAPS_MULTI_STAGE, false);
    EXPECT_EQ(Frame(), 0u);
    EXPECT_EQ(m_water->technique, MAP_WATER_TECH_PATTERN);
    EXPECT_EQ(m_water->reflectionTarget, nullptr);
    EXPECT_EQ(m_water->texturePerturbation, nullptr);
    GrDeviceEndFrame(m_device);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

TEST_F(MapWaterPictureTest, ThePerturbedReflection) {
    // A device without pixel programs draws the perturbed reflection in two passes.
    uint32_t id = IGrDeviceGet(m_device)->m_id, mode = GrDeviceGetMode(m_device);
    IGrDeviceSetMetric(id, mode, 19, GrDeviceGetMetric(m_device, 19) & ~0x8000u, false);
    EXPECT_EQ(Frame(), 1u);
    EXPECT_EQ(m_water->technique, MAP_WATER_TECH_PERTURB);
    GrDeviceEndFrame(m_device);
    Frame();
    TestExpectDevicePicture(Reference("WaterPerturbedReflection"), m_device, WIDTH, HEIGHT, CHANNEL_TOLERANCE,
                            MAX_DIFFERING);
    // The surface covers the lower half, in front of the background.
    std::vector<uint32_t> shot = ReadBack();
    EXPECT_NE(shot[100 * WIDTH + 64], BACKGROUND);
    EXPECT_EQ(shot[5 * WIDTH + 64], BACKGROUND);
    GrDeviceEndFrame(m_device);
}

// The default settings on OpenGL ES: the fresnel technique from its material block, the
// reflection of the box perturbed by the waves, the pattern over it.
TEST_F(MapWaterPictureTest, TheFresnelReflection) {
    // A small fresnel scale keeps the lookup near its full strength at these angles, and a
    // faint pattern lets the reflection show.
    m_settings.fresnel = 0.01f;
    m_settings.patternColor = 0x10808080;
    EXPECT_EQ(Frame(), 1u);
    EXPECT_EQ(m_water->technique, MAP_WATER_TECH_FRESNEL);
    GrDeviceEndFrame(m_device);
    Frame();
    TestExpectDevicePicture(Reference("WaterFresnelReflection"), m_device, WIDTH, HEIGHT, CHANNEL_TOLERANCE,
                            MAX_DIFFERING);
    // The box's reflection below it, redder than the water around it.
    std::vector<uint32_t> shot = ReadBack();
    EXPECT_NE(shot[100 * WIDTH + 64], BACKGROUND);
    uint32_t reflected = shot[75 * WIDTH + 64], aside = shot[75 * WIDTH + 10];
    EXPECT_GT((int)(reflected >> 16 & 255), (int)(aside >> 16 & 255) + 20);
    GrDeviceEndFrame(m_device);
}
