// A steady frame of 10,000 props (PropsUpdate and the main render pass, every prop's model
// made and animated) against a plain loop that tests each prop's circle against the camera's
// range, which is all a walk over every prop could do in the time; with the heap allocations
// per frame (there should be none). Both count a prop as its 48-byte record.

#include "Engine/Map/MapVis.h"
#include "Engine/Map/Props/Props.h"
#include "Tests/Support/TestModelFile.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"
#include "bench/BenchModelFixture.h"

#include <benchmark/benchmark.h>

#include <math.h>

#include <string>
#include <vector>

namespace {

constexpr unsigned BENCH_PROPS_SIDE = 100;  // a 100 x 100 grid of props
constexpr float BENCH_PROPS_SPACING = 300;
constexpr float BENCH_PROPS_MAP = BENCH_PROPS_SIDE * BENCH_PROPS_SPACING;
constexpr float BENCH_PROPS_RANGE = 21504;

std::string BoxFile() {
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    const float minPoint[3] = {-40, -40, -120}, maxPoint[3] = {40, 40, 0};
    geometry.geosets.push_back(TestModelBox(minPoint, maxPoint, 0));
    TestModelSkeleton skeleton;
    skeleton.cylinders = {ModelFileCylinder{0, 60, 120, 0}, ModelFileCylinder{1, 60, 120, 0},
                          ModelFileCylinder{2, 60, 120, 0}};
    return TestModelExpanded(&geometry, &skeleton);
}

const Vec3 BENCH_EYE = {BENCH_PROPS_MAP / 2, BENCH_PROPS_MAP / 2 - 2000, -1500};
const Vec3 BENCH_TARGET = {BENCH_PROPS_MAP / 2, BENCH_PROPS_MAP / 2, 0};

void BenchPropsFrame(benchmark::State& state) {
    CBenchModelFixture fixture(BoxFile());
    ModelSetRetainUnused(1);
    MapVisSetAllVisible();
    PropsSetDetailLevel(1);
    Props* props = PropsCreate(TerrainRect{0, 0, BENCH_PROPS_MAP, BENCH_PROPS_MAP});
    for (unsigned y = 0; y < BENCH_PROPS_SIDE; ++y)
        for (unsigned x = 0; x < BENCH_PROPS_SIDE; ++x)
            IPropsAdd(props, fixture.Path(),
                      Vec3{(x + 0.5f) * BENCH_PROPS_SPACING, (y + 0.5f) * BENCH_PROPS_SPACING, 0}, Vec3{0, 1, 0},
                      Vec3{0, 0, -1}, 1, 0, 0);
    TArray<HGrModel> models(16384);
    uint32_t frameValue = 0;
    auto frame = [&] {
        PropsUpdate(props, BENCH_EYE, BENCH_TARGET, 100000);
        models.Trim(0);
        PropsRender(props, 0, 1 / 60.f, ++frameValue, &models, nullptr);
    };
    frame();
    frame();
    const uint64_t allocsBefore = BenchAllocCount();
    for (auto _ : state)
        frame();
    const uint64_t allocs = BenchAllocCount() - allocsBefore;
    state.counters["allocs/frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
    state.counters["drawn"] = (double)props->visibleLists[0].Count();
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_PROPS_SIDE * BENCH_PROPS_SIDE * 48);
    PropsDestroy(props);
    MapVisReset();
}

void BenchPropsPlainCull(benchmark::State& state) {
    struct Circle3 {
        float x, y, radius;
    };
    std::vector<Circle3> circles;
    for (unsigned y = 0; y < BENCH_PROPS_SIDE; ++y)
        for (unsigned x = 0; x < BENCH_PROPS_SIDE; ++x)
            circles.push_back({(x + 0.5f) * BENCH_PROPS_SPACING, (y + 0.5f) * BENCH_PROPS_SPACING, 60});
    std::vector<const Circle3*> visible;
    visible.reserve(circles.size());
    for (auto _ : state) {
        visible.clear();
        for (const Circle3& c : circles) {
            const float dx = c.x - BENCH_EYE.x, dy = c.y - BENCH_EYE.y, reach = BENCH_PROPS_RANGE + c.radius;
            if (dx * dx + dy * dy <= reach * reach)
                visible.push_back(&c);
        }
        benchmark::DoNotOptimize(visible.data());
        benchmark::ClobberMemory();
    }
    state.counters["drawn"] = (double)visible.size();
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_PROPS_SIDE * BENCH_PROPS_SIDE * 48);
}

}  // namespace

BENCHMARK(BenchPropsFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchPropsPlainCull)->Unit(benchmark::kMicrosecond);
static const bool s_propsRatio = (BenchAddRatio("BenchPropsFrame", "BenchPropsPlainCull"), true);
