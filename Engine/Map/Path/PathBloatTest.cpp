#include "Engine/Map/Path/Path.h"

#include "Engine/Map/Path/PathBuildCheck.h"
#include "Engine/Map/Path/PathGather.h"
#include "Engine/Map/Path/PathSearch.h"
#include "Engine/Map/Props/Props.h"
#include "Engine/Map/Services/MsProgress.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMapFile.h"
#include "Tests/Support/TestPathMap.h"
#include "Tests/Support/TestPropsChunk.h"
#include "Tests/Support/TestZones.h"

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
        bool ok = TestPathMapBloat(m, TestPathStripped(5, m.starts, 0), &bloated);
        std::vector<std::string> errors = log.ReadErrors();
        ASSERT_TRUE(ok) << f.what << ": " << (errors.empty() ? "" : errors[0]);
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
        if (f.startsConnected) {
            EXPECT_TRUE(Routes(path.get(), m.starts[0], 0, m.starts[1], 0)) << f.what;
        }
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

namespace {

TEST(PathGather, StartPointsBecomeSeedsOnMultiplesOfFour) {
    const struct {
        Vec2 start;
        double x, y;
    } cases[] = {
        {{-5.5f, 10}, -4, 8},  // -5.5 rounds to -6, and -6 / 4 is -1
        {{0, 0}, 0, 0},
        {{3.4f, -3.6f}, 0, -4},
        {{131070.9f, -131070.9f}, 131068, -131068},
    };
    for (const auto& c : cases) {
        PathSeedPoint s = PathSeedFromStart(c.start);
        EXPECT_EQ(s.x, c.x) << c.start.x;
        EXPECT_EQ(s.y, c.y) << c.start.y;
        EXPECT_EQ(s.map, 0);
    }
}

TEST(PathGather, StartPointsOnOrPastTheBoundFailTheGathering) {
    const struct {
        Vec2 start;
        bool ok;
    } cases[] = {
        {{131070.99f, 100}, true}, {{131071, 100}, false}, {{100, -131071}, false}, {{-1e30f, 0}, false},
    };
    for (const auto& c : cases) {
        TestPathMap m;
        TestPathMapMake(TEST_PATH_MAP_PILLARS, &m);
        m.starts.push_back(c.start);
        PathGatherInput in = {};
        in.minX = m.params.left;
        in.maxY = m.params.bottom;
        in.startCount = (unsigned)m.starts.size();
        in.startPoints = m.starts.data();
        in.terrain = m.terrain;
        in.collision = m.collision;
        PathGathered g;
        TestLogLines log;
        EXPECT_EQ(PathGatherSegments(in, nullptr, &g), c.ok) << c.start.x << ", " << c.start.y;
        if (!c.ok) {
            EXPECT_EQ(log.ReadErrors().size(), 1u);
        }
    }
}

TEST(PathGather, RecordsGiveOrientedSegmentsPortalSidesAndSeeds) {
    const uint32_t PORTAL_ONE = PATH_RECORD_PORTAL | PATH_RECORD_PORTAL_SIDE_ONE;
    const uint32_t PORTAL_TWO = PATH_RECORD_PORTAL | PATH_RECORD_PORTAL_SIDE_TWO;
    const struct {
        const char* what;
        std::vector<PathRecord> records;
        unsigned segments;
        std::vector<uint8_t> sides;  // of the portal definitions made
        unsigned seeds;
    } cases[] = {
        {"a portal given top to bottom keeps its sides",
         {{0, 10, 0, 1, 0, PORTAL_ONE, 7, 0}, {0, 0, 0, 1, 0, PATH_RECORD_CHAIN_END, 0, 0}}, 1, {1}, 0},
        {"a portal given bottom to top has its sides exchanged",
         {{0, 0, 0, 1, 0, PORTAL_ONE, 7, 0}, {0, 10, 0, 1, 0, PATH_RECORD_CHAIN_END, 0, 0}}, 1, {2}, 0},
        {"side two given bottom to top becomes side one",
         {{0, 0, 0, 1, 0, PORTAL_TWO, 7, 0}, {0, 10, 0, 1, 0, PATH_RECORD_CHAIN_END, 0, 0}}, 1, {1}, 0},
        {"a zero-length segment is dropped with its portal",
         {{5, 5, 0, 1, 0, PORTAL_ONE, 7, 0}, {5, 5, 0, 1, 0, PATH_RECORD_CHAIN_END, 0, 0}}, 0, {}, 0},
        {"a seed stands alone",
         {{1, 2, 0, 1, 0, PATH_RECORD_SEED, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0}, {9, 0, 0, 1, 0, PATH_RECORD_CHAIN_END, 0, 0}},
         1, {}, 1},
        {"a last record that starts a segment is cut off", {{0, 0, 0, 1, 0, 0, 0, 0}}, 0, {}, 0},
    };
    for (const auto& c : cases) {
        PathGathered g;
        EXPECT_TRUE(PathSplitRecords(c.records.data(), (unsigned)c.records.size(), &g)) << c.what;
        ASSERT_EQ(g.segments.Count(), c.segments) << c.what;
        for (unsigned i = 0; i < g.segments.Count(); ++i) {
            const PathSegment& s = g.segments[i];
            EXPECT_TRUE(s.dy < 0 || (s.dy == 0 && s.dx < 0)) << c.what << ": the start is the upper end";
            EXPECT_EQ(s.map, 1) << c.what;
        }
        ASSERT_EQ(g.portals.Count(), c.sides.size()) << c.what;
        for (unsigned i = 0; i < g.portals.Count(); ++i) {
            EXPECT_EQ(g.portals[i].sides, c.sides[i]) << c.what;
            EXPECT_EQ(g.portals[i].id, 7) << c.what;
            EXPECT_EQ(g.segments[i].portal, i) << c.what;
        }
        EXPECT_EQ(g.seeds.Count(), c.seeds) << c.what;
    }
}

// Plane faults of the props' path data fail the conversion with its log line and leave the
// output as it was.
TEST(PathBloat, PlaneFaultsFailTheConversionAndCutTheOutputBack) {
    const struct {
        const char* what;
        int extraPlane;       // the plane of an extra prop surface's records
        bool degenerateOnly;  // its only segment has zero length
        const char* line;
    } cases[] = {
        {"a prop whose surface is only degenerate segments", 2, true,
         "This map has 3 pathable props but only 2 pathing maps were built."},
        {"a gap in the planes", 3, false, "Path: the pathing maps jump from index 1 to 3"},
    };
    for (const auto& c : cases) {
        TestPathMap m;
        TestPathMapMake(TEST_PATH_MAP_BRIDGE, &m);
        float size = c.degenerateOnly ? 0 : 100;
        m.props->collisionPoints.Add({5000, 5000, 0, (int16_t)c.extraPlane, 0, 0, 0, 0});
        m.props->collisionPoints.Add({5000, 5000 + size, 0, (int16_t)c.extraPlane, 0, 0, 0, 0});
        m.props->collisionPoints.Add({5000 + size, 5000, 0, (int16_t)c.extraPlane, 0, PATH_RECORD_CHAIN_END, 0, 0});
        m.props->collisionPoints.Add({5010, 5010, 0, (int16_t)c.extraPlane, 0, PATH_RECORD_SEED, 0, 0});
        m.props->planeProps.Add(1);
        TestLogLines log;
        std::string out;
        EXPECT_FALSE(TestPathMapBloat(m, TestPathStripped(5, m.starts, 0), &out)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
        bool found = false;
        for (const std::string& line : log.ReadErrors())
            found = found || line.rfind(c.line, 0) == 0;
        EXPECT_TRUE(found) << c.what;
    }
}

TEST(PathBloat, BrokenStrippedChunksFailWithALogLine) {
    TestPathMap m;
    TestPathMapMake(TEST_PATH_MAP_PILLARS, &m);
    const std::string good = TestPathStripped(5, m.starts, 0);
    std::string badMagic = good;
    badMagic[0] ^= 1;
    std::string badVersion = good;
    badVersion[4] = 11;
    std::string badTag = good;
    badTag[9] = 8;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"a wrong magic", badMagic},
        {"a wrong version", badVersion},
        {"a wrong start point tag", badTag},
        {"start points past the end", good.substr(0, 14)},
        {"no checksum record", good.substr(0, good.size() - 7)},
        {"no end record", good.substr(0, good.size() - 1)},
        {"no start points: no ground to build", TestPathStripped(5, {}, 0)},
    };
    for (const auto& c : cases) {
        TestLogLines log;
        std::string out;
        EXPECT_FALSE(TestPathMapBloat(m, c.bytes, &out)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_FALSE(log.ReadErrors().empty()) << c.what;
    }
}

}  // namespace

