#include "Engine/Map/Zones/ZnMapCluster.h"

#include "Engine/Map/MapVis.h"
#include "Engine/Map/Zones/ZnMap.h"
#include "Engine/Map/Zones/ZnTestFixture.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PackCase {
    const char* name;
    std::vector<ZoneAtlasSize> sizes;
    ZoneAtlasSize atlas;
    std::vector<ZoneAtlasSize> positions;
};

TEST(ZonesAtlas, PackingPlacesLargestFirstInTheSmallestClassThatHoldsThem) {
    const PackCase cases[] = {
        {"one 8 x 8: the top class never goes below 1", {{8, 8}}, {16, 8}, {{0, 0}}},
        {"two 512 x 512: descending keys put the second first", {{512, 512}, {512, 512}}, {1024, 512},
         {{512, 0}, {0, 0}}},
        {"1024 x 1024 counts as 8 x 8", {{1024, 1024}}, {16, 8}, {{0, 0}}},
        {"taller than wide counts as 8 x 8", {{16, 32}, {8, 8}}, {16, 8}, {{8, 0}, {0, 0}}},
        {"mixed sizes: the wide one is a leaf one class up", {{32, 32}, {64, 32}, {32, 32}}, {64, 64},
         {{32, 0}, {0, 32}, {0, 0}}},
        {"no textures, no atlas", {}, {0, 0}, {}},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ZoneAtlasSize> positions(c.sizes.size());
        ZoneAtlasSize atlas;
        EXPECT_TRUE(ZoneAtlasPack(c.sizes.data(), (unsigned)c.sizes.size(), positions.data(), &atlas));
        EXPECT_EQ(atlas.width, c.atlas.width);
        EXPECT_EQ(atlas.height, c.atlas.height);
        for (size_t i = 0; i < positions.size(); ++i) {
            EXPECT_EQ(positions[i].width, c.positions[i].width) << i;
            EXPECT_EQ(positions[i].height, c.positions[i].height) << i;
        }
    }
}

TEST(ZonesAtlas, PackedTexturesNeverOverlap) {
    std::vector<ZoneAtlasSize> sizes;
    for (uint32_t s : {512u, 256u, 128u, 64u, 32u, 16u, 8u})
        for (int k = 0; k < 3; ++k) {
            sizes.push_back({s, s});
            sizes.push_back({s, s / 2 >= 8 ? s / 2 : 8});
        }
    std::vector<ZoneAtlasSize> positions(sizes.size());
    ZoneAtlasSize atlas;
    ASSERT_TRUE(ZoneAtlasPack(sizes.data(), (unsigned)sizes.size(), positions.data(), &atlas));
    for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_LE(positions[i].width + sizes[i].width, atlas.width);
        EXPECT_LE(positions[i].height + sizes[i].height, atlas.height);
        for (size_t j = 0; j < i; ++j) {
            const bool apart = positions[i].width + sizes[i].width <= positions[j].width ||
                               positions[j].width + sizes[j].width <= positions[i].width ||
                               positions[i].height + sizes[i].height <= positions[j].height ||
                               positions[j].height + sizes[j].height <= positions[i].height;
            EXPECT_TRUE(apart) << i << " " << j;
        }
    }
}

TEST(ZonesAtlas, SeventeenLargeTexturesExceedTheBudget) {
    TestLogLines log;
    std::vector<ZoneAtlasSize> sizes(17, ZoneAtlasSize{512, 512});
    std::vector<ZoneAtlasSize> positions(sizes.size(), ZoneAtlasSize{1, 1});
    ZoneAtlasSize atlas;
    EXPECT_FALSE(ZoneAtlasPack(sizes.data(), (unsigned)sizes.size(), positions.data(), &atlas));
    EXPECT_EQ(atlas.width, 2048u);
    EXPECT_EQ(atlas.height, 2048u);
    for (const ZoneAtlasSize& p : positions)
        EXPECT_TRUE(p.width == 0 && p.height == 0);
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{"Maximum groundcover texture budget exceeded"});
}

TEST(ZonesClusterFade, AlphaFallsOffBetween1440And2208Units) {
    ZoneMap map = {};
    map.detailLevel = 1;
    struct Case {
        float distance;
        uint8_t alpha;
    } cases[] = {{0, 255}, {1440, 255}, {1824, 128}, {2207, 0}, {2208, 0}, {5000, 0}};
    for (const Case& c : cases) {
        ZoneCluster cluster = {};
        cluster.x = c.distance;
        cluster.alpha = 1;
        ZoneClusterFade(&map, &cluster);
        EXPECT_NEAR(cluster.alpha, c.alpha, 3) << c.distance;  // the fast square root
    }
}

}  // namespace

