#include "Tests/Support/TestPathChunk.h"

#include "Tests/Support/TestMapFile.h"

#include <algorithm>
#include <random>

namespace {

void PlaneRecords(TestMapBytes* b, const TestPathPlane& p) {
    auto tag = [&](unsigned t, size_t length) { b->Tag(TEST_MAP_BLOATED, t, (uint32_t)length); };
    tag(0, 32);
    b->U32((uint32_t)p.seeds.size())
        .U32((uint32_t)p.vertices.size())
        .U32((uint32_t)p.trapezoids.size())
        .U32((uint32_t)p.xNodes.size())
        .U32((uint32_t)p.yNodes.size())
        .U32((uint32_t)p.sinks.size())
        .U32((uint32_t)p.portals.size())
        .U32((uint32_t)p.portalTrapezoids.size());
    // The seed record's length field counts 16 bytes a point while its body holds 8.
    tag(11, p.seeds.size() * 16);
    for (auto [x, y] : p.seeds)
        b->F32(x).F32(y);
    tag(1, p.vertices.size() * 8);
    for (auto [x, y] : p.vertices)
        b->F32(x).F32(y);
    tag(2, p.trapezoids.size() * 44);
    for (const TestPathTrapezoid& t : p.trapezoids)
        b->U32(t.above[0])
            .U32(t.above[1])
            .U32(t.below[0])
            .U32(t.below[1])
            .U16(t.portalLeft)
            .U16(t.portalRight)
            .F32(t.yTop)
            .F32(t.yBottom)
            .F32(t.xTopLeft)
            .F32(t.xTopRight)
            .F32(t.xBottomLeft)
            .F32(t.xBottomRight);
    tag(3, 1);
    b->U8(p.rootType);
    tag(4, p.xNodes.size() * 16);
    for (const TestPathXNode& n : p.xNodes)
        b->U32(n.start).U32(n.end).U32(n.child0).U32(n.child1);
    tag(5, p.yNodes.size() * 12);
    for (const TestPathYNode& n : p.yNodes)
        b->U32(n.vertex).U32(n.above).U32(n.below);
    tag(6, p.sinks.size() * 4);
    for (uint32_t s : p.sinks)
        b->U32(s);
    tag(10, p.portalTrapezoids.size() * 4);
    for (uint32_t t : p.portalTrapezoids)
        b->U32(t);
    tag(9, p.portals.size() * 9);
    for (const TestPathPortal& o : p.portals)
        b->U16(o.trapezoidCount).U16(o.first).U16(o.targetMap).U16(o.id).U8(o.flags);
}

std::string ObstaclesBody(const TestPathObstacles& o) {
    TestMapBytes b;
    b.U16(o.width).U16(o.height).U16((uint32_t)(o.entries.size() / 3));
    for (auto [count, first] : o.cells)
        b.U8(count).U16(first);
    for (float f : o.entries)
        b.F32(f);
    return b;
}

}  // namespace

void TestPathLinkNeighbours(TestPathPlane* plane) {
    std::vector<TestPathTrapezoid>& ts = plane->trapezoids;
    for (TestPathTrapezoid& t : ts) {
        t.above[0] = t.above[1] = t.below[0] = t.below[1] = TEST_PATH_NONE;
    }
    for (uint32_t i = 0; i < ts.size(); ++i) {
        std::vector<uint32_t> above, below;
        for (uint32_t j = 0; j < ts.size(); ++j) {
            const TestPathTrapezoid& t = ts[i];
            const TestPathTrapezoid& n = ts[j];
            if (n.yBottom == t.yTop && std::min(t.xTopRight, n.xBottomRight) > std::max(t.xTopLeft, n.xBottomLeft))
                above.push_back(j);
            if (n.yTop == t.yBottom && std::min(t.xBottomRight, n.xTopRight) > std::max(t.xBottomLeft, n.xTopLeft))
                below.push_back(j);
        }
        auto byLeft = [&](bool top) {
            return [&, top](uint32_t a, uint32_t b) {
                return top ? ts[a].xBottomLeft < ts[b].xBottomLeft : ts[a].xTopLeft < ts[b].xTopLeft;
            };
        };
        std::sort(above.begin(), above.end(), byLeft(true));
        std::sort(below.begin(), below.end(), byLeft(false));
        for (size_t k = 0; k < above.size() && k < 2; ++k)
            ts[i].above[k] = above[k];
        for (size_t k = 0; k < below.size() && k < 2; ++k)
            ts[i].below[k] = below[k];
    }
}

