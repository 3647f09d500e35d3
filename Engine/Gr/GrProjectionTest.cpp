#include "Engine/Gr/GrProjection.h"

#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestSupport.h"

#include <glm/glm.hpp>

#include <cmath>

namespace {

class GrProjectionTest : public ::testing::Test {
protected:
    void SetUp() override { IGrTransformResetStacks(); }
    void TearDown() override {
        IGrTransformResetStacks();
        IGrTransformShutdown();
    }
};

constexpr float FAR = 48000;

// Zc/Wc of a view-space point under the row-vector clip matrix.
float ClipDepth(const float q[16], float x, float y, float z) {
    float zc = x * q[2] + y * q[6] + z * q[10] + q[14];
    float wc = x * q[3] + y * q[7] + z * q[11] + q[15];
    return zc / wc;
}

}  // namespace

TEST_F(GrProjectionTest, DiagonalTangentsFor16By9And21By9) {
    const float fov = 1.2f;
    const float aspect169 = 16.0f / 9;
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, fov, FAR, aspect169, GR_PERSPECTIVE_DIAGONAL);
    Vec2 tangents169;
    GrTransformGetProjectionTangents(&tangents169);
    float root = std::sqrt(aspect169 * aspect169 + 1);
    EXPECT_NEAR(tangents169.x, std::tan(fov / 2) * aspect169 / root, 1e-5f);
    EXPECT_NEAR(tangents169.y, std::tan(fov / 2) / root, 1e-5f);

    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    const float aspect219 = 21.0f / 9;
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, fov, FAR, aspect219, GR_PERSPECTIVE_DIAGONAL);
    Vec2 tangents219;
    GrTransformGetProjectionTangents(&tangents219);
    // The aspect is clamped to 16:9 for the height, not for the width.
    EXPECT_NEAR(tangents219.y, tangents169.y, 1e-5f);
    EXPECT_NEAR(tangents219.x, tangents169.y * aspect219, 1e-5f);
}

TEST_F(GrProjectionTest, HorizontalAndVerticalConventions) {
    struct Case {
        uint32_t type;
        float halfW, halfH;  // as tangents, for fov 90 degrees and aspect 2
    } cases[] = {
        {GR_PERSPECTIVE_HORIZONTAL, 1, 0.5f},
        {GR_PERSPECTIVE_VERTICAL, 2, 1},
    };
    for (const Case& test : cases) {
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.5707964f, 100, 2, test.type);
        Vec2 tangents;
        GrTransformGetProjectionTangents(&tangents);
        EXPECT_NEAR(tangents.x, test.halfW, 1e-5f);
        EXPECT_NEAR(tangents.y, test.halfH, 1e-5f);
        const GrMatrix* p = GrTransformGetMatrix(GR_TRANSFORM_PROJECTION);
        EXPECT_EQ(p->flags, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE);  // centred: no shear
    }
    EXPECT_ASSERT(GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1, 100, 2, 3),
                  "No valid case for switch variable 'EGrPerspectiveType'");
}

TEST_F(GrProjectionTest, FrustumBuildsTheReducedForm) {
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-2, -1, 6, 3}, 10);
    const GrMatrix* p = GrTransformGetMatrix(GR_TRANSFORM_PROJECTION);
    EXPECT_EQ(p->flags, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR);
    // The window's corners at the far distance reach the screen corners, W = 1 there.
    Vec3 corners[2] = {{-2, -1, 10}, {6, 3, 10}};
    GrTransformApplyToPoints(GR_TRANSFORM_PROJECTION, 0, 2, corners);
    EXPECT_NEAR(corners[0].x, -1, 1e-6f);
    EXPECT_NEAR(corners[0].y, -1, 1e-6f);
    EXPECT_NEAR(corners[0].z, 1, 1e-6f);
    EXPECT_NEAR(corners[1].x, 1, 1e-6f);
    EXPECT_NEAR(corners[1].y, 1, 1e-6f);
    EXPECT_ASSERT(GrTransformFrustum(GR_TRANSFORM_VIEW, {-1, -1, 1, 1}, 10), "transform != GR_TRANSFORM_VIEW");
}

