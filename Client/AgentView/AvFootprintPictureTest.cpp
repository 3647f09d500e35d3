// Footprints and ground flags drawn by the OpenGL ES driver on llvmpipe against committed
// pictures: prints laid over a ground of folded triangles, in the detailed and the plain
// mode, seen at a slant so that each piece shows on its own triangle; and the planted flags.

#include "Client/AgentView/AvFlag.h"
#include "Client/AgentView/AvFootprint.h"
#include "Client/AgentView/AvGhost.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvUtil.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelPictureFixture.h"
#include "Engine/Model/ModelPreload.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Model/ModelTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <math.h>
#include <thread>

namespace {

constexpr uint32_t PRINT_TEXTURE_DETAILED = 191423;
constexpr uint32_t PRINT_TEXTURE_PLAIN = 87548;
constexpr uint32_t FLAG_FILES[] = {254690, 254695, 254696, 254697};

// The print texture: four columns of feet in two rows, a dark sole and a brown heel on mid
// grey, which the doubled modulation of the ground leaves as it is.
std::string PrintTexture() {
    const Coord2u dims = {128, 64};
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    for (uint32_t y = 0; y < dims.y; ++y)
        for (uint32_t x = 0; x < dims.x; ++x) {
            float cx = (float)(x % 32) - 15.5f, cy = (float)(y % 32) - 15.5f;
            bool sole = (cx * cx) / (10.0f * 10.0f) + (cy * cy) / (14.0f * 14.0f) < 1;
            bool heel = cy > 6;
            uint32_t colour = sole ? (heel ? 0xFF603018u : 0xFF303030u) : 0xFF808080u;
            ((uint32_t*)slots[0])[y * dims.x + x] = colour;
        }
    TArray<uint8_t> file;
    GrImageSaveToMemory(&file, u"print.dds", slots, nullptr, GR_FORMAT_ARGB_8888, dims, 1);
    GrImageFree(slots);
    return std::string((const char*)file.Ptr(), file.Count());
}

void CloseAll(TArray<HGrModel>* models) {
    for (unsigned i = 0; i < models->Count(); ++i)
        HandleClose((*models)[i]);
    models->Clear();
}

class AvFootprintPictureTest : public ModelPictureFixture {
protected:
    AvFootprintPictureTest() : ModelPictureFixture("AvFootprintPictureTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelPictureFixture::SetUp());
        const std::string texture = PrintTexture();
        ASSERT_TRUE(TestModelWriteArchive(PRINT_TEXTURE_DETAILED, 0, texture));
        ASSERT_TRUE(TestModelWriteArchive(PRINT_TEXTURE_PLAIN, 0, texture));
        ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
        // A ground folded at every vertex: alternate vertices 48 units higher, so each terrain
        // triangle leans its own way.
        Terrain* t = MapGetCurrent()->terrain;
        for (uint32_t y = 0; y <= t->dims[1]; ++y)
            for (uint32_t x = 0; x <= t->dims[0]; ++x)
                SampleGridAt(t->mapMgr.heights, x, y) = -100.0f - 48.0f * (float)((x + y) & 1);
        // Looking north and down at 45 degrees onto (96, 96): the view's rectangle of 128 units
        // starts at the eye (its lower left corner).
        const float r = 0.70710677f;
        const Vec3 centre = {96, 96, GroundZ(96, 96)};
        const Vec3 forward = {0, r, r}, up = {0, r, -r};
        m_eye = {centre.x - 64, centre.y - 64 * up.y - 120 * forward.y, centre.z - 64 * up.z - 120 * forward.z};
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, m_eye, {m_eye.x + forward.x, m_eye.y + forward.y, m_eye.z + forward.z},
                          up);
        ModelViewSet(m_eye, {0, 1, 0});
        AvManagerSetCamera(m_eye, centre);
        const uint8_t white[3] = {255, 255, 255};
        HGrLight light = Keep(GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1));
        GrLightSetDirection(light, {0, 0.3f, 1}, 0);
    }
    void TearDown() override {
        AvFootprintShutdown();
        AvFlagShutdown();
        AvGhostShutdown();
        AvUtilShutdown();
        MapDestroy();
        ModelPictureFixture::TearDown();
    }
    static float GroundZ(float x, float y) { return MapGetAltitude(PathPosition{{x, y}, 0, nullptr}, 0); }
    static void Print(float x, float y, Vec2 direction, float size, uint32_t kind) {
        AvFootprintAdd(PathPosition{{x, y}, 0, nullptr}, {x, y, GroundZ(x, y)}, direction, size, kind);
    }
    // A trail of prints walking north-east across the cell's diagonal and its edges.
    void Walk() {
        for (int i = 0; i < 5; ++i) {
            float t = (float)i;
            float side = i & 1 ? 9.0f : -9.0f;
            Print(50 + 22 * t + side * 0.7f, 50 + 22 * t - side * 0.7f, {1, 1}, 2.2f, (uint32_t)(i & 1));
        }
        Print(62, 128, {1, -0.2f}, 3, 2);
        Print(128, 62, {-0.3f, 1}, 3, 3);
    }
    // The prints modulate the ground: drawn over a mid grey ground colour.
    std::vector<uint32_t> ShotOnGround(const std::vector<HGrModel>& models, const std::string& name) {
        for (HGrModel model : models)
            GrModelSetFrustum(model);
        DrawModels(models, GROUND);
        TestExpectDevicePicture(Reference(name), m_device, MODEL_PICTURE_WIDTH, MODEL_PICTURE_HEIGHT,
                                MODEL_PICTURE_CHANNEL_TOLERANCE, MODEL_PICTURE_MAX_DIFFERING);
        std::vector<uint32_t> shot = ReadBack();
        GrDeviceEndFrame(m_device);
        return shot;
    }
    static constexpr uint32_t GROUND = 0xFF909090;
    Vec3 m_eye = {};
};

