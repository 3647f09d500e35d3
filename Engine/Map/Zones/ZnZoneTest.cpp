#include "Engine/Map/Zones/ZnZone.h"
#include "Engine/Map/Zones/ZnZoneBsp.h"
#include "Tests/Support/TestSupport.h"

#include <math.h>
#include <random>
#include <vector>

namespace {

const TerrainRect kMap = {0, 0, 6144, 6144};

struct Set {
    ZoneSet set;
    Set() { ZoneSetInit(&set, kMap, false); }
    ~Set() { ZoneSetDestroy(&set); }
    IZones::Zone* Make(const std::vector<Vec2>& v) {
        return ZoneCreate(&set, nullptr, 0, 0, v.data(), (uint32_t)v.size(), 0, nullptr);
    }
};

// Clockwise around (cx, cy): the inside is on the right of each edge.
std::vector<Vec2> Star(std::mt19937* random, float cx, float cy, float radius, unsigned count) {
    std::uniform_real_distribution<float> r(radius / 3, radius);
    std::vector<Vec2> v;
    for (unsigned k = 0; k < count; ++k) {
        double a = -6.283185307179586 * k / count;
        float d = r(*random);
        v.push_back({cx + d * (float)cos(a), cy + d * (float)sin(a)});
    }
    return v;
}

bool CrossingInside(const std::vector<Vec2>& v, double px, double py) {
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        double xi = v[i].x, yi = v[i].y, xj = v[j].x, yj = v[j].y;
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    double dx = bx - ax, dy = by - ay;
    double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return hypot(px - ax - t * dx, py - ay - t * dy);
}

double EdgeDistance(const std::vector<Vec2>& v, double px, double py) {
    double best = INFINITY;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
        best = fmin(best, SegmentDistance(px, py, v[j].x, v[j].y, v[i].x, v[i].y));
    return best;
}

TEST(ZoneBsp, ATriangle) {
    Set s;
    IZones::Zone* zone = s.Make({{0, 0}, {0, 100}, {100, 0}});
    // The generator seeded 0 swaps the two shuffled edges: the root is edge 1, then edge 0
    // and the closing edge go to the front.
    ASSERT_EQ(s.set.nodes.Count(), 3u);
    EXPECT_EQ(zone->bspRoot, 0);
    const ZoneBspNode want[3] = {{0, 100, 100, -100, 1, -1}, {0, 0, 0, 100, 2, -1}, {100, 0, -100, 0, -1, -1}};
    for (unsigned k = 0; k < 3; ++k) {
        const ZoneBspNode& n = s.set.nodes[k];
        EXPECT_EQ((std::vector<float>{n.x, n.y, n.dx, n.dy}),
                  (std::vector<float>{want[k].x, want[k].y, want[k].dx, want[k].dy}));
        EXPECT_EQ(n.front, want[k].front);
        EXPECT_EQ(n.back, want[k].back);
    }
    EXPECT_TRUE(ZoneBspPointInside(&s.set, zone, {10, 10}));
    EXPECT_FALSE(ZoneBspPointInside(&s.set, zone, {60, 60}));
    EXPECT_FALSE(ZoneBspPointInside(&s.set, zone, {-1, 10}));
    // On an edge's line s = 0: the back side, outside.
    EXPECT_FALSE(ZoneBspPointInside(&s.set, zone, {0, 50}));
    EXPECT_FALSE(ZoneBspPointInside(&s.set, zone, {50, 0}));
    EXPECT_TRUE(ZoneBspPointInsideMargin(&s.set, zone, {20, 20}, 10));
    EXPECT_FALSE(ZoneBspPointInsideMargin(&s.set, zone, {20, 5}, 10));
}

TEST(ZoneBsp, PointTestsAgreeWithBruteForce) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> at(0, 2000);
    for (int polygon = 0; polygon < 60; ++polygon) {
        Set s;
        std::vector<Vec2> v = Star(&random, 1000, 1000, 900, 3 + polygon % 40);
        IZones::Zone* zone = s.Make(v);
        for (int k = 0; k < 400; ++k) {
            float x = at(random), y = at(random);
            double d = EdgeDistance(v, x, y);
            if (d < 0.01)
                continue;
            bool inside = CrossingInside(v, x, y);
            ASSERT_EQ(ZoneBspPointInside(&s.set, zone, {x, y}), inside) << polygon << " " << x << " " << y;
            float margin = 40;
            bool inMargin = ZoneBspPointInsideMargin(&s.set, zone, {x, y}, margin);
            // The reciprocal is approximate: a band around the margin is left out.
            if (inMargin) {
                ASSERT_TRUE(inside && d > margin * 0.99) << polygon << " " << x << " " << y;
            }
            if (!inside || d < margin * 0.99) {
                ASSERT_FALSE(inMargin) << polygon << " " << x << " " << y;
            }
        }
    }
}

