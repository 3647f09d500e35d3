#include "Engine/Gr/GrMatrix.h"

#include "Tests/Support/TestSupport.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <limits>
#include <random>

namespace {

// glm is column-major: g[column][row]. Built element by element from our rows.
glm::mat4 ToGlm(const GrMatrix& m) {
    glm::mat4 g(1.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            g[c][r] = m.m[r][c];
    return g;
}

GrMatrix FromRows(const float rows[3][4], uint32_t flags) {
    GrMatrix m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = rows[r][c];
    m.flags = flags;
    return m;
}

void ExpectNear(const GrMatrix& m, const glm::mat4& g, float tolerance) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], g[c][r], tolerance) << "element " << r << "," << c;
}

void ExpectRows(const GrMatrix& m, const float rows[3][4], float tolerance) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], rows[r][c], tolerance) << "element " << r << "," << c;
}

// A random rotation (from a random unit quaternion) times a scale, plus a translation.
GrMatrix RandomTransform(std::mt19937* rng, bool uniformScale) {
    std::uniform_real_distribution<float> unit(-1, 1);
    std::uniform_real_distribution<float> scaleDist(0.25f, 4.0f);
    glm::vec4 q;
    do
        q = {unit(*rng), unit(*rng), unit(*rng), unit(*rng)};
    while (glm::dot(q, q) < 0.01f || glm::dot(q, q) > 1);
    q = glm::normalize(q);
    float x = q.x, y = q.y, z = q.z, w = q.w;
    float rot[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                       {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                       {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    float s[3] = {scaleDist(*rng), 0, 0};
    s[1] = uniformScale ? s[0] : scaleDist(*rng);
    s[2] = uniformScale ? s[0] : scaleDist(*rng);
    GrMatrix m;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m.m[r][c] = rot[r][c] * s[c];
        m.m[r][3] = unit(*rng) * 100;
    }
    m.flags = GR_MATRIX_ROTATION | GR_MATRIX_SCALE | (uniformScale ? 0u : (uint32_t)GR_MATRIX_NON_UNIFORM_SCALE);
    return m;
}

// Any matrix of determinant comfortably above zero.
GrMatrix RandomGeneral(std::mt19937* rng) {
    std::uniform_real_distribution<float> dist(-3, 3);
    for (;;) {
        GrMatrix m;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                m.m[r][c] = dist(*rng);
        m.flags = GR_MATRIX_ROTATION | GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR;
        if (glm::determinant(glm::mat3(ToGlm(m))) > 0.5f)
            return m;
    }
}

}  // namespace

TEST(GrMatrixTest, SetRowsComputesFlagsFromTheValues) {
    const float c = std::cos(1.5707964f), s = std::sin(1.5707964f);
    struct Case {
        const char* name;
        GrVec4 rows[3];
        uint32_t flags;
    } cases[] = {
        {"identity", {{1, 0, 0, 5}, {0, 1, 0, 6}, {0, 0, 1, 7}}, 0},
        {"uniform scale 2", {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}}, GR_MATRIX_SCALE},
        {"scale in x only", {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE},
        {"rotation about z by 90 degrees", {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}}, GR_MATRIX_ROTATION},
        {"squared length within the tolerance", {{1.004f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0},
        {"rows differing only in z", {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}},
         GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE},
        {"one off-diagonal term", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 1e-6f, 1, 0}}, GR_MATRIX_ROTATION},
    };
    for (const Case& test : cases) {
        GrMatrix m;
        GrMatrixSetRows(&m, test.rows[0], test.rows[1], test.rows[2]);
        EXPECT_EQ(m.flags, test.flags) << test.name;
        EXPECT_EQ(m.m[2][3], test.rows[2].w) << test.name;
        EXPECT_EQ(m.m[0][1], test.rows[0].y) << test.name;
    }
}

