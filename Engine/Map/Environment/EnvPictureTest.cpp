// The environment's looks drawn through the device front end by the OpenGL ES driver on
// Mesa's llvmpipe into a fixed-size pbuffer, against committed pictures (MG_UPDATE_PICTURES=1
// writes them): a box lit by the blended sun at camera targets either side of a circle's
// edge, the sky dome with one and two layers and a sun, cloud shadows on flat ground, and a
// frame of a fireworks show.

#include "Engine/Map/Environment/Env.h"

#include "Base/Rtl/Math.h"
#include "Base/Rtl/Random.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTextureTestFiles.h"
#include "Engine/Map/Environment/EnvBlend.h"
#include "Engine/Map/Environment/EnvFireworks.h"
#include "Tests/Support/TestEnvChunk.h"
#include "Tests/Support/TestGrScene.h"
#include "Tests/Support/TestPicture.h"

#include <filesystem>
#include <fstream>
#include <math.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 128;
constexpr uint32_t HEIGHT = 128;
// llvmpipe's lighting and blending round a little differently from one run of Mesa to
// another: a channel may differ by this much, and this many edge pixels by more.
constexpr int CHANNEL_TOLERANCE = 3;
constexpr size_t MAX_DIFFERING = 16;
constexpr uint32_t BACKGROUND = 0xFF203040;

std::string Reference(const std::string& name) {
    return std::string(MG_ENV_TEST_DATA) + "/" + name + ".png";
}

int Channel(uint32_t c, unsigned shift) {
    return (int)(c >> shift & 255);
}

class EnvPictureTest : public TestGrSceneFixture {
protected:
    EnvPictureTest() : TestGrSceneFixture(WIDTH, HEIGHT) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TestGrSceneFixture::SetUp());
        MapParamsInit(&m_params, {6144, 6144});
        m_folder = std::filesystem::temp_directory_path() /
                   ("EnvPictureTest-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override {
        EnvDestroy(m_env);
        m_env = nullptr;
        TestGrSceneFixture::TearDown();
        IGrMaterialConstantShutdown();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    // A one-colour (or, with a second colour, top-and-bottom) image file in the test's folder,
    // its path as the file API takes it.
    // With checker, squares of 4 texels alternate instead.
    std::u16string ImageFile(const std::string& name, uint32_t top, uint32_t bottom, bool checker = false) {
        Coord2u dims = {16, 16};
        void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
        for (uint32_t i = 0; i < dims.x * dims.y; ++i) {
            bool first = checker ? ((i % 16 / 4) + (i / 16 / 4)) % 2 == 0 : i < dims.x * dims.y / 2;
            ((uint32_t*)slots[0])[i] = first ? top : bottom;
        }
        TArray<uint8_t> file;
        EXPECT_TRUE(GrImageSaveToMemory(&file, u"image.dds", slots, nullptr, GR_FORMAT_ARGB_8888, dims, 1));
        GrImageFree(slots);
        std::filesystem::path path = m_folder / name;
        std::ofstream(path, std::ios::binary).write((const char*)file.Ptr(), (std::streamsize)file.Count());
        return GrTestWide(path.string());
    }
    // A white spot fading to clear at its rim, as the fireworks' particles are textured.
    std::u16string SpotFile(const std::string& name) {
        Coord2u dims = {32, 32};
        void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
        for (uint32_t y = 0; y < dims.y; ++y)
            for (uint32_t x = 0; x < dims.x; ++x) {
                float dx = (float)x - 15.5f, dy = (float)y - 15.5f;
                float a = fmaxf(0, 1 - sqrtf(dx * dx + dy * dy) / 16);
                ((uint32_t*)slots[0])[y * dims.x + x] = (uint32_t)(a * 255) << 24 | 0xFFFFFF;
            }
        TArray<uint8_t> file;
        EXPECT_TRUE(GrImageSaveToMemory(&file, u"image.dds", slots, nullptr, GR_FORMAT_ARGB_8888, dims, 1));
        GrImageFree(slots);
        std::filesystem::path path = m_folder / name;
        std::ofstream(path, std::ios::binary).write((const char*)file.Ptr(), (std::streamsize)file.Count());
        return GrTestWide(path.string());
    }
    void Load(const TestEnvChunk& c, const std::u16string& names) {
        std::string bytes = TestEnvChunkBytes(c);
        std::u16string list = names + std::u16string(1, 0);
        m_env = EnvLoad(&m_params, (uint32_t)bytes.size(), bytes.data(), list.c_str(), nullptr, nullptr);
        ASSERT_TRUE(m_env);
    }
    // Draws the models, each with the current frustum and the default light zone.
    void Draw(const std::vector<HGrModel>& models) {
        for (HGrModel model : models)
            GrModelSetFrustum(model);
        GrModelSetDefaultLightZone((uint32_t)models.size(), models.data());
        DrawModels(models, BACKGROUND);
    }
    std::vector<uint32_t> Shot(const std::string& name) {
        TestExpectDevicePicture(Reference(name), m_device, WIDTH, HEIGHT, CHANNEL_TOLERANCE, MAX_DIFFERING);
        return ReadBack();
    }
    static uint32_t At(const std::vector<uint32_t>& shot, uint32_t x, uint32_t y) { return shot[y * WIDTH + x]; }

    MapParams m_params;
    Environment* m_env = nullptr;
    std::filesystem::path m_folder;
};

