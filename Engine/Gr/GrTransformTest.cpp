#include "Engine/Gr/GrTransform.h"

#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrProjection.h"
#include "Tests/Support/TestSupport.h"

#include <glm/glm.hpp>

#include <cmath>
#include <string.h>

namespace {

class GrTransformTest : public ::testing::Test {
protected:
    void SetUp() override { IGrTransformResetStacks(); }
    void TearDown() override {
        IGrTransformResetStacks();
        IGrTransformShutdown();
    }
};

glm::mat4 ToGlm(const GrMatrix& m) {
    glm::mat4 g(1.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            g[c][r] = m.m[r][c];
    return g;
}

void ExpectNear(const GrMatrix& m, const glm::mat4& g, float tolerance) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], g[c][r], tolerance) << "element " << r << "," << c;
}

bool SameMatrix(const GrMatrix& a, const GrMatrix& b) {
    return memcmp(&a, &b, sizeof(a)) == 0;
}

// The inverse stack's current entry must undo the projection's.
void ExpectInverseInStep(float tolerance) {
    glm::mat4 product = ToGlm(*IGrTransformGetInverseProjection()) * ToGlm(*GrTransformGetMatrix(GR_TRANSFORM_PROJECTION));
    ExpectNear(GrMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0}, product, tolerance);
}

const Vec3 AXIS_Z = {0, 0, 1};

}  // namespace

TEST_F(GrTransformTest, EntryZeroIsProtectedUntilALoad) {
    for (uint32_t t = 0; t < GR_TRANSFORMS; ++t) {
        GrMatrix identity;
        GrMatrixSetIdentity(&identity);
        EXPECT_TRUE(SameMatrix(*GrTransformGetMatrix(t), identity)) << t;
    }
    const GrMatrix* entry0 = GrTransformGetMatrix(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {1, 2, 3});
    const GrMatrix* entry1 = GrTransformGetMatrix(GR_TRANSFORM_WORLD);
    EXPECT_EQ(entry1, entry0 + 1);
    EXPECT_EQ(entry0->m[0][3], 0);  // the protected entry is untouched
    EXPECT_EQ(entry1->m[0][3], 1);

    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    EXPECT_EQ(GrTransformGetMatrix(GR_TRANSFORM_WORLD), entry1);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {4, 5, 6});
    EXPECT_EQ(GrTransformGetMatrix(GR_TRANSFORM_WORLD), entry1);  // in place
    EXPECT_EQ(entry1->m[1][3], 5);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {1, 1, 1});
    EXPECT_EQ(entry1->m[2][3], 7);
}

TEST_F(GrTransformTest, TwentyNineNestedPushes) {
    for (int i = 0; i < GR_TRANSFORM_PUSH_COUNT - 1; ++i)
        GrTransformPush(GR_TRANSFORM_WORLD);
    EXPECT_ASSERT(GrTransformPush(GR_TRANSFORM_WORLD), "m_pushIndex != PUSH_COUNT");
    GrTransformPop(GR_TRANSFORM_WORLD, GR_TRANSFORM_PUSH_COUNT - 1);
    EXPECT_ASSERT(GrTransformPop(GR_TRANSFORM_WORLD, 1), "m_pushIndex >= popCount");
}

TEST_F(GrTransformTest, NinetyFourAppendsAfterALoad) {
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    for (int i = 0; i < GR_TRANSFORM_MATRIX_COUNT - 2; ++i)
        GrTransformRotate(GR_TRANSFORM_WORLD, 0.01f, AXIS_Z);
    EXPECT_ASSERT(GrTransformRotate(GR_TRANSFORM_WORLD, 0.01f, AXIS_Z), "m_matrixIndex != MATRIX_COUNT");
    // A level entered at the last entry has no room to restart in.
    GrTransformTranslate(GR_TRANSFORM_WORLD, {1, 0, 0});
    GrTransformPush(GR_TRANSFORM_WORLD);
    EXPECT_ASSERT(GrTransformLoadIdentity(GR_TRANSFORM_WORLD), "m_matrixIndex != MATRIX_COUNT");
}

TEST_F(GrTransformTest, BadPopsAndIdsStop) {
    EXPECT_ASSERT(GrTransformPop(GR_TRANSFORM_WORLD, 0), "popCount");
    GrTransformPush(GR_TRANSFORM_VIEW);
    EXPECT_ASSERT(GrTransformPop(GR_TRANSFORM_VIEW, 2), "m_pushIndex >= popCount");
    EXPECT_ASSERT(GrTransformPopInverse(GR_TRANSFORM_WORLD), "m_pushIndex >= popCount");
    EXPECT_ASSERT(GrTransformPush(GR_TRANSFORMS), "transform < GR_TRANSFORMS");
    EXPECT_ASSERT(GrTransformGetMatrix(GR_TRANSFORMS), "transform < GR_TRANSFORMS");
    EXPECT_ASSERT(GrTransformRotate(7, 1, AXIS_Z), "transform < GR_TRANSFORMS");
}