TEST(GrMatrixTest, Texture2dPlacesTheTranslationInColumnThree) {
    struct Case {
        Vec3 p, q;
        uint32_t flags;
    } cases[] = {
        {{1, 0, 0.5f}, {0, 1, 0.25f}, 0},
        {{2, 0, 0}, {0, 2, 0}, GR_MATRIX_SCALE},
        {{2, 0, 0}, {0, 1, 0}, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE},
        {{0, 1, 0}, {-1, 0, 0}, GR_MATRIX_ROTATION},
    };
    for (const Case& test : cases) {
        GrMatrix m;
        GrMatrixSetTexture2d(&m, test.p, test.q);
        const float rows[3][4] = {{test.p.x, test.p.y, 0, test.p.z}, {test.q.x, test.q.y, 0, test.q.z}, {0, 0, 1, 0}};
        ExpectRows(m, rows, 0);
        EXPECT_EQ(m.flags, test.flags);
    }
}

TEST(GrMatrixTest, LookDirectionIsALeftHandedView) {
    GrMatrix m;
    Vec3 eye = {10, 20, 30};
    GrMatrixLookDirection(&m, eye, {0, 0, 1}, {0, 1, 0});
    const float rows[3][4] = {{1, 0, 0, -10}, {0, 1, 0, -20}, {0, 0, 1, -30}};
    ExpectRows(m, rows, 1e-6f);
    EXPECT_EQ(m.flags, GR_MATRIX_ROTATION);

    // Looking along +x with a slanted up: the eye maps to the origin, the direction to +z and
    // the block stays orthonormal.
    Vec3 dir = {1, 0, 0};
    GrMatrixLookDirection(&m, eye, dir, {0, 0.8f, 0.6f});
    Vec3 out;
    GrMatrixApplyPoint(m, &out, eye.x, eye.y, eye.z);
    EXPECT_NEAR(out.x, 0, 1e-4f);
    EXPECT_NEAR(out.y, 0, 1e-4f);
    EXPECT_NEAR(out.z, 0, 1e-4f);
    GrMatrixApplyVector(m, &out, dir.x, dir.y, dir.z);
    EXPECT_NEAR(out.z, 1, 1e-6f);
    glm::mat3 block = glm::mat3(ToGlm(m));
    glm::mat3 product = block * glm::transpose(block);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(product[i][j], i == j ? 1 : 0, 1e-6f);
    EXPECT_GT(glm::determinant(block), 0);  // no mirror
}

TEST(GrMatrixTest, ProductsAgreeWithGlm) {
    std::mt19937 rng(41);
    for (int i = 0; i < 50; ++i) {
        GrMatrix a = RandomTransform(&rng, false);
        GrMatrix b = RandomGeneral(&rng);
        glm::mat4 expected = ToGlm(a) * ToGlm(b);
        GrMatrix dest;
        GrMatrixMultiply(&dest, a, b);
        ExpectNear(dest, expected, 1e-3f);
        EXPECT_EQ(dest.flags, a.flags | b.flags);
        GrMatrix returned = GrMatrixMultiply(a, b);
        EXPECT_EQ(memcmp(&returned, &dest, sizeof(dest)), 0);

        const GrVec4 r0 = {b.m[0][0], b.m[0][1], b.m[0][2], b.m[0][3]};
        const GrVec4 r1 = {b.m[1][0], b.m[1][1], b.m[1][2], b.m[1][3]};
        const GrVec4 r2 = {b.m[2][0], b.m[2][1], b.m[2][2], b.m[2][3]};
        GrMatrix post;
        GrMatrixPostMultiplyRows(&post, a, r0, r1, r2, GR_MATRIX_SHEAR);
        ExpectNear(post, expected, 1e-3f);
        EXPECT_EQ(post.flags, a.flags | GR_MATRIX_SHEAR);
        GrMatrix pre;
        GrMatrixPreMultiplyRows(&pre, r0, r1, r2, GR_MATRIX_ORTHOGRAPHIC, a);
        ExpectNear(pre, ToGlm(b) * ToGlm(a), 1e-3f);
        EXPECT_EQ(pre.flags, GR_MATRIX_ORTHOGRAPHIC | a.flags);

        Vec3 t = {b.m[0][3], b.m[1][3], b.m[2][3]};
        glm::mat4 translate = glm::translate(glm::mat4(1.0f), glm::vec3(t.x, t.y, t.z));
        GrMatrixPostTranslate(&post, a, t);
        ExpectNear(post, ToGlm(a) * translate, 1e-3f);
        EXPECT_EQ(post.flags, a.flags);
        GrMatrixPreTranslate(&pre, t, a);
        ExpectNear(pre, translate * ToGlm(a), 1e-3f);
        EXPECT_EQ(pre.flags, a.flags);
    }
}

