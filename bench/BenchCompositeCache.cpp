// The composite texture cache's hits: 100,000 requests for textures already cached (1,000
// files at full size), each answered with a new handle that is closed again, against
// std::unordered_map lookups of the same keys holding the same textures, duplicated and closed
// the same way. The heap allocations per hit are counted.

#include "Base/Rtl/Prop.h"
#include "Client/Composite/CpsCache.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <random>
#include <unordered_map>
#include <vector>

constexpr uint32_t BENCH_CACHE_FILES = 1000;
constexpr size_t BENCH_CACHE_HITS = 100000;
constexpr uint32_t BENCH_CACHE_FIRST_FILE = 0x10000;

namespace {

// A context of its own with every file requested once, so that what follows are hits.
class BenchCacheWorld {
public:
    BenchCacheWorld() : m_previous(PropContextGet()), m_context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)) {
        PropContextSet(m_context);
        std::mt19937 random(133);
        for (size_t i = 0; i < BENCH_CACHE_HITS; ++i)
            m_keys.push_back(BENCH_CACHE_FIRST_FILE + 2 * (random() % BENCH_CACHE_FILES));
        for (uint32_t i = 0; i < BENCH_CACHE_FILES; ++i) {
            uint32_t fileId = BENCH_CACHE_FIRST_FILE + 2 * i;
            HGrTexture texture = CompositeCacheGetTexture(fileId, COMPOSITE_CACHE_FULL, nullptr);
            m_map.emplace(fileId, texture);
        }
    }
    ~BenchCacheWorld() {
        for (auto& entry : m_map)
            HandleClose(entry.second);
        CompositeCacheClear();
        PropContextSet(m_previous);
        PropContextDestroy(m_context);
    }

    PropContext* m_previous;
    PropContext* m_context;
    std::vector<uint32_t> m_keys;
    std::unordered_map<uint32_t, HGrTexture> m_map;
};

}  // namespace

static void BenchCompositeCacheHit(benchmark::State& state) {
    BenchCacheWorld world;
    uint64_t allocs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        for (uint32_t key : world.m_keys) {
            bool pending = false;
            HGrTexture texture = CompositeCacheGetTexture(key, COMPOSITE_CACHE_FULL, &pending);
            benchmark::DoNotOptimize(pending);
            HandleClose(texture);
        }
        allocs += BenchAllocCount() - before;
    }
    state.counters["allocs/hit"] = (double)allocs / ((double)state.iterations() * BENCH_CACHE_HITS);
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)BENCH_CACHE_HITS);
}

static void BenchCompositeUnorderedMapHit(benchmark::State& state) {
    BenchCacheWorld world;
    for (auto _ : state) {
        for (uint32_t key : world.m_keys) {
            HGrTexture texture = HandleDuplicate(world.m_map.find(key)->second);
            benchmark::DoNotOptimize(texture);
            HandleClose(texture);
        }
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)BENCH_CACHE_HITS);
}

BENCHMARK(BenchCompositeCacheHit)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchCompositeUnorderedMapHit)->Unit(benchmark::kMillisecond);

static const bool s_compositeCacheRatios =
    (BenchAddRatio("BenchCompositeCacheHit", "BenchCompositeUnorderedMapHit"), true);
