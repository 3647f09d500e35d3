// Ground-cover frames on a dense fixture map (ZonesUpdate and both ZonesRender passes) with
// the camera walking at running speed, against a plain loop that tests every placement's
// circle against the camera's range and queues its model; with the heap allocations per
// frame, walking and standing (standing there should be none). Both count a placement as
// its 64-byte record. The walk's figure is also given as a share of a 16.7 ms frame.

#include "Engine/Map/MapVis.h"
#include "Engine/Map/Zones/ZnTestFixture.h"
#include "Engine/Model/ModelQuery.h"
#include "Tests/Support/TestModelFile.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"
#include "bench/BenchModelFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr float BENCH_ZONES_RUN = 7;  // units a frame: 420 a second at 60 frames a second
constexpr float BENCH_ZONES_FRAME_MS = 16.7f;

std::string BushFile() {
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    const float minPoint[3] = {-10, -10, -30}, maxPoint[3] = {10, 10, 0};
    geometry.geosets.push_back(TestModelBox(minPoint, maxPoint, 0));
    TestModelSkeleton skeleton;
    skeleton.cylinders = {ModelFileCylinder{0, 10, 30, 0}, ModelFileCylinder{1, 10, 30, 0}};
    return TestModelExpanded(&geometry, &skeleton);
}

struct BenchZonesMap {
    CBenchModelFixture models{BushFile()};
    ZnTest::Fixture map;
    BenchZonesMap() {
        using ZnTest::Layer;
        map.SetHeights([](uint32_t x, uint32_t y) { return -200.0f - (float)((x * 7 + y * 13) % 40); });
        std::vector<TestZoneLayer> layers = {Layer(4, 0, 0.5f), Layer(12, 0, 0.9f, 0.2f), Layer(30, 0, 1, 0.1f),
                                             Layer(50, 4, 1), Layer(100, 0, 1)};
        (void)map.Load(layers);
        // Every model is the one bush file.
        std::u16string path(models.Path(), models.Path() + std::char_traits<char16_t>::length(models.Path()));
        std::u16string names;
        for (unsigned i = 0; i < layers.size(); ++i)
            names += path + u'\0';
        names += u'\0';
        TestZonesChunk chunk;
        TestZoneDef def;
        def.id = 1;
        def.layers = layers;
        chunk.defs = {def};
        std::string stripped = TestZonesStripped(
            chunk, {{1, 7, 32768, {{-10, -10}, {-10, 6154}, {6154, 6154}, {6154, -10}}}});
        TArray<uint8_t> bloated;
        ZonesBloat(map.rect, 0, (uint32_t)stripped.size(), stripped.data(), &bloated);
        ZonesDestroy(map.zones);
        map.zones = ZonesCreateFromData(map.rect, 0, bloated.Count(), bloated.Ptr(), names.c_str());
        ZonesSetTerrain(map.zones, map.terrain);
    }
};

void Frames(benchmark::State& state, bool walking) {
    ModelSetRetainUnused(1);
    MapVisSetAllVisible();
    BenchZonesMap bench;
    ZoneComponent* zones = bench.map.zones;
    TArray<HandleRec*> models(65536);
    float x = 1500, step = BENCH_ZONES_RUN;
    uint32_t frameValue = 0;
    auto frame = [&] {
        if (walking) {
            x += step;
            if (x > 4600 || x < 1500)
                step = -step;
        }
        ZonesUpdate(zones, Vec3{x, 3072, -400}, Vec3{x + 300, 3072, -200});
        models.Trim(0);
        ZonesRender(zones, 1, 1 / 60.f, 1, ++frameValue, &models);
        ZonesRender(zones, 0, 1 / 60.f, 1, frameValue, &models);
    };
    // One walk over the whole path first, so that the models are made and retained.
    for (int k = 0; k < 2 * (int)(3100 / BENCH_ZONES_RUN) + 4; ++k)
        frame();
    const uint64_t allocsBefore = BenchAllocCount();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t allocs = BenchAllocCount() - allocsBefore;
    const double frames = state.iterations() ? (double)state.iterations() : 1;
    state.counters["allocs/frame"] = (double)allocs / frames;
    state.counters["frame share %"] = seconds * 1000 / frames / BENCH_ZONES_FRAME_MS * 100;
    state.counters["drawn"] = (double)zones->zoneMap.visibleProps[0].Count();
    TArray<ZonePlacement> placements;
    ZonesCollectPlacements(zones, 1, 0, &placements);
    state.SetBytesProcessed((int64_t)state.iterations() * placements.Count() * 64);
    MapVisReset();
}

void BenchZonesWalk(benchmark::State& state) {
    Frames(state, true);
}

void BenchZonesStanding(benchmark::State& state) {
    Frames(state, false);
}

void BenchZonesPlainCull(benchmark::State& state) {
    BenchZonesMap bench;
    TArray<ZonePlacement> placements;
    ZonesCollectPlacements(bench.map.zones, 1, 0, &placements);
    std::vector<const ZonePlacement*> queued;
    queued.reserve(placements.Count());
    const float range = (float)ZoneLevelRadius(4, 1);
    float x = 1500, step = BENCH_ZONES_RUN;
    for (auto _ : state) {
        x += step;
        if (x > 4600 || x < 1500)
            step = -step;
        queued.clear();
        for (unsigned i = 0; i < placements.Count(); ++i) {
            const ZonePlacement& p = placements[i];
            const float dx = p.position.x - x, dy = p.position.y - 3072, reach = range + p.radius;
            if (dx * dx + dy * dy <= reach * reach)
                queued.push_back(&p);
        }
        benchmark::DoNotOptimize(queued.data());
        benchmark::ClobberMemory();
    }
    state.counters["drawn"] = (double)queued.size();
    state.SetBytesProcessed((int64_t)state.iterations() * placements.Count() * 64);
}

}  // namespace

BENCHMARK(BenchZonesWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchZonesStanding)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchZonesPlainCull)->Unit(benchmark::kMicrosecond);
static const bool s_zonesFrameRatio = (BenchAddRatio("BenchZonesWalk", "BenchZonesPlainCull"), true);
