#include "Engine/Model/ModelImpostor.h"

#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelPictureFixture.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/TestModelFile.h"

#include <math.h>

#include <set>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t IMPOSTOR_FILE = 0x6401;

// The OpenGL ES driver on llvmpipe renders into textures: the impostor sheets live there.
class ModelImpostorSheets : public ModelPictureFixture {
protected:
    ModelImpostorSheets() : ModelPictureFixture("ModelImpostorSheetTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelPictureFixture::SetUp());
        TestModelGeometry g;
        g.layered = {TestModelPlainMaterial()};
        for (uint32_t i = 0; i < 2; ++i) {
            const float minPoint[3] = {-1, -1, -2.0f * (i + 1)}, maxPoint[3] = {1, 1, -2.0f * i};
            g.geosets.push_back(TestModelBox(minPoint, maxPoint, 0));
        }
        TestModelSkeleton s;
        s.sectionFlags = MODEL_SKEL_SECTION_IMPOSTOR_A;
        s.cylinders = {{0, 30, 200, 0}};
        s.impostorDistance = 500;
        ASSERT_TRUE(TestModelWriteArchive(IMPOSTOR_FILE, 2, TestModelExpanded(&g, &s)));
    }
};

}  // namespace

// Configured on a device that renders into textures, the manager carves targets of their
// size out of its sheets; a set that loses its last model gives its regions back, and after a
// flush nothing is configured until the next configure.
TEST_F(ModelImpostorSheets, TargetsAreCarvedOutOfTheSheets) {
    EXPECT_FALSE(ImpostorsConfigured());
    ModelImpostorConfigure();
    ASSERT_TRUE(ImpostorsConfigured());
    EXPECT_EQ(IImpostorGetFreeSheetCount(), MODEL_IMPOSTOR_SHEETS);
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, IMPOSTOR_FILE);
    HModel model = ModelCreate(path, {0, 0, 0}, 0, nullptr);
    ASSERT_NE(IModelGet(model)->m_impostor, 0u);
    ModelImpostorSet* set = IImpostorGetSet(IModelGet(model)->m_impostor);
    for (uint32_t k = 0; k < MODEL_IMPOSTOR_ANGLES; ++k) {
        ASSERT_TRUE(IImpostorAllocateTarget(set, k));
        const ModelImpostorTarget& t = set->targets[k];
        EXPECT_EQ(t.status, (uint32_t)IMP_STATUS_READY);
        EXPECT_FLOAT_EQ((t.rect[2] - t.rect[0]) * MODEL_IMPOSTOR_SHEET_SIZE, 32.0f);
        EXPECT_FLOAT_EQ((t.rect[3] - t.rect[1]) * MODEL_IMPOSTOR_SHEET_SIZE, 64.0f);
    }
    EXPECT_EQ(IImpostorGetTargetCount(), MODEL_IMPOSTOR_ANGLES);
    HandleClose(model);
    EXPECT_EQ(IImpostorGetTargetCount(), 0u);
    ModelImpostorFlush();
    EXPECT_FALSE(ImpostorsConfigured());
    EXPECT_EQ(IImpostorGetFreeSheetCount(), 0u);
    ModelImpostorConfigure();
    EXPECT_TRUE(ImpostorsConfigured());
    ModelImpostorFlush();
}

// Beyond the distance with room for a picture, the fade rises with the model clock: 0.75 s on
// it stands at half; a first decision already beyond starts at full fade; near again, it
// falls. Without sheets there is no room and no want.
TEST_F(ModelImpostorSheets, TheFadeFollowsTheDistance) {
    ModelImpostorConfigure();
    ASSERT_TRUE(ImpostorsConfigured());
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, IMPOSTOR_FILE);
    HModel near = ModelCreate(path, {0, 0, 0}, 0, nullptr), far = ModelCreate(path, {0, 0, 0}, 0, nullptr);
    const uint32_t a = IModelGet(near)->m_impostor, b = IModelGet(far)->m_impostor;
    const float distanceSq = 500.0f * 500.0f;
    ModelImpostorDecision d = ImpostorDecide(a, {100, 0, 0}, distanceSq, 1000, 0);
    EXPECT_FALSE(d.want);
    EXPECT_EQ(d.fade, 0);
    d = ImpostorDecide(a, {0, -600, 0}, distanceSq, 1000 + 75000, 0);
    EXPECT_TRUE(d.want);
    EXPECT_EQ(d.fade, MODEL_IMPOSTOR_FADE_TICKS / 2);
    EXPECT_EQ(d.angle, 2u) << "seen from -y, looking along +y";
    EXPECT_EQ(IImpostorGetSet(a)->targets[2].uses, 1u);
    d = ImpostorDecide(a, {0, -600, 0}, distanceSq, 1000 + 300000, 0);
    EXPECT_EQ(d.fade, MODEL_IMPOSTOR_FADE_TICKS);
    // Animate flag 0x2 leaves the fade where it stands.
    d = ImpostorDecide(a, {0, -10, 0}, distanceSq, 1000 + 350000, 0x2);
    EXPECT_EQ(d.fade, MODEL_IMPOSTOR_FADE_TICKS);
    d = ImpostorDecide(a, {0, -10, 0}, distanceSq, 1000 + 400000, 0);
    EXPECT_EQ(d.fade, MODEL_IMPOSTOR_FADE_TICKS - 100000);

    d = ImpostorDecide(b, {0, -600, 0}, distanceSq, 5000, 0);
    EXPECT_EQ(d.fade, MODEL_IMPOSTOR_FADE_TICKS) << "a first decision beyond";
    ModelImpostorFlush();
    d = ImpostorDecide(b, {0, -600, 0}, distanceSq, 6000, 0);
    EXPECT_FALSE(d.want) << "no sheet has room";
    HandleClose(near);
    HandleClose(far);
}

