// Creating and closing an instance of a cached model file of 10 box geosets over a
// skeleton with one sequence: the instance, its material sets (cached with the geometry)
// and its graphics model, against GrModelCreate of the same geosets and materials alone;
// with the heap allocations of each creation.

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelMtls.h"
#include "Tests/Support/TestModelFile.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t BENCH_MODEL_BOXES = 10;

uint32_t BenchModelEntry(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

class CBenchModelCreate {
public:
    CBenchModelCreate() : m_context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)) {
        IoInit();
        PropContextSet(m_context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(133000000000000000ull, 0);
        m_previous = IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, BenchModelEntry);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        IGrTransformResetStacks();
        TestModelGeometry geometry;
        geometry.layered = {TestModelPlainMaterial()};
        for (uint32_t i = 0; i < BENCH_MODEL_BOXES; ++i) {
            const float minPoint[3] = {(float)i, 0, 0}, maxPoint[3] = {(float)i + 1, 1, 1};
            geometry.geosets.push_back(TestModelBox(minPoint, maxPoint, 0));
        }
        const TestModelSkeleton skeleton;
        const std::string bytes = TestModelExpanded(&geometry, &skeleton);
        char folder[] = "/tmp/BenchModelCreate.XXXXXX";
        if (!mkdtemp(folder))
            abort();
        m_folder = folder;
        m_file = m_folder + "/bench.mdl";
        FILE* file = fopen(m_file.c_str(), "wb");
        if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
            abort();
        fclose(file);
        m_path.assign(m_file.begin(), m_file.end());
        // The cache keeps the records and the material sets between creations.
        ModelSetRetainUnused(1);
        m_first = ModelCreateFromFile(m_path.c_str(), {0, 0, 0});
        const CModel* instance = IModelGet(m_first);
        for (uint32_t i = 0; i < BENCH_MODEL_BOXES; ++i) {
            m_geosets.push_back(instance->m_geom->m_grGeosets[i]);
            m_materials.push_back(instance->m_iOpaqueMtls->mtls[0]);
        }
    }
    ~CBenchModelCreate() {
        HandleClose(m_first);
        ModelShutdown();
        IGrMaterialConstantShutdown();
        unlink(m_file.c_str());
        rmdir(m_folder.c_str());
        HandleClose(m_device);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, m_previous);
        IGrTransformResetStacks();
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    bool Built() const { return ModelIsBuilt(m_first); }
    void CreateInstance() {
        HModel model = ModelCreateFromFile(m_path.c_str(), {0, 0, 0});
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
    PropContext* m_context;
    DdiEntry m_previous;
    HGrDevice m_device;
    std::string m_folder, m_file;
    std::u16string m_path;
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
