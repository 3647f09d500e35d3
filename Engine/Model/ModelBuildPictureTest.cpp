// Built model instances drawn through the device front end by the OpenGL ES driver on
// Mesa's llvmpipe into a fixed-size pbuffer, placed as the instances' world transform
// places them, checked at chosen pixels and against committed pictures
// (MG_UPDATE_PICTURES=1 writes them).

#include "Engine/Model/ModelBuild.h"

#include "Engine/Gr/GrLight.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelPictureFixture.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/TestModelFile.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t BACKGROUND = MODEL_PICTURE_BACKGROUND;
constexpr uint32_t INSTANCE_COLOR = MODEL_PICTURE_INSTANCE_COLOR;
constexpr uint32_t BOXES_FILE = 0xB001;
constexpr uint32_t MISSING_FILE = 0xB002;

void ExpectColor(uint32_t got, uint32_t want, const std::string& what) {
    ModelPictureExpectColor(got, want, what);
}

class ModelBuildPictureTest : public ModelPictureFixture {
protected:
    ModelBuildPictureTest() : ModelPictureFixture("ModelBuildPictureTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelPictureFixture::SetUp());
        // Two boxes side by side, each a geoset of its own material of one colour.
        TestModelGeometry geometry;
        geometry.layered = {TestModelPlainMaterial(), TestModelPlainMaterial()};
        const float leftMin[3] = {-40, -16, -16}, leftMax[3] = {-8, 16, 16};
        const float rightMin[3] = {8, -24, -16}, rightMax[3] = {40, 8, 16};
        geometry.geosets = {TestModelBox(leftMin, leftMax, 0), TestModelBox(rightMin, rightMax, 1)};
        const TestModelSkeleton skeleton;
        ASSERT_TRUE(TestModelWriteArchive(BOXES_FILE, 2, TestModelExpanded(&geometry, &skeleton)));
    }
    // An instance at the position, its graphics model placed by the instance's world
    // transform (as the update pass places it).
    HGrModel Place(uint32_t fileId, const Vec3& position) {
        HModel model = ModelCreate(ModelTestPath(fileId).c_str(), position, 0, nullptr);
        m_models.push_back(model);
        const CModel* instance = IModelGet(model);
        float rows[3][4];
        ModelMakeTransform(&instance->m_position.x, &instance->m_forward.x, &instance->m_up.x, 1, rows[0], rows[1],
                           rows[2]);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformMultiplyRows(GR_TRANSFORM_WORLD, {rows[0][0], rows[0][1], rows[0][2], rows[0][3]},
                                {rows[1][0], rows[1][1], rows[1][2], rows[1][3]},
                                {rows[2][0], rows[2][1], rows[2][2], rows[2][3]});
        GrModelSetTransform(instance->m_grModel, 0);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrModelSetFrustum(instance->m_grModel);
        return instance->m_grModel;
    }
};

}  // namespace

// A model whose file is missing draws the white cylinder of radius 36 standing on its
// position: seen along its axis, a white disc about the position.
TEST_F(ModelBuildPictureTest, ThePlaceholderStandsOnTheModelsPosition) {
    const HGrModel model = Place(MISSING_FILE, {60, 70, 150});
    const std::vector<uint32_t> shot = Shot({model}, "Placeholder");
    ExpectColor(At(shot, 60, 70), 0xFFFFFFFF, "the position");
    ExpectColor(At(shot, 60 + 33, 70), 0xFFFFFFFF, "inside the radius");
    ExpectColor(At(shot, 60, 70 - 33), 0xFFFFFFFF, "inside the radius");
    ExpectColor(At(shot, 60 + 39, 70), BACKGROUND, "outside the radius");
    ExpectColor(At(shot, 60 - 39, 70), BACKGROUND, "outside the radius");
    ExpectColor(At(shot, 2, 2), BACKGROUND, "the corner");
}

// A model of two geosets with one-colour materials draws both boxes in the instance's
// colour about its position, under a white light falling straight into the picture.
TEST_F(ModelBuildPictureTest, TwoGeosetsDrawInTheInstancesColour) {
    const uint8_t white[3] = {255, 255, 255};
    HGrLight light = Keep(GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1));
    GrLightSetDirection(light, {0, 0, 1}, 0);
    const HGrModel model = Place(BOXES_FILE, {64, 64, 100});
    ASSERT_EQ(IGrModelGet(model)->m_submodel.Count(), 2u);
    const std::vector<uint32_t> shot = Shot({model}, "TwoGeosets");
    ExpectColor(At(shot, 64 - 24, 64), INSTANCE_COLOR, "the left box");
    ExpectColor(At(shot, 64 + 24, 64 - 8), INSTANCE_COLOR, "the right box");
    ExpectColor(At(shot, 64, 64), BACKGROUND, "between them");
    ExpectColor(At(shot, 64 + 24, 64 + 12), BACKGROUND, "above the right box");
    ExpectColor(At(shot, 64 - 24, 64 + 12), INSTANCE_COLOR, "the left box's top");
}
