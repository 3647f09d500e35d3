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
    unsigned storedCopies;  // nodes made for the segment (the empty slots it reached)
};

TEST(PathSegmentBsp, CutsAsTheEarlierSegmentsMeetTheNewOne) {
    const CutCase cases[] = {
        {"the first segment of a plane", {}, Seg(0, 10, 0, 0), {{0, 1}, {1, 1}}, 1},
        {"a crossing in the middle", {Seg(-5, 5, 5, 5)}, Seg(0, 10, 0, 0), {{0, 1}, {0.5, 1}, {1, 1}}, 2},
        {"a start on an earlier end", {Seg(0, 10, 10, 20)}, Seg(0, 10, 0, 0), {{0, 0}, {1, 1}}, 2},
        {"a segment wholly on an earlier collinear one", {Seg(0, 20, 0, -10)}, Seg(0, 10, 0, 0), {}, 0},
        {"a partly covered collinear segment", {Seg(0, 20, 0, 5)}, Seg(0, 10, 0, 0), {{0.5, 0}, {1, 1}}, 2},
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
        unsigned before = (unsigned)c.earlier.size();
        EXPECT_EQ(PathSegmentBspNodeCount(&bsp) - before, c.storedCopies) << c.what << ": copies stored";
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

namespace {

TEST(PathBuild, AVertexIsSplitAtOnceAndCollinearPiecesMerge) {
    // Walls of the pillar first: its vertices split the whole plane at y 50 and 80; the room's
    // walls then thread those bands, and the pieces inside the room, with the same two sides,
    // become one trapezoid again.
    std::vector<PathSegment> walls = Loop({{500, 50}, {600, 50}, {550, 80}});
    std::vector<PathSegment> room = Loop({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    walls.insert(walls.end(), room.begin(), room.end());
    // A wall ending on the room's corner vertex, outside it.
    walls.push_back(Seg(100, 100, 150, 130));
    Built b = BuildOne(walls, {{50, 40, 0}, {550, 60, 0}});
    ASSERT_TRUE(b.ok);
    const PathPlaneRecords& r = b.records;
    unsigned inRoom = 0;
    for (unsigned i = 0; i < r.trapezoids.Count(); ++i)
        if (r.trapezoids[i].xTopLeft >= 0 && r.trapezoids[i].xTopRight <= 100 && r.trapezoids[i].yTop <= 100 &&
            r.trapezoids[i].yTop > r.trapezoids[i].yBottom)
            ++inRoom;
    EXPECT_EQ(inRoom, 1u) << "the room's pieces merged";
    std::vector<uint32_t> tested;
    for (unsigned i = 0; i < r.yNodes.Count(); ++i) {
        for (uint32_t v : tested)
            EXPECT_NE(v, r.yNodes[i].vertex) << "a vertex splits once";
        tested.push_back(r.yNodes[i].vertex);
    }
    BuiltPath path = LoadBytes(ChunkOf({&b.records}));
    ASSERT_TRUE(path);
    EXPECT_EQ(CheckPlane(path.get(), 0, nullptr, 500, 3), "");
}

TEST(PathBuild, CrossingAndOverlappingWallsBuildValidMaps) {
    const struct {
        const char* what;
        std::vector<PathSegment> walls;
        PathSeedPoint seed;
    } cases[] = {
        {"two rooms whose walls cross",
         [] {
             std::vector<PathSegment> a = Loop({{0, 0}, {200, 0}, {200, 150}, {0, 150}});
             std::vector<PathSegment> b = Loop({{100, 75}, {300, 75}, {300, 250}, {100, 250}});
             a.insert(a.end(), b.begin(), b.end());
             return a;
         }(),
         {150, 100, 0}},
        {"a wall given twice and a collinear overlap",
         [] {
             std::vector<PathSegment> a = Loop({{0, 0}, {200, 0}, {200, 150}, {0, 150}});
             a.push_back(Seg(0, 0, 200, 0));
             a.push_back(Seg(0, 20, 0, 120));
             a.push_back(Seg(0, 100, 0, 200));
             return a;
         }(),
         {50, 50, 0}},
        {"a star of walls through one point",
         [] {
             std::vector<PathSegment> a = Loop({{-100, -100}, {100, -100}, {100, 100}, {-100, 100}});
             for (int k = 0; k < 6; ++k)
                 a.push_back(Seg(0, 0, 80 * cos(k * 1.0472), 80 * sin(k * 1.0472)));
             return a;
         }(),
         {-90, -95, 0}},
    };
    for (const auto& c : cases) {
        TestLogLines log;
        Built b = BuildOne(c.walls, {c.seed});
        std::vector<std::string> errors = log.ReadErrors();
        ASSERT_TRUE(b.ok) << c.what << ": " << (errors.empty() ? "" : errors[0]);
        BuiltPath path = LoadBytes(ChunkOf({&b.records}));
        ASSERT_TRUE(path) << c.what;
        EXPECT_EQ(CheckPlane(path.get(), 0, nullptr, 2000, 5), "") << c.what;
    }
}

// A room split by a portal wall down its middle; the portal leads to plane target.
std::vector<PathSegment> SplitRoom() {
    std::vector<PathSegment> walls = Loop({{0, 0}, {50, 0}, {100, 0}, {100, 100}, {50, 100}, {0, 100}});
    walls.push_back(Seg(50, 100, 50, 0, 0));
    return walls;
}

TEST(PathBuild, PortalsWithinAPlaneAndAcross) {
    const struct {
        const char* what;
        int16_t target;
        uint8_t sides;
        bool ok;
        uint8_t flags[2];  // of the two records within the plane
    } cases[] = {
        {"left side within the plane: the copy is closed", 0, 1, true, {1, 4}},
        {"right side within the plane: the first record is closed", 0, 2, true, {4, 2}},
        {"both sides within the plane: both open", 0, 3, true, {3, 3}},
        {"tagged on both sides across planes", 4, 1, false, {0, 0}},
    };
    for (const auto& c : cases) {
        TestLogLines log;
        Built b = BuildOne(SplitRoom(), {{25, 50, 0}, {75, 50, 0}}, {{0, c.target, 9, c.sides}});
        std::vector<std::string> errors = log.ReadErrors();
        ASSERT_EQ(b.ok, c.ok) << c.what;
        if (!c.ok) {
            ASSERT_FALSE(errors.empty()) << c.what;
            EXPECT_EQ(errors[0].rfind("Failure: Dual-sided portal singleton at (", 0), 0u) << c.what;
            continue;
        }
        const PathPlaneRecords& r = b.records;
        ASSERT_EQ(r.portals.Count(), 2u) << c.what;
        for (unsigned k = 0; k < 2; ++k) {
            EXPECT_EQ(r.portals[k].flags, c.flags[k]) << c.what << ", record " << k;
            EXPECT_EQ(r.portals[k].id, 9) << c.what;
            EXPECT_GE(r.portals[k].trapezoidCount, 1u) << c.what;
        }
        // Trapezoids left of the wall name the first record on their right side, those right
        // of it the copy on their left side.
        for (unsigned i = 0; i < r.trapezoids.Count(); ++i) {
            const PathTrapezoidRecord& t = r.trapezoids[i];
            if (t.yTop == t.yBottom)
                continue;  // a zero-height trapezoid on a portal's end stays
            if (t.xTopRight <= 50.01f && t.xTopLeft >= 0) {
                EXPECT_EQ(t.portalRight, 0) << c.what;
            }
            if (t.xTopLeft >= 49.99f && t.xTopRight <= 100) {
                EXPECT_EQ(t.portalLeft, 1) << c.what;
            }
        }
        BuiltPath path = LoadBytes(ChunkOf({&b.records}));
        ASSERT_TRUE(path) << c.what;
        EXPECT_EQ(CheckPlane(path.get(), 0, nullptr, 500, 7), "") << c.what;
    }
}

TEST(PathBuild, APortalOfTwoSeparateRunsKeepsTheUpperOne) {
    // The east wall: portal, plain wall, portal again, all of one portal definition.
    std::vector<PathSegment> walls = {Seg(0, 300, 0, 0), Seg(0, 0, 100, 0), Seg(100, 300, 0, 300),
                                      Seg(100, 300, 100, 200, 0), Seg(100, 200, 100, 100), Seg(100, 100, 100, 0, 0)};
    // A shelf from the wall's middle keeps the two portal pieces' trapezoids apart.
    walls.push_back(Seg(100, 150, 40, 150));
    Built b = BuildOne(walls, {{50, 250, 0}, {50, 50, 0}}, {{0, 3, 5, 1}});
    ASSERT_TRUE(b.ok);
    const PathPlaneRecords& r = b.records;
    ASSERT_EQ(r.portals.Count(), 1u);
    const PathPortalRecord& p = r.portals[0];
    ASSERT_GE(p.trapezoidCount, 1u);
    for (unsigned k = 0; k < p.trapezoidCount; ++k) {
        const PathTrapezoidRecord& t = r.trapezoids[r.portalTrapezoids[p.first + k]];
        EXPECT_GE(t.yBottom, 200) << "only the upper run";
        EXPECT_EQ(t.portalRight, 0);
    }
    EXPECT_EQ(r.portalTrapezoids.Count(), p.trapezoidCount) << "the list is cut after the run";
}

TEST(PathBuild, UnreachableOrOpenPlanesFailLogged) {
    const struct {
        const char* what;
        std::vector<PathSegment> walls;
        std::vector<PathSeedPoint> seeds;
        const char* line;
    } cases[] = {
        {"a seed outside the room reaches infinity", Loop({{0, 0}, {100, 0}, {100, 100}, {0, 100}}), {{500, 500, 0}},
         "Failure: Infinite trapezoid bounds"},
        {"no seed reaches anything", Loop({{0, 0}, {100, 0}, {100, 100}, {0, 100}}), {},
         "Path build: map 0: no trapezoid reached from a seed point"},
    };
    for (const auto& c : cases) {
        TestLogLines log;
        Built b = BuildOne(c.walls, c.seeds);
        EXPECT_FALSE(b.ok) << c.what;
        std::vector<std::string> errors = log.ReadErrors();
        ASSERT_FALSE(errors.empty()) << c.what;
        EXPECT_EQ(errors[0], c.line) << c.what;
    }
}

}  // namespace
