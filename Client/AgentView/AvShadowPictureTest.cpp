// Shadows drawn by the OpenGL ES driver on llvmpipe and checked against committed pictures:
// on the default map's flat ground (a light clear colour under the ground overlays), an L-shaped
// model with a projected shadow stretched away from the light and a box with a blob under it, seen
// from straight above.

#include "Client/AgentView/AvShadow.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/Img/ImgTga.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/Overlay/MapOverlay.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"
#include "Engine/Model/ModelPictureFixture.h"
#include "Engine/Model/ModelPreload.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Model/ModelTime.h"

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

}  // namespace
