// The item table's lookup by server-chosen 32-bit id: 1,000,000 lookups among 100,000 items
// against std::unordered_map over the same ids, with the heap allocations per lookup counted.

#include "Client/Item/Cli/ItCliContext.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

constexpr size_t BENCH_ITEMS = 100000;
constexpr size_t BENCH_LOOKUPS = 1000000;

struct BenchItemIds {
    std::vector<uint32_t> ids;
    std::vector<uint32_t> lookups;
    std::vector<ItemClient::CItem> items;
};

static const BenchItemIds& Ids() {
    static BenchItemIds s_ids = [] {
        BenchItemIds set;
        std::mt19937 random(118);
        std::unordered_set<uint32_t> seen;
        while (set.ids.size() < BENCH_ITEMS) {
            uint32_t id = random();
            if (id && seen.insert(id).second)
                set.ids.push_back(id);
        }
        set.items.resize(BENCH_ITEMS);
        for (size_t i = 0; i < BENCH_ITEMS; ++i)
            set.items[i].itemId = set.ids[i];
        for (size_t i = 0; i < BENCH_LOOKUPS; ++i)
            set.lookups.push_back(set.ids[random() % BENCH_ITEMS]);
        return set;
    }();
    return s_ids;
}

static void SetProcessed(benchmark::State& state, size_t lookups) {
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)lookups);
}

static void BenchItemTableFind(benchmark::State& state) {
    const BenchItemIds& set = Ids();
    ItemClient::CItemTable table;
    for (size_t i = 0; i < BENCH_ITEMS; ++i)
        table.Add(set.ids[i], const_cast<ItemClient::CItem*>(&set.items[i]));
    uint64_t allocs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        uint64_t sum = 0;
        for (uint32_t id : set.lookups)
            sum += table.Get(id)->itemId;
        allocs += BenchAllocCount() - before;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["allocs/lookup"] = (double)allocs / ((double)state.iterations() * BENCH_LOOKUPS);
    SetProcessed(state, BENCH_LOOKUPS);
}

static void BenchItemUnorderedMapFind(benchmark::State& state) {
    const BenchItemIds& set = Ids();
    std::unordered_map<uint32_t, const ItemClient::CItem*> map;
    for (size_t i = 0; i < BENCH_ITEMS; ++i)
        map.emplace(set.ids[i], &set.items[i]);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint32_t id : set.lookups)
            sum += map.find(id)->second->itemId;
        benchmark::DoNotOptimize(sum);
    }
    SetProcessed(state, BENCH_LOOKUPS);
}

BENCHMARK(BenchItemTableFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchItemUnorderedMapFind)->Unit(benchmark::kMillisecond);

static const bool s_itemRatios = (BenchAddRatio("BenchItemTableFind", "BenchItemUnorderedMapFind"), true);
