// One frame of 100 characters walking over the default map's sloped ground, two steps a
// second each, with their footprints cut and added and the nine cells around the camera
// collected, timed as a share of a 16.7 ms frame. The walkers' rings are filled before the
// timed frames, so every timed frame overwrites old prints: a steady frame must not allocate.

#include "Base/Rtl/Handle.h"
#include "Client/AgentView/AvFootprint.h"
#include "Client/AgentView/AvManager.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Tests/Support/TestModelFile.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"
#include "bench/BenchModelFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <math.h>

namespace {

constexpr unsigned WALKERS = 100;
constexpr float FRAME = 1.0f / 60;
constexpr double FRAME_SECONDS = 1.0 / 60.0;
constexpr float STEP_SECONDS = 0.5f;
constexpr float SPEED = 120;
constexpr unsigned WARM_FRAMES = 1200;

struct Walker {
    float x, y;
    float dx, dy;
    float clock;
    unsigned foot;
};

std::string BoxModel() {
    TestModelGeometry boxes;
    boxes.layered = {TestModelPlainMaterial()};
    const float minPoint[3] = {-1, -1, -1}, maxPoint[3] = {1, 1, 1};
    boxes.geosets.push_back(TestModelBox(minPoint, maxPoint, 0));
    TestModelSkeleton skeleton;
    return TestModelExpanded(&boxes, &skeleton);
}

// Walkers on a ring round the origin, heading out at many angles; one leaving the map's
// middle comes back in on the other side.
void Place(Walker* walkers) {
    for (unsigned i = 0; i < WALKERS; ++i) {
        float angle = 6.2831853f * (float)i / WALKERS;
        float radius = 300 + 20 * (float)(i % 37);
        walkers[i] = {radius * cosf(angle), radius * sinf(angle), cosf(angle * 3 + 1), sinf(angle * 3 + 1),
                      STEP_SECONDS * (float)i / WALKERS, i & 1};
    }
}

void Frame(Walker* walkers) {
    for (unsigned i = 0; i < WALKERS; ++i) {
        Walker& w = walkers[i];
        w.x += w.dx * SPEED * FRAME;
        w.y += w.dy * SPEED * FRAME;
        if (fabsf(w.x) > 2800)
            w.x = -copysignf(2790, w.x);
        if (fabsf(w.y) > 2800)
            w.y = -copysignf(2790, w.y);
        w.clock += FRAME;
        if (w.clock < STEP_SECONDS)
            continue;
        w.clock -= STEP_SECONDS;
        w.foot ^= 1;
        float side = w.foot ? 4.0f : -4.0f;
        Vec3 foot = {w.x - w.dy * side, w.y + w.dx * side, 0};
        foot.z = MapGetAltitude(PathPosition{{foot.x, foot.y}, 0, nullptr}, 0);
        AvFootprintAdd(PathPosition{{w.x, w.y}, 0, nullptr}, foot, {w.dx, w.dy}, 1, 2 + w.foot);
    }
}

void Collect(TArray<HGrModel>* models, unsigned* seen) {
    AvFootprintCollect(models);
    *seen = models->Count();
    for (unsigned i = 0; i < models->Count(); ++i)
        HandleClose((*models)[i]);
    models->Trim(0);
}

void BenchAvFootprintWalkFrame(benchmark::State& state) {
    CBenchModelFixture fixture(BoxModel());
    MapCreate(u"Missing.map", 0, nullptr, nullptr);
    // A sloped ground: every terrain triangle its own plane.
    Terrain* t = MapGetCurrent()->terrain;
    for (uint32_t y = 0; y <= t->dims[1]; ++y)
        for (uint32_t x = 0; x <= t->dims[0]; ++x)
            SampleGridAt(t->mapMgr.heights, x, y) = -100.0f + 2.0f * (float)x + (float)((x * 7 + y * 3) % 5);
    AvFootprintInit();
    AvManagerSetCamera({0, 0, -800}, {0, 100, 0});
    Walker walkers[WALKERS];
    Place(walkers);
    TArray<HGrModel> models;
    unsigned seen = 0;
    for (unsigned f = 0; f < WARM_FRAMES; ++f) {
        Frame(walkers);
        Collect(&models, &seen);
    }
    double seconds = 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        const uint64_t before = BenchAllocCount();
        const auto start = std::chrono::steady_clock::now();
        Frame(walkers);
        AvFootprintCollect(&models);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seen = models.Count();
        for (unsigned i = 0; i < models.Count(); ++i)
            HandleClose(models[i]);
        models.Trim(0);
        allocs += BenchAllocCount() - before;
    }
    const double frames = state.iterations() ? (double)state.iterations() : 1;
    state.counters["frame_share_%"] = 100.0 * seconds / frames / FRAME_SECONDS;
    state.counters["allocs/frame"] = (double)allocs / frames;
    state.counters["chunks_drawn"] = (double)seen;
    state.counters["chunks"] = (double)IAvFootprintGetChunkCount();
    state.SetItemsProcessed((int64_t)state.iterations() * WALKERS);
    AvFootprintShutdown();
    MapDestroy();
    if (allocs)
        state.SkipWithError("a steady frame allocated");
}

}  // namespace

BENCHMARK(BenchAvFootprintWalkFrame)->Unit(benchmark::kMicrosecond);
