#include "Engine/Map/Path/Path.h"

#include "Engine/Map/Path/PathLocate.h"
#include "Engine/Map/Path/PathTestPlans.h"

#include <gtest/gtest.h>

#include <math.h>
#include <random>
#include <vector>

using namespace path_test;

namespace {

struct Point {
    float x, y;
    uint32_t plane;
};

std::vector<Point> Walk(PathState* path, PathPosition start, Vec2 direction, float distance, unsigned mode,
                        unsigned maxCount = 16, bool* ok = nullptr) {
    std::vector<PathPosition> out(maxCount);
    unsigned count = 99;
    bool result = PathQueryDirection(path, start, direction, distance, mode, maxCount, &count, out.data());
    if (ok)
        *ok = result;
    else
        EXPECT_TRUE(result);
    std::vector<Point> points;
    for (unsigned i = 0; i < count; ++i)
        points.push_back({out[i].position.x, out[i].position.y, out[i].plane});
    return points;
}

void ExpectPoints(const std::vector<Point>& got, const std::vector<Point>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 0.01f) << what << ", point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 0.01f) << what << ", point " << i;
        EXPECT_EQ(got[i].plane, want[i].plane) << what << ", point " << i;
    }
}

// A room 200 x 200; the same with its top at 150; an L whose right wall ends at 150 where
// the room widens to 400.
TestPathChunk Room() {
    return Ground({Box(0, 200, 0, 200)});
}
TestPathChunk LowRoom() {
    return Ground({Box(0, 200, 0, 150)});
}
TestPathChunk WideningRoom() {
    return Ground({Box(0, 200, 0, 150), Box(0, 400, 150, 300)});
}

TEST(PathDir, WalksStopOrSlideAtWalls) {
    const Vec2 slant = {0.8f, 0.6f};
    const struct {
        const char* what;
        TestPathChunk plan;
        PathPosition start;
        Vec2 direction;
        float distance;
        unsigned mode;
        std::vector<Point> points;
    } cases[] = {
        {"in the open: the end", Room(), At(50, 50), slant, 50, PATH_DIR_STRAIGHT, {{90, 80, 0}}},
        {"along the x axis, tilted", Room(), At(50, 50), {1, 0}, 100, PATH_DIR_STRAIGHT, {{149.9999f, 50.1f, 0}}},
        {"along the y axis, tilted", Room(), At(50, 50), {0, -1}, 20, PATH_DIR_STRAIGHT, {{50.02f, 30, 0}}},
        {"100 toward a wall 30 away, straight", Room(), At(176, 100), slant, 100, PATH_DIR_STRAIGHT, {{200, 118, 0}}},
        {"100 toward a wall 30 away, sliding: 70 along it", Room(), At(176, 100), slant, 100, PATH_DIR_SLIDE,
         {{200, 118, 0}, {200, 188, 0}}},
        {"the wall turns against the motion", LowRoom(), At(176, 100), slant, 100, PATH_DIR_SLIDE,
         {{200, 118, 0}, {200, 150, 0}}},
        {"the motion leaves the wall first", WideningRoom(), At(176, 100), slant, 100, PATH_DIR_SLIDE,
         {{200, 118, 0}, {200, 150, 0}, {230.4f, 172.8f, 0}}},
        {"onto the bridge", BridgePlan(), At(150, 100), {1, 0}, 100, PATH_DIR_STRAIGHT,
         {{200, 100.05f, 1}, {250, 100.1f, 1}}},
        {"over the bridge to the far wall", BridgePlan(), At(150, 100), {1, 0}, 1000, PATH_DIR_STRAIGHT,
         {{200, 100.05f, 1}, {400, 100.25f, 0}, {600, 100.45f, 0}}},
        // Along the bridge's side rail to its end, where the east room's wall carries on
        // beyond the portal's window and the motion leaves it.
        {"sliding off the bridge's end", BridgePlan(), At(350, 140, 1), slant, 100, PATH_DIR_SLIDE,
         {{363.333f, 150, 1}, {400, 150, 0}, {437.333f, 178, 0}}},
        {"a start that does not locate", Room(), At(500, 500), slant, 10, PATH_DIR_STRAIGHT, {}},
        {"maxCount 1", WideningRoom(), At(176, 100), slant, 100, PATH_DIR_SLIDE, {{200, 118, 0}}},
    };
    for (const auto& c : cases) {
        PathPtr path = Load(c.plan);
        ASSERT_TRUE(path) << c.what;
        unsigned maxCount = std::string(c.what) == "maxCount 1" ? 1 : 16;
        ExpectPoints(Walk(path.get(), c.start, c.direction, c.distance, c.mode, maxCount), c.points, c.what);
    }
}