TEST(GrMatrixTest, MultiplyKeepsTheFlagsOfBothFactors) {
    GrMatrix ortho, identity, dest;
    GrMatrixSetIdentity(&ortho);
    ortho.flags = GR_MATRIX_ORTHOGRAPHIC;
    GrMatrixSetIdentity(&identity);
    GrMatrixMultiply(&dest, ortho, identity);
    EXPECT_EQ(dest.flags, GR_MATRIX_ORTHOGRAPHIC);
    GrMatrixMultiply(&dest, identity, ortho);
    EXPECT_EQ(dest.flags, GR_MATRIX_ORTHOGRAPHIC);
}

TEST(GrMatrixTest, InverseCases) {
    const float mirror[3][4] = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    const float singular[3][4] = {{1, 2, 3, 4}, {2, 4, 6, 5}, {0, 0, 1, 6}};
    const float tiny[3][4] = {{1e-3f, 0, 0, 1}, {0, 1e-3f, 0, 0}, {0, 0, 1e-3f, 0}};  // det 1e-9
    const float zero[3][4] = {};
    for (const auto* rows : {mirror, singular, tiny}) {
        GrMatrix m = FromRows(rows, GR_MATRIX_SCALE);
        GrMatrixInvert(&m);
        ExpectRows(m, zero, 0);
        EXPECT_EQ(m.flags, GR_MATRIX_SCALE);
    }
    const float scaled[3][4] = {{2, 0, 0, 2}, {0, 2, 0, 0}, {0, 0, 2, 0}};
    const float inverse[3][4] = {{0.5f, 0, 0, -1}, {0, 0.5f, 0, 0}, {0, 0, 0.5f, 0}};
    GrMatrix m = FromRows(scaled, GR_MATRIX_SCALE);
    GrMatrixInvert(&m);
    ExpectRows(m, inverse, 1e-7f);
    EXPECT_EQ(m.flags, GR_MATRIX_SCALE);
    m = FromRows(scaled, GR_MATRIX_SCALE);
    GrMatrixInvertRigid(&m);
    ExpectRows(m, inverse, 1e-7f);
}

TEST(GrMatrixTest, InversesOfRandomMatricesAgreeWithGlm) {
    std::mt19937 rng(1041);
    for (int i = 0; i < 100; ++i) {
        GrMatrix general = RandomGeneral(&rng);
        glm::mat4 expected = glm::inverse(ToGlm(general));
        GrMatrixInvert(&general);
        ExpectNear(general, expected, 2e-3f);

        GrMatrix rigid = RandomTransform(&rng, true);
        expected = glm::inverse(ToGlm(rigid));
        GrMatrix copy = rigid;
        GrMatrixInvertRigid(&rigid);
        ExpectNear(rigid, expected, 1e-4f);
        GrMatrixInvert(&copy);
        ExpectNear(copy, expected, 1e-4f);

        GrMatrix nonUniform = RandomTransform(&rng, false);
        expected = glm::inverse(ToGlm(nonUniform));
        GrMatrixInvert(&nonUniform);
        ExpectNear(nonUniform, expected, 1e-3f);
    }
}

