#include "Base/Rtl/Time.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Props/Props.h"
#include "Engine/Map/Props/PropsPath.h"
#include "Engine/Map/Services/MsChunk.h"
#include "Engine/Map/Services/MsProgress.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMapFile.h"
#include "Tests/Support/TestPropsChunk.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

constexpr TerrainRect MAP_RECT = {0, 0, 6144, 6144};
constexpr uint32_t MODEL_A = 0x5101, MODEL_B = 0x5102, MODEL_MISSING = 0x5199;

// A props chunk test with the prop models in a fresh archive.
class PropsData : public ModelTestFixture {
protected:
    PropsData() : ModelTestFixture("PropsData") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        PropsSetDetailLevel(1);
        m_names = TestPropsNames({PathOf(MODEL_A), PathOf(MODEL_B), PathOf(MODEL_MISSING)});
    }
    void TearDown() override {
        for (Props* props : m_props)
            PropsDestroy(props);
        ModelTestFixture::TearDown();
    }
    // The Bloated chunk of a Stripped one; empty when it does not convert.
    std::string Bloat(const TestPropsChunk& chunk) {
        const std::string stripped = TestPropsStripped(chunk);
        TArray<uint8_t> out;
        MsProgress progress(nullptr, nullptr);
        progress.Push(1);
        if (!PropsBloat((uint32_t)stripped.size(), stripped.data(), m_names.c_str(), &progress, &out))
            return {};
        return std::string((const char*)out.Ptr(), out.Count());
    }
    Props* Import(const std::string& bloated, bool keepPathData = false) {
        Props* props = PropsCreateFromData(MAP_RECT, (uint32_t)bloated.size(), bloated.data(), m_names.c_str(),
                                           keepPathData);
        if (props)
            m_props.push_back(props);
        return props;
    }
    Props* Load(const TestPropsChunk& chunk, bool keepPathData = false) {
        const std::string bloated = Bloat(chunk);
        EXPECT_FALSE(bloated.empty());
        return bloated.empty() ? nullptr : Import(bloated, keepPathData);
    }

    std::u16string m_names;
    std::vector<Props*> m_props;
    TestLogLines m_log;
};

TestPropsRecord Prop(uint16_t nameIndex, float x, float y, uint8_t flags = 0) {
    TestPropsRecord r;
    r.nameIndex = nameIndex;
    r.x = x;
    r.y = y;
    r.flags = flags;
    return r;
}

TestPropsPoint Point(uint8_t plane, uint8_t flags, float x, float y, uint8_t portal = 0, uint8_t target = 0) {
    TestPropsPoint p;
    p.plane = plane;
    p.flags = flags;
    p.portal = portal;
    p.target = target;
    p.x = x;
    p.y = y;
    p.z = -10;
    return p;
}

}  // namespace

TEST(PropsFormat, ScaleCodesAndAnglesGiveTheModelsPlacement) {
    EXPECT_EQ(PropsScaleFromCode(127), 0.996124267578125f);
    EXPECT_EQ(PropsScaleFromCode(255), 1.992218017578125f);
    EXPECT_EQ(PropsScaleFromCode(0), 0.0078125f);
    Vec3 forward, up;
    PropsOrientation(0, 0, 0, &forward, &up);
    EXPECT_EQ(forward.x, 0.f);
    EXPECT_EQ(forward.y, 1.f);
    EXPECT_EQ(forward.z, 0.f);
    EXPECT_EQ(up.x, 0.f);
    EXPECT_EQ(up.y, 0.f);
    EXPECT_EQ(up.z, -1.f);
    // A quarter turn of c turns forward to +x.
    PropsOrientation(0, 0, 64, &forward, &up);
    EXPECT_NEAR(forward.x, 1, 1e-6);
    EXPECT_NEAR(forward.y, 0, 1e-6);
}

