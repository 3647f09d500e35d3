#include "Engine/Map/Zones/ZnZonePop.h"

#include "Base/Rtl/Math.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainQuery.h"
#include "Engine/Map/Zones/ZnApi.h"
#include "Tests/Support/TestSupport.h"
#include "Engine/Map/Zones/ZnTestFixture.h"
#include "Tests/Support/TestZones.h"

#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <set>
#include <stdio.h>
#include <string>
#include <vector>

namespace {

using namespace ZnTest;

const float kSiteX[5] = {0.6f, 0.8f, 0.4f, 0.0f, 0.2f};
const float kSiteY[5] = {0.8f, 0.2f, 0.4f, 0.6f, 0.0f};

TEST(ZonesNoise, LatticePointsAreTheTableAndBetweenThemItBlends) {
    EXPECT_EQ(ZoneNoise(0, 0, 1), 0.0607f);
    EXPECT_EQ(ZoneNoise(15, 15, 1), 0.2420f);
    EXPECT_EQ(ZoneNoise(16, 17, 1), 0.8260f);   // wraps every 16
    EXPECT_EQ(ZoneNoise(-1, 0, 1), 0.3855f);    // and below zero
    EXPECT_FLOAT_EQ(ZoneNoise(1, 0, 0.5f), (0.0607f + 0.5044f) / 2);
    EXPECT_FLOAT_EQ(ZoneNoise(1, 1, 0.5f), (0.0607f + 0.5044f + 0.8260f + 0.8870f) / 4);
}

// Level 0 (spacing below 9.6) over the window around the map's centre.
TEST(ZonesPopulation, NoisePatternsPlaceOnlyBelowTheirBound) {
    struct Case {
        uint8_t pattern;
        float bound;  // noise at 0.5 above which nothing may be placed
    } cases[] = {{2, 0.5f}, {3, 0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        Fixture f;
        ASSERT_TRUE(f.Load({Layer(4, c.pattern, 1)}));
        f.MoveTo(3000, 3000);
        std::set<std::pair<int, int>> placedChunks;
        for (const auto& p : f.Props(0))
            placedChunks.insert({p.cx, p.cy});
        const RectI& a = f.zones->zoneMap.levels[0].active;
        unsigned above = 0, below = 0;
        for (int y = a.y0; y < a.y1; ++y)
            for (int x = a.x0; x < a.x1; ++x) {
                const float n = ZoneNoise(x ^ 7, y ^ 7, 0.5f);
                const bool placed = placedChunks.count({x, y}) != 0;
                if (n > c.bound) {
                    EXPECT_FALSE(placed) << x << "," << y;
                    ++above;
                } else {
                    below += placed;
                }
            }
        EXPECT_GT(above, 0u);
        EXPECT_GT(below, 0u);
    }
}

TEST(ZonesPopulation, PatternFourFillsEverySiteAtItsFixedOffsetUnlessTheDensityIsZero) {
    for (float density : {0.0f, 1.0f}) {
        SCOPED_TRACE(density);
        Fixture f;
        ASSERT_TRUE(f.Load({Layer(3, 4, density)}));
        f.MoveTo(3000, 3000);
        const RectI& a = f.zones->zoneMap.levels[0].active;
        const auto props = f.Props(0);
        if (density == 0) {
            EXPECT_TRUE(props.empty());
            continue;
        }
        ASSERT_EQ(props.size(), 5u * (unsigned)((a.x1 - a.x0) * (a.y1 - a.y0)));
        const float jitter = (float)(96 * 0.4) - 6;
        for (const auto& p : props) {
            EXPECT_FLOAT_EQ(p.prop.x, p.cx * 96.0f + kSiteX[p.site] * 96 + jitter + 3);
            EXPECT_FLOAT_EQ(p.prop.y, p.cy * 96.0f + kSiteY[p.site] * 96 + jitter + 3);
            EXPECT_FLOAT_EQ(p.prop.z, -100);
        }
    }
}

TEST(ZonesPopulation, TwoLayersOfOneZoneStartAlikeAndTheFirstTakesSitesFirst) {
    Fixture one, two;
    ASSERT_TRUE(one.Load({Layer(4, 0, 0.5f)}));
    ASSERT_TRUE(two.Load({Layer(4, 0, 0.5f), Layer(4, 0, 0.5f)}));
    one.MoveTo(3000, 3000);
    two.MoveTo(3000, 3000);
    const auto alone = one.Props(0), both = two.Props(0);
    const ZoneLayer* first = &two.zones->defTable.defs[1]->layers[0];
    std::set<std::pair<float, float>> firstSites;
    for (const auto& p : both)
        if (p.prop.layer == first)
            firstSites.insert({p.prop.x, p.prop.y});
    // The first layer places exactly as it does alone; the second only on the sites left.
    std::set<std::pair<float, float>> aloneSites;
    for (const auto& p : alone)
        aloneSites.insert({p.prop.x, p.prop.y});
    EXPECT_EQ(firstSites, aloneSites);
    EXPECT_GT(both.size(), alone.size());
}

TEST(ZonesPopulation, ASiteTheTerrainRejectsStaysFreeForTheNextLayer) {
    struct Case {
        uint32_t firstFlags;
        size_t secondLayerProps;
    } cases[] = {
        {0, 0},                         // the first takes all five sites
        {ZONE_MODEL_ONLY_GROUND_40, 5}, // rejected everywhere: the second gets them
    };
    for (const Case& c : cases) {
        Fixture f;
        ASSERT_TRUE(f.Load({Layer(3, 4, 1, 0, {c.firstFlags}), Layer(3, 4, 1)}));
        f.MoveTo(3000, 3000);
        const ZoneLayer* second = &f.zones->defTable.defs[1]->layers[1];
        size_t chunks = 0, onSecond = 0;
        std::set<std::pair<int, int>> seen;
        for (const auto& p : f.Props(0)) {
            seen.insert({p.cx, p.cy});
            onSecond += p.prop.layer == second;
        }
        chunks = seen.size();
        ASSERT_GT(chunks, 0u);
        EXPECT_EQ(onSecond, c.secondLayerProps * chunks) << c.firstFlags;
    }
}

TEST(ZonesPopulation, AScaleOfZeroDrawsNoScaleNumber) {
    Fixture plain, scaled;
    ASSERT_TRUE(plain.Load({Layer(12, 0, 1, 0)}));
    ASSERT_TRUE(scaled.Load({Layer(12, 0, 1, 0.25f)}));
    const auto a = plain.Collect(1), b = scaled.Collect(1);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    bool differs = false;
    for (const ZonePlacement& p : a)
        EXPECT_EQ(p.scale, 1.0f);
    for (const ZonePlacement& p : b) {
        EXPECT_GE(p.scale, 0.75f);
        EXPECT_LE(p.scale, 1.25f);
        EXPECT_NEAR(p.scale * 250, roundf(p.scale * 250), 1e-3);  // steps of 1/250
    }
    // The first prop of the first chunk draws alike; later ones shift by the scale draw.
    EXPECT_FLOAT_EQ(a[0].position.x, b[0].position.x);
    EXPECT_FLOAT_EQ(a[0].position.y, b[0].position.y);
    for (size_t i = 1; i < a.size() && i < b.size(); ++i)
        differs |= a[i].position.x != b[i].position.x;
    EXPECT_TRUE(differs);
}

// Coarser props push finer ones away; the parent of a chunk below zero is found by dividing
// toward zero, so chunks -1 and 0 share parent 0.
TEST(ZonesPopulation, FinerPropsKeepClearOfTheirParentCellsPropsAcrossZero) {
    Fixture f({-3072, -3072, 3072, 3072});
    ASSERT_TRUE(f.Load({Layer(12, 4, 1, 0, {0}, 60), Layer(4, 4, 1)}));
    f.MoveTo(0, 0);
    const auto coarse = f.Props(1), fine = f.Props(0);
    ASSERT_FALSE(coarse.empty());
    unsigned checkedBelowZero = 0;
    for (const auto& p : fine) {
        const int px = p.cx / 2, py = p.cy / 2;
        for (const auto& q : coarse) {
            if (q.cx != px || q.cy != py)
                continue;
            const float dx = p.prop.x - q.prop.x, dy = p.prop.y - q.prop.y;
            EXPECT_GE(dx * dx + dy * dy, (60.0f + 4) * (60.0f + 4)) << p.cx << "," << p.cy;
            checkedBelowZero += p.cx == -1 || p.cy == -1;
        }
    }
    EXPECT_GT(checkedBelowZero, 0u);
}

TEST(ZonesPopulation, ZoneAltitudeModelsStandAtTheZoneAndOnlyOnLowerGround) {
    Fixture f;
    // West half at 600 (below altitude 500), east half at 400 (above it).
    f.SetHeights([](uint32_t x, uint32_t) { return x < 32 ? 600.0f : 400.0f; });
    const uint16_t code500 = (uint16_t)lroundf((500 + 25000) / 0.76293945f);
    ASSERT_TRUE(f.Load({Layer(3, 4, 1, 0, {ZONE_MODEL_ZONE_ALTITUDE})}, code500));
    ASSERT_FLOAT_EQ(f.zones->zoneSet.zones[0]->altitude, 500);
    f.MoveTo(3072, 3000);
    const auto props = f.Props(0);
    ASSERT_FALSE(props.empty());
    for (const auto& p : props) {
        EXPECT_EQ(p.prop.z, 500);
        EXPECT_LE(p.prop.x + 3, 31 * 96.0f);  // every footprint vertex on the 600 side
    }
}

TEST(ZonesTerrainTest, GroundTypesAndHeightForms) {
    Fixture f;
    ASSERT_TRUE(f.Load({Layer(3, 4, 1)}));
    f.terrain->mapMgr.tileGroundTypes.Add(0x02);
    f.terrain->mapMgr.tileGroundTypes.Add(0x40);
    struct Case {
        const char* name;
        uint8_t tile;
        float height;    // every vertex
        float altitude;  // the zone's
        uint32_t flags;
        unsigned result;
    } cases[] = {
        {"plain ground, 100 above", 0, -100, 0, 0, 0},
        {"plain ground, 15 above", 0, -15, 0, 0, ZONE_SITE_REJECTED},
        {"no height test", 0, 50, 0, ZONE_MODEL_NO_HEIGHT_TEST, 0},
        {"at or below, below", 0, 10, 0, ZONE_MODEL_AT_OR_BELOW, 0},
        {"at or below, above", 0, -10, 0, ZONE_MODEL_AT_OR_BELOW, ZONE_SITE_REJECTED},
        {"120 below, 130 below", 0, 130, 0, ZONE_MODEL_BELOW_120, 0},
        {"120 below, 110 below", 0, 110, 0, ZONE_MODEL_BELOW_120, ZONE_SITE_REJECTED},
        {"bare ground rejects others", 1, -100, 0, 0, ZONE_SITE_REJECTED},
        {"bare ground takes its own", 1, -100, 0, ZONE_MODEL_ON_BARE_GROUND, 0},
        {"ground 0x40 only, elsewhere", 0, -100, 0, ZONE_MODEL_ONLY_GROUND_40, ZONE_SITE_REJECTED},
        {"ground 0x40 only, on it", 2, -100, 0, ZONE_MODEL_ONLY_GROUND_40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.SetHeights([&](uint32_t, uint32_t) { return c.height; });
        for (uint32_t y = 0; y <= 64; ++y)
            for (uint32_t x = 0; x <= 64; ++x)
                SampleGridAt(f.terrain->mapMgr.tileIds, x, y) = c.tile;
        Vec3 n = {0, 0, 0};
        EXPECT_EQ(ZoneTerrainTest(f.zones, f.terrain, 3000, 3000, 10, c.altitude, c.flags, &n), c.result);
    }
    Vec3 n = {0, 0, 0};
    EXPECT_EQ(ZoneTerrainTest(f.zones, f.terrain, -1, 3000, 10, 0, 0, &n), (unsigned)ZONE_SITE_REJECTED);
    EXPECT_EQ(ZoneTerrainTest(f.zones, f.terrain, 3000, kSize, 10, 0, 0, &n), (unsigned)ZONE_SITE_REJECTED);
}

TEST(ZonesTerrainTest, SlopeForms) {
    Fixture f;
    ASSERT_TRUE(f.Load({Layer(3, 4, 1)}));
    struct Case {
        float rise;  // height change per 96 units eastward
        uint32_t flags;
        unsigned result;
    } cases[] = {
        {0, ZONE_MODEL_FLAT, 0},
        {50, ZONE_MODEL_FLAT, 0},                  // about 27 degrees
        {60, ZONE_MODEL_FLAT, ZONE_SITE_REJECTED}, // about 32 degrees
        {0, ZONE_MODEL_STEEP, ZONE_SITE_REJECTED},
        {160, ZONE_MODEL_STEEP, ZONE_SITE_REJECTED},  // about 59 degrees
        {170, ZONE_MODEL_STEEP, 0},                   // about 61 degrees
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rise);
        f.SetHeights([&](uint32_t x, uint32_t) { return -10000 + c.rise * (float)x; });
        Vec3 n = {0, 0, 0};
        EXPECT_EQ(ZoneTerrainTest(f.zones, f.terrain, 3000, 3000, 10, 0, c.flags | ZONE_MODEL_NO_HEIGHT_TEST, &n),
                  c.result);
        EXPECT_NE(n.z, 0);  // kept for the orientation
    }
}

TEST(ZonesOrientation, FlagsChooseTheRule) {
    Fixture f;
    const float s = sqrtf(0.5f);
    struct Case {
        const char* name;
        uint32_t flags;
        Vec3 normal;
        float angle;
        Vec3 forward, up;
    } cases[] = {
        {"default", 0, {0.6f, 0, -0.8f}, 0, {1, 0, 0}, {0, 0, -1}},
        {"default turned", 0, {0, 0, 0}, ZONE_TWO_PI / 4, {0, 1, 0}, {0, 0, -1}},
        {"steep faces away from the slope", ZONE_MODEL_STEEP, {s, -s, 0.0001f}, 1, {s, -s, 0}, {0, 0, -1}},
        {"steep on level ground takes the default", ZONE_MODEL_STEEP, {0, 0, -1}, 0, {1, 0, 0}, {0, 0, -1}},
        {"normal on level ground", ZONE_MODEL_ORIENT_NORMAL, {0, 0, -1}, 0, {0, -1, 0}, {0, 0, -1}},
        {"normal tilted east: up is the normal", ZONE_MODEL_ORIENT_NORMAL, {0.6f, 0, -0.8f}, 0, {0, -1, 0}, {0.6f, 0, -0.8f}},
        {"blend on level ground", ZONE_MODEL_ORIENT_BLEND, {0, 0, -1}, 0, {0, -1, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 forward, up;
        ZoneOrient(f.terrain, c.angle, c.normal, c.flags, 3000, 3000, &forward, &up);
        EXPECT_NEAR(forward.x, c.forward.x, 0.01f);
        EXPECT_NEAR(forward.y, c.forward.y, 0.01f);
        EXPECT_NEAR(forward.z, c.forward.z, 0.01f);
        EXPECT_NEAR(up.x, c.up.x, 0.01f);
        EXPECT_NEAR(up.y, c.up.y, 0.01f);
        EXPECT_NEAR(up.z, c.up.z, 0.01f);
    }
}

TEST(ZonesPopulation, ImpostorDistancesAreSetOnFirstUse) {
    struct Case {
        uint32_t fadeKind;
        float impostor;  // min(3000 without collision data, the fade distance)
    } cases[] = {{0, 3000}, {2, 2416}};
    for (const Case& c : cases) {
        Fixture f;
        TestZoneLayer layer = Layer(12, 4, 1);
        layer.fadeKind = c.fadeKind;
        ASSERT_TRUE(f.Load({layer}));
        const ZoneLayer& loaded = f.zones->defTable.defs[1]->layers[0];
        EXPECT_EQ(loaded.modelInfos[0], nullptr);
        f.Collect(1);
        ASSERT_NE(loaded.modelInfos[0], nullptr);
        EXPECT_EQ(loaded.modelInfos[0]->impostorDistance, 3000);
        EXPECT_EQ(loaded.impostorDistances[0], c.impostor);
    }
}

}  // namespace

namespace {

using namespace ZnTest;

// A zone loaded without a definition places nothing; the zone beside it still does.
TEST(ZonesPopulation, AZoneWithoutADefinitionIsSkipped) {
    Fixture f;
    TestZonesChunk chunk;
    TestZoneDef def;
    def.id = 1;
    def.layers = {Layer(3, 4, 1)};
    chunk.defs = {def};
    chunk.texSizes = {{0}, {0}};
    const TestZonePolygon west = {{0, 0}, {0, 6144}, {3072, 6144}, {3072, 0}};
    const TestZonePolygon east = {{3072, 0}, {3072, 6144}, {6144, 6144}, {6144, 0}};
    std::string stripped = TestZonesStripped(chunk, {{0, 7, 32768, west}, {1, 7, 32768, east}});
    TArray<uint8_t> bloated;
    ASSERT_EQ(ZonesBloat(f.rect, 0, (uint32_t)stripped.size(), stripped.data(), &bloated), 1);
    f.zones = ZonesCreateFromData(f.rect, 0, bloated.Count(), bloated.Ptr(), TestZonesNames(chunk.defs).c_str());
    ASSERT_TRUE(f.zones);
    ZonesSetTerrain(f.zones, f.terrain);
    f.MoveTo(3072, 3000);
    const auto props = f.Props(0);
    ASSERT_FALSE(props.empty());
    for (const auto& p : props)
        EXPECT_GE(p.prop.x, 3072);
}

}  // namespace