TEST_F(AvFootprintPictureTest, PrintsFoldOverTheTerrainsTrianglesInBothModes) {
    struct Case {
        const char* name;
        bool detailed;
    } cases[] = {{"FootprintsDetailed", true}, {"FootprintsPlain", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.detailed) {
            // A device without programmable stages.
            uint32_t mode = GrDeviceGetMode(m_device);
            GrDeviceSetModeMetric(m_device, mode, GR_METRIC_CAPS,
                                  GrDeviceGetMetric(m_device, GR_METRIC_CAPS) & ~0x2000000u);
        }
        AvFootprintInit();
        ASSERT_EQ(IAvFootprintIsDetailed(), c.detailed);
        Walk();
        ASSERT_EQ(IAvFootprintGetChunkCount(), 1u);
        AvFootprintChunkInfo info;
        ASSERT_TRUE(IAvFootprintGetChunk(0, 0, &info));
        EXPECT_GT(info.footprints, 6u);
        EXPECT_GT(info.vertexCount, 4 * info.footprints) << "the folds cut the prints";
        TArray<HGrModel> queue;
        AvFootprintCollect(&queue);
        ASSERT_EQ(queue.Count(), 1u);
        std::vector<HGrModel> models(queue.Ptr(), queue.Ptr() + queue.Count());
        const std::vector<uint32_t> shot = ShotOnGround(models, c.name);
        CloseAll(&queue);
        // The view's corners hold no print; the soles darken the ground.
        EXPECT_EQ(At(shot, 2, 2), GROUND);
        EXPECT_EQ(At(shot, 125, 125), GROUND);
        unsigned dark = 0;
        for (uint32_t pixel : shot)
            dark += (pixel & 0xFF) < 0x60;
        EXPECT_GT(dark, 300u);
        AvFootprintShutdown();
    }
}

TEST_F(AvFootprintPictureTest, PlantedFlagsStandOnTheGround) {
    const TestModelGeometry boxes = ModelTestBoxes(1);
    TestModelSkeleton skeleton;
    for (uint32_t file : FLAG_FILES)
        ASSERT_TRUE(TestModelWriteArchive(file, 2, TestModelExpanded(&boxes, &skeleton)));
    for (uint32_t file : FLAG_FILES) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, file);
        for (int i = 0; i < 2000 && !ModelPreload(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const Vec2 points[] = {{60, 70}, {96, 96}, {130, 80}, {80, 130}, {120, 125}};
    for (uint32_t n = 0; n < 5; ++n)
        AvFlagSet(n, PathPosition{points[n], 0, nullptr});
    AvFlagSet(4, PathPosition{{118, 122}, 0, nullptr});  // replaced where it stands
    AvFlagClear(3);
    ASSERT_EQ(AvGhostGetActiveCount(), 4u);
    for (unsigned i = 0; i < AvGhostGetActiveCount(); ++i)
        ModelSetScale(AvGhostGetModel(AvGhostGetActive(i)), 3);
    TArray<HGrModel> queue;
    AvGhostUpdateAll(0.05f, &queue);
    ASSERT_GE(queue.Count(), 4u);
    std::vector<HGrModel> models(queue.Ptr(), queue.Ptr() + queue.Count());
    const std::vector<uint32_t> shot = Shot(models, "FlagsPlanted");
    CloseAll(&queue);
    EXPECT_EQ(At(shot, 2, 2), MODEL_PICTURE_BACKGROUND);
}

}  // namespace
