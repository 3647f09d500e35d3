// The chapter scenes' base: the chapter by scene value, the load and unload pairing, and the
// first chapter's wind.

#include "Client/Ui/Pregame/PreEnvironment.h"

#include "Client/Ui/UiCharModel.h"
#include "Engine/Model/ModelTime.h"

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

TEST(PreEnvironmentTest, OnlyAStartedSceneUnloadsWhatItTook) {
    for (unsigned chapter = 1; chapter <= 4; ++chapter) {
        PreEnvironment* never = PreChapterCreate(chapter);
        EXPECT_EQ(never->GetChapter(), chapter);
        EXPECT_FALSE(never->IsLoaded());
        never->Destroy();  // no unload: the lights were never taken
        EXPECT_EQ(UiCharModelLightsGetRefCount(), 0u);

        PreEnvironment* scene = PreChapterCreate(chapter);
        scene->Start();
        scene->Activate();
        EXPECT_TRUE(scene->IsLoaded());
        EXPECT_EQ(UiCharModelLightsGetRefCount(), 1u);
        scene->Destroy();
        EXPECT_EQ(UiCharModelLightsGetRefCount(), 0u);
    }
}

TEST(PreEnvironmentTest, FirstChapterWindIsAboutFivePointSixLongInTheGroundPlane) {
    for (float clock : {0.0f, 0.016f, 0.5f, 1.0f, 3.7f, 120.25f}) {
        Vec3 wind = PreChapter1WindAt(clock);
        EXPECT_EQ(wind.z, 0) << clock;
        EXPECT_NEAR(sqrtf(wind.x * wind.x + wind.y * wind.y), 5.6f, 5.6f * 0.005f) << clock;
    }
    // The scene's own clock advances by each frame's seconds and sets the model wind.
    PreEnvironment* scene = PreChapterCreate(1);
    scene->Start();
    const Vec3 eye{0, 0, 0}, target{0, 1, 0};
    scene->Render(0.25f, eye, target);
    scene->Render(0.5f, eye, target);
    Vec3 expected = PreChapter1WindAt(0.75f);
    Vec3 wind = ModelGetWind();
    EXPECT_FLOAT_EQ(wind.x, expected.x);
    EXPECT_FLOAT_EQ(wind.y, expected.y);
    EXPECT_EQ(wind.z, 0);
    scene->Destroy();
}

}  // namespace