// The cell square against the polygon: 1 when an edge crosses its boundary, else 3 when a
// corner is inside (so is all of it), else 0; a zone inside a cell that misses its corners
// gets 0.
unsigned BruteCell(const std::vector<Vec2>& v, double x, double y, bool* nearEdge) {
    const double c[4][2] = {{x, y}, {x, y + 192}, {x + 192, y + 192}, {x + 192, y}};
    *nearEdge = false;
    bool crosses = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        for (int e = 0; e < 4; ++e) {
            const double* a = c[e];
            const double* b = c[(e + 1) % 4];
            if (SegmentDistance(v[i].x, v[i].y, a[0], a[1], b[0], b[1]) < 0.05 ||
                SegmentDistance(a[0], a[1], v[j].x, v[j].y, v[i].x, v[i].y) < 0.05)
                *nearEdge = true;
            double d1x = b[0] - a[0], d1y = b[1] - a[1], d2x = v[i].x - v[j].x, d2y = v[i].y - v[j].y;
            double den = d1x * d2y - d1y * d2x;
            if (den == 0)
                continue;
            double qx = v[j].x - a[0], qy = v[j].y - a[1];
            double s = (qx * d2y - qy * d2x) / den, t = (qx * d1y - qy * d1x) / den;
            if (s >= 0 && s <= 1 && t >= 0 && t <= 1)
                crosses = true;
        }
    }
    if (crosses)
        return 1;
    return CrossingInside(v, x, y) ? 3 : 0;
}

TEST(ZoneCoverage, CodesAgreeWithBruteForce) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> centre(-500, 6600);
    std::uniform_real_distribution<float> size(50, 2500);
    unsigned compared = 0;
    for (int polygon = 0; polygon < 80; ++polygon) {
        Set s;
        std::vector<Vec2> v = Star(&random, centre(random), centre(random), size(random), 3 + polygon % 30);
        IZones::Zone* zone = s.Make(v);
        const RectI& c = zone->cells;
        ASSERT_EQ((c.x1 - c.x0) % 4, 0);
        ASSERT_TRUE(ZoneCoverageFits(&s.set, zone));
        // Cells never reach outside the map, but for the width's rounding.
        EXPECT_GE(c.x0, 0);
        EXPECT_GE(c.y0, 0);
        EXPECT_LE(c.y1, 32);
        EXPECT_LT(c.x1, 32 + 4);
        for (int y = c.y0; y < c.y1; ++y)
            for (int x = c.x0; x < c.x1; ++x) {
                bool nearEdge;
                unsigned want = BruteCell(v, 192.0 * x, 192.0 * y, &nearEdge);
                if (nearEdge)
                    continue;
                ++compared;
                ASSERT_EQ(ZoneCellCode(&s.set, zone, x, y), want) << polygon << " cell " << x << "," << y;
            }
    }
    EXPECT_GT(compared, 5000u);
}

TEST(ZoneCoverage, AZoneSmallerThanACell) {
    Set s;
    IZones::Zone* missing = s.Make({{50, 50}, {60, 100}, {100, 50}});
    IZones::Zone* corner = s.Make({{-10, -10}, {-10, 20}, {20, 20}, {20, -10}});
    EXPECT_EQ(ZoneCellCode(&s.set, missing, 0, 0), ZONE_COVER_NONE);
    EXPECT_EQ(ZoneCellCode(&s.set, corner, 0, 0), ZONE_COVER_PART);
    EXPECT_EQ(corner->cells.x0, 0);  // clipped to the map
}

// Stored bitmaps: zone A over cells x 2..10, y 0..4, code 3 everywhere but cell (9, 3),
// which is 1; zone B over cells x -4..0, y 0..1, code 3 in cell -1 only.
TEST(ZoneCoverage, ChunkCodes) {
    ZoneSet set;
    ZoneSetInit(&set, kMap, false);
    set.coverage.Add(0x00);
    for (int k = 0; k < 8; ++k)
        set.coverage.Add(0xFF);
    set.coverage[1 + 3 * 2 + 1] = 0xFD;
    set.coverage.Add(0x03);
    IZones::Zone a{};
    a.cells = {2, 0, 10, 4};
    a.coverageOffset = 1;
    IZones::Zone b{};
    b.cells = {-4, 0, 0, 1};
    b.coverageOffset = 9;
    IZones::Zone shifted{};  // the same bytes over cells x 3..11
    shifted.coverageOffset = 1;
    shifted.cells = {3, 0, 11, 4};
    struct Case {
        const IZones::Zone* zone;
        unsigned level;
        int cx, cy;
        unsigned want;
    } cases[] = {
        {&a, 2, 2, 0, 3},       // cells 4..5 x 0..1
        {&a, 2, 1, 0, 3},       // cells 2..3, the rectangle's first
        {&a, 2, 0, 0, 0},       // cells 0..1 miss the rectangle
        {&a, 2, 4, 1, 1},       // cells 8..9 x 2..3 hold (9, 3)
        {&a, 2, 5, 0, 0},       // cells 10..11 miss it
        {&a, 3, 0, 0, 1},       // cells 0..3 clipped to 2..3
        {&shifted, 2, 1, 0, 1}, // cells 2..3 clipped to one column of 3s
        {&a, 1, 2, 3, 3},       // cell (2, 3)
        {&a, 0, 4, 0, 3},       // level-0 chunks 4 and 5: cell 2
        {&a, 0, 5, 1, 3},
        {&a, 0, 19, 7, 1},      // cell (9, 3)
        {&a, 0, 3, 0, 0},       // cell 1
        {&b, 0, -1, 0, 3},      // chunks -1 and -2: cell -1
        {&b, 0, -2, 0, 3},
        {&b, 0, -3, 0, 0},      // cell -2
        {&b, 0, 0, 0, 0},       // chunks 0 and 1: cell 0, outside B
        {&b, 0, 1, 1, 0},
        {&b, 1, -1, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.cx << "," << c.cy);
        EXPECT_EQ(ZoneChunkCoverage(&set, c.zone, c.level, c.cx, c.cy), c.want);
    }
    ZoneSetDestroy(&set);
}

}  // namespace
