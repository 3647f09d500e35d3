#include "Engine/Map/MapQuery.h"

#include "Base/Rtl/Time.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Overlay/MapOverlay.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/Path/PathTestPlans.h"
#include "Engine/Map/Props/Props.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestPropsChunk.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

namespace {

constexpr uint32_t MODEL_DECK = 0x5301, MODEL_ROCK = 0x5302;
constexpr uint16_t NAME_DECK = 0, NAME_ROCK = 1;
constexpr uint32_t DECK_KEY = 77;
// The default map's ground lies at z -100; scale code 127 is about 1.
constexpr float GROUND = -100, SCALE = 0.996124267578125f;

// The default map with props and a path plan in place of its empty ones: the two rooms and
// their bridge (plane 1, the surface of prop 1, a deck 30 high standing on the ground over
// the bridge) and plane 2, the surface of prop 0, a rock sunk into the ground far to the
// south-west.
class MapQueryProps : public ModelTestFixture {
protected:
    MapQueryProps() : ModelTestFixture("MapQueryProps") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        PropsSetDetailLevel(1);
        ASSERT_TRUE(WriteBox(MODEL_DECK, 100, 30, 0x100));
        ASSERT_TRUE(WriteBox(MODEL_ROCK, 100, 30, 0x10));
        ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
        map = MapGetCurrent();
        ASSERT_TRUE(map);
        MapVisSetAllVisible();

        TestPropsChunk props;
        props.props = {Prop(NAME_ROCK, -1000, -1000, 50), Prop(NAME_DECK, 300, 100, GROUND)};
        props.keys = {{DECK_KEY, 1}};
        const std::u16string names = TestPropsNames({PathOf(MODEL_DECK), PathOf(MODEL_ROCK)});
        const std::string stripped = TestPropsStripped(props);
        TArray<uint8_t> bloated;
        ASSERT_TRUE(PropsBloat((uint32_t)stripped.size(), stripped.data(), names.c_str(), nullptr, &bloated));
        PropsDestroy(map->props);
        map->props = PropsCreateFromData({map->params.left, map->params.top, map->params.right, map->params.bottom},
                                         bloated.Count(), bloated.Ptr(), names.c_str(), 0);
        ASSERT_TRUE(map->props);

        TestPathChunk plan = path_test::BridgePlan();
        TestPathPlane rock;
        rock.trapezoids = {path_test::Box(-1100, -900, -1100, -900)};
        TestPathFinish(&rock);
        plan.planes.push_back(rock);
        plan.props = {0, 1, 0};
        Plan(plan);
    }
    void TearDown() override {
        MapDestroy();
        MapVisReset();
        ModelTestFixture::TearDown();
    }
    void Plan(const TestPathChunk& chunk) {
        PathDestroy(map->path);
        map->path = path_test::Load(chunk, {map->params.left, map->params.top, map->params.right, map->params.bottom})
                        .release();
        ASSERT_TRUE(map->path);
    }
    // A box 2 x half wide and height high above its base at z 0, which is also its one walkable layer.
    static bool WriteBox(uint32_t fileId, float half, float height, uint32_t classFlags) {
        TestModelGeometry geometry;
        geometry.classFlags = classFlags;
        geometry.layered = {TestModelPlainMaterial()};
        const float minPoint[3] = {-half, -half, -height}, maxPoint[3] = {half, half, 0};
        geometry.geosets.push_back(TestModelBox(minPoint, maxPoint, 0));
        const TestModelGeoset& box = geometry.geosets.back();
        std::vector<float> positions(3 * box.vertexCount);
        for (uint32_t v = 0; v < box.vertexCount; ++v)
            memcpy(&positions[3 * v], box.vertices.data() + 24 * v, 12);
        geometry.meshes.push_back({box.indices, box.vertexCount});
        geometry.meshPositions.push_back(positions);
        TestModelSkeleton skeleton;
        const float radius = half * 1.5f;
        skeleton.cylinders = {ModelFileCylinder{0, radius, height, 0}, ModelFileCylinder{1, radius, height, 0},
                              ModelFileCylinder{2, radius, height, 0}};
        return TestPropsWriteModel(fileId, {}, {}, &geometry, &skeleton);
    }
    static TestPropsRecord Prop(uint16_t nameIndex, float x, float y, float z) {
        TestPropsRecord r;
        r.nameIndex = nameIndex;
        r.x = x;
        r.y = y;
        r.z = z;
        r.flags = 0x02;  // always seen: both are made at the first draw
        return r;
    }
    // One update and main pass, which makes the props' models.
    void Frame() {
        PropsUpdate(map->props, Vec3{0, -2000, -500}, Vec3{0, 0, -100}, 100000);
        TArray<HGrModel> models;
        PropsRender(map->props, 0, 0, ++m_frame, &models, nullptr);
        ASSERT_EQ(models.Count(), 2u);
    }
    static PathPosition At(float x, float y, uint32_t plane = 0) { return PathPosition{{x, y}, plane, nullptr}; }

