#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainLod.h"
#include "Tests/Support/TestTerrainLod.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <chrono>
#include <vector>

// A 25 x 25-chunk window after a camera jump from one corner to the other: every chunk's
// distance, the predecimate task's box selection and the decimate task's triangulation, split
// lists and index lists, against meshoptimizer's meshopt_simplify reducing the same
// full-resolution grid (800 x 800 cells) to the same triangle count. Both count the grid's
// full-resolution triangles per run (the ratio); the terrain also prints its share of a
// 16.7 ms frame. The steady run repeats the camera's last position: no chunk changes, and
// nothing may be allocated.
namespace {

constexpr uint32_t CHUNKS = 25;
constexpr uint32_t SAMPLES = CHUNKS * 32;
constexpr double FRAME_MS = 16.7;
constexpr double FULL_TRIANGLES = 2.0 * SAMPLES * SAMPLES;

struct LodScene {
    Terrain* terrain;
    TestLodDriver* driver;
    float cameras[2][3];
    unsigned triangles = 0;  // of the whole window after a jump to camera 1

    LodScene() {
        terrain = TestTerrainShaped(TEST_SHAPE_NOISE, CHUNKS, CHUNKS, 3);
        driver = new TestLodDriver(terrain);
        TestLodCamera(terrain, 60, 60, -700, cameras[0]);
        TestLodCamera(terrain, SAMPLES - 60.0f, SAMPLES - 60.0f, -700, cameras[1]);
        driver->Step(cameras[0]);
        driver->Step(cameras[1]);
        for (TerrainChunk* chunk : driver->Chunks())
            triangles += chunk->triangleCount;
    }
};

LodScene& Scene() {
    static LodScene scene;
    return scene;
}

void BenchTerrainLodJump(benchmark::State& state) {
    LodScene& scene = Scene();
    unsigned at = 1;
    double seconds = 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        at ^= 1;
        uint64_t before = BenchAllocCount();
        auto start = std::chrono::steady_clock::now();
        TestLodCounts counts = scene.driver->Step(scene.cameras[at]);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocs += BenchAllocCount() - before;
        benchmark::DoNotOptimize(counts);
    }
    double runs = (double)state.iterations();
    state.SetBytesProcessed((int64_t)(state.iterations() * FULL_TRIANGLES));
    state.counters["triangles"] = scene.triangles;
    state.counters["frame share"] = runs ? seconds / runs * 1000 / FRAME_MS : 0;
    state.counters["allocs/jump"] = runs ? (double)allocs / runs : 0;
}

void BenchTerrainLodSteadyStep(benchmark::State& state) {
    LodScene& scene = Scene();
    scene.driver->Step(scene.cameras[1]);
    uint64_t allocs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        TestLodCounts counts = scene.driver->Step(scene.cameras[1]);
        allocs += BenchAllocCount() - before;
        benchmark::DoNotOptimize(counts);
    }
    state.counters["allocs/step"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}

void BenchTerrainMeshoptSimplify(benchmark::State& state) {
    LodScene& scene = Scene();
    const uint32_t row = SAMPLES + 1;
    std::vector<float> positions;
    positions.reserve((size_t)row * row * 3);
    for (uint32_t y = 0; y < row; ++y)
        for (uint32_t x = 0; x < row; ++x)
            positions.insert(positions.end(), {TERRAIN_XY_DIST * x, -TERRAIN_XY_DIST * y,
                                               SampleGridAt(scene.terrain->mapMgr.heights, x, y)});
    std::vector<unsigned> indices;
    indices.reserve((size_t)SAMPLES * SAMPLES * 6);
    for (uint32_t y = 0; y < SAMPLES; ++y)
        for (uint32_t x = 0; x < SAMPLES; ++x) {
            unsigned a = y * row + x, b = a + 1, c = a + row, d = c + 1;
            indices.insert(indices.end(), {a, b, c, c, b, d});
        }
    std::vector<unsigned> out(indices.size());
    size_t count = 0;
    for (auto _ : state) {
        count = meshopt_simplify(out.data(), indices.data(), indices.size(), positions.data(), (size_t)row * row,
                                 12, (size_t)scene.triangles * 3, 1.0f, 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * FULL_TRIANGLES));
    state.counters["triangles"] = (double)count / 3;
}

}  // namespace

BENCHMARK(BenchTerrainLodJump)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchTerrainLodSteadyStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchTerrainMeshoptSimplify)->Unit(benchmark::kMillisecond);
static const bool s_ratio = (BenchAddRatio("BenchTerrainLodJump", "BenchTerrainMeshoptSimplify"), true);