namespace {

constexpr uint32_t TOWER_FILES = 0x6410;
constexpr uint32_t TOWER_KINDS = 4;

// Four kinds of tower of 64 x 64 pictures, each facing the eight octants: 32 sets of 8
// targets, more than the 14 sheets of 16 such targets hold.
class ModelImpostorEviction : public ModelPictureFixture {
protected:
    ModelImpostorEviction() : ModelPictureFixture("ModelImpostorEvictionTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelPictureFixture::SetUp());
        ModelImpostorConfigure();
        ASSERT_TRUE(ImpostorsConfigured());
        for (uint32_t kind = 0; kind < TOWER_KINDS; ++kind) {
            TestModelGeometry g;
            g.layered = {TestModelPlainMaterial()};
            const float lowMin[3] = {-25, -25, -50}, lowMax[3] = {25, 25, 0};
            const float highMin[3] = {-15, -15, -100}, highMax[3] = {15, 15, -50.0f + (float)kind};
            g.geosets = {TestModelBox(lowMin, lowMax, 0), TestModelBox(highMin, highMax, 0)};
            TestModelSkeleton s;
            s.sectionFlags = MODEL_SKEL_SECTION_IMPOSTOR_A;
            s.cylinders = {{0, 30, 100, 0}};
            s.impostorDistance = 500;
            ASSERT_TRUE(TestModelWriteArchive(TOWER_FILES + kind, 2, TestModelExpanded(&g, &s)));
            char16_t path[FILE_ID_MAX_PATH];
            MakeArchiveFilePath(path, TOWER_FILES + kind);
            for (uint32_t octant = 0; octant < 8; ++octant) {
                const float a = (22.5f + 45.0f * (float)octant) * (float)M_PI / 180;
                HModel model = ModelCreate(path, {0, 0, 0}, 0, nullptr);
                ModelSetPosition(model, {0, 0, 0}, {cosf(a), sinf(a), 0});
                m_models.push_back(model);
                m_ids.push_back(IModelGet(model)->m_impostor);
            }
        }
        std::set<ModelImpostorSet*> sets;
        for (uint32_t id : m_ids)
            sets.insert(IImpostorGetSet(id));
        ASSERT_EQ(sets.size(), TOWER_KINDS * 8u);
        // Every sheet filled, in the order of the models.
        for (uint32_t id : m_ids)
            for (uint32_t k = 0; k < MODEL_IMPOSTOR_ANGLES; ++k)
                if (IImpostorAllocateTarget(IImpostorGetSet(id), k))
                    ++m_allocated;
        ASSERT_EQ(m_allocated, MODEL_IMPOSTOR_SHEETS * 16u);
    }
    void TearDown() override {
        ModelImpostorFlush();
        ModelPictureFixture::TearDown();
    }
    // The impostor's target of the angle used at the clock, as seen from its camera.
    void Use(uint32_t id, uint32_t angle, int64_t clock, uint32_t times = 1) {
        const Vec3 viewer = IImpostorGetSet(id)->targets[angle].camera;
        for (uint32_t i = 0; i < times; ++i)
            ASSERT_EQ(ImpostorDecide(id, viewer, 500.0f * 500.0f, clock, 0).angle, angle);
    }
    const ModelImpostorTarget& Target(uint32_t id, uint32_t angle) { return IImpostorGetSet(id)->targets[angle]; }

    std::vector<uint32_t> m_ids;
    uint32_t m_allocated = 0;
};

}  // namespace