// The global sun white, a circle at the origin (fading from 500 to 1000 out) with a red one;
// haze far beyond the scene.
TestEnvChunk RedCircle() {
    TestEnvChunk c = TestEnvChunkBasic();
    for (auto& table : c.tables)
        table.push_back(table[0]);
    c.tables[2][0] = TestEnvHaze(0, 0, 0, 100000, 200000, -1000, -1000);
    c.tables[2][1] = c.tables[2][0];
    c.tables[3][0] = TestEnvLight(40, 40, 40, 255, 255, 255, 255, 200);
    c.tables[3][1] = TestEnvLight(40, 40, 40, 255, 40, 40, 255, 255);
    c.locals.push_back({{0, 0, 0, 1, 0, 0, 0, 0}, 0, 0, 500, 1000});
    return c;
}

} // namespace

// Just outside the circle's edge the global sun lights the box; just inside, the red one
// weighs in by how deep the target lies.
TEST_F(EnvPictureTest, ALitBoxUnderTheBlendedSun) {
    ASSERT_NO_FATAL_FAILURE(Load(RedCircle(), u""));
    LoadPixelView(200);
    HGrTexture white = GrBuildColorTexture(0xFFFFFFFF);
    const uint32_t op = GR_TEXOP_LOAD, texFlags = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_DIFFUSE;
    HGrMaterial lit = Keep(GrMaterialCreate(1, &white, &op, &texFlags, nullptr, nullptr, 0, GR_SORT_DEFAULT));
    HandleClose(white);
    HGrGeoset geoset = GrBuildBox({-30, -30, -30}, {30, 30, 30});
    HGrModel box = Keep(GrModelCreate(1, &geoset, &lit, nullptr, nullptr));
    HandleClose(geoset);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {64, 64, 100});
    GrTransformRotate(GR_TRANSFORM_WORLD, -0.5f, {1, 0, 0});
    GrTransformRotate(GR_TRANSFORM_WORLD, 0.7f, {0, 1, 0});
    GrModelSetTransform(box, 0);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);

    struct Target {
        float x;
        const char* name;
    } targets[] = {{1010, "BoxOutsideTheCircle"}, {900, "BoxInsideTheCircle"}};
    std::vector<std::vector<uint32_t>> shots;
    for (const Target& t : targets) {
        EnvUpdate(m_env, nullptr, 0.1f, {t.x, 0, 0}, {0, 0, 1});
        // Only the box: the sky and cloud shadows are other pictures' business.
        Draw({box});
        shots.push_back(Shot(t.name));
        GrDeviceEndFrame(m_device);
    }
    // On the face turned to the sun, the blended light: less green and blue inside, no less red.
    uint32_t outside = At(shots[0], 45, 60), inside = At(shots[1], 45, 60);
    EXPECT_NE(outside, BACKGROUND);
    EXPECT_LT(Channel(inside, 8) + 20, Channel(outside, 8));
    EXPECT_LT(Channel(inside, 0) + 20, Channel(outside, 0));
    EXPECT_GE(Channel(inside, 16), Channel(outside, 16));
    EXPECT_EQ(At(shots[0], 1, 1), At(shots[1], 1, 1));
}

