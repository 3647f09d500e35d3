// The tournament notice recomputed over 500 tournaments and 500 entries of the player's side,
// as it runs after every change of the list and after the party client's battle messages,
// against its budget of 100 us (a loop that spends exactly that). An update allocates nothing
// once its buffers are warm.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "bench/BenchClaim.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>

constexpr unsigned TOURN_BENCH_COUNT = 500;
constexpr double TOURN_BENCH_BUDGET_US = 100;
// What one update reads: a tournament's record pointer and its entry, counted alike for both
// runs so that the ratio is the budget over the update's time.
constexpr int64_t TOURN_BENCH_BYTES = TOURN_BENCH_COUNT * 16;

namespace {
struct TournScene {
    TournScene() {
        static const bool s_registered = (BenchClaim(PROP_SLOT_MISSION, MissionCliRegisterSlot),
                                           BenchClaim(PROP_SLOT_PARTY, PartyCliRegisterSlot), true);
        (void)s_registered;
        context = PropContextCreate(0);
        PropContextSet(context);
        // The context's own clock, as an event context has it.
        TimeSetRealTime(TimeSecondsToFileTime(800000000), 1000);
        IMissionCliGetContext()->mapId = 10;
        IMissionCliSetMapRegion(4);
        for (uint32_t id = 0; id < TOURN_BENCH_COUNT; ++id) {
            // Every third entry in a state the notice skips; start times spread so the best
            // tournament changes along the walk.
            uint32_t state = id % 3 ? 6 : 2;
            MsCliTournOnEntryAdd(id, 1, state, u"Side");
            const uint32_t fields[MISSION_TOURN_FIELDS] = {
                id, 1, 1000 + id, 100298, 0, 0, 0, 100000 - (id * 7919) % 90000, 0, 0, 8, 0, 3, 0, 0, 0, 0, 0, 0, 0,
                0,  0, 2};
            MsCliTournOnAdd(369, fields);
        }
    }
    ~TournScene() {
        MissionCliContextReset();
        IMissionCliSetMapRegion(UINT32_MAX);
        PartyCliReset();
        PropContextSet(nullptr);
        PropContextDestroy(context);
    }
    PropContext* context;
};
}  // namespace

static void BenchMissionCliTournUpdateStatus(benchmark::State& state) {
    TournScene scene;
    MissionCliTournUpdateStatus();
    uint64_t allocs = 0;
    double totalUs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        auto start = std::chrono::steady_clock::now();
        MissionCliTournUpdateStatus();
        totalUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        allocs += BenchAllocCount() - before;
    }
    const double meanUs = state.iterations() ? totalUs / (double)state.iterations() : 0;
    state.counters["allocs/update"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
    state.counters["mean us"] = meanUs;
    state.counters["within budget"] = meanUs <= TOURN_BENCH_BUDGET_US ? 1 : 0;
    if (!IMissionCliGetContext()->tourn.statusShown)
        state.SkipWithError("no tournament notice resulted");
    state.SetBytesProcessed((int64_t)state.iterations() * TOURN_BENCH_BYTES);
}

// The budget itself: an update that takes its 100 us.
static void BenchMissionTournBudget(benchmark::State& state) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        while (std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() <
               TOURN_BENCH_BUDGET_US) {
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * TOURN_BENCH_BYTES);
}

BENCHMARK(BenchMissionCliTournUpdateStatus);
BENCHMARK(BenchMissionTournBudget);

static const bool s_missionTournRatio =
    (BenchAddRatio("BenchMissionCliTournUpdateStatus", "BenchMissionTournBudget"), true);