    MapObject* map = nullptr;
    uint32_t m_frame = 0;
};

TEST_F(MapQueryProps, APropPlaneStandsOnItsPropsSurfaceOrTheHigherGround) {
    float altitude = 7;
    Vec3 normal = {};
    // No model yet: no surface.
    EXPECT_FALSE(MapQueryAltitude(At(300, 100, 1), 0, &altitude, &normal));
    EXPECT_EQ(altitude, 0);
    EXPECT_EQ(MapQueryGroundType(At(300, 100, 1)), MAP_GROUND_NONE);
    EXPECT_EQ(MapGetPropName(1), nullptr);
    ASSERT_NO_FATAL_FAILURE(Frame());

    ASSERT_TRUE(MapQueryAltitude(At(300, 100, 1), 0, &altitude, &normal));
    EXPECT_NEAR(altitude, GROUND - 30 * SCALE, 0.02f);
    EXPECT_EQ(normal.z, -1);
    EXPECT_NEAR(MapGetAltitude(At(250, 60, 1), 0), altitude, 0.02f);
    // Off the deck's top.
    EXPECT_FALSE(MapQueryAltitude(At(450, 100, 1), 0, &altitude, nullptr));
    EXPECT_EQ(altitude, 0);
    // The rock's top lies under the ground: the ground is the higher.
    ASSERT_TRUE(MapQueryAltitude(At(-1000, -1000, 2), 0, &altitude, nullptr));
    EXPECT_NEAR(altitude, GROUND, 1e-3);
    // The ground types from the models' geometry flags.
    EXPECT_EQ(MapQueryGroundType(At(300, 100, 1)), 28);
    EXPECT_EQ(MapQueryGroundType(At(-1000, -1000, 2)), 40);
    EXPECT_EQ(std::u16string(MapGetPropName(1)), PathOf(MODEL_DECK));
}

TEST_F(MapQueryProps, PlanesAndPropsTheFilesDoNotHoldAreNoSurface) {
    ASSERT_NO_FATAL_FAILURE(Frame());
    float altitude = 7;
    TestLogLines log;
    EXPECT_FALSE(MapQueryAltitude(At(300, 100, 9), 0, &altitude, nullptr));
    EXPECT_EQ(altitude, 0);
    EXPECT_EQ(MapQueryGroundType(At(300, 100, 9)), MAP_GROUND_NONE);
    // The path maps name a prop past the props' last.
    TestPathChunk plan = path_test::BridgePlan();
    plan.props = {0, 5};
    ASSERT_NO_FATAL_FAILURE(Plan(plan));
    log.ReadErrors();
    EXPECT_FALSE(MapQueryAltitude(At(300, 100, 1), 0, &altitude, nullptr));
    EXPECT_EQ(MapQueryGroundType(At(300, 100, 1)), MAP_GROUND_NONE);
    std::vector<std::string> errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Map: path plane 1 names prop 5 of 2");
}

