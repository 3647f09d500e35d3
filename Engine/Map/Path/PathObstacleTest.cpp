#include "Engine/Map/Path/PathObstacle.h"

#include "Engine/Map/Path/Path.h"
#include "Engine/Map/Path/PathTestPlans.h"
#include "Engine/Map/Path/PathTileMap.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

using namespace path_test;

namespace {

const RectF MAP = {0, 0, 4096, 2048};  // 4 x 2 cells

// A component over MAP whose grid holds the obstacles, through the stored form.
PathPtr WithObstacles(const std::vector<PathObstacle>& obstacles, TestPathChunk plan = Ground({Box(0, 4096, 0, 2048)})) {
    SetObstacles(&plan, MAP, obstacles);
    return Load(plan, MAP);
}

TEST(PathObstacle, GridKeepsAnObstacleInEveryCellItsBoxTouches) {
    // 900 across the border between columns 0 and 1, whose box reaches 1000 on both sides.
    const PathObstacle obstacles[] = {{1024, 500, 900}, {3500, 1500, 10}, {100, 100, 0}, {-5000, 500, 100}};
    PathObstacleGrid grid;
    PathObstacleGridBuild(&grid, MAP, 4, obstacles);
    EXPECT_EQ(grid.width, 4u);
    EXPECT_EQ(grid.height, 2u);
    // Row 0 is the map's top: y 1024..2048.
    const uint32_t expected[8] = {1, 1, 0, 1, 1, 1, 0, 0};
    for (uint32_t c = 0; c < 8; ++c)
        EXPECT_EQ(grid.cells[c].count, expected[c]) << "cell " << c;
    EXPECT_EQ(grid.entries.Count(), 5u) << "no radius and off the map add nothing";
    EXPECT_TRUE(PathObstaclesCover(&grid, MAP, {1020, 1300}));
    EXPECT_TRUE(PathObstaclesCover(&grid, MAP, {1030, 1300})) << "found from both cells";
}

TEST(PathObstacle, CoverIsStrictlyInsideTheMapAndTheCircle) {
    const PathObstacle obstacles[] = {{0, 500, 200}, {2000, 1000, 100}};
    PathObstacleGrid grid;
    PathObstacleGridBuild(&grid, MAP, 2, obstacles);
    const struct {
        Vec2 p;
        bool covered;
    } cases[] = {
        {{0, 500}, false},      // on the map's edge
        {{1, 500}, true},       {{2000, 1000}, true}, {{2099, 1000}, true},
        {{2100, 1000}, false},  // on the circle
        {{3000, 1000}, false},  {{4096, 2048}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathObstaclesCover(&grid, MAP, c.p), c.covered) << c.p.x << "," << c.p.y;
}

TEST(PathObstacle, CellsAndGridKeepTheirStoredLimits) {
    std::vector<PathObstacle> many(300, PathObstacle{500, 500, 10});
    TestLogLines log;
    PathObstacleGrid grid;
    PathObstacleGridBuild(&grid, MAP, (unsigned)many.size(), many.data());
    EXPECT_EQ(grid.cells[4].count, 255u);
    EXPECT_EQ(grid.entries.Count(), 255u);
    EXPECT_FALSE(log.ReadErrors().empty());
    // Spread over a large map, the grid as a whole stops at 65535 entries.
    const RectF large = {0, 0, 262144, 262144};
    std::vector<PathObstacle> spread;
    for (int i = 0; i < 70000; ++i)
        spread.push_back({(float)(i % 256) * 1024 + 512, (float)(i / 256) * 1024 + 512, 10});
    PathObstacleGridBuild(&grid, large, (unsigned)spread.size(), spread.data());
    EXPECT_EQ(grid.entries.Count(), 65535u);
    EXPECT_FALSE(log.ReadErrors().empty());
}

TEST(PathObstacle, QueryFindsTheFirstContactAlongTheMove) {
    const struct {
        const char* what;
        Vec2 start, d;
        float radius;
        float t;
        Vec2 centre;
    } cases[] = {
        {"head on", {300, 500}, {400, 0}, 10, 0.35f, {500, 500}},
        {"the nearer of two", {300, 500}, {1000, 0}, 10, 0.14f, {500, 500}},
        {"already touching", {545, 500}, {-100, 0}, 10, 0, {500, 500}},
        {"receding from an overlap", {455, 500}, {-100, 0}, 10, INFINITY, {INFINITY, INFINITY}},
        {"a contact past the move's end is still reported", {545, 500}, {100, 0}, 10, 1.95f, {800, 500}},
        {"passing by", {300, 600}, {400, 0}, 10, INFINITY, {INFINITY, INFINITY}},
        {"no move", {300, 500}, {0, 0}, 10, INFINITY, {INFINITY, INFINITY}},
        {"across a cell border", {900, 1500}, {300, 0}, 0, 0.5f, {1200, 1500}},
    };
    PathPtr path = WithObstacles({{500, 500, 50}, {800, 500, 50}, {1200, 1500, 150}});
    ASSERT_TRUE(path);
    for (const auto& c : cases) {
        Vec2 centre;
        float radius = -1;
        float t = PathQueryObstacle(path.get(), At(c.start.x, c.start.y), c.d, c.radius, MAP, &centre, &radius);
        if (isinf(c.t)) {
            EXPECT_TRUE(isinf(t)) << c.what;
            EXPECT_EQ(radius, 0) << c.what;
        } else {
            EXPECT_NEAR(t, c.t, 1e-4) << c.what;
            EXPECT_NE(radius, 0) << c.what;
        }
        EXPECT_EQ(centre.x, c.centre.x) << c.what;
        EXPECT_EQ(centre.y, c.centre.y) << c.what;
    }
    Vec2 centre;
    float radius;
    EXPECT_TRUE(isinf(PathQueryObstacle(path.get(), At(300, 500), {400, 0}, 10, {2048, 0, 4096, 1024}, &centre,
                                        &radius)))
        << "outside the search rectangle";
}

TEST(PathObstacle, CheckPositionRefusesCoveredPoints) {
    PathPtr path = WithObstacles({{500, 500, 50}});
    EXPECT_FALSE(PathCheckPosition(path.get(), At(510, 500)));
    EXPECT_TRUE(PathCheckPosition(path.get(), At(600, 500)));
}

TEST(PathTileMap, GroundTrapezoidsClearTheirTiles) {
    const struct {
        const char* what;
        RectF map;
        TestPathChunk plan;
        uint32_t columns, rows;
        std::vector<uint8_t> tiles;
    } cases[] = {
        {"192 x 96: two tiles, the left one walkable", {0, 0, 192, 96}, Ground({Box(0, 90, 0, 96)}), 2, 1, {0, 1}},
        // Each row spans the sides where they cross its top line: 0..100, then 0..190.
        {"a slanted side", {0, 0, 288, 192}, Ground({Trapezoid(0, 100, 192, 0, 280, 0)}), 3, 2, {0, 0, 1, 0, 0, 1}},
        {"far beyond the map: clipped", {0, 0, 192, 192}, Ground({Box(-1e6f, 1e6f, -1e6f, 1e6f)}), 2, 2,
         {0, 0, 0, 0}},
        {"only the ground plane", {0, 0, 192, 96}, BridgePlan(), 2, 1, {0, 0}},
        {"no path maps: all 1", {0, 0, 192, 96}, TestPathChunk(), 2, 1, {1, 1}},
    };
    for (const auto& c : cases) {
        PathPtr path = Load(c.plan, c.map);
        ASSERT_TRUE(path) << c.what;
        uint32_t dims[2];
        TArray<uint8_t> tiles;
        PathGetTileMap(path.get(), dims, &tiles);
        EXPECT_EQ(dims[0], c.columns) << c.what;
        EXPECT_EQ(dims[1], c.rows) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(tiles.Ptr(), tiles.Ptr() + tiles.Count()), c.tiles) << c.what;
    }
}

}  // namespace
