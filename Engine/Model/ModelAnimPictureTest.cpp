// Posed model instances drawn by the OpenGL ES driver on Mesa's llvmpipe into a fixed-size
// pbuffer, checked at chosen pixels and against committed pictures (MG_UPDATE_PICTURES=1
// writes them).

#include "Engine/Model/ModelAnim.h"

#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLod.h"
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
constexpr uint32_t BAR_FILE = 0xB101;
constexpr uint32_t BILLBOARD_FILE = 0xB102;
constexpr uint32_t PLAIN_FILE = 0xB103;

void ExpectColor(uint32_t got, uint32_t want, const std::string& what) {
    ModelPictureExpectColor(got, want, what);
}

// A bar of two halves in one geoset: the left half's vertices in group 0 on bone 0, the
// right half's in group 1 on bone 1, which turns about the bar's middle (the model's origin)
// by 90 degrees a second about the view's axis.
std::string BarFile() {
    const float leftMin[3] = {-32, -6, -6}, leftMax[3] = {0, 6, 6};
    const float rightMin[3] = {0, -6, -6}, rightMax[3] = {32, 6, 6};
    TestModelGeoset left = TestModelBox(leftMin, leftMax, 0);
    const TestModelGeoset right = TestModelBox(rightMin, rightMax, 0);
    TestModelGeoset bar = left;
    bar.vertices.clear();
    for (uint32_t group = 0; group < 2; ++group) {
        const TestModelGeoset& half = group ? right : left;
        for (uint32_t v = 0; v < half.vertexCount; ++v) {
            bar.vertices.append(half.vertices, 24 * v, 12);
            bar.vertices.append((const char*)&group, 4);
            bar.vertices.append(half.vertices, 24 * v + 12, 12);
        }
    }
    for (uint16_t index : right.indices)
        bar.indices.push_back((uint16_t)(index + left.vertexCount));
    bar.vertexCount = left.vertexCount + right.vertexCount;
    bar.modelFvf = 0x7;
    bar.groupBoneCounts = {1, 1};
    bar.boneIndices = {0, 1};
    bar.groupVertexCounts = {left.vertexCount, right.vertexCount};
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    geometry.geosets = {bar};

    TestModelSkeleton skeleton;
    TestModelBone root, joint;
    joint.times[1] = {0, 100000, 200000};
    for (int k = 0; k < 3; ++k) {
        const float angle = (float)M_PI / 4 * (float)k;
        joint.values[1].insert(joint.values[1].end(), {0, 0, sinf(angle), cosf(angle)});
    }
    skeleton.bones = {root, joint};
    skeleton.chunkFlags = 2;
    skeleton.sequences = {{0, 1, 0, 200000, 0, 0, 0, 0}};
    return TestModelExpanded(&geometry, &skeleton);
}

// A box right of the model's origin, on one bone with the flags.
std::string BoxFile(uint32_t boneFlags) {
    const float minPoint[3] = {10, -2, -10}, maxPoint[3] = {40, 2, 10};
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    geometry.geosets = {TestModelBox(minPoint, maxPoint, 0)};
    TestModelSkeleton skeleton;
    skeleton.bones[0].boneFlags = boneFlags;
    skeleton.chunkFlags = 1;
    return TestModelExpanded(&geometry, &skeleton);
}

class ModelAnimPictureTest : public ModelPictureFixture {
protected:
    ModelAnimPictureTest() : ModelPictureFixture("ModelAnimPictureTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelPictureFixture::SetUp());
        ASSERT_TRUE(TestModelWriteArchive(BAR_FILE, 2, BarFile()));
        ASSERT_TRUE(TestModelWriteArchive(BILLBOARD_FILE, 2, BoxFile(MODEL_BONE_BILLBOARD)));
        ASSERT_TRUE(TestModelWriteArchive(PLAIN_FILE, 2, BoxFile(0)));
    }
};

}  // namespace