TEST_F(GrTransformTest, PushRotatePopRestoresExactly) {
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {3, -2, 7});
    GrTransformScaleUniform(GR_TRANSFORM_WORLD, 1.5f);
    GrMatrix before = *GrTransformGetMatrix(GR_TRANSFORM_WORLD);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformRotate(GR_TRANSFORM_WORLD, 0.7f, {0.6f, 0.8f, 0});
    GrTransformTranslate(GR_TRANSFORM_WORLD, {1, 1, 1});
    EXPECT_FALSE(SameMatrix(*GrTransformGetMatrix(GR_TRANSFORM_WORLD), before));
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    EXPECT_TRUE(SameMatrix(*GrTransformGetMatrix(GR_TRANSFORM_WORLD), before));

    // Translating the entry a push saved copies it first, so the pop still restores it.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {5, 5, 5});
    GrTransformStrip(GR_TRANSFORM_WORLD, GR_MATRIX_STRIP_SCALE);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    EXPECT_TRUE(SameMatrix(*GrTransformGetMatrix(GR_TRANSFORM_WORLD), before));

    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformStrip(GR_TRANSFORM_WORLD, GR_MATRIX_STRIP_TRANSLATION);
    EXPECT_EQ(GrTransformGetMatrix(GR_TRANSFORM_WORLD)->m[0][3], 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    EXPECT_TRUE(SameMatrix(*GrTransformGetMatrix(GR_TRANSFORM_WORLD), before));
}

TEST_F(GrTransformTest, PopRestoreReturnsToTheLevelsStart) {
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {1, 0, 0});
    GrMatrix levelOne = *GrTransformGetMatrix(GR_TRANSFORM_WORLD);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {0, 1, 0});
    GrMatrix levelTwo = *GrTransformGetMatrix(GR_TRANSFORM_WORLD);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformRotate(GR_TRANSFORM_WORLD, 1, AXIS_Z);
    // Count 1: the level stays, its matrix is the one it began with.
    GrTransformPopRestore(GR_TRANSFORM_WORLD, 1);
    EXPECT_TRUE(SameMatrix(*GrTransformGetMatrix(GR_TRANSFORM_WORLD), levelTwo));
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    EXPECT_TRUE(SameMatrix(*GrTransformGetMatrix(GR_TRANSFORM_WORLD), levelTwo));
    // Count 2 from the second level: one level left, and the remaining (first) level's
    // matrix is the one it began with.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformRotate(GR_TRANSFORM_WORLD, 1, AXIS_Z);
    GrTransformPopRestore(GR_TRANSFORM_WORLD, 2);
    EXPECT_TRUE(SameMatrix(*GrTransformGetMatrix(GR_TRANSFORM_WORLD), levelOne));
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    EXPECT_TRUE(SameMatrix(*GrTransformGetMatrix(GR_TRANSFORM_WORLD), levelOne));
    EXPECT_ASSERT(GrTransformPopRestore(GR_TRANSFORM_WORLD, 2), "m_pushIndex >= popCount");
}

TEST_F(GrTransformTest, PopInverseMultipliesTheSavedEntryByTheInverse) {
    GrMatrix saved;
    GrMatrixSetRows(&saved, {0, -1, 0, 4}, {1, 0, 0, 5}, {0, 0, 1, 6});
    GrTransformLoadMatrix(GR_TRANSFORM_WORLD, saved);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformRotate(GR_TRANSFORM_WORLD, 0.4f, {0, 1, 0});
    GrTransformScaleUniform(GR_TRANSFORM_WORLD, 2);
    glm::mat4 current = ToGlm(*GrTransformGetMatrix(GR_TRANSFORM_WORLD));
    GrTransformPopInverse(GR_TRANSFORM_WORLD);
    ExpectNear(*GrTransformGetMatrix(GR_TRANSFORM_WORLD), glm::inverse(current) * ToGlm(saved), 1e-5f);

    // Non-uniform scale takes the general inverse.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformScale(GR_TRANSFORM_WORLD, {1, 2, 4});
    saved = *GrTransformGetMatrix(GR_TRANSFORM_WORLD);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformScale(GR_TRANSFORM_WORLD, {3, 1, 0.5f});
    current = ToGlm(*GrTransformGetMatrix(GR_TRANSFORM_WORLD));
    GrTransformPopInverse(GR_TRANSFORM_WORLD);
    ExpectNear(*GrTransformGetMatrix(GR_TRANSFORM_WORLD), glm::inverse(current) * ToGlm(saved), 1e-5f);
}

