#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrTransform.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>

#include <cmath>
#include <random>
#include <vector>

// Matrices and points per run: small enough to stay in the cache, so the arithmetic counts.
constexpr size_t BENCH_MATRIX_COUNT = 4096;
constexpr size_t BENCH_POINT_COUNT = 16384;
// Throughput is counted in matrices (or points) of 48 (or 12) bytes for both sides alike.
constexpr int64_t BENCH_MATRIX_BYTES = 48;
constexpr int64_t BENCH_POINT_BYTES = 12;

namespace {

// The same transforms in both forms: rotations with scale and translation (positive
// determinants), ours row by row, glm's element by element (glm is column-major).
struct MatrixData {
    std::vector<GrMatrix> ours;
    std::vector<glm::mat4> glm;
    std::vector<GrMatrix> rigid;  // rotation and uniform scale only
    std::vector<glm::mat4> glmRigid;
    GrMatrix pointMatrix;
    glm::mat4 glmPointMatrix;
    std::vector<Vec3> points;
    std::vector<glm::vec4> glmPoints;
};

// unitScale: a rotation and translation only, so points moved again and again stay finite.
GrMatrix MakeTransform(std::mt19937* random, bool uniform, bool unitScale = false) {
    std::uniform_real_distribution<float> unit(-1, 1);
    std::uniform_real_distribution<float> scale(0.5f, 2);
    float x, y, z, w, lengthSq;
    do {
        x = unit(*random), y = unit(*random), z = unit(*random), w = unit(*random);
        lengthSq = x * x + y * y + z * z + w * w;
    } while (lengthSq < 0.01f || lengthSq > 1);
    float n = 1 / std::sqrt(lengthSq);
    x *= n, y *= n, z *= n, w *= n;
    const float rot[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                             {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                             {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    float s0 = unitScale ? 1.0f : scale(*random);
    const float s[3] = {s0, uniform ? s0 : scale(*random), uniform ? s0 : scale(*random)};
    GrMatrix m;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m.m[r][c] = rot[r][c] * s[c];
        m.m[r][3] = unit(*random) * 100;
    }
    m.flags = GR_MATRIX_ROTATION | GR_MATRIX_SCALE | (uniform ? 0u : (uint32_t)GR_MATRIX_NON_UNIFORM_SCALE);
    return m;
}

glm::mat4 ToGlm(const GrMatrix& m) {
    glm::mat4 g(1.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            g[c][r] = m.m[r][c];
    return g;
}

const MatrixData& Data() {
    static const MatrixData s_data = [] {
        MatrixData data;
        std::mt19937 random(41);
        for (size_t i = 0; i < BENCH_MATRIX_COUNT; ++i) {
            data.ours.push_back(MakeTransform(&random, false));
            data.glm.push_back(ToGlm(data.ours.back()));
            data.rigid.push_back(MakeTransform(&random, true));
            data.glmRigid.push_back(ToGlm(data.rigid.back()));
        }
        data.pointMatrix = MakeTransform(&random, true, true);
        data.pointMatrix.flags = GR_MATRIX_ROTATION;
        data.glmPointMatrix = ToGlm(data.pointMatrix);
        std::uniform_real_distribution<float> coordinate(-1000, 1000);
        for (size_t i = 0; i < BENCH_POINT_COUNT; ++i) {
            Vec3 p = {coordinate(random), coordinate(random), coordinate(random)};
            data.points.push_back(p);
            data.glmPoints.push_back({p.x, p.y, p.z, 1});
        }
        return data;
    }();
    return s_data;
}

bool Near(const GrMatrix& m, const glm::mat4& g, float tolerance) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(m.m[r][c] - g[c][r]) > tolerance * (1 + std::fabs(g[c][r])))
                return false;
    return true;
}

void SetMatrixBytes(benchmark::State& state) {
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)BENCH_MATRIX_COUNT * BENCH_MATRIX_BYTES);
}

void SetPointBytes(benchmark::State& state) {
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)BENCH_POINT_COUNT * BENCH_POINT_BYTES);
}

}  // namespace