namespace {

// Random changes to a valid Stripped chunk: each converts (and then loads) or fails with its
// output cut back, never stops. Start points land anywhere on the map, on pillars and on
// blocked ground; an unchanged chunk converts.
TEST(PathBloat, MutatedStrippedChunksConvertAndLoadOrFail) {
    TestPathMap m;
    TestPathMapMake(TEST_PATH_MAP_NOISE, &m);
    uint32_t s = 12345;
    auto next = [&s]() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    };
    unsigned converted = 0;
    for (int round = 0; round < 120; ++round) {
        std::vector<Vec2> starts;
        unsigned count = 1 + next() % 4;
        for (unsigned i = 0; i < count; ++i) {
            float x = (float)(next() % 5900) + 100 + (next() % 4) * 0.5f;
            float y = (float)(next() % 5900) + 100;
            // Not where the seed (snapped to 4 units) lies on the ground's 96-unit grid lines,
            // where the walls run: a seed on a wall may locate outside it and fail the plane.
            PathSeedPoint seed = PathSeedFromStart({x, y});
            if (fmod(seed.x, 96) == 0)
                x += 8;
            if (fmod(seed.y, 96) == 0)
                y += 8;
            starts.push_back({x, y});
        }
        std::string bytes = TestPathStripped(next(), starts, next());
        unsigned flips = next() % 3;
        for (unsigned k = 0; k < flips && !bytes.empty(); ++k)
            bytes[next() % bytes.size()] ^= (char)(1 << (next() % 8));
        bool resized = next() % 7 == 0;
        if (resized)
            bytes.resize(next() % (bytes.size() + 1));
        std::string out;
        if (!TestPathMapBloat(m, bytes, &out)) {
            EXPECT_TRUE(out.empty()) << round;
            EXPECT_TRUE(flips || resized) << round << ": an unchanged chunk converts";
            continue;
        }
        ++converted;
        BuiltPath path = LoadString(out);
        EXPECT_TRUE(path) << round;
    }
    EXPECT_GT(converted, 10u);
}

}  // namespace