TEST_F(GrProjectionTest, PerspectiveExpansionPutsTheNearPlaneAtADepthOfZero) {
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, FAR, 16.0f / 9, GR_PERSPECTIVE_DIAGONAL);
    float view[16], q[16];
    GrTransformGetViewProjection(view, q);
    EXPECT_NEAR(ClipDepth(q, 0, 0, FAR / 1024), 0, 1e-6f);
    EXPECT_NEAR(ClipDepth(q, 0, 0, FAR), 1, 1e-6f);
    EXPECT_NEAR(ClipDepth(q, 100, -50, FAR / 2), 1024.0f / 1023 * (1 - 2.0f / 1024), 1e-6f);
    // Normalised so that Wc is view z.
    EXPECT_EQ(q[3], 0);
    EXPECT_EQ(q[7], 0);
    EXPECT_EQ(q[11], 1);
    EXPECT_EQ(q[15], 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(view[i], i % 5 == 0 ? 1 : 0) << i;

    GrVec4 points[1] = {{0, 0, FAR, 1}};
    GrTransformProjectPoints(1, points);
    EXPECT_NEAR(points[0].z / points[0].w, 1, 1e-6f);
    EXPECT_NEAR(points[0].w, FAR, 1e-2f);
}

TEST_F(GrProjectionTest, PerspectiveExpansionStopsWhenWIsNotViewDepth) {
    GrMatrix p;
    GrMatrixSetRows(&p, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1});
    float q[16];
    EXPECT_ASSERT(IGrProjectionExpandPerspective(p, q), "m[2][3]");
    GrMatrixSetRows(&p, {1, 0, 0, 0}, {0, 1, 0, 0}, {0.5f, 0, 1, 0});
    EXPECT_ASSERT(IGrProjectionExpandPerspective(p, q), "m[0][3] == 0");
    GrMatrixSetRows(&p, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 2});
    EXPECT_ASSERT(IGrProjectionExpandPerspective(p, q), "m[3][3] == 0");
}

TEST_F(GrProjectionTest, OrthographicExpansionKeepsTheRows) {
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, 800, 600}, 100);
    const GrMatrix* p = GrTransformGetMatrix(GR_TRANSFORM_PROJECTION);
    EXPECT_EQ(p->flags, 0x16u);
    float view[16], q[16];
    GrTransformGetViewProjection(view, q);
    const float expected[16] = {2.0f / 800, 0, 0, 0, 0, 2.0f / 600, 0, 0, 0, 0, 0.01f, 0, -1, -1, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(q[i], expected[i]) << i;
    Vec3 world;
    GrTransformUnprojectPoint(&world, 1, 1, 1);
    EXPECT_NEAR(world.x, 800, 1e-3f);
    EXPECT_NEAR(world.y, 600, 1e-3f);
    EXPECT_NEAR(world.z, 100, 1e-3f);
}

TEST_F(GrProjectionTest, UnprojectionOnTheNearAndFarPlanes) {
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, FAR, 1.5f, GR_PERSPECTIVE_VERTICAL);
    Vec3 out;
    GrTransformUnprojectPoint(&out, 0, 0, 1);
    EXPECT_NEAR(out.x, 0, 1e-3f);
    EXPECT_NEAR(out.y, 0, 1e-3f);
    EXPECT_NEAR(out.z, FAR, 1e-2f);
    GrTransformUnprojectPoint(&out, 0, 0, 0);
    EXPECT_NEAR(out.z, FAR / 1024, 1e-4f);

    // Under a moved camera the unprojected far corner projects back to its screen position.
    GrTransformLookAt(GR_TRANSFORM_VIEW, {100, 50, -30}, {0, 0, 500}, {0, 1, 0});
    GrTransformUnprojectPoint(&out, 0.5f, -0.25f, 1);
    Vec2 screen;
    GrTransformProjectPoint(&screen, out);
    EXPECT_NEAR(screen.x, 0.5f, 1e-4f);
    EXPECT_NEAR(screen.y, -0.25f, 1e-4f);
    Vec3 nearPoint;
    GrTransformUnprojectPoint(&nearPoint, 0.5f, -0.25f, 0);
    GrTransformProjectPoint(&screen, nearPoint);
    EXPECT_NEAR(screen.x, 0.5f, 1e-4f);

    // The ray direction runs from the eye through both.
    Vec3 dir;
    GrTransformUnprojectDirection(&dir, 0.5f, -0.25f);
    glm::vec3 expected = glm::normalize(glm::vec3(out.x - 100, out.y - 50, out.z + 30));
    EXPECT_NEAR(dir.x, expected.x, 5e-3f);
    EXPECT_NEAR(dir.y, expected.y, 5e-3f);
    EXPECT_NEAR(dir.z, expected.z, 5e-3f);
}

