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
