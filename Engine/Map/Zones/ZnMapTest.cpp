#include "Engine/Map/Zones/ZnMap.h"

#include "Engine/Map/MapVis.h"
#include "Engine/Map/Zones/ZnTestFixture.h"
#include "Engine/Map/Zones/ZnZonePop.h"
#include "fuzz/FuzzZones.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace ZnTest;

// Ground cover on every level, over uneven ground.
void LoadEveryLevel(Fixture* f) {
    f->SetHeights([](uint32_t x, uint32_t y) { return -200.0f - (float)((x * 7 + y * 13) % 40); });
    ASSERT_TRUE(f->Load({Layer(4, 0, 0.6f), Layer(12, 0, 0.8f, 0.25f, {0, ZONE_MODEL_ORIENT_NORMAL}, 20),
             Layer(30, 1, 1, 0.1f, {ZONE_MODEL_ORIENT_BLEND}, 40), Layer(50, 4, 1, 0.5f, {ZONE_MODEL_SCALE_DOWN}, 60),
             Layer(100, 2, 1, 0, {0, ZONE_MODEL_NOT_PLACEMENT}, 120)}));
}

std::vector<uint32_t> Cells(const Fixture& f, unsigned level) {
    const TArray<uint32_t>& cells = f.zones->zoneMap.levels[level].cells;
    return std::vector<uint32_t>(cells.Ptr(), cells.Ptr() + cells.Count());
}

RectI Window(const Fixture& f, unsigned level) {
    return f.zones->zoneMap.levels[level].active;
}

