#include "Engine/Map/Path/PathImport.h"

#include "Base/Rtl/Crc.h"
#include "Engine/Map/Path/Path.h"
#include "Engine/Map/Path/PathChunkWrite.h"
#include "Engine/Map/Path/PathLocate.h"
#include "Engine/Map/Path/PathTestPlans.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMapFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace path_test;

namespace {

// Four planes: the ground and three boxes side by side, for the prop list.
TestPathChunk FourPlanes(std::vector<uint16_t> props) {
    TestPathChunk chunk;
    for (int i = 0; i < 4; ++i) {
        TestPathPlane plane;
        plane.trapezoids = {Box(100.f * i, 100.f * i + 50, 0, 50)};
        TestPathFinish(&plane);
        chunk.planes.push_back(plane);
    }
    chunk.props = std::move(props);
    return chunk;
}

TEST(PathImport, PropListGivesEachPlaneItsPropAndLayer) {
    const struct {
        std::vector<uint16_t> props;
        int32_t expected[4][2];
        const char* what;
    } cases[] = {
        {{9, 5, 5, 7}, {{-1, -1}, {5, 0}, {5, 1}, {7, 0}}, "a repeated prop counts its layers"},
        {{9, 5, 5}, {{-1, -1}, {5, 0}, {5, 1}, {0, 0}}, "a plane past the list keeps prop 0 layer 0"},
        {{}, {{-1, -1}, {0, 0}, {0, 0}, {0, 0}}, "no list"},
    };
    for (const auto& c : cases) {
        PathPtr path = Load(FourPlanes(c.props));
        ASSERT_TRUE(path) << c.what;
        for (uint32_t plane = 0; plane < 4; ++plane) {
            int32_t index = 99, layer = 99;
            PathGetProp(path.get(), plane, &index, &layer);
            EXPECT_EQ(index, c.expected[plane][0]) << c.what << ", plane " << plane;
            EXPECT_EQ(layer, c.expected[plane][1]) << c.what << ", plane " << plane;
        }
    }
    PathPtr path = Load(FourPlanes({9, 5, 5, 7}));
    EXPECT_EQ(PathGetPropPlane(path.get(), 5, 1), 2u);
    EXPECT_EQ(PathGetPropPlane(path.get(), 7, 0), 3u);
    EXPECT_EQ(PathGetPropPlane(path.get(), 7, 1), 0u) << "a surface without a plane is the ground";
}

TEST(PathImport, PlaneOutsideThePlanesAnswersLikeTheGroundAfterItsLogLines) {
    PathPtr path = Load(FourPlanes({9, 5}));
    TestLogLines log;
    int32_t index = 0, layer = 0;
    PathGetProp(path.get(), 4, &index, &layer);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(layer, -1);
    std::vector<std::string> lines = log.Read();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "1:PathGetProp: Map=4 (guid=11111111-22222222-33333333-44444444)");
    EXPECT_EQ(lines[1].rfind("1:PathGetProp: mission=", 0), 0u);
}

TEST(PathImport, PortalsPairAcrossPlanesWhicheverIsReadFirst) {
    for (bool groundFirst : {true, false}) {
        TestPathChunk chunk = FourPlanes({0, 1, 2, 3});
        // Portal id 6 between the ground and plane 3, with the other planes' portals first
        // or not at all.
        TestPathPlane& ground = chunk.planes[0];
        TestPathPlane& top = chunk.planes[3];
        ground.trapezoids[0].portalRight = 0;
        ground.portalTrapezoids = {0};
        ground.portals = {{1, 0, 3, 6}};
        top.trapezoids[0].portalLeft = 0;
        top.portalTrapezoids = {0};
        top.portals = {{1, 0, 0, 6}};
        if (!groundFirst)
            std::swap(chunk.planes[0], chunk.planes[3]), chunk.planes[0].portals[0].targetMap = 3,
                chunk.planes[3].portals[0].targetMap = 0;
        PathPtr path = Load(chunk);
        ASSERT_TRUE(path);
        const PathPortal& a = path->staticData->map[0].portals[0];
        const PathPortal& b = path->staticData->map[3].portals[0];
        EXPECT_EQ(a.pair, &b) << groundFirst;
        EXPECT_EQ(b.pair, &a) << groundFirst;
        EXPECT_EQ(a.map, 0u);
        EXPECT_EQ(b.map, 3u);
    }
}

