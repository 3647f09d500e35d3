#include "Engine/Map/Path/Path.h"

#include "Engine/Map/Path/PathFunnel.h"
#include "Engine/Map/Path/PathLocate.h"
#include "Engine/Map/Path/PathTestPlans.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <set>
#include <vector>

using namespace path_test;

namespace {

constexpr float NEAR = 0.01f;

struct Point {
    float x, y;
    uint32_t plane;
};

std::vector<Point> Route(PathState* path, PathPosition start, PathPosition goal, float limit = 1e6f,
                         unsigned maxCount = 16) {
    std::vector<PathPosition> out(maxCount);
    unsigned count = 99;
    PathSearch(path, start, goal, limit, maxCount, &count, out.data());
    std::vector<Point> points;
    for (unsigned i = 0; i < count; ++i)
        points.push_back({out[i].position.x, out[i].position.y, out[i].plane});
    EXPECT_TRUE(path->nodeList.Count() == 0 && path->priQ.Count() == 0) << "the search leaves its scratch empty";
    return points;
}

void ExpectRoute(const std::vector<Point>& got, const std::vector<Point>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, NEAR) << what << ", point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, NEAR) << what << ", point " << i;
        EXPECT_EQ(got[i].plane, want[i].plane) << what << ", point " << i;
    }
}

const PathTrapezoid* Trapezoid(PathState* path, uint32_t plane, uint32_t index) {
    return &path->staticData->map[plane].trapezoids[index];
}

TEST(PathLocate, ExactLocationFindsTheContainingTrapezoid) {
    PathPtr path = Load(UPlan());
    const struct {
        float x, y;
        int index;  // -1: none
    } cases[] = {
        {50, 50, 0}, {150, 350, 1}, {250, 10, 2}, {0, 100, 0},  // on a left wall: contained
        {150, 100, -1}, {50, 400, -1},                           // the yard between; on the top line
        {-1, 100, -1},
    };
    for (const auto& c : cases) {
        const PathTrapezoid* found = FindTrapezoid(path.get(), At(c.x, c.y));
        EXPECT_EQ(found, c.index < 0 ? nullptr : Trapezoid(path.get(), 0, (uint32_t)c.index)) << c.x << "," << c.y;
    }
    EXPECT_EQ(FindTrapezoid(path.get(), At(50, 50, 1)), nullptr) << "a plane past the planes";
}

// A Y node whose point is the query point tries the node above first.
TEST(PathLocate, PointOnAYNodesPointTriesAboveFirst) {
    TestPathChunk chunk = Ground({Box(0, 100, 0, 100), Box(0, 100, 100, 200)});
    TestPathPlane& plane = chunk.planes[0];
    plane.vertices = {{50, 100}};
    plane.xNodes.clear();
    plane.yNodes = {{0, TEST_PATH_SINK + 1, TEST_PATH_SINK + 0}};
    plane.sinks = {0, 1};
    plane.rootType = 1;
    PathPtr path = Load(chunk);
    ASSERT_TRUE(path);
    EXPECT_EQ(FindTrapezoid(path.get(), At(50, 100)), Trapezoid(path.get(), 0, 1));
    EXPECT_EQ(FindTrapezoid(path.get(), At(51, 100)), Trapezoid(path.get(), 0, 1)) << "equal y: x decides";
    EXPECT_EQ(FindTrapezoid(path.get(), At(49, 100)), Trapezoid(path.get(), 0, 0));
}

// A point beside the walkable area is found within 50 units and moved onto the wall.
TEST(PathLocate, BufferedLocationMovesANearPointOntoTheWall) {
    PathPtr path = Load(Ground({Box(0, 100, 0, 100)}));
    const struct {
        float x, y;
        bool found;
        float movedX, movedY;
    } cases[] = {
        {-30, 50, true, 0.01f, 50},     // 30 left of the left wall: onto it, moved in
        {-60, 50, false, -60, 50},      // too far
        {50, 130, true, 50, 100},       // above the top edge
        {-30, -30, true, 0, 0},         // off a corner: onto the bottom edge's end
        {50, 50, true, 50, 50},         // inside: not moved
    };
    for (const auto& c : cases) {
        PathPosition out;
        const PathTrapezoid* t = PathLocatePosition(path.get(), At(c.x, c.y), &out);
        EXPECT_EQ(t != nullptr, c.found) << c.x << "," << c.y;
        EXPECT_NEAR(out.position.x, c.movedX, 1e-4) << c.x << "," << c.y;
        EXPECT_NEAR(out.position.y, c.movedY, 1e-4) << c.x << "," << c.y;
        EXPECT_EQ(out.trapezoid, t);
        EXPECT_EQ(path->nodeCache.m_count, 0u);
    }
    PathPosition p = At(-30, 50);
    EXPECT_TRUE(PathLocate(path.get(), &p));
    EXPECT_FALSE(PathCheckPosition(path.get(), At(-30, 50))) << "located, but moved";
    EXPECT_TRUE(PathCheckPosition(path.get(), At(30, 50)));
}

