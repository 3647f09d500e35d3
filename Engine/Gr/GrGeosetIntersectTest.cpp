#include "Engine/Gr/GrGeosetIntersect.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/TestRayScene.h"
#include "Tests/Support/TestSupport.h"

#include <random>
#include <vector>

namespace {

class GrGeosetIntersectTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        IGrTransformResetStacks();
    }
    void TearDown() override {
        for (HGrGeoset geoset : m_geosets)
            HandleClose(geoset);
        IGrTransformResetStacks();
        IGrIdShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    // Model-space positions, three per triangle.
    HGrGeoset Make(const std::vector<Vec3>& points) {
        std::vector<uint16_t> indices(points.size());
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = (uint16_t)i;
        HGrGeoset geoset = GrGeosetCreate((uint32_t)points.size(), GR_FVF_POSITION, points.data(),
                                          (uint32_t)indices.size(), indices.data(), 0);
        m_geosets.push_back(geoset);
        return geoset;
    }
    static const CIGrGeoset* Object(HGrGeoset geoset) {
        return static_cast<const CIGrGeoset*>(HandleGetObject(geoset, GR_GEOSET_ACCESS_KEY));
    }
    PropContext* m_context = nullptr;
    std::vector<HGrGeoset> m_geosets;
};

// A random rigid placement with a uniform scale, its mesh of triangles around the ray in
// world space, and the world matrix left at the placement.
TestRayScene RandomScene(std::mt19937& random, int triangles) {
    TestRayScene scene = TestRandomRayScene(random, triangles, 1, 1.0);
    GrTransformLoadMatrix(GR_TRANSFORM_WORLD, scene.parts[0]);
    return scene;
}

TEST_F(GrGeosetIntersectTest, ThinRayMatchesReference) {
    std::mt19937 random(46);
    int hits = 0;
    for (int round = 0; round < 200; ++round) {
        TestRayScene scene = RandomScene(random, 12);
        HGrGeoset geoset = Make(scene.model);
        float distance = 100;
        int lowered = GrGeosetIntersect(geoset, scene.start, scene.direction, 0, &distance);
        TestD3 start = TestToD(scene.start), direction = TestToD(scene.direction);
        TestCheckAgainst(TestRayReference(scene.world, start, direction, 1e-4),
                         TestRayReference(scene.world, start, direction, -1e-4), lowered, distance, 1e-3);
        float explicitDistance = 100;
        EXPECT_EQ(IGrGeosetIntersect(Object(geoset), scene.parts[0], scene.start, scene.direction, 0,
                                     &explicitDistance),
                  lowered);
        EXPECT_EQ(explicitDistance, distance);
        hits += lowered;
    }
    EXPECT_GT(hits, 40);
}

TEST_F(GrGeosetIntersectTest, ThickRayAndConeMatchReference) {
    std::mt19937 random(4646);
    struct Case {
        TestShape kind;
        float r;
    };
    for (Case c : {Case{TEST_SHAPE_THICK, 0.1f}, Case{TEST_SHAPE_THICK, 0.6f}, Case{TEST_SHAPE_CONE, 0.05f},
                   Case{TEST_SHAPE_CONE, 0.3f}}) {
        SCOPED_TRACE(testing::Message() << (c.kind == TEST_SHAPE_THICK ? "thick " : "cone ") << c.r);
        int hits = 0;
        for (int round = 0; round < 60; ++round) {
            TestRayScene scene = RandomScene(random, 8);
            HGrGeoset geoset = Make(scene.model);
            float distance = 100;
            int lowered = c.kind == TEST_SHAPE_THICK
                              ? GrGeosetIntersectThick(geoset, scene.start, scene.direction, c.r, &distance)
                              : GrGeosetIntersect(geoset, scene.start, scene.direction, c.r, &distance);
            TestD3 start = TestToD(scene.start), direction = TestToD(scene.direction);
            // The grid's spacing bounds how far a true contact lies from the nearest grid point.
            constexpr int GRID = 80;
            constexpr double SPACING = 4.0 / GRID;
            TestCheckAgainst(TestShapeReference(scene.world, start, direction, c.kind, c.r, 2 * SPACING, GRID),
                             TestShapeReference(scene.world, start, direction, c.kind, c.r, -2 * SPACING, GRID),
                             lowered, distance, GR_GEOSET_INTERSECT_TOLERANCE);
            hits += lowered;
        }
        EXPECT_GT(hits, 10);
    }
}

