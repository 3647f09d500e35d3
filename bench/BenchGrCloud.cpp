#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Random.h"
#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrTransform.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <vector>

// A cloud of some ten thousand camera-facing quads under gravity, at its steady state, updated
// by a 60th of a second and its vertices and indices written each iteration, beside memcpy
// moving as many bytes as that work reads and writes: every particle read and written once,
// four vertices and six indices written for it.

namespace {

constexpr float BENCH_CLOUD_STEP = 1.0f / 60;

class CBenchCloud {
public:
    CBenchCloud() : m_context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)) {
        PropContextSet(m_context);
        RandomRandSeed(68);
        m_cloud = GrCloudCreate(0, 0.5f, {0, 0, 0}, {0, -9.8f, 0}, 0.2f, 1.5f, 2.5f, 0, nullptr,
                                GR_CLOUD_QUAD_GEOMETRY);
        const float radius[2] = {0, 2}, none[2] = {0, 0}, random[2] = {0, 3}, mass[2] = {1, 2};
        GrCloudAddEmitter(m_cloud, GR_CLOUD_SHAPE_SPHERE, 2.0f / 10000, radius, {0, 5, 0}, none, none, random, mass);
        const float times[2] = {0, 2.5f}, sizes[2] = {1, 0.2f};
        const uint32_t colors[2] = {0xFFFFFFFF, 0x00FF8000};
        GrCloudSetColorRamp(m_cloud, 2, times, colors);
        GrCloudSetScaleRamp(m_cloud, 2, times, sizes);
        for (int i = 0; i < 200; ++i)
            Step();
        GrMatrixSetIdentity(&m_view);
        GrMatrixSetIdentity(&m_transform);
    }
    ~CBenchCloud() {
        HandleClose(m_cloud);
        IGrIdShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    void Step() {
        const uint32_t on = 1;
        GrCloudUpdate(m_cloud, BENCH_CLOUD_STEP, {0, 0, 0}, 1, &on);
    }
    void Write() {
        CGrCloud* cloud = IGrCloudGet(m_cloud);
        const uint32_t vertexCount = cloud->GetVertexCount(), indexCount = cloud->GetIndexCount();
        if (m_vertices.size() < vertexCount)
            m_vertices.resize(vertexCount + 4096);
        if (m_indices.size() < indexCount)
            m_indices.resize(indexCount + 6144);
        uint32_t flag;
        cloud->OutputVertices(vertexCount, m_vertices.data(), CloudVertex::Fvf, indexCount, m_indices.data(),
                              &m_transform, &m_view, &flag, 0);
    }
    // Bytes one update and write read and write at the steady state.
    size_t Traffic() const {
        const size_t particles = IGrCloudGet(m_cloud)->m_particleArray.Count();
        return particles * (2 * sizeof(GrCloudParticle) + 4 * sizeof(CloudVertex) + 6 * sizeof(uint16_t));
    }
    size_t Particles() const { return IGrCloudGet(m_cloud)->m_particleArray.Count(); }
    const CloudVertex* Vertices() const { return m_vertices.data(); }

private:
    PropContext* m_context;
    HGrCloud m_cloud;
    GrMatrix m_view;
    GrMatrix m_transform;
    std::vector<CloudVertex> m_vertices;
    std::vector<uint16_t> m_indices;
};

void BenchGrCloudUpdateAndWrite(benchmark::State& state) {
    CBenchCloud cloud;
    const size_t traffic = cloud.Traffic();
    for (auto _ : state) {
        cloud.Step();
        cloud.Write();
        benchmark::DoNotOptimize(cloud.Vertices());
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = (double)cloud.Particles();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)traffic);
}

void BenchGrCloudMemcpy(benchmark::State& state) {
    size_t traffic;
    {
        CBenchCloud cloud;
        traffic = cloud.Traffic();
    }
    BenchRunMemcpy(state, traffic);
}

}  // namespace

BENCHMARK(BenchGrCloudUpdateAndWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchGrCloudMemcpy)->Unit(benchmark::kMicrosecond);
static const bool s_ratio = (BenchAddRatio("BenchGrCloudUpdateAndWrite", "BenchGrCloudMemcpy"), true);