// At 0, 0.5 and 1 s of the joint's track the bar's right half lies straight, at 45 degrees
// and at right angles to the left half, which stays where it is.
TEST_F(ModelAnimPictureTest, ATwoBoneBarBendsAtItsJoint) {
    const uint8_t white[3] = {255, 255, 255};
    HGrLight light = Keep(GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1));
    GrLightSetDirection(light, {0, 0, 1}, 0);
    HModel model = ModelCreate(ModelTestPath(BAR_FILE).c_str(), {48, 80, 100}, 0, nullptr);
    m_models.push_back(model);
    ASSERT_TRUE(ModelIsBuilt(model));
    ModelPlaySequence(model, 1, MODEL_SEQ_ONCE | MODEL_SEQ_NO_CROSSFADE);
    TArray<HGrModel> queue;
    const float steps[3] = {0, 0.5f, 0.5f};
    const char* names[3] = {"BarStraight", "BarHalfBent", "BarBent"};
    std::vector<std::vector<uint32_t>> shots;
    for (int i = 0; i < 3; ++i) {
        queue.Clear();
        ModelAnimate(model, steps[i], &queue, 0);
        ASSERT_EQ(queue.Count(), 1u);
        shots.push_back(Shot({queue[0]}, names[i]));
        ExpectColor(At(shots[i], 48 - 20, 80), INSTANCE_COLOR, std::string(names[i]) + ": the left half");
        ExpectColor(At(shots[i], 48 - 20, 80 + 12), BACKGROUND, std::string(names[i]) + ": above the left half");
    }
    ExpectColor(At(shots[0], 48 + 20, 80), INSTANCE_COLOR, "straight: the right half");
    ExpectColor(At(shots[0], 48, 80 - 20), BACKGROUND, "straight: below the joint");
    const float d = 20 / sqrtf(2);
    ExpectColor(At(shots[1], 48 + d, 80 - d), INSTANCE_COLOR, "half bent: along the diagonal");
    ExpectColor(At(shots[1], 48 + 20, 80), BACKGROUND, "half bent: where it lay");
    ExpectColor(At(shots[2], 48, 80 - 20), INSTANCE_COLOR, "bent: below the joint");
    ExpectColor(At(shots[2], 48 + 20, 80), BACKGROUND, "bent: where it lay");
}

// Seen from the side, along +y with up at -z, a billboard bone turns its box to face the
// viewer: the box right of the model's origin shows on the left, while the same box on a
// plain bone, a little higher, stays on the right.
TEST_F(ModelAnimPictureTest, ABillboardBoneFacesTheView) {
    const Vec3 eye = {-64, -100, 64};
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, {eye.x, eye.y + 1, eye.z}, {0, 0, -1});
    ModelViewSet(eye, {0, 1, 0});
    const uint8_t white[3] = {255, 255, 255};
    HGrLight light = Keep(GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1));
    GrLightSetDirection(light, {0, 1, 0}, 0);
    HModel billboard = ModelCreate(ModelTestPath(BILLBOARD_FILE).c_str(), {0, 0, 0}, 0, nullptr);
    HModel plain = ModelCreate(ModelTestPath(PLAIN_FILE).c_str(), {0, 0, -30}, 0, nullptr);
    m_models = {billboard, plain};
    TArray<HGrModel> queue;
    ModelAnimate(billboard, 0, &queue, 0);
    ModelAnimate(plain, 0, &queue, 0);
    ASSERT_EQ(queue.Count(), 2u);
    const std::vector<uint32_t> shot = Shot({queue[0], queue[1]}, "BillboardBone");
    ExpectColor(At(shot, 64 - 25, 64), INSTANCE_COLOR, "the billboard's box, turned");
    ExpectColor(At(shot, 64 + 25, 64), BACKGROUND, "where it would stand unturned");
    ExpectColor(At(shot, 64 + 25, 94), INSTANCE_COLOR, "the plain box");
    ExpectColor(At(shot, 64 - 25, 94), BACKGROUND, "left of the plain box");
}
