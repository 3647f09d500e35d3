#include "Engine/Map/Terrain/TerrainHeight.h"

#include "Tests/Support/TestMapFile.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

// The heights of a 1,024 x 1,024 terrain: decoding its coded stream against zlib inflating
// the same grid of floats deflated, the general-purpose route the coded stream replaces.
constexpr uint32_t BENCH_TERRAIN_SIDE = 1024;

struct BenchTerrainHeights {
    uint32_t dims[2] = {BENCH_TERRAIN_SIDE, BENCH_TERRAIN_SIDE};
    std::string code;
    std::vector<float> grid;
    std::vector<uint8_t> deflated;
};

static const BenchTerrainHeights& Heights() {
    static const BenchTerrainHeights s_heights = [] {
        BenchTerrainHeights h;
        TestTerrain t = TestTerrainRandom(1, BENCH_TERRAIN_SIDE, BENCH_TERRAIN_SIDE, 1, true);
        h.code = TestTerrainHeightCode(h.dims, t.heights);
        h.grid.assign(t.heights.begin(), t.heights.end());
        uLongf bytes = compressBound((uLong)(h.grid.size() * 4));
        h.deflated.resize(bytes);
        compress2(h.deflated.data(), &bytes, reinterpret_cast<const Bytef*>(h.grid.data()), (uLong)(h.grid.size() * 4),
                  Z_DEFAULT_COMPRESSION);
        h.deflated.resize(bytes);
        return h;
    }();
    return s_heights;
}

static void BenchTerrainHeightDecode(benchmark::State& state) {
    const BenchTerrainHeights& h = Heights();
    TArray<uint8_t> out;
    out.SetCapacity(4 * BENCH_TERRAIN_SIDE * BENCH_TERRAIN_SIDE);
    uint64_t allocs = 0;
    for (auto _ : state) {
        out.SetCount(0);
        const uint8_t* cursor = reinterpret_cast<const uint8_t*>(h.code.data());
        uint64_t before = BenchAllocCount();
        if (!HeightDecode(h.dims, &cursor, cursor + h.code.size(), &out))
            state.SkipWithError("the heights did not decode");
        allocs += BenchAllocCount() - before;
        benchmark::DoNotOptimize(out.Ptr());
        benchmark::ClobberMemory();
    }
    if (allocs)
        state.SkipWithError("the decode allocated");
    state.counters["stream_bytes"] = (double)h.code.size();
    state.SetBytesProcessed((int64_t)state.iterations() * 4 * BENCH_TERRAIN_SIDE * BENCH_TERRAIN_SIDE);
}

static void BenchTerrainHeightInflate(benchmark::State& state) {
    const BenchTerrainHeights& h = Heights();
    std::vector<float> out(h.grid.size());
    for (auto _ : state) {
        uLongf bytes = (uLongf)(out.size() * 4);
        if (uncompress(reinterpret_cast<Bytef*>(out.data()), &bytes, h.deflated.data(), (uLong)h.deflated.size()) !=
            Z_OK)
            state.SkipWithError("the grid did not inflate");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["stream_bytes"] = (double)h.deflated.size();
    state.SetBytesProcessed((int64_t)state.iterations() * 4 * BENCH_TERRAIN_SIDE * BENCH_TERRAIN_SIDE);
}

BENCHMARK(BenchTerrainHeightDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchTerrainHeightInflate)->Unit(benchmark::kMillisecond);
static const bool s_terrainHeightRatio = (BenchAddRatio("BenchTerrainHeightDecode", "BenchTerrainHeightInflate"), true);
