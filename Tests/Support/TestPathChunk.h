#pragma once
// Bloated path chunks for the tests, written from the chunk's format: hand-drawn plans of
// trapezoids per plane, with their neighbours, a query DAG and portals, the prop list, the
// obstacle grid and the checksum record. Indices are the file's: trapezoid indices within
// their plane, node indices in the X, Y and sink ranges, 0xFFFFFFFF for none.

#include <stdint.h>
#include <string>
#include <vector>

constexpr uint32_t TEST_PATH_NONE = 0xFFFFFFFF;
constexpr uint16_t TEST_PATH_NO_PORTAL = 0xFFFF;
constexpr uint32_t TEST_PATH_Y = 0x40000000;     // first Y node index
constexpr uint32_t TEST_PATH_SINK = 0x80000000;  // first sink node index

struct TestPathTrapezoid {
    float xTopLeft, xTopRight, yTop;
    float xBottomLeft, xBottomRight, yBottom;
    uint32_t above[2] = {TEST_PATH_NONE, TEST_PATH_NONE};
    uint32_t below[2] = {TEST_PATH_NONE, TEST_PATH_NONE};
    uint16_t portalLeft = TEST_PATH_NO_PORTAL;
    uint16_t portalRight = TEST_PATH_NO_PORTAL;
};

struct TestPathXNode {
    uint32_t start, end;  // vertex indices
    uint32_t child0, child1;
};

struct TestPathYNode {
    uint32_t vertex;
    uint32_t above, below;
};

struct TestPathPortal {
    uint16_t trapezoidCount;
    uint16_t first;  // into the plane's portal trapezoid list
    uint16_t targetMap;
    uint16_t id;
    uint8_t flags = 0;
};

struct TestPathPlane {
    std::vector<std::pair<float, float>> seeds;
    std::vector<std::pair<float, float>> vertices;
    std::vector<TestPathTrapezoid> trapezoids;
    uint8_t rootType = 0;  // 0 X, 1 Y, 2 sink
    std::vector<TestPathXNode> xNodes;
    std::vector<TestPathYNode> yNodes;
    std::vector<uint32_t> sinks;
    std::vector<uint32_t> portalTrapezoids;
    std::vector<TestPathPortal> portals;
};

struct TestPathObstacles {
    uint16_t width = 0, height = 0;
    std::vector<std::pair<uint8_t, uint16_t>> cells;  // count, first entry
    std::vector<float> entries;                       // x, y, radius each
};

struct TestPathChunk {
    uint32_t sequence = 1;
    std::vector<std::pair<float, float>> startPoints;
    std::vector<TestPathPlane> planes;
    std::vector<uint16_t> props;  // entry 0 for the ground
    TestPathObstacles obstacles;
    uint32_t expectedChecksum = 0;
    uint8_t mismatch = 0;
};

// Sets each trapezoid's neighbours from the plan: trapezoids whose bottom edge lies on
// another's top line and overlaps it over a length, left one first.
void TestPathLinkNeighbours(TestPathPlane* plane);
// A query DAG that tests the trapezoids one after another: for each, its top and bottom
// lines (Y nodes) and its side edges (X nodes, top to bottom), its sink when all pass.
// Replaces the plane's vertices and nodes.
void TestPathChainDag(TestPathPlane* plane);
// Both of the above.
void TestPathFinish(TestPathPlane* plane);

// A ground plane of bricks (row 0 at y 0), every other row offset by half
// a brick so that each brick meets two above and two below, one brick in holeOneIn left out
// (0: none, chosen by the seed); its query DAG halves the rows with Y nodes, then each row's
// bricks with X nodes, as a built map's does.
TestPathChunk TestPathBrickWall(uint32_t rows, uint32_t bricks, float width, float height, unsigned holeOneIn,
                                uint32_t seed);

std::string TestPathBloated(const TestPathChunk& chunk);
// The body of record 8 (mapCount and the planes' records) as the chunk holds it.
std::string TestPathMapsBody(const TestPathChunk& chunk);
