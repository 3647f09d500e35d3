// A steady frame of the environment's looks: the blend feeding the cloud shadows, the sky
// and the water (EnvUpdate with a water surface), then their models queued (EnvRender,
// MapWaterRender), against a bare loop making the same model calls those updates and renders
// end in; and the heap blocks such a frame asks for (none).

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/Environment/Env.h"
#include "Engine/Map/MapWater.h"
#include "Tests/Support/TestEnvChunk.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

uint32_t BenchLooksEntry(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

// A windowed device on an entry that accepts every command, a map whose global environment
// has a cloud layer, and its water.
struct Looks {
    PropContext* context;
    DdiEntry previous;
    HGrDevice device;
    MapParams params;
    MapWater* water;
    Environment* env;

    Looks() {
        context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(133000000000000000ull, 0);
        previous = IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, BenchLooksEntry);
        device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        GrDeviceSetMode(device, GR_MODE_WINDOWED);
        const uint32_t metrics[][2] = {{GR_METRIC_WIDTH, 1280}, {GR_METRIC_HEIGHT, 720}, {25, 0x10000000},
                                       {19, 0x07B3C1F1}};
        for (const auto& m : metrics)
            GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, m[0], m[1]);
        IGrTransformResetStacks();
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, 40000, 1.6f, GR_PERSPECTIVE_HORIZONTAL);
        GrTransformLookAt(GR_TRANSFORM_VIEW, {0, 0, -500}, {0, 1000, 0}, {0, 0, -1});
        MapParamsInit(&params, {6144, 6144});
        TestEnvChunk c = TestEnvChunkBasic();
        c.tables[0][0] = TestEnvCloud(255, 0, 1600, 0, 128, 0);
        std::string bytes = TestEnvChunkBytes(c);
        water = MapWaterCreate();
        env = EnvLoad(&params, (uint32_t)bytes.size(), bytes.data(), u"cloud.dds\0", nullptr, water);
    }
    ~Looks() {
        EnvDestroy(env);
        MapWaterDestroy(water);
        HandleClose(device);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, previous);
        IGrTransformResetStacks();
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(context);
    }
};

const Vec3 EYE = {0, 0, -500}, TARGET = {0, 1000, 0}, VIEW = {0, 1, 0};

void BenchEnvLooksFrame(benchmark::State& state) {
    Looks looks;
    TArray<HGrModel> models(16);
    auto frame = [&] {
        EnvUpdate(looks.env, looks.water, 1 / 60.f, TARGET, VIEW);
        models.Trim(0);
        EnvRender(looks.env, EYE, &models);
        MapWaterRender(looks.water, &models);
    };
    frame();
    uint64_t allocsBefore = BenchAllocCount();
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(models.Count());
    }
    uint64_t allocs = BenchAllocCount() - allocsBefore;
    state.counters["allocs/frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
    state.counters["models"] = (double)models.Count();
}

// The model calls of the frame above, made directly on the same models: the cloud layer's
// texture, colour and world transforms, the sky's scroll, the water's transforms and colour.
void BenchEnvLooksBare(benchmark::State& state) {
    Looks looks;
    TArray<HGrModel> models(16);
    EnvUpdate(looks.env, looks.water, 1 / 60.f, TARGET, VIEW);
    HGrModel cloud = looks.env->cloudShadows.models[0], sky = looks.env->sky.skyModel, water = looks.water->model;
    float t = 0;
    for (auto _ : state) {
        t += 1 / 60.f;
        models.Trim(0);
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, {2, 2, 0}, {t, t, 0});
        if (cloud) {
            GrModelSetTextureTransform(cloud, 0);
            GrModelSetSubmodelColor(cloud, 0, 0xFFFFFFFF);
        }
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, {t, 0, 0});
        GrModelSetTextureTransform(sky, 0);
        for (uint32_t i = 0; i < 3; ++i) {
            GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
            GrTransformTranslate(GR_TRANSFORM_TEXTURE, {t, t, 0});
            GrTransformScaleUniform(GR_TRANSFORM_TEXTURE, 0.00025f);
            GrTransformMultiplyInverseView(GR_TRANSFORM_TEXTURE);
            GrModelSetTextureTransform(water, i);
        }
        GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, {0, 0, -1600});
        if (cloud)
            GrModelSetTransform(cloud, 0);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, {0, 0, t});
        GrModelSetTransform(water, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        GrModelSetColor(water, 0x60808080);
        if (cloud)
            models.Add(cloud);
        models.Add(sky);
        models.Add(water);
        benchmark::DoNotOptimize(models.Count());
    }
}

} // namespace

BENCHMARK(BenchEnvLooksFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchEnvLooksBare)->Unit(benchmark::kMicrosecond);
static const bool s_envLooksRatio = (BenchAddRatio("BenchEnvLooksFrame", "BenchEnvLooksBare"), true);
