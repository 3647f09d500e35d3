#include "Engine/Gr/GrBound.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestSupport.h"

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string.h>
#include <vector>

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

GrBound Bound(Vec3 center, float radius, Vec3 extent) {
    return GrBound{center, radius, extent};
}

void ExpectBound(const GrBound& b, Vec3 center, float radius, Vec3 extent, float tolerance = 0) {
    EXPECT_NEAR(b.m_center.x, center.x, tolerance);
    EXPECT_NEAR(b.m_center.y, center.y, tolerance);
    EXPECT_NEAR(b.m_center.z, center.z, tolerance);
    EXPECT_NEAR(b.m_sphereRadius, radius, tolerance);
    EXPECT_NEAR(b.m_boxExtent.x, extent.x, tolerance);
    EXPECT_NEAR(b.m_boxExtent.y, extent.y, tolerance);
    EXPECT_NEAR(b.m_boxExtent.z, extent.z, tolerance);
}

// A box-shaped view volume: |x| <= 10, |y| <= 10, z from 0 to 100 (plane 4 across the view,
// its distance -100 at z = 0).
struct BoxFrustum {
    Plane planes[5] = {{-1, 0, 0, -10}, {0, -1, 0, -10}, {1, 0, 0, -10}, {0, 1, 0, -10}, {0, 0, 1, -100}};
    float far = 100;
};

int Cull(const GrBound& bound, const Plane* planes, float far, float* key = nullptr) {
    float scratch;
    return GrBoundCull(bound, planes, far, 0, nullptr, key ? key : &scratch);
}

}  // namespace

TEST(GrBoundTest, ClearAndBoxes) {
    GrBound b = Bound({1, 2, 3}, 4, {5, 6, 7});
    GrBoundClear(&b);
    ExpectBound(b, {0, 0, 0}, 0, {0, 0, 0});
    GrBoundFromBox(&b, {0, 0, 0}, {2, 4, 4});
    ExpectBound(b, {1, 2, 2}, 3, {1, 2, 2});
    GrBoundFromBox(&b, {-1, -1, -1}, {-1, -1, -1});
    ExpectBound(b, {-1, -1, -1}, 0, {0, 0, 0});
}

TEST(GrBoundTest, FromPoints) {
    GrBound b = Bound({9, 9, 9}, 9, {9, 9, 9});
    GrBoundFromPoints(&b, 0, nullptr, 12);
    ExpectBound(b, {0, 0, 0}, 0, {0, 0, 0});

    Vec3 one = {3, -4, 5};
    GrBoundFromPoints(&b, 1, &one, 12);
    ExpectBound(b, {3, -4, 5}, 0, {0, 0, 0});

    // Points inside 20-byte records: the box (0..4, 0..2, 0..0) centred at (2, 1, 0); the
    // furthest point (4, 0, 0) lies sqrt(5) away, further than the extent's x.
    struct Record {
        Vec3 p;
        float pad[2];
    };
    const Record records[] = {{{0, 1, 0}, {}}, {{4, 0, 0}, {}}, {{2, 2, 0}, {}}, {{1, 1, 0}, {}}};
    GrBoundFromPoints(&b, 4, &records[0].p, sizeof(Record));
    ExpectBound(b, {2, 1, 0}, std::sqrt(5.0f), {2, 1, 0}, 1e-6f);
}

