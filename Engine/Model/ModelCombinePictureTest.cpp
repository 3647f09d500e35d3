// A composite character combined from three part files, posed and drawn by the OpenGL ES
// driver on Mesa's llvmpipe into a fixed-size pbuffer, checked at chosen pixels and against
// a committed picture (MG_UPDATE_PICTURES=1 writes it).

#include "Engine/Model/MdlCombine.h"

#include "Engine/Gr/GrLight.h"
#include "Engine/Model/ModelBuild.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelPictureFixture.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestModelFile.h"

#include <math.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t BACKGROUND = MODEL_PICTURE_BACKGROUND;
constexpr uint32_t INSTANCE_COLOR = MODEL_PICTURE_INSTANCE_COLOR;
constexpr uint32_t SKELETON_FILE = 0xB201;
constexpr uint32_t TORSO_FILE = 0xB202;
constexpr uint32_t ARM_FILE = 0xB203;
constexpr uint32_t LEG_FILE = 0xB204;

void ExpectColor(uint32_t got, uint32_t want, const std::string& what) {
    ModelPictureExpectColor(got, want, what);
}

// A part file of one box on the bone.
std::string PartFile(const float minPoint[3], const float maxPoint[3], uint32_t bone) {
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    geometry.geosets = {TestModelBoxOnBone(minPoint, maxPoint, 0, bone)};
    return TestModelExpanded(&geometry, nullptr);
}

// The composited skeleton: bone 0 the root; 1, 2 and 3 its children. Bone 2 turns a quarter
// turn about the view's axis, +x to -y; bone 3 carries nothing and goes in the combine.
std::string SkeletonFile() {
    TestModelSkeleton skeleton;
    skeleton.sectionFlags = MODEL_SKEL_SECTION_COMPOSITED;
    skeleton.bones.assign(4, TestModelBone{});
    for (uint32_t b = 1; b < 4; ++b)
        skeleton.bones[b].boneFlags = 1;
    TestModelBone& leg = skeleton.bones[2];
    leg.times[1] = {0};
    const float half = (float)M_PI / 4;
    leg.values[1] = {0, 0, sinf(half), cosf(half)};
    return TestModelExpanded(nullptr, &skeleton);
}

class ModelCombinePictureTest : public ModelPictureFixture {
protected:
    ModelCombinePictureTest() : ModelPictureFixture("ModelCombinePictureTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelPictureFixture::SetUp());
        ASSERT_TRUE(TestModelWriteArchive(SKELETON_FILE, 2, SkeletonFile()));
        const float torsoMin[3] = {-12, 0, -8}, torsoMax[3] = {12, 36, 8};
        const float armMin[3] = {-44, 24, -4}, armMax[3] = {-14, 32, 4};
        const float legMin[3] = {2, -4, -4}, legMax[3] = {34, 4, 4};
        ASSERT_TRUE(TestModelWriteArchive(TORSO_FILE, 2, PartFile(torsoMin, torsoMax, 0)));
        ASSERT_TRUE(TestModelWriteArchive(ARM_FILE, 2, PartFile(armMin, armMax, 1)));
        ASSERT_TRUE(TestModelWriteArchive(LEG_FILE, 2, PartFile(legMin, legMax, 2)));
    }
};

}  // namespace

// The three parts share one material: one geoset over the three bones that carry them, also
// when combined again. The leg, authored along +x from the root, hangs down once posed; the
// arm stays to the left.
TEST_F(ModelCombinePictureTest, AThreePartCharacterIsCombinedPosedAndDrawn) {
    const uint8_t white[3] = {255, 255, 255};
    HGrLight light = Keep(GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1));
    GrLightSetDirection(light, {0, 0, 1}, 0);
    HModel model = ModelCreateSkeletonOnly(ModelTestPath(SKELETON_FILE).c_str(), {64, 64, 100}, 0, nullptr);
    m_models.push_back(model);
    const std::u16string parts[] = {ModelTestPath(TORSO_FILE), ModelTestPath(ARM_FILE), ModelTestPath(LEG_FILE)};
    const char16_t* names[] = {parts[0].c_str(), parts[1].c_str(), parts[2].c_str()};
    uint32_t work[3] = {};
    // A second combine starts again from the skeleton as loaded.
    for (int pass = 0; pass < 2; ++pass) {
        ModelSetGeometryFiles(model, 3, names, work);
        ASSERT_TRUE(ModelIsBuilt(model)) << pass;
    }
    const CModel* instance = IModelGet(model);
    EXPECT_EQ(instance->m_geom->m_geoCount, 1u);
    EXPECT_EQ(instance->m_skel->m_geoAnimCount, 3u) << "the bone that carries nothing went";
    // Every part has one list for its three levels: three handles of one geoset.
    auto object = [&](unsigned level) {
        HGrGeoset handle = instance->m_geom->m_grGeosets[level];
        return HandleGetObject(handle, handle->accessKey);
    };
    EXPECT_EQ(object(0), object(1));
    EXPECT_EQ(object(1), object(2));
    ModelPlaySequence(model, 1, MODEL_SEQ_ONCE | MODEL_SEQ_NO_CROSSFADE);
    TArray<HGrModel> queue;
    ModelAnimate(model, 0, &queue, 0);
    ASSERT_EQ(queue.Count(), 1u);
    const std::vector<uint32_t> shot = Shot({queue[0]}, "CombinedCharacter");
    ExpectColor(At(shot, 64, 64 + 18), INSTANCE_COLOR, "the torso");
    ExpectColor(At(shot, 64 - 30, 64 + 28), INSTANCE_COLOR, "the arm");
    ExpectColor(At(shot, 64, 64 - 20), INSTANCE_COLOR, "the leg, hanging down");
    ExpectColor(At(shot, 64 + 20, 64), BACKGROUND, "where the leg was authored");
    ExpectColor(At(shot, 4, 4), BACKGROUND, "the corner");
}