namespace {

using namespace ZnTest;

// Model files that do not exist give no cluster geometry: each becomes the white quad.
TEST(ZonesClusters, BlocksOfLevelZeroPropsBecomeOneModelEachAndFadeOut) {
    TestLogLines log;
    Fixture f;
    ASSERT_TRUE(f.Load({Layer(4, 4, 1, 0, {0, 0})}));
    const ZoneMap& map = f.zones->zoneMap;
    ASSERT_TRUE(map.atlas);
    ASSERT_EQ(map.clusterModels.Count(), 3u);
    // Two 8 x 8 white textures side by side in a 16 x 8 atlas.
    EXPECT_FLOAT_EQ(map.clusterModels[1].uRow[0] + map.clusterModels[2].uRow[0], 1);
    EXPECT_FLOAT_EQ(map.clusterModels[1].uRow[2] + map.clusterModels[2].uRow[2], 0.5f);
    MapVisSetAllVisible();
    f.MoveTo(3000, 3000);
    unsigned built = 0;
    for (unsigned i = 0; i < map.clusters.Count(); ++i)
        built += map.clusters[i].model != nullptr;
    EXPECT_EQ(built, map.clusters.Count());  // the whole window is ground cover
    ASSERT_EQ(map.visibleClusters[0].Count(), built);
    TArray<HandleRec*> models;
    ZonesRender(f.zones, 0, 0.016f, 1, 1, &models);
    // Those beyond 2208 units from the camera are left out.
    unsigned near = 0;
    for (unsigned i = 0; i < map.clusters.Count(); ++i) {
        const float dx = map.clusters[i].x - 3000, dy = map.clusters[i].y - 3000;
        near += dx * dx + dy * dy < 2200.0f * 2200.0f;
    }
    EXPECT_GE(models.Count(), near);
    EXPECT_LT(models.Count(), built);
    // Moving away releases the blocks that leave the window.
    f.MoveTo(5500, 5500);
    for (unsigned i = 0; i < map.clusters.Count(); ++i)
        if (map.clusters[i].model)
            EXPECT_GT(map.clusters[i].x, 2000);
}

TEST(ZonesClusters, AModelWithoutATextureSizePacksAsEightByEightWithOneLogLine) {
    TestLogLines log;
    Fixture f;
    // Texture sizes for the first model only.
    TestZonesChunk chunk;
    TestZoneDef def;
    def.id = 1;
    def.layers = {Layer(4, 4, 1, 0, {0, 0, 0})};
    chunk.defs = {def};
    chunk.texSizes = {{0}, {6}};  // 64 x 64
    std::string stripped = TestZonesStripped(chunk, {{1, 7, 32768, {{0, 0}, {0, 6144}, {6144, 6144}, {6144, 0}}}});
    TArray<uint8_t> bloated;
    ASSERT_EQ(ZonesBloat(f.rect, 0, (uint32_t)stripped.size(), stripped.data(), &bloated), 1);
    f.zones = ZonesCreateFromData(f.rect, 0, bloated.Count(), bloated.Ptr(), TestZonesNames(chunk.defs).c_str());
    ASSERT_TRUE(f.zones);
    const ZoneMap& map = f.zones->zoneMap;
    ASSERT_EQ(map.clusterModels.Count(), 4u);
    // 64 x 64 and two 8 x 8: the small pair needs a second 64 x 64 slot, so 128 x 64.
    EXPECT_FLOAT_EQ(map.clusterModels[1].uRow[0], 0.5f);
    EXPECT_FLOAT_EQ(map.clusterModels[2].uRow[0], 8.0f / 128);
    EXPECT_FLOAT_EQ(map.clusterModels[3].vRow[1], 8.0f / 64);
    unsigned lines = 0;
    for (const std::string& line : log.ReadErrors())
        lines += line == "Zones: ground-cover model has no texture size";
    EXPECT_EQ(lines, 1u);
}

}  // namespace

namespace {

using namespace ZnTest;

// A map edge off the 4-chunk grid clips the level-0 window to blocks that straddle cluster
// records; walking across it keeps every cluster model inside the window and leaks none.
TEST(ZonesClusters, AWalkFromAnUnalignedMapEdgeKeepsClustersInTheWindow) {
    Fixture f({-288, 0, 5856, 6144});
    ASSERT_TRUE(f.Load({Layer(4, 4, 1)}));
    for (float x = -400; x < 3000; x += 150) {
        f.MoveTo(x, 3000);
        const ZoneMap& map = f.zones->zoneMap;
        const RectI& a = map.levels[0].active;
        for (unsigned i = 0; i < map.clusters.Count(); ++i) {
            const ZoneCluster& c = map.clusters[i];
            if (!c.model)
                continue;
            EXPECT_GE(c.x, 96.0f * (float)a.x0) << x;
            EXPECT_LE(c.x, 96.0f * (float)a.x1 + 192) << x;
        }
    }
}

}  // namespace
