// A cut-scene's frame: CinematicCliUpdate on a script whose track holds an angle, a
// field-of-view and a look-at keyframe list, interpolating all three, with 200 events pending,
// against the game view's budget of 50 us a frame (a run that spins that long, so the ratio
// is the share of the budget a frame takes). A steady frame allocates nothing.

#include "Base/Rtl/Prop.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Cinematic/Cli/CiCliScript.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Tests/Support/TestCineScript.h"
#include "bench/BenchClaim.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>

constexpr unsigned CINE_BENCH_KEYFRAMES = 200;  // per list, one a second
constexpr unsigned CINE_BENCH_EVENTS = 200;
constexpr double CINE_BENCH_BUDGET_US = 50;
constexpr float CINE_BENCH_FRAME = 1.0f / 60.0f;

namespace {
struct CineScene {
    CineScene() {
        static const bool s_registered = (BenchClaim(PROP_SLOT_MISSION, MissionCliRegisterSlot),
                                           BenchClaim(PROP_SLOT_CINEMATIC, CinematicCliRegisterSlot), true);
        (void)s_registered;
        context = PropContextCreate(0);
        PropContextSet(context);
        TestCineScript bytes;
        bytes.Point(1, 0, 0, 0).Point(2, 500, 500, 50);
        for (unsigned i = 0; i < CINE_BENCH_KEYFRAMES; ++i) {
            bytes.Angle(1, i * 1000, 300 + i % 7 * 20, (int)(i * 37 % 360) - 180, 20, 0x09);
            bytes.Fov(1, i * 1000, 40 + (int)(i % 5) * 10, 1);
            bytes.LookAtPoint(1, i * 1000, 1 + i % 2, 1);
        }
        // Events due after the keyframes: they stay pending for the whole run.
        for (unsigned i = 0; i < CINE_BENCH_EVENTS; ++i)
            bytes.Statement(1, 1, (CINE_BENCH_KEYFRAMES + 10) * 1000 + i).U32(i);
        data = bytes;
        Restart();
    }
    ~CineScene() {
        CinematicCliReset();
        PropContextSet(nullptr);
        PropContextDestroy(context);
    }
    void Restart() {
        CinematicCliContext* cinematic = ICinematicCliGetContext();
        delete cinematic->script;
        cinematic->script = new CinematicScript(data.Data(), data.Size());
        cinematic->script->Start();
        cinematic->script->StartTrack(1);
    }
    bool NearEnd() const {
        return ICinematicCliGetContext()->script->Clock() > (float)(CINE_BENCH_KEYFRAMES - 2);
    }

    PropContext* context;
    TestCineScript data;
};
}  // namespace

static void BenchCinematicCliUpdate(benchmark::State& state) {
    CineScene scene;
    uint64_t allocs = 0;
    double totalUs = 0;
    float position[3], lookAt[3], fov;
    uint32_t flags;
    for (auto _ : state) {
        if (scene.NearEnd()) {
            state.PauseTiming();
            scene.Restart();
            state.ResumeTiming();
        }
        uint64_t before = BenchAllocCount();
        auto start = std::chrono::steady_clock::now();
        CinematicCliUpdate(CINE_BENCH_FRAME, position, lookAt, &fov, &flags);
        totalUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        allocs += BenchAllocCount() - before;
        benchmark::DoNotOptimize(position[0]);
    }
    const double meanUs = totalUs / (double)state.iterations();
    state.counters["allocs/frame"] = (double)allocs / (double)state.iterations();
    state.counters["mean us"] = meanUs;
    state.counters["within budget"] = meanUs <= CINE_BENCH_BUDGET_US ? 1 : 0;
    state.counters["pending"] = (double)ICinematicCliGetContext()->script->PendingEventCount();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)sizeof(float) * 7);
}

// The budget itself: a frame that takes its 50 us.
static void BenchCinematicFrameBudget(benchmark::State& state) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        while (std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() <
               CINE_BENCH_BUDGET_US) {
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)sizeof(float) * 7);
}

BENCHMARK(BenchCinematicCliUpdate);
BENCHMARK(BenchCinematicFrameBudget);

static const bool s_cinematicRatios = [] {
    BenchAddRatio("BenchCinematicCliUpdate", "BenchCinematicFrameBudget");
    return true;
}();
