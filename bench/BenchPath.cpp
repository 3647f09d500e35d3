#include "Engine/Map/Path/Path.h"
#include "Engine/Map/Path/PathLocate.h"

#include "Tests/Support/TestPathChunk.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <queue>
#include <random>
#include <vector>

// A brick-wall plan: 64 rows of 32 bricks 200 x 100, one brick in ten missing; its query DAG
// halves the rows, then each row's bricks, as a built map's does.
namespace {

constexpr uint32_t ROWS = 64;
constexpr uint32_t BRICKS = 32;
constexpr float BRICK_W = 200;
constexpr float BRICK_H = 100;
constexpr unsigned ROUTE_MAX = 64;
constexpr unsigned PAIRS = 256;
const uint32_t GUID[4] = {9, 4, 9, 4};

struct Fixture {
    PathState* path = nullptr;
    std::vector<PathPosition> points;  // inside bricks
    std::vector<Vec2> probes;          // anywhere over the plan

    Fixture() {
        std::string bytes = TestPathBloated(TestPathBrickWall(ROWS, BRICKS, BRICK_W, BRICK_H, 10, 1994));
        path = PathCreateFromData(GUID, (uint32_t)bytes.size(), bytes.data(), nullptr);
        if (!path)
            return;
        PathSetMapRect(path, {0, 0, BRICK_W * (BRICKS + 1), BRICK_H * ROWS});
        std::mt19937 random(94);
        std::uniform_real_distribution<float> x(0, BRICK_W * (BRICKS + 1)), y(0, BRICK_H * ROWS);
        while (probes.size() < 4096)
            probes.push_back({x(random), y(random)});
        for (const Vec2& p : probes)
            if (PathPosition at = {p, 0, nullptr}; (at.trapezoid = FindTrapezoid(path, at)))
                points.push_back(at);
    }
};

Fixture& Shared() {
    static Fixture s_fixture;
    return s_fixture;
}

// The same graph for the plain search: trapezoid centres, edges to the neighbours.
struct Graph {
    std::vector<Vec2> centre;
    std::vector<std::vector<uint32_t>> next;

    explicit Graph(const PathState* path) {
        const PathMap& map = path->staticData->map[0];
        centre.resize(map.trapezoidCount);
        next.resize(map.trapezoidCount);
        for (uint32_t i = 0; i < map.trapezoidCount; ++i) {
            const PathTrapezoid& t = map.trapezoids[i];
            centre[i] = {(t.xTopLeft + t.xTopRight + t.xBottomLeft + t.xBottomRight) / 4, (t.yTop + t.yBottom) / 2};
            for (const PathTrapezoid* n : {t.above[0], t.above[1], t.below[0], t.below[1]})
                if (n)
                    next[i].push_back(n->id);
        }
    }
};

float Distance(const Vec2& a, const Vec2& b) {
    return sqrtf((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// A* with std::priority_queue and the straight-line estimate; the route's length.
float PlainAStar(const Graph& g, uint32_t from, uint32_t to, const Vec2& goal) {
    std::vector<float> cost(g.centre.size(), INFINITY);
    std::vector<uint8_t> closed(g.centre.size(), 0);
    typedef std::pair<float, uint32_t> Entry;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    cost[from] = 0;
    open.push({Distance(g.centre[from], goal), from});
    while (!open.empty()) {
        uint32_t k = open.top().second;
        open.pop();
        if (closed[k])
            continue;
        closed[k] = 1;
        if (k == to)
            return cost[k];
        for (uint32_t n : g.next[k]) {
            float c = cost[k] + Distance(g.centre[k], g.centre[n]);
            if (c < cost[n]) {
                cost[n] = c;
                open.push({c + Distance(g.centre[n], goal), n});
            }
        }
    }
    return INFINITY;
}

void BenchPathSearch(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.path || f.points.size() < 2 * PAIRS) {
        state.SkipWithError("the plan did not load");
        return;
    }
    PathPosition route[ROUTE_MAX];
    unsigned count = 0;
    // Warm: the node pool and the queue have grown.
    for (unsigned i = 0; i < PAIRS; ++i)
        PathSearch(f.path, f.points[2 * i], f.points[2 * i + 1], 1e9f, ROUTE_MAX, &count, route);
    uint64_t allocs = 0;
    unsigned i = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        PathSearch(f.path, f.points[2 * i], f.points[2 * i + 1], 1e9f, ROUTE_MAX, &count, route);
        allocs += BenchAllocCount() - before;
        benchmark::DoNotOptimize(count);
        i = (i + 1) % PAIRS;
    }
    state.counters["allocs/search"] = (double)allocs / (double)state.iterations();
}

void BenchPathAStar(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.path || f.points.size() < 2 * PAIRS) {
        state.SkipWithError("the plan did not load");
        return;
    }
    static const Graph s_graph(f.path);
    unsigned i = 0;
    for (auto _ : state) {
        const PathPosition& a = f.points[2 * i];
        const PathPosition& b = f.points[2 * i + 1];
        benchmark::DoNotOptimize(PlainAStar(s_graph, PathTrapezoidOf(a)->id, PathTrapezoidOf(b)->id, b.position));
        i = (i + 1) % PAIRS;
    }
}

void BenchPathLocate(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.path) {
        state.SkipWithError("the plan did not load");
        return;
    }
    unsigned i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindTrapezoid(f.path, {f.probes[i], 0, nullptr}));
        i = (i + 1) % (unsigned)f.probes.size();
    }
}

void BenchPathLocateBrute(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.path) {
        state.SkipWithError("the plan did not load");
        return;
    }
    const PathMap& map = f.path->staticData->map[0];
    unsigned i = 0;
    for (auto _ : state) {
        const PathTrapezoid* found = nullptr;
        for (uint32_t k = 0; k < map.trapezoidCount && !found; ++k)
            if (PathTrapezoidContains(f.probes[i], &map.trapezoids[k]))
                found = &map.trapezoids[k];
        benchmark::DoNotOptimize(found);
        i = (i + 1) % (unsigned)f.probes.size();
    }
}

}  // namespace

BENCHMARK(BenchPathSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchPathAStar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchPathLocate)->Unit(benchmark::kNanosecond);
BENCHMARK(BenchPathLocateBrute)->Unit(benchmark::kNanosecond);
static const bool s_pathRatios =
    (BenchAddRatio("BenchPathSearch", "BenchPathAStar"), BenchAddRatio("BenchPathLocate", "BenchPathLocateBrute"), true);
