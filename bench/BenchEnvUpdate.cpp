// The environment's per-frame blend: EnvUpdate among 500 local environments, the camera's
// target walking a path across the map, against a loop that weighs every record at the same
// targets without the partition; and the heap blocks a steady frame asks for (none).

#include "Engine/Map/Environment/Env.h"
#include "Engine/Map/Environment/EnvBlend.h"
#include "Tests/Support/TestEnvChunk.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

constexpr unsigned ENV_LOCALS = 500;
constexpr unsigned PATH_TARGETS = 256;
constexpr float MAP_SIZE = 12288;

namespace {

struct Fixture {
    MapParams params;
    Environment* env = nullptr;
    std::vector<Vec3> path;

    Fixture() {
        MapParamsInit(&params, {MAP_SIZE, MAP_SIZE});
        TestEnvChunk c = TestEnvChunkBasic();
        for (auto& table : c.tables)
            table.push_back(table[0]);
        c.tables[2][1] = TestEnvHaze(10, 20, 30, 100, 1000, -1000, -1000);
        std::mt19937 random(11);
        std::uniform_int_distribution<int32_t> place(-6000, 6000);
        for (unsigned i = 0; i < ENV_LOCALS; ++i)
            c.locals.push_back({{1, 1, 1, 1, 1, 1, 1, 1}, place(random), place(random), 100, 400});
        std::string bytes = TestEnvChunkBytes(c);
        env = EnvLoad(&params, (uint32_t)bytes.size(), bytes.data(), nullptr, nullptr, nullptr);
        for (unsigned i = 0; i < PATH_TARGETS; ++i) {
            float t = -6000 + 12000.0f * (float)i / PATH_TARGETS;
            path.push_back({t, t * 0.5f, 0});
        }
    }
    ~Fixture() { EnvDestroy(env); }
};

} // namespace

static void BenchEnvUpdate(benchmark::State& state) {
    Fixture f;
    const Vec3 view = {0, 1, 0};
    for (const Vec3& target : f.path)
        EnvUpdate(f.env, nullptr, 0.016f, target, view);
    uint64_t allocs = 0;
    unsigned step = 0;
    for (auto _ : state) {
        const Vec3& target = f.path[step++ % PATH_TARGETS];
        uint64_t before = BenchAllocCount();
        EnvUpdate(f.env, nullptr, 0.016f, target, view);
        allocs += BenchAllocCount() - before;
        benchmark::DoNotOptimize(f.env->current.haze.start);
    }
    state.counters["allocs/frame"] = (double)allocs / (double)state.iterations();
    state.SetItemsProcessed((int64_t)state.iterations());
}

static void BenchEnvWeighAll(benchmark::State& state) {
    Fixture f;
    unsigned step = 0;
    for (auto _ : state) {
        const Vec3& target = f.path[step++ % PATH_TARGETS];
        float total = 0;
        for (unsigned i = 0; i < f.env->envArray.Count(); ++i) {
            float w;
            if (EnvGetWeight({target.x, target.y}, f.env->envArray[i], &w))
                total += w;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed((int64_t)state.iterations());
}

BENCHMARK(BenchEnvUpdate);
BENCHMARK(BenchEnvWeighAll);

static const bool s_envRatios = [] {
    BenchAddRatio("BenchEnvUpdate", "BenchEnvWeighAll");
    return true;
}();