TEST(GrBoundTest, FromSpheres) {
    const GrVec4 spheres[] = {{0, 0, 0, 1}, {4, 0, 0, 1}, {2, 3, 0, 0.5f}};
    GrBound b;
    GrBoundFromSpheres(&b, 3, spheres);
    // Box (-1..5, -1..3.5, -1..1); the radius is its half diagonal.
    ExpectBound(b, {2, 1.25f, 0}, std::sqrt(9 + 2.25f * 2.25f + 1), {3, 2.25f, 1}, 1e-6f);

    const GrVec4 notNumbers[] = {{NAN, 0, 0, 1}, {0, 0, 0, 1}};
    GrBoundFromSpheres(&b, 2, notNumbers);
    ExpectBound(b, {0, 0, 0}, 0, {0, 0, 0});
    const GrVec4 infinite[] = {{0, 0, 0, INF}};
    GrBoundFromSpheres(&b, 1, infinite);
    ExpectBound(b, {0, 0, 0}, 0, {0, 0, 0});
    const GrVec4 nanRadius[] = {{0, 0, 0, NAN}};
    GrBoundFromSpheres(&b, 1, nanRadius);
    ExpectBound(b, {0, 0, 0}, 0, {0, 0, 0});
}

TEST(GrBoundTest, PlanesBoxesAndCones) {
    EXPECT_EQ(GrPlaneDistance({1, 2, 3}, Plane{1, 2, 3, 4}), 18.0f);

    GrBound b = Bound({0, 0, 0}, 1.8f, {1, 1, 1});
    struct BoxCase {
        Vec3 min, max;
        int overlaps;
    };
    const BoxCase boxes[] = {
        {{0.5f, 0.5f, 0.5f}, {3, 3, 3}, 1},
        {{1, -1, -1}, {2, 1, 1}, 0},         // faces touch: no volume
        {{-5, -5, -5}, {5, 5, 5}, 1},        // holds the bound
        {{-0.5f, -0.5f, 2}, {0.5f, 0.5f, 3}, 0},
        {{-0.5f, -0.5f, 0.99f}, {0.5f, 0.5f, 3}, 1},
    };
    for (const BoxCase& c : boxes)
        EXPECT_EQ(GrBoundOverlapsBox(b, c.min, c.max), c.overlaps) << c.min.x << " " << c.min.z;

    // A cone along +z from the origin widening by 0.5 per unit.
    struct ConeCase {
        Vec3 center;
        float radius;
        int touches;
    };
    const ConeCase cones[] = {
        {{0, 0, 10}, 0, 1},   {{5, 0, 10}, 0, 1},  {{6, 0, 10}, 0.9f, 0}, {{6, 0, 10}, 1, 1},
        {{7, 0, 10}, 1.9f, 0}, {{0, 0, -3}, 2.5f, 0}, {{0, 0, -3}, 3, 1},   {{0, 4, 0}, 3.9f, 0},
    };
    for (const ConeCase& c : cones)
        EXPECT_EQ(GrBoundTouchesCone(Bound(c.center, c.radius, {0, 0, 0}), {0, 0, 0}, {0, 0, 1}, 0.5f), c.touches)
            << c.center.x << " " << c.center.z << " " << c.radius;
}