void TestPathChainDag(TestPathPlane* plane) {
    plane->vertices.clear();
    plane->xNodes.clear();
    plane->yNodes.clear();
    plane->sinks.clear();
    const uint32_t count = (uint32_t)plane->trapezoids.size();
    // Trapezoid i: Y node 2i (top line), Y node 2i + 1 (bottom line), X node 2i (left side),
    // X node 2i + 1 (right side), sink i; a failed test goes on to trapezoid i + 1.
    for (uint32_t i = 0; i < count; ++i) {
        const TestPathTrapezoid& t = plane->trapezoids[i];
        uint32_t next = i + 1 < count ? TEST_PATH_Y + 2 * (i + 1) : TEST_PATH_NONE;
        uint32_t v = (uint32_t)plane->vertices.size();
        plane->vertices.push_back({t.xTopLeft, t.yTop});
        plane->vertices.push_back({t.xBottomLeft, t.yBottom});
        plane->vertices.push_back({t.xTopRight, t.yTop});
        plane->vertices.push_back({t.xBottomRight, t.yBottom});
        plane->yNodes.push_back({v, next, TEST_PATH_Y + 2 * i + 1});
        plane->yNodes.push_back({v + 1, 2 * i, next});
        // Segments from top to bottom: the right of one is child1.
        plane->xNodes.push_back({v, v + 1, next, 2 * i + 1});
        plane->xNodes.push_back({v + 2, v + 3, TEST_PATH_SINK + i, next});
        plane->sinks.push_back(i);
    }
    plane->rootType = 1;
}

void TestPathFinish(TestPathPlane* plane) {
    TestPathLinkNeighbours(plane);
    TestPathChainDag(plane);
}

std::string TestPathMapsBody(const TestPathChunk& chunk) {
    TestMapBytes b;
    b.U32((uint32_t)chunk.planes.size());
    for (const TestPathPlane& p : chunk.planes)
        PlaneRecords(&b, p);
    return b;
}

std::string TestPathBloated(const TestPathChunk& chunk) {
    TestMapBytes b;
    b.U32(0xEEFE704C).U32(12).U32(chunk.sequence);
    b.Tag(TEST_MAP_BLOATED, 7, (uint32_t)(chunk.startPoints.size() * 8 + 2)).U16((uint32_t)chunk.startPoints.size());
    for (auto [x, y] : chunk.startPoints)
        b.F32(x).F32(y);
    std::string maps = TestPathMapsBody(chunk);
    b.Tag(TEST_MAP_BLOATED, 8, (uint32_t)maps.size()).Raw(maps);
    b.Tag(TEST_MAP_BLOATED, 12, (uint32_t)(2 + chunk.props.size() * 2)).U16((uint32_t)chunk.props.size());
    for (uint16_t p : chunk.props)
        b.U16(p);
    std::string obstacles = ObstaclesBody(chunk.obstacles);
    b.Tag(TEST_MAP_BLOATED, 13, (uint32_t)obstacles.size()).Raw(obstacles);
    b.Tag(TEST_MAP_BLOATED, 14, 5).U32(chunk.expectedChecksum).U8(chunk.mismatch);
    b.Tag(TEST_MAP_BLOATED, 255, 0);
    return b;
}

namespace {

// Bricks in rows, each row's bricks tested by halves with X nodes, the rows by halves with Y
// nodes.
struct BrickPlan {
    uint32_t rows, bricks;
    float width, height;
    TestPathPlane plane;
    std::vector<int32_t> brickAt;  // rows x bricks: trapezoid index or -1