// dest[i] = a[i]·a[i + 1]: our affine 3x4 product against glm's 4x4 one.
static void BenchGrMatrixMultiply(benchmark::State& state) {
    const MatrixData& data = Data();
    std::vector<GrMatrix> dest(BENCH_MATRIX_COUNT);
    GrMatrixMultiply(&dest[0], data.ours[0], data.ours[1]);
    if (!Near(dest[0], data.glm[0] * data.glm[1], 1e-4f))
        state.SkipWithError("GrMatrixMultiply disagrees with glm");
    for (auto _ : state) {
        for (size_t i = 0; i + 1 < BENCH_MATRIX_COUNT; ++i)
            GrMatrixMultiply(&dest[i], data.ours[i], data.ours[i + 1]);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    SetMatrixBytes(state);
}

static void BenchGlmMatrixMultiply(benchmark::State& state) {
    const MatrixData& data = Data();
    std::vector<glm::mat4> dest(BENCH_MATRIX_COUNT);
    for (auto _ : state) {
        for (size_t i = 0; i + 1 < BENCH_MATRIX_COUNT; ++i)
            dest[i] = data.glm[i] * data.glm[i + 1];
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    SetMatrixBytes(state);
}

// The general inverse against glm::inverse.
static void BenchGrMatrixInvert(benchmark::State& state) {
    const MatrixData& data = Data();
    std::vector<GrMatrix> work(data.ours);
    GrMatrixInvert(&work[0]);
    if (!Near(work[0], glm::inverse(data.glm[0]), 1e-3f))
        state.SkipWithError("GrMatrixInvert disagrees with glm");
    // In place: each step copies its input first, as glm's return by value does.
    for (auto _ : state) {
        for (size_t i = 0; i < BENCH_MATRIX_COUNT; ++i) {
            work[i] = data.ours[i];
            GrMatrixInvert(&work[i]);
        }
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    SetMatrixBytes(state);
}

static void BenchGlmInverse(benchmark::State& state) {
    const MatrixData& data = Data();
    std::vector<glm::mat4> work(data.glm);
    for (auto _ : state) {
        for (size_t i = 0; i < BENCH_MATRIX_COUNT; ++i)
            work[i] = glm::inverse(data.glm[i]);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    SetMatrixBytes(state);
}

// The rigid inverse against glm's own affine inverse.
static void BenchGrMatrixInvertRigid(benchmark::State& state) {
    const MatrixData& data = Data();
    std::vector<GrMatrix> work(data.rigid);
    GrMatrixInvertRigid(&work[0]);
    if (!Near(work[0], glm::inverse(data.glmRigid[0]), 1e-3f))
        state.SkipWithError("GrMatrixInvertRigid disagrees with glm");
    for (auto _ : state) {
        for (size_t i = 0; i < BENCH_MATRIX_COUNT; ++i) {
            work[i] = data.rigid[i];
            GrMatrixInvertRigid(&work[i]);
        }
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    SetMatrixBytes(state);
}

static void BenchGlmAffineInverse(benchmark::State& state) {
    const MatrixData& data = Data();
    std::vector<glm::mat4> work(data.glmRigid);
    for (auto _ : state) {
        for (size_t i = 0; i < BENCH_MATRIX_COUNT; ++i)
            work[i] = glm::affineInverse(data.glmRigid[i]);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    SetMatrixBytes(state);
}

// Points in place through the world stack's matrix, against glm's matrix times vector.
static void BenchGrTransformApplyToPoints(benchmark::State& state) {
    const MatrixData& data = Data();
    IGrTransformResetStacks();
    GrTransformLoadMatrix(GR_TRANSFORM_WORLD, data.pointMatrix);
    std::vector<Vec3> points(data.points);
    GrTransformApplyToPoints(GR_TRANSFORM_WORLD, 0, 1, points.data());
    glm::vec4 expected = data.glmPointMatrix * data.glmPoints[0];
    if (std::fabs(points[0].x - expected.x) > 1e-2f || std::fabs(points[0].z - expected.z) > 1e-2f)
        state.SkipWithError("GrTransformApplyToPoints disagrees with glm");
    for (auto _ : state) {
        GrTransformApplyToPoints(GR_TRANSFORM_WORLD, 0, (unsigned)points.size(), points.data());
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    SetPointBytes(state);
    IGrTransformResetStacks();
}

static void BenchGlmTransformPoints(benchmark::State& state) {
    const MatrixData& data = Data();
    const glm::mat4 m = data.glmPointMatrix;
    std::vector<glm::vec4> points(data.glmPoints);
    for (auto _ : state) {
        for (glm::vec4& p : points)
            p = m * p;
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    SetPointBytes(state);
}

BENCHMARK(BenchGrMatrixMultiply);
BENCHMARK(BenchGlmMatrixMultiply);
BENCHMARK(BenchGrMatrixInvert);
BENCHMARK(BenchGlmInverse);
BENCHMARK(BenchGrMatrixInvertRigid);
BENCHMARK(BenchGlmAffineInverse);
BENCHMARK(BenchGrTransformApplyToPoints);
BENCHMARK(BenchGlmTransformPoints);

static const bool s_matrixRatios = (BenchAddRatio("BenchGrMatrixMultiply", "BenchGlmMatrixMultiply"),
                                    BenchAddRatio("BenchGrMatrixInvert", "BenchGlmInverse"),
                                    BenchAddRatio("BenchGrMatrixInvertRigid", "BenchGlmAffineInverse"),
                                    BenchAddRatio("BenchGrTransformApplyToPoints", "BenchGlmTransformPoints"),
                                    true);
