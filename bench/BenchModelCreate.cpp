// Creating and closing an instance of a cached model file of 10 box geosets over a
// skeleton with one sequence: the instance, its material sets (cached with the geometry)
// and its graphics model, against GrModelCreate of the same geosets and materials alone;
// with the heap allocations of each creation.

#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelMtls.h"
#include "Tests/Support/TestModelFile.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchModelFixture.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>


#include <string>
#include <vector>

namespace {

constexpr uint32_t BENCH_MODEL_BOXES = 10;

std::string BoxesFile() {
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    for (uint32_t i = 0; i < BENCH_MODEL_BOXES; ++i) {
        const float minPoint[3] = {(float)i, 0, 0}, maxPoint[3] = {(float)i + 1, 1, 1};
        geometry.geosets.push_back(TestModelBox(minPoint, maxPoint, 0));
    }
    const TestModelSkeleton skeleton;
    return TestModelExpanded(&geometry, &skeleton);
}

class CBenchModelCreate {
public:
    CBenchModelCreate() : m_fixture(BoxesFile()) {
        // The cache keeps the records and the material sets between creations.
        ModelSetRetainUnused(1);
        m_first = ModelCreateFromFile(m_fixture.Path(), {0, 0, 0});
        const CModel* instance = IModelGet(m_first);
        for (uint32_t i = 0; i < BENCH_MODEL_BOXES; ++i) {
            m_geosets.push_back(instance->m_geom->m_grGeosets[i]);
            m_materials.push_back(instance->m_iOpaqueMtls->mtls[0]);
        }
    }
    ~CBenchModelCreate() { HandleClose(m_first); }

    bool Built() const { return ModelIsBuilt(m_first); }
    void CreateInstance() {
        HModel model = ModelCreateFromFile(m_fixture.Path(), {0, 0, 0});
        benchmark::DoNotOptimize(model);
        HandleClose(model);
    }
    void CreateGraphicsModel() {
        const std::vector<uint32_t> colours(BENCH_MODEL_BOXES, 0xFF66667F);
        HGrModel model = GrModelCreate(BENCH_MODEL_BOXES, m_geosets.data(), m_materials.data(), nullptr, colours.data());
        benchmark::DoNotOptimize(model);
        HandleClose(model);
    }

private:
    CBenchModelFixture m_fixture;
    HModel m_first = nullptr;
    std::vector<HGrGeoset> m_geosets;
    std::vector<HGrMaterial> m_materials;
};

void Run(benchmark::State& state, bool ours) {
    CBenchModelCreate bench;
    if (!bench.Built()) {
        state.SkipWithError("the fixture does not build");
        return;
    }
    const uint64_t allocsBefore = BenchAllocCount();
    for (auto _ : state) {
        if (ours)
            bench.CreateInstance();
        else
            bench.CreateGraphicsModel();
    }
    const uint64_t allocs = BenchAllocCount() - allocsBefore;
    state.counters["allocs/creation"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}

void BenchModelCreateCached(benchmark::State& state) {
    Run(state, true);
}

void BenchModelGrModelCreate(benchmark::State& state) {
    Run(state, false);
}

}  // namespace

BENCHMARK(BenchModelCreateCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchModelGrModelCreate)->Unit(benchmark::kMicrosecond);
static const bool s_ratio = (BenchAddRatio("BenchModelCreateCached", "BenchModelGrModelCreate"), true);