// With all sheets full, the targets not used in this tick give their regions back first: the
// used ones keep their pictures, and the used one without a picture finds room after.
TEST_F(ModelImpostorEviction, UnusedTargetsAreEvictedFirst) {
    const int64_t clock = 1000000;
    const uint32_t pictured = m_ids[0], bare = m_ids.back();
    ASSERT_EQ(Target(pictured, 3).status, (uint32_t)IMP_STATUS_READY);
    ASSERT_EQ(Target(bare, 5).status, (uint32_t)IMP_STATUS_NOT_AVAILABLE);
    Use(pictured, 3, clock, 2);
    Use(bare, 5, clock, 3);
    ImpostorTick(clock);
    EXPECT_EQ(IImpostorGetTargetCount(), m_allocated - 32) << "the tail of unused pictures";
    EXPECT_EQ(Target(pictured, 3).status, (uint32_t)IMP_STATUS_READY);
    EXPECT_TRUE(IImpostorAllocateTarget(IImpostorGetSet(bare), 5)) << "room made";
}

// With every picture in use, the least used one makes room for a more used target without a
// picture, which is rendered at once; the most used keeps its picture.
TEST_F(ModelImpostorEviction, TheLeastUsedMakeRoomForTheMostUsed) {
    const int64_t clock = 2000000;
    for (uint32_t id : m_ids)
        for (uint32_t k = 0; k < MODEL_IMPOSTOR_ANGLES; ++k)
            if (Target(id, k).status == IMP_STATUS_READY)
                Use(id, k, clock, id == m_ids[0] && k == 0 ? 5 : 1);
    const uint32_t bare = m_ids.back();
    ASSERT_EQ(Target(bare, 5).status, (uint32_t)IMP_STATUS_NOT_AVAILABLE);
    Use(bare, 5, clock, 3);
    EXPECT_EQ(IImpostorGetRenderCount(), 0u);
    ImpostorTick(clock);
    EXPECT_EQ(IImpostorGetTargetCount(), m_allocated) << "one given back, one taken";
    EXPECT_EQ(Target(bare, 5).status, (uint32_t)IMP_STATUS_READY);
    EXPECT_NE(Target(bare, 5).material, nullptr) << "rendered";
    EXPECT_EQ(IImpostorGetRenderCount(), 1u);
    EXPECT_EQ(Target(m_ids[0], 0).status, (uint32_t)IMP_STATUS_READY);
    uint32_t lost = 0;
    for (uint32_t id : m_ids)
        for (uint32_t k = 0; k < MODEL_IMPOSTOR_ANGLES; ++k)
            lost += Target(id, k).lastClock == clock && Target(id, k).status == IMP_STATUS_NOT_AVAILABLE;
    EXPECT_EQ(lost, 1u) << "one used-once picture";
}

// A device reset takes every picture again; within the maintenance interval nothing else
// happens, and the tick that looks after the sheets starts the render count afresh.
TEST_F(ModelImpostorSheets, ADeviceResetRendersThePicturesAgain) {
    ModelImpostorConfigure();
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, IMPOSTOR_FILE);
    HModel model = ModelCreate(path, {0, 0, 0}, 0, nullptr);
    m_models.push_back(model);
    const uint32_t id = IModelGet(model)->m_impostor;
    ModelImpostorSet* set = IImpostorGetSet(id);
    ModelViewSet(set->targets[2].camera, {0, 1, 0});
    TArray<HGrModel> queue;
    ModelAnimate(model, 0, &queue, 0);
    ASSERT_NE(set->targets[2].material, nullptr);
    EXPECT_EQ(IImpostorGetRenderCount(), 1u);
    ImpostorTick(10);  // looks after the new sheets, and counts afresh
    EXPECT_EQ(IImpostorGetRenderCount(), 0u);
    ImpostorTick(20);
    EXPECT_EQ(IImpostorGetRenderCount(), 0u) << "no reset yet";
    ASSERT_TRUE(GrDeviceReset(m_device));
    ImpostorTick(30);
    EXPECT_EQ(IImpostorGetRenderCount(), 1u);
    EXPECT_NE(set->targets[2].material, nullptr);
    EXPECT_EQ(set->targets[2].status, (uint32_t)IMP_STATUS_READY);
    ModelImpostorFlush();
    EXPECT_EQ(set->targets[2].material, nullptr);
    // Flushed, the model is drawn in full.
    queue.Clear();
    ModelAnimate(model, 0, &queue, 0);
    ASSERT_EQ(queue.Count(), 1u);
    EXPECT_EQ(queue[0], IModelGet(model)->m_grModel);
}
