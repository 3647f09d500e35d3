// Model drawing submission over 10,000 submodels spread over the sort groups: the sorting,
// light binding and batch writing of one steady frame, with the heap allocations it makes
// once the queues have grown (there should be none); and the groups' in-place quicksort
// against std::sort with the same comparison on the same arrays.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceRender.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

constexpr unsigned BENCH_RENDER_SUBMODELS = 10000;

static uint32_t BenchRenderEntry(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

namespace {

// A device on an entry that accepts everything, and submodels with random keys.
class CBenchRender {
public:
    CBenchRender() : m_context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)), m_submodels(BENCH_RENDER_SUBMODELS) {
        PropContextSet(m_context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(133000000000000000ull, 0);
        m_previous = IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, BenchRenderEntry);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        std::mt19937 random(105);
        for (uint32_t i = 0; i < BENCH_RENDER_SUBMODELS; ++i) {
            GrSubmodel& s = m_submodels[i];
            s.m_modelId = 1 + i / 8;
            s.m_index = i % 8;
            s.m_geometryId = DDI_INVALID_ID;
            s.m_geosetId = 1 + random() % 500;
            s.m_sortOrder = 1 + random() % (GR_SORTS - 1);
            s.m_depth = (float)(random() % 100000) / 100.0f;
            s.m_shaderId = 1 + random() % 50;
            s.m_shaderFlags = (random() & 1) ? (uint32_t)GR_SHADER_LIT : 0u;
            s.m_materialId = 1 + random() % 200;
            s.m_materialFlags = 0;
            s.m_frustumId = 1 + random() % 3;
            s.m_color = 0xFFFFFFFF;
            s.m_lightZone = s.m_privateLightZone = nullptr;
            s.m_bound = {};
            s.m_lightMask = 0;
            s.m_provider = nullptr;
            s.m_geoset = nullptr;
        }
    }
    ~CBenchRender() {
        HandleClose(m_device);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, m_previous);
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // The groups as the queueing leaves them, then the submission and the frame's end.
    void Frame() {
        for (TArray<GrSubmodel*>& group : m_groups)
            group.Trim(0);
        for (GrSubmodel& s : m_submodels)
            m_groups[s.m_sortOrder].Add(&s);
        TimeAdvance(16);
        CGrDevice* device = IGrDeviceGet(m_device);
        IGrDeviceOpenFrame(device);
        IGrDeviceRenderGroups(device, m_groups, 0);
        GrDeviceEndFrame(m_device);
    }
    std::vector<GrSubmodel*> Pointers() {
        std::vector<GrSubmodel*> out;
        for (GrSubmodel& s : m_submodels)
            out.push_back(&s);
        return out;
    }

private:
    PropContext* m_context;
    DdiEntry m_previous;
    HGrDevice m_device;
    std::vector<GrSubmodel> m_submodels;
    TArray<GrSubmodel*> m_groups[GR_SORTS];
};

}  // namespace

static void BenchGrRenderSubmit(benchmark::State& state) {
    CBenchRender render;
    for (int i = 0; i < 4; ++i)
        render.Frame();
    uint64_t allocsBefore = BenchAllocCount();
    for (auto _ : state)
        render.Frame();
    uint64_t allocs = BenchAllocCount() - allocsBefore;
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_RENDER_SUBMODELS);
    state.counters["allocs/frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}
BENCHMARK(BenchGrRenderSubmit);

// Both sorts start every round from the same scrambled copy; the per-key distances are those
// of a frame over the same submodels.
static void RunSort(benchmark::State& state, bool ours) {
    CBenchRender render;
    render.Frame();
    uint32_t sortType = (uint32_t)state.range(0);
    std::vector<GrSubmodel*> scrambled = render.Pointers();
    std::vector<GrSubmodel*> work(scrambled.size());
    for (auto _ : state) {
        std::copy(scrambled.begin(), scrambled.end(), work.begin());
        if (ours)
            IGrDeviceRenderSort(work.data(), (uint32_t)work.size(), sortType);
        else
            std::sort(work.begin(), work.end(), [sortType](const GrSubmodel* a, const GrSubmodel* b) {
                return IGrDeviceRenderPrecedes(sortType, a, b);
            });
        benchmark::DoNotOptimize(work.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(work.size() * sizeof(GrSubmodel*)));
}

static void BenchGrRenderSort(benchmark::State& state) {
    RunSort(state, true);
}
BENCHMARK(BenchGrRenderSort)->Arg(GR_SORT_TYPE_BY_KEY)->Arg(GR_SORT_TYPE_BACK_TO_FRONT)->Arg(GR_SORT_TYPE_BY_STATE);

static void BenchGrRenderStdSort(benchmark::State& state) {
    RunSort(state, false);
}
BENCHMARK(BenchGrRenderStdSort)->Arg(GR_SORT_TYPE_BY_KEY)->Arg(GR_SORT_TYPE_BACK_TO_FRONT)->Arg(GR_SORT_TYPE_BY_STATE);

static const bool s_sortRatios = (BenchAddRatio("BenchGrRenderSort/1", "BenchGrRenderStdSort/1"),
                                  BenchAddRatio("BenchGrRenderSort/2", "BenchGrRenderStdSort/2"),
                                  BenchAddRatio("BenchGrRenderSort/3", "BenchGrRenderStdSort/3"), true);