TEST(PathDir, DisabledPlaneOrUnpairedPortalIsAWall) {
    PathPtr path = Load(BridgePlan());
    PathDisablePlane(path.get(), 1);
    ExpectPoints(Walk(path.get(), At(150, 100), {1, 0}, 100, PATH_DIR_STRAIGHT), {{200, 100.05f, 0}}, "disabled");
    PathPtr unpaired = Load(BridgePlan(9));
    ExpectPoints(Walk(unpaired.get(), At(150, 100), {1, 0}, 1000, PATH_DIR_STRAIGHT),
                 {{200, 100.05f, 1}, {400, 100.25f, 1}}, "the bridge's east end leads nowhere");
}

TEST(PathDir, EndFarOutsideTheMapIsNotWritten) {
    // Trapezoids reach past a map rectangle of 0..1000.
    for (float distance : {1900.f, 2100.f}) {
        PathPtr path = Load(Ground({Box(0, 5000, 0, 200)}), {0, 0, 1000, 1000});
        std::vector<Point> points = Walk(path.get(), At(50, 100), {1, 0}, distance, PATH_DIR_STRAIGHT);
        EXPECT_EQ(points.size(), distance < 1950 ? 1u : 0u) << distance;
    }
}

TEST(PathDir, SlidingAroundCornersKeepsToTheWalls) {
    // Up the U's left corridor into the one across, then along its top wall.
    PathPtr path = Load(UPlan());
    std::vector<Point> points = Walk(path.get(), At(50, 250), {0.6f, 0.8f}, 300, PATH_DIR_SLIDE);
    ExpectPoints(points, {{162.5f, 400, 0}, {275, 400, 0}}, "through the window, then along the wall");
    for (const Point& p : points) {
        PathPosition at = At(p.x, p.y, p.plane);
        EXPECT_TRUE(PathLocate(path.get(), &at)) << p.x << "," << p.y;
    }
}

}  // namespace

namespace {

// The least squared distance from a point to the trapezoids of a plane.
float DistanceToPlane(const PathState* path, const Vec2& p, uint32_t plane) {
    float best = INFINITY;
    const PathMap& map = path->staticData->map[plane];
    for (uint32_t i = 0; i < map.trapezoidCount; ++i)
        best = fminf(best, PathTrapezoidDistance(p, &map.trapezoids[i]));
    return best;
}

// Walks from random points in random directions keep to the walkable planes and never go
// further than asked.
TEST(PathDir, RandomWalksStayOnTheirPlanesAndWithinTheirDistance) {
    std::mt19937 random(1994);
    std::uniform_real_distribution<float> x(0, 600), y(0, 400), angle(0, 6.2831853f), length(0, 900);
    const TestPathChunk plans[] = {UPlan(), Hall(), BridgePlan(), WideningRoom(),
                                   TestPathBrickWall(8, 6, 100, 50, 6, 7)};
    for (const TestPathChunk& plan : plans) {
        PathPtr path = Load(plan);
        ASSERT_TRUE(path);
        for (int i = 0; i < 300; ++i) {
            PathPosition start = At(x(random), y(random), (uint32_t)i % (uint32_t)plan.planes.size());
            if (!FindTrapezoid(path.get(), start))
                continue;
            float a = angle(random), distance = length(random);
            for (unsigned mode : {PATH_DIR_STRAIGHT, PATH_DIR_SLIDE}) {
                std::vector<Point> points = Walk(path.get(), start, {cosf(a), sinf(a)}, distance, mode, 64);
                Point from = {start.position.x, start.position.y, start.plane};
                float walked = 0;
                for (const Point& p : points) {
                    EXPECT_LT(DistanceToPlane(path.get(), {p.x, p.y}, p.plane), 1e-3f)
                        << p.x << "," << p.y << " on " << p.plane << ", mode " << mode;
                    walked += sqrtf((p.x - from.x) * (p.x - from.x) + (p.y - from.y) * (p.y - from.y));
                    from = p;
                }
                EXPECT_LE(walked, distance + 0.1f) << "mode " << mode;
                if (mode == PATH_DIR_STRAIGHT) {
                    EXPECT_FALSE(points.empty());
                }
            }
        }
    }
}

}  // namespace