TEST_F(MapQueryProps, RaysFindThePropsPlaneUnlessTheGroundIsNearer) {
    ASSERT_NO_FATAL_FAILURE(Frame());
    Vec3 hit;
    uint32_t plane = 9;
    ASSERT_TRUE(MapQueryIntersect(Vec3{300, 100, -500}, Vec3{0, 0, 1}, &hit, &plane));
    EXPECT_EQ(plane, 1u);
    EXPECT_NEAR(hit.z, GROUND - 30 * SCALE, 0.02f);
    // The rock's top is under the ground, which the ray meets first.
    ASSERT_TRUE(MapQueryIntersect(Vec3{-1000, -1000, -500}, Vec3{0, 0, 1}, &hit, &plane));
    EXPECT_EQ(plane, 0u);
    EXPECT_NEAR(hit.z, GROUND, 1e-2);

    float distance = 1000;
    unsigned propIndex = 9;
    // Slanted, as a pick ray from the camera is: onto the deck's top.
    ASSERT_TRUE(MapPickProp(Vec3{22.5f, 100, -500}, Vec3{0.6f, 0, 0.8f}, &distance, &propIndex));
    EXPECT_EQ(propIndex, 1u);
    EXPECT_NEAR(distance, (500 + GROUND - 30 * SCALE) / 0.8f, 0.05f);
    distance = 1000;
    EXPECT_FALSE(MapPickProp(Vec3{1000, 100, -500}, Vec3{0.6f, 0, 0.8f}, &distance, &propIndex));
    EXPECT_EQ(propIndex, 0u);
    EXPECT_EQ(distance, 1000);
}

TEST_F(MapQueryProps, AKeyedPropsPathIsTakenOutAndPutBack) {
    PathPosition path[8];
    unsigned count = 0;
    auto crossesTheBridge = [&] {
        MapFindPath(At(100, 100), At(500, 100), 1000, 8, &count, path);
        return count >= 1 && path[0].plane == 1;
    };
    ASSERT_TRUE(crossesTheBridge());
    MapEnablePropPath(DECK_KEY, 0, false);
    EXPECT_FALSE(crossesTheBridge());
    // A key no prop has, and a layer without a surface, change nothing.
    MapEnablePropPath(DECK_KEY + 1, 0, true);
    MapEnablePropPath(DECK_KEY, 1, true);
    EXPECT_FALSE(crossesTheBridge());
    MapEnablePropPath(DECK_KEY, 0, true);
    EXPECT_TRUE(crossesTheBridge());
}

// An overlay on a prop plane lies on the layer of the prop's model under it, at the top of
// the deck; moved off the deck it has no ground and draws nothing.
TEST_F(MapQueryProps, AnOverlayOnAPropPlaneLiesOnThePropsLayer) {
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    HGrTexture texture = GrBuildColorTexture(0xFFFF0000);
    HMapOverlay o = MapOverlayCreate(20, 1, &texture, nullptr);
    MapOverlay* overlay = MapOverlayGet(o);
    auto render = [&] {
        TArray<HandleRec*> models;
        MapOverlaysRender(&map->overlays, map, 0, &models);
        return models.Count();
    };
    MapOverlayUpdate(o, At(300, 100, 1), 1, 0);
    // Before the deck has its model the overlay keeps what it had: nothing.
    EXPECT_EQ(render(), 0u);
    ASSERT_NO_FATAL_FAILURE(Frame());
    MapOverlayUpdate(o, At(301, 100, 1), 1, 0);
    ASSERT_EQ(render(), 1u);
    ASSERT_TRUE(overlay->geoset);
    const CIGrGeoset* g = static_cast<const CIGrGeoset*>(HandleGetObject(overlay->geoset, GR_GEOSET_ACCESS_KEY));
    ASSERT_TRUE(g);
    const Vec3* p = (const Vec3*)g->m_data->m_vertices.Ptr();
    for (unsigned i = 0; i < g->m_data->m_vertexCount; ++i)
        EXPECT_NEAR(p[i].z, GROUND - 30 * SCALE, 0.02f) << i;
    HandleRec* model = overlay->model;
    // The same triangles again: the model stays.
    MapOverlayLayOutAll(&map->overlays);
    render();
    EXPECT_EQ(overlay->model, model);
    MapOverlayUpdate(o, At(900, 100, 1), 1, 0);
    EXPECT_EQ(render(), 0u);
    EXPECT_FALSE(overlay->model);
    MapOverlayClose(o);
    HandleClose(texture);
}

}  // namespace
