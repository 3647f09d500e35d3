#include "Engine/Model/ModelImpostor.h"

#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/TestModelFile.h"

#include <gtest/gtest.h>

#include <math.h>

namespace {

constexpr uint32_t IMPOSTOR_FILE = 0x6301;

class ModelImpostors : public ModelTestFixture {
protected:
    ModelImpostors() : ModelTestFixture("ModelImpostorTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        // Two geosets: a lone small one is not worth a picture.
        TestModelGeometry g = ModelTestBoxes(2);
        TestModelSkeleton s;
        s.sectionFlags = MODEL_SKEL_SECTION_IMPOSTOR_A;
        s.cylinders = {{0, 30, 200, 0}};
        s.impostorDistance = 500;
        ASSERT_TRUE(TestModelWriteArchive(IMPOSTOR_FILE, 2, TestModelExpanded(&g, &s)));
    }
    static HModel Create() { return ModelCreate(PathOf(IMPOSTOR_FILE).c_str(), {0, 0, 0}, 0, nullptr); }
};

void ExpectQuat(const float q[4], float x, float y, float z, float w, const char* what) {
    const float expected[4] = {x, y, z, w};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(q[i], expected[i], 1e-6f) << what << " component " << i;
}

}  // namespace

// The octants of the eight viewing directions and of the axes' edges.
TEST(ModelImpostorMath, OctantsOfHorizontalDirections) {
    struct {
        float x, y;
        uint32_t octant;
    } const cases[] = {
        {-0.9f, 0.4f, 0}, {-0.4f, 0.9f, 1}, {0.4f, 0.9f, 2}, {0.9f, 0.4f, 3},  {0.9f, -0.4f, 4},
        {0.4f, -0.9f, 5}, {-0.4f, -0.9f, 6}, {-0.9f, -0.4f, 7}, {1, 0, 4}, {0, 1, 2}, {0, -1, 5}, {-1, 0, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModelImpostorOctant(c.x, c.y), c.octant) << c.x << ", " << c.y;
}

// An upright model has the identity as both quaternions whatever its forward; a tilted up
// vector rolls the quad; an up vector below the horizon turns the quad over.
TEST(ModelImpostorMath, OrientationQuaternions) {
    float a[4], b[4];
    for (const Vec3& forward : {Vec3{0, 1, 0}, Vec3{0.6f, 0.8f, 0}, Vec3{-1, 0, 0}}) {
        ModelImpostorQuaternions({0, 0, -1}, forward, a, b);
        ExpectQuat(a, 0, 0, 0, -1, "upright first");
        ExpectQuat(b, 0, 0, 0, -1, "upright second");
    }
    ModelImpostorQuaternions({0.6f, 0, -0.8f}, {0, 1, 0}, a, b);
    const float l = sqrtf(0.36f * 0.36f + 1);
    ExpectQuat(a, 0, 0.36f / l, 0, -1 / l, "tilted first");
    ExpectQuat(b, 0, 0, 0, -1, "tilted second");
    ModelImpostorQuaternions({0, 0, 1}, {0, 1, 0}, a, b);
    ExpectQuat(a, 0, -1, 0, 0, "upside down first");
}

// Small cylinders take 32 x 32 targets; a wide one halves the height, a tall one the width.
TEST(ModelImpostorMath, TargetSizesFollowTheCylinder) {
    struct {
        float radius, top, bottom;
        uint32_t width, height;
    } const cases[] = {
        {30, 200, 0, 32, 64}, {100, 40, 0, 64, 32}, {45, 90, 0, 32, 32}, {50, 100, 0, 64, 64}, {30, 0, 200, 32, 64},
    };
    for (const auto& c : cases) {
        uint32_t w = 0, h = 0;
        ModelImpostorTargetSize(c.radius, c.top, c.bottom, &w, &h);
        EXPECT_EQ(w, c.width) << c.radius << " " << c.top;
        EXPECT_EQ(h, c.height) << c.radius << " " << c.top;
    }
}

// Models of one kind facing one octant share a set; turning within the octant changes neither
// the set nor the quaternions, crossing into another moves the model to another set.
TEST_F(ModelImpostors, TurningAcrossAnOctantMovesTheSet) {
    const uint32_t sets = IImpostorGetSetCount();
    HModel first = Create(), second = Create();
    const uint32_t a = IModelGet(first)->m_impostor, b = IModelGet(second)->m_impostor;
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(IImpostorGetSet(a), IImpostorGetSet(b));
    EXPECT_EQ(IImpostorGetSet(a)->count, 2u);
    EXPECT_EQ(IImpostorGetSetCount(), sets + 1);
    const ModelImpostorSet* set = IImpostorGetSet(a);
    EXPECT_EQ(set->octant, 2u) << "the default facing (0, 1, 0)";
    EXPECT_EQ(set->targets[0].width, 32u);
    EXPECT_EQ(set->targets[0].height, 64u);
    EXPECT_EQ(set->targets[0].status, (uint32_t)IMP_STATUS_NOT_AVAILABLE);
    EXPECT_NEAR(set->targets[0].camera.x, 500 * 0.89239901f, 1e-3f);
    EXPECT_NEAR(set->targets[0].camera.z, -205.4f, 1e-3f);
    EXPECT_LT(set->window[0], set->window[2]);
    EXPECT_LT(set->window[1], set->window[3]);
    EXPECT_GT(set->depth, 0.0f);
    EXPECT_EQ(ImpostorGetFade(a), -1);

    // (0.3, 0.95) stays in octant 2, with a tilted up whose quaternions it would change.
    float q1[4], q2[4], r1[4], r2[4];
    IImpostorGetQuaternions(a, q1, q2);
    const float n = sqrtf(0.3f * 0.3f + 0.95f * 0.95f);
    ModelSetPositionAndUp(first, {10, 0, 0}, {0.3f / n, 0.95f / n, 0}, {0.6f, 0, -0.8f});
    EXPECT_EQ(IImpostorGetSet(a), set);
    IImpostorGetQuaternions(a, r1, r2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r1[i], q1[i]);
        EXPECT_EQ(r2[i], q2[i]);
    }
    // (1, 0) is octant 4.
    ModelSetPositionAndUp(first, {10, 0, 0}, {1, 0, 0}, {0.6f, 0, -0.8f});
    EXPECT_NE(IImpostorGetSet(a), IImpostorGetSet(b));
    EXPECT_EQ(IImpostorGetSet(a)->octant, 4u);
    EXPECT_EQ(IImpostorGetSet(b)->count, 1u);
    EXPECT_EQ(IImpostorGetSetCount(), sets + 2);
    IImpostorGetQuaternions(a, r1, r2);
    EXPECT_NE(r2[1], q2[1]) << "recomputed from the tilted up";
    HandleClose(first);
    EXPECT_EQ(IImpostorGetSetCount(), sets + 1);
    HandleClose(second);
    EXPECT_EQ(IImpostorGetSetCount(), sets);
}