namespace {

// Names 0 to 3: the global sky (blue over white), the cloud layer (white, half see-through,
// over nothing), the sun (orange), a second sky (red over yellow).
const char* const SKY_FILES[4] = {"sky.dds", "cloud.dds", "sun.dds", "second.dds"};

} // namespace

// From the dome's centre looking up toward the sun: the sky texture on the wall and ceiling,
// the cloud layer over it, the sun sprite where the light comes from; then at a target deep
// in a circle with a sky of its own, the two layers cross-faded.
TEST_F(EnvPictureTest, TheSkyWithOneAndTwoLayersAndASun) {
    std::u16string names = ImageFile(SKY_FILES[0], 0xFF3060C0, 0xFFE0E0F0) + std::u16string(1, 0) +
                           ImageFile(SKY_FILES[1], 0x80FFFFFF, 0x00000000) + std::u16string(1, 0) +
                           ImageFile(SKY_FILES[2], 0xFFFFA020, 0xFFFFA020) + std::u16string(1, 0) +
                           ImageFile(SKY_FILES[3], 0xFFC02020, 0xFFE0E040);
    TestEnvChunk c = RedCircle();
    const uint16_t global[4] = {0, 1, TEST_ENV_NO_NAME, 2}, local[4] = {3, 1, TEST_ENV_NO_NAME, 2};
    c.tables[5][0] = TestEnvSky(255, global, 0, 32768, 32768, 26, true);
    c.tables[5][1] = TestEnvSky(255, local, 0, 32768, 32768, 26, true);
    c.locals[0].groups[3] = 0;
    c.locals[0].groups[5] = 1;
    ASSERT_NO_FATAL_FAILURE(Load(c, names));

    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.6f, 100000, 1, GR_PERSPECTIVE_HORIZONTAL);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {0, 0, 0}, {-1, 0, -0.8f}, {0, 0, -1});
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);

    struct Target {
        float x;
        const char* name;
        unsigned layers;
    } targets[] = {{2000, "SkyOneLayerAndSun", 1}, {800, "SkyTwoLayersAndSun", 2}};
    for (const Target& t : targets) {
        for (int frame = 0; frame < 3; ++frame)
            EnvUpdate(m_env, nullptr, 0, {t.x, 0, 0}, {-1, 0, 0});
        ASSERT_EQ(m_env->sky.selection.Count(), t.layers);
        TArray<HandleRec*> list;
        EnvRender(m_env, {0, 0, 0}, &list);
        ASSERT_EQ(list.Count(), 2u);  // the dome and the sun; no cloud shadows without a cloud texture
        Draw(std::vector<HGrModel>(list.Ptr(), list.Ptr() + list.Count()));
        std::vector<uint32_t> shot = Shot(t.name);
        EXPECT_NE(At(shot, 64, 64), BACKGROUND);
        GrDeviceEndFrame(m_device);
    }
}

