#include "Engine/Gr/GrFrustum.h"

#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestSupport.h"

#include <cmath>
#include <memory>

namespace {

class GrFrustumTest : public TestGrDeviceFixture {};

float Evaluate(const Plane& p, const Vec3& v) {
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

void ExpectPoint(const Vec3& v, float x, float y, float z, float tolerance) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

bool Inside(const CGrFrustum* frustum, const Vec3& v) {
    for (const Plane& p : frustum->m_planes)
        if (Evaluate(p, v) > 0)
            return false;
    return true;
}

}  // namespace

TEST(GrFrustumNoDeviceTest, ARequestBeforeAnyDeviceStops) {
    EXPECT_ASSERT(IGrTransformGetFrustum(), "IGrDeviceGetCount()");
}

TEST_F(GrFrustumTest, TheIdentityCase) {
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-1, -1, 1, 1}, 1);
    CGrFrustum* frustum = IGrTransformGetFrustum();
    const Plane* planes;
    const Vec3* points;
    IGrFrustumGetShape(frustum, &planes, &points);
    ExpectPoint(points[0], 0, 0, 0, 1e-6f);
    ExpectPoint(points[1], -1, -1, 1, 1e-6f);
    ExpectPoint(points[3], 1, 1, 1, 1e-6f);
    EXPECT_NEAR(planes[4].a, 0, 1e-6f);
    EXPECT_NEAR(planes[4].b, 0, 1e-6f);
    EXPECT_NEAR(planes[4].c, 1, 0.005f);  // approximate reciprocal root
    EXPECT_NEAR(planes[4].d, -1, 0.005f);
    uint32_t id;
    float depth;
    unsigned occluderCount;
    const Plane* occluders;
    IGrFrustumGetCullData(frustum, &id, &planes, &depth, &occluderCount, &occluders);
    EXPECT_NEAR(depth, 1 - 1.0f / 1024, 1e-6f);
    EXPECT_EQ(occluderCount, 0u);
    EXPECT_EQ(IGrIdGetObject(DDI_ID_FRUSTUM, id), frustum);
    EXPECT_EQ(frustum->m_type, DDI_ID_FRUSTUM);
    // The left plane faces out of the volume, through the eye.
    EXPECT_NEAR(planes[0].a, -std::sqrt(0.5f), 0.005f);
    EXPECT_NEAR(planes[0].c, -std::sqrt(0.5f), 0.005f);
    EXPECT_NEAR(planes[0].d, 0, 1e-6f);
}

TEST_F(GrFrustumTest, OneObjectPerUnchangedViewRecycledThroughTheSpareList) {
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1, 1000, 1.5f, GR_PERSPECTIVE_VERTICAL);
    CGrFrustum* first = IGrTransformGetFrustum();
    EXPECT_EQ(IGrTransformGetFrustum(), first);
    EXPECT_EQ(first->GetRefCount(), 1);
    GrTransformRotate(GR_TRANSFORM_WORLD, 1, {0, 0, 1});  // the world does not matter
    EXPECT_EQ(IGrTransformGetFrustum(), first);

    GrTransformRotate(GR_TRANSFORM_VIEW, 0.5f, {0, 1, 0});
    // Nobody held it: back to the spare list, without an id.
    EXPECT_EQ(first->m_id, DDI_INVALID_ID);
    EXPECT_EQ(first->m_type, DDI_IDS);
    EXPECT_EQ(first->GetRefCount(), 1);
    // The next request takes it from there and builds it for the new view.
    CGrFrustum* second = IGrTransformGetFrustum();
    EXPECT_EQ(second, first);
    EXPECT_NE(second->m_id, DDI_INVALID_ID);
    EXPECT_NEAR(second->m_view.m[0][2], -std::sin(0.5f), 1e-6f);

    // Pushes and pops of the projection count as changes too.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    EXPECT_EQ(second->m_id, DDI_INVALID_ID);
    IGrTransformGetFrustum();
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    EXPECT_EQ(second->m_id, DDI_INVALID_ID);
}

TEST_F(GrFrustumTest, AHolderKeepsItsPlanesAfterAChange) {
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1, 1000, 1.5f, GR_PERSPECTIVE_VERTICAL);
    CGrFrustum* held = IGrTransformGetFrustum();
    held->IncRef();
    uint32_t heldId = held->m_id;
    Plane planes[GR_FRUSTUM_PLANES];
    memcpy(planes, held->m_planes, sizeof(planes));
    GrMatrix view = held->m_view;

    GrTransformLookAt(GR_TRANSFORM_VIEW, {10, 0, 0}, {10, 0, 100}, {0, 1, 0});
    CGrFrustum* next = IGrTransformGetFrustum();
    EXPECT_NE(next, held);
    EXPECT_NE(next->m_id, heldId);
    EXPECT_EQ(held->m_id, heldId);
    EXPECT_EQ(memcmp(planes, held->m_planes, sizeof(planes)), 0);
    EXPECT_EQ(memcmp(&view, &held->m_view, sizeof(view)), 0);
    EXPECT_EQ(held->GetRefCount(), 1);

    IGrTransformReleaseFrustum(held);
    EXPECT_EQ(held->m_id, DDI_INVALID_ID);
    // It is the spare the next change reuses, after the current one is released.
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    EXPECT_EQ(IGrTransformGetFrustum(), held);
}

