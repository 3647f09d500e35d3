// The agent views' trigger tick with 10,000 triggers pending and 1,000 due each tick, every
// fired trigger making its successor ten ticks on as views do, against std::priority_queue
// doing the same pushes and pops on bare (time, id) pairs: the ratio is what the pooled
// records, the receiver call and the owner bookkeeping add. A steady tick allocates nothing.

#include "Client/AgentView/AvTrigger.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <queue>
#include <stdint.h>
#include <utility>
#include <vector>

constexpr uint32_t BENCH_TRIGGERS = 10000;
constexpr uint32_t BENCH_TRIGGERS_DUE = 1000;
// Binary fractions, so that every tick finds exactly its thousand due.
constexpr float BENCH_TRIGGER_TICK = 1.0f / 64;
constexpr float BENCH_TRIGGER_LEAD = BENCH_TRIGGER_TICK * (BENCH_TRIGGERS / BENCH_TRIGGERS_DUE);

static uint64_t s_triggerSum;

static void Refire(IAgentView::CTrigger* trigger) {
    s_triggerSum += trigger->param1;
    AvTriggerCreateWithCallback(trigger->type, BENCH_TRIGGER_LEAD, trigger->param1, 0, Refire);
}

static void BenchAvTriggerTick(benchmark::State& state) {
    AvTriggerResetClock();
    for (uint32_t i = 0; i < BENCH_TRIGGERS; ++i)
        AvTriggerCreateWithCallback(1, BENCH_TRIGGER_TICK * (float)(1 + i / BENCH_TRIGGERS_DUE), i, 0, Refire);
    // The first pass over every slot sizes the pool and the queue.
    for (uint32_t i = 0; i < BENCH_TRIGGERS / BENCH_TRIGGERS_DUE; ++i)
        AvTriggerTick(BENCH_TRIGGER_TICK);
    uint64_t allocs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        AvTriggerTick(BENCH_TRIGGER_TICK);
        allocs += BenchAllocCount() - before;
    }
    benchmark::DoNotOptimize(s_triggerSum);
    AvTriggerShutdown();
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_TRIGGERS_DUE);
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_TRIGGERS_DUE);
    state.counters["allocs/tick"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}

static void BenchStdPriorityQueueTick(benchmark::State& state) {
    typedef std::pair<double, uint32_t> Entry;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    double clock = 0;
    for (uint32_t i = 0; i < BENCH_TRIGGERS; ++i)
        queue.push({BENCH_TRIGGER_TICK * (float)(1 + i / BENCH_TRIGGERS_DUE), i});
    uint64_t sum = 0;
    for (auto _ : state) {
        clock += BENCH_TRIGGER_TICK;
        while (!queue.empty() && queue.top().first <= clock) {
            uint32_t id = queue.top().second;
            queue.pop();
            sum += id;
            queue.push({clock + BENCH_TRIGGER_LEAD, id});
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_TRIGGERS_DUE);
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_TRIGGERS_DUE);
}

BENCHMARK(BenchAvTriggerTick);
BENCHMARK(BenchStdPriorityQueueTick);

static const bool s_triggerRatio = (BenchAddRatio("BenchAvTriggerTick", "BenchStdPriorityQueueTick"), true);