namespace {

// Prop path data outside the bound fail the conversion, logged; seeds and portal edges that
// are not numbers are only left out.
TEST(PathBloat, PathDataOutsideTheBoundFailAndStrayPointsAreLeftOut) {
    const float nan = NAN, inf = INFINITY;
    const struct {
        const char* what;
        std::vector<PathRecord> records;
        std::vector<Vec2> portalPoints;
        bool ok;
        size_t errors;
    } cases[] = {
        {"a wall point that is not a number", {{nan, 100, 0, 1, 0, 0, 0, 0}, {200, 300, 0, 1, 0, 2, 0, 0}}, {}, false, 3},
        {"a wall end at the bound", {{2100, 4100, 0, 1, 0, 0, 0, 0}, {131071, 4200, 0, 1, 0, 2, 0, 0}}, {}, false, 3},
        {"a seed and a portal edge that are not numbers", {{nan, nan, 0, 1, 0, PATH_RECORD_SEED, 0, 0}},
         {{nan, 0}, {0, inf}}, true, 1},
    };
    for (const auto& c : cases) {
        TestPathMap m;
        TestPathMapMake(TEST_PATH_MAP_BRIDGE, &m);
        for (const PathRecord& r : c.records)
            m.props->collisionPoints.Add(r);
        for (const Vec2& p : c.portalPoints)
            m.props->portalPoints.Add(p);
        TestLogLines log;
        std::string out;
        EXPECT_EQ(TestPathMapBloat(m, TestPathStripped(5, m.starts, 0), &out), c.ok) << c.what;
        EXPECT_EQ(log.ReadErrors().size(), c.errors) << c.what;
        if (c.ok) {
            EXPECT_TRUE(LoadString(out)) << c.what;
        }
    }
}

}  // namespace

