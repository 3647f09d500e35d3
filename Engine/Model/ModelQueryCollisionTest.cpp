#include "Engine/Model/ModelQueryCollision.h"

#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <float.h>
#include <math.h>

#include <random>
#include <vector>

namespace {

struct TestMesh {
    std::vector<uint16_t> indices;
    std::vector<float> positions;
};

// A square at altitude z over [x0, x1] × [y0, y1], facing up (−z).
TestMesh Square(float x0, float y0, float x1, float y1, float z) {
    return {{0, 2, 1, 0, 3, 2}, {x0, y0, z, x1, y0, z, x1, y1, z, x0, y1, z}};
}

// Triangles of vertices scattered over a box: some face up, some down, some lean steeply;
// none is close to zero area.
TestMesh RandomMesh(std::mt19937* rng, uint32_t vertexCount, uint32_t triangleCount) {
    std::uniform_real_distribution<float> xy(-50, 50), z(-20, 20);
    std::uniform_int_distribution<uint32_t> pick(0, vertexCount - 1);
    TestMesh mesh;
    for (uint32_t v = 0; v < vertexCount; ++v)
        mesh.positions.insert(mesh.positions.end(), {xy(*rng), xy(*rng), z(*rng)});
    while (mesh.indices.size() < 3 * triangleCount) {
        const uint32_t t[3] = {pick(*rng), pick(*rng), pick(*rng)};
        const float* p[3] = {&mesh.positions[3 * t[0]], &mesh.positions[3 * t[1]], &mesh.positions[3 * t[2]]};
        const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        if (sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) < 20)
            continue;
        mesh.indices.insert(mesh.indices.end(), {(uint16_t)t[0], (uint16_t)t[1], (uint16_t)t[2]});
    }
    return mesh;
}

