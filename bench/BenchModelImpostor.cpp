// The impostor decision of 10,000 distant models in a frame (distance, viewing angle,
// readiness, fade and the target's use) against a loop computing only their distances and
// octants, with the heap allocations of a steady frame.

#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelImpostor.h"
#include "Engine/Model/ModelInstance.h"
#include "Tests/Support/TestModelFile.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"
#include "bench/BenchModelFixture.h"

#include <benchmark/benchmark.h>

#include <math.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t BENCH_MODELS = 10000;
constexpr float BENCH_DISTANCE = 500;

// Two boxes on an impostor-capable skeleton: a lone small one is not worth a picture.
std::string ImpostorFile() {
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    for (int i = 0; i < 2; ++i) {
        const float minPoint[3] = {-10, -10, -20.0f * (float)(i + 1)}, maxPoint[3] = {10, 10, -20.0f * (float)i};
        geometry.geosets.push_back(TestModelBox(minPoint, maxPoint, 0));
    }
    TestModelSkeleton skeleton;
    skeleton.sectionFlags = MODEL_SKEL_SECTION_IMPOSTOR_A;
    skeleton.cylinders = {{0, 30, 200, 0}};
    skeleton.impostorDistance = BENCH_DISTANCE;
    return TestModelExpanded(&geometry, &skeleton);
}

// The models on a 100 x 100 grid well beyond their distance from a viewer at the origin.
Vec3 GridPosition(uint32_t i) {
    return {1000 + 20 * (float)(i % 100), -1000 + 20 * (float)(i / 100), 0};
}

class CBenchImpostors {
public:
    CBenchImpostors() : m_fixture(ImpostorFile()) {
        ModelSetRetainUnused(1);
        for (uint32_t i = 0; i < BENCH_MODELS; ++i) {
            HModel model = ModelCreateFromFile(m_fixture.Path(), GridPosition(i));
            m_models.push_back(model);
            m_ids.push_back(IModelGet(model)->m_impostor);
        }
    }
    ~CBenchImpostors() {
        for (HModel model : m_models)
            HandleClose(model);
    }
    bool Ready() const {
        for (uint32_t id : m_ids)
            if (!id)
                return false;
        return !m_ids.empty();
    }
    const std::vector<uint32_t>& Ids() const { return m_ids; }

private:
    CBenchModelFixture m_fixture;
    std::vector<HModel> m_models;
    std::vector<uint32_t> m_ids;
};

void BenchImpostorDecide(benchmark::State& state) {
    CBenchImpostors bench;
    if (!bench.Ready()) {
        state.SkipWithError("the fixture has no impostors");
        return;
    }
    const Vec3 viewer = {0, 0, -100};
    const float distanceSq = BENCH_DISTANCE * BENCH_DISTANCE;
    int64_t clock = 1000;
    uint32_t sum = 0;
    // A first frame gives every record its first decision.
    for (uint32_t id : bench.Ids())
        sum += ImpostorDecide(id, viewer, distanceSq, clock, 0).angle;
    const uint64_t allocsBefore = BenchAllocCount();
    for (auto _ : state) {
        clock += 3333;
        for (uint32_t id : bench.Ids())
            sum += ImpostorDecide(id, viewer, distanceSq, clock, 0).angle;
    }
    const uint64_t allocs = BenchAllocCount() - allocsBefore;
    benchmark::DoNotOptimize(sum);
    state.counters["allocs/frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
    // The ratio is of the model positions read.
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_MODELS * (int64_t)sizeof(Vec3));
}

// The distance and octant of each model, nothing else.
void BenchImpostorDistanceLoop(benchmark::State& state) {
    std::vector<Vec3> positions(BENCH_MODELS);
    for (uint32_t i = 0; i < BENCH_MODELS; ++i)
        positions[i] = GridPosition(i);
    const Vec3 viewer = {0, 0, -100};
    const float distanceSq = BENCH_DISTANCE * BENCH_DISTANCE;
    uint32_t sum = 0;
    for (auto _ : state) {
        for (const Vec3& p : positions) {
            const float x = p.x - viewer.x, y = p.y - viewer.y, z = p.z - viewer.z;
            const float d2 = x * x + y * y + z * z;
            const float l = sqrtf(x * x + y * y);
            const uint32_t octant = l > 0 ? ModelImpostorOctant(x / l, y / l) : 0;
            sum += octant + (d2 >= distanceSq);
        }
        benchmark::DoNotOptimize(sum);
    }
    // The ratio is of the model positions read.
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_MODELS * (int64_t)sizeof(Vec3));
}

}  // namespace

BENCHMARK(BenchImpostorDecide)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchImpostorDistanceLoop)->Unit(benchmark::kMicrosecond);
static const bool s_ratios = (BenchAddRatio("BenchImpostorDecide", "BenchImpostorDistanceLoop"), true);