TEST_F(PropsData, TheExpansionWritesVersion17AndAbsoluteFootprints) {
    ASSERT_TRUE(TestPropsWriteModel(MODEL_A, {}, {{0, 12}}));
    TestPropsChunk chunk;
    chunk.props.push_back(Prop(0, 100.5f, 200));
    chunk.props[0].footprint = {{-10, 5}, {10, 5}, {0, -8}};
    const std::string bloated = Bloat(chunk);
    ASSERT_FALSE(bloated.empty());
    EXPECT_EQ(MsGetU32((const uint8_t*)bloated.data()), 0x39583392u);
    EXPECT_EQ((uint8_t)bloated[4], 17);
    // Record 0: tag, length, count, the 48-byte record and its points.
    const uint8_t* r = (const uint8_t*)bloated.data() + 5 + 5 + 2;
    EXPECT_EQ(MsGetF32(r + 2), 100.5f);
    EXPECT_EQ(MsGetF32(r + 38), 0.996124267578125f);
    EXPECT_EQ(MsGetF32(r + PROPS_RECORD_RADIUS), 0.996124267578125f * 12);
    EXPECT_EQ(r[PROPS_RECORD_FOOTPRINT], 3);
    EXPECT_EQ(MsGetF32(r + 48), 90.5f);
    EXPECT_EQ(MsGetF32(r + 52), 205.f);

    Props* props = Import(bloated, true);
    ASSERT_NE(props, nullptr);
    ASSERT_EQ(PropsGetCount(props), 1u);
    const IProps::Prop* prop = props->propArray[0];
    ASSERT_EQ(prop->footprintCount, 3u);
    const Vec2& first = props->footprints.m_vertexArray[prop->footprintFirst];
    EXPECT_EQ(first.x, 90.5f);
    EXPECT_EQ(first.y, 205.f);
    // The footprint is a wall chain of the ground, ended at its last point and not closed.
    ASSERT_EQ(props->collisionPoints.Count(), 3u);
    EXPECT_EQ(props->collisionPoints[0].x, 90.5f);
    EXPECT_EQ(props->collisionPoints[0].flags, 0u);
    EXPECT_EQ(props->collisionPoints[2].flags, (uint32_t)PATH_RECORD_CHAIN_END);
    EXPECT_EQ(props->collisionPoints[2].mapIndex, 0);
    // No record 6: no texture names.
    EXPECT_FALSE(prop->textureName);
}

TEST_F(PropsData, PathListsAreKeptOnlyWithTheFlag) {
    ASSERT_TRUE(TestPropsWriteModel(MODEL_A, {Point(1, 0, 0, 0), Point(1, 0, 10, 0), Point(1, 2, 10, 10)}, {}));
    TestPropsChunk chunk;
    chunk.props.push_back(Prop(0, 500, 500));
    chunk.props[0].footprint = {{0, 0}, {4, 0}};
    const std::string bloated = Bloat(chunk);
    Props* dropped = Import(bloated, false);
    Props* kept = Import(bloated, true);
    ASSERT_TRUE(dropped && kept);
    EXPECT_EQ(dropped->collisionPoints.Count(), 0u);
    EXPECT_EQ(dropped->planeProps.Count(), 0u);
    EXPECT_EQ(dropped->portalPoints.Count(), 0u);
    EXPECT_EQ(kept->collisionPoints.Count(), 5u);
    EXPECT_EQ(kept->planeProps.Count(), 2u);
    unsigned planes = 0;
    const uint16_t* planeProps = nullptr;
    PropsGetPathProps(kept, &planes, &planeProps);
    EXPECT_EQ(planes, 2u);
    TArray<PathRecord> points;
    TArray<Vec2> portals;
    PropsGetPathPoints(kept, &points, &portals);
    EXPECT_EQ(points.Count(), 5u);
}

TEST_F(PropsData, KeysAndTextureNamesReachTheirProps) {
    ASSERT_TRUE(TestPropsWriteModel(MODEL_A, {}, {}));
    TestPropsChunk chunk;
    chunk.props = {Prop(0, 100, 100), Prop(0, 200, 100, PROPS_FLAG_KEYED_IMPOSTOR), Prop(0, 300, 100)};
    chunk.keys = {{0x1234, 0}, {0x77, 1}};
    chunk.withTextures = true;
    chunk.textures = {{2, 1}, {0, 9}};
    Props* props = Load(chunk);
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(PropsLookupKey(props, 0x1234), 0);
    EXPECT_EQ(PropsLookupKey(props, 0x77), 1);
    EXPECT_EQ(PropsLookupKey(props, 0x78), -1);
    EXPECT_TRUE(props->propArray[0]->flags & PROPS_FLAG_NO_IMPOSTOR);
    EXPECT_FALSE(props->propArray[1]->flags & PROPS_FLAG_NO_IMPOSTOR);
    EXPECT_FALSE(props->propArray[2]->flags & PROPS_FLAG_NO_IMPOSTOR);
    ASSERT_TRUE(props->propArray[2]->textureName);
    EXPECT_EQ(*props->propArray[2]->textureName, PathOf(MODEL_B));
    // A name index out of range gives no texture name.
    EXPECT_FALSE(props->propArray[0]->textureName);

    TArray<PropsSightSolid> solids;
    PropsGetSightSolids(props, &solids);
    ASSERT_EQ(solids.Count(), 3u);
    EXPECT_EQ(solids[0].key, 0x1234u);
    EXPECT_EQ(solids[2].key, 0xFFFFFFFFu);
    EXPECT_EQ(solids[1].propIndex, 1u);
    EXPECT_EQ(solids[1].position.x, 200.f);
    EXPECT_EQ(std::u16string(solids[1].modelFileName), PathOf(MODEL_A));
}

