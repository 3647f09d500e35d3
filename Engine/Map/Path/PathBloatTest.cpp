#include "Engine/Map/Path/Path.h"

#include "Engine/Map/Path/PathBuildCheck.h"
#include "Engine/Map/Path/PathGather.h"
#include "Engine/Map/Path/PathSearch.h"
#include "Engine/Map/Props/Props.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestPathMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace path_build_test;

namespace {

BuiltPath LoadString(const std::string& bytes) {
    return LoadBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

PathGathered Gather(const TestPathMap& m) {
    PathGatherInput in = {};
    in.terrainClass = 0;
    in.mapType = m.params.flags;
    in.minX = m.params.left;
    in.maxY = m.params.bottom;
    in.startCount = (unsigned)m.starts.size();
    in.startPoints = m.starts.data();
    in.terrain = m.terrain;
    in.props = m.props;
    in.collision = m.collision;
    PathGathered g;
    EXPECT_TRUE(PathGatherSegments(in, nullptr, &g));
    return g;
}

bool Routes(PathState* path, Vec2 from, uint32_t fromPlane, Vec2 to, uint32_t toPlane) {
    PathPosition start = {from, fromPlane, nullptr};
    PathPosition goal = {to, toPlane, nullptr};
    PathPosition route[256];
    unsigned count = 0;
    PathSearch(path, start, goal, 1e9f, 256, &count, route);
    if (!count)
        return false;
    const PathPosition& last = route[count - 1];
    return last.plane == toPlane && fabsf(last.position.x - to.x) < 1 && fabsf(last.position.y - to.y) < 1;
}

const struct Fixture {
    TestPathMapKind kind;
    const char* what;
    unsigned planes;
    bool startsConnected;
    // Our own output's checksum, committed: it guards the build against change; the server's
    // figure for a real map is out of these tests' reach.
    uint32_t golden;
} FIXTURES[] = {
    {TEST_PATH_MAP_PILLARS, "flat ground with pillars", 1, true, 0x81c7ded9},
    {TEST_PATH_MAP_BRIDGE, "pillars and a bridge", 2, true, 0xe7b67b6f},
    {TEST_PATH_MAP_NOISE, "noisy ground", 1, false, 0x34bd0e46},
};

TEST(PathBloat, FixtureMapsBuildValidPlanesWhoseSearchesSucceed) {
    for (const Fixture& f : FIXTURES) {
        TestPathMap m;
        TestPathMapMake(f.kind, &m);
        std::string bloated;
        TestLogLines log;
        ASSERT_TRUE(TestPathMapBloat(m, TestPathStripped(5, m.starts, 0), &bloated))
            << f.what << ": " << (log.ReadErrors().empty() ? "" : log.ReadErrors()[0]);
        BuiltPath path = LoadString(bloated);
        ASSERT_TRUE(path) << f.what;
        ASSERT_EQ(path->staticData->map.Count(), f.planes) << f.what;
        PathGathered g = Gather(m);
        for (uint32_t plane = 0; plane < f.planes; ++plane) {
            std::vector<PathSegment> walls;
            for (unsigned i = 0; i < g.segments.Count(); ++i)
                if (g.segments[i].map == plane)
                    walls.push_back(g.segments[i]);
            walls = Unique(walls.data(), (unsigned)walls.size());
            EXPECT_GT(path->staticData->map[plane].trapezoidCount, 0u) << f.what << ", plane " << plane;
            EXPECT_EQ(CheckPlane(path.get(), plane, &walls, 3000, plane + 1), "") << f.what << ", plane " << plane;
        }
        if (f.startsConnected)
            EXPECT_TRUE(Routes(path.get(), m.starts[0], 0, m.starts[1], 0)) << f.what;
        for (const Vec2& start : m.starts) {
            PathPosition at = {start, 0, nullptr};
            EXPECT_TRUE(PathLocate(path.get(), &at)) << f.what << ": a start point is on the ground";
        }
        if (f.kind == TEST_PATH_MAP_BRIDGE) {
            EXPECT_TRUE(Routes(path.get(), m.westOfDeck, 0, m.deckPoint, 1)) << f.what;
            EXPECT_TRUE(Routes(path.get(), m.deckPoint, 1, m.eastOfDeck, 0)) << f.what;
        }
    }
}

TEST(PathBloat, SameMapSameBytesAndAMatchingChecksumLoadsValid) {
    for (const Fixture& f : FIXTURES) {
        TestPathMap m;
        TestPathMapMake(f.kind, &m);
        std::string first, second;
        ASSERT_TRUE(TestPathMapBloat(m, TestPathStripped(5, m.starts, 0), &first)) << f.what;
        uint32_t checksum = TestPathChecksum(first);
        ASSERT_NE(checksum, 0u) << f.what;
        EXPECT_EQ(checksum, f.golden) << f.what << ": 0x" << std::hex << checksum;
        TestPathMap again;
        TestPathMapMake(f.kind, &again);
        ASSERT_TRUE(TestPathMapBloat(again, TestPathStripped(5, again.starts, checksum), &second)) << f.what;
        BuiltPath matching = LoadString(second);
        ASSERT_TRUE(matching) << f.what;
        EXPECT_TRUE(PathIsDataValid(matching.get())) << f.what;
        // Only the record carrying the expected figure differs.
        ASSERT_EQ(first.size(), second.size()) << f.what;
        size_t diff = 0;
        for (size_t i = 0; i < first.size(); ++i)
            diff += first[i] != second[i];
        EXPECT_LE(diff, 5u) << f.what;
        std::string other;
        ASSERT_TRUE(TestPathMapBloat(m, TestPathStripped(5, m.starts, checksum ^ 1), &other)) << f.what;
        BuiltPath mismatching = LoadString(other);
        ASSERT_TRUE(mismatching) << f.what;
        EXPECT_FALSE(PathIsDataValid(mismatching.get())) << f.what;
    }
}

}  // namespace
