// The agent views' per-frame read of every agent's three pools (health, energy and the third)
// through the character client, 1,000 agents whose pools run at server-given rates, against a
// plain loop that interpolates the same 3,000 values from bare floats: the ratio is what the
// pool records' lookup and clamping add. A steady frame allocates nothing.

#include "Base/Rtl/Prop.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/CharCliPools.h"
#include "Engine/Agent/AgApi.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchChar.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <stdint.h>
#include <string.h>
#include <vector>

constexpr uint32_t BENCH_POOL_AGENTS = 1000;
constexpr uint32_t BENCH_POOL_FRAME_MS = 16;

static uint32_t Bits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

static void BenchCharPools(benchmark::State& state) {
    BenchCharRegister();
    PropContext* previous = PropContextGet();
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    // What the server sends each agent: maxima, fractions and rates.
    for (uint32_t agent = 1; agent <= BENCH_POOL_AGENTS; ++agent) {
        CharCliOnAgentAction(41, agent, 0, 400 + agent % 200);
        CharCliOnAgentAction(42, agent, 0, 100);
        CharCliOnAgentValueAction(33, agent, 0, Bits(0.25f));
        CharCliOnAgentValueAction(43, agent, 0, Bits(0.01f * (float)(agent % 7)));
        CharCliOnAgentVitals(agent, Bits(0.5f), Bits(-0.02f));
        CharCliOnAgentValueAction(44, agent, 0, Bits(0.05f));
    }
    uint64_t allocs = 0;
    float sum = 0;
    for (auto _ : state) {
        IAgentTimeSet(AgentGetTime() + BENCH_POOL_FRAME_MS);
        uint64_t before = BenchAllocCount();
        for (uint32_t agent = 1; agent <= BENCH_POOL_AGENTS; ++agent)
            for (unsigned pool = 0; pool < 3; ++pool)
                sum += CharCliPoolsGetValue(agent, pool);
        allocs += BenchAllocCount() - before;
        benchmark::DoNotOptimize(sum);
    }
    PropContextSet(previous);
    PropContextDestroy(context);
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_POOL_AGENTS * 3);
    state.counters["allocs/frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}

struct BenchBarePool {
    float value, range, rate;
    uint32_t time;
};

static void BenchBarePools(benchmark::State& state) {
    std::vector<BenchBarePool> pools(BENCH_POOL_AGENTS * 3);
    for (size_t i = 0; i < pools.size(); ++i)
        pools[i] = {100.0f + (float)(i % 50), 500.0f, 0.01f * (float)(i % 7), 0};
    uint32_t now = 0;
    float sum = 0;
    for (auto _ : state) {
        now += BENCH_POOL_FRAME_MS;
        for (const BenchBarePool& pool : pools) {
            float v = pool.value + pool.rate * ((float)(now - pool.time) * 0.001f);
            sum += v > pool.range ? pool.range : v < 0 ? 0 : v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_POOL_AGENTS * 3);
}

BENCHMARK(BenchCharPools);
BENCHMARK(BenchBarePools);

static const bool s_poolsRatio = (BenchAddRatio("BenchCharPools", "BenchBarePools"), true);
