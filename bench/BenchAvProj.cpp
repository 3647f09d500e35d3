// One frame of 500 projectiles in flight over the default map, each trailing a streak: their
// moves, their models' animation and collection and the streaks' fades and new segments, timed
// as a share of a 16.7 ms frame. The flights are relaunched outside the timed frames; a
// steady frame (past the first ones of a flight, while the streaks' slots settle) must not
// allocate.

#include "Base/Rtl/Handle.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvProj.h"
#include "Client/AgentView/AvStreak.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapQuery.h"
#include "Tests/Support/TestModelFile.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchChar.h"
#include "bench/BenchMain.h"
#include "bench/BenchModelFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr unsigned PROJECTILES = 500;
constexpr float FRAME = 1.0f / 60;
constexpr double FRAME_SECONDS = 1.0 / 60.0;
constexpr float FLIGHT = 4;
// Frames of a flight timed; the first ones grow the streaks' slots and are not counted for
// allocations.
constexpr unsigned FLIGHT_FRAMES = 200;
constexpr unsigned SETTLE_FRAMES = 30;
// A plain-coloured class: no texture file to read.
constexpr uint32_t STREAK_CLASS = 1;

std::string BoxModel() {
    TestModelGeometry boxes;
    boxes.layered = {TestModelPlainMaterial()};
    const float minPoint[3] = {-1, -1, -2}, maxPoint[3] = {1, 1, 0};
    boxes.geosets.push_back(TestModelBox(minPoint, maxPoint, 0));
    TestModelSkeleton skeleton;
    return TestModelExpanded(&boxes, &skeleton);
}

void Launch(const char16_t* file) {
    for (unsigned i = 0; i < PROJECTILES; ++i) {
        float x = -2000 + (float)(i % 25) * 160, y = -2000 + (float)(i / 25) * 200;
        if (AvProjectile* proj = AvProjLaunch(file, {x, y, 0}, {x + 900, y + 300, 0}, FLIGHT, 0))
            AvProjSetStreak(proj, STREAK_CLASS);
    }
}

void BenchAvProjStreakFrame(benchmark::State& state) {
    BenchCharRegister();
    CBenchModelFixture fixture(BoxModel());
    MapCreate(u"Missing.map", 0, nullptr, nullptr);
    float rect[4];
    MapGetRect(rect);
    AgentSetWorldDims(rect);
    AvInit();
    TArray<HGrModel> models;
    double seconds = 0;
    uint64_t allocs = 0, steadyFrames = 0;
    unsigned modelsSeen = 0;
    unsigned frame = FLIGHT_FRAMES;
    for (auto _ : state) {
        if (frame == FLIGHT_FRAMES) {
            state.PauseTiming();
            AvProjShutdown();
            AvStreakShutdown();
            Launch(fixture.Path());
            frame = 0;
            state.ResumeTiming();
        }
        const uint64_t before = BenchAllocCount();
        const auto start = std::chrono::steady_clock::now();
        AvProjUpdateAll(FRAME, &models);
        AvStreakUpdateAll(FRAME, &models);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The drawing lets the frame's handles go.
        modelsSeen = models.Count();
        for (unsigned i = 0; i < models.Count(); ++i)
            HandleClose(models[i]);
        models.Trim(0);
        if (frame >= SETTLE_FRAMES) {
            allocs += BenchAllocCount() - before;
            ++steadyFrames;
        }
        ++frame;
    }
    const double frames = state.iterations() ? (double)state.iterations() : 1;
    state.counters["frame_share_%"] = 100.0 * seconds / frames / FRAME_SECONDS;
    state.counters["allocs/steady_frame"] = steadyFrames ? (double)allocs / (double)steadyFrames : 0;
    state.counters["models/frame"] = (double)modelsSeen;
    state.SetItemsProcessed((int64_t)state.iterations() * PROJECTILES);
    AvShutdown();
    AgentDestroyAll(true);
    MapDestroy();
    if (allocs)
        state.SkipWithError("a steady frame allocated");
}

}  // namespace

BENCHMARK(BenchAvProjStreakFrame)->Unit(benchmark::kMicrosecond);
