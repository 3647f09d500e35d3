// Line-of-sight queries over 10,000 placed boxes (a 100 x 100 grid, built by the bloat's tree
// build from a real collision file) against a brute-force walk that tests every solid of
// every placement on the same segments; with the heap allocations per query (there should be
// none) and the blocked count of each, which must agree.

#include "Engine/Map/Services/MsChunk.h"
#include "Engine/Map/Sight/Sight.h"
#include "Engine/Map/Sight/SightBuild.h"
#include "Engine/Model/ModelFile.h"
#include "Engine/Map/MapFile.h"
#include "Tests/Support/TestModelFile.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"
#include "bench/BenchModelFixture.h"

#include <benchmark/benchmark.h>

#include <math.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr unsigned BENCH_SIGHT_SIDE = 100;
constexpr float BENCH_SIGHT_SPACING = 300;
constexpr float BENCH_SIGHT_MAP = BENCH_SIGHT_SIDE * BENCH_SIGHT_SPACING;
constexpr unsigned BENCH_SIGHT_SEGMENTS = 256;

std::string BoxCollisionFile() {
    std::string chunk;
    auto word = [&](uint32_t w) { chunk.append((const char*)&w, 4); };
    auto plane = [&](float x, float y, float z, float d) {
        for (float v : {x, y, z, d})
            chunk.append((const char*)&v, 4);
    };
    word(1);
    word(1);
    word(4);  // kind 4: flag 8, the default mask's
    word(6);
    plane(1, 0, 0, -40);
    plane(-1, 0, 0, -40);
    plane(0, 1, 0, -40);
    plane(0, -1, 0, -40);
    plane(0, 0, 1, 0);
    plane(0, 0, -1, -120);
    return TestModelFile(2, {{MODEL_CHUNK_SIGHT_PLANES, chunk}});
}

struct Scene {
    Sight* sight = nullptr;
    std::vector<std::pair<Vec3, Vec3>> segments;
};

Scene MakeScene(const char16_t* path) {
    std::vector<PropsSightSolid> props;
    for (unsigned y = 0; y < BENCH_SIGHT_SIDE; ++y)
        for (unsigned x = 0; x < BENCH_SIGHT_SIDE; ++x)
            props.push_back(PropsSightSolid{path,
                                            {(x + 0.5f) * BENCH_SIGHT_SPACING, (y + 0.5f) * BENCH_SIGHT_SPACING, 0},
                                            {0, 1, 0},
                                            {0, 0, -1},
                                            1,
                                            ST_NO_KEY,
                                            0,
                                            0});
    TArray<uint8_t> bodies[3];
    const StRect rect = {0, 0, BENCH_SIGHT_MAP, BENCH_SIGHT_MAP};
    if (!StBuildRecords(props.data(), (unsigned)props.size(), nullptr, 0, rect, &bodies[0], &bodies[1], &bodies[2]))
        abort();
    TArray<uint8_t> chunk;
    MsPutU32(&chunk, ST_SIGNATURE);
    MsPutU32(&chunk, ST_VERSION);
    for (unsigned tag = 0; tag < 3; ++tag) {
        MsChunkWriteTag(MAP_STAGE_BLOAT, tag, bodies[tag].Count(), nullptr, &chunk);
        chunk.Add(bodies[tag].Ptr(), bodies[tag].Count());
    }
    MsChunkWriteTag(MAP_STAGE_BLOAT, MS_CHUNK_TAG_END, 0, nullptr, &chunk);
    static const uint32_t KEY[4] = {};
    Scene scene;
    scene.sight = StLoad(KEY, nullptr, chunk.Count(), chunk.Ptr());
    if (!scene.sight)
        abort();
    // Sight lines of up to 3000 units at eye heights over and through the boxes.
    std::mt19937 rng(102);
    std::uniform_real_distribution<float> at(0, BENCH_SIGHT_MAP), turn(0, 6.2831853f), reach(500, 3000),
        height(-150, -20);
    for (unsigned i = 0; i < BENCH_SIGHT_SEGMENTS; ++i) {
        const Vec3 a = {at(rng), at(rng), height(rng)};
        const float angle = turn(rng), length = reach(rng);
        scene.segments.push_back({a, Vec3{a.x + cosf(angle) * length, a.y + sinf(angle) * length, height(rng)}});
    }
    return scene;
}