TEST(PathImport, EmptyPlaneListLoadsAndLocatesNothing) {
    TestPathChunk chunk;
    PathPtr path = Load(chunk);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->staticData->map.Count(), 0u);
    PathPosition p = At(10, 10);
    EXPECT_FALSE(PathLocate(path.get(), &p));
    unsigned count = 7;
    PathPosition route[4];
    PathSearch(path.get(), At(1, 1), At(5, 5), 1000, 4, &count, route);
    EXPECT_EQ(count, 0u);
}

TEST(PathImport, MismatchFlagMakesTheDataInvalidButLoaded) {
    for (uint8_t mismatch : {0, 1}) {
        TestPathChunk chunk = UPlan();
        chunk.mismatch = mismatch;
        PathPtr path = Load(chunk);
        ASSERT_TRUE(path);
        EXPECT_EQ(PathIsDataValid(path.get()), !mismatch);
    }
}

TEST(PathImport, OnlyTheFastSaveSequenceIsRefused) {
    const struct {
        uint32_t sequence;
        bool loads;
    } cases[] = {{0, true}, {0xFFFFFFFE, true}, {0xFFFFFFFF, false}};
    for (const auto& c : cases) {
        TestPathChunk chunk = UPlan();
        chunk.sequence = c.sequence;
        EXPECT_EQ((bool)Load(chunk), c.loads) << std::hex << c.sequence;
    }
}

TEST(PathImport, LoadNumbersTrapezoidsAndNodesOverAllPlanes) {
    PathPtr path = Load(BridgePlan());
    ASSERT_TRUE(path);
    const PathStaticData& data = *path->staticData;
    EXPECT_EQ(data.trapezoidIdCount, 3u);
    EXPECT_EQ(data.map[1].trapezoids[0].id, 2u);
    // Five nodes a trapezoid in the chain DAG, from 1, the X nodes of a plane first.
    EXPECT_EQ(data.map[0].xNodes[0].id, 1u);
    EXPECT_EQ(data.map[0].yNodes[0].id, 5u);
    EXPECT_EQ(data.map[1].sinkNodes[0].id, 15u);
    EXPECT_EQ(data.map[0].root, &data.map[0].yNodes[0]);
    EXPECT_EQ(data.map[0].portals[1].trapezoids[0], &data.map[0].trapezoids[1]);
    EXPECT_EQ(path->nodeByTrapezoid.Count(), 3u);
    EXPECT_EQ(path->mapFlags.Count(), 2u);
}

// Each fault of the data fails the load with a log line.
TEST(PathImport, DataFaultsFailTheLoad) {
    const struct {
        const char* what;
        std::function<void(TestPathChunk*)> spoil;
    } cases[] = {
        {"a neighbour past the trapezoids", [](TestPathChunk* c) { c->planes[0].trapezoids[0].above[1] = 3; }},
        {"a portal index past the portals", [](TestPathChunk* c) { c->planes[0].trapezoids[0].portalLeft = 2; }},
        {"a vertex past the vertices", [](TestPathChunk* c) { c->planes[0].xNodes[0].end = 999; }},
        {"an X node past the X nodes", [](TestPathChunk* c) { c->planes[0].xNodes[0].child0 = 6; }},
        {"a Y node past the Y nodes", [](TestPathChunk* c) { c->planes[0].yNodes[0].below = TEST_PATH_Y + 6; }},
        {"a sink past the sinks", [](TestPathChunk* c) { c->planes[0].xNodes[1].child0 = TEST_PATH_SINK + 3; }},
        {"a root type of no node", [](TestPathChunk* c) { c->planes[0].rootType = 3; }},
        {"a root kind the plane lacks", [](TestPathChunk* c) { c->planes[0].yNodes.clear(); }},
        {"a sink's trapezoid past the trapezoids", [](TestPathChunk* c) { c->planes[0].sinks[1] = 2; }},
        {"a portal list entry past the trapezoids", [](TestPathChunk* c) { c->planes[0].portalTrapezoids[0] = 2; }},
        {"a portal slice past the list", [](TestPathChunk* c) { c->planes[0].portals[1].first = 2; }},
        {"a portal to no plane", [](TestPathChunk* c) { c->planes[0].portals[0].targetMap = 2; }},
        {"a portal paired twice",
         [](TestPathChunk* c) {
             c->planes.push_back(c->planes[1]);
             c->props.push_back(8);
         }},
        {"a prop list longer than the planes", [](TestPathChunk* c) { c->props = {0, 7, 8}; }},
        {"a fast-saved chunk", [](TestPathChunk* c) { c->sequence = 0xFFFFFFFF; }},
        {"a cell slice past the obstacles",
         [](TestPathChunk* c) {
             c->obstacles.width = c->obstacles.height = 1;
             c->obstacles.cells = {{2, 0}};
             c->obstacles.entries = {10, 10, 5};
         }},
    };
    for (const auto& c : cases) {
        TestPathChunk chunk = BridgePlan();
        ASSERT_TRUE(Load(chunk));
        c.spoil(&chunk);
        TestLogLines log;
        EXPECT_FALSE(Load(chunk)) << c.what;
        EXPECT_FALSE(log.ReadErrors().empty()) << c.what;
    }
}