namespace {

void RecordProgress(void*, void* user, float value) {
    static_cast<std::vector<float>*>(user)->push_back(value);
}

// The conversion reports its progress in order, inside the range the caller opened for it.
TEST(PathBloat, ProgressRisesThroughTheCallersRange) {
    TestPathMap m;
    TestPathMapMake(TEST_PATH_MAP_BRIDGE, &m);
    std::vector<float> values;
    MsProgress progress(RecordProgress, &values);
    progress.Push(0.5f);
    TArray<uint8_t> out;
    std::string stripped = TestPathStripped(5, m.starts, 0);
    ASSERT_TRUE(PathBloat(MapParamsVersion(&m.params), &m.params, m.params.flags, (uint32_t)stripped.size(),
                          stripped.data(), m.terrain, m.props, nullptr, m.collision, &progress, &out));
    progress.Pop();
    ASSERT_GE(values.size(), 4u);
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_GE(values[i], values[i - 1]) << i;
    EXPECT_FLOAT_EQ(values.back(), 0.5f);
    EXPECT_LE(values[values.size() - 2], 0.5f);
}

}  // namespace

namespace {

// Through the map core: a shipped map with terrain and a Stripped path chunk bloats, its
// path chunk through the build, and loads with path maps whose figure differs from the
// expected one given.
TEST(PathBloat, AShippedMapBloatsItsPathChunkAndLoads) {
    TestTerrain t = TestTerrainRandom(9, 64, 64, 3, true);
    std::vector<TestMapChunk> chunks = TestMapSmallest(TEST_MAP_STRIPPED);
    // The zones the terrain's conversion needs, as the map files' tests write them.
    TestZonesChunk zonesChunk;
    zonesChunk.defs = {TestZoneDef{}};
    zonesChunk.defs[0].id = 1;
    std::u16string names = TestZonesNames(zonesChunk.defs);
    chunks.push_back({MAP_COMPONENT_ZONES, TEST_MAP_DATA, TEST_MAP_STRIPPED,
                      TestZonesStripped(zonesChunk, {{1, 3, 32768, {{100, 100}, {100, 900}, {900, 900}, {900, 100}}}})});
    chunks.push_back({MAP_COMPONENT_ZONES, TEST_MAP_DEPENDENCIES, TEST_MAP_STRIPPED,
                      TestMapDependencies(names.substr(0, names.size() - 1))});
    chunks.push_back({MAP_COMPONENT_TERRAIN, TEST_MAP_DATA, TEST_MAP_STRIPPED, TestTerrainStripped(t)});
    chunks.push_back({MAP_COMPONENT_PROPS, TEST_MAP_DATA, TEST_MAP_STRIPPED, TestPropsStripped(TestPropsChunk{})});
    chunks.push_back({MAP_COMPONENT_PATH, TEST_MAP_DATA, TEST_MAP_STRIPPED,
                      TestPathStripped(3, {{-1001, 1003}, {1501, -2001}}, 0x1234)});
    std::string stripped = TestMapFileMake(3, chunks);
    MsProgress progress(nullptr, nullptr);
    TArray<uint8_t> bloated;
    TestLogLines log;
    int converted = MapDataConvert(u"Test.map", (uint32_t)stripped.size(), stripped.data(), MAP_TYPE_CLIENT,
                                   MAP_STAGE_BLOAT, &progress, &bloated);
    std::vector<std::string> errors = log.ReadErrors();
    ASSERT_EQ(converted, 1) << (errors.empty() ? std::string() : errors.front());
    MsProgress loading(nullptr, nullptr);
    MapObject* map = MapDataLoad(MAP_TYPE_CLIENT, u"Test.map", 0, bloated.Count(), bloated.Ptr(), &loading);
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->path);
    EXPECT_GE(map->path->staticData->map.Count(), 1u);
    EXPECT_GT(map->path->staticData->map[0].trapezoidCount, 0u);
    EXPECT_FALSE(PathIsDataValid(map->path));
    MapDataDestroy(map);
}

}  // namespace
