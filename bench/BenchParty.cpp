// Team lookups in an 8-player party with heroes and minions: 10,000 PartyCliFindMemberByAgent
// calls between changes of the party (each change makes the next lookup re-index), against
// the same lookups in a std::map rebuilt at each change. Lookups once re-indexed allocate
// nothing.

#include "Base/Rtl/Prop.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "bench/BenchClaim.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <map>

constexpr unsigned PARTY_BENCH_LOOKUPS = 10000;
constexpr uint32_t PARTY_BENCH_ID = 3;

namespace {
struct PartyScene {
    PartyScene() {
        static const bool s_registered = (BenchClaim(PROP_SLOT_MISSION, MissionCliRegisterSlot),
                                           BenchClaim(PROP_SLOT_PARTY, PartyCliRegisterSlot), true);
        (void)s_registered;
        context = PropContextCreate(0);
        PropContextSet(context);
        PartyCliParty* party = IPartyCliGetOrCreate(PARTY_BENCH_ID);
        for (uint32_t player = 1; player <= 8; ++player) {
            party->players.push_back({player, 0, 0});
            for (uint32_t hero = 0; hero < 3; ++hero)
                party->heroes.push_back({1000 + player * 10 + hero, player, hero + 1, {0, 0}, 0});
        }
        for (uint32_t minion = 0; minion < 16; ++minion)
            PartyCliAddMinion(PARTY_BENCH_ID, 5000 + minion);
        for (uint32_t player = 1; player <= 8; ++player)
            for (uint32_t hero = 0; hero < 3; ++hero)
                agents.push_back(1000 + player * 10 + hero);
        for (uint32_t minion = 0; minion < 16; ++minion)
            agents.push_back(5000 + minion);
    }
    ~PartyScene() {
        PartyCliReset();
        PropContextSet(nullptr);
        PropContextDestroy(context);
    }
    PropContext* context;
    std::vector<uint32_t> agents;
};
}  // namespace

static void BenchPartyFindMemberByAgent(benchmark::State& state) {
    PartyScene scene;
    uint64_t allocs = 0, lookups = 0;
    uint32_t change = 0;
    for (auto _ : state) {
        // A change: a minion leaves and comes back, so the party must re-index.
        PartyCliRemoveMinion(PARTY_BENCH_ID, 5000 + change % 16);
        PartyCliAddMinion(PARTY_BENCH_ID, 5000 + change % 16);
        ++change;
        PartyCliFindMemberByAgent(PARTY_BENCH_ID, scene.agents[0]);
        uint64_t before = BenchAllocCount();
        for (unsigned i = 0; i < PARTY_BENCH_LOOKUPS; ++i)
            benchmark::DoNotOptimize(PartyCliFindMemberByAgent(PARTY_BENCH_ID, scene.agents[i % scene.agents.size()]));
        allocs += BenchAllocCount() - before;
        lookups += PARTY_BENCH_LOOKUPS;
    }
    state.counters["allocs/lookup"] = (double)allocs / (double)lookups;
    state.SetItemsProcessed((int64_t)lookups);
    state.SetBytesProcessed((int64_t)lookups * 4);
}

static void BenchPartyStdMapLookup(benchmark::State& state) {
    PartyScene scene;
    uint64_t lookups = 0;
    uint32_t change = 0;
    for (auto _ : state) {
        std::map<uint32_t, uint32_t> byAgent;
        for (size_t i = 0; i < scene.agents.size(); ++i)
            byAgent[scene.agents[i]] = (uint32_t)i;
        ++change;
        for (unsigned i = 0; i < PARTY_BENCH_LOOKUPS; ++i) {
            auto it = byAgent.find(scene.agents[i % scene.agents.size()]);
            benchmark::DoNotOptimize(it);
        }
        lookups += PARTY_BENCH_LOOKUPS;
    }
    state.SetItemsProcessed((int64_t)lookups);
    state.SetBytesProcessed((int64_t)lookups * 4);
}

BENCHMARK(BenchPartyFindMemberByAgent);
BENCHMARK(BenchPartyStdMapLookup);

static const bool s_partyRatios = [] {
    BenchAddRatio("BenchPartyFindMemberByAgent", "BenchPartyStdMapLookup");
    return true;
}();