TEST(GrBoundTest, CullAgainstTheSidesAndTheirOpposites) {
    BoxFrustum f;
    struct Case {
        const char* name;
        GrBound bound;
        int visible;
    };
    const Case cases[] = {
        {"inside", Bound({0, 0, 50}, 1, {0.5f, 0.5f, 0.5f}), 1},
        {"crossing plane 0", Bound({-10, 0, 50}, 1, {0.5f, 0.5f, 0.5f}), 1},
        {"outside plane 0", Bound({-12, 0, 50}, 1, {0.5f, 0.5f, 0.5f}), 0},
        {"inside plane 0, beyond plane 2", Bound({15, 0, 50}, 1, {0.5f, 0.5f, 0.5f}), 0},
        {"inside plane 1, beyond plane 3", Bound({0, 12, 50}, 1, {0.5f, 0.5f, 0.5f}), 0},
        {"beyond plane 4", Bound({0, 0, 102}, 1, {0.5f, 0.5f, 0.5f}), 0},
        {"behind the volume", Bound({0, 0, -5}, 1, {0.5f, 0.5f, 0.5f}), 0},
        {"reaching in from behind", Bound({0, 0, -0.5f}, 1, {0.5f, 0.5f, 0.5f}), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cull(c.bound, f.planes, f.far), c.visible) << c.name;

    // Planes whose volume is empty show which are tested: with plane 2 at x <= -20, a bound
    // wholly inside plane 0 is cut off by plane 2, one crossing plane 0 never meets it.
    Plane odd[5] = {{-1, 0, 0, -10}, {0, -1, 0, -10}, {1, 0, 0, 20}, {0, 1, 0, -10}, {0, 0, 1, -100}};
    EXPECT_EQ(Cull(Bound({-5, 0, 50}, 1, {0.5f, 0.5f, 0.5f}), odd, 100), 0);
    EXPECT_EQ(Cull(Bound({-10, 0, 50}, 0.9f, {0.5f, 0.5f, 0.5f}), odd, 100), 1);
}

TEST(GrBoundTest, BoxTestOnlyForPlanesTheCentreIsFarEnoughOutsideOf) {
    BoxFrustum f;
    // A slab of a box in a big sphere, 2 outside plane 0: the sphere reaches in, the box not.
    EXPECT_EQ(Cull(Bound({-12, 0, 50}, 5, {0.1f, 3, 3}), f.planes, f.far), 0);
    // A centre 0.05 outside is not beyond the smallest extent: no box test, and the box does
    // reach in.
    EXPECT_EQ(Cull(Bound({-10.05f, 0, 50}, 5, {0.1f, 3, 3}), f.planes, f.far), 1);
    // Marked (2 > 1) but the box reaches in.
    EXPECT_EQ(Cull(Bound({-12, 0, 50}, 4.4f, {3, 1, 3}), f.planes, f.far), 1);
    // The same on plane 4.
    EXPECT_EQ(Cull(Bound({0, 0, 102}, 5, {3, 3, 0.1f}), f.planes, f.far), 0);
    EXPECT_EQ(Cull(Bound({0, 0, 102}, 5, {3, 3, 2.5f}), f.planes, f.far), 1);
}

TEST(GrBoundTest, OccludersHideBoundsWhollyInsideAllFivePlanes) {
    BoxFrustum f;
    // |x| <= 1, |y| <= 1, z >= 10.
    const Plane occluders[10] = {
        {0, 0, 1, -200}, {0, 0, 1, -200}, {0, 0, 1, -200}, {0, 0, 1, -200}, {1, 0, 0, 50},  // misses all
        {1, 0, 0, -1},   {-1, 0, 0, -1},  {0, 1, 0, -1},   {0, -1, 0, -1},  {0, 0, -1, 10},
    };
    float key = -1;
    EXPECT_EQ(GrBoundCull(Bound({0, 0, 15}, 0.5f, {0.3f, 0.3f, 0.3f}), f.planes, f.far, 2, occluders, &key), 0);
    EXPECT_EQ(key, 0.0f);
    EXPECT_EQ(GrBoundCull(Bound({0, 0, 15}, 0.5f, {0.3f, 0.3f, 0.3f}), f.planes, f.far, 1, occluders, &key), 1);
    EXPECT_EQ(GrBoundCull(Bound({0.8f, 0, 15}, 0.5f, {0.3f, 0.3f, 0.3f}), f.planes, f.far, 2, occluders, &key), 1);
    EXPECT_EQ(GrBoundCull(Bound({0, 0, 10.2f}, 0.5f, {0.3f, 0.3f, 0.3f}), f.planes, f.far, 2, occluders, &key), 1);
}

TEST(GrBoundTest, DepthKeyAndItsNotANumberFallback) {
    BoxFrustum f;
    struct Case {
        Vec3 center;
        float radius;
        double key;
    };
    // ((far + d4 - radius) × 1023/1024) / far + 1/1024
    const Case cases[] = {
        {{0, 0, 50}, 2, 48.0 * 1023 / 1024 / 100 + 1.0 / 1024},
        {{0, 0, 100}, 0, 1.0},
        {{0, 0, 0}, 0, 1.0 / 1024},
        {{3, 0, 75}, 1, 74.0 * 1023 / 1024 / 100 + 1.0 / 1024},
    };
    for (const Case& c : cases) {
        float key = -1;
        ASSERT_EQ(Cull(Bound(c.center, c.radius, {0, 0, 0}), f.planes, f.far, &key), 1);
        EXPECT_NEAR(key, c.key, 1e-6) << c.center.z;
    }
    float key = -1;
    ASSERT_EQ(Cull(Bound({0, 0, 50}, 1, {0.5f, 0.5f, 0.5f}), f.planes, INF, &key), 1);
    EXPECT_EQ(std::bit_cast<uint32_t>(key), 0x3A800000u);
    key = -1;
    EXPECT_EQ(Cull(Bound({0, 0, 500}, 1, {0.5f, 0.5f, 0.5f}), f.planes, f.far, &key), 0);
    EXPECT_EQ(key, 0.0f);
}

namespace {

void CullWithRadiusBelowTheBox() {
    BoxFrustum f;
    Cull(Bound({0, 0, 50}, 0.5f, {1, 1, 1}), f.planes, f.far);
}

void SpheresOfNone() {
    GrBound b;
    GrBoundFromSpheres(&b, 0, nullptr);
}

}  // namespace

TEST(GrBoundTest, MisuseStops) {
    EXPECT_ASSERT(CullWithRadiusBelowTheBox(), "minBoxDist <= m_sphereRadius");
    EXPECT_ASSERT(SpheresOfNone(), "count");
}

namespace {

struct D3 {
    double x, y, z;
};
D3 operator+(D3 a, D3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
D3 operator-(D3 a, D3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 operator*(double s, D3 a) {
    return {s * a.x, s * a.y, s * a.z};
}
double Dot(D3 a, D3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 Cross(D3 a, D3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
D3 Unit(D3 a) {
    return (1 / std::sqrt(Dot(a, a))) * a;
}

// A random view volume: perspective (sides through the eye) or orthographic (parallel
// sides), plane 4 across the view at the far distance, normals out of the volume.
struct RandomFrustum {
    Plane planes[5];
    float far;
    D3 eye, forward;
};

RandomFrustum MakeFrustum(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-1, 1);
    D3 eye = {50 * u(rng), 50 * u(rng), 50 * u(rng)};
    D3 forward = Unit({u(rng), u(rng), u(rng)});
    D3 right = Unit(Cross({u(rng), u(rng), u(rng)}, forward));
    D3 up = Cross(forward, right);
    double far = 20 + 80 * (u(rng) + 1);
    double tx = 0.2 + (u(rng) + 1), ty = 0.2 + (u(rng) + 1);
    D3 inside = eye + (far / 2) * forward;
    RandomFrustum f;
    f.far = (float)far;
    f.eye = eye;
    f.forward = forward;
    bool perspective = rng() & 1;
    const double sx[4] = {-1, 0, 1, 0}, sy[4] = {0, -1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        D3 n;
        double d;
        if (perspective) {
            // Through the eye and the far edge of that side.
            D3 edgeCentre = eye + far * forward + (sx[i] * tx * far) * right + (sy[i] * ty * far) * up;
            D3 along = sx[i] != 0 ? up : right;
            n = Unit(Cross(edgeCentre - eye, along));
            d = -Dot(n, eye);
        } else {
            n = sx[i] != 0 ? sx[i] * right : sy[i] * up;
            d = -Dot(n, eye) - (sx[i] != 0 ? tx * 20 : ty * 20);
        }
        if (Dot(n, inside) + d > 0) {
            n = -1 * n;
            d = -d;
        }
        f.planes[i] = {(float)n.x, (float)n.y, (float)n.z, (float)d};
    }
    f.planes[4] = {(float)forward.x, (float)forward.y, (float)forward.z, (float)(-Dot(forward, eye) - far)};
    return f;
}

double Distance(const Plane& p, D3 point) {
    return (double)p.a * point.x + (double)p.b * point.y + (double)p.c * point.z + (double)p.d;
}

// Inside by a margin that single-precision rounding of the distances cannot eat.
bool InsideVolume(const RandomFrustum& f, D3 p) {
    const double margin = 1e-3;
    for (const Plane& plane : f.planes)
        if (Distance(plane, p) > -margin)
            return false;
    return Distance(f.planes[4], p) >= -(double)f.far + margin;
}

}  // namespace

namespace {

struct CullTally {
    unsigned culled = 0;
    unsigned visibleWithPoints = 0;
};

// Random bounds around the volume; any that holds a sampled point (of both its sphere and its
// box) inside the volume must be kept.
void CheckBoundsAroundVolume(std::mt19937& rng, const RandomFrustum& f, unsigned count, CullTally* tally) {
    std::uniform_real_distribution<double> u(-1, 1);
    for (unsigned b = 0; b < count; ++b) {
        // Centres around the volume, of every shape: thin slabs, cubes, long bars.
        D3 centre = f.eye + (f.far * (0.5 + 0.8 * u(rng))) * f.forward +
                    D3{f.far * 0.8 * u(rng), f.far * 0.8 * u(rng), f.far * 0.8 * u(rng)};
        double scale = f.far * 0.3 * (u(rng) + 1);
        Vec3 extent = {(float)(scale * (u(rng) + 1) / 2), (float)(scale * (u(rng) + 1) / 2),
                       (float)(scale * (u(rng) + 1) / 2)};
        if (rng() % 4 == 0)
            extent.y = 0;
        float minExtent = std::min(std::min(extent.x, extent.y), extent.z);
        float diagonal = std::sqrt(extent.x * extent.x + extent.y * extent.y + extent.z * extent.z);
        float radius = minExtent + (float)((u(rng) + 1) / 2) * (diagonal - minExtent);
        GrBound bound = Bound({(float)centre.x, (float)centre.y, (float)centre.z}, radius, extent);
        float key = -1;
        int visible = Cull(bound, f.planes, f.far, &key);
        if (!visible) {
            ++tally->culled;
            EXPECT_EQ(key, 0.0f);
        }
        D3 c = {bound.m_center.x, bound.m_center.y, bound.m_center.z};
        double reach[3] = {std::min((double)extent.x, (double)radius), std::min((double)extent.y, (double)radius),
                           std::min((double)extent.z, (double)radius)};
        bool anyInside = false;
        for (int s = 0; s < 64 && !anyInside; ++s) {
            D3 p = c + D3{reach[0] * u(rng), reach[1] * u(rng), reach[2] * u(rng)};
            anyInside = Dot(p - c, p - c) <= (double)radius * radius && InsideVolume(f, p);
        }
        if (anyInside) {
            ++tally->visibleWithPoints;
            ASSERT_EQ(visible, 1) << "bound " << b << " centre " << c.x << " " << c.y << " " << c.z;
        }
    }
}

}  // namespace

TEST(GrBoundTest, CullNeverDropsABoundHoldingAPointInsideTheVolume) {
    std::mt19937 rng(4220);
    CullTally tally;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        CheckBoundsAroundVolume(rng, MakeFrustum(rng), 40, &tally);
    }
    // Both outcomes are well represented.
    EXPECT_GT(tally.culled, 2000u);
    EXPECT_GT(tally.visibleWithPoints, 2000u);
}

namespace {

class GrBoundFrustumTest : public TestGrDeviceFixture {};

}  // namespace

TEST_F(GrBoundFrustumTest, CullKeepsWhatTheViewFrustumSees) {
    // The same with the planes and depth of the device's own frustums: random perspective and
    // orthographic projections seen from random views.
    std::mt19937 rng(4221);
    std::uniform_real_distribution<float> u(-1, 1);
    CullTally tally;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        IGrTransformResetStacks();
        float far = 20 + 40 * (u(rng) + 1);
        RectF rect = {-0.2f - (u(rng) + 1) * 0.6f, -0.2f - (u(rng) + 1) * 0.6f, 0.2f + (u(rng) + 1) * 0.6f,
                      0.2f + (u(rng) + 1) * 0.6f};
        bool perspective = round & 1;
        if (perspective) {
            GrTransformFrustum(GR_TRANSFORM_PROJECTION, rect, far);
        } else {
            RectF wide = {rect.x0 * 20, rect.y0 * 20, rect.x1 * 20, rect.y1 * 20};
            GrTransformOrtho(GR_TRANSFORM_PROJECTION, wide, far);
        }
        Vec3 eye = {20 * u(rng), 20 * u(rng), 20 * u(rng)};
        Vec3 target = {eye.x + u(rng), eye.y + u(rng), eye.z + 0.5f + (u(rng) + 1)};
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, Vec3{0, 1, 0});
        CGrFrustum* frustum = IGrTransformGetFrustum();
        RandomFrustum f;
        memcpy(f.planes, frustum->m_planes, sizeof(f.planes));
        f.far = frustum->m_depth;
        f.eye = {frustum->m_points[0].x, frustum->m_points[0].y, frustum->m_points[0].z};
        f.forward = {f.planes[4].a, f.planes[4].b, f.planes[4].c};
        CheckBoundsAroundVolume(rng, f, 60, &tally);
    }
    EXPECT_GT(tally.culled, 500u);
    EXPECT_GT(tally.visibleWithPoints, 500u);
}

namespace {

class GrBoundModelTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (HGrModel model : m_models)
            HandleClose(model);
        IGrIdShutdown();
    }
    HGrModel AddModel(std::vector<GrVec4> spheres) {
        CGrModel* model = new CGrModel();
        for (const GrVec4& s : spheres)
            model->m_combinedTransformedBound.Add(s);
        m_models.push_back(HandleCreate(model, "HGrModel", GR_MODEL_ACCESS_KEY));
        return m_models.back();
    }
    std::vector<HGrModel> m_models;
};

}  // namespace

