#include "Engine/Map/Collision/Collision.h"
#include "Engine/Map/Locations/Locations.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapLight.h"
#include "Engine/Map/MapMission.h"
#include "Engine/Map/MapParams.h"
#include "Engine/Map/MapVisData.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMapFile.h"
#include "Tests/Support/TestSupport.h"

#include <string>
#include <vector>

namespace {

TEST(MapParams, AnEmptyMapIsCentredOnWholeChunks) {
    MapParams params;
    MapParamsInit(&params, Vec2{9216, 6144});
    EXPECT_EQ(params.left, -3072.f);
    EXPECT_EQ(params.top, -3072.f);
    EXPECT_EQ(params.right, 6144.f);
    EXPECT_EQ(params.bottom, 3072.f);
    EXPECT_EQ(params.flags, 0x03000020u);
    EXPECT_EQ(params.materialMode, 1);
    for (uint32_t word : params.guid)
        EXPECT_EQ(word, 0u);
}

TEST(MapParamsDeathTest, AnEmptyMapOfPartChunksStops) {
    MapParams params;
    EXPECT_DEATH(MapParamsInit(&params, Vec2{6000, 6144}), "chunkDims.x \\* CHUNK_DIMS == dims.x");
}

TEST(MapParams, TheVersionSetsBitFiveAndTheMaterialMode) {
    const struct {
        uint32_t flags;
        uint32_t loaded;
        int materialMode;
    } cases[] = {
        {0x00000001, 0x01000001, 0},
        {0x02000000, 0x02000000, 0},
        {0x03000000, 0x03000020, 1},
        {0x04000004, 0x04000024, 1},
    };
    for (const auto& c : cases) {
        std::string chunk = TestMapParams(0, 0, 3072, 3072, c.flags);
        MapParams params = {};
        ASSERT_TRUE(MapParamsLoad(&params, u"Map", (uint32_t)chunk.size(), chunk.data())) << c.flags;
        EXPECT_EQ(params.flags, c.loaded);
        EXPECT_EQ(params.materialMode, c.materialMode);
        EXPECT_EQ(params.right, 3072.f);
    }
}

TEST(MapParams, TheGuidIsKeyedWithTheFileName) {
    const uint32_t stored[4] = {1, 2, 3, 4};
    std::string chunk = TestMapParams(0, 0, 3072, 3072, 0x03000000, stored);
    auto guid = [&](const char16_t* name) {
        MapParams params = {};
        EXPECT_TRUE(MapParamsLoad(&params, name, (uint32_t)chunk.size(), chunk.data()));
        return std::vector<uint32_t>(params.guid, params.guid + 4);
    };
    EXPECT_NE(guid(u"\x01\x02"), guid(u"Other.map"));
    EXPECT_EQ(guid(u"Other.map"), guid(u"Other.map"));
    // Case folds away: the key is of the name as the archive knows it.
    EXPECT_EQ(guid(u"other.MAP"), guid(u"Other.map"));
    uint32_t key = MapParamsNameKey(u"Other.map");
    EXPECT_EQ(guid(u"Other.map"), (std::vector<uint32_t>{1 ^ key, 2 ^ key, 3 ^ key, 4 ^ key}));
}

TEST(MapParams, AChunkThatIsNoParametersIsRefused) {
    std::string good = TestMapParams(0, 0, 3072, 3072, 0x03000000);
    std::string badSignature = good, badVersion = good;
    badSignature[0] ^= 1;
    badVersion[4] = 3;
    for (const std::string& chunk : {good.substr(0, 40), good.substr(0, 16), badSignature, badVersion}) {
        MapParams params = {};
        EXPECT_FALSE(MapParamsLoad(&params, u"Map", (uint32_t)chunk.size(), chunk.data()));
    }
}

TEST(MapMission, StartListsAreReadWhileTheyFit) {
    TestLogLines log;
    const struct {
        std::string chunk;
        std::vector<unsigned> counts;
        bool logged;
        const char* what;
    } cases[] = {
        {TestMapMission({}, {}, {}, false), {0, 0, 0}, false, "29 bytes: empty lists"},
        {TestMapMission({{1, 2, 127, 9}}, {{3, 4, -127, 8}, {5, 6, 0, 7}}, {{1.5f, 2.5f}}), {1, 2, 1}, false, "all"},
        {TestMapMission({{1, 2, 0, 9}}, {}, {{1, 2}, {3, 4}}).substr(0, 29 + 2 + 13 + 2 + 2 + 8), {1, 0, 0}, false,
         "a cut type-2 list leaves type 2 empty"},
        {TestMapMission({{1, 2, 0, 9}, {3, 4, 0, 9}}, {{1, 1, 0, 1}}, {}).substr(0, 29 + 2 + 13), {0, 0, 0}, true,
         "a cut start list ends the lists there"},
    };
    for (const auto& c : cases) {
        MapMission mission;
        ASSERT_TRUE(MapMissionLoad(&mission, (uint32_t)c.chunk.size(), c.chunk.data())) << c.what;
        for (unsigned type = 0; type < MAP_MISSION_START_TYPES; ++type)
            EXPECT_EQ(mission.starts[type].Count(), c.counts[type]) << c.what << " type " << type;
        EXPECT_EQ(mission.eye.x, 1.f);
        EXPECT_EQ(mission.target.z, 6.f);
        EXPECT_EQ(!log.ReadErrors().empty(), c.logged) << c.what;
    }
    std::string chunk = TestMapMission({{-100, 200, 127, 42}}, {}, {{1.5f, 2.5f}});
    MapMission mission;
    ASSERT_TRUE(MapMissionLoad(&mission, (uint32_t)chunk.size(), chunk.data()));
    const MapMissionStart& start = mission.starts[0][0];
    EXPECT_EQ(start.x, -100.f);
    EXPECT_EQ(start.y, 200.f);
    EXPECT_FLOAT_EQ(start.angle, 3.1415927f);
    EXPECT_EQ(start.value, 42u);
    EXPECT_EQ(mission.starts[2][0].y, 2.5f);
    std::string shortChunk = chunk.substr(0, 28);
    EXPECT_FALSE(MapMissionLoad(&mission, (uint32_t)shortChunk.size(), shortChunk.data()));
}

TEST(MapMission, AnEmptyMissionHasOneStartOfEachType) {
    MapMission mission;
    MapMissionInit(&mission);
    for (const auto& list : mission.starts)
        EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(mission.eye.z, -7000.f);
    EXPECT_EQ(mission.target.y, 1.f);
}

TEST(MapLight, RecordsConvertToFloatsAndTheirIntensityCodes) {
    std::string chunk = TestMapLight({
        {-5, 6, -7, 100, 0xFFFFFFFF, {1, 2, 3}, 0},
        {0, 0, 0, 0, 0, {9, 9, 9}, 128},
        {0, 0, 0, 0, 0, {9, 9, 9}, 255},
    });
    MapLight* light = MapLightCreate();
    ASSERT_TRUE(MapLightLoad(light, (uint32_t)chunk.size(), chunk.data()));
    ASSERT_EQ(light->records.Count(), 3u);
    EXPECT_EQ(light->lights.Count(), 3u);
    const MapLightRecord& first = light->records[0];
    EXPECT_EQ(first.x, -5.f);
    EXPECT_EQ(first.z, -7.f);
    EXPECT_EQ(first.nearDist, 100.f);
    EXPECT_EQ(first.farDist, 4294967296.f);
    EXPECT_EQ(first.color[2], 3);
    EXPECT_EQ(first.intensity, -30.f);
    EXPECT_EQ(light->records[1].intensity, 0.f);
    EXPECT_EQ(light->records[2].intensity, 29.765625f);
    MapLightDestroy(light);

    const std::string cut = chunk.substr(0, chunk.size() - 1), none = TestMapLight({});
    light = MapLightCreate();
    EXPECT_FALSE(MapLightLoad(light, (uint32_t)cut.size(), cut.data()));
    EXPECT_TRUE(MapLightLoad(light, (uint32_t)none.size(), none.data()));
    EXPECT_FALSE(MapLightLoad(light, 0, nullptr));
    MapLightDestroy(light);
}

// One chunk of 3072 x 3072 units: the offset table, then at offset 4 base 10, scale 2.
std::string Heights(const std::string& codes, uint32_t offset = 4) {
    return TestMapBytes().U32(offset).F32(10).F32(2).Raw(codes);
}

MapParams OneChunk() {
    MapParams params = {};
    params.right = params.bottom = 3072;
    return params;
}

TEST(MapVisData, ARepeatedCodeIsFollowedByTheCountOfFurtherRepeats) {
    const MapParams params = OneChunk();
    // 7, 7 and 3 more: cells 0 to 4; then 0, 0 and 249 more leave the rest as they are.
    std::string chunk = TestMapVisData(55, Heights(std::string("\7\7\3\0\0\xf9", 6)));
    MapVisData* heights = MapVisDataLoad(&params, (uint32_t)chunk.size(), chunk.data());
    ASSERT_TRUE(heights);
    EXPECT_EQ(MapVisDataGetRaise(heights), 55.f);
    std::vector<float> cells(2 * MAP_VIS_CELLS, 100.f);
    MapVisDataGetHeights(heights, 0, 0, cells.data());
    for (unsigned i = 0; i < MAP_VIS_CELLS; ++i)
        EXPECT_EQ(cells[2 * i], i < 5 ? 24.f : 100.f) << i;
    // Outside the map's chunks nothing happens.
    MapVisDataGetHeights(heights, 1, 0, cells.data());
    MapVisDataDestroy(heights);
    EXPECT_EQ(MapVisDataGetRaise(nullptr), 240.f);
}

TEST(MapVisData, HeightsThatLeaveTheirBytesOrMissTheLastCellAreRefusedAtLoad) {
    const MapParams params = OneChunk();
    const struct {
        std::string chunk;
        const char* what;
    } cases[] = {
        {TestMapVisData(1, Heights(std::string("\7\7\xfd", 3))), "codes end before the 256th cell"},
        {TestMapVisData(1, Heights(std::string("\7\7\xff", 3))), "a run past the 256th cell"},
        {TestMapVisData(1, Heights(std::string("\0\0\xfe\1\2", 5))), "codes past the 256th cell are unread: fine"},
        {TestMapVisData(1, Heights(std::string("\0\0\xfe", 3), 9)), "an offset past the bytes"},
        {TestMapVisData(1, std::string("\4\0", 2)), "an offset table past the bytes"},
        {TestMapVisData(1, Heights(std::string("\0\0\xfe", 3))).substr(0, 20), "a byte count past the chunk"},
        {TestMapBytes().Raw("VISX").U32(0).F32(1).U32(0), "another signature"},
    };
    TestLogLines log;
    for (const auto& c : cases) {
        MapVisData* heights = MapVisDataLoad(&params, (uint32_t)c.chunk.size(), c.chunk.data());
        bool fine = std::string(c.what).find("fine") != std::string::npos;
        EXPECT_EQ(heights != nullptr, fine) << c.what;
        EXPECT_EQ(log.ReadErrors().size(), fine ? 0u : 1u) << c.what;
        MapVisDataDestroy(heights);
    }
    // No data for the chunk is no height.
    std::string none = TestMapVisData(1, TestMapBytes().U32(MAP_VIS_NO_DATA));
    MapVisData* heights = MapVisDataLoad(&params, (uint32_t)none.size(), none.data());
    ASSERT_TRUE(heights);
    std::vector<float> cells(2 * MAP_VIS_CELLS, 100.f);
    MapVisDataGetHeights(heights, 0, 0, cells.data());
    EXPECT_EQ(cells[0], 100.f);
    MapVisDataDestroy(heights);
}

TEST(Collision, PolygonsPointIntoOneVertexArray) {
    std::string chunk = TestMapCollision({{{1, 2, 0}, {3, 4, 1}, {5, 6, 2}}, {{-7, 8, 3}, {9, 10, 0}}}, 5);
    Collision* unread = CollisionLoad((uint32_t)chunk.size(), chunk.data(), 0);
    EXPECT_EQ(unread->polygons.Count(), 0u);
    CollisionDestroy(unread);
    Collision* collision = CollisionLoad((uint32_t)chunk.size(), chunk.data(), 1);
    ASSERT_TRUE(collision);
    ASSERT_EQ(collision->polygons.Count(), 2u);
    const CollisionPolygon* second = collision->polygons[1];
    EXPECT_EQ(second->index, 1u);
    EXPECT_EQ(second->vertexCount, 2u);
    EXPECT_EQ(second->vertices, collision->vertices.Ptr() + 3);
    EXPECT_EQ(second->vertices[0].x, -7.f);
    EXPECT_EQ(second->vertices[0].flags, 3u);
    CollisionDestroy(collision);
}

TEST(Collision, AChunkThatDoesNotHoldItsPolygonsGivesNull) {
    const std::string fits = TestMapCollision({{{1, 2, 0}, {3, 4, 1}}, {{5, 6, 0}, {7, 8, 0}}}, 4);
    const struct {
        std::string chunk;
        const char* what;
    } cases[] = {
        {TestMapCollision({{{1, 2, 0}, {3, 4, 1}}, {{5, 6, 0}, {7, 8, 0}, {9, 9, 0}}}, 4),
         "4 declared, 5 held"},
        {fits.substr(0, fits.size() - 1), "a polygon past the end"},
        {fits.substr(0, 8), "a header past the end"},
        {TestMapBytes().U32(0xFA9A8550).U8(1).U16(0).U16(0), "version 1"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(CollisionLoad((uint32_t)c.chunk.size(), c.chunk.data(), 1)) << c.what;
    Collision* collision = CollisionLoad((uint32_t)fits.size(), fits.data(), 1);
    EXPECT_TRUE(collision);
    CollisionDestroy(collision);
}

TEST(Collision, AFlaggedVertexPairsWithTheVertexHandledAfterIt) {
    // The first polygon's only flagged vertex is its last: its pair is the next polygon's first.
    std::string chunk = TestMapCollision({{{1, 1, 0}, {2, 2, 1}}, {{3, 3, 2}, {4, 4, 0}}}, 4);
    Collision* collision = CollisionLoad((uint32_t)chunk.size(), chunk.data(), 1);
    ASSERT_TRUE(collision);
    TArray<PathRecord> edges;
    TArray<CollisionPoint> points;
    CollisionAppendPathEdges(collision, &edges, &points);
    const struct {
        float x;
        uint32_t flags;
        uint16_t id;
    } want[] = {{1, 0, 0}, {2, 0x0C | 0x02, 0x8000}, {3, 0x14, 0x8001}, {4, 0x02, 0}};
    ASSERT_EQ(edges.Count(), 4u);
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(edges[i].x, want[i].x) << i;
        EXPECT_EQ(edges[i].flags, want[i].flags) << i;
        EXPECT_EQ((uint16_t)edges[i].portalId, want[i].id) << i;
        EXPECT_EQ(edges[i].z, 0.f);
    }
    std::vector<float> xs;
    for (unsigned i = 0; i < points.Count(); ++i)
        xs.push_back(points[i].x);
    EXPECT_EQ(xs, (std::vector<float>{2, 3, 3, 4}));
    CollisionDestroy(collision);
}

TEST(Locations, BloatingScalesValueAndAngleAndTheResultLoads) {
    std::string src = TestMapLocationsStripped({{1, {{10, -20, 128, 65535}, {1, 2, 0, 0}}}, {0, {{5, 6, 1, 1}}}});
    TArray<uint8_t> dst;
    ASSERT_TRUE(LocBloat((uint32_t)src.size(), src.data(), &dst));
    Locations* locations = LocLoad(dst.Count(), dst.Ptr());
    ASSERT_TRUE(locations);
    ASSERT_EQ(locations->lists[1].Count(), 2u);
    ASSERT_EQ(locations->lists[0].Count(), 1u);
    const LocEntry& e = locations->lists[1][0];
    EXPECT_EQ(e.x, 10.f);
    EXPECT_EQ(e.y, -20.f);
    EXPECT_EQ(e.value, 65535 * 0.99998474f);
    EXPECT_EQ(e.angle, 128 * 0.024543693f);
    EXPECT_EQ(locations->lists[0][0].value, 0.99998474f);
    LocDestroy(locations);
    // Header, then (tag, length, count, two entries), (tag, length, count, one), end tag.
    EXPECT_EQ(dst.Count(), 8u + (5 + 2 + 32) + (5 + 2 + 16) + 5);
}

TEST(Locations, ChunksThatDoNotParseFail) {
    std::string good = TestMapLocationsStripped({{0, {{1, 2, 3, 4}}}});
    const std::string noEnd = good.substr(0, good.size() - 1);
    const std::string cutList = good.substr(0, good.size() - 2);
    const std::string badTag = TestMapLocationsStripped({{2, {}}});
    for (const std::string& src : {noEnd, cutList, badTag, good.substr(0, 7)}) {
        TArray<uint8_t> dst;
        EXPECT_FALSE(LocBloat((uint32_t)src.size(), src.data(), &dst));
    }
    TArray<uint8_t> bloated;
    ASSERT_TRUE(LocBloat((uint32_t)good.size(), good.data(), &bloated));
    std::string b((const char*)bloated.Ptr(), bloated.Count());
    std::string overLong = b;
    overLong[8 + 1] = 0x7F;  // the list's length past the chunk
    for (const std::string& chunk : {b.substr(0, b.size() - 5), b.substr(0, b.size() - 6), overLong}) {
        EXPECT_FALSE(LocLoad((uint32_t)chunk.size(), chunk.data()));
    }
    Locations* locations = LocLoad((uint32_t)b.size(), b.data());
    EXPECT_TRUE(locations);
    LocDestroy(locations);
}

}  // namespace