// The plain segment test against one solid, as the tree's walk makes it.
bool SolidBlocks(const uint8_t* solid, const Vec3& a, const Vec3& b, float* fraction) {
    const uint32_t count = MsGetU32(solid + 4);
    float enter = -1, exit = 1;
    bool startOut = false, endOut = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = solid + 8 + 16 * i;
        const float nx = MsGetF32(p), ny = MsGetF32(p + 4), nz = MsGetF32(p + 8), d = MsGetF32(p + 12);
        const float sa = nx * a.x + ny * a.y + nz * a.z + d, sb = nx * b.x + ny * b.y + nz * b.z + d;
        if (sa > 0 && sb > 0)
            return false;
        startOut |= sa > 0;
        endOut |= sb > 0;
        if ((sa >= 0 || sb >= 0) && sa != sb) {
            if (sa <= sb)
                exit = fminf(exit, (sa + 1e-8f) / (sa - sb));
            else
                enter = fmaxf(enter, (sa - 1e-8f) / (sa - sb));
        }
    }
    if (!startOut || !(enter < exit || !endOut) || !(enter > -1))
        return false;
    *fraction = fmaxf(enter, 0);
    return true;
}

bool BruteForce(const SightData* data, const Vec3& a, const Vec3& b, float* t) {
    *t = 1;
    for (unsigned i = 0; i < data->placements.Count(); ++i) {
        const StPlacement& placement = data->placements[i];
        const float(*m)[4] = placement.transform;
        const Vec3 ma = {m[0][0] * a.x + m[0][1] * a.y + m[0][2] * a.z + m[0][3],
                         m[1][0] * a.x + m[1][1] * a.y + m[1][2] * a.z + m[1][3],
                         m[2][0] * a.x + m[2][1] * a.y + m[2][2] * a.z + m[2][3]};
        const Vec3 mb = {m[0][0] * b.x + m[0][1] * b.y + m[0][2] * b.z + m[0][3],
                         m[1][0] * b.x + m[1][1] * b.y + m[1][2] * b.z + m[1][3],
                         m[2][0] * b.x + m[2][1] * b.y + m[2][2] * b.z + m[2][3]};
        const uint8_t* model = data->models.Ptr() + placement.model;
        for (uint32_t s = 0; s < MsGetU32(model); ++s) {
            const uint8_t* solid = data->models.Ptr() + MsGetU32(model + 4 + 4 * s);
            float f;
            if ((MsGetU32(solid) & ST_SOLID_KIND_8) && SolidBlocks(solid, ma, mb, &f) && f < *t)
                *t = f;
        }
    }
    return *t < 1;
}

void BenchStQueryLine(benchmark::State& state) {
    CBenchModelFixture fixture(BoxCollisionFile());
    Scene scene = MakeScene(fixture.Path());
    unsigned blocked = 0;
    const uint64_t allocsBefore = BenchAllocCount();
    for (auto _ : state) {
        blocked = 0;
        for (const auto& s : scene.segments) {
            float t;
            blocked += StQueryLine(scene.sight, s.first, s.second, 0, &t, 0);
        }
        benchmark::DoNotOptimize(blocked);
    }
    const uint64_t allocs = BenchAllocCount() - allocsBefore;
    state.counters["allocs/query"] =
        state.iterations() ? (double)allocs / (double)(state.iterations() * BENCH_SIGHT_SEGMENTS) : 0;
    state.counters["blocked"] = blocked;
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_SIGHT_SEGMENTS);
    StDestroy(scene.sight);
}

void BenchStBruteForce(benchmark::State& state) {
    CBenchModelFixture fixture(BoxCollisionFile());
    Scene scene = MakeScene(fixture.Path());
    unsigned blocked = 0;
    for (auto _ : state) {
        blocked = 0;
        for (const auto& s : scene.segments) {
            float t;
            blocked += BruteForce(scene.sight->data, s.first, s.second, &t);
        }
        benchmark::DoNotOptimize(blocked);
    }
    state.counters["blocked"] = blocked;
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_SIGHT_SEGMENTS);
    StDestroy(scene.sight);
}

}  // namespace

BENCHMARK(BenchStQueryLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchStBruteForce)->Unit(benchmark::kMicrosecond);
static const bool s_sightRatio = (BenchAddRatio("BenchStQueryLine", "BenchStBruteForce"), true);
