#include "Engine/Model/ModelImpostor.h"

#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelPictureFixture.h"
#include "Tests/Support/TestModelFile.h"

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
