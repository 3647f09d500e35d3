// The score chart's column read over 32 teams of 4,096 slices each, against a memcpy of the
// same words: the ratio is what reading one value of every three-word slice costs over a
// straight copy. Once the caller's array has grown, a read allocates nothing.

#include "Base/Rtl/Prop.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliScore.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchChar.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <stdint.h>
#include <string.h>
#include <vector>

constexpr uint32_t BENCH_SCORE_TEAMS = 32;
constexpr uint32_t BENCH_SCORE_SLICES = CHAR_SCORE_MAX_SLICES;
constexpr size_t BENCH_SCORE_WORDS = (size_t)BENCH_SCORE_TEAMS * BENCH_SCORE_SLICES;

namespace {

// A property context whose history the server filled one slice of every team at a time.
class BenchScoreWorld {
public:
    BenchScoreWorld() {
        BenchCharRegister();
        m_previous = PropContextGet();
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        std::vector<uint32_t> words(BENCH_SCORE_TEAMS * CHAR_SCORE_COLUMNS);
        for (uint32_t slice = 0; slice < BENCH_SCORE_SLICES; ++slice) {
            for (size_t i = 0; i < words.size(); ++i)
                words[i] = slice * 7 + (uint32_t)i;
            CharCliOnScoreValues((uint32_t)words.size(), words.data());
            CharCliOnScoreHistoryAdd(slice, 0xFFFFFFFF);
        }
    }
    ~BenchScoreWorld() {
        PropContextSet(m_previous);
        PropContextDestroy(m_context);
    }

private:
    PropContext* m_previous;
    PropContext* m_context;
};

}  // namespace

static void BenchCharScoreGetColumn(benchmark::State& state) {
    BenchScoreWorld world;
    std::vector<uint32_t> out;
    out.reserve(BENCH_SCORE_WORDS);
    uint64_t allocs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        out.clear();
        for (uint32_t team = 0; team < BENCH_SCORE_TEAMS; ++team)
            CharCliScoreGetColumn(team, 1, &out);
        allocs += BenchAllocCount() - before;
        benchmark::DoNotOptimize(out.data());
    }
    if (out.size() != BENCH_SCORE_WORDS)
        state.SkipWithError("the columns did not hold every slice");
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)BENCH_SCORE_WORDS);
    state.counters["allocs/read"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}

// The same number of words copied whole from one array to another.
static void BenchCharScoreMemcpyReference(benchmark::State& state) {
    std::vector<uint32_t> source(BENCH_SCORE_WORDS), out(BENCH_SCORE_WORDS);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = (uint32_t)i;
    for (auto _ : state) {
        memcpy(out.data(), source.data(), BENCH_SCORE_WORDS * sizeof(uint32_t));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)BENCH_SCORE_WORDS);
}

BENCHMARK(BenchCharScoreGetColumn);
BENCHMARK(BenchCharScoreMemcpyReference);

static const bool s_scoreRatio = (BenchAddRatio("BenchCharScoreGetColumn", "BenchCharScoreMemcpyReference"), true);
