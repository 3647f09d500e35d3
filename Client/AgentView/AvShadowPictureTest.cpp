// Shadows drawn by the OpenGL ES driver on llvmpipe and checked against committed pictures:
// on the default map's flat ground (a light clear colour under the ground overlays), an L-shaped
// model with a projected shadow stretched away from the light and a box with a blob under it,
// seen from straight above; and the same on a fixture map's textured hills, seen at an angle
// through the map's own main pass.

#include "Client/AgentView/AvShadow.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/Img/ImgTga.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/Overlay/MapOverlay.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelPictureFixture.h"
#include "Engine/Model/ModelPreload.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/TestMapFile.h"
#include "Tests/Support/TestTerrainMap.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <math.h>
#include <string.h>
#include <thread>

namespace {

constexpr uint32_t L_FILE = 0x6662;
constexpr uint32_t BOX_FILE = 0x6663;
constexpr uint32_t GROUND = 0xFFB0C890;
constexpr float HALF_VIEW = 160;
constexpr float DEPTH = 2000;

// Grass and earth in bands of big checkers.
constexpr TestBandedTerrain SHADOW_TERRAIN = {{{150, 190, 110}, {190, 160, 120}}, 16, 7, 8, 220, "ShadowTerrain.map"};

// The blob: white in the middle, fading to black at the rim, as the silhouettes are.
void WriteBlobTexture(HArchive archive) {
    const Coord2u dims = {32, 32};
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    uint32_t* texels = (uint32_t*)slots[0];
    for (uint32_t y = 0; y < dims.y; ++y)
        for (uint32_t x = 0; x < dims.x; ++x) {
            float u = ((float)x + 0.5f) / 32 - 0.5f, v = ((float)y + 0.5f) / 32 - 0.5f;
            float d = sqrtf(u * u + v * v) * 2;
            uint32_t c = d < 0.9f ? (uint32_t)(255 * (1 - d * d / 0.81f)) : 0;
            texels[y * dims.x + x] = 0xFF000000 | c << 16 | c << 8 | c;
        }
    TArray<uint8_t> bytes;
    ASSERT_TRUE(ImgTgaSave(slots, nullptr, GR_FORMAT_ARGB_8888, dims, 1, &bytes));
    GrImageFree(slots);
    HFile file = FileOpenArchiveId(archive, SHADOW_BLOB_TEXTURE, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    FileWrite(file, bytes.Ptr(), bytes.Count());
    HandleClose(file);
    FileArchiveWaitCommitted(archive);
}

class AvShadowPictureTest : public ModelPictureFixture {
protected:
    AvShadowPictureTest() : ModelPictureFixture("AvShadowPictureTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelPictureFixture::SetUp());
        // An L: a column six units tall and a low slab reaching toward +y from its foot, so a
        // silhouette turned or mirrored on its way to the ground shows.
        TestModelGeometry l;
        l.layered = {TestModelPlainMaterial()};
        const float columnMin[3] = {-1, -1, -6}, columnMax[3] = {1, 1, 0};
        const float slabMin[3] = {-1, 1, -1}, slabMax[3] = {1, 4, 0};
        l.geosets = {TestModelBox(columnMin, columnMax, 0), TestModelBox(slabMin, slabMax, 0)};
        const TestModelGeometry box = ModelTestBoxes(1);
        TestModelSkeleton skeleton;
        // The size cylinder and the wider blob cylinder.
        skeleton.cylinders = {{0, 2.5f, 6, 0}, {1, 2.5f, 6, 0}};
        ASSERT_TRUE(TestModelWriteArchive(L_FILE, 2, TestModelExpanded(&l, &skeleton)));
        ASSERT_TRUE(TestModelWriteArchive(BOX_FILE, 2, TestModelExpanded(&box, &skeleton)));
        ASSERT_NO_FATAL_FAILURE(WriteBlobTexture(m_archive.Get()));
        ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
        m_map = MapGetCurrent();
        const float eye[3] = {0, 0, -1000}, target[3] = {0, 100, 0};
        TerrainUpdate(m_map->terrain, eye, target, true);
        for (uint32_t file : {L_FILE, BOX_FILE}) {
            const std::u16string path = ModelTestPath(file);
            for (int i = 0; i < 2000 && !ModelPreload(path.c_str()); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_quality = AvShadowGetQuality();
    }
    void TearDown() override {
        for (HShadow s : m_shadows)
            HandleClose(s);
        AvShadowShutdown();
        AvShadowSetQuality(m_quality);
        for (HModel model : m_models)
            HandleClose(model);
        m_models.clear();
        MapDestroy();
        ModelPictureFixture::TearDown();
    }
    // A model standing on the ground at (x, y); its foot in *at.
    HModel Place(uint32_t file, float x, float y, float scale, Vec3* at) {
        float ground = 0;
        MapQueryAltitude(PathPosition{{x, y}, 0, nullptr}, 5, &ground, nullptr);
        *at = {x, y, ground};
        HModel box = ModelCreate(ModelTestPath(file).c_str(), *at, 0, nullptr);
        ModelSetScale(box, scale);
        m_models.push_back(box);
        return box;
    }
    // Straight down on the ground about the origin, x to the right and y up.
    static void LookDown() {
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-HALF_VIEW, -HALF_VIEW, HALF_VIEW, HALF_VIEW}, DEPTH);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformTranslate(GR_TRANSFORM_VIEW, Vec3{0, 0, DEPTH / 2});
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    }
    // The pixel over world point (x, y).
    static uint32_t Over(const std::vector<uint32_t>& shot, float x, float y) {
        int px = (int)((x + HALF_VIEW) * MODEL_PICTURE_WIDTH / (2 * HALF_VIEW));
        int py = (int)((y + HALF_VIEW) * MODEL_PICTURE_HEIGHT / (2 * HALF_VIEW));
        return shot[(size_t)(MODEL_PICTURE_HEIGHT - 1 - py) * MODEL_PICTURE_WIDTH + px];
    }
    std::vector<uint32_t> ShotOnGround(const std::vector<HGrModel>& models, const std::string& name) {
        LookDown();
        for (HGrModel model : models)
            GrModelSetFrustum(model);
        DrawModels(models, GROUND);
        TestExpectDevicePicture(Reference(name), m_device, MODEL_PICTURE_WIDTH, MODEL_PICTURE_HEIGHT,
                                MODEL_PICTURE_CHANNEL_TOLERANCE, MODEL_PICTURE_MAX_DIFFERING);
        std::vector<uint32_t> shot = ReadBack();
        GrDeviceEndFrame(m_device);
        return shot;
    }

    MapObject* m_map = nullptr;
    std::vector<HShadow> m_shadows;
    uint32_t m_quality = 1;
};

static bool Darker(uint32_t a, uint32_t b) {
    int sa = 0, sb = 0;
    for (unsigned shift : {0u, 8u, 16u}) {
        sa += (int)(a >> shift & 255);
        sb += (int)(b >> shift & 255);
    }
    return sa + 30 < sb;
}

// At quality 2 the controlled box's shadow is projected: its silhouette stretches toward +x,
// away from the light at 45 degrees; the other box has a round blob under it.
TEST_F(AvShadowPictureTest, AProjectedAndABlobShadowOnTheGround) {
    AvShadowSetQuality(2);
    AvShadowStartup();
    {
        // The blob texture read before it is drawn.
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, SHADOW_BLOB_TEXTURE);
        HGrTexture blobTexture = GrTextureCreateFromFile(path, 0x20);
        IGrTexturePrepare(IGrTextureGet(blobTexture));
        EXPECT_TRUE(IGrTextureIsReady(IGrTextureGet(blobTexture)));
        HandleClose(blobTexture);
    }
    const AvShadowGroup* groups;
    ASSERT_EQ(AvShadowGetGroups(&groups), 1u) << "llvmpipe draws into textures";
    EXPECT_NEAR(AvShadowGetElevation(), 0.7853982f, 1e-4) << "the default environment's 45 degrees";
    Vec3 tallAt, lowAt;
    HModel tall = Place(L_FILE, -70, 20, 12, &tallAt);
    HModel low = Place(BOX_FILE, 60, -70, 16, &lowAt);
    HShadow projected = AvShadowCreate(tall, tallAt, true);
    HShadow blob = AvShadowCreate(low, lowAt, false);
    m_shadows = {projected, blob};
    ASSERT_EQ(AvShadowGetGroup(projected), 0);
    ASSERT_EQ(AvShadowGetGroup(blob), -1);
    uint32_t renders = IAvShadowGetRenderCount();
    bool animated = false;
    AvShadowUpdate(projected, tall, tallAt, 0, 0.016f, 1, 500, &animated);
    EXPECT_TRUE(animated);
    EXPECT_EQ(IAvShadowGetRenderCount(), renders + 1);
    AvShadowUpdate(blob, low, lowAt, 0, 0.016f, 1, 500, &animated);
    EXPECT_FALSE(animated) << "a blob leaves the model to its view";
    float w, h;
    AvShadowGetExtents(projected, &w, &h);
    EXPECT_GT(w, 0);
    EXPECT_GE(h, 6 * 12 + 10) << "the column's height and the margin";
    EXPECT_LT(h, 6 * 12 + 30);

    TArray<HGrModel> models;
    MapOverlaysRender(&m_map->overlays, m_map, 0, &models);
    ASSERT_EQ(models.Count(), 2u);
    std::vector<HGrModel> all(models.Ptr(), models.Ptr() + models.Count());
    // The models over their shadows.
    TArray<HGrModel> own;
    ModelAnimate(tall, 0, &own, 0);
    ModelAnimate(low, 0, &own, 0);
    all.insert(all.end(), own.Ptr(), own.Ptr() + own.Count());
    const std::vector<uint32_t> shot = ShotOnGround(all, "ShadowProjectedAndBlob");
    // The column's shadow reaches its height (at 45 degrees) toward +x, the slab's only its
    // own; nothing toward -x.
    EXPECT_TRUE(Darker(Over(shot, -70 + 60, 20), GROUND)) << "the column's";
    EXPECT_TRUE(Darker(Over(shot, -70 + 18, 20 + 36), GROUND)) << "the slab's";
    EXPECT_FALSE(Darker(Over(shot, -70 + 60, 20 + 36), GROUND)) << "the slab is low";
    EXPECT_FALSE(Darker(Over(shot, -70 + 60, 20 - 36), GROUND)) << "nothing mirrored";
    EXPECT_FALSE(Darker(Over(shot, -70 - 30, 20), GROUND));
    // The blob is round about its box, wider than it.
    EXPECT_TRUE(Darker(Over(shot, 60 + 20, -70), GROUND));
    EXPECT_FALSE(Darker(Over(shot, 60, -70 + 45), GROUND));
    EXPECT_EQ(Over(shot, 150, 150), GROUND);
}

// The same two shadows on a fixture map's terrain of gentle hills, seen at an angle through a
// perspective as the game's camera sees the ground: the overlays follow the ground's shape
// under the terrain's own colours.
TEST_F(AvShadowPictureTest, ShadowsOnFixtureTerrain) {
    MapDestroy();
    const std::filesystem::path folder = TestMakeTempFolder("AvShadowTerrain");
    const std::u16string path = TestWriteBandedTerrainMap(folder, SHADOW_TERRAIN);
    ASSERT_TRUE(MapCreate(path.c_str(), 0, nullptr, nullptr));
    m_map = MapGetCurrent();
    ASSERT_TRUE(m_map && m_map->terrain);
    float rect[4];
    MapGetRect(rect);
    const Vec2 middle = {(rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2};
    float groundHere = 0;
    MapQueryAltitude(PathPosition{middle, 0, nullptr}, 5, &groundHere, nullptr);
    const Vec3 target = {middle.x, middle.y, groundHere};
    const Vec3 eye = {middle.x - 120, middle.y - 160, groundHere - 260};
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0471976f, 20000, 1, GR_PERSPECTIVE_VERTICAL);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, {0, 0, -1});
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    TArray<HGrModel> models, extra;
    int clear = 0;
    uint32_t clearColor = 0;
    auto frame = [&](float elapsed) {
        models.Trim(0);
        Vec3 direction;
        MapUpdate(elapsed, eye, target, {0, 0, -1}, &direction);
        ModelViewSet(eye, direction);
        MapRender(elapsed, &models, &extra, &clear, &clearColor);
    };
    // The terrain builds its chunks over frames, each step loop within its time budget: on a
    // loaded machine it takes more of them.
    auto busy = [&] {
        for (uint32_t type = 0; type < TASKS; ++type)
            if (TaskHead(&m_map->terrain->taskMgr, type))
                return true;
        return false;
    };
    int frames = 0;
    for (; frames < 60 || (busy() && frames < 3000); ++frames)
        frame(1.0f / 60);
    ASSERT_FALSE(busy()) << "the terrain is built";

