// The chapter scenes: the chapter by scene value, the load and unload pairing, the wind, the
// flock and marker data the model files may get wrong, and the fourth chapter's choices.

#include "Client/Ui/Pregame/PreChapter.h"
#include "Client/Ui/Pregame/PreEnvironment.h"

#include "Base/Rtl/Handle.h"
#include "Client/Ui/Char/UiChModel.h"
#include "Client/Ui/UiCharModel.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <math.h>

namespace {

TEST(PreEnvironmentTest, SceneValuesPickTheirChapter) {
    const struct {
        uint32_t value;
        unsigned chapter;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {7, 4}, {255, 4}, {0xFFFFFFFF, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(PreChapterForScene(c.value), c.chapter) << c.value;
}

TEST(PreEnvironmentTest, FourthChapterHighDetailNeedsTheCapabilityAndShaderQuality) {
    const struct {
        uint32_t caps, quality;
        bool high;
    } cases[] = {{0x10000, 2, true}, {0x10000, 3, true}, {0xFFFFFFFF, 2, true}, {0x10000, 1, false},
                 {0x10000, 0, false}, {0xFFFEFFFF, 3, false}, {0, 3, false}};
    for (const auto& c : cases)
        EXPECT_EQ(PreChapter4WantsHighDetail(c.caps, c.quality), c.high) << c.caps << " " << c.quality;
}

TEST(PreEnvironmentTest, FirstChapterMarkerWithoutItsFourthPointStandsAtTheOrigin) {
    for (unsigned count : {0u, 1u, 3u, 4u, 6u}) {
        TArray<Vec3> points, directions;
        for (unsigned i = 0; i < count; ++i) {
            points.Add(Vec3{(float)i, 2, 3});
            directions.Add(Vec3{0, 3, 5});  // flattened to (0, 1, 0)
        }
        if (count > 3)
            directions[3] = Vec3{-4, 0, 9};
        Vec3 position{9, 9, 9}, facing{9, 9, 9};
        bool found = PreChapter1Placement(points, directions, &position, &facing);
        EXPECT_EQ(found, count >= 4) << count;
        if (count >= 4) {
            // A fourth point that is no place counts as none.
            TArray<Vec3> broken;
            broken.Add(points.Ptr(), points.Count());
            broken[3].y = INFINITY;
            Vec3 p, f;
            EXPECT_FALSE(PreChapter1Placement(broken, directions, &p, &f)) << count;
            EXPECT_EQ(p.y, 0) << count;
        }
        if (found) {
            EXPECT_EQ(position.x, 3);
            EXPECT_EQ(facing.x, -1);
            EXPECT_EQ(facing.y, 0);
        } else {
            EXPECT_EQ(position.x, 0);
            EXPECT_EQ(position.y, 0);
            EXPECT_EQ(position.z, 0);
            EXPECT_EQ(facing.x, 0);
            EXPECT_EQ(facing.y, 1);
        }
        EXPECT_EQ(facing.z, 0) << count;
    }
}

TEST(PreEnvironmentTest, FlattenedDirectionsAreUnitInTheGroundPlane) {
    Vec3 d = PreFlatten(Vec3{3, 4, 100});
    EXPECT_FLOAT_EQ(d.x, 0.6f);
    EXPECT_FLOAT_EQ(d.y, 0.8f);
    EXPECT_EQ(d.z, 0);
    // Straight up has no ground direction: +y stands in rather than a NaN.
    d = PreFlatten(Vec3{0, 0, -1});
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 1);
}

// Scenes on a recording device, with the model files they name written to the archive as
// boxes where a test needs them drawn.
class PreSceneTest : public ModelTestFixture {
protected:
    PreSceneTest() : ModelTestFixture("PreEnvironmentTest") {}
    void WriteBox(uint32_t fileId, const std::vector<ModelFileActionPoint>& points = {}) {
        const TestModelGeometry boxes = ModelTestBoxes(1);
        TestModelSkeleton skeleton;
        skeleton.actionPoints = points;
        skeleton.sequences = {ModelFileSequence{0, PRE_FLOCK_SEQUENCE, 0, 100000, 0, 0, 0, 0},
                              ModelFileSequence{0, PRE_BIRD_SEQUENCE, 0, 50000, 0, 0, 0, 0}};
        ASSERT_TRUE(TestModelWriteArchive(fileId, 2, TestModelExpanded(&boxes, &skeleton)));
    }
};

TEST_F(PreSceneTest, OnlyAStartedSceneUnloadsWhatItTook) {
    for (unsigned chapter = 1; chapter <= 4; ++chapter) {
        PreEnvironment* never = PreChapterCreate(chapter);
        EXPECT_EQ(never->GetChapter(), chapter);
        EXPECT_FALSE(never->IsLoaded());
        never->Destroy();  // no unload: nothing was taken
        EXPECT_EQ(UiCharModelLightsGetRefCount(), 0u);

        PreEnvironment* scene = PreChapterCreate(chapter);
        scene->Start();
        scene->Activate();
        scene->Activate();  // current again: still one reference
        EXPECT_TRUE(scene->IsLoaded());
        EXPECT_TRUE(scene->IsReady());
        // The first two chapters light the characters with the shared preview lights, the
        // others with their own zone.
        EXPECT_EQ(UiCharModelLightsGetRefCount(), chapter <= 2 ? 1u : 0u) << chapter;
        EXPECT_EQ(scene->GetLightZone() != nullptr, chapter >= 3) << chapter;
        EXPECT_EQ(scene->WantsMaterialMode(), chapter >= 3) << chapter;
        EXPECT_EQ(scene->IsFixedCamera(), chapter == 1) << chapter;
        scene->Destroy();
        EXPECT_EQ(UiCharModelLightsGetRefCount(), 0u);
        EXPECT_EQ(IModelGetLiveCount(), 0u) << chapter;
    }
}

TEST_F(PreSceneTest, WindIsAboutFivePointSixLongInTheGroundPlaneAndFollowsTheSceneClock) {
    for (float clock : {0.0f, 0.016f, 0.5f, 1.0f, 3.7f, 120.25f}) {
        Vec3 wind = PreChapter1WindAt(clock);
        EXPECT_EQ(wind.z, 0) << clock;
        EXPECT_NEAR(sqrtf(wind.x * wind.x + wind.y * wind.y), 5.6f, 5.6f * 0.005f) << clock;
    }
    for (unsigned chapter : {1u, 4u}) {
        PreEnvironment* scene = PreChapterCreate(chapter);
        scene->Start();
        const Vec3 eye{0, -300, -100}, target{0, 0, -50};
        scene->Render(0.25f, eye, target);
        scene->Render(0.5f, eye, target);
        Vec3 expected = PreChapter1WindAt(0.75f);
        Vec3 wind = ModelGetWind();
        EXPECT_FLOAT_EQ(wind.x, expected.x) << chapter;
        EXPECT_FLOAT_EQ(wind.y, expected.y) << chapter;
        EXPECT_EQ(wind.z, 0);
        scene->Destroy();
    }
}

TEST_F(PreSceneTest, AFlockPlacesTheBirdsItHasPointsForAndLogsOnce) {
    const struct {
        unsigned first, second;  // points of the two keys
        unsigned placed;
        bool logged;
    } cases[] = {{6, 4, 10, false}, {10, 0, 10, false}, {8, 5, 10, true}, {3, 0, 3, true}, {0, 0, 0, true}};
    uint32_t fileId = 0x7100;
    for (const auto& c : cases) {
        std::vector<ModelFileActionPoint> points;
        for (unsigned i = 0; i < c.first + c.second; ++i)
            points.push_back({i < c.first ? PRE_BIRD_KEY_FIRST : PRE_BIRD_KEY_SECOND, {(float)i, 0, 0}, 0, 0});
        ASSERT_NO_FATAL_FAILURE(WriteBox(++fileId, points));
        PreFlock flock;
        PreFlockCreate(&flock, fileId, PRE_MODEL_FLAGS, PRE_MODEL_FLAGS, 0);
        TArray<HGrModel> list{64};
        TArray<Vec3> scratch{21}, directions{21};
        TestLogLines log;
        for (int frame = 0; frame < 3; ++frame) {
            list.SetCount(0);
            PreFlockStep(&flock, 0.1f, &list, &scratch, &directions);
            EXPECT_EQ(flock.placed, c.placed) << c.first << "+" << c.second;
        }
        EXPECT_EQ(flock.warned, c.logged);
        unsigned lines = 0;
        for (const std::string& line : log.ReadErrors())
            lines += line.find("bird points") != std::string::npos;
        EXPECT_EQ(lines, c.logged ? 1u : 0u) << c.first << "+" << c.second;
        PreFlockRelease(&flock);
    }
    EXPECT_EQ(IModelGetLiveCount(), 0u);
}

// Without a head point to stand on (no preview model, or a model that has none) the head model
// stands at (0, 0, -60) facing +y; the point itself is read as the first chapter's marker is.
TEST_F(PreSceneTest, TheFourthChaptersHeadWithoutAHeadPointStandsAtItsDefault) {
    const uint32_t without = 0x7702;
    ASSERT_NO_FATAL_FAILURE(WriteBox(without));
    for (uint32_t file : {without, 0u}) {
        SCOPED_TRACE(file);
        HModel model = file ? PreModelCreate(file, PRE_MODEL_FLAGS) : nullptr;
        if (file) {
            ASSERT_TRUE(model);
            TArray<HGrModel> list{4};
            for (int frame = 0; frame < 200 && !ModelIsBuilt(model); ++frame)
                ModelAnimate(model, 0.01f, &list, 0);
            ASSERT_TRUE(ModelIsBuilt(model));
        }
        Vec3 position{9, 9, 9}, facing{9, 9, 9};
        PreChapter4HeadPlacement(model, &position, &facing);
        EXPECT_EQ(position.x, 0);
        EXPECT_EQ(position.y, 0);
        EXPECT_EQ(position.z, -60);
        EXPECT_EQ(facing.x, 0);
        EXPECT_EQ(facing.y, 1);
        EXPECT_EQ(facing.z, 0);
        if (model)
            HandleClose(model);
    }
}

TEST_F(PreSceneTest, FourthChapterDrawsAuraAndHeadOnlyWithASelectedPreview) {
    for (uint32_t id : {301007u, 301072u, 300852u, 300851u, 229360u, 164377u, 301016u, 301026u, 301069u})
        ASSERT_NO_FATAL_FAILURE(WriteBox(id));
    PreEnvironment* scene = PreChapterCreate(4);
    scene->Start();
    scene->Activate();
    const Vec3 eye{0, -300, -100}, target{0, 0, -50};
    scene->Render(0.1f, eye, target);
    unsigned without = scene->LastRenderCount();
    UiChModel* preview = UiChModel::Create();
    preview->AddRef();
    scene->SetFocusModel(preview);
    scene->Render(0.1f, eye, target);
    unsigned with = scene->LastRenderCount();
    EXPECT_GT(without, 0u);
    EXPECT_EQ(with, without + 2);  // the aura and the head
    scene->SetFocusModel(nullptr);
    scene->Render(0.1f, eye, target);
    EXPECT_EQ(scene->LastRenderCount(), without);
    // Without post-processing texture 6 the glow model stays out.
    EXPECT_EQ(scene->LastGlowCount(), 0u);
    scene->Destroy();
    preview->Release();
}

TEST_F(PreSceneTest, EveryChapterDrawsTheSameListFrameAfterFrame) {
    // Every model file of the four scenes as a box, birds with their ten points.
    std::vector<ModelFileActionPoint> birds;
    for (unsigned i = 0; i < PRE_BIRD_MODELS; ++i)
        birds.push_back({i % 2 ? PRE_BIRD_KEY_SECOND : PRE_BIRD_KEY_FIRST, {(float)i * 10, 0, -200}, 0, 0});
    for (uint32_t id : {386736u, 164367u})
        ASSERT_NO_FATAL_FAILURE(WriteBox(id, birds));
    for (uint32_t id : {386733u, 386737u, 386738u, 386743u, 386797u, 164374u, 386747u, 386815u, 164364u, 229377u,
                        229431u, 164377u, 229360u, 229361u, 301044u, 301007u, 301072u, 300852u, 300851u, 301016u,
                        301026u, 301069u})
        ASSERT_NO_FATAL_FAILURE(WriteBox(id, {{PRE_PLACEMENT_KEY, {5, 6, 0}, 0, 0}}));
    UiChModel* preview = UiChModel::Create();
    preview->AddRef();
    const Vec3 eye{0, -300, -100}, target{0, 0, -50};
    for (unsigned chapter = 1; chapter <= 4; ++chapter) {
        PreEnvironment* scene = PreChapterCreate(chapter);
        scene->Start();
        scene->Activate();
        scene->SetFocusModel(preview);
        scene->Render(0.02f, eye, target);
        const unsigned first = scene->LastRenderCount();
        EXPECT_GT(first, 0u) << chapter;
        for (int frame = 0; frame < 3; ++frame) {
            scene->Render(0.02f, eye, target);
            EXPECT_EQ(scene->LastRenderCount(), first) << chapter;
            // Without post-processing texture 6 no glow model is drawn.
            EXPECT_EQ(scene->LastGlowCount(), 0u) << chapter;
        }
        // Whatever the marker's pose gives, the characters get a real place and facing.
        Vec3 place;
        float facing;
        scene->GetSlotPosition(&place, &facing);
        EXPECT_TRUE(isfinite(place.x) && isfinite(place.y) && isfinite(place.z)) << chapter;
        EXPECT_TRUE(isfinite(facing)) << chapter;
        scene->Destroy();
        EXPECT_EQ(IModelGetLiveCount(), 0u) << chapter;
    }
    preview->Release();
}

}  // namespace