TEST_F(GrTransformTest, RotateFollowsTheRightHandRuleOnColumns) {
    GrTransformRotate(GR_TRANSFORM_WORLD, 0.5f, AXIS_Z);
    Vec3 x = {1, 0, 0};
    GrTransformApplyToVectors(GR_TRANSFORM_WORLD, 0, 1, &x);
    EXPECT_NEAR(x.x, std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(x.y, -std::sin(0.5f), 1e-6f);
    EXPECT_NEAR(x.z, 0, 1e-6f);
    EXPECT_EQ(GrTransformGetMatrix(GR_TRANSFORM_WORLD)->flags, GR_MATRIX_ROTATION);
    GrTransformRotate(GR_TRANSFORM_WORLD, 0.5f, {0, 0, 1.0099f});  // magSq 1.0199
    EXPECT_ASSERT(GrTransformRotate(GR_TRANSFORM_WORLD, 0.5f, {0, 0, 1.011f}), "fabs(magSq - 1.0f) < 0.02f");
}

TEST_F(GrTransformTest, ScaleChecksPerStack) {
    const Vec3 mirror = {-1, 1, 1};
    const Vec3 flat = {1, 0, 1};
    for (uint32_t t : {GR_TRANSFORM_TEXTURE, GR_TRANSFORM_BUMP_ENV}) {
        GrTransformScale(t, mirror);
        GrTransformScale(t, flat);
        EXPECT_EQ(GrTransformGetMatrix(t)->m[0][0], -1);
        EXPECT_EQ(GrTransformGetMatrix(t)->m[1][1], 0);
    }
    EXPECT_ASSERT(GrTransformScale(GR_TRANSFORM_WORLD, mirror), "scale.x > 0");
    EXPECT_ASSERT(GrTransformScale(GR_TRANSFORM_WORLD, flat), "scale.y > 0");
    EXPECT_ASSERT(GrTransformScale(GR_TRANSFORM_PROJECTION, {1, 1, 0}), "scale.z > 0");
    EXPECT_ASSERT(GrTransformScale(GR_TRANSFORM_VIEW, {2, 2, 2}), "transform != GR_TRANSFORM_VIEW");

    GrTransformScaleUniform(GR_TRANSFORM_TEXTURE, 0);
    GrTransformScaleUniform(GR_TRANSFORM_TEXTURE, 20000);
    EXPECT_ASSERT(GrTransformScaleUniform(GR_TRANSFORM_BUMP_ENV, 0), "scale > 0");
    EXPECT_ASSERT(GrTransformScaleUniform(GR_TRANSFORM_WORLD, 10000), "scale < 10000.0f");
    EXPECT_ASSERT(GrTransformScaleUniform(GR_TRANSFORM_VIEW, 2), "transform != GR_TRANSFORM_VIEW");

    GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, mirror, {0.5f, 0, 0});
    EXPECT_ASSERT(GrTransformScaleTranslate(GR_TRANSFORM_BUMP_ENV, mirror, {0, 0, 0}), "scale.x > 0");
    EXPECT_ASSERT(GrTransformScaleTranslate(GR_TRANSFORM_VIEW, {1, 1, 1}, {0, 0, 0}),
                  "transform != GR_TRANSFORM_VIEW");
}

TEST_F(GrTransformTest, ScaleFlags) {
    struct Case {
        Vec3 scale;
        uint32_t flags;
    } cases[] = {
        {{2, 2, 2}, GR_MATRIX_SCALE},
        {{2, 2, 2.009f}, GR_MATRIX_SCALE},  // (y − z)² below 0.0001
        {{2, 2, 2.02f}, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE},
        {{1, 3, 1}, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE},
    };
    for (const Case& test : cases) {
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformScale(GR_TRANSFORM_WORLD, test.scale);
        EXPECT_EQ(GrTransformGetMatrix(GR_TRANSFORM_WORLD)->flags, test.flags);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformScaleTranslate(GR_TRANSFORM_WORLD, test.scale, {1, 2, 3});
        const GrMatrix* m = GrTransformGetMatrix(GR_TRANSFORM_WORLD);
        EXPECT_EQ(m->flags, test.flags);
        EXPECT_EQ(m->m[1][3], 2);
        EXPECT_EQ(m->m[1][1], test.scale.y);
    }
}

