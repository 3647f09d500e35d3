#include "Base/Rtl/Crc.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>
#include <zlib.h>

constexpr size_t BENCH_CRC_BYTES = 64 << 20;

// One buffer for both, filled once.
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

static void BenchCrcCompute(benchmark::State& state) {
    const std::vector<uint8_t>& data = CrcData();
    if (CrcCompute(0, data.data(), data.size()) != (uint32_t)crc32(0, data.data(), (uInt)data.size()))
        state.SkipWithError("CrcCompute disagrees with zlib");
    for (auto _ : state) {
        uint32_t crc = CrcCompute(0, data.data(), data.size());
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());
}

static void BenchZlibCrc32(benchmark::State& state) {
    const std::vector<uint8_t>& data = CrcData();
    for (auto _ : state) {
        uLong crc = crc32(0, data.data(), (uInt)data.size());
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());
}

BENCHMARK(BenchCrcCompute)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchZlibCrc32)->Unit(benchmark::kMillisecond);

static const bool s_crcRatio = (BenchAddRatio("BenchCrcCompute", "BenchZlibCrc32"), true);