TEST(PathLocate, DistanceIsSquaredToTheNearestEdge) {
    PathPtr path = Load(Hall());
    const PathTrapezoid* t = Trapezoid(path.get(), 0, 0);  // bottom 100..300, top 50..350 at 100
    EXPECT_EQ(PathTrapezoidDistance({200, 50}, t), 0);
    EXPECT_FLOAT_EQ(PathTrapezoidDistance({200, -10}, t), 100);
    EXPECT_FLOAT_EQ(PathTrapezoidDistance({360, 100}, t), 100);
    EXPECT_FLOAT_EQ(PathTrapezoidDistance({90, -10}, t), 200);  // the bottom-left corner
}

TEST(PathSearch, RoutesOnHandDrawnPlans) {
    const struct {
        const char* what;
        TestPathChunk plan;
        PathPosition start, goal;
        unsigned maxCount;
        std::vector<Point> route;
    } cases[] = {
        {"start and goal in one trapezoid", UPlan(), At(10, 10), At(90, 250), 16, {{90, 250, 0}}},
        {"a straight corridor gives the goal only", Corridor(), At(50, 10), At(60, 290), 16, {{60, 290, 0}}},
        {"one corner", LPlan(), At(50, 50), At(250, 350), 16, {{100, 300, 0}, {250, 350, 0}}},
        {"two corners", UPlan(), At(50, 50), At(250, 50), 16, {{100, 300, 0}, {200, 300, 0}, {250, 50, 0}}},
        {"maxCount 1 keeps the first corner", UPlan(), At(50, 50), At(250, 50), 1, {{100, 300, 0}}},
        {"a goal beside the walls is moved onto them", LPlan(), At(50, 50), At(250, 420), 16,
         {{100, 300, 0}, {250, 400, 0}}},
        {"down and up again around a wall", Hall(), At(160, 350), At(220, 350), 16,
         {{180, 300, 0}, {200, 300, 0}, {220, 350, 0}}},
        // Two corridors, equally good, into the room of the goal: the later offer (through the
        // right corridor, expanded second) stands.
        {"equal offers", Ground({Box(0, 300, 0, 100), Box(0, 100, 100, 200), Box(200, 300, 100, 200),
                                 Box(0, 300, 200, 300)}),
         At(150, 10), At(150, 290), 16, {{200, 100, 0}, {200, 200, 0}, {150, 290, 0}}},
        {"across the bridge and back", BridgePlan(), At(100, 100), At(500, 100), 16,
         {{200, 100, 1}, {400, 100, 0}, {500, 100, 0}}},
        {"bridge crossings merge with the corners there", BridgePlan(), At(100, 190), At(500, 190), 16,
         {{200, 150, 1}, {400, 150, 0}, {500, 190, 0}}},
    };
    for (const auto& c : cases) {
        PathPtr path = Load(c.plan);
        ASSERT_TRUE(path) << c.what;
        ExpectRoute(Route(path.get(), c.start, c.goal, 1e6f, c.maxCount), c.route, c.what);
    }
}

TEST(PathSearch, LimitZeroFallsBackToTheStraightProbe) {
    PathPtr path = Load(UPlan());
    ExpectRoute(Route(path.get(), At(50, 50), At(250, 50), 0), {{50, 50, 0}}, "a probe of length 0");
    // The probe's direction along the x axis is tilted to (0.999999, 0.001).
    ExpectRoute(Route(path.get(), At(50, 50), At(250, 50), 200), {{100, 50.05f, 0}},
                "the probe toward the goal stops at the wall");
    ExpectRoute(Route(path.get(), At(50, 50), At(250, 50), 30), {{80, 50.03f, 0}}, "too short to reach the wall");
}