    AvShadowSetQuality(2);
    AvShadowStartup();
    Vec3 tallAt, lowAt;
    HModel tall = Place(L_FILE, middle.x - 40, middle.y + 10, 10, &tallAt);
    HModel low = Place(BOX_FILE, middle.x + 45, middle.y - 35, 12, &lowAt);
    HShadow projected = AvShadowCreate(tall, tallAt, true);
    HShadow blob = AvShadowCreate(low, lowAt, false);
    m_shadows = {projected, blob};
    ASSERT_EQ(AvShadowGetGroup(projected), 0);
    ASSERT_EQ(AvShadowGetGroup(blob), -1);
    bool animated = false;
    AvShadowUpdate(projected, tall, tallAt, 0, 0.016f, 1, 300, &animated);
    EXPECT_TRUE(animated);
    AvShadowUpdate(blob, low, lowAt, 0, 0.016f, 1, 300, &animated);

    extra.Trim(0);
    ModelAnimate(tall, 0, &extra, 0);
    ModelAnimate(low, 0, &extra, 0);
    frame(0);
    bool shadowsDrawn = false;
    for (unsigned i = 0; i < models.Count(); ++i)
        shadowsDrawn |= models[i] == MapOverlayGet(AvShadowGetOverlay(projected))->model;
    EXPECT_TRUE(shadowsDrawn) << "the projected shadow's overlay is in the main pass";
    std::vector<HGrModel> all(models.Ptr(), models.Ptr() + models.Count());
    all.insert(all.end(), extra.Ptr(), extra.Ptr() + extra.Count());
    GrDeviceClear(m_device, 3, clear ? clearColor : GROUND);
    GrDeviceRenderModels(m_device, (uint32_t)all.size(), all.data(), 0);
    TestExpectDevicePicture(Reference("ShadowTerrain"), m_device, MODEL_PICTURE_WIDTH, MODEL_PICTURE_HEIGHT,
                            MODEL_PICTURE_CHANNEL_TOLERANCE, MODEL_PICTURE_MAX_DIFFERING);
    GrDeviceEndFrame(m_device);
    std::filesystem::remove_all(folder);
}