// A closed cube around the origin, its faces wound outwards (or inwards).
std::vector<Vec3> Cube(bool inwards) {
    std::vector<Vec3> points;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            // Two corners spanning the face, counter-clockwise seen from outside.
            auto at = [&](float u, float v) {
                float c[3];
                c[axis] = sign;
                c[(axis + 1) % 3] = u * sign;
                c[(axis + 2) % 3] = v;
                return Vec3{c[0], c[1], c[2]};
            };
            Vec3 q[4] = {at(-1, -1), at(1, -1), at(1, 1), at(-1, 1)};
            int order[6] = {0, 1, 2, 0, 2, 3};
            for (int k = 0; k < 6; ++k)
                points.push_back(q[order[inwards ? 5 - k : k]]);
        }
    return points;
}

TEST_F(GrGeosetIntersectTest, BackFacesAreSkipped) {
    HGrGeoset outwards = Make(Cube(false));
    HGrGeoset inwards = Make(Cube(true));
    for (Vec3 direction : {Vec3{0, 0, 1}, Vec3{1, 0, 0}, Vec3{0, -1, 0}}) {
        float distance = 100;
        EXPECT_EQ(GrGeosetIntersect(outwards, {0.2f, 0.1f, 0}, direction, 0, &distance), 0);
        EXPECT_EQ(GrGeosetIntersectThick(outwards, {0.2f, 0.1f, 0}, direction, 0.3f, &distance), 0);
        EXPECT_EQ(GrGeosetIntersect(inwards, {0.2f, 0.1f, 0}, direction, 0, &distance), 1);
        EXPECT_NEAR(distance, 1 - (direction.x * 0.2f + direction.y * 0.1f), 1e-5);
    }
    // From outside, the outward cube's near face is the one met.
    float distance = 100;
    EXPECT_EQ(GrGeosetIntersect(outwards, {0, 0, -5}, {0, 0, 1}, 0, &distance), 1);
    EXPECT_FLOAT_EQ(distance, 4);
}

// A facing square at z (two triangles sharing the diagonal from (-1,-1) to (1,1)), seen from
// the origin along +z.
std::vector<Vec3> Square(float z, float half = 1) {
    Vec3 a = {-half, -half, z}, b = {half, -half, z}, c = {half, half, z}, d = {-half, half, z};
    // Clockwise seen along +z faces the query.
    return {a, c, b, a, d, c};
}