// A counts header that promises more records than record 8 holds fails before anything is
// allocated, however large the counts.
TEST(PathImport, CountsMustFitTheBytesLeftInTheMapsRecord) {
    const uint32_t counts[][8] = {
        {0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0x40000000, 0, 0, 0, 0, 0},
        {0, 0, 1, 0, 0, 0xFFFFFFFF, 0xFFFF, 0xFFFFFFFF},
        {1, 1, 1, 1, 1, 1, 1, 1000},
    };
    for (const auto& c : counts) {
        TestMapBytes maps;
        maps.U32(1).Tag(TEST_MAP_BLOATED, 0, 32);
        for (uint32_t n : c)
            maps.U32(n);
        for (unsigned tag : {11, 1, 2, 3, 4, 5, 6, 10, 9})
            maps.Tag(TEST_MAP_BLOATED, tag, 0);
        std::string body = maps;
        TestMapBytes b;
        b.U32(0xEEFE704C).U32(12).U32(1).Tag(TEST_MAP_BLOATED, 7, 2).U16(0);
        b.Tag(TEST_MAP_BLOATED, 8, (uint32_t)body.size()).Raw(body);
        b.Tag(TEST_MAP_BLOATED, 12, 2).U16(0).Tag(TEST_MAP_BLOATED, 13, 6).U16(0).U16(0).U16(0);
        b.Tag(TEST_MAP_BLOATED, 14, 5).U32(0).U8(0).Tag(TEST_MAP_BLOATED, 255, 0);
        TestLogLines log;
        EXPECT_FALSE(Load(b.Str())) << c[0] << " " << c[2];
        EXPECT_FALSE(log.ReadErrors().empty());
    }
}

TEST(PathImport, ShortOrWrongHeadersFail) {
    std::string good = TestPathBloated(UPlan());
    ASSERT_TRUE(Load(good));
    std::string wrongMagic = good, wrongVersion = good;
    wrongMagic[0] ^= 1;
    wrongVersion[4] = 11;
    for (const std::string& bytes : {wrongMagic, wrongVersion, good.substr(0, 11), good.substr(0, good.size() - 1),
                                     std::string()})
        EXPECT_FALSE(Load(bytes)) << bytes.size();
}

