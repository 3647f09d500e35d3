// The height of a 10,000-triangle collision layer under a point (ModelQueryHeight, thin ray)
// against a brute-force loop that tests the same downward ray against every triangle of the
// layer in world space, keeping the nearest facing hit.

#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelQueryCollision.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/TestModelFile.h"

#include "bench/BenchModelFixture.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <float.h>
#include <math.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// A rolling ground of 100 × 50 squares, two triangles each, facing up (−z).
constexpr uint32_t BENCH_GRID_X = 100, BENCH_GRID_Y = 50;
constexpr uint32_t BENCH_TRIANGLES = 2 * BENCH_GRID_X * BENCH_GRID_Y;
constexpr float BENCH_CELL = 4.0f;

struct BenchGround {
    std::vector<float> positions;
    std::vector<uint16_t> indices;
};

BenchGround MakeGround() {
    BenchGround g;
    for (uint32_t y = 0; y <= BENCH_GRID_Y; ++y)
        for (uint32_t x = 0; x <= BENCH_GRID_X; ++x)
            g.positions.insert(g.positions.end(), {BENCH_CELL * x, BENCH_CELL * y,
                                                   8 * sinf(0.13f * (float)x) * cosf(0.21f * (float)y)});
    const uint32_t row = BENCH_GRID_X + 1;
    for (uint32_t y = 0; y < BENCH_GRID_Y; ++y)
        for (uint32_t x = 0; x < BENCH_GRID_X; ++x) {
            const uint16_t a = (uint16_t)(y * row + x), b = (uint16_t)(a + 1), c = (uint16_t)(a + row + 1),
                           d = (uint16_t)(a + row);
            g.indices.insert(g.indices.end(), {a, c, b, a, d, c});
        }
    return g;
}

std::string GroundFile(const BenchGround& g) {
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    const float minPoint[3] = {0, 0, 0}, maxPoint[3] = {1, 1, 1};
    geometry.geosets.push_back(TestModelBox(minPoint, maxPoint, 0));
    geometry.meshes.push_back({g.indices, (uint32_t)(g.positions.size() / 3)});
    geometry.meshPositions.push_back(g.positions);
    const TestModelSkeleton skeleton;
    return TestModelExpanded(&geometry, &skeleton);
}

// The query points walk the ground in a fixed order.
Vec3 QueryPoint(uint32_t i) {
    return {1 + (float)((i * 37) % 397), 1 + (float)((i * 53) % 197), 0};
}

// The nearest hit along +z from start of a triangle that faces the ray (Möller–Trumbore).
float BruteForceHeight(const BenchGround& g, const Vec3& start) {
    float nearest = FLT_MAX;
    const float* p = g.positions.data();
    for (size_t i = 0; i < g.indices.size(); i += 3) {
        const float* a = p + 3 * g.indices[i];
        const float* b = p + 3 * g.indices[i + 1];
        const float* c = p + 3 * g.indices[i + 2];
        const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // With the direction (0, 0, 1): h = d × e2, det = e1 · h.
        const float h[3] = {-e2[1], e2[0], 0};
        const float det = e1[0] * h[0] + e1[1] * h[1];
        if (det <= 0)  // back-facing or edge-on
            continue;
        const float inv = 1 / det;
        const float s[3] = {start.x - a[0], start.y - a[1], start.z - a[2]};
        const float u = inv * (s[0] * h[0] + s[1] * h[1]);
        if (u < 0 || u > 1)
            continue;
        const float q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
        const float v = inv * q[2];
        if (v < 0 || u + v > 1)
            continue;
        const float t = inv * (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]);
        if (t >= 0 && t < nearest)
            nearest = t;
    }
    return nearest == FLT_MAX ? NAN : start.z + nearest;
}

class CBenchModelQuery {
public:
    CBenchModelQuery() : m_ground(MakeGround()), m_fixture(GroundFile(m_ground)) {
        m_model = ModelCreateFromFile(m_fixture.Path(), {0, 0, 0});
        ModelSetPositionOnly(m_model, {0, 0, 0});
        // Both answer the same heights.
        for (uint32_t i = 0; i < 16; ++i) {
            float height = NAN;
            const Vec3 point = QueryPoint(i);
            const Vec3 raised = {point.x, point.y, point.z - MODEL_COLLISION_RAISE};
            if (!ModelQueryHeight(m_model, point, 1, 0, &height) ||
                fabsf(height - BruteForceHeight(m_ground, raised)) > 0.05f)
                abort();
        }
    }
    ~CBenchModelQuery() { HandleClose(m_model); }

    HModel m_model;
    BenchGround m_ground;

private:
    CBenchModelFixture m_fixture;
};

// The ratio is of triangles covered per query.
void SetTriangles(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * (int64_t)BENCH_TRIANGLES * 6);
}

void BenchModelQueryHeight(benchmark::State& state) {
    CBenchModelQuery bench;
    uint32_t i = 0;
    float sum = 0;
    for (auto _ : state) {
        float height = 0;
        ModelQueryHeight(bench.m_model, QueryPoint(i++), 1, 0, &height);
        sum += height;
    }
    benchmark::DoNotOptimize(sum);
    SetTriangles(state);
}

void BenchModelBruteForceHeight(benchmark::State& state) {
    CBenchModelQuery bench;
    uint32_t i = 0;
    float sum = 0;
    for (auto _ : state) {
        const Vec3 point = QueryPoint(i++);
        sum += BruteForceHeight(bench.m_ground, {point.x, point.y, point.z - MODEL_COLLISION_RAISE});
    }
    benchmark::DoNotOptimize(sum);
    SetTriangles(state);
}

}  // namespace

BENCHMARK(BenchModelQueryHeight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchModelBruteForceHeight)->Unit(benchmark::kMicrosecond);
static const bool s_ratios = (BenchAddRatio("BenchModelQueryHeight", "BenchModelBruteForceHeight"), true);
