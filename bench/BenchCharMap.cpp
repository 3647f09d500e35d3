// A 1,024 x 1,024 explored map decoded from its band payload, against a plain decoder that
// reads the same runs and sets one bit at a time: the ratio is what setting whole word spans
// saves. Once the words exist, a decode allocates nothing.

#include "Client/Char/Cli/CharCliMap.h"
#include "Tests/Support/TestMapBands.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <random>
#include <stdint.h>
#include <string.h>
#include <vector>

constexpr uint32_t BENCH_MAP_SIDE = 1024;
constexpr size_t BENCH_MAP_WORDS = (size_t)BENCH_MAP_SIDE * BENCH_MAP_SIDE / 32;

namespace {

// Explored stretches of a few to a few hundred cells, as a walk across a world leaves them.
std::vector<uint8_t> Payload() {
    std::mt19937 random(11);
    std::vector<bool> cells((size_t)BENCH_MAP_SIDE * BENCH_MAP_SIDE);
    size_t at = 0;
    bool explored = false;
    while (at < cells.size()) {
        size_t run = 1 + random() % 400;
        for (size_t i = 0; i < run && at < cells.size(); ++i)
            cells[at++] = explored;
        explored = !explored;
    }
    return TestMapPayload(cells, BENCH_MAP_SIDE, BENCH_MAP_SIDE);
}

// The runs read the same way, each cell's bit set on its own.
void ReferenceDecode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint32_t* words) {
    memset(words, 0, (size_t)width * height / 32 * 4);
    const uint8_t* end = data + size;
    const uint32_t capacity = 16 * width;
    for (uint32_t band = 0; band < height / 16 && end - data >= 2; ++band) {
        const uint32_t length = data[0] | (uint32_t)data[1] << 8;
        data += 2;
        const uint8_t* bandEnd = (size_t)(end - data) < length ? end : data + length;
        uint32_t* bandWords = words + (size_t)band * width / 2;
        uint32_t position = 0;
        bool explored = false, first = true;
        while (data < bandEnd && position < capacity) {
            uint32_t run = first ? 0 : 1;
            while (data < bandEnd) {
                const uint8_t byte = *data++;
                run += byte;
                if (byte != 255)
                    break;
            }
            for (uint32_t i = 0; i < run && position < capacity; ++i, ++position)
                if (explored)
                    bandWords[position >> 5] |= 1u << (position & 31);
            explored = !explored;
            first = false;
        }
        data = bandEnd;
    }
}

}  // namespace

static void BenchCharMapDecode(benchmark::State& state) {
    const std::vector<uint8_t> payload = Payload();
    std::vector<uint32_t> words(BENCH_MAP_WORDS), reference(BENCH_MAP_WORDS);
    ReferenceDecode(payload.data(), payload.size(), BENCH_MAP_SIDE, BENCH_MAP_SIDE, reference.data());
    uint64_t allocs = 0;
    for (auto _ : state) {
        const uint64_t before = BenchAllocCount();
        CharCliMapDecode(payload.data(), payload.size(), BENCH_MAP_SIDE, BENCH_MAP_SIDE, words.data());
        allocs += BenchAllocCount() - before;
        benchmark::DoNotOptimize(words.data());
        benchmark::ClobberMemory();
    }
    if (words != reference)
        state.SkipWithError("the decoders disagree");
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)payload.size());
    state.counters["allocs/decode"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}

static void BenchCharMapBitReference(benchmark::State& state) {
    const std::vector<uint8_t> payload = Payload();
    std::vector<uint32_t> words(BENCH_MAP_WORDS);
    for (auto _ : state) {
        ReferenceDecode(payload.data(), payload.size(), BENCH_MAP_SIDE, BENCH_MAP_SIDE, words.data());
        benchmark::DoNotOptimize(words.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)payload.size());
}

BENCHMARK(BenchCharMapDecode);
BENCHMARK(BenchCharMapBitReference);

static const bool s_mapRatio = (BenchAddRatio("BenchCharMapDecode", "BenchCharMapBitReference"), true);