TEST(PathImport, ChecksumIsTheCrcOfTheMapsExclusiveOrTheObstacles) {
    TestPathChunk chunk = UPlan();
    std::string maps = TestPathMapsBody(chunk);
    const uint8_t obstacles[] = {1, 0, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(PathChunkChecksum(maps.data(), (uint32_t)maps.size(), obstacles, sizeof(obstacles)),
              CrcCompute(0, maps.data(), maps.size()) ^ CrcCompute(0, obstacles, sizeof(obstacles)));
}

TEST(PathComponent, EmptyComponentKeepsItsStartPoints) {
    const PathPoint starts[2] = {{1, 2}, {3, 4}};
    PathState* path = PathCreate(GUID, 2, starts);
    EXPECT_EQ(path->staticData->startPoints.Count(), 2u);
    EXPECT_EQ(path->staticData->map.Count(), 0u);
    EXPECT_TRUE(PathIsDataValid(path));
    PathDestroy(path);
}

TEST(PathComponent, DisablingAPlaneSetsOnlyItsFlag) {
    PathPtr path = Load(BridgePlan());
    PathDisablePlane(path.get(), 0);
    EXPECT_EQ(path->mapFlags[0], 1u);
    EXPECT_EQ(path->mapFlags[1], 0u);
    PathEnablePlane(path.get(), 0);
    EXPECT_EQ(path->mapFlags[0], 0u);
    EXPECT_DEATH(PathDisablePlane(path.get(), 2), "index < m_count");
}

}  // namespace


namespace {

// The chunk's writers give the bytes the fixture writer makes from the format, and they load.
TEST(PathChunkWrite, WritersGiveTheChunkTheImportReads) {
    TestPathChunk plan = BridgePlan();
    plan.sequence = 77;
    plan.startPoints = {{10, 20}};
    plan.obstacles.width = plan.obstacles.height = 1;
    plan.obstacles.cells = {{1, 0}};
    plan.obstacles.entries = {50, 60, 7};
    plan.expectedChecksum = 0x12345678;
    plan.mismatch = 1;
    plan.planes[0].seeds = {{1, 2}, {3, 4}};

    TArray<uint8_t> out;
    PathChunkWriteHeader(77, &out);
    const Vec2 start = {10, 20};
    PathChunkWriteStartPoints(1, &start, &out);
    unsigned lengthPos = PathChunkBeginMaps((uint32_t)plan.planes.size(), &out);
    for (const TestPathPlane& p : plan.planes) {
        PathPlaneRecords r;
        for (auto [x, y] : p.seeds)
            r.seedPoints.Add({x, y});
        for (auto [x, y] : p.vertices)
            r.vertices.Add({x, y});
        for (const TestPathTrapezoid& t : p.trapezoids)
            r.trapezoids.Add({{t.above[0], t.above[1]}, {t.below[0], t.below[1]}, t.portalLeft, t.portalRight, t.yTop,
                              t.yBottom, t.xTopLeft, t.xTopRight, t.xBottomLeft, t.xBottomRight});
        r.rootType = p.rootType;
        for (const TestPathXNode& n : p.xNodes)
            r.xNodes.Add({n.start, n.end, n.child0, n.child1});
        for (const TestPathYNode& n : p.yNodes)
            r.yNodes.Add({n.vertex, n.above, n.below});
        for (uint32_t s : p.sinks)
            r.sinkNodes.Add(s);
        for (uint32_t t : p.portalTrapezoids)
            r.portalTrapezoids.Add(t);
        for (const TestPathPortal& o : p.portals)
            r.portals.Add({o.trapezoidCount, o.first, o.targetMap, o.id, o.flags});
        PathChunkWritePlane(r, &out);
    }
    PathChunkEndMaps(lengthPos, &out);
    PathChunkWriteProps((unsigned)plan.props.size(), plan.props.data(), &out);
    PathObstacleGrid grid;
    grid.width = grid.height = 1;
    grid.cells.Add({1, 0});
    grid.entries.Add({50, 60, 7});
    PathChunkWriteObstacles(&grid, &out);
    PathChunkWriteChecksum(0x12345678, true, &out);
    PathChunkWriteEnd(&out);

    const std::string expected = TestPathBloated(plan);
    EXPECT_EQ(std::string((const char*)out.Ptr(), out.Count()), expected);
    PathPtr path = Load(expected);
    ASSERT_TRUE(path);
    EXPECT_FALSE(PathIsDataValid(path.get()));
    EXPECT_EQ(path->staticData->map[0].seedPointCount, 2u);
    EXPECT_EQ(path->staticData->map[0].seedPoints[1].y, 4);
    EXPECT_EQ(path->staticData->obstacles.entries.Count(), 1u);
}

}  // namespace