// What the file server or the local cache could have spoiled fails the load, logged.
TEST_F(PropsData, BadChunksFailTheirLoad) {
    ASSERT_TRUE(TestPropsWriteModel(MODEL_A, {}, {}));
    TestPropsChunk good;
    good.props = {Prop(0, 100, 100), Prop(0, 300, 100)};
    good.props[1].footprint = {{1, 1}, {2, 2}};
    good.keys = {{5, 1}};
    good.withTextures = true;
    good.textures = {{1, 0}};
    const std::string stripped = TestPropsStripped(good);
    const std::string bloated = Bloat(good);
    ASSERT_FALSE(bloated.empty());
    m_log.Read();

    // Every cut of either stage fails without a crash.
    for (size_t cut = 1; cut < stripped.size(); ++cut) {
        TArray<uint8_t> out;
        out.Add((const uint8_t*)"xy", 2);
        EXPECT_EQ(PropsBloat((uint32_t)cut, stripped.data(), m_names.c_str(), nullptr, &out), 0) << cut;
        // A failed conversion leaves the buffer as it found it.
        EXPECT_EQ(out.Count(), 2u) << cut;
    }
    for (size_t cut = 1; cut < bloated.size(); ++cut)
        EXPECT_EQ(Import(bloated.substr(0, cut)), nullptr) << cut;

    struct Case {
        const char* name;
        TestPropsChunk chunk;
    };
    std::vector<Case> cases;
    cases.push_back({"a key naming no prop", good});
    cases.back().chunk.keys = {{5, 2}};
    cases.push_back({"a texture entry naming no prop", good});
    cases.back().chunk.textures = {{7, 0}};
    cases.push_back({"version 16", good});
    cases.back().chunk.version = 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string b = Bloat(c.chunk);
        if (!b.empty()) {
            EXPECT_EQ(Import(b), nullptr);
        }
    }
    // A model name index beyond the names fails both stages.
    TestPropsChunk far = good;
    far.props[0].nameIndex = 3;
    EXPECT_TRUE(Bloat(far).empty());
    std::string badName = bloated;
    badName[12] = 3;
    EXPECT_EQ(Import(badName), nullptr);
    // Without names every model name index is out of range.
    EXPECT_EQ(PropsCreateFromData(MAP_RECT, (uint32_t)bloated.size(), bloated.data(), nullptr, 0), nullptr);
    EXPECT_FALSE(m_log.ReadErrors().empty());
}

TEST_F(PropsData, AModelFileMissingFromTheArchiveFailsTheConversion) {
    TestPropsChunk chunk;
    chunk.props = {Prop(2, 100, 100)};
    const std::string stripped = TestPropsStripped(chunk);
    TArray<uint8_t> out;
    EXPECT_EQ(PropsBloat((uint32_t)stripped.size(), stripped.data(), m_names.c_str(), nullptr, &out), 0);
    EXPECT_EQ(out.Count(), 0u);
    const std::vector<std::string> errors = m_log.ReadErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], "Prop FileExists: 00005199");
}

