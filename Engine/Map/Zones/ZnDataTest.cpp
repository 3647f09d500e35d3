#include "Engine/Map/Zones/ZnApi.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestZones.h"

#include <math.h>
#include <string>
#include <vector>

namespace {

const TerrainRect kMap = {0, 0, 6144, 6144};

// Clockwise, so the inside is on the right of each edge.
TestZonePolygon Box(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

ZoneComponent* Load(const std::string& bytes, const std::u16string& names) {
    return ZonesCreateFromData(kMap, 0, (uint32_t)bytes.size(), bytes.data(), names.c_str());
}

ZoneComponent* Load(const TestZonesChunk& chunk, const std::vector<TestZoneBloated>& zones,
                    const std::string& coverage) {
    return Load(TestZonesBloated(chunk, zones, coverage), TestZonesNames(chunk.defs));
}

TestZoneDef Def(uint32_t id) {
    TestZoneDef def;
    def.id = id;
    return def;
}

TestZoneBloated Zone(uint32_t defId, TestZonePolygon vertices = Box(10, 10, 100, 100)) {
    TestZoneBloated zone;
    zone.defId = defId;
    zone.vertices = std::move(vertices);
    zone.cells[2] = 4;
    zone.cells[3] = 1;
    return zone;
}

// A shipped chunk with definitions 1 and 3, a zone smaller than one cell, a zone larger
// than the map and one outside it.
TEST(ZonesBloat, TheShippedChunkGainsCoverageAndLoads) {
    TestZonesChunk chunk;
    chunk.defs = {Def(1), Def(3)};
    chunk.texSizes = {{0, 1}, {2, 14}};
    std::vector<TestZoneStripped> shipped = {
        {1, 7, 0, {{50, 50}, {60, 100}, {100, 50}}},
        {3, 8, 32768, Box(-1000, -1000, 7144, 7144)},
        {0, 9, 65535, Box(10000, 10000, 10100, 10100)},
    };
    TArray<uint8_t> out;
    out.Add(0xAB);
    std::string stripped = TestZonesStripped(chunk, shipped);
    ASSERT_EQ(ZonesBloat(kMap, 0, (uint32_t)stripped.size(), stripped.data(), &out), 1);
    std::vector<TestZoneBloated> zones = {
        {1, 7, -25000.0f, shipped[0].vertices, 0, {0, 0, 4, 1}},
        {3, 8, 0.0f, shipped[1].vertices, 1, {0, 0, 32, 32}},
        {0, 9, 65535 * 0.76293945f - 25000.0f, shipped[2].vertices, 257, {0, 0, 0, 0}},
    };
    std::string want = "\xAB" + TestZonesBloated(chunk, zones, std::string(1, '\0') + std::string(256, '\xFF'));
    EXPECT_EQ(std::string((const char*)out.Ptr(), out.Count()), want);

    ZoneComponent* loaded = ZonesCreateFromData(kMap, 0, out.Count() - 1, out.Ptr() + 1,
                                                TestZonesNames(chunk.defs).c_str());
    ASSERT_TRUE(loaded);
    const ZoneDefTable& defs = loaded->defTable;
    ASSERT_EQ(defs.defs.Count(), 4u);
    EXPECT_FALSE(defs.defs[0]);
    EXPECT_FALSE(defs.defs[2]);
    ASSERT_TRUE(defs.defs[1] && defs.defs[3]);
    EXPECT_EQ(defs.defs[1]->refCount, 1u);
    EXPECT_EQ(std::u16string(defs.defs[3]->layers[0].modelNames[0]), u"m1_0");
    ASSERT_EQ(loaded->zoneSet.zones.Count(), 3u);
    EXPECT_EQ(loaded->zoneSet.zones[1]->altitude, 0.0f);
    EXPECT_EQ(loaded->zoneSet.zones[2]->altitude, 24999.0f);  // 24999.23 rounded
    EXPECT_EQ(loaded->zoneSet.zones[1]->def, defs.defs[3]);
    EXPECT_FALSE(loaded->zoneSet.zones[2]->def);
    // In the partition by their vertices' boxes; the zone outside the map is in no cell.
    EXPECT_NE(PartitionGetEntry(&loaded->zoneSet.partition, loaded->zoneSet.zones[0])->m_cellRect, 0u);
    EXPECT_NE(PartitionGetEntry(&loaded->zoneSet.partition, loaded->zoneSet.zones[1])->m_cellRect, 0u);
    EXPECT_EQ(PartitionGetEntry(&loaded->zoneSet.partition, loaded->zoneSet.zones[2])->m_cellRect, 0u);
    EXPECT_EQ(ZoneChunkCoverage(&loaded->zoneSet, loaded->zoneSet.zones[1], 4, 1, 1), ZONE_COVER_ALL);
    EXPECT_EQ(ZoneChunkCoverage(&loaded->zoneSet, loaded->zoneSet.zones[0], 0, 0, 0), ZONE_COVER_NONE);
    const ZoneTexSize* size = ZoneModelFindTexSize(&loaded->modelTable, u"M1_0");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->index, 2u);
    EXPECT_EQ(size->width, 1024u);
    EXPECT_EQ(size->height, 1024u);
    ZonesDestroy(loaded);
}

// Each failure leaves the output as it was on entry.
TEST(ZonesBloat, AFailedConversionCutsTheOutputBack) {
    TestZonesChunk chunk;
    chunk.defs = {Def(1)};
    std::vector<TestZoneStripped> good = {{1, 0, 0, Box(0, 0, 300, 300)}};
    std::string ok = TestZonesStripped(chunk, good);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"magic", [&] { TestZonesChunk c = chunk; c.magic = 1; return TestZonesStripped(c, good); }()},
        {"version", [&] { TestZonesChunk c = chunk; c.version = 9; return TestZonesStripped(c, good); }()},
        {"two vertices", TestZonesStripped(chunk, {{1, 0, 0, {{0, 0}, {5, 5}}}})},
        {"one vertex", TestZonesStripped(chunk, {{1, 0, 0, {{0, 0}}}})},
        {"no vertex", TestZonesStripped(chunk, {{1, 0, 0, {}}})},
        {"end past the data", [&] { TestZonesChunk c = chunk; c.endLength = 1; return TestZonesStripped(c, good); }()},
        {"cut in the definitions", ok.substr(0, 30)},
        {"cut in the zones", ok.substr(0, ok.size() - 12)},
        {"cut in the end", ok.substr(0, ok.size() - 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TArray<uint8_t> out;
        out.Add(1);
        out.Add(2);
        TestLogLines log;
        EXPECT_EQ(ZonesBloat(kMap, 0, (uint32_t)c.bytes.size(), c.bytes.data(), &out), 0);
        EXPECT_EQ(out.Count(), 2u);
        EXPECT_FALSE(log.ReadErrors().empty());
    }
    TArray<uint8_t> out;
    EXPECT_EQ(ZonesBloat(kMap, 0, (uint32_t)ok.size(), ok.data(), &out), 1);
}

TEST(ZonesCreateFromData, BadDataFailsWithALogLine) {
    auto withLayer = [](void (*change)(TestZoneLayer*)) {
        TestZoneDef def = Def(1);
        change(&def.layers[0]);
        return def;
    };
    struct Case {
        const char* name;
        std::vector<TestZoneDef> defs;
        std::vector<TestZoneBloated> zones;
        std::string coverage;
        std::u16string names;  // empty: the definitions' own
    } cases[] = {
        {"id past the table's limit", {Def(65536)}, {}, "", u""},
        {"occupied id", {Def(2), Def(2)}, {}, "", u""},
        {"model count other than the layers' sum",
         {[] { TestZoneDef d = Def(1); d.modelCount = 2; return d; }()}, {}, "", u""},
        {"names missing", {Def(1), Def(2)}, {}, "", std::u16string(u"a\0\0", 3)},
        {"scale below 0", {withLayer([](TestZoneLayer* l) { l->scale = -0.01f; })}, {}, "", u""},
        {"scale above 0.5", {withLayer([](TestZoneLayer* l) { l->scale = 0.51f; })}, {}, "", u""},
        {"scale not a number", {withLayer([](TestZoneLayer* l) { l->scale = NAN; })}, {}, "", u""},
        {"pattern above 4", {withLayer([](TestZoneLayer* l) { l->pattern = 5; })}, {}, "", u""},
        {"layer of 257 models", {withLayer([](TestZoneLayer* l) {
             l->probabilities.assign(257, 1.0f);
             l->flags.assign(257, 0);
         })},
         {}, "", u""},
        {"zone naming no definition", {Def(1)}, {Zone(2)}, "x", u""},
        {"two vertices", {Def(1)}, {Zone(1, {{0, 0}, {5, 5}})}, "x", u""},
        {"coverage past the record", {Def(1)}, {Zone(1)}, "", u""},
        {"coverage offset past the record",
         {Def(1)}, {[] { TestZoneBloated z = Zone(1); z.coverageOffset = 1; return z; }()}, "x", u""},
        {"width not a multiple of 4",
         {Def(1)}, {[] { TestZoneBloated z = Zone(1); z.cells[2] = 3; return z; }()}, "xxxx", u""},
        {"negative width",
         {Def(1)}, {[] { TestZoneBloated z = Zone(1); z.cells[0] = 4; z.cells[2] = 0; return z; }()}, "x", u""},
        {"negative height",
         {Def(1)}, {[] { TestZoneBloated z = Zone(1); z.cells[1] = 2; z.cells[3] = 1; return z; }()}, "x", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestZonesChunk chunk;
        chunk.defs = c.defs;
        TestLogLines log;
        EXPECT_FALSE(Load(TestZonesBloated(chunk, c.zones, c.coverage),
                          c.names.empty() ? TestZonesNames(c.defs) : c.names));
        EXPECT_FALSE(log.ReadErrors().empty());
    }
}

TEST(ZonesCreateFromData, ContainerFaultsFail) {
    TestZonesChunk chunk;
    chunk.defs = {Def(1)};
    std::string ok = TestZonesBloated(chunk, {Zone(1)}, "x");
    std::u16string names = TestZonesNames(chunk.defs);
    TestZonesChunk farEnd = chunk;
    farEnd.endLength = 1;
    TestZonesChunk magic = chunk;
    magic.magic = 0;
    TestZonesChunk version = chunk;
    version.version = 11;
    std::string texIndex = TestZonesBloated([&] { TestZonesChunk c = chunk; c.texSizes = {{1}, {0}}; return c; }(),
                                            {Zone(1)}, "x");
    const std::string cases[] = {TestZonesBloated(farEnd, {Zone(1)}, "x"), TestZonesBloated(magic, {Zone(1)}, "x"),
                                 TestZonesBloated(version, {Zone(1)}, "x"), texIndex, ok.substr(0, ok.size() - 1),
                                 ok.substr(0, 12)};
    for (const std::string& bytes : cases) {
        TestLogLines log;
        EXPECT_FALSE(Load(bytes, names));
    }
    ZoneComponent* zones = Load(ok, names);
    EXPECT_TRUE(zones);
    ZonesDestroy(zones);
    EXPECT_FALSE(ZonesCreateFromData(kMap, 0, (uint32_t)ok.size(), ok.data(), nullptr));
}

// The layer checks' edges load.
TEST(ZonesCreateFromData, LayerLimitsLoad) {
    TestZoneDef def = Def(0);
    def.layers[0].scale = 0.5f;
    def.layers[0].pattern = 4;
    def.layers[0].probabilities.assign(256, 0.5f);
    def.layers[0].flags.assign(256, 0);
    TestZoneDef zero = Def(0);
    zero.layers[0].scale = 0;
    zero.layers[0].probabilities.clear();
    zero.layers[0].flags.clear();
    TestZonesChunk chunk;
    chunk.defs = {def, zero};
    TestLogLines log;
    ZoneComponent* zones = Load(chunk, {}, "");
    ASSERT_TRUE(zones);
    ASSERT_EQ(zones->defTable.defs.Count(), 3u);
    EXPECT_EQ(zones->defTable.defs[1]->layers[0].modelCount, 256u);
    EXPECT_EQ(zones->defTable.defs[2]->id, 2u);
    EXPECT_EQ(log.Read(), std::vector<std::string>{"1:Zones: Zone id #0 has zero models"});
    ZonesDestroy(zones);
}

TEST(ZonesCreateFromData, ZonesOfMoreThan100VerticesAreSkipped) {
    auto ring = [](unsigned count) {
        TestZonePolygon v;
        for (unsigned k = 0; k < count; ++k) {
            float a = -6.2831853f * (float)k / (float)count;
            v.push_back({500 + 300 * cosf(a), 500 + 300 * sinf(a)});
        }
        return v;
    };
    TestZonesChunk chunk;
    chunk.defs = {Def(1)};
    TestZoneBloated last = Zone(1, Box(0, 0, 50, 50));
    last.altitude = 12.3f;
    TestLogLines log;
    ZoneComponent* zones = Load(chunk, {Zone(1, ring(100)), Zone(1, ring(101)), last}, "x");
    ASSERT_TRUE(zones);
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{"Zone vertex count exceeded 100"});
    ASSERT_EQ(zones->zoneSet.zones.Count(), 2u);
    EXPECT_EQ(zones->zoneSet.zones[0]->vertexCount, 100u);
    EXPECT_EQ(zones->zoneSet.zones[1]->altitude, 12.0f);
    EXPECT_EQ(zones->defTable.defs[1]->refCount, 2u);
    ZonesDestroy(zones);
}

// The conversion keeps a zone of 101 vertices, without coverage: the loader skips it.
TEST(ZonesBloat, AZoneOfMoreThan100VerticesKeepsNoCoverage) {
    TestZonePolygon ring;
    for (unsigned k = 0; k < 101; ++k) {
        float a = -6.2831853f * (float)k / 101;
        ring.push_back({500 + 300 * cosf(a), 500 + 300 * sinf(a)});
    }
    TestZonesChunk chunk;
    std::string stripped = TestZonesStripped(chunk, {{0, 1, 32768, ring}, {0, 2, 32768, Box(0, 0, 100, 100)}});
    TArray<uint8_t> out;
    ASSERT_EQ(ZonesBloat(kMap, 0, (uint32_t)stripped.size(), stripped.data(), &out), 1);
    std::vector<TestZoneBloated> zones = {{0, 1, 0, ring, 0, {0, 0, 0, 0}},
                                          {0, 2, 0, Box(0, 0, 100, 100), 0, {0, 0, 4, 1}}};
    EXPECT_EQ(std::string((const char*)out.Ptr(), out.Count()), TestZonesBloated(chunk, zones, std::string(1, '\0')));
}

TEST(ZonesCreateFromData, TextureSizes) {
    TestZoneDef def = Def(1);
    def.layers[0].probabilities = {0.3f, 0.6f, 1};
    def.layers[0].flags = {0, 0, 0};
    TestZonesChunk chunk;
    chunk.defs = {def};
    std::u16string names(u"Grass\0GRASS\0Rock\0\0", 18);
    struct Case {
        TestZoneTexSizes sizes;
        std::vector<std::pair<const char16_t*, std::vector<uint32_t>>> want;  // index, width, height
    } cases[] = {
        {{}, {{u"grass", {}}}},
        {{{0, 1, 2}, {0, 3, 15}}, {{u"gRASS", {1, 8, 8}}, {u"ROCK", {2, 2048, 1024}}}},
        {{{2, 2}, {1, 2}}, {{u"rock", {1, 16, 8}}, {u"grass", {}}}},
    };
    for (const Case& c : cases) {
        chunk.texSizes = c.sizes;
        ZoneComponent* zones = Load(TestZonesBloated(chunk, {}, ""), names);
        ASSERT_TRUE(zones);
        EXPECT_EQ(zones->modelTable.texSizes.size(), c.want.size() - (c.want.back().second.empty() ? 1 : 0));
        for (const auto& [name, want] : c.want) {
            const ZoneTexSize* size = ZoneModelFindTexSize(&zones->modelTable, name);
            if (want.empty()) {
                EXPECT_FALSE(size);
                continue;
            }
            ASSERT_TRUE(size);
            EXPECT_EQ((std::vector<uint32_t>{size->index, size->width, size->height}), want);
        }
        ZonesDestroy(zones);
    }
}

}  // namespace
