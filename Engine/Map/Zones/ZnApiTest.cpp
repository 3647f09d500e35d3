#include "Engine/Map/Zones/ZnApi.h"
#include "Tests/Support/TestSupport.h"

#include <vector>

namespace {

const TerrainRect kMap = {-3072, -3072, 6144, 9216};

struct DetailGuard {
    ~DetailGuard() { ZonesSetDetailLevel(1); }
};

TEST(Zones, GridSidesAndRadiiFollowTheDetailLevel) {
    struct Case {
        unsigned detail;
        unsigned side[ZONE_LEVEL_COUNT];
        unsigned radius[ZONE_LEVEL_COUNT];
    } cases[] = {
        {1, {48, 48, 40, 34, 22}, {2208, 4416, 7296, 12288, 15360}},
        {2, {168, 94, 78, 66, 42}, {7968, 8832, 14592, 24576, 30720}},
    };
    DetailGuard guard;
    for (const Case& c : cases) {
        ZonesSetDetailLevel(c.detail);
        ZoneComponent* zones = ZonesCreate(kMap, 0);
        for (unsigned level = 0; level < ZONE_LEVEL_COUNT; ++level) {
            SCOPED_TRACE(level);
            EXPECT_EQ(ZoneLevelGridSide(level, c.detail), c.side[level]);
            EXPECT_EQ(ZoneLevelRadius(level, c.detail), c.radius[level]);
            const ZoneLevel& l = zones->zoneMap.levels[level];
            EXPECT_EQ(l.width, c.side[level]);
            EXPECT_EQ(l.cells.Count(), c.side[level] * c.side[level]);
        }
        EXPECT_EQ(zones->zoneMap.clusters.Count(), (c.side[0] / 4) * (c.side[0] / 4));
        ZonesDestroy(zones);
    }
}

TEST(Zones, DetailLevelZeroIsOneAndAChangeAppliesToLaterMaps) {
    DetailGuard guard;
    ZonesSetDetailLevel(0);
    EXPECT_EQ(ZonesGetDetailLevel(), 1u);
    ZoneComponent* before = ZonesCreate(kMap, 0);
    ZonesSetDetailLevel(3);
    ZoneComponent* after = ZonesCreate(kMap, 0);
    EXPECT_EQ(before->zoneMap.levels[1].width, 48u);
    EXPECT_EQ(after->zoneMap.levels[1].width, 140u);
    EXPECT_EQ(after->zoneMap.levels[1].cells.Count(), 140u * 140u);
    ZonesDestroy(before);
    ZonesDestroy(after);
}

TEST(Zones, AnEmptyComponentHoldsTheReservedSlotAndItsGrids) {
    ZoneComponent* zones = ZonesCreate(kMap, 0x20);
    ASSERT_EQ(zones->defTable.defs.Count(), 1u);
    EXPECT_FALSE(zones->defTable.defs[0]);
    EXPECT_EQ(zones->zoneSet.zones.Count(), 0u);
    EXPECT_TRUE(zones->zoneSet.hasPartition);
    const ZoneMap& map = zones->zoneMap;
    EXPECT_EQ(map.renderFlags, 0x20u);
    EXPECT_EQ(map.materialState, 1u);
    EXPECT_EQ(map.afsHandle, -1);
    EXPECT_TRUE(map.propsInvalid);
    EXPECT_EQ(map.camera[0], -3072.f - 9216.f);
    EXPECT_EQ(map.camera[1], 9216.f + 12288.f);
    // Edges in level chunks, rounded to nearest: -3072 / 1536 = -2, 9216 / 768 = 12.
    EXPECT_EQ(map.levels[4].map.x0, -2);
    EXPECT_EQ(map.levels[3].map.y1, 12);
    EXPECT_EQ(map.levels[0].active.x0, map.levels[0].active.x1);
    ZonesSetUpdatesEnabled(zones, false);
    EXPECT_TRUE(zones->zoneMap.occlusionFadeOff);
    ZonesDestroy(zones);
}

TEST(ZoneDef, LevelAndFadeDistanceComeFromTheLayer) {
    struct Case {
        float spacing;
        uint32_t fadeKind;
        unsigned detail;
        unsigned level;
        float fade;
    } cases[] = {
        {9.5f, 0, 1, 0, 1420},      // max(960, 1920 - 500)
        {9.6f, 1, 1, 1, 3416},      // level 1: 4416 - 1000
        {19.1f, 2, 2, 1, 6832},     // 8832 - 2000
        {38.4f, 7, 1, 3, 11288},    // any other kind acts as 1
        {153.5f, 0, 1, 4, 14860},
        {153.6f, 0, 1, 4, 14860},
        {1e6f, 2, 1, 4, 13360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        ZoneDefTable table;
        ZoneDefTableInit(&table);
        ZoneLayerData layer = {c.fadeKind, c.spacing, 1, 1, 0, 0, 0};
        ZoneDef* def = ZoneDefCreate(&table, 0, c.detail, {layer}, nullptr, nullptr, nullptr, 0);
        ASSERT_TRUE(def);
        EXPECT_EQ(def->id, 1u);
        EXPECT_EQ(def->layers[0].level, c.level);
        EXPECT_EQ(def->layers[0].fadeDistance, c.fade);
        ZoneDefTableDestroy(&table);
    }
}

}  // namespace