TEST_F(GrProjectionTest, ConvertFov) {
    const float degrees = 3.14159265f / 180;
    EXPECT_NEAR(GrPerspectiveConvertFov(90 * degrees, 2, GR_PERSPECTIVE_VERTICAL, GR_PERSPECTIVE_HORIZONTAL),
                2 * std::atan(2.0f), 1e-5f);
    EXPECT_NEAR(GrPerspectiveConvertFov(2 * std::atan(2.0f), 2, GR_PERSPECTIVE_HORIZONTAL, GR_PERSPECTIVE_VERTICAL),
                90 * degrees, 1e-5f);
    EXPECT_EQ(GrPerspectiveConvertFov(0.7f, 2, GR_PERSPECTIVE_DIAGONAL, GR_PERSPECTIVE_DIAGONAL), 0.7f);
    // Every pair goes there and back, and agrees with the tangents a perspective of that
    // convention produces.
    const float aspect = 1.6f, fov = 1.1f;
    for (uint32_t from = 0; from < 3; ++from) {
        for (uint32_t to = 0; to < 3; ++to) {
            float converted = GrPerspectiveConvertFov(fov, aspect, from, to);
            EXPECT_NEAR(GrPerspectiveConvertFov(converted, aspect, to, from), fov, 1e-5f) << from << to;
            GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
            GrTransformPerspective(GR_TRANSFORM_PROJECTION, fov, 10, aspect, from);
            Vec2 a;
            GrTransformGetProjectionTangents(&a);
            GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
            GrTransformPerspective(GR_TRANSFORM_PROJECTION, converted, 10, aspect, to);
            Vec2 b;
            GrTransformGetProjectionTangents(&b);
            EXPECT_NEAR(a.y, b.y, 1e-5f) << from << to;
        }
    }
    EXPECT_ASSERT(GrPerspectiveConvertFov(1, 2, 2, 3), "No valid case for switch variable 'EGrPerspectiveType'");
    EXPECT_ASSERT(GrPerspectiveConvertFov(1, 2, 0, 5), "No valid case for switch variable 'EGrPerspectiveType'");
}

TEST_F(GrProjectionTest, PerspectiveScreenTakesTheDefaultDevicesAspect) {
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    GrDeviceSetMode(device, 0);
    struct Case {
        uint32_t width, height;
        float tangentX;  // vertical 90 degrees: the aspect itself
    } cases[] = {{1600, 900, 16.0f / 9}, {1920, 0, 1}, {0, 600, 1}, {800, 800, 1}};
    for (const Case& test : cases) {
        GrDeviceSetModeMetric(device, 0, GR_METRIC_WIDTH, test.width);
        GrDeviceSetModeMetric(device, 0, GR_METRIC_HEIGHT, test.height);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformPerspectiveScreen(GR_TRANSFORM_PROJECTION, 1.5707964f, 100, GR_PERSPECTIVE_VERTICAL);
        Vec2 tangents;
        GrTransformGetProjectionTangents(&tangents);
        EXPECT_NEAR(tangents.x, test.tangentX, 1e-5f) << test.width << "x" << test.height;
        EXPECT_NEAR(tangents.y, 1, 1e-5f);
    }
    HandleClose(device);
    IGrDeviceForgetChoice();
    IGrIdShutdown();
}