TEST_F(GrFrustumTest, PlanesEncloseThePerspectiveVolume) {
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, 500, 16.0f / 9, GR_PERSPECTIVE_DIAGONAL);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {30, 10, -20}, {-50, 0, 200}, {0, 1, 0});
    CGrFrustum* frustum = IGrTransformGetFrustum();
    ExpectPoint(frustum->m_points[0], 30, 10, -20, 1e-3f);
    struct Case {
        float sx, sy, u;  // screen position and W
        bool inside;
    } cases[] = {
        {0, 0, 0.5f, true},     {0.9f, 0.9f, 0.1f, true},  {-0.9f, 0.5f, 0.99f, true},
        {0, 0, 1.05f, false},   {1.1f, 0, 0.5f, false},    {0, -1.1f, 0.5f, false},
        {-1.1f, 0, 0.2f, false}, {0, 1.1f, 0.7f, false},
    };
    for (const Case& test : cases) {
        Vec3 p = {test.sx * test.u, test.sy * test.u, test.u};
        GrTransformApplyToPoints(GR_TRANSFORM_PROJECTION, 1, 1, &p);
        GrTransformApplyToPoints(GR_TRANSFORM_VIEW, 1, 1, &p);
        EXPECT_EQ(Inside(frustum, p), test.inside) << test.sx << " " << test.sy << " " << test.u;
    }
    // The depth runs from the near centre to the far centre.
    EXPECT_NEAR(frustum->m_depth, 500 * (1 - 1.0f / 1024), 0.01f);
}

TEST_F(GrFrustumTest, OrthographicVolume) {
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-4, -3, 4, 3}, 100);
    CGrFrustum* frustum = IGrTransformGetFrustum();
    ExpectPoint(frustum->m_points[0], 0, 0, 0, 1e-5f);  // the centre of the near plane
    ExpectPoint(frustum->m_points[3], 4, 3, 100, 1e-4f);
    EXPECT_TRUE(Inside(frustum, {3.9f, -2.9f, 50}));
    EXPECT_TRUE(Inside(frustum, {0, 0, 99}));
    EXPECT_FALSE(Inside(frustum, {4.1f, 0, 50}));
    EXPECT_FALSE(Inside(frustum, {0, -3.1f, 50}));
    EXPECT_FALSE(Inside(frustum, {0, 0, 101}));
    // Planes are unit length with the fast root's accuracy.
    for (const Plane& p : frustum->m_planes)
        EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1, 0.01f);
}

TEST_F(GrFrustumTest, OccludersGiveFivePlanesPerQuadUntilReleased) {
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1, 1000, 1, GR_PERSPECTIVE_VERTICAL);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    // One quad facing the eye, one wound the other way: both planes end up facing the eye.
    const float quads[2][12] = {
        {-1, -1, 5, 1, -1, 5, 1, 1, 5, -1, 1, 5},
        {-1, -1, 8, -1, 1, 8, 1, 1, 8, 1, -1, 8},
    };
    GrTransformSetOccluders(2, &quads[0][0]);
    CGrFrustum* frustum = IGrTransformGetFrustum();
    uint32_t id;
    const Plane* planes;
    float depth;
    unsigned count;
    const Plane* occluders;
    IGrFrustumGetCullData(frustum, &id, &planes, &depth, &count, &occluders);
    ASSERT_EQ(count, 10u);
    const Vec3 eye = {0, 0, -10};
    for (unsigned q = 0; q < 2; ++q) {
        const Plane* set = occluders + 5 * q;
        EXPECT_GT(Evaluate(set[0], eye), 0) << q;
        EXPECT_NEAR(set[0].c, -1, 0.005f) << q;
        for (unsigned e = 0; e < 4; ++e) {
            const float* a = &quads[q][3 * e];
            const float* b = &quads[q][3 * ((e + 1) & 3)];
            EXPECT_NEAR(Evaluate(set[1 + e], eye), 0, 1e-4f);
            EXPECT_NEAR(Evaluate(set[1 + e], {a[0], a[1], a[2]}), 0, 1e-3f);
            EXPECT_NEAR(Evaluate(set[1 + e], {b[0], b[1], b[2]}), 0, 1e-3f);
        }
        // The quad's centre, behind it, lies on one side of all four edge planes.
        Vec3 behind = {0, 0, quads[q][2] + 1};
        float first = Evaluate(set[1], behind);
        for (unsigned e = 1; e < 4; ++e)
            EXPECT_GT(first * Evaluate(set[1 + e], behind), 0) << q << e;
    }
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    EXPECT_EQ(frustum->m_occluders.Count(), 0u);
    EXPECT_EQ(IGrTransformGetFrustum(), frustum);
    EXPECT_EQ(frustum->m_occluders.Count(), 0u);
}

TEST_F(GrFrustumTest, ShutdownDeletesTheSpareObjects) {
    CGrFrustum* held = IGrTransformGetFrustum();
    held->IncRef();
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    IGrTransformGetFrustum();
    IGrTransformShutdown();
    // The held one lives on with its id; its last release makes it a spare again.
    EXPECT_NE(held->m_id, DDI_INVALID_ID);
    IGrTransformReleaseFrustum(held);
    EXPECT_EQ(held->m_id, DDI_INVALID_ID);
    // And the next build takes it.
    CGrFrustum* current = IGrTransformGetFrustum();
    EXPECT_EQ(current, held);
}