struct Dvec {
    double x, y, z;
};
Dvec Sub(const Dvec& a, const Dvec& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Dvec Cross(const Dvec& a, const Dvec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Dvec& a, const Dvec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Length(const Dvec& a) {
    return sqrt(Dot(a, a));
}

// How a thin ray meets one triangle, by the reference in double precision: the triangle as
// seen along the ray, whether the ray passes through it, and, when the triangle faces the
// ray, where. Rays within a hundredth of a unit of an edge as seen, and triangles nearly
// edge-on that the ray passes through, are too close to call in single precision.
enum RefContact { REF_MISS, REF_HIT, REF_UNSURE };

struct Dxy {
    double x, y;
};

// The signed distance of the origin from the line a→b, and its distance from the segment.
void EdgeDistances(const Dxy& a, const Dxy& b, double* side, double* segment) {
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double length = sqrt(ex * ex + ey * ey);
    *side = length > 0 ? (ex * (0 - a.y) - ey * (0 - a.x)) / length : 0;
    const double along = length > 0 ? fmin(fmax(-(a.x * ex + a.y * ey) / (length * length), 0.0), 1.0) : 0;
    const double px = a.x + along * ex, py = a.y + along * ey;
    *segment = sqrt(px * px + py * py);
}

RefContact RefRayTriangle(const Dvec& origin, const Dvec& direction, const Dvec& a, const Dvec& b, const Dvec& c,
                          double* t) {
    // A frame across the ray.
    const Dvec helper = fabs(direction.x) < 0.9 ? Dvec{1, 0, 0} : Dvec{0, 1, 0};
    Dvec e1 = Cross(direction, helper);
    e1 = {e1.x / Length(e1), e1.y / Length(e1), e1.z / Length(e1)};
    const Dvec e2 = Cross(direction, e1);
    const Dvec corner[3] = {Sub(a, origin), Sub(b, origin), Sub(c, origin)};
    Dxy seen[4];
    for (int k = 0; k < 3; ++k)
        seen[k] = {Dot(corner[k], e1), Dot(corner[k], e2)};
    seen[3] = seen[0];
    const double area = (seen[1].x - seen[0].x) * (seen[2].y - seen[0].y) - (seen[1].y - seen[0].y) * (seen[2].x - seen[0].x);
    double nearestEdge = DBL_MAX, nearestSide = DBL_MAX;
    bool inside = true;
    for (int k = 0; k < 3; ++k) {
        double side, segment;
        EdgeDistances(seen[k], seen[k + 1], &side, &segment);
        nearestEdge = fmin(nearestEdge, segment);
        // Inside: on the same side of every edge as the triangle's own winding.
        const double inward = area >= 0 ? side : -side;
        nearestSide = fmin(nearestSide, inward);
        inside &= inward > 0;
    }
    if (nearestEdge < 0.01)
        return REF_UNSURE;
    if (!inside)
        return REF_MISS;
    const Dvec n = Cross(Sub(b, a), Sub(c, a));
    const double facing = Dot(n, direction) / Length(n);
    if (fabs(facing) < 0.05)
        return REF_UNSURE;
    // A triangle is seen from the side its normal (b − a) × (c − a) points away from.
    if (facing > 0)
        return REF_MISS;
    *t = Dot(n, Sub(a, origin)) / Dot(n, direction);
    if (fabs(*t) < 0.01)
        return REF_UNSURE;
    return *t < 0 ? REF_MISS : REF_HIT;
}

// The same for a ray of radius r: the nearest depth along the ray of the triangle's points
// within r of its axis, when the triangle faces the ray. The lowest point of a plane over a
// disc lies at a corner inside it, where an edge crosses its rim, or at the rim point down the
// plane's slope; the axis point stands in for a level plane. Rays whose rim just touches the
// triangle are too close to call.
RefContact RefThickRayTriangle(const Dvec& origin, const Dvec& direction, const Dvec& a, const Dvec& b,
                               const Dvec& c, double r, double* t) {
    const Dvec helper = fabs(direction.x) < 0.9 ? Dvec{1, 0, 0} : Dvec{0, 1, 0};
    Dvec e1 = Cross(direction, helper);
    e1 = {e1.x / Length(e1), e1.y / Length(e1), e1.z / Length(e1)};
    const Dvec e2 = Cross(direction, e1);
    const Dvec corner[3] = {Sub(a, origin), Sub(b, origin), Sub(c, origin)};
    Dvec p[4];  // x, y across the ray, z along it
    for (int k = 0; k < 3; ++k)
        p[k] = {Dot(corner[k], e1), Dot(corner[k], e2), Dot(corner[k], direction)};
    p[3] = p[0];
    const double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
    auto inside = [&](double x, double y) {
        for (int k = 0; k < 3; ++k) {
            const double side = (p[k + 1].x - p[k].x) * (y - p[k].y) - (p[k + 1].y - p[k].y) * (x - p[k].x);
            if ((area >= 0 ? side : -side) < 0)
                return false;
        }
        return true;
    };
    double away = inside(0, 0) ? 0 : DBL_MAX;
    for (int k = 0; k < 3 && away; ++k) {
        double side, segment;
        EdgeDistances({p[k].x, p[k].y}, {p[k + 1].x, p[k + 1].y}, &side, &segment);
        away = fmin(away, segment);
    }
    if (fabs(away - r) < 0.01)
        return REF_UNSURE;
    if (away > r)
        return REF_MISS;
    const Dvec n = Cross(Sub(b, a), Sub(c, a));
    const double facing = Dot(n, direction) / Length(n);
    if (fabs(facing) < 0.05)
        return REF_UNSURE;
    if (facing > 0)
        return REF_MISS;
    // The plane's depth over (x, y): z = z0 + gx x + gy y.
    const Dvec q = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
    const double gx = -q.x / q.z, gy = -q.y / q.z, z0 = p[0].z - gx * p[0].x - gy * p[0].y;
    double best = DBL_MAX;
    auto consider = [&](double x, double y) { best = fmin(best, z0 + gx * x + gy * y); };
    for (int k = 0; k < 3; ++k)
        if (p[k].x * p[k].x + p[k].y * p[k].y <= r * r)
            consider(p[k].x, p[k].y);
    for (int k = 0; k < 3; ++k) {
        const double dx = p[k + 1].x - p[k].x, dy = p[k + 1].y - p[k].y;
        const double qa = dx * dx + dy * dy, qb = 2 * (p[k].x * dx + p[k].y * dy);
        const double qc = p[k].x * p[k].x + p[k].y * p[k].y - r * r;
        const double disc = qb * qb - 4 * qa * qc;
        if (qa == 0 || disc < 0)
            continue;
        for (double sign : {-1.0, 1.0}) {
            const double s = (-qb + sign * sqrt(disc)) / (2 * qa);
            if (s >= 0 && s <= 1)
                consider(p[k].x + s * dx, p[k].y + s * dy);
        }
    }
    const double slope = sqrt(gx * gx + gy * gy);
    if (slope > 0 && inside(-r * gx / slope, -r * gy / slope))
        consider(-r * gx / slope, -r * gy / slope);
    if (inside(0, 0))
        consider(0, 0);
    *t = best;
    if (fabs(*t) < 0.01)
        return REF_UNSURE;
    return *t < 0 ? REF_MISS : REF_HIT;
}

// One layer as the world matrix places it, in double precision.
struct RefLayer {
    std::vector<Dvec> corners;  // three per triangle
};

RefLayer Place(const TestMesh& mesh, const GrMatrix& w) {
    RefLayer layer;
    for (uint16_t i : mesh.indices) {
        const float* p = &mesh.positions[3 * i];
        Dvec v;
        double* out[3] = {&v.x, &v.y, &v.z};
        for (int r = 0; r < 3; ++r)
            *out[r] = (double)w.m[r][0] * p[0] + (double)w.m[r][1] * p[1] + (double)w.m[r][2] * p[2] + w.m[r][3];
        layer.corners.push_back(v);
    }
    return layer;
}

// The nearest hit within limit; false when there is none. *unsure: a triangle too close to
// call might have changed the answer.
bool RefNearest(const RefLayer& layer, const Dvec& origin, const Dvec& direction, double limit, double* nearest,
                bool* unsure, double radius = 0) {
    bool found = false;
    *nearest = limit;
    *unsure = false;
    for (size_t i = 0; i < layer.corners.size(); i += 3) {
        double t = 0;
        const Dvec &a = layer.corners[i], &b = layer.corners[i + 1], &c = layer.corners[i + 2];
        const RefContact contact = radius ? RefThickRayTriangle(origin, direction, a, b, c, radius, &t)
                                          : RefRayTriangle(origin, direction, a, b, c, &t);
        *unsure |= contact == REF_UNSURE;
        // A hit at the limit itself is too close to call as well.
        *unsure |= contact == REF_HIT && fabs(t - limit) < 0.01;
        if (contact == REF_HIT && t < *nearest) {
            *nearest = t;
            found = true;
        }
    }
    return found;
}

constexpr uint32_t LAYERS_FILE = 0x6301;
constexpr uint32_t RANDOM_FILE = 0x6302;
constexpr uint32_t PLAIN_FILE = 0x6303;

class ModelCollisionQueries : public ModelTestFixture {
protected:
    ModelCollisionQueries() : ModelTestFixture("ModelQueryCollisionTest") {}

    // A box model whose collision layers are the meshes.
    static bool Write(uint32_t fileId, const std::vector<TestMesh>& meshes) {
        TestModelGeometry geometry = ModelTestBoxes(1);
        for (const TestMesh& mesh : meshes) {
            geometry.meshes.push_back({mesh.indices, (uint32_t)(mesh.positions.size() / 3)});
            geometry.meshPositions.push_back(mesh.positions);
        }
        const TestModelSkeleton skeleton;
        return TestModelWriteArchive(fileId, 2, TestModelExpanded(&geometry, &skeleton));
    }
    static HModel Create(uint32_t fileId) { return ModelCreate(PathOf(fileId).c_str(), {0, 0, 0}, 0, nullptr); }
    static GrMatrix WorldOf(HModel model) {
        IModelLoadWorldTransform(IModelGet(model));
        return *GrTransformGetMatrix(GR_TRANSFORM_WORLD);
    }
    // The corners of a geoset the query made.
    static std::vector<Vec3> CornersOf(HGrGeoset geoset) {
        const CIGrGeoset* g = static_cast<const CIGrGeoset*>(HandleGetObject(geoset, GR_GEOSET_ACCESS_KEY));
        std::vector<Vec3> corners;
        for (uint32_t i = 0; i < g->m_data->m_indexCount; ++i)
            corners.push_back(((const Vec3*)g->m_data->m_vertices.Ptr())[g->m_data->m_index[i]]);
        return corners;
    }
};

// The meshes become the geometry's collision layers, one position-only geoset each holding the
// file's positions; a file with a bad mesh has none.
TEST_F(ModelCollisionQueries, TheMeshesLoadAsCollisionLayers) {
    ASSERT_TRUE(Write(LAYERS_FILE, {Square(0, 0, 10, 10, 10), Square(0, 0, 10, 10, 0)}));
    HModel model = Create(LAYERS_FILE);
    ASSERT_TRUE(ModelIsBuilt(model));
    const ModelGeometry* g = IModelGet(model)->m_geom;
    ASSERT_EQ(g->m_collisionCount, 2u);
    const CIGrGeoset* layer = static_cast<const CIGrGeoset*>(HandleGetObject(g->meshGeosets[1], GR_GEOSET_ACCESS_KEY));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->m_data->m_fvf, (uint32_t)GR_FVF_POSITION);
    EXPECT_EQ(layer->m_data->m_vertexCount, 4u);
    EXPECT_EQ(layer->m_data->m_indexCount, 6u);
    EXPECT_EQ(((const float*)layer->m_data->m_vertices.Ptr())[3], 10.0f);
    HandleClose(model);

    TestModelGeometry bad = ModelTestBoxes(1);
    bad.meshes = {{{0, 1, 2}, 3}, {{0, 1, 7}, 3}};
    const TestModelSkeleton skeleton;
    ASSERT_TRUE(TestModelWriteArchive(0x6304, 2, TestModelExpanded(&bad, &skeleton)));
    TestLogLines log;
    HModel failed = Create(0x6304);
    EXPECT_FALSE(ModelIsBuilt(failed));
    EXPECT_EQ(IModelGet(failed)->m_geom->m_collisionCount, 0u);
    float height = 5;
    EXPECT_FALSE(ModelQueryHeight(failed, {1, 1, 0}, 1, 0, &height));
    uint32_t layerOut = 9;
    float distance = 100;
    EXPECT_FALSE(ModelIntersect(failed, {1, 1, -50}, {0, 0, 1}, 0, &distance, &layerOut));
    EXPECT_EQ(layerOut, 0u);
    HandleClose(failed);
}

// A model file as the file server ships it: its expansion carries the meshes into the layers.
TEST_F(ModelCollisionQueries, AShippedFilesMeshesBecomeItsLayers) {
    const TestMesh square = Square(0, 0, 10, 10, 10);
    TestModelBytes section;
    section.Put(1u).Put((uint32_t)square.indices.size()).Put(4u);
    for (uint16_t i : square.indices)
        section.Put(i);
    for (float f : square.positions)
        section.Put(f);
    TestPackedGeometry geometry;
    geometry.sections = {{MODEL_GEOM_SECTION_MESHES, section.bytes}};
    const TestPackedSkeleton skeleton;
    ASSERT_TRUE(TestModelWriteArchive(0x6310, 0,
                                      TestModelFile(MODEL_FILE_TYPE, {{MODEL_CHUNK_GEOMETRY_PACKED, geometry.Chunk()},
                                                                      {MODEL_CHUNK_SKELETON_PACKED, skeleton.Chunk()}})));
    HModel model = Create(0x6310);
    EXPECT_EQ(IModelGet(model)->m_geom->m_collisionCount, 1u);
    float height = 0;
    ASSERT_TRUE(ModelQueryHeight(model, {5, 2, 0}, 1, 0, &height));
    EXPECT_NEAR(height, 10.0f, 0.01f);
    HandleClose(model);
}

// Two layers both along the segment: the first in order answers, even when the second is
// nearer; heights are per layer, and a layer beyond them answers nothing.
TEST_F(ModelCollisionQueries, LayersAnswerInOrder) {
    ASSERT_TRUE(Write(LAYERS_FILE, {Square(0, 0, 10, 10, 10), Square(0, 0, 10, 10, 0)}));
    HModel model = Create(LAYERS_FILE);
    float distance = 1000;
    uint32_t layer = 0;
    ASSERT_TRUE(ModelIntersect(model, {5, 5, -100}, {0, 0, 1}, 0, &distance, &layer));
    EXPECT_EQ(layer, 1u);
    EXPECT_NEAR(distance, 110.0f, 0.01f);

    // The caller's distance ends the segment.
    distance = 105;
    EXPECT_TRUE(ModelIntersect(model, {5, 5, -100}, {0, 0, 1}, 0, &distance, &layer));
    EXPECT_EQ(layer, 2u);
    EXPECT_NEAR(distance, 100.0f, 0.01f);
    distance = 50;
    EXPECT_FALSE(ModelIntersect(model, {5, 5, -100}, {0, 0, 1}, 0, &distance, &layer));
    EXPECT_EQ(layer, 0u);
    EXPECT_EQ(distance, 50.0f) << "the caller's distance stays";
    // A direction of another length is measured as its unit; one of no length meets nothing.
    distance = 1000;
    EXPECT_TRUE(ModelIntersect(model, {5, 5, -100}, {0, 0, 4}, 0, &distance, &layer));
    EXPECT_NEAR(distance, 110.0f, 0.01f);
    distance = 1000;
    EXPECT_FALSE(ModelIntersect(model, {5, 5, 0}, {0, 0, 0}, 0, &distance, &layer));
    EXPECT_FALSE(ModelIntersect(model, {5, 5, 0}, {0, NAN, 1}, 0, &distance, &layer));

    float height = -1;
    ASSERT_TRUE(ModelQueryHeight(model, {5, 5, 50}, 1, 0, &height));
    EXPECT_NEAR(height, 10.0f, 0.01f);
    ASSERT_TRUE(ModelQueryHeight(model, {5, 5, 50}, 2, 0, &height));
    EXPECT_NEAR(height, 0.0f, 0.01f);
    height = -1;
    EXPECT_FALSE(ModelQueryHeight(model, {5, 5, 50}, 3, 0, &height));
    EXPECT_FALSE(ModelQueryHeight(model, {20, 5, 50}, 1, 0, &height)) << "beside the square";
    EXPECT_EQ(height, -1.0f);
    HandleClose(model);
}

// A radius widens the ray: it reaches a square from beside it, by the radius and no further.
TEST_F(ModelCollisionQueries, ARadiusReachesPastTheEdge) {
    ASSERT_TRUE(Write(LAYERS_FILE, {Square(0, 0, 10, 10, 10)}));
    HModel model = Create(LAYERS_FILE);
    struct {
        float x, radius;
        bool hit;
    } const CASES[] = {{12, 0, false}, {12, 1.9f, false}, {12, 2.1f, true}, {14, 3, false}, {14, 4.5f, true}};
    for (const auto& c : CASES) {
        float height = -1;
        EXPECT_EQ(ModelQueryHeight(model, {c.x, 5, 0}, 1, c.radius, &height), c.hit) << c.x << " " << c.radius;
        if (c.hit) {
            EXPECT_NEAR(height, 10.0f, 0.01f);
        }
        float distance = 1000;
        uint32_t layer = 0;
        EXPECT_EQ(ModelIntersect(model, {c.x, 5, -100}, {0, 0, 1}, c.radius, &distance, &layer), c.hit);
        HGrGeoset geoset = nullptr;
        uint32_t checksum = 0;
        bool changed = false;
        ModelQueryGeoset(model, {c.x, 5, 0}, 1, c.radius, &geoset, &checksum, &changed);
        EXPECT_EQ(geoset != nullptr, c.hit) << c.x << " " << c.radius;
        HandleCloseOptional(geoset);
    }
    HandleClose(model);
}

// The geoset under a point: a change the first time, none while the triangles stay the same
// (the first geoset kept), and empty ground or a layer the model lacks give a change to null
// and checksum 0, the latter logged.
TEST_F(ModelCollisionQueries, GeosetsChangeOnlyWithTheirTriangles) {
    ASSERT_TRUE(Write(LAYERS_FILE, {Square(0, 0, 10, 10, 10)}));
    HModel model = Create(LAYERS_FILE);
    ModelSetPositionOnly(model, {100, 200, 0});
    HGrGeoset geoset = nullptr;
    uint32_t checksum = 0;
    bool changed = false;
    EXPECT_TRUE(ModelQueryGeoset(model, {102, 208, 0}, 1, 0, &geoset, &checksum, &changed));
    EXPECT_TRUE(changed);
    ASSERT_NE(geoset, nullptr);
    EXPECT_NE(checksum, 0u);
    // The triangle of the second half, in world space.
    const std::vector<Vec3> corners = CornersOf(geoset);
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_EQ(corners[0].x, 100.0f);
    EXPECT_EQ(corners[0].y, 200.0f);
    EXPECT_EQ(corners[1].y, 210.0f);
    EXPECT_EQ(corners[2].x, 110.0f);
    EXPECT_EQ(corners[2].z, 10.0f);

    const HGrGeoset first = geoset;
    const uint32_t firstSum = checksum;
    EXPECT_FALSE(ModelQueryGeoset(model, {101, 209, 0}, 1, 0, &geoset, &checksum, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(geoset, first);
    EXPECT_EQ(checksum, firstSum);

    EXPECT_TRUE(ModelQueryGeoset(model, {108, 202, 0}, 1, 0, &geoset, &checksum, &changed)) << "the other half";
    EXPECT_NE(checksum, firstSum);
    ASSERT_NE(geoset, nullptr);

    EXPECT_TRUE(ModelQueryGeoset(model, {50, 50, 0}, 1, 0, &geoset, &checksum, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(geoset, nullptr);
    EXPECT_EQ(checksum, 0u);

    TestLogLines log;
    ASSERT_TRUE(ModelQueryGeoset(model, {102, 208, 0}, 1, 0, &geoset, &checksum, &changed));
    ASSERT_NE(geoset, nullptr);
    EXPECT_TRUE(ModelQueryGeoset(model, {102, 208, 0}, 2, 0, &geoset, &checksum, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(geoset, nullptr);
    EXPECT_EQ(checksum, 0u);
    const std::vector<std::string> errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("collision layer 2 beyond its 1 layers"), std::string::npos) << errors[0];
    HandleClose(model);
}

// Seeded random meshes, placed by a turned, scaled instance, against the reference: every ray
// whose answer the reference can call in single precision gives the same hit, height and
// triangles.
TEST_F(ModelCollisionQueries, QueriesAgreeWithTheReferenceOnRandomMeshes) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        const std::vector<TestMesh> meshes = {RandomMesh(&rng, 60, 120), RandomMesh(&rng, 40, 60)};
        ASSERT_TRUE(Write(RANDOM_FILE + seed, meshes));
        HModel model = Create(RANDOM_FILE + seed);
        ASSERT_TRUE(ModelIsBuilt(model));
        std::uniform_real_distribution<float> unit(-1, 1);
        const float turn = 3.14159265f * unit(rng);
        const Vec3 forward = {cosf(turn), sinf(turn), 0.2f * unit(rng)};
        ModelSetPositionAndUp(model, {100 * unit(rng), 100 * unit(rng), 10 * unit(rng)}, forward,
                              {0.1f * unit(rng), 0.1f * unit(rng), -1});
        ModelSetScale(model, 0.5f + seed * 0.25f);
        const GrMatrix world = WorldOf(model);
        const RefLayer layers[2] = {Place(meshes[0], world), Place(meshes[1], world)};
        const Vec3 centre = {world.m[0][3], world.m[1][3], world.m[2][3]};
        const double reach = 50 * (0.5 + seed * 0.25);

        unsigned called = 0, hits = 0;
        for (int sample = 0; sample < 200; ++sample) {
            const Vec3 point = {centre.x + (float)reach * unit(rng), centre.y + (float)reach * unit(rng),
                                centre.z + 30 * unit(rng)};
            const Dvec down = {0, 0, 1};
            const Dvec raised = {point.x, point.y, (double)point.z - MODEL_COLLISION_RAISE};
            const uint32_t l = sample % 2;

            // Height: the nearest hit of the downward ray.
            double t;
            bool unsure;
            const bool refHit = RefNearest(layers[l], raised, down, DBL_MAX, &t, &unsure);
            if (!unsure) {
                ++called;
                float height = 12345;
                const bool hit = ModelQueryHeight(model, point, l + 1, 0, &height);
                ASSERT_EQ(hit, refHit) << "seed " << seed << " sample " << sample;
                if (hit) {
                    ++hits;
                    EXPECT_NEAR(height, raised.z + t, 0.02) << "seed " << seed << " sample " << sample;
                }
            }

            // Geoset: every triangle the downward ray passes through, in index order.
            std::vector<Dvec> expected;
            bool anyUnsure = false;
            for (size_t i = 0; i < layers[l].corners.size(); i += 3) {
                const RefContact contact = RefRayTriangle(raised, down, layers[l].corners[i], layers[l].corners[i + 1],
                                                          layers[l].corners[i + 2], &t);
                anyUnsure |= contact == REF_UNSURE;
                if (contact == REF_HIT)
                    expected.insert(expected.end(), &layers[l].corners[i], &layers[l].corners[i + 3]);
            }
            if (!anyUnsure) {
                HGrGeoset geoset = nullptr;
                uint32_t checksum = 0;
                bool changed = false;
                ModelQueryGeoset(model, point, l + 1, 0, &geoset, &checksum, &changed);
                const std::vector<Vec3> got = geoset ? CornersOf(geoset) : std::vector<Vec3>();
                ASSERT_EQ(got.size(), expected.size()) << "seed " << seed << " sample " << sample;
                for (size_t k = 0; k < got.size(); ++k) {
                    EXPECT_NEAR(got[k].x, expected[k].x, 0.001);
                    EXPECT_NEAR(got[k].y, expected[k].y, 0.001);
                    EXPECT_NEAR(got[k].z, expected[k].z, 0.001);
                }
                HandleCloseOptional(geoset);
            }

            // Segment: any direction, to a point or the caller's distance; the first layer with a
            // hit answers.
            const Vec3 end = {centre.x + (float)reach * unit(rng), centre.y + (float)reach * unit(rng),
                              centre.z + 30 * unit(rng)};
            const Dvec start = {point.x, point.y, point.z};
            Dvec along = Sub({end.x, end.y, end.z}, start);
            const double length = Length(along);
            along = {along.x / length, along.y / length, along.z / length};
            const double limit = sample % 3 ? DBL_MAX : 0.5 * length;
            uint32_t refLayer = 0;
            double refDistance = 0;
            bool segmentUnsure = false;
            for (uint32_t k = 0; k < 2 && !refLayer; ++k) {
                double nearest;
                bool u;
                if (RefNearest(layers[k], start, along, fmin(limit, length), &nearest, &u)) {
                    refLayer = k + 1;
                    refDistance = nearest;
                }
                segmentUnsure |= u;
            }
            if (!segmentUnsure) {
                float distance = (float)fmin(limit, length);
                uint32_t layer = 9;
                const bool hit = ModelIntersect(model, point, {(float)along.x, (float)along.y, (float)along.z}, 0,
                                                &distance, &layer);
                ASSERT_EQ(layer, refLayer) << "seed " << seed << " sample " << sample;
                EXPECT_EQ(hit, refLayer != 0);
                if (hit) {
                    EXPECT_NEAR(distance, refDistance, 0.02) << "seed " << seed << " sample " << sample;
                }
            }
        }
        // Most rays are called, and they hit as well as miss.
        EXPECT_GT(called, 150u) << seed;
        EXPECT_GT(hits, 20u) << seed;
        EXPECT_LT(hits, called) << seed;
        HandleClose(model);
    }
}

// Rays of a radius against the reference: heights, the triangles within reach of the ray, and
// slanted segments from high above.
TEST_F(ModelCollisionQueries, ThickRaysAgreeWithTheReferenceOnRandomMeshes) {
    for (uint32_t seed = 11; seed <= 13; ++seed) {
        std::mt19937 rng(seed);
        const std::vector<TestMesh> meshes = {RandomMesh(&rng, 50, 80)};
        ASSERT_TRUE(Write(RANDOM_FILE + seed, meshes));
        HModel model = Create(RANDOM_FILE + seed);
        std::uniform_real_distribution<float> unit(-1, 1);
        const float turn = 3.14159265f * unit(rng);
        ModelSetPosition(model, {20 * unit(rng), 20 * unit(rng), 0}, {cosf(turn), sinf(turn), 0});
        const GrMatrix world = WorldOf(model);
        const RefLayer layer = Place(meshes[0], world);
        const Vec3 centre = {world.m[0][3], world.m[1][3], world.m[2][3]};

        unsigned called = 0, hits = 0;
        for (int sample = 0; sample < 150; ++sample) {
            const float radius = sample % 2 ? 0.5f : 3.0f;
            const Vec3 point = {centre.x + 60 * unit(rng), centre.y + 60 * unit(rng), 0};
            const Dvec raised = {point.x, point.y, (double)point.z - MODEL_COLLISION_RAISE};
            const Dvec down = {0, 0, 1};
            double t;
            bool unsure;
            const bool refHit = RefNearest(layer, raised, down, DBL_MAX, &t, &unsure, radius);
            if (!unsure) {
                ++called;
                float height = 12345;
                ASSERT_EQ(ModelQueryHeight(model, point, 1, radius, &height), refHit)
                    << "seed " << seed << " sample " << sample;
                if (refHit) {
                    ++hits;
                    EXPECT_NEAR(height, raised.z + t, 0.05) << "seed " << seed << " sample " << sample;
                }
                std::vector<Dvec> expected;
                for (size_t i = 0; i < layer.corners.size(); i += 3)
                    if (RefThickRayTriangle(raised, down, layer.corners[i], layer.corners[i + 1], layer.corners[i + 2],
                                            radius, &t) == REF_HIT)
                        expected.insert(expected.end(), &layer.corners[i], &layer.corners[i + 3]);
                HGrGeoset geoset = nullptr;
                uint32_t checksum = 0;
                bool changed = false;
                ModelQueryGeoset(model, point, 1, radius, &geoset, &checksum, &changed);
                const std::vector<Vec3> got = geoset ? CornersOf(geoset) : std::vector<Vec3>();
                ASSERT_EQ(got.size(), expected.size()) << "seed " << seed << " sample " << sample;
                for (size_t k = 0; k < got.size(); ++k)
                    EXPECT_NEAR(got[k].z, expected[k].z, 0.001);
                HandleCloseOptional(geoset);
            }

            const Vec3 start = {point.x, point.y, -200};
            const Vec3 end = {point.x + 100 * unit(rng), point.y + 100 * unit(rng), 200};
            Dvec along = Sub({end.x, end.y, end.z}, {start.x, start.y, start.z});
            const double length = Length(along);
            along = {along.x / length, along.y / length, along.z / length};
            double refDistance;
            const bool segmentHit =
                RefNearest(layer, {start.x, start.y, start.z}, along, length, &refDistance, &unsure, radius);
            if (!unsure) {
                float distance = (float)length;
                uint32_t hitLayer = 0;
                const Vec3 unit = {(float)along.x, (float)along.y, (float)along.z};
                ASSERT_EQ(ModelIntersect(model, start, unit, radius, &distance, &hitLayer), segmentHit)
                    << "seed " << seed << " sample " << sample;
                if (segmentHit) {
                    EXPECT_NEAR(distance, refDistance, 0.05) << "seed " << seed << " sample " << sample;
                }
            }
        }
        EXPECT_GT(called, 100u) << seed;
        EXPECT_GT(hits, 20u) << seed;
        EXPECT_LT(hits, called) << seed;
        HandleClose(model);
    }
}

// A geoset's indices are 16-bit: of more triangles under the point than they can number, the
// first 21845 are kept.
TEST_F(ModelCollisionQueries, AGeosetKeepsWhatItsIndicesCanNumber) {
    TestMesh stack = Square(0, 0, 10, 10, 10);
    stack.indices.resize(3);
    for (uint32_t i = 1; i < 22000; ++i)
        stack.indices.insert(stack.indices.end(), {0, 2, 1});
    stack.positions.resize(9);
    ASSERT_TRUE(Write(PLAIN_FILE, {stack}));
    HModel model = Create(PLAIN_FILE);
    HGrGeoset geoset = nullptr;
    uint32_t checksum = 0;
    bool changed = false;
    ASSERT_TRUE(ModelQueryGeoset(model, {8, 2, 0}, 1, 0, &geoset, &checksum, &changed));
    ASSERT_NE(geoset, nullptr);
    const std::vector<Vec3> corners = CornersOf(geoset);
    ASSERT_EQ(corners.size(), 3u * 21845);
    EXPECT_EQ(corners.back().x, 10.0f);
    HandleClose(geoset);
    HandleClose(model);
}

TEST_F(ModelCollisionQueries, MisuseStops) {
    ASSERT_TRUE(Write(PLAIN_FILE, {Square(0, 0, 10, 10, 10)}));
    HModel model = Create(PLAIN_FILE);
    HGrGeoset geoset = nullptr;
    uint32_t checksum = 0;
    bool changed = false;
    float value = 0;
    EXPECT_ASSERT(ModelQueryGeoset(model, {0, 0, 0}, 0, 0, &geoset, &checksum, &changed), "layer");
    EXPECT_ASSERT(ModelQueryGeoset(model, {0, 0, 0}, 1, 0, &geoset, nullptr, &changed), "checksum");
    EXPECT_ASSERT(ModelQueryHeight(model, {0, 0, 0}, 0, 0, &value), "layer");
    EXPECT_ASSERT(ModelQueryHeight(model, {0, 0, 0}, 1, 0, nullptr), "height");
    EXPECT_ASSERT(ModelIntersect(model, {0, 0, 0}, {0, 0, 1}, 0, &value, nullptr), "layer");
    HandleClose(model);
}

}  // namespace
