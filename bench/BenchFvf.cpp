#include "Engine/Gr/GrFvfConvert.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include <cmath>
#include <random>
#include <string.h>
#include <vector>

// The commonest vertex conversions beside memcpy of the destination bytes (the memory bound)
// and beside a plain loop over glm types doing the same work. Every run counts the bytes
// read and written by the conversion, so the ratios are ratios of time.
constexpr unsigned BENCH_FVF_VERTICES = 8192;
constexpr unsigned BENCH_FVF_GROUPS = 16;

struct BenchFvfData {
    std::vector<uint8_t> source, dest;
    std::vector<GrMatrix> matrices;
    std::vector<glm::mat4> glmMatrices;
    uint32_t sourceSize, destSize;

    BenchFvfData(uint32_t destFvf, uint32_t sourceFvf) {
        sourceSize = GrFvfGetVertexSize(sourceFvf);
        destSize = GrFvfGetVertexSize(destFvf);
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> value(-1, 1);
        source.resize((size_t)sourceSize * BENCH_FVF_VERTICES);
        for (unsigned v = 0; v < BENCH_FVF_VERTICES; ++v) {
            uint8_t* p = source.data() + (size_t)v * sourceSize;
            for (uint32_t at = 0; at < sourceSize; at += 4) {
                float f = value(rng);
                memcpy(p + at, &f, 4);
            }
            if (sourceFvf & GR_FVF_GROUP) {
                uint32_t group = rng() % BENCH_FVF_GROUPS;
                memcpy(p + 12, &group, 4);
            }
        }
        dest.resize((size_t)destSize * BENCH_FVF_VERTICES);
        for (unsigned g = 0; g < BENCH_FVF_GROUPS; ++g) {
            GrMatrix m;
            glm::mat4 gm(1.0f);
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 4; ++c) {
                    m.m[r][c] = value(rng);
                    gm[c][r] = m.m[r][c];  // glm is column-major: gm[column][row]
                }
            }
            m.flags = GR_MATRIX_ROTATION | GR_MATRIX_SCALE;
            matrices.push_back(m);
            glmMatrices.push_back(gm);
        }
    }

    int64_t Traffic(benchmark::State& state) const {
        return (int64_t)state.iterations() * BENCH_FVF_VERTICES * (int64_t)(sourceSize + destSize);
    }
};

static void BenchFvfConvert(benchmark::State& state, uint32_t destFvf, uint32_t sourceFvf, uint32_t transform) {
    BenchFvfData data(destFvf, sourceFvf);
    if (!IGrFvfFindFastPath(destFvf, sourceFvf, transform))
        state.SkipWithError("no fast path");
    for (auto _ : state) {
        ConvertFvf(data.dest.data(), 0, destFvf, data.source.data(), sourceFvf, BENCH_FVF_VERTICES,
                   data.matrices.data(), transform);
        benchmark::DoNotOptimize(data.dest.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(data.Traffic(state));
}

static void BenchFvfMemcpy(benchmark::State& state, uint32_t destFvf, uint32_t sourceFvf, uint32_t) {
    BenchFvfData data(destFvf, sourceFvf);
    for (auto _ : state) {
        memcpy(data.dest.data(), data.source.data(), data.dest.size());
        benchmark::DoNotOptimize(data.dest.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(data.Traffic(state));
}

// 0x0105 <- 0x0107: each vertex moved by its group's matrix.
struct GlmGroupedVertex {
    glm::vec3 position;
    uint32_t group;
    glm::vec3 normal;
    glm::vec2 uv;
};
struct GlmVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};
static_assert(sizeof(GlmGroupedVertex) == 36 && sizeof(GlmVertex) == 32);

static void BenchFvfGlmGrouped(benchmark::State& state, uint32_t destFvf, uint32_t sourceFvf, uint32_t) {
    BenchFvfData data(destFvf, sourceFvf);
    const GlmGroupedVertex* source = (const GlmGroupedVertex*)data.source.data();
    GlmVertex* dest = (GlmVertex*)data.dest.data();
    for (auto _ : state) {
        for (unsigned v = 0; v < BENCH_FVF_VERTICES; ++v) {
            const glm::mat4& m = data.glmMatrices[source[v].group & 0xFF];
            dest[v].position = glm::vec3(m * glm::vec4(source[v].position, 1.0f));
            dest[v].normal = glm::mat3(m) * source[v].normal;
            dest[v].uv = source[v].uv;
        }
        benchmark::DoNotOptimize(data.dest.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(data.Traffic(state));
}

// 0x0341 <- 0x0335: normal, tangent and bitangent packed into a frame of bytes.
struct GlmTangentVertex {
    glm::vec3 position, normal, tangent, bitangent;
    glm::vec2 uv[2];
};
struct GlmFrameVertex {
    glm::vec3 position;
    uint32_t frame[3];
    glm::vec2 uv[2];
};
static_assert(sizeof(GlmTangentVertex) == 64 && sizeof(GlmFrameVertex) == 40);

static uint32_t GlmPack(const glm::vec3& v) {
    glm::uvec3 b = glm::uvec3(glm::floor(256.0f * (0.5f + 0.49999952f * v)));
    return b.x << 16 | b.y << 8 | b.z;
}

static void BenchFvfGlmFrame(benchmark::State& state, uint32_t destFvf, uint32_t sourceFvf, uint32_t) {
    BenchFvfData data(destFvf, sourceFvf);
    const GlmTangentVertex* source = (const GlmTangentVertex*)data.source.data();
    GlmFrameVertex* dest = (GlmFrameVertex*)data.dest.data();
    for (auto _ : state) {
        for (unsigned v = 0; v < BENCH_FVF_VERTICES; ++v) {
            dest[v].position = source[v].position;
            dest[v].frame[0] = GlmPack(source[v].normal);
            dest[v].frame[1] = GlmPack(source[v].tangent);
            dest[v].frame[2] = GlmPack(source[v].bitangent);
            dest[v].uv[0] = source[v].uv[0];
            dest[v].uv[1] = source[v].uv[1];
        }
        benchmark::DoNotOptimize(data.dest.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(data.Traffic(state));
}

#define BENCH_FVF_TRIPLE(name, glmLoop, dest, source, transform)                                           \
    BENCHMARK_CAPTURE(BenchFvfConvert, name, dest, source, transform);                                    \
    BENCHMARK_CAPTURE(BenchFvfMemcpy, name, dest, source, transform);                                     \
    BENCHMARK_CAPTURE(glmLoop, name, dest, source, transform);                                            \
    static const bool s_ratioMemcpy##name =                                                               \
        (BenchAddRatio("BenchFvfConvert/" #name, "BenchFvfMemcpy/" #name), true);                          \
    static const bool s_ratioGlm##name = (BenchAddRatio("BenchFvfConvert/" #name, #glmLoop "/" #name), true)

BENCH_FVF_TRIPLE(GroupedToPositionNormalUv, BenchFvfGlmGrouped, 0x0105, 0x0107, 1);
BENCH_FVF_TRIPLE(TangentsToFrameTwoUv, BenchFvfGlmFrame, 0x0341, 0x0335, 0);