    float Offset(uint32_t row) const { return row % 2 ? width / 2 : 0; }
    float Bottom(uint32_t row) const { return height * (float)row; }

    uint32_t Vertex(float x, float y) {
        plane.vertices.push_back({x, y});
        return (uint32_t)plane.vertices.size() - 1;
    }
    // An X node on the upright line at x through the row, from the row's top to its bottom.
    uint32_t XNode(uint32_t row, float x, uint32_t left, uint32_t right) {
        uint32_t index = (uint32_t)plane.xNodes.size();
        plane.xNodes.push_back({Vertex(x, Bottom(row + 1)), Vertex(x, Bottom(row)), left, right});
        return index;
    }
    // The bricks first..last (inclusive) of a row.
    uint32_t Bricks(uint32_t row, uint32_t first, uint32_t last) {
        if (first == last) {
            int32_t t = brickAt[row * bricks + first];
            if (t < 0)
                return TEST_PATH_NONE;
            plane.sinks.push_back((uint32_t)t);
            return TEST_PATH_SINK + (uint32_t)plane.sinks.size() - 1;
        }
        uint32_t middle = (first + last + 1) / 2;
        uint32_t left = Bricks(row, first, middle - 1);
        uint32_t right = Bricks(row, middle, last);
        return XNode(row, Offset(row) + width * (float)middle, left, right);
    }
    // The rows first..last (inclusive), row 0 at the bottom.
    uint32_t Rows(uint32_t first, uint32_t last) {
        if (first == last) {
            // Left of the first brick and right of the last lie in no brick.
            uint32_t inRow = Bricks(first, 0, bricks - 1);
            uint32_t inner = XNode(first, Offset(first) + width * (float)bricks, inRow, TEST_PATH_NONE);
            return XNode(first, Offset(first), TEST_PATH_NONE, inner);
        }
        uint32_t middle = (first + last + 1) / 2;
        uint32_t index = (uint32_t)plane.yNodes.size();
        plane.yNodes.push_back({});
        uint32_t below = Rows(first, middle - 1);
        uint32_t above = Rows(middle, last);
        plane.yNodes[index] = {Vertex(-1e6f, Bottom(middle)), above, below};
        return TEST_PATH_Y + index;
    }
};

}  // namespace

TestPathChunk TestPathBrickWall(uint32_t rows, uint32_t bricks, float width, float height, unsigned holeOneIn,
                                uint32_t seed) {
    BrickPlan plan{rows, bricks, width, height, {}, {}};
    std::mt19937 random(seed);
    plan.brickAt.assign(rows * bricks, -1);
    for (uint32_t row = 0; row < rows; ++row)
        for (uint32_t k = 0; k < bricks; ++k) {
            if (holeOneIn && random() % holeOneIn == 0)
                continue;
            float x0 = plan.Offset(row) + width * (float)k;
            TestPathTrapezoid t;
            t.xTopLeft = t.xBottomLeft = x0;
            t.xTopRight = t.xBottomRight = x0 + width;
            t.yBottom = plan.Bottom(row);
            t.yTop = plan.Bottom(row + 1);
            plan.brickAt[row * bricks + k] = (int32_t)plan.plane.trapezoids.size();
            plan.plane.trapezoids.push_back(t);
        }
    TestPathLinkNeighbours(&plan.plane);
    // The root: above the top row and below the bottom one lies no brick.
    TestPathPlane& p = plan.plane;
    p.yNodes.push_back({plan.Vertex(-1e6f, plan.Bottom(rows)), TEST_PATH_NONE, TEST_PATH_Y + 1});
    p.yNodes.push_back({plan.Vertex(-1e6f, 0), 0, TEST_PATH_NONE});
    p.yNodes[1].above = plan.Rows(0, rows - 1);
    p.rootType = 1;
    TestPathChunk chunk;
    chunk.planes.push_back(plan.plane);
    chunk.props = {0};
    return chunk;
}
