#include "Engine/Map/Locations/Locations.h"

#include "Tests/Support/TestMapFile.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// 100,000 locations in two lists (a list holds at most 65,535): the bloat against copying the
// bytes it writes, the least work that writes them.
constexpr unsigned BENCH_LOC_ENTRIES = 100000;

static const std::string& StrippedLocations() {
    static const std::string s_chunk = [] {
        std::vector<TestMapLocation> half(BENCH_LOC_ENTRIES / 2);
        for (unsigned i = 0; i < half.size(); ++i)
            half[i] = {(float)i, (float)(i * 3), (uint8_t)i, (uint16_t)(i * 7)};
        return TestMapLocationsStripped({{0, half}, {1, half}});
    }();
    return s_chunk;
}

static size_t BloatedBytes() {
    TArray<uint8_t> dst;
    const std::string& src = StrippedLocations();
    LocBloat((uint32_t)src.size(), src.data(), &dst);
    return dst.Count();
}

static void BenchLocBloat(benchmark::State& state) {
    const std::string& src = StrippedLocations();
    TArray<uint8_t> dst;
    dst.SetCapacity((unsigned)BloatedBytes());
    for (auto _ : state) {
        dst.SetCount(0);
        if (!LocBloat((uint32_t)src.size(), src.data(), &dst))
            state.SkipWithError("the locations did not bloat");
        benchmark::DoNotOptimize(dst.Ptr());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 2 * (int64_t)dst.Count());
}

// Both count the written bytes twice, as read and written, the way the memcpy bound does.
static void BenchLocMemcpy(benchmark::State& state) {
    BenchRunMemcpy(state, 2 * BloatedBytes());
}

BENCHMARK(BenchLocBloat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchLocMemcpy)->Unit(benchmark::kMicrosecond);
static const bool s_locRatio = (BenchAddRatio("BenchLocBloat", "BenchLocMemcpy"), true);