// The surfaces of one model placed twice: read once, each placement its own planes.
TEST_F(PropsData, TwoPropsOfOneModelGetTheirOwnPlanesAndPortals) {
    const std::vector<TestPropsPoint> points = {
        // A square surface 1 whose first edge is portal 3 to the ground.
        Point(1, 0, 0, 0, 3, 0), Point(1, 0, 10, 0), Point(1, 0, 10, 10), Point(1, 2, 0, 10),
        // Surface 2 with a portal to surface 1.
        Point(2, 0, 20, 0, 1, 1), Point(2, 2, 30, 0),
        // A ground portal edge.
        Point(0, 0, -5, -5, 2, 0), Point(0, 2, 5, -5)};
    ASSERT_TRUE(TestPropsWriteModel(MODEL_A, points, {{1, 99}, {0, 8}}));
    TestPropsChunk chunk;
    chunk.props = {Prop(0, 1000, 1000), Prop(0, 2000, 1000), Prop(0, 3000, 1000, PROPS_FLAG_NO_SURFACES)};
    chunk.props[2].footprint = {{0, 0}, {1, 0}};
    const std::string bloated = Bloat(chunk);
    ASSERT_FALSE(bloated.empty());
    // The collision radius is the first layer's whose word is 0.
    const uint8_t* r = (const uint8_t*)bloated.data() + 12;
    EXPECT_EQ(MsGetF32(r + PROPS_RECORD_RADIUS), 0.996124267578125f * 8);
    Props* props = Import(bloated, true);
    ASSERT_NE(props, nullptr);

    // Plane list: the ground, then two planes per placed prop; the flag-1 prop adds none.
    ASSERT_EQ(props->planeProps.Count(), 5u);
    const uint16_t planes[] = {0, 0, 0, 1, 1};
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(props->planeProps[i], planes[i]) << i;

    // Ground records first (both props' ground edges, then the footprint), then surfaces.
    const TArray<PathRecord>& c = props->collisionPoints;
    ASSERT_EQ(c.Count(), 2u * 2 + 2 + 2u * 6);
    EXPECT_EQ(c[0].mapIndex, 0);
    EXPECT_EQ(c[0].portalId, 2);
    EXPECT_EQ(c[2].portalId, 3 + 2);  // the portal base advanced by the model's largest portal
    EXPECT_EQ(c[0].flags, (uint32_t)PATH_RECORD_PORTAL);
    EXPECT_EQ(c[4].x, 3000.f);  // the footprint only, for flag 1
    EXPECT_EQ(c[5].flags, (uint32_t)PATH_RECORD_CHAIN_END);
    // Surfaces of the first prop: planes 1 and 2; of the second: 3 and 4.
    EXPECT_EQ(c[6].mapIndex, 1);
    EXPECT_EQ(c[6].portalId, 3);
    EXPECT_EQ(c[6].targetMap, 0);
    EXPECT_EQ(c[10].mapIndex, 2);
    EXPECT_EQ(c[10].portalId, 1);
    EXPECT_EQ(c[10].targetMap, 1);
    EXPECT_EQ(c[12].mapIndex, 3);
    EXPECT_EQ(c[12].portalId, 6);
    EXPECT_EQ(c[16].mapIndex, 4);
    EXPECT_EQ(c[16].targetMap, 3);
    // World placement: forward (0, 1), so model x stays x; rounded to whole units.
    EXPECT_EQ(c[7].x, 1000.f + 10);
    EXPECT_EQ(c[7].y, 1000.f);
    EXPECT_EQ(c[8].y, 1000.f + 10);
    EXPECT_FLOAT_EQ(c[7].z, 0.996124267578125f * -10);

    // Portal points only from the ground's portal edges: two per edge.
    ASSERT_EQ(props->portalPoints.Count(), 4u);
    EXPECT_EQ(props->portalPoints[0].x, 1000.f - 5);
    EXPECT_EQ(props->portalPoints[1].x, 1000.f + 5);
    EXPECT_EQ(props->portalPoints[2].x, 2000.f - 5);
}

