#include "Client/Ui/Game/GmCamTerrain.h"

#include "Client/Ui/Game/GmCam.h"
#include "Client/Ui/Game/GmCamState.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMapFile.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>
#include <math.h>
#include <functional>
#include <random>
#include <string>

namespace {

// The 6144 x 6144 map of 64 x 64 vertices 96 apart: vertex (i, j) at x = -3072 + 96 i and
// y = 3072 - 96 j (rows count from the map's bottom edge, its largest y).
constexpr float EDGE = 3072;
constexpr float CELL = 96;
constexpr float RIDGE = -3100;  // the ridge column's height; everything else -100
constexpr float SLOPE = 0.5f;   // the slope's rise (toward -z) per unit eastward

float VertexX(unsigned i) {
    return -EDGE + CELL * (float)i;
}

float VertexY(unsigned j) {
    return EDGE - CELL * (float)j;
}

class GmCamTerrain : public TestGrDeviceFixture {
protected:
    void TearDown() override {
        if (MapGetCurrent())
            MapDestroy();
        TestGrDeviceFixture::TearDown();
    }
    // Writes the map file with heights from the vertex's world point and loads it; then the
    // terrain builds its chunks around (x, y) at full detail, as the camera would see them.
    void Load(const char* name, const std::function<int32_t(float x, float y)>& height, float x = 0, float y = 0) {
        // The random terrain's tiles and shadows, with the heights replaced.
        TestTerrain t = TestTerrainRandom(1, 64, 64, 1, true);
        for (unsigned j = 0; j < 64; ++j)
            for (unsigned i = 0; i < 64; ++i) {
                unsigned chunk = (j / 32) * 2 + i / 32;
                t.heights[chunk * 1024 + (j % 32) * 32 + i % 32] = height(VertexX(i), VertexY(j));
            }
        std::vector<TestMapChunk> chunks = TestMapSmallest(TEST_MAP_BLOATED);
        const std::vector<uint8_t> intensity(64 * 64);
        chunks.push_back({MAP_COMPONENT_TERRAIN, TEST_MAP_DATA, TEST_MAP_BLOATED, TestTerrainBloated(t, intensity)});
        std::filesystem::path path = TestMakeTempFolder("GmCamTerrain") / (std::string(name) + ".map");
        TestWriteFile(path, TestMapFileMake(3, chunks));
        ASSERT_TRUE(MapCreate(path.u16string().c_str(), 0, nullptr, nullptr));
        Terrain* terrain = MapGetCurrent()->terrain;
        ASSERT_TRUE(terrain);
        ASSERT_EQ(terrain->dims[0], 64u);
        const float eye[3] = {x, y, -4000}, look[3] = {x, y + 100, 0};
        for (int i = 0; i < 4; ++i)
            TerrainUpdate(terrain, eye, look, true);
    }
    static int32_t Flat(float, float) { return -100; }
    static int32_t Ridge(float x, float) { return x == 0 ? (int32_t)RIDGE : -100; }
    static int32_t Slope(float x, float) { return (int32_t)(-100 - SLOPE * (x + EDGE)); }
    static float SlopeGround(float x) { return -100 - SLOPE * (x + EDGE); }
};

TEST_F(GmCamTerrain, TheProfileLimitsThePitchOnlyWhereTheTerrainRisesIntoTheLine) {
    GmCamState state;
    // Flat ground 100 below the target: the pitch comes back exactly, whatever the angle.
    ASSERT_NO_FATAL_FAILURE(Load("flat", Flat, 300, 200));
    for (float pitch : {0.3f, 0.0f, -0.1f, 0.9f}) {
        EXPECT_EQ(GmCamLimitPitchByTerrain(&state, Vec2{1, 0}, pitch, 400, Vec3{300, 200, -200}), pitch) << pitch;
        EXPECT_EQ(GmCamLimitPitchByTerrain(&state, Vec2{0, -1}, pitch, 400, Vec3{300, 200, -200}), pitch) << pitch;
    }
    EXPECT_EQ(GmCamLimitPitchByTerrain(&state, Vec2{0, 0}, 0.4f, 400, Vec3{300, 200, -200}), 0.4f);
    state.flags = CAM_FLAG_NO_GROUND;
    EXPECT_EQ(GmCamLimitPitchByTerrain(&state, Vec2{1, 0}, 0.4f, 400, Vec3{300, 200, 0}), 0.4f);
    state.flags = 0;
    EXPECT_EQ(GmCamLimitSlopeByProfile(&state, Vec2{1, 0}, -0.1f, 0, Vec3{300, 200, 0}), -0.1f);
    MapDestroy();

    // The ridge along x = 0, 20 above the target's height after the margin (40 x h / 400).
    ASSERT_NO_FATAL_FAILURE(Load("ridge", Ridge, 0, 1112));
    struct Case {
        float ridgeDistance;
        float slope;
    } cases[] = {
        {30, -20.0f / 30},
        {20, 0},  // nearer than 25 units: ignored
        {60, -20.0f / 60},
    };
    for (const Case& c : cases) {
        float margin = 40 * c.ridgeDistance / 400;
        Vec3 target = {c.ridgeDistance, 1112, RIDGE + 20 - margin};
        float slope = GmCamLimitSlopeByProfile(&state, Vec2{1, 0}, 0, 400, target);
        EXPECT_NEAR(slope, c.slope, 1e-4) << c.ridgeDistance;
        EXPECT_GE(state.lineList.Count(), 3u);
        float pitch = GmCamLimitPitchByTerrain(&state, Vec2{1, 0}, 0, 400, target);
        EXPECT_NEAR(pitch, -atanf(c.slope), 1e-4) << c.ridgeDistance;
    }
    // Looking the other way the ridge is behind the target: nothing to clear.
    EXPECT_EQ(GmCamLimitSlopeByProfile(&state, Vec2{-1, 0}, 0, 400, Vec3{30, 1112, RIDGE + 17}), 0);
    // The ridge's flank crosses the camera's circle of 100: the line goes through the point
    // where the flank (with its margin) meets the circle.
    float slope = GmCamLimitSlopeByProfile(&state, Vec2{1, 0}, 0, 100, Vec3{100, 1112, -100});
    float x = 100 / sqrtf(1 + slope * slope);
    float flank = RIDGE + (100 - x) / CELL * (-100 - RIDGE);  // the ground x from the target
    EXPECT_NEAR(slope * x, flank - 40 * x / 100 - (-100), 0.05f) << slope;
    EXPECT_LT(slope, -1);
}

TEST_F(GmCamTerrain, TheClearanceLiftsAPointUntilItsSphereClearsTheGround) {
    ASSERT_NO_FATAL_FAILURE(Load("flat", Flat, 300, 200));
    struct Case {
        Vec3 point;
        float z;
    } cases[] = {
        {{300, 200, -160}, -160},           // 60 above: clear already
        {{300, 200, -130}, -150},           // 30 above: lifted to 50
        {{300, 200, -100}, -150},           // on the ground
        {{300, 200, 500}, -150},            // far below it
        {{EDGE, 200, -110}, -110},          // the right edge is off the map
        {{300, EDGE, -110}, -110},          // and the bottom one
        {{EDGE + 500, 200, -110}, -110},
        {{-EDGE, -EDGE, -110}, -150},       // the top-left corner is on it
        {{-EDGE + 10, EDGE - 10, -110}, -150},
    };
    for (const Case& c : cases) {
        Vec3 p = GmCamClearTerrain(c.point, 50);
        EXPECT_EQ(p.x, c.point.x);
        EXPECT_EQ(p.y, c.point.y);
        // The face normal comes from the fast reciprocal square root.
        EXPECT_NEAR(p.z, c.z, 0.25f) << c.point.x << "," << c.point.y << "," << c.point.z;
    }
    MapDestroy();

    // On the slope the sphere rests on the incline: r sqrt(1 + a^2) above the ground.
    ASSERT_NO_FATAL_FAILURE(Load("slope", Slope, 500, 300));
    float lift = 50 * sqrtf(1 + SLOPE * SLOPE);
    struct SlopeCase {
        float x, y, above, expected;
    } slopeCases[] = {
        {500, 300, 30, lift}, {530, 250, 10, lift}, {470, 330, 80, 80}, {512, 288, 0, lift},
    };
    for (const SlopeCase& c : slopeCases) {
        float ground = SlopeGround(c.x);
        Vec3 p = GmCamClearTerrain(Vec3{c.x, c.y, ground - c.above}, 50);
        EXPECT_NEAR(ground - p.z, c.expected, 0.3f) << c.x << "," << c.y;
    }
}

// The nearest point of the triangle to p.
Vec3 ClosestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    auto sub = [](const Vec3& u, const Vec3& v) { return Vec3{u.x - v.x, u.y - v.y, u.z - v.z}; };
    auto dot = [](const Vec3& u, const Vec3& v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
    auto at = [](const Vec3& o, const Vec3& u, float s, const Vec3& v, float t) {
        return Vec3{o.x + u.x * s + v.x * t, o.y + u.y * s + v.y * t, o.z + u.z * s + v.z * t};
    };
    Vec3 ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
    float d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    Vec3 bp = sub(p, b);
    float d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return at(a, ab, d1 / (d1 - d3), ac, 0);
    Vec3 cp = sub(p, c);
    float d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return at(a, ab, 0, ac, d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return Vec3{b.x + (c.x - b.x) * w, b.y + (c.y - b.y) * w, b.z + (c.z - b.z) * w};
    }
    float denom = 1 / (va + vb + vc);
    return at(a, ab, vb * denom, ac, vc * denom);
}

// The first travel at which the sphere touches the triangle, by stepping and halving.
bool BruteSweep(const GmCamSphere& s, const Vec3& d, float maxDistance, const Vec3& a, const Vec3& b, const Vec3& c,
                float* out) {
    auto touches = [&](double t) {
        Vec3 centre = {(float)(s.centre.x + d.x * t), (float)(s.centre.y + d.y * t), (float)(s.centre.z + d.z * t)};
        Vec3 q = ClosestOnTriangle(centre, a, b, c);
        double dx = q.x - centre.x, dy = q.y - centre.y, dz = q.z - centre.z;
        return dx * dx + dy * dy + dz * dz <= (double)s.radius * s.radius;
    };
    const double step = 0.25;
    double lo = 0;
    for (double t = 0; t < maxDistance; t += step) {
        if (touches(t)) {
            double hi = t;
            for (int i = 0; i < 40; ++i) {
                double mid = (lo + hi) / 2;
                (touches(mid) ? hi : lo) = mid;
            }
            *out = (float)hi;
            return hi < maxDistance;
        }
        lo = t;
    }
    return false;
}

TEST(GmCamSweep, AgreesWithABruteForceSamplerOnDownwardSweeps) {
    std::mt19937 random(145);
    std::uniform_real_distribution<float> coord(-100, 100), height(-30, 30), radius(5, 60), drop(50, 400);
    const Vec3 down = {0, 0, 1};
    int hits = 0, misses = 0;
    for (int i = 0; i < 400; ++i) {
        // A terrain-like triangle whose front faces up (-z), under a sphere above it.
        Vec3 k0 = {coord(random), coord(random), height(random)};
        Vec3 k1 = {coord(random), coord(random), height(random)};
        Vec3 k2 = {coord(random), coord(random), height(random)};
        float cross = (k2.x - k1.x) * (k0.y - k1.y) - (k2.y - k1.y) * (k0.x - k1.x);
        if (fabsf(cross) < 500)
            continue;  // too thin to say much
        if (cross > 0)
            std::swap(k0, k2);
        GmCamSphere sphere = {{coord(random) * 1.5f, coord(random) * 1.5f, -100 - drop(random)}, radius(random)};
        // The sweep meets front faces: a sphere that starts behind the plane or cutting it
        // is not its case.
        Vec3 e1 = {k2.x - k1.x, k2.y - k1.y, k2.z - k1.z}, e2 = {k0.x - k1.x, k0.y - k1.y, k0.z - k1.z};
        Vec3 n = {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        float length = sqrtf(n.x * n.x + n.y * n.y + n.z * n.z);
        Vec3 w = {sphere.centre.x - k0.x, sphere.centre.y - k0.y, sphere.centre.z - k0.z};
        float front = (n.x * w.x + n.y * w.y + n.z * w.z) / length;
        if (front < sphere.radius * 1.01f)
            continue;
        float maxDistance = 600;
        float t = -1, expected = -1;
        bool hit = GmCamSweepSphereTriangle(sphere, down, maxDistance, k0, k1, k2, &t);
        bool expectedHit = BruteSweep(sphere, down, maxDistance, k0, k1, k2, &expected);
        ASSERT_EQ(hit, expectedHit) << i << " brute " << expected << " sweep " << t << " k0 " << k0.x << "," << k0.y
                                    << "," << k0.z << " k1 " << k1.x << "," << k1.y << "," << k1.z << " k2 " << k2.x
                                    << "," << k2.y << "," << k2.z << " c " << sphere.centre.x << ","
                                    << sphere.centre.y << "," << sphere.centre.z << " r " << sphere.radius;
        if (hit) {
            EXPECT_NEAR(t, expected, 0.02f + 1e-3f * expected) << i;
            ++hits;
        } else {
            ++misses;
        }
    }
    EXPECT_GT(hits, 50);
    EXPECT_GT(misses, 50);
    // A back face, a sphere already touching the plane and a sweep that stops short: no hit.
    const Vec3 a = {0, 0, 0}, b = {100, 0, 0}, c = {0, -100, 0};
    float t = 0;
    EXPECT_TRUE(GmCamSweepSphereTriangle({{10, -10, -100}, 10}, down, 200, a, b, c, &t));
    EXPECT_NEAR(t, 90, 0.05f);  // the normal from the fast reciprocal square root
    EXPECT_FALSE(GmCamSweepSphereTriangle({{10, -10, -100}, 10}, down, 200, c, b, a, &t));
    EXPECT_FALSE(GmCamSweepSphereTriangle({{10, -10, -5}, 10}, down, 200, a, b, c, &t));
    EXPECT_FALSE(GmCamSweepSphereTriangle({{10, -10, -100}, 10}, down, 90, a, b, c, &t));
    EXPECT_FALSE(GmCamSweepSphereTriangle({{10, -10, -100}, 10}, Vec3{0, 0, -1}, 200, a, b, c, &t));
    EXPECT_FALSE(GmCamSweepSphereTriangle({{10, -10, -100}, 10}, down, 200, a, a, c, &t));  // degenerate
}

TEST(GmCamSweep, TriangleHelpersFindBarycentricsAndTheNearestEdge) {
    const Vec3 a = {0, 0, 0}, b = {10, 0, 0}, c = {0, 10, 0};
    struct Case {
        Vec3 p;
        float u, v;
        Vec3 edge;
    } cases[] = {
        {{2, 3, 0}, 0.2f, 0.3f, {0, 3, 0}},  // inside, nearest the edge (c, a)
        {{-5, 4, 0}, -0.5f, 0.4f, {0, 4, 0}},
        {{8, 8, 0}, 0.8f, 0.8f, {5, 5, 0}},    // beyond (b, c)
        {{5, -1, 0}, 0.5f, -0.1f, {5, 0, 0}},
    };
    for (const Case& k : cases) {
        float u, v;
        MathTriangleBarycentric(a, b, c, k.p, &u, &v);
        EXPECT_NEAR(u, k.u, 1e-6);
        EXPECT_NEAR(v, k.v, 1e-6);
        Vec3 e;
        MathTriangleClosestEdgePoint(&e, k.p, a, b, c);
        EXPECT_NEAR(e.x, k.edge.x, 1e-5);
        EXPECT_NEAR(e.y, k.edge.y, 1e-5);
    }
    float u = 0, v = 0;
    MathTriangleBarycentric(a, a, a, Vec3{1, 1, 0}, &u, &v);  // no triangle holds a point
    EXPECT_LT(u, 0);
}

TEST_F(GmCamTerrain, TheDefaultViewStandsOnTheTerrainOrOnLevelZeroOffIt) {
    ASSERT_NO_FATAL_FAILURE(Load("slope", Slope, 0, 0));
    TestLogLines log;
    struct Case {
        Vec2 point;
        float altitude;
        bool logged;
    } cases[] = {
        {{192, -288}, SlopeGround(192), false},
        {{-960, 960}, SlopeGround(-960), false},
        {{EDGE + 4000, 0}, 0, true},
    };
    for (const Case& c : cases) {
        Vec3 position, target;
        GmCamGetDefaultView(c.point, 0, &position, &target);
        // The terrain's own answer: its highest point within a unit of the point.
        float altitude = c.logged ? 0 : MapQueryTerrainAltitude(c.point, 0);
        EXPECT_NEAR(altitude, c.altitude, 1) << c.point.x;
        EXPECT_FLOAT_EQ(target.z, altitude - 80) << c.point.x;
        EXPECT_NEAR(position.x, c.point.x - 400 * cosf(0.224f), 1e-3);
        EXPECT_EQ(log.ReadErrors().size(), c.logged ? 1u : 0u) << c.point.x;
    }
}

}  // namespace