TEST(GrMatrixTest, ApplyInverseAgreesWithGlm) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-50, 50);
    for (int i = 0; i < 50; ++i) {
        GrMatrix m = RandomTransform(&rng, true);
        glm::mat4 inverse = glm::inverse(ToGlm(m));
        glm::vec4 p = {dist(rng), dist(rng), dist(rng), 1};
        glm::vec4 expected = inverse * p;
        Vec3 out;
        GrMatrixApplyInversePoint(m, &out, p.x, p.y, p.z);
        EXPECT_NEAR(out.x, expected.x, 1e-3f);
        EXPECT_NEAR(out.y, expected.y, 1e-3f);
        EXPECT_NEAR(out.z, expected.z, 1e-3f);
        p.w = 0;
        expected = inverse * p;
        GrMatrixApplyInverseVector(m, &out, p.x, p.y, p.z);
        EXPECT_NEAR(out.x, expected.x, 1e-3f);
        EXPECT_NEAR(out.y, expected.y, 1e-3f);
        EXPECT_NEAR(out.z, expected.z, 1e-3f);
    }
}

TEST(GrMatrixTest, RigidInversesRefuseNonUniformScaleAndShear) {
    GrMatrix m;
    GrMatrixSetIdentity(&m);
    m.flags = GR_MATRIX_SHEAR;
    EXPECT_ASSERT(GrMatrixInvertRigid(&m), "!(flags & (GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR))");
    m.flags = GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE;
    EXPECT_ASSERT(GrMatrixInvertRigid(&m), "!(flags & (GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR))");
    Vec3 out;
    EXPECT_ASSERT(GrMatrixApplyInversePoint(m, &out, 1, 2, 3), "!(flags & GR_MATRIX_NON_UNIFORM_SCALE)");
    EXPECT_ASSERT(GrMatrixApplyInverseVector(m, &out, 1, 2, 3), "!(flags & GR_MATRIX_NON_UNIFORM_SCALE)");
}

TEST(GrMatrixTest, StripRemovesTheRequestedParts) {
    // Rotation about z by 90 degrees, row scales 2, 3, 4, translation (5, 6, 7).
    const float source[3][4] = {{0, 2, 0, 5}, {-3, 0, 0, 6}, {0, 0, 4, 7}};
    const uint32_t flags = GR_MATRIX_ROTATION | GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR;
    struct Case {
        uint32_t what;
        float rows[3][4];
        uint32_t flags;
    } cases[] = {
        {0, {{0, 2, 0, 5}, {-3, 0, 0, 6}, {0, 0, 4, 7}}, flags},
        {GR_MATRIX_STRIP_TRANSLATION, {{0, 2, 0, 0}, {-3, 0, 0, 0}, {0, 0, 4, 0}}, flags},
        {GR_MATRIX_STRIP_ROTATION, {{2, 0, 0, 5}, {0, 3, 0, 6}, {0, 0, 4, 7}},
         GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR},
        {GR_MATRIX_STRIP_SCALE, {{0, 1, 0, 5}, {-1, 0, 0, 6}, {0, 0, 1, 7}}, GR_MATRIX_ROTATION | GR_MATRIX_SHEAR},
        {GR_MATRIX_STRIP_ROTATION | GR_MATRIX_STRIP_SCALE, {{1, 0, 0, 5}, {0, 1, 0, 6}, {0, 0, 1, 7}},
         GR_MATRIX_SHEAR},
        {7, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, GR_MATRIX_SHEAR},
    };
    for (const Case& test : cases) {
        GrMatrix m = FromRows(source, flags);
        GrMatrixStrip(&m, test.what);
        // The approximate roots are good to a few parts in a thousand.
        ExpectRows(m, test.rows, 0.02f);
        EXPECT_EQ(m.flags, test.flags) << "what " << test.what;
    }
    // Orthographic stays too.
    GrMatrix ortho = FromRows(source, GR_MATRIX_ORTHOGRAPHIC | GR_MATRIX_SCALE);
    GrMatrixStrip(&ortho, GR_MATRIX_STRIP_SCALE | GR_MATRIX_STRIP_ROTATION);
    EXPECT_EQ(ortho.flags, GR_MATRIX_ORTHOGRAPHIC);
}

