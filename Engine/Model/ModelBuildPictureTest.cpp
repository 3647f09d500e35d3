// Built model instances drawn through the device front end by the OpenGL ES driver on
// Mesa's llvmpipe into a fixed-size pbuffer, placed as the instances' world transform
// places them, checked at chosen pixels and against committed pictures
// (MG_UPDATE_PICTURES=1 writes them).

#include "Engine/Model/ModelBuild.h"

#include "Base/Rtl/File.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestGrScene.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestPicture.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 128;
constexpr uint32_t HEIGHT = 128;
// llvmpipe rounds colours a little differently from the sums here: every channel of every
// pixel may differ by this much from what is expected of it...
constexpr int CHANNEL_TOLERANCE = 3;
// ...and this many pixels of a picture by more (edge pixels whose coverage moves with the
// rasteriser's rounding).
constexpr size_t MAX_DIFFERING = 24;
constexpr uint32_t BACKGROUND = 0xFF203040;
constexpr float DEPTH = 200;
// The instances' colour with the defaults: red 102, green 102, blue 127.
constexpr uint32_t INSTANCE_COLOR = 0xFF66667F;
constexpr uint32_t BOXES_FILE = 0xB001;
constexpr uint32_t MISSING_FILE = 0xB002;

std::string Reference(const std::string& name) {
    return std::string(MG_MODEL_TEST_DATA) + "/" + name + ".png";
}

void ExpectColor(uint32_t got, uint32_t want, const std::string& what) {
    for (unsigned shift : {0u, 8u, 16u})
        EXPECT_NEAR((double)(got >> shift & 255), (double)(want >> shift & 255), CHANNEL_TOLERANCE)
            << what << std::hex << ": got 0x" << got << ", want 0x" << want;
}

class ModelBuildPictureTest : public TestGrSceneFixture {
protected:
    ModelBuildPictureTest() : TestGrSceneFixture(WIDTH, HEIGHT) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TestGrSceneFixture::SetUp());
        PropContextSet(nullptr);
        ASSERT_TRUE(m_archive.Create("ModelBuildPictureTest"));
        PropContextSet(m_prop);
        LoadPixelView(DEPTH);
        // Two boxes side by side, each a geoset of its own material of one colour.
        TestModelGeometry geometry;
        geometry.layered = {TestModelPlainMaterial(), TestModelPlainMaterial()};
        const float leftMin[3] = {-40, -16, -16}, leftMax[3] = {-8, 16, 16};
        const float rightMin[3] = {8, -24, -16}, rightMax[3] = {40, 8, 16};
        geometry.geosets = {TestModelBox(leftMin, leftMax, 0), TestModelBox(rightMin, rightMax, 1)};
        const TestModelSkeleton skeleton;
        ASSERT_TRUE(TestModelWriteArchive(BOXES_FILE, 2, TestModelExpanded(&geometry, &skeleton)));
    }
    void TearDown() override {
        for (HModel model : m_models)
            HandleClose(model);
        ModelShutdown();
        IGrMaterialConstantShutdown();
        TestGrSceneFixture::TearDown();
        m_archive.Close();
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
    std::vector<uint32_t> Shot(const std::vector<HGrModel>& models, const std::string& name) {
        DrawModels(models, BACKGROUND);
        TestExpectDevicePicture(Reference(name), m_device, WIDTH, HEIGHT, CHANNEL_TOLERANCE, MAX_DIFFERING);
        std::vector<uint32_t> shot = ReadBack();
        GrDeviceEndFrame(m_device);
        return shot;
    }
    // The pixel under the point (x, y) of the pixel view, y up.
    static uint32_t At(const std::vector<uint32_t>& shot, float x, float y) {
        return shot[(size_t)(HEIGHT - 1 - (uint32_t)y) * WIDTH + (uint32_t)x];
    }

    TestDataArchive m_archive;
    std::vector<HModel> m_models;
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
