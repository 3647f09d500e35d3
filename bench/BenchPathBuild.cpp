#include "Engine/Map/Path/PathBuild.h"
#include "Engine/Map/Path/PathFlood.h"
#include "Engine/Map/Path/PathGather.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <math.h>
#include <utility>
#include <vector>

// The ground plane of a bumpy 4 x 4 chunk map (129 x 129 samples, five start points): the
// trapezoid build of its walls against std::sort of the same walls' end points, the floor of
// any sweep over them; and the terrain flood with its trace against a plain breadth-first
// flood of a walkable mask of the same cells.
namespace {

struct BenchPathGround {
    uint32_t dims[2] = {0, 0};
    TArray<float> heights;
    std::vector<Vec2> starts;
    std::vector<PathSegment> walls;
    std::vector<PathSeedPoint> seeds;
    std::vector<uint8_t> mask;  // per cell, 1 walkable; a border ring of 0
};

PathFloodInput FloodInput(const BenchPathGround& g) {
    PathFloodInput in = {};
    in.dims[0] = g.dims[0];
    in.dims[1] = g.dims[1];
    in.heights = g.heights.Ptr();
    in.origin = {0, 96.0f * 4 * 32};
    in.startCount = (unsigned)g.starts.size();
    in.startPoints = g.starts.data();
    return in;
}

const BenchPathGround& Ground() {
    static const BenchPathGround s_ground = [] {
        BenchPathGround g;
        // A gentle swell with a scatter of sharp bumps, each walled off as a hole.
        g.dims[0] = g.dims[1] = 4 * 32 + 1;
        g.heights.SetCount(g.dims[0] * g.dims[1]);
        for (uint32_t y = 0; y < g.dims[1]; ++y)
            for (uint32_t x = 0; x < g.dims[0]; ++x) {
                uint32_t h = (x * 73856093u) ^ (y * 19349663u);
                h ^= h >> 13;
                h *= 0x5bd1e995u;
                h ^= h >> 15;
                g.heights[y * g.dims[0] + x] =
                    -200 * sinf((float)x / 9) * cosf((float)y / 13) - (h % 23 == 0 ? 300.0f : 0.0f);
            }
        g.starts = {{2001, 2003}, {6001, 6003}, {10001, 2003}, {2001, 10003}, {9001, 9003}};
        TArray<PathSegment> segs;
        PathFloodTerrain(FloodInput(g), &segs);
        g.walls.assign(segs.Ptr(), segs.Term());
        for (const Vec2& s : g.starts)
            g.seeds.push_back(PathSeedFromStart(s));
        const uint32_t nx = g.dims[0], ny = g.dims[1];
        g.mask.assign((size_t)(nx + 1) * (ny + 1), 0);
        const float limit = 96 * tanf(0.5235988f);
        for (uint32_t y = 1; y < ny; ++y)
            for (uint32_t x = 1; x < nx; ++x) {
                float h[4] = {g.heights[(y - 1) * nx + x - 1], g.heights[(y - 1) * nx + x], g.heights[y * nx + x - 1],
                              g.heights[y * nx + x]};
                float lo = std::min(std::min(h[0], h[1]), std::min(h[2], h[3]));
                float hi = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
                g.mask[(size_t)y * (nx + 1) + x] = hi - lo < limit;
            }
        return g;
    }();
    return s_ground;
}

void BenchPathBuildGround(benchmark::State& state) {
    const BenchPathGround& g = Ground();
    for (auto _ : state) {
        PathPortalLinkTable* links = PathPortalLinkTableCreate();
        PathPlaneRecords records;
        if (!PathBuildMapRecords(0, g.walls.data(), (unsigned)g.walls.size(), nullptr, 0, g.seeds.data(),
                                 (unsigned)g.seeds.size(), nullptr, links, &records))
            state.SkipWithError("the ground did not build");
        PathPortalLinkTableFree(links);
        benchmark::DoNotOptimize(records.trapezoids.Ptr());
    }
    state.counters["walls"] = (double)g.walls.size();
}

void BenchPathBuildSortEnds(benchmark::State& state) {
    const BenchPathGround& g = Ground();
    std::vector<std::pair<double, double>> ends;
    for (auto _ : state) {
        ends.clear();
        for (const PathSegment& s : g.walls) {
            ends.push_back({s.y0, s.x0});
            ends.push_back({s.y1, s.x1});
        }
        std::sort(ends.begin(), ends.end());
        benchmark::DoNotOptimize(ends.data());
    }
    state.counters["walls"] = (double)g.walls.size();
}

void BenchPathFlood(benchmark::State& state) {
    const BenchPathGround& g = Ground();
    PathFloodInput in = FloodInput(g);
    TArray<PathSegment> segs;
    for (auto _ : state) {
        segs.Trim(0);
        if (!PathFloodTerrain(in, &segs))
            state.SkipWithError("the flood failed");
        benchmark::DoNotOptimize(segs.Ptr());
    }
}

void BenchPathFloodPlainBfs(benchmark::State& state) {
    const BenchPathGround& g = Ground();
    const uint32_t w = g.dims[0] + 1;
    std::vector<uint8_t> seen(g.mask.size());
    std::vector<uint32_t> queue;
    queue.reserve(g.mask.size());
    for (auto _ : state) {
        std::fill(seen.begin(), seen.end(), 0);
        unsigned flooded = 0;
        for (const Vec2& s : g.starts) {
            uint32_t start = (uint32_t)(96.0f * 4 * 32 - s.y) / 96 * w + (uint32_t)s.x / 96 + 1;
            queue.clear();
            queue.push_back(start);
            for (size_t head = 0; head < queue.size(); ++head) {
                uint32_t c = queue[head];
                if (seen[c])
                    continue;
                seen[c] = 1;
                ++flooded;
                for (uint32_t n : {c - 1, c + 1, c - w, c + w})
                    if (n < g.mask.size() && g.mask[n] && !seen[n])
                        queue.push_back(n);
            }
        }
        benchmark::DoNotOptimize(flooded);
        state.counters["cells"] = (double)flooded;
    }
}

}  // namespace

BENCHMARK(BenchPathBuildGround)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchPathBuildSortEnds)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchPathFlood)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchPathFloodPlainBfs)->Unit(benchmark::kMillisecond);
static const bool s_pathBuildRatio = (BenchAddRatio("BenchPathBuildGround", "BenchPathBuildSortEnds"), true);
static const bool s_pathFloodRatio = (BenchAddRatio("BenchPathFlood", "BenchPathFloodPlainBfs"), true);