TEST_F(GrBoundModelTest, RadiusAndHeightRangeAroundAPoint) {
    AddModel({{3, 4, 10, 1}, {0, 0, -50, 0}});  // the empty sphere is left out
    AddModel({{-1, 0, 5, 2}});
    float radius = -1, range[2] = {0, 0};
    GrBoundFromModels(2, m_models.data(), 0, 0, &radius, range);
    EXPECT_FLOAT_EQ(radius, 6);
    EXPECT_EQ(range[0], 3.0f);
    EXPECT_EQ(range[1], 11.0f);
    GrBoundFromModels(2, m_models.data(), 3, 4, &radius, range);
    EXPECT_FLOAT_EQ(radius, 2 + std::sqrt(32.0f));
}

TEST_F(GrBoundModelTest, NoSpheresGiveZeroAndAnEmptyRange) {
    AddModel({{3, 4, 10, 0}, {1, 1, 1, 0}});
    AddModel({});
    float radius = -1, range[2] = {0, 0};
    GrBoundFromModels(2, m_models.data(), 0, 0, &radius, range);
    EXPECT_EQ(radius, 0.0f);
    EXPECT_EQ(range[0], INF);
    EXPECT_EQ(range[1], -INF);
    GrBoundFromModels(0, nullptr, 0, 0, &radius, range);
    EXPECT_EQ(radius, 0.0f);
    EXPECT_EQ(range[0], INF);
}

TEST_F(GrBoundModelTest, AnObjectOfAnotherKindStops) {
    HGrModel model = AddModel({{0, 0, 0, 1}});
    float radius, range[2];
    auto wrongKind = [&] {
        IGrModelGet(model)->m_type = DDI_ID_GEOSET;
        GrBoundFromModels(1, &model, 0, 0, &radius, range);
    };
    EXPECT_ASSERT(wrongKind(), "ptr->m_type == type");
}
