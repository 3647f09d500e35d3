// A manifest of 100,000 file ids decoded from its deltas, against a loop that reads the same
// count of 32-bit words: the decoder's cost over the plainest read of as many ids. Once the
// id list has grown, a decode allocates nothing.

#include "Client/Mission/Cli/MsCliMan.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <stdint.h>
#include <string.h>
#include <vector>

constexpr unsigned BENCH_MANIFEST_IDS = 100000;

// Mostly one-byte deltas, with the two wider forms mixed in as real manifests have them.
static const std::vector<uint8_t>& BenchManifestData() {
    static const std::vector<uint8_t> s_data = [] {
        std::vector<uint8_t> data = {(uint8_t)BENCH_MANIFEST_IDS, (uint8_t)(BENCH_MANIFEST_IDS >> 8), 0x10, 0, 0, 0};
        for (unsigned i = 1; i < BENCH_MANIFEST_IDS; ++i) {
            if (i % 97 == 0) {
                data.insert(data.end(), {254, 0x34, 0x12});
            } else if (i % 1009 == 0) {
                data.insert(data.end(), {255, 0, 0, 1, 0});
            } else {
                data.push_back((uint8_t)(i % 200));
            }
        }
        return data;
    }();
    return s_data;
}

static void BenchManifestDecode(benchmark::State& state) {
    const std::vector<uint8_t>& data = BenchManifestData();
    std::vector<uint32_t> ids;
    MissionCliManifestDecode(data.data(), (unsigned)data.size(), &ids);
    uint64_t before = BenchAllocCount();
    for (auto _ : state) {
        MissionCliManifestDecode(data.data(), (unsigned)data.size(), &ids);
        benchmark::DoNotOptimize(ids.data());
    }
    uint64_t allocs = BenchAllocCount() - before;
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_MANIFEST_IDS * 4);
    state.counters["allocs/decode"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
    if (ids.size() != BENCH_MANIFEST_IDS)
        state.SkipWithError("the manifest decoded to another count");
}

static void BenchManifestReadWords(benchmark::State& state) {
    std::vector<uint32_t> words(BENCH_MANIFEST_IDS);
    for (unsigned i = 0; i < BENCH_MANIFEST_IDS; ++i)
        words[i] = i * 3;
    std::vector<uint32_t> ids;
    ids.reserve(BENCH_MANIFEST_IDS);
    for (auto _ : state) {
        ids.clear();
        for (unsigned i = 0; i < BENCH_MANIFEST_IDS; ++i) {
            uint32_t word;
            memcpy(&word, &words[i], 4);
            ids.push_back(word);
        }
        benchmark::DoNotOptimize(ids.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_MANIFEST_IDS * 4);
}

BENCHMARK(BenchManifestDecode);
BENCHMARK(BenchManifestReadWords);
static const bool s_manifestRatio = (BenchAddRatio("BenchManifestDecode", "BenchManifestReadWords"), true);
