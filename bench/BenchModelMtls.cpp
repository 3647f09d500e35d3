// 10,000 instances of one geometry asking for their cached material set (as a rebuild of
// their materials does, the set already theirs) against std::unordered_map lookups of the
// same keys; with the heap allocations of each pass, which should be none.

#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelMtls.h"
#include "Tests/Support/TestModelFile.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchModelFixture.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t BENCH_MTLS_MODELS = 10000;

std::string BoxFile() {
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    const float minPoint[3] = {0, 0, 0}, maxPoint[3] = {1, 1, 1};
    geometry.geosets.push_back(TestModelBox(minPoint, maxPoint, 0));
    const TestModelSkeleton skeleton;
    return TestModelExpanded(&geometry, &skeleton);
}

class CBenchModelMtls {
public:
    CBenchModelMtls() : m_fixture(BoxFile()) {
        ModelSetRetainUnused(1);
        m_model = ModelCreateFromFile(m_fixture.Path(), {0, 0, 0});
        CModel* m = IModelGet(m_model);
        m_geometry = m->m_geom;
        m_texAnims = m->m_skel->texAnimCount;
        // Every instance holds the plain set, as the build leaves it.
        m_slots.assign(BENCH_MTLS_MODELS, nullptr);
        m_flags.assign(BENCH_MTLS_MODELS, 0);
        for (uint32_t i = 0; i < BENCH_MTLS_MODELS; ++i)
            ModelMtlsGet(m_geometry, 0, m->m_blitTexs, m_texAnims, &m_flags[i], &m_slots[i]);
        m_map[(uint64_t)(uintptr_t)m_geometry ^ 0] = m->m_iOpaqueMtls;
        m_map[(uint64_t)(uintptr_t)m_geometry ^ 1] = m->m_iTranslucentMtls;
    }
    ~CBenchModelMtls() {
        for (CModelMtls* set : m_slots)
            ModelMtlsRelease(set);
        HandleClose(m_model);
    }
    bool Built() const { return ModelIsBuilt(m_model); }
    void AskAll() {
        const HGrTexture* blits = IModelGet(m_model)->m_blitTexs;
        for (uint32_t i = 0; i < BENCH_MTLS_MODELS; ++i)
            ModelMtlsGet(m_geometry, 0, blits, m_texAnims, &m_flags[i], &m_slots[i]);
        benchmark::DoNotOptimize(m_slots.data());
    }
    void LookUpAll() {
        for (uint32_t i = 0; i < BENCH_MTLS_MODELS; ++i) {
            auto it = m_map.find((uint64_t)(uintptr_t)m_geometry ^ 0);
            m_slots[i] = it->second;
        }
        benchmark::DoNotOptimize(m_slots.data());
    }

private:
    CBenchModelFixture m_fixture;
    HModel m_model = nullptr;
    ModelGeometry* m_geometry = nullptr;
    uint32_t m_texAnims = 0;
    std::vector<CModelMtls*> m_slots;
    std::vector<uint32_t> m_flags;
    std::unordered_map<uint64_t, CModelMtls*> m_map;
};

void Run(benchmark::State& state, bool ours) {
    CBenchModelMtls bench;
    if (!bench.Built()) {
        state.SkipWithError("the fixture does not build");
        return;
    }
    const uint64_t allocsBefore = BenchAllocCount();
    for (auto _ : state) {
        if (ours)
            bench.AskAll();
        else
            bench.LookUpAll();
    }
    const uint64_t allocs = BenchAllocCount() - allocsBefore;
    state.counters["allocs/pass"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}

void BenchModelMtlsCached(benchmark::State& state) {
    Run(state, true);
}

void BenchModelMtlsMapLookup(benchmark::State& state) {
    Run(state, false);
}

}  // namespace

BENCHMARK(BenchModelMtlsCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchModelMtlsMapLookup)->Unit(benchmark::kMicrosecond);
static const bool s_ratio = (BenchAddRatio("BenchModelMtlsCached", "BenchModelMtlsMapLookup"), true);