bool SameRect(const RectI& a, const RectI& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

TEST(ZonesGrid, SidesFollowTheDetailLevel) {
    struct Case {
        uint32_t detail;
        unsigned sides[ZONE_LEVEL_COUNT];
    } cases[] = {{1, {48, 48, 40, 34, 22}}, {2, {168, 94, 78, 66, 42}}};
    for (const Case& c : cases) {
        ZonesSetDetailLevel(c.detail);
        Fixture f;
        ASSERT_TRUE(f.Load({Layer(4, 0, 1)}));
        ZonesSetDetailLevel(1);
        for (unsigned level = 0; level < ZONE_LEVEL_COUNT; ++level)
            EXPECT_EQ(f.zones->zoneMap.levels[level].width, c.sides[level]) << c.detail << " " << level;
    }
}

// A step scrolls the rings; a jump scrolls every level, and one that leaves a window
// without overlap rebuilds it from its ring's start.
TEST(ZonesGrid, AStepScrollsAndAFarJumpRebuilds) {
    struct Case {
        int tiles;
        bool levelZeroRebuilt;
    } cases[] = {{32, false}, {33, false}, {60, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tiles);
        Fixture f, fresh;
        LoadEveryLevel(&f);
        LoadEveryLevel(&fresh);
        f.MoveTo(1000, 1000);
        const float x = 1000 + 96.0f * (float)c.tiles;
        f.MoveTo(x, 1000);
        fresh.MoveTo(x, 1000);
        for (unsigned level = 0; level < ZONE_LEVEL_COUNT; ++level) {
            const ZoneLevel& l = f.zones->zoneMap.levels[level];
            EXPECT_TRUE(SameRect(l.active, Window(fresh, level))) << level;
            EXPECT_EQ(l.originX, l.active.x0);
            if (level == 0) {
                EXPECT_EQ(l.physX == 0, c.levelZeroRebuilt);
            }
            // Scrolled or rebuilt, the window holds what a fresh component places there.
            for (int cy = l.active.y0; cy < l.active.y1; ++cy)
                for (int cx = l.active.x0; cx < l.active.x1; ++cx) {
                    unsigned n1, m1, n2, m2;
                    ZoneProp* a = ZoneMapCellProps(&f.zones->zoneMap, level, cx, cy, &n1, &m1);
                    ZoneProp* b = ZoneMapCellProps(&fresh.zones->zoneMap, level, cx, cy, &n2, &m2);
                    ASSERT_EQ(n1, n2);
                    EXPECT_EQ(m1, m2);
                    for (unsigned k = 0; k < n1; ++k)
                        EXPECT_TRUE(a[k].x == b[k].x && a[k].y == b[k].y && a[k].z == b[k].z);
                }
        }
    }
}

TEST(ZonesGrid, AMoveWithinOneTileChangesNothingButTheTarget) {
    Fixture f;
    LoadEveryLevel(&f);
    f.MoveTo(3010, 3010);
    std::vector<std::vector<uint32_t>> before;
    for (unsigned level = 0; level < ZONE_LEVEL_COUNT; ++level)
        before.push_back(Cells(f, level));
    ZonesUpdate(f.zones, Vec3{3050, 3060, -500}, Vec3{0, 0, 0});
    for (unsigned level = 0; level < ZONE_LEVEL_COUNT; ++level)
        EXPECT_EQ(Cells(f, level), before[level]) << level;
    EXPECT_FALSE(f.zones->zoneMap.propsInvalid);
    EXPECT_EQ(f.zones->zoneMap.target[0], 0);
}

TEST(ZonesGrid, ACameraOutsideTheMapClipsItsWindows) {
    Fixture f;
    LoadEveryLevel(&f);
    f.MoveTo(-100000, 3000);
    for (unsigned level = 0; level < ZONE_LEVEL_COUNT; ++level)
        EXPECT_EQ(Window(f, level).x1 - Window(f, level).x0, 0) << level;
    f.MoveTo(-1000, 3000);
    EXPECT_EQ(Window(f, 0).x0, 0);
    EXPECT_EQ(Window(f, 0).x1, 24 - 12);  // tile -11 in the block from -12, 24 chunks either side
    EXPECT_EQ(Window(f, 4).x0, 0);
    TArray<HandleRec*> models;
    MapVisSetAllVisible();
    ZonesRender(f.zones, 0, 0.016f, 1, 1, &models);
}

TEST(ZonesGrid, ACreatedComponentPopulatesNothing) {
    ZoneComponent* zones = ZonesCreate({0, 0, kSize, kSize}, 0);
    ZonesUpdate(zones, Vec3{100, 100, 0}, Vec3{0, 0, 0});
    TArray<HandleRec*> models;
    ZonesRender(zones, 0, 0.016f, 1, 1, &models);
    EXPECT_EQ(models.Count(), 0u);
    ZonesDestroy(zones);
}

std::string Describe(const std::vector<ZonePlacement>& placements) {
    std::string out;
    char line[256];
    for (const ZonePlacement& p : placements) {
        std::string name;
        for (const char16_t* c = p.modelFileName; *c; ++c)
            name += (char)*c;
        snprintf(line, sizeof line, "%s %a %a %a %a %a %a %a %a %a %a %a\n", name.c_str(), p.position.x,
                 p.position.y, p.position.z, p.forward.x, p.forward.y, p.forward.z, p.up.x, p.up.y, p.up.z,
                 p.radius, p.scale);
        out += line;
    }
    return out;
}

TEST(ZonesCollect, PlacementsMatchTheCommittedListAndEachChunkIsReportedOnce) {
    Fixture f;
    LoadEveryLevel(&f);
    const auto placements = f.Collect(1);
    ASSERT_GT(placements.size(), 1000u);
    std::set<std::tuple<float, float, float>> seen;
    for (const ZonePlacement& p : placements)
        EXPECT_TRUE(seen.insert({p.position.x, p.position.y, p.position.z}).second);
    for (const ZonePlacement& p : placements)
        EXPECT_NE(std::u16string(p.modelFileName), u"m0_6");  // flagged never to be reported
    const std::string path = std::string(MG_ZONES_TEST_DATA) + "/ZonesPlacements.txt";
    const std::string text = Describe(placements);
    if (getenv("MG_UPDATE_PICTURES"))
        TestWriteFile(path, text);
    EXPECT_TRUE(TestReadFile(path) == text) << "the placements differ from " << path;
}

TEST(ZonesCollect, MinimumLevelsSkipZeroRadiusAndTheWindowsComeBack) {
    Fixture f;
    LoadEveryLevel(&f);
    f.MoveTo(2000, 4000);
    std::vector<std::vector<uint32_t>> cells;
    std::vector<std::vector<float>> positions;
    for (unsigned level = 0; level < ZONE_LEVEL_COUNT; ++level) {
        std::vector<float> xs;
        for (const auto& p : f.Props(level))
            xs.push_back(p.prop.x + p.prop.y * 7);
        positions.push_back(xs);
    }
    const auto coarsest = f.Collect(4);
    ASSERT_FALSE(coarsest.empty());
    for (const ZonePlacement& p : coarsest)
        EXPECT_EQ(std::u16string(p.modelFileName), u"m0_5");
    // No model file gives a collision radius, so skipping those reports nothing.
    EXPECT_TRUE(f.Collect(1, 1).empty());
    ZonesUpdate(f.zones, Vec3{2000, 4000, -500}, Vec3{2100, 4000, -100});
    for (unsigned level = 0; level < ZONE_LEVEL_COUNT; ++level) {
        std::vector<float> xs;
        for (const auto& p : f.Props(level))
            xs.push_back(p.prop.x + p.prop.y * 7);
        EXPECT_EQ(xs, positions[level]) << level;
    }
    EXPECT_ASSERT(f.Collect(5), "minMipLevel < ZONE_LEVEL_COUNT");
}

TEST(ZonesRender, PassesAdvanceEachPropOnceAndOnlyTheMainPassFades) {
    Fixture f;
    ASSERT_TRUE(f.Load({Layer(12, 4, 1)}));
    MapVisSetAllVisible();
    f.MoveTo(3000, 3000);
    ASSERT_GT(f.zones->zoneMap.visibleProps[0].Count(), 0u);
    ASSERT_EQ(f.zones->zoneMap.visibleProps[1].Count(), f.zones->zoneMap.visibleProps[0].Count());
    TArray<HandleRec*> models;
    ZonesRender(f.zones, 1, 0.5f, 1, 7, &models);
    for (unsigned i = 0; i < f.zones->zoneMap.visibleProps[1].Count(); ++i)
        EXPECT_EQ(f.zones->zoneMap.visibleProps[1][i]->lastFrame, 7);
    // Out beyond the fade distance the main pass lowers the opacity; the reflection never does.
    ZoneProp* far = nullptr;
    for (unsigned i = 0; i < f.zones->zoneMap.visibleProps[1].Count(); ++i) {
        ZoneProp* p = f.zones->zoneMap.visibleProps[1][i];
        const float dx = p->x - 3000, dy = p->y - 3000;
        if (dx * dx + dy * dy > 4000.0f * 4000.0f && dx * dx + dy * dy < 4300.0f * 4300.0f)
            far = p;
    }
    ASSERT_TRUE(far);
    const float opacity = far->opacity;
    EXPECT_LT(opacity, 1);
    far->opacity = 1;
    ZonesRender(f.zones, 1, 0.5f, 1, 8, &models);
    EXPECT_EQ(far->opacity, 1);
    ZonesRender(f.zones, 0, 0.5f, 1, 8, &models);
    EXPECT_FLOAT_EQ(far->opacity, opacity);
    EXPECT_ASSERT((f.zones->zoneMap.propsInvalid = true, ZonesRender(f.zones, 0, 0.5f, 1, 9, &models)),
                  "!m_propsInvalid");
}

TEST(ZonesRender, OcclusionFadesAfterItsWaitAndReturns) {
    float opacity = 1, timer = 1.5f;
    const float dt = 0.1f;
    int frames = 0;
    while (opacity == 1 && frames < 100) {
        ZoneOcclusionStep(&opacity, &timer, true, dt);
        ++frames;
    }
    EXPECT_EQ(frames, 16);  // 1.5 s of waiting, then the first step down
    for (int i = 0; i < 20; ++i)
        ZoneOcclusionStep(&opacity, &timer, true, dt);
    EXPECT_FLOAT_EQ(opacity, 0.2f);
    frames = 0;
    while (opacity == 0.2f && frames < 100) {
        ZoneOcclusionStep(&opacity, &timer, false, dt);
        ++frames;
    }
    EXPECT_EQ(frames, 6);  // 0.5 s clear, then back in
    EXPECT_NEAR(opacity, 0.6f, 1e-5);
    ZoneOcclusionStep(&opacity, &timer, false, dt);
    EXPECT_EQ(opacity, 1);
    EXPECT_EQ(timer, 1.5f);
}


// The zones fuzz targets' seed chunks run through the fuzzers' own steps.
TEST(ZonesFuzzSeeds, LoadPopulateDrawAndCollect) {
    unsigned loaded = 0;
    for (const char* target : {"FuzzZonesData", "FuzzZonesBloat"}) {
        const std::filesystem::path folder = std::filesystem::path(MG_ZONES_TEST_DATA) / "../../../../fuzz/corpus" / target;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::string bytes = TestReadFile(entry.path().string());
            TArray<uint8_t> bloated;
            const uint8_t* data = (const uint8_t*)bytes.data();
            uint32_t size = (uint32_t)bytes.size();
            if (std::string(target) == "FuzzZonesBloat") {
                if (!ZonesBloat(FUZZ_ZONES_MAP, 0, size, data, &bloated))
                    continue;
                data = bloated.Ptr();
                size = bloated.Count();
            }
            if (ZoneComponent* zones = ZonesCreateFromData(FUZZ_ZONES_MAP, 0, size, data, FUZZ_ZONES_NAMES)) {
                FuzzZonesQuery(zones);
                FuzzZonesPopulate(zones);
                ZonesDestroy(zones);
                ++loaded;
            }
        }
    }
    EXPECT_GT(loaded, 0u);
}

}  // namespace