TEST(PathSearch, GoalOverTheStartOnAnotherPlaneGivesThePointUnderIt) {
    PathPtr path = Load(BridgePlan());
    // The goal on the bridge above the west room's floor? The bridge lies over x 200..400,
    // so a goal there on plane 0 is under the bridge, in no ground trapezoid.
    ExpectRoute(Route(path.get(), At(150, 100), At(150, 100, 1), 0), {{150, 100, 0}},
                "the west room holds the goal's x and y");
}

TEST(PathSearch, DisabledPlaneIsNeverCrossedUntilEnabledAgain) {
    PathPtr path = Load(BridgePlan());
    PathDisablePlane(path.get(), 1);
    ExpectRoute(Route(path.get(), At(100, 100), At(500, 100), 1000), {{200, 100.1f, 0}},
                "the probe stops at the portal, a wall now");
    PathEnablePlane(path.get(), 1);
    ExpectRoute(Route(path.get(), At(100, 100), At(500, 100), 1000), {{200, 100, 1}, {400, 100, 0}, {500, 100, 0}},
                "enabled again");
}

TEST(PathSearch, UnpairedOrClosedPortalIsAWall) {
    PathPtr unpaired = Load(BridgePlan(9));
    ASSERT_TRUE(unpaired);
    std::vector<Point> route = Route(unpaired.get(), At(100, 100), At(500, 100), 1000);
    ASSERT_FALSE(route.empty());
    EXPECT_LT(route.back().x, 401) << "the bridge's east end leads nowhere";
    // A closed portal stops the search; the straight probe that follows does not consult the
    // flag and walks on to the far wall.
    TestPathChunk closed = BridgePlan();
    closed.planes[0].portals[0].flags = 4;
    PathPtr path = Load(closed);
    ExpectRoute(Route(path.get(), At(100, 100), At(500, 100), 1000), {{200, 100.1f, 1}, {400, 100.3f, 0}, {600, 100.5f, 0}}, "closed");
}

TEST(PathSearch, StartThatDoesNotLocateGivesNoRoute) {
    PathPtr path = Load(UPlan());
    EXPECT_TRUE(Route(path.get(), At(150, 100), At(50, 50)).empty());
}

TEST(PathFunnel, CrossTestHasATolerance) {
    const struct {
        Vec2 a, b;
        float want;
    } cases[] = {
        {{0, 0}, {1, 1}, 0},    {{1, 0}, {0, 1}, 1},          {{1, 0}, {0, -1}, -1},
        {{100, 0}, {100, 0.02f}, 2},                            // 1 or more: the raw product
        {{100, 0}, {100, 0.005f}, 0},                           // below 1: the angle decides
        {{1, 0}, {1, 0.005f}, 0},                               // below 0.01
        {{0.1f, 0}, {0, 0.1f}, 0.01f},                          // small but square: kept
        {{0.5f, 0}, {0.5f, 0.015f}, 0},                         // 0.0075 raw: inside the band
        {{0.2f, 0}, {0.2f, 0.001f}, 0},                         // tiny angle after normalising
    };
    for (const auto& c : cases)
        EXPECT_NEAR(PathCross(c.a, c.b), c.want, 1e-6) << c.a.x << "," << c.a.y << " x " << c.b.x << "," << c.b.y;
}

// Connected by a breadth-first walk over neighbours and open, paired portals.
bool Reachable(const PathState* path, const PathTrapezoid* from, const PathTrapezoid* to) {
    std::set<const PathTrapezoid*> seen = {from};
    std::deque<std::pair<const PathTrapezoid*, uint32_t>> queue = {{from, 0}};
    while (!queue.empty()) {
        auto [t, plane] = queue.front();
        queue.pop_front();
        if (t == to)
            return true;
        std::vector<std::pair<const PathTrapezoid*, uint32_t>> next;
        for (const PathTrapezoid* n : {t->above[0], t->above[1], t->below[0], t->below[1]})
            if (n)
                next.push_back({n, plane});
        for (uint16_t index : {t->portalLeft, t->portalRight}) {
            if (index == PATH_PORTAL_NONE)
                continue;
            const PathPortal& portal = path->staticData->map[plane].portals[index];
            if (!portal.pair || (portal.flags & PATH_PORTAL_CLOSED))
                continue;
            for (uint32_t i = 0; i < portal.pair->trapezoidCount; ++i)
                next.push_back({portal.pair->trapezoids[i], portal.pair->map});
        }
        for (auto n : next)
            if (seen.insert(n.first).second)
                queue.push_back(n);
    }
    return false;
}

