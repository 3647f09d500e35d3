// The visibility grid's sweep of a 400 x 400 window of hilly heights against the textbook
// viewshed it replaces: a ray marched from the eye to every block, keeping the steepest
// slope seen so far. And a steady frame of the default map (MapUpdate and MapRender), with
// the heap allocations per frame (there should be none).

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapVis.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <memory>

namespace {

constexpr int BENCH_EYE_X = 200, BENCH_EYE_Y = 200;

// Rolling hills (z grows downward) of blocks, the outer ring at -inf as the grid keeps it.
struct BenchWindow {
    std::unique_ptr<MapVisHeightRow[]> heights{new MapVisHeightRow[MAP_CY]};
    std::unique_ptr<MapVisBitRow[]> seen{new MapVisBitRow[MAP_CY]}, water{new MapVisBitRow[MAP_CY]};
    std::unique_ptr<float[]> ground{new float[MAP_CX * MAP_CY]};
    std::unique_ptr<uint8_t[]> visible{new uint8_t[MAP_CX * MAP_CY]};
    float highest = INFINITY;
    float eye = 0;  // 300 above the ground under it

    BenchWindow() {
        for (int y = 0; y < MAP_CY; ++y)
            for (int x = 0; x < MAP_VIS_HEIGHT_COLS; ++x) {
                float h = -(400 * sinf(x * 0.07f) * cosf(y * 0.05f) + 250 * sinf((x + y) * 0.021f) + 650);
                bool ring = !x || !y || x >= MAP_CX - 1 || y == MAP_CY - 1;
                heights[y][x] = ring ? MapVisHeight{-INFINITY, -INFINITY} : MapVisHeight{h - 240, h};
                if (!ring && h - 240 < highest)
                    highest = h - 240;
                if (x < MAP_CX)
                    ground[y * MAP_CX + x] = h;
            }
        eye = ground[BENCH_EYE_Y * MAP_CX + BENCH_EYE_X] - 300;
    }
};

BenchWindow& Window() {
    static BenchWindow s_window;
    return s_window;
}

// The textbook viewshed: for every block a ray from the eye in equal steps of one block along
// its major axis; the block is seen when it rises at least to the steepest slope before it.
unsigned RayMarchViewshed(BenchWindow& w) {
    unsigned seen = 0;
    for (int ty = 1; ty < MAP_CY - 1; ++ty)
        for (int tx = 1; tx < MAP_CX - 1; ++tx) {
            int dx = tx - BENCH_EYE_X, dy = ty - BENCH_EYE_Y;
            int n = abs(dx) > abs(dy) ? abs(dx) : abs(dy);
            bool visible = true;
            if (n) {
                float best = -INFINITY;  // the steepest slope so far: altitude gained over the eye per step
                float sx = (float)dx / (float)n, sy = (float)dy / (float)n;
                for (int s = 1; s < n; ++s) {
                    int x = BENCH_EYE_X + (int)lroundf(sx * (float)s), y = BENCH_EYE_Y + (int)lroundf(sy * (float)s);
                    float slope = (w.eye - w.ground[y * MAP_CX + x]) / (float)s;
                    best = slope > best ? slope : best;
                }
                visible = (w.eye - w.ground[ty * MAP_CX + tx] + 240) / (float)n >= best;  // its top, raised as the sweep raises it
            }
            w.visible[ty * MAP_CX + tx] = visible;
            seen += visible;
        }
    return seen;
}

void BenchMapVisSweep(benchmark::State& state) {
    BenchWindow& w = Window();
    for (auto _ : state) {
        MapVisSweep(w.heights.get(), BENCH_EYE_X, BENCH_EYE_Y, w.eye, w.highest, FLT_MAX, w.seen.get(),
                    w.water.get());
        benchmark::ClobberMemory();
    }
    unsigned seen = 0;
    for (int y = 0; y < MAP_CY; ++y)
        for (int i = 0; i < MAP_CX_DWORDS; ++i)
            seen += (unsigned)__builtin_popcount(w.seen[y][i]);
    state.counters["seen"] = seen;
}

void BenchMapVisRayMarch(benchmark::State& state) {
    BenchWindow& w = Window();
    unsigned seen = 0;
    for (auto _ : state) {
        seen = RayMarchViewshed(w);
        benchmark::ClobberMemory();
    }
    state.counters["seen"] = seen;
}

uint32_t BenchMapEntry(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

// The default map on a device that accepts every command, viewed from above the origin.
void BenchMapFrame(benchmark::State& state) {
    PropContext* context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
    PropContextSet(context);
    TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
    TimeSetRealTime(133000000000000000ull, 0);
    DdiEntry previous = IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, BenchMapEntry);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    IGrTransformResetStacks();
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-1000, -1000, 1000, 1000}, 20000);
    MapCreate(u"Missing.map", 0, nullptr, nullptr);
    const Vec3 eye = {0, -1500, -1500}, target = {0, 0, 0}, up = {0, 0, -1};
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, up);
    TArray<HGrModel> models(64);
    Vec3 direction;
    int clear = 0;
    uint32_t color = 0;
    auto frame = [&] {
        MapUpdate(1 / 60.f, eye, target, up, &direction);
        MapRenderReflection(1 / 60.f, 0, nullptr);
        models.Trim(0);
        MapRender(1 / 60.f, &models, nullptr, &clear, &color);
    };
    frame();
    uint64_t allocsBefore = BenchAllocCount();
    for (auto _ : state)
        frame();
    uint64_t allocs = BenchAllocCount() - allocsBefore;
    state.counters["allocs/frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
    MapDestroy();
    HandleClose(device);
    IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, previous);
    IGrTransformResetStacks();
    TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

}  // namespace

BENCHMARK(BenchMapVisSweep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchMapVisRayMarch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchMapFrame)->Unit(benchmark::kMicrosecond);
static const bool s_mapVisRatio = (BenchAddRatio("BenchMapVisSweep", "BenchMapVisRayMarch"), true);
