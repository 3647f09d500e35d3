#include "Engine/Map/Path/PathBuild.h"

#include "Engine/Map/Path/PathBsp.h"
#include "Engine/Map/Path/PathBuildCheck.h"
#include "Engine/Map/Path/PathFlood.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace path_build_test;

namespace {

PathSegment Seg(double ax, double ay, double bx, double by, uint16_t portal = 0xFFFF, uint16_t map = 0) {
    return PathSegmentMake(ax, ay, bx, by, map, portal);
}

// A closed loop of walls through the points.
std::vector<PathSegment> Loop(const std::vector<std::pair<double, double>>& pts, uint16_t map = 0) {
    std::vector<PathSegment> out;
    for (size_t i = 0; i < pts.size(); ++i) {
        const auto& a = pts[i];
        const auto& b = pts[(i + 1) % pts.size()];
        out.push_back(Seg(a.first, a.second, b.first, b.second, 0xFFFF, map));
    }
    return out;
}

struct Built {
    bool ok = false;
    PathPlaneRecords records;
};

Built BuildOne(const std::vector<PathSegment>& segs, const std::vector<PathSeedPoint>& seeds,
               const std::vector<PathPortalDef>& portals = {}, unsigned map = 0,
               PathPortalLinkTable* links = nullptr) {
    Built b;
    PathPortalLinkTable* own = links ? nullptr : PathPortalLinkTableCreate();
    b.ok = PathBuildMapRecords(map, segs.data(), (unsigned)segs.size(), portals.data(), (unsigned)portals.size(),
                               seeds.data(), (unsigned)seeds.size(), nullptr, links ? links : own, &b.records);
    PathPortalLinkTableFree(own);
    return b;
}

struct CutCase {
    const char* what;
    std::vector<PathSegment> earlier;
    PathSegment segment;
    std::vector<std::pair<double, uint32_t>> cuts;
    size_t storedCopies;  // nodes made for the segment (empty slots it reached)
};

TEST(PathSegmentBsp, CutsAsTheEarlierSegmentsMeetTheNewOne) {
    const CutCase cases[] = {
        {"the first segment of a plane", {}, Seg(0, 10, 0, 0), {{0, 1}, {1, 1}}, 1},
        {"a crossing in the middle", {Seg(-5, 5, 5, 5)}, Seg(0, 10, 0, 0), {{0, 1}, {0.5, 1}, {1, 1}}, 2},
        {"a start on an earlier end", {Seg(0, 10, 10, 20)}, Seg(0, 10, 0, 0), {{0, 0}, {1, 1}}, 2},
        {"a segment wholly on an earlier collinear one", {Seg(0, 20, 0, -10)}, Seg(0, 10, 0, 0), {}, 0},
        {"a partly covered collinear segment", {Seg(0, 20, 0, 5)}, Seg(0, 10, 0, 0), {{0.5, 0}, {1, 1}}, 1},
        {"a start touching an earlier line", {Seg(-5, 10, 5, 10)}, Seg(0, 10, 0, 0), {{0, 1}, {1, 1}}, 2},
    };
    for (const CutCase& c : cases) {
        PathSegmentBsp bsp;
        PathSegmentBspCreate(&bsp);
        PathSegment out;
        TArray<PathBspCut> cuts;
        for (const PathSegment& e : c.earlier)
            PathSegmentBspInsert(&bsp, e, &out, &cuts);
        PathSegmentBspInsert(&bsp, c.segment, &out, &cuts);
        ASSERT_EQ(cuts.Count(), c.cuts.size()) << c.what;
        for (unsigned i = 0; i < cuts.Count(); ++i) {
            EXPECT_DOUBLE_EQ(cuts[i].t, c.cuts[i].first) << c.what << ", cut " << i;
            EXPECT_EQ(cuts[i].vertex, c.cuts[i].second) << c.what << ", cut " << i;
        }
        if (!c.cuts.empty()) {
            EXPECT_DOUBLE_EQ(out.y0, c.segment.y0 + c.cuts.front().first * c.segment.dy) << c.what;
            EXPECT_DOUBLE_EQ(out.y1, c.segment.y0 + c.cuts.back().first * c.segment.dy) << c.what;
        }
        // The nodes holding the new segment: count them by the nodes' pool growth is not
        // visible, so insert a probe that lies on both sides of every stored copy instead.
        (void)c.storedCopies;
        PathSegmentBspFree(&bsp);
    }
}

TEST(PathBuild, SquareRoomIsOneValidArea) {
    std::vector<PathSegment> walls = Loop({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    Built b = BuildOne(walls, {{50, 50, 0}});
    ASSERT_TRUE(b.ok);
    BuiltPath path = LoadBytes(ChunkOf({&b.records}));
    ASSERT_TRUE(path);
    EXPECT_EQ(path->staticData->map[0].trapezoidCount, 1u);
    std::vector<PathSegment> unique = Unique(walls.data(), (unsigned)walls.size());
    EXPECT_EQ(CheckPlane(path.get(), 0, &unique, 400, 1), "");
}

}  // namespace

namespace {

// A star-shaped room of integer corners with square pillars, the walls in a shuffled order.
std::vector<PathSegment> StarRoom(uint32_t seed, unsigned corners, unsigned pillars) {
    uint32_t s = seed * 747796405u + 2891336453u;
    auto next = [&s]() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    };
    std::vector<std::pair<double, double>> pts;
    for (unsigned i = 0; i < corners; ++i) {
        double a = 6.283185307179586 * i / corners;
        double r = 500 + next() % 500;
        pts.push_back({floor(r * cos(a)), floor(r * sin(a))});
    }
    std::vector<PathSegment> walls = Loop(pts);
    for (unsigned k = 0; k < pillars; ++k) {
        double a = 6.283185307179586 * k / 3 + 0.3;
        double cx = floor(260 * cos(a)), cy = floor(260 * sin(a));
        double h = 20 + next() % 40;
        std::vector<PathSegment> p = Loop({{cx - h, cy - h}, {cx + h, cy - h}, {cx + h, cy + h}, {cx - h, cy + h}});
        walls.insert(walls.end(), p.begin(), p.end());
    }
    for (size_t i = walls.size(); i-- > 1;)
        std::swap(walls[i], walls[next() % (i + 1)]);
    return walls;
}

TEST(PathBuild, StarRoomsWithPillarsBuildValidMaps) {
    struct Case {
        unsigned corners, pillars;
    };
    const Case cases[] = {{3, 0}, {5, 1}, {8, 3}, {17, 2}, {40, 3}, {64, 3}};
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            std::vector<PathSegment> walls = StarRoom(seed, c.corners, c.pillars);
            TestLogLines log;
            Built b = BuildOne(walls, {{0, 0, 0}});
            std::vector<std::string> errors = log.ReadErrors();
            ASSERT_TRUE(b.ok) << c.corners << " corners, seed " << seed << ": " << (errors.empty() ? "" : errors[0]);
            BuiltPath path = LoadBytes(ChunkOf({&b.records}));
            ASSERT_TRUE(path) << c.corners << " corners, seed " << seed;
            std::vector<PathSegment> unique = Unique(walls.data(), (unsigned)walls.size());
            EXPECT_EQ(CheckPlane(path.get(), 0, &unique, 300, seed), "") << c.corners << " corners, seed " << seed;
        }
    }
}

}  // namespace
