// Streaks and projectiles drawn by the OpenGL ES driver on llvmpipe and checked against
// committed pictures: a streak behind a box swung along an arc, and a projectile's arc with
// its streak over the default map's flat ground, both seen from the side.

#include "Client/AgentView/AvProj.h"
#include "Client/AgentView/AvStreak.h"
#include "Client/AgentView/AvUtil.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapApi.h"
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

constexpr uint32_t BOX_FILE = 0x6661;
// An orange trail of 0.3 s from half opacity, on the plain texture.
constexpr uint32_t ORANGE_CLASS = 4;

// The frame's handles go after the drawing, as the game view lets them go.
void CloseAll(TArray<HGrModel>* models) {
    for (unsigned i = 0; i < models->Count(); ++i)
        HandleClose((*models)[i]);
    models->Clear();
}

class AvPictureTest : public ModelPictureFixture {
protected:
    AvPictureTest() : ModelPictureFixture("AvPictureTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelPictureFixture::SetUp());
        const TestModelGeometry boxes = ModelTestBoxes(1);
        TestModelSkeleton skeleton;
        ASSERT_TRUE(TestModelWriteArchive(BOX_FILE, 2, TestModelExpanded(&boxes, &skeleton)));
        // Seen from the side, along +y with up at -z: (x, z) shows at (64 + x, 64 - z).
        const Vec3 eye = {-64, -100, 64};
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, {eye.x, eye.y + 1, eye.z}, {0, 0, -1});
        ModelViewSet(eye, {0, 1, 0});
        const uint8_t white[3] = {255, 255, 255};
        HGrLight light = Keep(GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1));
        GrLightSetDirection(light, {0, 1, 0}, 0);
    }
    void TearDown() override {
        AvProjShutdown();
        AvStreakShutdown();
        AvUtilShutdown();
        ModelPictureFixture::TearDown();
    }
};

// The box swings a half circle of radius 40 over 0.3 s; its trail fades behind it, the oldest
// part nearly gone.
TEST_F(AvPictureTest, AStreakTrailsASwingingModel) {
    HModel box = ModelCreate(ModelTestPath(BOX_FILE).c_str(), {40, 0, 0}, 0, nullptr);
    m_models.push_back(box);
    ModelSetScale(box, 4);
    HStreak streak = AvStreakCreate(ORANGE_CLASS, box, 0.3f, false, true);
    ASSERT_TRUE(streak);
    TArray<HGrModel> queue;
    constexpr int STEPS = 12;
    for (int i = 1; i <= STEPS; ++i) {
        float angle = 3.14159265f * (float)i / STEPS;
        ModelSetPositionOnly(box, {40 * cosf(angle), 0, -40 * sinf(angle)});
        CloseAll(&queue);
        AvStreakUpdateAll(0.3f / STEPS, &queue);
    }
    ASSERT_EQ(queue.Count(), 1u);
    std::vector<HGrModel> models(queue.Ptr(), queue.Ptr() + queue.Count());
    TArray<HGrModel> own;
    ModelAnimate(box, 0, &own, 0);
    models.insert(models.end(), own.Ptr(), own.Ptr() + own.Count());
    const std::vector<uint32_t> shot = Shot(models, "StreakSwing");
    CloseAll(&queue);
    // The trail's newest part (near the top of the arc's end) is lit; far from the arc is not.
    EXPECT_NE(At(shot, 64 - 28, 64 + 28), MODEL_PICTURE_BACKGROUND);
    EXPECT_EQ(At(shot, 64, 20), MODEL_PICTURE_BACKGROUND);
    HandleClose(streak);
}

// A projectile flown 100 units in 0.5 s over flat ground rises 45 units at the middle; 0.4 s in,
// the box flies on its way down with its streak behind it along the arc.
TEST_F(AvPictureTest, AProjectileArcsOverTheGround) {
    ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
    const std::u16string path = ModelTestPath(BOX_FILE);
    for (int i = 0; i < 2000 && !ModelPreload(path.c_str()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    AvProjectile* proj = AvProjLaunch(path.c_str(), {-50, 0, 0}, {50, 0, 0}, 0.5f, 0);
    ASSERT_TRUE(proj);
    ModelSetScale(proj->model, 3);
    AvProjSetStreak(proj, ORANGE_CLASS);
    TArray<HGrModel> queue;
    for (int i = 0; i < 8; ++i) {
        CloseAll(&queue);
        AvProjUpdateAll(0.05f, &queue);
        AvStreakUpdateAll(0.05f, &queue);
    }
    ASSERT_EQ(queue.Count(), 2u);
    std::vector<HGrModel> models(queue.Ptr(), queue.Ptr() + queue.Count());
    const std::vector<uint32_t> shot = Shot(models, "ProjectileArc");
    CloseAll(&queue);
    // The top of the arc (x 0, 45 up) carries the streak; below it, at the ground, nothing.
    EXPECT_NE(At(shot, 64, 64 + 45), MODEL_PICTURE_BACKGROUND);
    EXPECT_EQ(At(shot, 64, 64 + 10), MODEL_PICTURE_BACKGROUND);
    MapDestroy();
}

}  // namespace