// Looking down on flat white ground through a cloud layer 2000 below the eye: the layer's
// texture (a checker of dark, half see-through squares and clear ones) darkens the ground
// where it lies; from the layer's height nothing is drawn.
TEST_F(EnvPictureTest, CloudShadowsOnFlatGround) {
    std::u16string names = ImageFile("shadow.dds", 0x80000000, 0x00000000, true);
    TestEnvChunk c = RedCircle();
    // The largest texture scale: about a repeat across the view.
    c.tables[0][0] = TestEnvCloud(255, 0, 1000, 255, 128, 0);
    ASSERT_NO_FATAL_FAILURE(Load(c, names));

    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, 20000, 1, GR_PERSPECTIVE_HORIZONTAL);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    const Vec3 eye = {0, 0, -3000};
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, {0, 0, 0}, {0, 1, 0});
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    HGrMaterial white = Keep(GrBuildColorMaterial(0xFFFFFFFF));
    HGrModel ground = Keep(GrBuildQuad(RectF{-20000, -20000, 20000, 20000}, 0, 1, white));
    GrModelSetTransform(ground, 0);

    EnvUpdate(m_env, nullptr, 0, {5000, 5000, 0}, {0, 0, 1});
    TArray<HandleRec*> list;
    EnvRender(m_env, eye, &list);
    // The shadow layer; the sky is left out of this picture.
    ASSERT_GE(list.Count(), 2u);
    ASSERT_EQ(list[0], m_env->cloudShadows.models[0]);
    Draw({ground, list[0]});
    std::vector<uint32_t> shot = Shot("CloudShadowsOnFlatGround");
    GrDeviceEndFrame(m_device);
    unsigned shaded = 0, lit = 0;
    for (uint32_t p : shot) {
        shaded += Channel(p, 8) < 200;
        lit += Channel(p, 8) > 240;
    }
    EXPECT_GT(shaded, WIDTH * HEIGHT / 8);
    EXPECT_GT(lit, WIDTH * HEIGHT / 8);

    // An eye at the layer's height: no shadow at all.
    list.Trim(0);
    EnvRender(m_env, {0, 0, -1000}, &list);
    EXPECT_NE(list[0], m_env->cloudShadows.models[0]);
}

// A seeded show 1.4 seconds in, seen from below and in front of the first sphere burst: the
// coloured sparks spread round the burst point, the rocket's smoke trail under it.
TEST_F(EnvPictureTest, AFireworksFrame) {
    ASSERT_NO_FATAL_FAILURE(Load(RedCircle(), u""));
    std::u16string spot = SpotFile("spot.dds"), night = ImageFile("night.dds", 0xFF000010, 0xFF000010);
    RandomSetSeeds(1234, 5678);
    RandomRandSeed(7);
    ASSERT_EQ(EnvFireworksStart(m_env, spot.c_str(), spot.c_str(), spot.c_str(), spot.c_str(), night.c_str(),
                                nullptr, 0),
              1u);
    for (int frame = 0; frame < 14; ++frame)
        EnvUpdate(m_env, nullptr, 0.1f, {2000, 0, 0}, {0, -1, 0});
    EnvFireworkShow* show = m_env->fireworks;
    ASSERT_EQ(show->rows[1].Count(), 100u);
    ASSERT_EQ(show->rows[1][99].endSize, 0);  // the invisible last particle, at the burst point
    const Vec3 end = show->rows[1][99].position;
    const Vec3 eye = {end.x, end.y + 3500, end.z + 1750};
    const Vec3 direction = MathNormalize3({end.x - eye.x, end.y - eye.y, end.z - eye.z});
    EnvUpdate(m_env, nullptr, 0.05f, {2000, 0, 0}, direction);

    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, 100000, 1, GR_PERSPECTIVE_HORIZONTAL);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, end, {0, 0, -1});
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    TArray<HandleRec*> list;
    EnvRender(m_env, eye, &list);
    ASSERT_EQ(list[list.Count() - 1], show->model);
    // Only the show: the sky is other pictures' business.
    Draw({show->model});
    std::vector<uint32_t> shot = Shot("FireworksFrame");
    GrDeviceEndFrame(m_device);
    unsigned lit = 0;
    for (uint32_t p : shot)
        lit += p != BACKGROUND;
    EXPECT_GT(lit, WIDTH * HEIGHT / 20);
    EXPECT_NE(At(shot, 64, 64), BACKGROUND);
}
