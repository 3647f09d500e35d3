#include "Base/Rtl/BTree.h"
#include "Base/Rtl/Hash.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Key counts: a small table, the hash's designed fill (1,024 slots of 4), and far beyond it.
static const int BENCH_KEY_COUNTS[] = {1000, 4096, 65536};

struct BenchKeys {
    std::vector<uint32_t> keys;     // distinct, in insertion order
    std::vector<uint32_t> lookups;  // the same keys, shuffled
};

static const BenchKeys& Keys(int count) {
    static std::map<int, std::unique_ptr<BenchKeys>> s_sets;
    std::unique_ptr<BenchKeys>& set = s_sets[count];
    if (!set) {
        set = std::make_unique<BenchKeys>();
        std::mt19937 random((unsigned)count);
        std::unordered_set<uint32_t> seen;
        while (set->keys.size() < (size_t)count) {
            uint32_t key = random();
            if (seen.insert(key).second)
                set->keys.push_back(key);
        }
        set->lookups = set->keys;
        std::shuffle(set->lookups.begin(), set->lookups.end(), random);
    }
    return *set;
}

// Every run reads the key of each lookup: bytes processed = lookups × 4.
static void SetProcessed(benchmark::State& state, size_t lookups) {
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)lookups);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(lookups * sizeof(uint32_t)));
}

struct HashRec : THashKeyVal<uint32_t> {
    uint32_t payload;
    THashLink m_hashLink;
};

static void BenchHashFind(benchmark::State& state) {
    const BenchKeys& set = Keys((int)state.range(0));
    std::vector<HashRec> recs(set.keys.size());
    THash<HashRec, THashKeyVal<uint32_t>> hash(&HashRec::m_hashLink);
    for (size_t i = 0; i < recs.size(); ++i) {
        recs[i].m_value = set.keys[i];
        recs[i].payload = (uint32_t)i;
        hash.Add(&recs[i]);
    }
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint32_t key : set.lookups)
            sum += hash.Find(THashKeyVal<uint32_t>(key))->payload;
        benchmark::DoNotOptimize(sum);
    }
    SetProcessed(state, set.lookups.size());
}

static void BenchUnorderedMapFind(benchmark::State& state) {
    const BenchKeys& set = Keys((int)state.range(0));
    std::unordered_map<uint32_t, uint32_t> map;
    for (size_t i = 0; i < set.keys.size(); ++i)
        map.emplace(set.keys[i], (uint32_t)i);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint32_t key : set.lookups)
            sum += map.find(key)->second;
        benchmark::DoNotOptimize(sum);
    }
    SetProcessed(state, set.lookups.size());
}

struct TreeRec {
    uint32_t key;
    uint32_t payload;
};

static int CompareTreeRecs(const void* a, const void* b, void*) {
    uint32_t x = ((const TreeRec*)a)->key;
    uint32_t y = ((const TreeRec*)b)->key;
    return x < y ? -1 : x > y ? 1 : 0;
}

static void BenchBTreeFind(benchmark::State& state) {
    const BenchKeys& set = Keys((int)state.range(0));
    BTree tree;
    BTreeInit(&tree, CompareTreeRecs, sizeof(TreeRec));
    for (size_t i = 0; i < set.keys.size(); ++i) {
        TreeRec rec = {set.keys[i], (uint32_t)i};
        BTreeInsert(&tree, &rec);
    }
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint32_t key : set.lookups) {
            TreeRec probe = {key, 0};
            sum += ((TreeRec*)BTreeFind(&tree, &probe, CompareTreeRecs, nullptr))->payload;
        }
        benchmark::DoNotOptimize(sum);
    }
    SetProcessed(state, set.lookups.size());
}

static void BenchMapFind(benchmark::State& state) {
    const BenchKeys& set = Keys((int)state.range(0));
    std::map<uint32_t, uint32_t> map;
    for (size_t i = 0; i < set.keys.size(); ++i)
        map.emplace(set.keys[i], (uint32_t)i);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint32_t key : set.lookups)
            sum += map.find(key)->second;
        benchmark::DoNotOptimize(sum);
    }
    SetProcessed(state, set.lookups.size());
}

static void KeyCounts(benchmark::internal::Benchmark* bench) {
    for (int count : BENCH_KEY_COUNTS)
        bench->Arg(count);
}

BENCHMARK(BenchHashFind)->Apply(KeyCounts);
BENCHMARK(BenchUnorderedMapFind)->Apply(KeyCounts);
BENCHMARK(BenchBTreeFind)->Apply(KeyCounts);
BENCHMARK(BenchMapFind)->Apply(KeyCounts);

static const bool s_containerRatios = [] {
    for (int count : BENCH_KEY_COUNTS) {
        std::string n = "/" + std::to_string(count);
        BenchAddRatio(("BenchHashFind" + n).c_str(), ("BenchUnorderedMapFind" + n).c_str());
        BenchAddRatio(("BenchBTreeFind" + n).c_str(), ("BenchMapFind" + n).c_str());
    }
    return true;
}();