TEST_F(GrGeosetIntersectTest, RejectionsAndEdgeHits) {
    struct Case {
        const char* name;
        std::vector<Vec3> mesh;
        Vec3 start;
        float r;
        float distanceIn;
        int lowered;
        float distanceOut;
    };
    std::vector<Vec3> rightHalf = {{0, -1, 3}, {0, 1, 3}, {1, 0, 3}};
    std::vector<Vec3> degenerate = {{-1, 0, 2}, {0, 0, 2}, {1, 0, 2}, {0, 0, 2}, {0, 0, 2}, {0, 0, 2}};
    std::vector<Vec3> square = Square(4);
    degenerate.insert(degenerate.end(), square.begin(), square.end());
    const Case cases[] = {
        {"square ahead", Square(5), {0.3f, 0.2f, 0}, 0, 100, 1, 5},
        {"on the shared diagonal", Square(5), {0.5f, 0.5f, 0}, 0, 100, 1, 5},
        {"on the outer edge", Square(5), {1, 0, 0}, 0, 100, 1, 5},
        {"on an axis-aligned edge of a lone triangle", rightHalf, {0, 0, 0}, 0, 100, 1, 3},
        {"at a corner", Square(5), {1, 1, 0}, 0, 100, 1, 5},
        {"beside", Square(5), {1.5f, 0, 0}, 0, 100, 0, 100},
        {"all behind the start", Square(-2), {0, 0, 0}, 0, 100, 0, 100},
        {"all behind, thick", Square(-2), {0, 0, 0}, 0.5f, 100, 0, 100},
        {"beyond the distance", Square(12), {0, 0, 0}, 0, 10, 0, 10},
        {"beyond the distance, thick", Square(12), {0, 0, 0}, 0.5f, 10, 0, 10},
        {"thick ray grazing the side", Square(5), {1.4f, 0, 0}, 0.5f, 100, 1, 5},
        {"thick ray passing by", Square(5), {1.6f, 0, 0}, 0.5f, 100, 0, 100},
        {"degenerate triangles skipped", degenerate, {0, 0, 0}, 0, 100, 1, 4},
        {"degenerate triangles skipped, thick", degenerate, {0, 0, 0}, 0.5f, 100, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGrGeoset geoset = Make(c.mesh);
        float distance = c.distanceIn;
        int lowered = c.r == 0 ? GrGeosetIntersect(geoset, c.start, {0, 0, 1}, 0, &distance)
                               : GrGeosetIntersectThick(geoset, c.start, {0, 0, 1}, c.r, &distance);
        EXPECT_EQ(lowered, c.lowered);
        EXPECT_NEAR(distance, c.distanceOut, 1e-5);
    }
}

TEST_F(GrGeosetIntersectTest, ConeWidensWithDistance) {
    // A small square off the axis: a cone of slope 0.2 reaches it at z = 5, not at z = 2.
    std::vector<Vec3> near = {{1.2f, -0.1f, 2}, {1.4f, 0.1f, 2}, {1.4f, -0.1f, 2}};
    std::vector<Vec3> far = {{1.2f, -0.1f, 10}, {1.4f, 0.1f, 10}, {1.4f, -0.1f, 10}};
    float distance = 100;
    EXPECT_EQ(GrGeosetIntersect(Make(near), {0, 0, 0}, {0, 0, 1}, 0.2f, &distance), 0);
    EXPECT_EQ(GrGeosetIntersect(Make(far), {0, 0, 0}, {0, 0, 1}, 0.2f, &distance), 1);
    EXPECT_NEAR(distance, 10, 1e-4);
}

// A flat grid of cells at z = 0 in the xy plane, facing up.
std::vector<Vec3> Grid(int cells) {
    std::vector<Vec3> points;
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            Vec3 a = {(float)i, (float)j, 0}, b = {(float)i + 1, (float)j, 0}, c = {(float)i + 1, (float)j + 1, 0},
                 d = {(float)i, (float)j + 1, 0};
            for (Vec3 p : {a, b, c, a, c, d})
                points.push_back(p);
        }
    return points;
}

TEST_F(GrGeosetIntersectTest, CollectionUnderAGrid) {
    HGrGeoset grid = Make(Grid(4));
    struct Case {
        const char* name;
        float x, y, r;
        size_t triangles;
    };
    const Case cases[] = {
        {"inside one triangle", 1.7f, 1.2f, 0, 1},
        {"on a shared diagonal", 1.5f, 1.5f, 0, 2},
        {"off the grid", 5.5f, 1.5f, 0, 0},
        {"thick around a cell centre", 1.5f, 1.5f, 0.2f, 2},
        // One triangle of each side neighbour; the corners are 0.707 away, shared by one or two.
        {"thick reaching the neighbour cells", 1.5f, 1.5f, 0.6f, 6},
        {"thick reaching the corners too", 1.5f, 1.5f, 0.75f, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TArray<Vec3> points;
        GrGeosetCollectTriangles(grid, {c.x, c.y, 5}, {0, 0, -1}, c.r, &points);
        ASSERT_EQ(points.Count(), 3 * c.triangles);
        for (unsigned i = 0; i < points.Count(); ++i)
            EXPECT_EQ(points[i].z, 0.0f);
    }
    // The points are the untransformed positions, in index order.
    GrTransformScaleUniform(GR_TRANSFORM_WORLD, 2);
    TArray<Vec3> points;
    GrGeosetCollectTriangles(grid, {3.4f, 2.2f, 5}, {0, 0, -1}, 0, &points);
    ASSERT_EQ(points.Count(), 3u);
    EXPECT_EQ(points[0].x, 1.0f);
    EXPECT_EQ(points[0].y, 1.0f);
    EXPECT_EQ(points[1].x, 2.0f);
    EXPECT_EQ(points[1].y, 1.0f);
}

}  // namespace
