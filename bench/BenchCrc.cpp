#include "Base/Rtl/Crc.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>
#include <zlib.h>

constexpr size_t BENCH_CRC_BYTES = 64 << 20;
// One archive read: its bytes are in the caches, just read, as they are here.
constexpr size_t BENCH_CRC_SMALL_BYTES = 4096;

// One buffer for all, filled once.
static const std::vector<uint8_t>& CrcData() {
    static const std::vector<uint8_t> s_data = [] {
        std::vector<uint8_t> data(BENCH_CRC_BYTES);
        std::mt19937_64 random(1);
        for (size_t i = 0; i < data.size(); i += 8) {
            uint64_t word = random();
            for (int k = 0; k < 8; ++k)
                data[i + k] = (uint8_t)(word >> (8 * k));
        }
        return data;
    }();
    return s_data;
}

// Each row runs one path, then gives the rest of the program the fastest back.
static void BenchCrcCompute(benchmark::State& state, unsigned path, size_t bytes) {
    const std::vector<uint8_t>& data = CrcData();
    if (path > CrcGetSupported()) {
        state.SkipWithError("the processor lacks this path");
        return;
    }
    CrcSetPath(path);
    if (CrcCompute(0, data.data(), bytes) != (uint32_t)crc32(0, data.data(), (uInt)bytes))
        state.SkipWithError("CrcCompute disagrees with zlib");
    for (auto _ : state) {
        uint32_t crc = CrcCompute(0, data.data(), bytes);
        benchmark::DoNotOptimize(crc);
    }
    CrcSetPath(CRC_PATHS - 1);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}

static void BenchZlibCrc32(benchmark::State& state, size_t bytes) {
    const std::vector<uint8_t>& data = CrcData();
    for (auto _ : state) {
        uLong crc = crc32(0, data.data(), (uInt)bytes);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}

BENCHMARK_CAPTURE(BenchCrcCompute, table, CRC_PATH_TABLE, BENCH_CRC_BYTES)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchCrcCompute, clmul, CRC_PATH_CLMUL, BENCH_CRC_BYTES)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchCrcCompute, clmul_avx2, CRC_PATH_CLMUL_AVX2, BENCH_CRC_BYTES)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchZlibCrc32, whole, BENCH_CRC_BYTES)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchCrcCompute, table_4k, CRC_PATH_TABLE, BENCH_CRC_SMALL_BYTES);
BENCHMARK_CAPTURE(BenchCrcCompute, clmul_4k, CRC_PATH_CLMUL, BENCH_CRC_SMALL_BYTES);
BENCHMARK_CAPTURE(BenchCrcCompute, clmul_avx2_4k, CRC_PATH_CLMUL_AVX2, BENCH_CRC_SMALL_BYTES);
BENCHMARK_CAPTURE(BenchZlibCrc32, 4k, BENCH_CRC_SMALL_BYTES);

static const bool s_crcRatio = (BenchAddRatio("BenchCrcCompute/table", "BenchZlibCrc32/whole"),
                                BenchAddRatio("BenchCrcCompute/clmul", "BenchZlibCrc32/whole"),
                                BenchAddRatio("BenchCrcCompute/clmul_avx2", "BenchZlibCrc32/whole"),
                                BenchAddRatio("BenchCrcCompute/table_4k", "BenchZlibCrc32/4k"),
                                BenchAddRatio("BenchCrcCompute/clmul_4k", "BenchZlibCrc32/4k"),
                                BenchAddRatio("BenchCrcCompute/clmul_avx2_4k", "BenchZlibCrc32/4k"), true);