// With the device's pool: when the nearest changes, the old projected shadow fades out, comes
// back as a round blob showing the blob texture, and the new one as a rectangle showing its
// pool texture.
TEST_F(AvShadowPictureTest, ATransitionSwapsTheOverlays) {
    AvShadowSetQuality(2);
    AvShadowStartup();
    Vec3 aAt, bAt;
    HModel a = Place(BOX_FILE, -100, 0, 10, &aAt);
    HModel b = Place(BOX_FILE, 100, 0, 10, &bAt);
    HShadow first = AvShadowCreate(a, aAt, false);
    HShadow second = AvShadowCreate(b, bAt, false);
    m_shadows = {first, second};
    ASSERT_EQ(AvShadowGetGroup(first), 0) << "the free slot";
    ASSERT_EQ(AvShadowGetGroup(second), -1);
    auto frame = [&] {
        bool animated;
        AvShadowFinishTransitions();
        AvShadowUpdate(first, a, aAt, 0, 0.05f, 1, 300, &animated);
        AvShadowUpdate(second, b, bAt, 0, 0.05f, 1, 300, &animated);
    };
    frame();
    HandleRec* pool = MapOverlayGetLayerTexture(AvShadowGetOverlay(first), 0);
    EXPECT_FALSE(MapOverlayGet(AvShadowGetOverlay(first))->flags & MAP_OVERLAY_ROUND);
    EXPECT_TRUE(MapOverlayGet(AvShadowGetOverlay(second))->flags & MAP_OVERLAY_ROUND);
    HandleRec* blobTexture = MapOverlayGetLayerTexture(AvShadowGetOverlay(second), 0);

    AvShadowRankAround({100, 0, 0});
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_EQ(AvShadowGetGroup(first), -1);
    EXPECT_EQ(AvShadowGetGroup(second), 0);
    for (int i = 0; i < 10; ++i)
        frame();
    MapOverlay* nowBlob = MapOverlayGet(AvShadowGetOverlay(first));
    MapOverlay* nowProjected = MapOverlayGet(AvShadowGetOverlay(second));
    EXPECT_TRUE(nowBlob->flags & MAP_OVERLAY_ROUND);
    EXPECT_FALSE(nowProjected->flags & MAP_OVERLAY_ROUND);
    HandleRec* shownBlob = MapOverlayGetLayerTexture(AvShadowGetOverlay(first), 0);
    HandleRec* shownPool = MapOverlayGetLayerTexture(AvShadowGetOverlay(second), 0);
    EXPECT_EQ(IGrTextureGet(shownBlob), IGrTextureGet(blobTexture));
    EXPECT_EQ(IGrTextureGet(shownPool), IGrTextureGet(pool)) << "the one texture of quality 2";
    EXPECT_FLOAT_EQ(AvShadowGetAlpha(second), 1) << "faded back in";
    for (HandleRec* t : {pool, blobTexture, shownBlob, shownPool})
        HandleClose(t);
}

}  // namespace
