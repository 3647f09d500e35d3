#pragma once
// Hand-drawn plans for the path tests, written as Bloated chunks and loaded into components.

#include "Engine/Map/Path/Path.h"
#include "Tests/Support/TestPathChunk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace path_test {

const uint32_t GUID[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};

// An upright rectangle as a trapezoid.
inline TestPathTrapezoid Box(float x0, float x1, float y0, float y1) {
    TestPathTrapezoid t;
    t.xTopLeft = t.xBottomLeft = x0;
    t.xTopRight = t.xBottomRight = x1;
    t.yTop = y1;
    t.yBottom = y0;
    return t;
}

inline TestPathTrapezoid Trapezoid(float xTopLeft, float xTopRight, float yTop, float xBottomLeft, float xBottomRight,
                                   float yBottom) {
    TestPathTrapezoid t;
    t.xTopLeft = xTopLeft, t.xTopRight = xTopRight, t.yTop = yTop;
    t.xBottomLeft = xBottomLeft, t.xBottomRight = xBottomRight, t.yBottom = yBottom;
    return t;
}

// One ground plane of the trapezoids, neighbours and DAG made from the plan.
inline TestPathChunk Ground(std::vector<TestPathTrapezoid> trapezoids) {
    TestPathChunk chunk;
    TestPathPlane plane;
    plane.trapezoids = std::move(trapezoids);
    TestPathFinish(&plane);
    chunk.planes.push_back(plane);
    chunk.props = {0};
    return chunk;
}

// Two corridors up and one across: a route from one foot to the other bends twice.
inline TestPathChunk UPlan() {
    return Ground({Box(0, 100, 0, 300), Box(0, 300, 300, 400), Box(200, 300, 0, 300)});
}

// Up, then right: one bend.
inline TestPathChunk LPlan() {
    return Ground({Box(0, 100, 0, 300), Box(0, 300, 300, 400)});
}

// Three boxes stacked: a straight corridor.
inline TestPathChunk Corridor() {
    return Ground({Box(0, 100, 0, 100), Box(0, 100, 100, 200), Box(0, 100, 200, 300)});
}

// Slanted sides, and a top line with two trapezoids on it and a wall between them.
inline TestPathChunk Hall() {
    return Ground({Trapezoid(50, 350, 100, 100, 300, 0), Trapezoid(0, 400, 200, 50, 350, 100),
                   Trapezoid(150, 250, 300, 0, 400, 200), Box(150, 180, 300, 400), Box(200, 250, 300, 400)});
}

// Two rooms on the ground (x 0..200 and 400..600, y 0..200) joined by a bridge, plane 1
// (x 200..400, y 50..150), through portals on the rooms' inner walls. eastId names the east
// room's portal; another id leaves the bridge's east end unpaired.
inline TestPathChunk BridgePlan(uint16_t eastId = 2) {
    TestPathChunk chunk;
    TestPathPlane ground;
    ground.trapezoids = {Box(0, 200, 0, 200), Box(400, 600, 0, 200)};
    ground.trapezoids[0].portalRight = 0;
    ground.trapezoids[1].portalLeft = 1;
    ground.portalTrapezoids = {0, 1};
    ground.portals = {{1, 0, 1, 1}, {1, 1, 1, eastId}};
    TestPathFinish(&ground);
    TestPathPlane bridge;
    bridge.trapezoids = {Box(200, 400, 50, 150)};
    bridge.trapezoids[0].portalLeft = 0;
    bridge.trapezoids[0].portalRight = 1;
    bridge.portalTrapezoids = {0, 0};
    bridge.portals = {{1, 0, 0, 1}, {1, 1, 0, 2}};
    TestPathFinish(&bridge);
    chunk.planes = {ground, bridge};
    chunk.props = {0, 7};
    return chunk;
}

// Puts the obstacles into the plan's grid over the map rectangle, through their stored form.
inline void SetObstacles(TestPathChunk* plan, const RectF& mapRect, const std::vector<PathObstacle>& obstacles) {
    PathObstacleGrid grid;
    PathObstacleGridBuild(&grid, mapRect, (unsigned)obstacles.size(), obstacles.data());
    TArray<uint8_t> body;
    PathObstacleGridWrite(&grid, &body);
    const uint8_t* p = body.Ptr();
    plan->obstacles = {};
    plan->obstacles.width = MsGetU16(p);
    plan->obstacles.height = MsGetU16(p + 2);
    uint32_t count = MsGetU16(p + 4);
    p += 6;
    for (uint32_t c = 0; c < grid.cells.Count(); ++c, p += 3)
        plan->obstacles.cells.push_back({p[0], MsGetU16(p + 1)});
    for (uint32_t i = 0; i < count * 3; ++i, p += 4)
        plan->obstacles.entries.push_back(MsGetF32(p));
    EXPECT_EQ(p, body.Ptr() + body.Count());
}

struct PathDeleter {
    void operator()(PathState* path) const { PathDestroy(path); }
};
typedef std::unique_ptr<PathState, PathDeleter> PathPtr;

inline PathPtr Load(const std::string& bytes, RectF mapRect = {-1000, -1000, 3000, 3000}) {
    PathState* path = PathCreateFromData(GUID, (uint32_t)bytes.size(), bytes.data(), nullptr);
    if (path)
        PathSetMapRect(path, mapRect);
    return PathPtr(path);
}

inline PathPtr Load(const TestPathChunk& chunk, RectF mapRect = {-1000, -1000, 3000, 3000}) {
    return Load(TestPathBloated(chunk), mapRect);
}

inline PathPosition At(float x, float y, uint32_t plane = 0) {
    return {{x, y}, plane, nullptr};
}

}  // namespace path_test
