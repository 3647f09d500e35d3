#include "Base/Rtl/Prop.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainAltitude.h"
#include "Engine/Map/Terrain/TerrainChunkMgr.h"
#include "Engine/Map/Terrain/TerrainLodTables.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"
#include "Tests/Support/TestTerrainLod.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <math.h>
#include <random>
#include <vector>

// The terrain update at budget level 0 with a camera running across a 25 x 25-chunk terrain
// (about 450 units a second at 60 frames a second), against memcpy of the vertex and index
// bytes the update writes per frame (the machine's bound for that output), as a ratio. It
// prints its share of a 16.7 ms frame and its allocations per frame; the still run repeats one
// position once the window is built, and must allocate nothing. The altitude query at radius
// 0 runs against a plain bilinear lookup in the height grid at the same points.
namespace {

constexpr uint32_t CHUNKS = 25;
constexpr double FRAME_MS = 16.7;
constexpr float RUN_STEP = 7.5f;  // units a frame
constexpr unsigned POINTS = 4096;

struct UpdateScene {
    PropContext* context;
    Terrain* terrain;
    float x = 0, dx = RUN_STEP;
    double bytesWritten = 0;  // vertex and index bytes, over the measured frames
    double frames = 0;
    std::vector<HandleRec*> seenGeosets;
    std::vector<uint32_t> seenTriangles;

    UpdateScene() : context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)) {
        PropContextSet(context);
        terrain = TestTerrainShaped(TEST_SHAPE_NOISE, CHUNKS, CHUNKS, 4);
        TerrainSetBudget(terrain, 0);
        x = terrain->bounds.x0 + 3 * 3072;
        seenGeosets.assign(CHUNKS * CHUNKS, nullptr);
        seenTriangles.assign(CHUNKS * CHUNKS, 0);
        Frame(false);
        for (unsigned i = 0; i < 1000 && terrain->taskMgr.taskCount; ++i)
            TerrainFlush(&terrain->update, terrain);
        Count();
    }
    ~UpdateScene() {
        TerrainDestroy(terrain);
        PropContextSet(nullptr);
        PropContextDestroy(context);
    }
    void Frame(bool run) {
        x += dx;
        // Back and forth between chunk columns 3 and 21 along the middle row.
        if (x > terrain->bounds.x0 + 21 * 3072 || x < terrain->bounds.x0 + 3 * 3072)
            dx = -dx;
        const float camera[3] = {x, terrain->bounds.y1 - 12.5f * 3072, -600}, vector[3] = {dx, 0, 0};
        TerrainUpdate(terrain, camera, vector, run);
    }
    // The bytes of the geosets and index lists that changed since the last count.
    double Count() {
        double bytes = 0;
        for (uint32_t i = 0; i < CHUNKS * CHUNKS; ++i) {
            TerrainChunk* chunk = terrain->chunkMgr.records[i];
            HandleRec* geoset = chunk ? chunk->graphics[CHUNK_GEOSET_PENDING] : nullptr;
            uint32_t triangles = chunk ? chunk->triangleCount : 0;
            if (geoset && geoset != seenGeosets[i])
                bytes += LOD_VERTEX_COUNT * sizeof(TerrainLowVertex);
            if (triangles != seenTriangles[i])
                bytes += 6.0 * triangles;
            seenGeosets[i] = geoset;
            seenTriangles[i] = triangles;
        }
        return bytes;
    }
};

void BenchTerrainUpdateRunning(benchmark::State& state) {
    UpdateScene scene;
    double seconds = 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        auto start = std::chrono::steady_clock::now();
        scene.Frame(true);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocs += BenchAllocCount() - before;
        state.PauseTiming();
        scene.bytesWritten += scene.Count();
        scene.frames += 1;
        state.ResumeTiming();
    }
    double runs = (double)state.iterations();
    double perFrame = scene.frames ? scene.bytesWritten / scene.frames : 0;
    state.SetBytesProcessed((int64_t)(runs * perFrame));
    state.counters["bytes/frame"] = perFrame;
    state.counters["frame share"] = runs ? seconds / runs * 1000 / FRAME_MS : 0;
    state.counters["allocs/frame"] = runs ? (double)allocs / runs : 0;
}

