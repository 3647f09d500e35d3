// The path maps' debug display drawn through the device front end by the OpenGL ES driver
// on Mesa's llvmpipe into a fixed-size pbuffer, tilted so that the upright wall quads and the
// obstacle cylinders show, against a committed picture (MG_UPDATE_PICTURES=1 writes it).

#include "Engine/Map/Path/PathDebug.h"

#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/Path/Path.h"
#include "Engine/Map/Path/PathTestPlans.h"
#include "Tests/Support/TestGrScene.h"
#include "Tests/Support/TestPicture.h"

#include <string>

using namespace path_test;

namespace {

constexpr uint32_t WIDTH = 128;
constexpr uint32_t HEIGHT = 128;
constexpr int CHANNEL_TOLERANCE = 3;
constexpr size_t MAX_DIFFERING = 24;
constexpr uint32_t BACKGROUND = 0xFF202830;
constexpr uint32_t WALLS = 0xFFE0A040;

// The U plan (0..300 x 0..400) with two obstacles in its corridors.
TestPathChunk Plan() {
    TestPathChunk chunk = UPlan();
    chunk.obstacles.width = chunk.obstacles.height = 1;
    chunk.obstacles.cells = {{2, 0}};
    chunk.obstacles.entries = {50, 150, 30, 250, 350, 40};
    return chunk;
}

// Ground a little higher toward the east, so the altitude query shows.
float Altitude(const PathPosition& p) {
    return -p.position.x / 10;
}

class PathDebugPictureTest : public TestGrSceneFixture {
protected:
    PathDebugPictureTest() : TestGrSceneFixture(WIDTH, HEIGHT) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TestGrSceneFixture::SetUp());
        // One world unit a quarter pixel, the plan's centre in the middle, tilted about x so
        // that heights (z) show as rows, and turned about z so that no wall is seen edge-on.
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, 4.f * WIDTH, 4.f * HEIGHT}, 1600);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        // The last step applies to the points first.
        GrTransformTranslate(GR_TRANSFORM_VIEW, {256, 256, 800});
        GrTransformRotate(GR_TRANSFORM_VIEW, -0.6f, {1, 0, 0});
        GrTransformRotate(GR_TRANSFORM_VIEW, 0.5f, {0, 0, 1});
        GrTransformTranslate(GR_TRANSFORM_VIEW, {-150, -200, 0});
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    }
};

TEST_F(PathDebugPictureTest, WallsAndObstacleCylinders) {
    PathPtr path = Load(Plan(), {-100, -100, 400, 500});
    ASSERT_TRUE(path);
    PathToggleDebug(path.get(), WALLS, Altitude);
    ASSERT_NE(path->debugModel, nullptr);
    TArray<HGrModel> models;
    PathRenderDebug(path.get(), &models);
    ASSERT_EQ(models.Count(), 1u);
    GrModelSetFrustum(models[0]);
    DrawModels({models[0]}, BACKGROUND);
    TestExpectDevicePicture(std::string(MG_PATH_TEST_DATA) + "/debug-walls.png", m_device, WIDTH, HEIGHT,
                            CHANNEL_TOLERANCE, MAX_DIFFERING);
    PathToggleDebug(path.get(), WALLS, Altitude);
    EXPECT_EQ(path->debugModel, nullptr) << "toggled twice: no model";
    models.SetCount(0);
    PathRenderDebug(path.get(), &models);
    EXPECT_EQ(models.Count(), 0u);
}

TEST_F(PathDebugPictureTest, NoPlanesNoDisplay) {
    PathPtr path = Load(TestPathChunk());
    PathToggleDebug(path.get(), WALLS, nullptr);
    EXPECT_EQ(path->debugModel, nullptr);
}

TEST(PathDebug, OutlineHasTheWallsAndTheOpenPiecesOfTopLines) {
    PathPtr path = Load(UPlan());
    TArray<Vec2> segments;
    PathDebugOutline(path.get(), &segments);
    // The three boxes' side walls (6), the feet's bottoms (2), the top corridor's top (1), the
    // corridor's bottom between the feet is no trapezoid's top: it is not drawn (the feet's
    // tops are met by it), and the gaps of the feet's tops: none.
    ASSERT_EQ(segments.Count(), 18u);
    PathPtr hall = Load(Hall());
    segments.SetCount(0);
    PathDebugOutline(hall.get(), &segments);
    bool gap = false;
    for (unsigned i = 0; i < segments.Count(); i += 2)
        gap |= segments[i].x == 180 && segments[i + 1].x == 200 && segments[i].y == 300;
    EXPECT_TRUE(gap) << "the wall between two trapezoids above";
}

}  // namespace
