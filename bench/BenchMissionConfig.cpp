// The server configuration's lookup by name, as the feature switches and the interface make it
// every time they ask, against a standard hash map of the same 200 names. A lookup allocates
// nothing.

#include "Client/Mission/Cli/MsCliConfig.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <stdint.h>
#include <stdio.h>
#include <string>
#include <unordered_map>
#include <vector>

constexpr unsigned BENCH_CONFIG_NAMES = 200;

static const std::vector<std::string>& BenchConfigNames() {
    static const std::vector<std::string> s_names = [] {
        std::vector<std::string> names;
        char name[64];
        for (unsigned i = 0; i < BENCH_CONFIG_NAMES; ++i) {
            snprintf(name, sizeof(name), "Feature switch %u", i);
            names.push_back(name);
        }
        return names;
    }();
    return s_names;
}

static void BenchMissionConfigGetBool(benchmark::State& state) {
    const std::vector<std::string>& names = BenchConfigNames();
    IMissionCliConfigClear();
    for (unsigned i = 0; i < BENCH_CONFIG_NAMES; ++i)
        IMissionCliConfigSetInt(names[i].c_str(), i & 1);
    uint64_t before = BenchAllocCount();
    unsigned found = 0;
    for (auto _ : state) {
        for (const std::string& name : names)
            found += MissionCliConfigGetBool(name.c_str(), 0);
    }
    uint64_t allocs = BenchAllocCount() - before;
    IMissionCliConfigClear();
    benchmark::DoNotOptimize(found);
    int64_t lookups = (int64_t)state.iterations() * BENCH_CONFIG_NAMES;
    state.SetItemsProcessed(lookups);
    state.counters["allocs/lookup"] = lookups ? (double)allocs / (double)lookups : 0;
    if (found != state.iterations() * (BENCH_CONFIG_NAMES / 2))
        state.SkipWithError("a lookup missed its name");
}

static void BenchMissionConfigStdMap(benchmark::State& state) {
    const std::vector<std::string>& names = BenchConfigNames();
    std::unordered_map<std::string, uint32_t> table;
    for (unsigned i = 0; i < BENCH_CONFIG_NAMES; ++i)
        table[names[i]] = i & 1;
    unsigned found = 0;
    for (auto _ : state) {
        for (const std::string& name : names) {
            auto it = table.find(name.c_str());
            found += it != table.end() && it->second != 0;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_CONFIG_NAMES);
}

BENCHMARK(BenchMissionConfigGetBool);
BENCHMARK(BenchMissionConfigStdMap);

static const bool s_missionConfigRatio =
    (BenchAddRatio("BenchMissionConfigGetBool", "BenchMissionConfigStdMap"), true);