void BenchTerrainUpdateMemcpy(benchmark::State& state) {
    UpdateScene scene;
    // The bytes a running frame writes, measured by a short flight of its own.
    double bytes = 0;
    for (unsigned i = 0; i < 600; ++i) {
        scene.Frame(true);
        bytes += scene.Count();
    }
    BenchRunMemcpy(state, (size_t)(bytes / 600) + 64);
}

void BenchTerrainUpdateStill(benchmark::State& state) {
    UpdateScene scene;
    for (unsigned i = 0; i < 1000 && scene.terrain->taskMgr.taskCount; ++i)
        TerrainFlush(&scene.terrain->update, scene.terrain);
    const float camera[3] = {scene.x, scene.terrain->bounds.y1 - 12.5f * 3072, -600}, vector[3] = {1, 0, 0};
    TerrainUpdate(scene.terrain, camera, vector, true);
    for (unsigned i = 0; i < 1000 && scene.terrain->taskMgr.taskCount; ++i)
        TerrainFlush(&scene.terrain->update, scene.terrain);
    uint64_t allocs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        TerrainUpdate(scene.terrain, camera, vector, true);
        allocs += BenchAllocCount() - before;
    }
    state.counters["allocs/frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}

std::vector<Circle> Points(Terrain* terrain) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> px(terrain->bounds.x0 + 1, terrain->bounds.x1 - 1);
    std::uniform_real_distribution<float> py(terrain->bounds.y0 + 1, terrain->bounds.y1 - 1);
    std::vector<Circle> points(POINTS);
    for (Circle& c : points)
        c = {px(rng), py(rng), 0};
    return points;
}

void BenchTerrainQueryAltitude(benchmark::State& state) {
    UpdateScene scene;
    std::vector<Circle> points = Points(scene.terrain);
    for (auto _ : state) {
        float sum = 0;
        for (const Circle& c : points) {
            float altitude;
            TerrainQueryAltitude(scene.terrain, c, &altitude, nullptr);
            sum += altitude;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * POINTS));
}

void BenchTerrainBilinearLookup(benchmark::State& state) {
    UpdateScene scene;
    Terrain* t = scene.terrain;
    std::vector<Circle> points = Points(t);
    for (auto _ : state) {
        float sum = 0;
        for (const Circle& c : points) {
            float fx = (c.x - t->bounds.x0) / TERRAIN_XY_DIST, fy = (t->bounds.y1 - c.y) / TERRAIN_XY_DIST;
            uint32_t ix = (uint32_t)fx, iy = (uint32_t)fy;
            float ax = fx - (float)ix, ay = fy - (float)iy;
            SampleGrid<float>& h = t->mapMgr.heights;
            float top = SampleGridAt(h, ix, iy) * (1 - ax) + SampleGridAt(h, ix + 1, iy) * ax;
            float bottom = SampleGridAt(h, ix, iy + 1) * (1 - ax) + SampleGridAt(h, ix + 1, iy + 1) * ax;
            sum += top * (1 - ay) + bottom * ay;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * POINTS));
}

}  // namespace

BENCHMARK(BenchTerrainUpdateRunning)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchTerrainUpdateMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchTerrainUpdateStill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchTerrainQueryAltitude)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchTerrainBilinearLookup)->Unit(benchmark::kMicrosecond);
static const bool s_ratios = (BenchAddRatio("BenchTerrainUpdateRunning", "BenchTerrainUpdateMemcpy"),
                              BenchAddRatio("BenchTerrainQueryAltitude", "BenchTerrainBilinearLookup"), true);