// The least squared distance from a point to the trapezoids of a plane.
float DistanceToPlane(const PathState* path, const Vec2& p, uint32_t plane) {
    float best = INFINITY;
    const PathMap& map = path->staticData->map[plane];
    for (uint32_t i = 0; i < map.trapezoidCount; ++i)
        best = fminf(best, PathTrapezoidDistance(p, &map.trapezoids[i]));
    return best;
}

TEST(PathSearch, RandomPointsLocateAndRouteLikeBruteForce) {
    std::mt19937 random(94);
    std::uniform_real_distribution<float> x(-20, 620), y(-20, 420);
    // The brick wall's query DAG halves rows and bricks, as a built map's does.
    const TestPathChunk plans[] = {UPlan(), Hall(), BridgePlan(), TestPathBrickWall(8, 6, 100, 50, 6, 7)};
    for (const TestPathChunk& plan : plans) {
        PathPtr path = Load(plan);
        ASSERT_TRUE(path);
        std::vector<PathPosition> inside;
        for (int i = 0; i < 400; ++i) {
            PathPosition p = At(x(random), y(random), i % (uint32_t)plan.planes.size());
            const PathMap& map = path->staticData->map[p.plane];
            std::vector<const PathTrapezoid*> holding;
            for (uint32_t k = 0; k < map.trapezoidCount; ++k)
                if (PathTrapezoidContains(p.position, &map.trapezoids[k]))
                    holding.push_back(&map.trapezoids[k]);
            const PathTrapezoid* found = FindTrapezoid(path.get(), p);
            if (holding.empty()) {
                EXPECT_EQ(found, nullptr) << p.position.x << "," << p.position.y;
            } else {
                EXPECT_NE(std::find(holding.begin(), holding.end(), found), holding.end())
                    << p.position.x << "," << p.position.y;
                p.trapezoid = found;
                inside.push_back(p);
            }
        }
        for (size_t i = 0; i + 1 < inside.size(); i += 2) {
            const PathPosition& start = inside[i];
            const PathPosition& goal = inside[i + 1];
            std::vector<Point> route = Route(path.get(), start, goal, 1e6f, 64);
            ASSERT_FALSE(route.empty());
            if (Reachable(path.get(), PathTrapezoidOf(start), PathTrapezoidOf(goal))) {
                EXPECT_NEAR(route.back().x, goal.position.x, NEAR);
                EXPECT_NEAR(route.back().y, goal.position.y, NEAR);
                EXPECT_EQ(route.back().plane, goal.plane);
            }
            // Every leg runs over walkable ground of the plane it starts on.
            Point from = {start.position.x, start.position.y, start.plane};
            for (const Point& to : route) {
                for (float f : {0.25f, 0.5f, 0.75f}) {
                    Vec2 m = {from.x + f * (to.x - from.x), from.y + f * (to.y - from.y)};
                    EXPECT_LT(DistanceToPlane(path.get(), m, from.plane), 1e-3)
                        << "leg to " << to.x << "," << to.y << " from " << from.x << "," << from.y;
                }
                from = to;
            }
        }
    }
}

}  // namespace

namespace {

// A corridor of more windows than the funnel's 3,000 steps: the route ends as written so far
// (here nothing, the corridor being straight), with a log line, never a stop.
TEST(PathFunnel, StepBoundEndsTheRouteAsWrittenSoFar) {
    std::vector<TestPathTrapezoid> boxes;
    for (int i = 0; i < 3100; ++i)
        boxes.push_back(Box(0, 10, (float)i, (float)i + 1));
    PathPtr path = Load(Ground(boxes));
    ASSERT_TRUE(path);
    TestLogLines log;
    EXPECT_TRUE(Route(path.get(), At(5, 0.5f), At(5, 3099.5f)).empty());
    bool logged = false;
    for (const std::string& line : log.Read())
        logged |= line.rfind("1:PathFind: map=0 ", 0) == 0;
    EXPECT_TRUE(logged);
    ExpectRoute(Route(path.get(), At(5, 0.5f), At(6, 2000.5f)), {{6, 2000.5f, 0}}, "within the bound");
}

}  // namespace
