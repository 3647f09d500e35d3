// Model queueing over 10,000 one-submodel models per frame, some outside the view: the
// device's per-model call that culls each submodel's bound and appends it to its sort group,
// with the heap allocations of a steady frame (there should be none); against a plain loop
// that culls the same bounds against the same frustum and appends pointers.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

constexpr unsigned BENCH_MODELS = 10000;

static uint32_t BenchModelEntry(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

namespace {

// Models of one square each, spread over a volume a third larger than the view's.
class CBenchModels {
public:
    CBenchModels() : m_context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)) {
        PropContextSet(m_context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(133000000000000000ull, 0);
        m_previous = IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, BenchModelEntry);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        IGrTransformResetStacks();
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-100, -100, 100, 100}, 1000);
        const Vec3 points[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
        m_geoset = GrGeosetCreate(4, GR_FVF_POSITION, points, 6, indices, 0);
        m_texture = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 0, 0);
        uint32_t op = 0, flags = 0;
        m_material = GrMaterialCreate(1, &m_texture, &op, &flags, nullptr, nullptr, 0, 2);
        std::mt19937 random(8101);
        std::uniform_real_distribution<float> across(-133, 133), deep(1, 1333);
        for (unsigned i = 0; i < BENCH_MODELS; ++i) {
            HGrModel model = GrModelCreate(1, &m_geoset, &m_material, nullptr, nullptr);
            GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
            GrTransformTranslate(GR_TRANSFORM_WORLD, {across(random), across(random), deep(random)});
            GrModelSetTransform(model, 0);
            GrModelSetFrustum(model);
            m_models.push_back(IGrModelGet(model));
            m_handles.push_back(model);
        }
        // The combiners run once; the bounds stay.
        for (CGrModel* model : m_models) {
            unsigned count;
            const GrVec4* spheres;
            IGrModelGetBounds(model, &count, &spheres);
            m_bounds.push_back(model->m_submodel[0].m_bound);
        }
        IGrFrustumGetCullData(m_models[0]->m_frustum, &m_frustumId, &m_planes, &m_far, &m_occluderCount,
                              &m_occluders);
        m_deviceId = IGrDeviceGet(m_device)->m_id;
        for (TArray<GrSubmodel*>& group : m_groups)
            group.SetGrowthStep(64);
    }
    ~CBenchModels() {
        for (HGrModel model : m_handles)
            HandleClose(model);
        HandleClose(m_material);
        HandleClose(m_texture);
        HandleClose(m_geoset);
        HandleClose(m_device);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, m_previous);
        IGrTransformResetStacks();
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    unsigned Queue() {
        for (TArray<GrSubmodel*>& group : m_groups)
            group.Trim(0);
        for (CGrModel* model : m_models)
            IGrModelQueueForRender(m_deviceId, model, m_stats, 0xFFFFFFFF, 0, m_groups);
        IGrModelReleaseRenderRefs(m_deviceId);
        return m_groups[2].Count();
    }
    // The same culls and appends, without the model: bounds, frustum and sort order at hand.
    unsigned Plain() {
        for (TArray<GrSubmodel*>& group : m_groups)
            group.Trim(0);
        for (unsigned i = 0; i < BENCH_MODELS; ++i) {
            float depth;
            if (!GrBoundCull(m_bounds[i], m_planes, m_far, m_occluderCount, m_occluders, &depth))
                continue;
            GrSubmodel* submodel = &m_models[i]->m_submodel[0];
            submodel->m_depth = depth > 0 ? depth : 0;
            m_groups[submodel->m_sortOrder].Add(submodel);
        }
        return m_groups[2].Count();
    }

private:
    PropContext* m_context;
    DdiEntry m_previous;
    HGrDevice m_device;
    HGrGeoset m_geoset;
    HGrTexture m_texture;
    HGrMaterial m_material;
    std::vector<HGrModel> m_handles;
    std::vector<CGrModel*> m_models;
    std::vector<GrBound> m_bounds;
    uint32_t m_deviceId;
    uint32_t m_frustumId;
    const Plane* m_planes;
    float m_far;
    unsigned m_occluderCount;
    const Plane* m_occluders;
    float m_stats[GR_MODEL_CATEGORIES] = {};
    TArray<GrSubmodel*> m_groups[GR_SORTS];
};

}  // namespace

static void Run(benchmark::State& state, bool ours) {
    CBenchModels models;
    unsigned queued = 0;
    for (int i = 0; i < 4; ++i)
        queued = ours ? models.Queue() : models.Plain();
    uint64_t allocsBefore = BenchAllocCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(ours ? models.Queue() : models.Plain());
    uint64_t allocs = BenchAllocCount() - allocsBefore;
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_MODELS * (int64_t)sizeof(GrBound));
    state.counters["queued"] = queued;
    state.counters["allocs/frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}

static void BenchGrModelQueue(benchmark::State& state) {
    Run(state, true);
}
BENCHMARK(BenchGrModelQueue);

static void BenchGrModelPlainCull(benchmark::State& state) {
    Run(state, false);
}
BENCHMARK(BenchGrModelPlainCull);

static const bool s_ratio = (BenchAddRatio("BenchGrModelQueue", "BenchGrModelPlainCull"), true);
