#include "Engine/Map/Zones/ZnZone.h"
#include "Engine/Map/Zones/ZnZoneBsp.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <math.h>

#include <random>
#include <vector>

// The population's margin test on the zone BSP against the plain route: crossing-number
// containment and the distance to every edge, in double precision, on the same 64 polygons
// of 3 to 100 vertices and the same points.
constexpr unsigned BENCH_ZONES_POLYGONS = 64;
constexpr unsigned BENCH_ZONES_POINTS = 256;
constexpr float BENCH_ZONES_MARGIN = 30;

struct BenchZones {
    ZoneSet set;
    std::vector<std::vector<Vec2>> polygons;
    std::vector<Vec2> points;
    BenchZones() {
        ZoneSetInit(&set, TerrainRect{0, 0, 6144, 6144}, false);
        std::mt19937 random(3);
        std::uniform_real_distribution<float> radius(300, 1000);
        for (unsigned p = 0; p < BENCH_ZONES_POLYGONS; ++p) {
            unsigned count = 3 + p * 97 / (BENCH_ZONES_POLYGONS - 1);
            std::vector<Vec2> v;
            for (unsigned k = 0; k < count; ++k) {
                double a = -6.283185307179586 * k / count;
                float r = radius(random);
                v.push_back({1000 + r * (float)cos(a), 1000 + r * (float)sin(a)});
            }
            ZoneCreate(&set, nullptr, 0, 0, v.data(), count, 0, nullptr);
            polygons.push_back(std::move(v));
        }
        std::uniform_real_distribution<float> at(0, 2000);
        for (unsigned k = 0; k < BENCH_ZONES_POINTS; ++k)
            points.push_back({at(random), at(random)});
    }
    ~BenchZones() { ZoneSetDestroy(&set); }
};

static BenchZones& Zones() {
    static BenchZones s_zones;
    return s_zones;
}

static bool PlainInsideMargin(const std::vector<Vec2>& v, const Vec2& p, double margin) {
    bool inside = false;
    double px = p.x, py = p.y;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        double xi = v[i].x, yi = v[i].y, xj = v[j].x, yj = v[j].y;
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
            inside = !inside;
        double dx = xi - xj, dy = yi - yj;
        double t = ((px - xj) * dx + (py - yj) * dy) / (dx * dx + dy * dy);
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        double ex = px - xj - t * dx, ey = py - yj - t * dy;
        if (ex * ex + ey * ey < margin * margin)
            return false;
    }
    return inside;
}

static void BenchZonesMarginBsp(benchmark::State& state) {
    BenchZones& z = Zones();
    unsigned inside = 0;
    for (auto _ : state)
        for (unsigned k = 0; k < z.set.zones.Count(); ++k)
            for (const Vec2& p : z.points)
                inside += ZoneBspPointInsideMargin(&z.set, z.set.zones[k], p, BENCH_ZONES_MARGIN);
    benchmark::DoNotOptimize(inside);
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_ZONES_POLYGONS * BENCH_ZONES_POINTS * sizeof(Vec2));
}

static void BenchZonesMarginPlain(benchmark::State& state) {
    BenchZones& z = Zones();
    unsigned inside = 0;
    for (auto _ : state)
        for (const std::vector<Vec2>& polygon : z.polygons)
            for (const Vec2& p : z.points)
                inside += PlainInsideMargin(polygon, p, BENCH_ZONES_MARGIN);
    benchmark::DoNotOptimize(inside);
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_ZONES_POLYGONS * BENCH_ZONES_POINTS * sizeof(Vec2));
}

BENCHMARK(BenchZonesMarginBsp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchZonesMarginPlain)->Unit(benchmark::kMicrosecond);
static const bool s_zonesMarginRatio = (BenchAddRatio("BenchZonesMarginBsp", "BenchZonesMarginPlain"), true);