TEST_F(GrTransformTest, LookAtNeedsAUnitUpVector) {
    const Vec3 eye = {1, 2, 3};
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, {4, 2, 7}, {0, 1.005f, 0});
    Vec3 points[2] = {eye, {4, 2, 7}};
    GrTransformApplyToPoints(GR_TRANSFORM_VIEW, 0, 2, points);
    EXPECT_NEAR(points[0].x, 0, 1e-5f);
    EXPECT_NEAR(points[0].z, 0, 1e-5f);
    EXPECT_NEAR(points[1].x, 0, 1e-5f);
    EXPECT_NEAR(points[1].y, 0, 1e-5f);
    EXPECT_NEAR(points[1].z, 5, 1e-5f);  // the target straight ahead
    // Back through the inverse.
    GrTransformApplyToPoints(GR_TRANSFORM_VIEW, 1, 2, points);
    EXPECT_NEAR(points[1].x, 4, 1e-5f);
    EXPECT_NEAR(points[1].z, 7, 1e-5f);
    EXPECT_ASSERT(GrTransformLookAt(GR_TRANSFORM_VIEW, eye, {4, 2, 7}, {0, 1.02f, 0}),
                  "fabs(upMag - 1.0f) < 0.01f");
}

TEST_F(GrTransformTest, TheInverseStackFollowsEveryProjectionOperation) {
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, 1000, 16.0f / 9, GR_PERSPECTIVE_DIAGONAL);
    ExpectInverseInStep(1e-5f);
    GrTransformMultiplyRows(GR_TRANSFORM_PROJECTION, {0, 1, 0, 2}, {-1, 0, 0, 3}, {0, 0, 1, 4});
    ExpectInverseInStep(1e-4f);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformRotate(GR_TRANSFORM_PROJECTION, 0.3f, {0.6f, 0, 0.8f});
    GrTransformScale(GR_TRANSFORM_PROJECTION, {2, 0.5f, 3});
    GrTransformScaleUniform(GR_TRANSFORM_PROJECTION, 0.25f);
    GrTransformScaleTranslate(GR_TRANSFORM_PROJECTION, {1, 2, 4}, {5, -6, 7});
    ExpectInverseInStep(1e-4f);
    GrTransformTranslate(GR_TRANSFORM_PROJECTION, {1, 2, 3});  // copies the protected entry
    GrTransformTranslate(GR_TRANSFORM_PROJECTION, {-4, 0, 1});  // in place
    ExpectInverseInStep(1e-4f);
    GrTransformMapRect(GR_TRANSFORM_PROJECTION, {0, 0, 2, 2}, {-1, -1, 3, 1}, {0.1f, 0.2f}, {1, 1}, 0);
    GrTransformMapRect(GR_TRANSFORM_PROJECTION, {0, 0, 2, 2}, {-1, -1, 3, 1}, {0.1f, 0.2f}, {1, 1}, 1);
    GrTransformLookAt(GR_TRANSFORM_PROJECTION, {1, 2, 3}, {2, 2, 5}, {0, 1, 0});
    ExpectInverseInStep(1e-4f);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    ExpectInverseInStep(1e-4f);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {1, 2, 3}, {2, 2, 5}, {0, 1, 0});
    GrTransformMultiplyInverseView(GR_TRANSFORM_PROJECTION);
    ExpectInverseInStep(1e-4f);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    ExpectInverseInStep(0);
    GrMatrix loaded;
    GrMatrixSetRows(&loaded, {2, 0, 0.5f, 0}, {0, 3, 0, 0}, {0, 0, 0.01f, 0});
    GrTransformLoadMatrix(GR_TRANSFORM_PROJECTION, loaded);
    ExpectInverseInStep(1e-5f);
}

TEST_F(GrTransformTest, ProjectionThenItsInverseReturnsThePoint) {
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 48000, 4.0f / 3, GR_PERSPECTIVE_VERTICAL);
    Vec3 points[3] = {{10, -20, 500}, {-3000, 1500, 40000}, {0, 0, 47}};
    Vec3 copy[3];
    memcpy(copy, points, sizeof(copy));
    GrTransformApplyToPoints(GR_TRANSFORM_PROJECTION, 0, 3, points);
    EXPECT_NEAR(points[1].z, 40000.0f / 48000, 1e-6f);  // W, undivided
    GrTransformApplyToPoints(GR_TRANSFORM_PROJECTION, 1, 3, points);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(points[i].x, copy[i].x, std::fabs(copy[i].x) * 1e-5f + 1e-4f);
        EXPECT_NEAR(points[i].y, copy[i].y, std::fabs(copy[i].y) * 1e-5f + 1e-4f);
        EXPECT_NEAR(points[i].z, copy[i].z, std::fabs(copy[i].z) * 1e-5f + 1e-4f);
    }
}