TEST(PropsPath, StraightRunsAreThinned) {
    auto P = [](float x, float y, uint8_t flags = 0, uint8_t plane = 1) {
        PropsModelPoint p = {plane, flags, 0, 0, x, y, 0};
        return p;
    };
    struct Case {
        const char* name;
        std::vector<PropsModelPoint> in;
        std::vector<float> keptX;
    };
    const Case cases[] = {
        {"a point within 1 of the line goes", {P(0, 0), P(5, 1), P(10, 0, 2)}, {0, 10}},
        {"a point 3 off the line stays", {P(0, 0), P(5, 3), P(10, 0, 2)}, {0, 5, 10}},
        {"a run of several goes", {P(0, 0), P(2, 0.5f), P(4, -0.5f), P(6, 0), P(10, 0, 2)}, {0, 10}},
        {"a seed point is never a run's start", {P(0, 0, 1), P(5, 0), P(10, 0, 2)}, {0, 5, 10}},
        {"another plane ends the run", {P(0, 0), P(5, 0, 0, 2), P(10, 0, 2)}, {0, 5, 10}},
        {"the chain's end stays", {P(0, 0), P(5, 0, 2), P(10, 0, 2)}, {0, 5, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TArray<PropsModelPoint> out;
        PropsThinPoints(c.in.data(), (unsigned)c.in.size(), &out);
        ASSERT_EQ(out.Count(), c.keptX.size());
        for (unsigned i = 0; i < out.Count(); ++i)
            EXPECT_EQ(out[i].x, c.keptX[i]);
    }
}

TEST(PropsPath, TheFootprintStoreReusesFreedSpans) {
    PropsFootprintStore store;
    const Vec2 v[6] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
    EXPECT_EQ(PropsFootprintAlloc(&store, 3, v), 0u);
    EXPECT_EQ(PropsFootprintAlloc(&store, 2, v), 3u);
    EXPECT_EQ(PropsFootprintAlloc(&store, 4, v), 5u);
    PropsFootprintFree(&store, 0, 3);
    // Two vertices fit the freed span, which then keeps one; five go to the end.
    EXPECT_EQ(PropsFootprintAlloc(&store, 2, v + 3), 0u);
    EXPECT_EQ(store.m_vertexArray[1].x, 5.f);
    EXPECT_EQ(PropsFootprintAlloc(&store, 5, v), 9u);
    EXPECT_EQ(PropsFootprintAlloc(&store, 1, v), 2u);
    EXPECT_EQ(store.m_freeSpans.Count(), 0u);
    // Neighbouring spans merge.
    PropsFootprintFree(&store, 3, 2);
    PropsFootprintFree(&store, 5, 4);
    ASSERT_EQ(store.m_freeSpans.Count(), 1u);
    EXPECT_EQ(store.m_freeSpans[0].count, 6u);
    EXPECT_EQ(PropsFootprintAlloc(&store, 6, v), 3u);
}

TEST(PropsPathDeath, TheFootprintSourceMustLieOutsideTheStore) {
    PropsFootprintStore store;
    const Vec2 v[2] = {{1, 1}, {2, 2}};
    PropsFootprintAlloc(&store, 2, v);
    EXPECT_DEATH(PropsFootprintAlloc(&store, 1, store.m_vertexArray.Ptr()), "vertex");
}

// Through the map: a shipped map's props chunk converts with the map and loads with it.
TEST_F(PropsData, AShippedMapConvertsAndLoadsItsProps) {
    ASSERT_TRUE(TestPropsWriteModel(MODEL_A, {Point(1, 0, 0, 0), Point(1, 0, 10, 0), Point(1, 2, 10, 10)}, {{0, 5}}));
    TestPropsChunk chunk;
    chunk.props = {Prop(0, 100, 100), Prop(0, 900, 400)};
    chunk.keys = {{42, 1}};
    std::vector<TestMapChunk> chunks = TestMapSmallest(TEST_MAP_STRIPPED);
    chunks.push_back({MAP_COMPONENT_PROPS, TEST_MAP_DATA, TEST_MAP_STRIPPED, TestPropsStripped(chunk)});
    chunks.push_back({MAP_COMPONENT_PROPS, TEST_MAP_DEPENDENCIES, TEST_MAP_STRIPPED,
                      TestMapDependencies(m_names.substr(0, m_names.size() - 1))});
    const std::string stripped = TestMapFileMake(3, chunks);
    TArray<uint8_t> bloated;
    MsProgress progress(nullptr, nullptr);
    ASSERT_EQ(MapDataConvert(u"Test.map", (uint32_t)stripped.size(), stripped.data(), MAP_TYPE_CLIENT,
                             MAP_STAGE_BLOAT, &progress, &bloated),
              1);
    MsProgress loading(nullptr, nullptr);
    MapObject* map = MapDataLoad(MAP_TYPE_CLIENT, u"Test.map", 0, bloated.Count(), bloated.Ptr(), &loading);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->props, nullptr);
    EXPECT_EQ(PropsGetCount(map->props), 2u);
    EXPECT_EQ(PropsLookupKey(map->props, 42), 1);
    EXPECT_EQ(map->props->propArray[1]->position.x, 900.f);
    // The ordinary load keeps no path data.
    EXPECT_EQ(map->props->collisionPoints.Count(), 0u);
    MapDataDestroy(map);
}