TEST(GrMatrixTest, StrippingAbsentTranslationChangesNothing) {
    const float rows[3][4] = {{0, 2, 0, 0}, {-3, 0, 0, 0}, {0, 0, 4, 0}};
    GrMatrix m = FromRows(rows, GR_MATRIX_ROTATION | GR_MATRIX_SCALE);
    GrMatrix before = m;
    GrMatrixStrip(&m, GR_MATRIX_STRIP_TRANSLATION);
    EXPECT_EQ(memcmp(&m, &before, sizeof(m)), 0);
}

TEST(GrMatrixTest, MaxScale) {
    const float rows[3][4] = {{0, 2, 0, 5}, {-3, 0, 0, 6}, {0, 0, 4, 7}};
    EXPECT_EQ(GrMatrixGetMaxScale(FromRows(rows, GR_MATRIX_ROTATION)), 1.0f);
    EXPECT_NEAR(GrMatrixGetMaxScale(FromRows(rows, GR_MATRIX_SCALE)), 2.0f, 0.01f);
    EXPECT_NEAR(GrMatrixGetMaxScale(FromRows(rows, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE)), 4.0f, 0.02f);
}

TEST(GrMatrixTest, PlaneFromPoints) {
    Plane plane;
    GrPlaneFromPoints(&plane, {0, 0, 5}, {1, 0, 5}, {0, 1, 5});
    // (c − b) × (a − b) = (−1, 1, 0) × (−1, 0, 0) = (0, 0, 1).
    EXPECT_NEAR(plane.a, 0, 1e-6f);
    EXPECT_NEAR(plane.b, 0, 1e-6f);
    EXPECT_NEAR(plane.c, 1, 0.005f);
    EXPECT_NEAR(plane.d, -5, 0.025f);
    // Coincident points give no direction rather than garbage.
    GrPlaneFromPoints(&plane, {1, 1, 1}, {1, 1, 1}, {1, 1, 1});
    EXPECT_EQ(plane.a, 0);
    EXPECT_EQ(plane.b, 0);
    EXPECT_EQ(plane.c, 0);
    EXPECT_EQ(plane.d, 0);
}

TEST(GrMatrixTest, SphereRayDistance) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        GrVec4 sphere;
        Vec3 origin, direction;
        float distance;
    } cases[] = {
        {"straight hit", {0, 0, 10, 2}, {0, 0, 0}, {0, 0, 1}, 8},
        {"from inside", {0, 0, 0, 5}, {1, 1, 1}, {0, 0, 1}, 0},
        {"from inside, facing away from the centre", {0, 0, 0, 5}, {0, 0, 1}, {0, 0, 1}, 0},
        {"behind the origin, not containing it", {0, 0, -10, 2}, {0, 0, 0}, {0, 0, 1}, inf},
        {"miss to the side", {3, 0, 10, 2}, {0, 0, 0}, {0, 0, 1}, inf},
        {"grazing", {2, 0, 10, 2}, {0, 0, 0}, {0, 0, 1}, 10},
    };
    for (const Case& test : cases)
        EXPECT_FLOAT_EQ(GrSphereRayDistance(test.sphere, test.origin, test.direction), test.distance) << test.name;
}

TEST(GrMatrixTest, To4x4IsTheRowVectorForm) {
    const float rows[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    float out[16];
    GrMatrixTo4x4(FromRows(rows, 0), out);
    const float expected[16] = {1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11, 0, 4, 8, 12, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
    // A row vector times it is the column form's result.
    glm::vec4 p = {1, -2, 3, 1};
    glm::vec4 column = ToGlm(FromRows(rows, 0)) * p;
    for (int c = 0; c < 3; ++c)
        EXPECT_FLOAT_EQ(p.x * out[c] + p.y * out[4 + c] + p.z * out[8 + c] + p.w * out[12 + c], column[c]);
}