TEST_F(GrTransformTest, InverseApplicationNeedsUniformScale) {
    GrTransformScale(GR_TRANSFORM_WORLD, {1, 2, 1});
    Vec3 p = {1, 1, 1};
    GrTransformApplyToPoints(GR_TRANSFORM_WORLD, 0, 1, &p);
    EXPECT_EQ(p.y, 2);
    EXPECT_ASSERT(GrTransformApplyToPoints(GR_TRANSFORM_WORLD, 1, 1, &p), "!(flags & GR_MATRIX_NON_UNIFORM_SCALE)");
    EXPECT_ASSERT(GrTransformApplyToVectors(GR_TRANSFORM_WORLD, 1, 1, &p), "!(flags & GR_MATRIX_NON_UNIFORM_SCALE)");
}

TEST_F(GrTransformTest, MapRect) {
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformMapRect(GR_TRANSFORM_TEXTURE, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0}, {1, 1}, 0);
    EXPECT_EQ(GrTransformGetMatrix(GR_TRANSFORM_TEXTURE)->flags, 0u);
    // A rectangle centred on the origin onto [0, 4] x [0, 4]: x' = 2x + 2, y' = 4y + 2.
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformMapRect(GR_TRANSFORM_WORLD, {-1, -0.5f, 1, 0.5f}, {0, 0, 4, 4}, {0, 0}, {1, 1}, 0);
    EXPECT_EQ(GrTransformGetMatrix(GR_TRANSFORM_WORLD)->flags, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE);
    Vec3 corner = {1, 0.5f, 5};
    GrTransformApplyToPoints(GR_TRANSFORM_WORLD, 0, 1, &corner);
    EXPECT_FLOAT_EQ(corner.x, 4);
    EXPECT_FLOAT_EQ(corner.y, 4);
    EXPECT_FLOAT_EQ(corner.z, 5);

    // Projective with no offset left is the same entry.
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformMapRect(GR_TRANSFORM_WORLD, {-1, -1, 1, 1}, {-2, -2, 2, 2}, {0, 0}, {1, 0.5f}, 1);
    GrMatrix projective = *GrTransformGetMatrix(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformMapRect(GR_TRANSFORM_WORLD, {-1, -1, 1, 1}, {-2, -2, 2, 2}, {0, 0}, {1, 0.5f}, 0);
    EXPECT_TRUE(SameMatrix(projective, *GrTransformGetMatrix(GR_TRANSFORM_WORLD)));
    // With an offset the shift is scaled by z (W on the projection stack).
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformMapRect(GR_TRANSFORM_WORLD, {-1, -1, 1, 1}, {-1, -1, 1, 1}, {0.5f, 0}, {1, 1}, 1);
    EXPECT_EQ(GrTransformGetMatrix(GR_TRANSFORM_WORLD)->flags, GR_MATRIX_SHEAR);
    Vec3 p = {0, 0, 2};
    GrTransformApplyToPoints(GR_TRANSFORM_WORLD, 0, 1, &p);
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_ASSERT(GrTransformMapRect(GR_TRANSFORM_VIEW, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0}, {1, 1}, 0),
                  "transform != GR_TRANSFORM_VIEW");
}

TEST_F(GrTransformTest, MultiplyInverseViewUndoesTheView) {
    GrTransformLookAt(GR_TRANSFORM_VIEW, {5, 6, 7}, {0, 0, 0}, {0, 1, 0});
    glm::mat4 view = ToGlm(*GrTransformGetMatrix(GR_TRANSFORM_VIEW));
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformMultiplyInverseView(GR_TRANSFORM_WORLD);
    ExpectNear(*GrTransformGetMatrix(GR_TRANSFORM_WORLD), glm::inverse(view), 1e-5f);
}

TEST_F(GrTransformTest, LoadMatrixCopiesAllThirteenWords) {
    GrMatrix m;
    GrMatrixSetRows(&m, {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12});
    m.flags = GR_MATRIX_SHEAR | GR_MATRIX_ORTHOGRAPHIC;
    GrTransformPush(GR_TRANSFORM_BUMP_ENV);
    GrTransformLoadMatrix(GR_TRANSFORM_BUMP_ENV, m);
    EXPECT_TRUE(SameMatrix(*GrTransformGetMatrix(GR_TRANSFORM_BUMP_ENV), m));
}
