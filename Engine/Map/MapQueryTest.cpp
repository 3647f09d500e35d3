#include "Engine/Map/MapQuery.h"

#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Path/PathTestPlans.h"
#include "Engine/Map/PathEngine/PathEngine.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

namespace {

// The empty default map: 6144 x 6144 about the origin, its terrain level at z -100.
class MapQuery : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        TestGrDeviceFixture::SetUp();
        ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
        map = MapGetCurrent();
        ASSERT_TRUE(map);
        terrain = map->terrain;
        ASSERT_TRUE(terrain);
    }
    void TearDown() override {
        MapDestroy();
        TestGrDeviceFixture::TearDown();
    }
    // A ground that falls 2 units a vertex eastward and 1 southward (rows count from max y).
    void Slope() {
        for (uint32_t y = 0; y <= terrain->dims[1]; ++y)
            for (uint32_t x = 0; x <= terrain->dims[0]; ++x)
                SampleGridAt(terrain->mapMgr.heights, x, y) = -100.0f + 2.0f * (float)x + (float)y;
    }
    static PathPosition At(float x, float y, uint32_t plane = 0) { return PathPosition{{x, y}, plane, nullptr}; }

    MapObject* map = nullptr;
    Terrain* terrain = nullptr;
};

TEST_F(MapQuery, AltitudeOffTheMapIsLoggedOnceAndAnsweredJustInside) {
    Slope();
    const MapParams& r = map->params;
    float inside = 0, outside = 0;
    ASSERT_TRUE(MapQueryAltitude(At(r.left + 1, r.top + 10), 0, &inside, nullptr));
    TestLogLines log;
    Vec3 normal;
    ASSERT_TRUE(MapQueryAltitude(At(r.left - 50, r.top + 10), 0, &outside, &normal));
    EXPECT_FLOAT_EQ(outside, inside);
    std::vector<std::string> errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("MapQueryAltitude() invalid params point=(-3122.000000,-3062.000000,0)", 0), 0u)
        << errors[0];
    // Inside the map nothing is logged.
    MapQueryAltitude(At(0, 0), 0, &inside, nullptr);
    EXPECT_TRUE(log.ReadErrors().empty());
}

TEST_F(MapQuery, AltitudeBlendsTheCellAndItsNormalPointsUpTheSlope) {
    Slope();
    const TerrainRect& b = terrain->bounds;
    // Half way across the cell of vertex (3, 4) the plane is at -88.5; the highest ground
    // within 5 units lies 5 units up the slope, whose steepness is sqrt(2^2 + 1^2) / 96.
    float altitude;
    Vec3 normal;
    ASSERT_TRUE(MapQueryAltitude(At(b.x0 + 3.5f * 96, b.y1 - 4.5f * 96), 5, &altitude, &normal));
    EXPECT_NEAR(altitude, -100 + 2 * 3.5f + 4.5f - 5 * sqrtf(5) / 96, 1e-3);
    EXPECT_FLOAT_EQ(MapGetAltitude(At(b.x0 + 3.5f * 96, b.y1 - 4.5f * 96), 5), altitude);
    // z grows eastward and southward (toward smaller y): up leans east and north. Normals
    // come from the fast reciprocal square root.
    float dzdx = 2.0f / 96, dzdy = -1.0f / 96, length = sqrtf(dzdx * dzdx + dzdy * dzdy + 1);
    EXPECT_NEAR(normal.x, dzdx / length, 1e-4);
    EXPECT_NEAR(normal.y, dzdy / length, 1e-4);
    EXPECT_NEAR(normal.z, -1 / length, 2e-3);
    Vec3 groundNormal;
    MapQueryGroundNormal(At(b.x0 + 3.5f * 96, b.y1 - 4.5f * 96), 5, &groundNormal);
    EXPECT_NEAR(groundNormal.x, normal.x, 1e-4);
    MapQueryGroundNormal(At(b.x0 + 3.5f * 96, b.y1 - 4.5f * 96, 3), 5, &groundNormal);
    EXPECT_EQ(groundNormal.z, -1);
    EXPECT_FLOAT_EQ(MapQueryTerrainAltitude(Vec2{b.x0 + 3.5f * 96, b.y1 - 4.5f * 96}, 5), altitude);
}

TEST_F(MapQuery, APropPlaneWithoutItsPropHasNoSurface) {
    float altitude = 7;
    Vec3 normal = {};
    EXPECT_FALSE(MapQueryAltitude(At(0, 0, 2), 0, &altitude, &normal));
    EXPECT_EQ(altitude, 0);
    EXPECT_EQ(normal.z, -1);
    EXPECT_EQ(MapGetAltitude(At(0, 0, 2), 0), 0);
    EXPECT_EQ(MapQueryGroundType(At(0, 0, 2)), MAP_GROUND_NONE);
}

TEST_F(MapQuery, GroundTypeComesFromTheTileTypeBits) {
    struct Case {
        int32_t tileType;
        int expected;
    } cases[] = {{0, 4}, {3, 4}, {0x40 | 0x03, 4}, {0x3c, 0x3c}, {0x17, 0x14}, {0x7f, 0x3c}};
    for (const Case& c : cases) {
        terrain->mapMgr.tileGroundTypes[0] = c.tileType;
        EXPECT_EQ(MapQueryGroundType(At(10, 10)), c.expected) << c.tileType;
    }
    // Off the terrain: none.
    EXPECT_EQ(MapQueryGroundType(At(terrain->bounds.x1 + 200, 0)), MAP_GROUND_NONE);
}

TEST_F(MapQuery, PathDistanceIsSymmetricAndCappedWhenNoWalkJoins) {
    struct Case {
        PathPosition a, b;
        bool straight;
        float expected;
    } cases[] = {
        {At(0, 0), At(0.3f, 0.4f), false, 0.5f},     // one plane, within a unit: no search
        {At(0, 0), At(300, 400), true, 500},         // straight
        {At(0, 0), At(3000, 4000), true, 1001},      // straight but capped
        {At(0, 0), At(30, 40), false, 1001},         // no walk joins them
        {At(0, 0, 1), At(0.3f, 0.4f), false, 1001},  // near, but on two planes
        {At(5, 5), At(5, 5, 2), false, 1001},
    };
    for (const Case& c : cases) {
        float ab = MapQueryPathDistance(c.a, c.b, 1000, c.straight);
        float ba = MapQueryPathDistance(c.b, c.a, 1000, c.straight);
        EXPECT_FLOAT_EQ(ab, c.expected);
        EXPECT_EQ(ab, ba);
    }
}

TEST_F(MapQuery, LineOfSightTestsTheGroundOnlyWithItsFlag) {
    Vec3 above = {0, 0, -200}, below = {0, 0, 0}, high = {500, 0, -300};
    float t = 9;
    EXPECT_FALSE(MapQueryLineOfSight(&above, &above, MAP_SIGHT_TERRAIN, &t, 0));
    EXPECT_EQ(t, 9);
    // Empty sight solids block nothing; the ground at -100 is half way down the segment.
    EXPECT_FALSE(MapQueryLineOfSight(&above, &below, 0, &t, 0));
    t = 1;
    ASSERT_TRUE(MapQueryLineOfSight(&above, &below, MAP_SIGHT_TERRAIN, &t, 0));
    EXPECT_NEAR(t, 0.5f, 1e-4);
    EXPECT_FALSE(MapQueryLineOfSight(&above, &high, MAP_SIGHT_TERRAIN, &t, 0));
}

TEST_F(MapQuery, IntersectFindsTheGroundOrNothing) {
    Vec3 hit;
    uint32_t plane = 7;
    ASSERT_TRUE(MapQueryIntersect(Vec3{10, 20, -500}, Vec3{0, 0, 1}, &hit, &plane));
    EXPECT_EQ(plane, 0u);
    EXPECT_NEAR(hit.z, -100, 1e-3);
    EXPECT_FLOAT_EQ(hit.x, 10);
    // Slanted, and a unit direction of another length.
    ASSERT_TRUE(MapQueryIntersect(Vec3{0, 0, -400}, Vec3{0.6f, 0, 0.8f}, &hit, &plane));
    EXPECT_NEAR(hit.x, 225, 1e-2);
    plane = 7;
    EXPECT_FALSE(MapQueryIntersect(Vec3{10, 20, -500}, Vec3{0, 0, -1}, &hit, &plane));
    EXPECT_EQ(hit.x, 0);
    EXPECT_EQ(hit.z, 0);
    EXPECT_EQ(plane, 0u);
    // A direction of any length: t counts in its units.
    ASSERT_TRUE(MapQueryIntersect(Vec3{10, 20, -500}, Vec3{0, 0, 1e6f}, &hit, &plane));
    EXPECT_NEAR(hit.z, -100, 1e-2);
    EXPECT_FALSE(MapQueryIntersect(Vec3{10, 20, -500}, Vec3{0, 0, NAN}, &hit, &plane));
    // A limit short of the ground: no hit, the distance kept.
    float distance = 300;
    EXPECT_FALSE(MapQueryTerrainIntersect(Vec3{10, 20, -500}, Vec3{0, 0, 1}, &distance));
    EXPECT_EQ(distance, 300);
    float picked = 1000;
    unsigned prop = 5;
    EXPECT_FALSE(MapPickProp(Vec3{0, 0, -500}, Vec3{0, 0, 1}, &picked, &prop));
    EXPECT_EQ(prop, 0u);
}

TEST_F(MapQuery, TerrainLineGivesGroundPointsOrTheTwoEnds) {
    TArray<Vec3> points;
    // Without chunk records there is no drawn ground: the two ends.
    EXPECT_TRUE(MapQueryTerrainLine(Vec2{0, 10}, Vec2{400, 10}, &points));
    EXPECT_EQ(points.Count(), 2u);
    const float eye[3] = {0, 0, -1000}, target[3] = {0, 100, 0};
    TerrainUpdate(terrain, eye, target, true);
    ASSERT_TRUE(MapQueryTerrainLine(Vec2{0, 10}, Vec2{400, 10}, &points));
    // The chunk by the camera is drawn at full detail: a vertex on every cell side and
    // diagonal the line crosses, and its end.
    ASSERT_GE(points.Count(), 6u);
    for (unsigned i = 0; i < points.Count(); ++i) {
        EXPECT_EQ(points[i].z, -100);
        EXPECT_NEAR(points[i].y, 10, 1e-3);
        if (i) {
            EXPECT_GT(points[i].x, points[i - 1].x);
        }
    }
    EXPECT_NEAR(points[points.Count() - 1].x, 400, 1e-3);
    // A line far longer than any terrain ends where it enters the terrain's last triangle.
    EXPECT_TRUE(MapQueryTerrainLine(Vec2{0, 10}, Vec2{1e30f, 10}, &points));
    EXPECT_GT(points[points.Count() - 1].x, terrain->bounds.x1 - 96);
    float far = terrain->bounds.x1 + 1000;
    EXPECT_FALSE(MapQueryTerrainLine(Vec2{far, 0}, Vec2{far + 50, 10}, &points));
    ASSERT_EQ(points.Count(), 2u);
    EXPECT_EQ(points[1].x, far + 50);
    EXPECT_EQ(points[0].z, 0);
}

TEST_F(MapQuery, VertexRectanglesCoverAlignAndClip) {
    const TerrainRect& b = terrain->bounds;
    TerrainVertexRect all, rect;
    MapGetTerrainVertexBounds(&all);
    EXPECT_EQ(all.x1, terrain->dims[0] + 1);
    EXPECT_EQ(all.y1, terrain->dims[1] + 1);
    // x 100 to 300 from the edge: its centre 200 snaps to the vertex at 192, so the 200 wide
    // rectangle spans 92 to 292, vertices 1 to 3; y from the top edge down 150: the centre
    // 75 down snaps to 96 down, rows 0 (clipped at the edge) to 2.
    ASSERT_TRUE(MapGetVertexRect(TerrainRect{b.x0 + 100, b.y1 - 150, b.x0 + 300, b.y1}, 1, &rect));
    EXPECT_EQ(rect.x0, 1u);
    EXPECT_EQ(rect.x1, 4u);
    EXPECT_EQ(rect.y0, 0u);
    EXPECT_EQ(rect.y1, 3u);
    ASSERT_TRUE(MapGetVertexRect(TerrainRect{b.x0 + 100, b.y1 - 150, b.x0 + 300, b.y1}, 4, &rect));
    EXPECT_EQ(rect.x0, 0u);
    EXPECT_EQ(rect.x1, 4u);
    EXPECT_EQ(rect.y1, 4u);
    // Aligned, the far sides stop at the last sample, short of the border vertex.
    ASSERT_TRUE(MapGetVertexRect(TerrainRect{b.x0 - 1000, b.y0 - 1000, b.x1 + 1000, b.y1 + 1000}, 8, &rect));
    EXPECT_EQ(rect.x1, all.x1 - 1);
    EXPECT_FALSE(MapGetVertexRect(TerrainRect{b.x1 + 500, 0, b.x1 + 600, 10}, 1, &rect));
    EXPECT_DEATH(MapGetVertexRect(TerrainRect{0, 0, 10, 10}, 3, &rect), "MathBitCount\\(alignment\\) == 1");
    EXPECT_DEATH(MapGetVertexRect(TerrainRect{10, 0, 0, 10}, 1, &rect), "worldRect.x1 >= worldRect.x0");
}

TEST_F(MapQuery, WalksWithoutPathPlanes) {
    PathPosition path[4];
    unsigned count = 9;
    MapQueryMove(At(1, 2), Vec2{0, 0}, 0, 4, &count, path);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(path[0].position.x, 1);
    MapQueryMove(At(1, 2), Vec2{30, 0}, 0, 4, &count, path);
    EXPECT_EQ(count, 0u);
    MapFindPath(At(1, 2), At(1, 2.0001f, 3), 100, 4, &count, path);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(path[0].plane, 3u);
    MapFindPath(At(1, 2), At(100, 2), 1000, 4, &count, path);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(MapPathCheckPosition(At(1, 2)));
    EXPECT_DEATH(MapQueryMove(At(1, 2), Vec2{1, 0}, 0, 4, nullptr, path), "pathCount");
    EXPECT_DEATH(MapFindPath(At(1, 2), At(9, 2), 10, 4, &count, nullptr), "pathArray");
}

// The default map with a hand-drawn path plan in place of its empty path maps.
class MapQueryOnPlan : public MapQuery {
protected:
    void Plan(const TestPathChunk& chunk) {
        PathDestroy(map->path);
        map->path = path_test::Load(chunk, MapRect()).release();
        ASSERT_TRUE(map->path);
    }
    RectF MapRect() const { return {map->params.left, map->params.top, map->params.right, map->params.bottom}; }
    static void ExpectAt(const PathPosition& p, float x, float y, uint32_t plane, const char* what) {
        EXPECT_NEAR(p.position.x, x, 0.02f) << what;
        EXPECT_NEAR(p.position.y, y, 0.02f) << what;
        EXPECT_EQ(p.plane, plane) << what;
    }
};

TEST_F(MapQueryOnPlan, FindPathWalksStraightOntoTheGoalOrSearchesAround) {
    ASSERT_NO_FATAL_FAILURE(Plan(path_test::BridgePlan()));
    PathPosition path[8];
    unsigned count = 0;
    // Over the bridge in a straight line: the walk's last point becomes the goal itself.
    MapFindPath(At(100, 100), At(500, 100), 1000, 8, &count, path);
    ASSERT_EQ(count, 3u);
    ExpectAt(path[0], 200, 100.1f, 1, "onto the bridge");  // a walk leans a little off its line
    ExpectAt(path[1], 400, 100.3f, 0, "off it");
    EXPECT_EQ(path[2].position.x, 500);
    EXPECT_EQ(path[2].position.y, 100);
    EXPECT_EQ(path[2].plane, 0u);
    // The straight line meets the west room's wall beside the bridge: the search goes round.
    MapFindPath(At(100, 190), At(500, 190), 1000, 8, &count, path);
    ASSERT_EQ(count, 3u);
    ExpectAt(path[0], 200, 150, 1, "the bridge's corner");
    ExpectAt(path[2], 500, 190, 0, "the goal");
    // Within one trapezoid the walk ends on the goal with no repeats.
    MapFindPath(At(50, 50), At(150, 120), 1000, 8, &count, path);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(path[0].position.x, 150);
    EXPECT_EQ(path[0].position.y, 120);
    // The goal's plane differs from where the straight walk ends: searched.
    MapFindPath(At(100, 100), At(300, 100, 1), 1000, 8, &count, path);
    ASSERT_GE(count, 1u);
    ExpectAt(path[count - 1], 300, 100, 1, "on the bridge");
}

TEST_F(MapQueryOnPlan, PathDistanceFollowsTheRouteAndIsSymmetric) {
    ASSERT_NO_FATAL_FAILURE(Plan(path_test::LPlan()));
    // Round the corner at (100, 300).
    const float expected = hypotf(50, 250) + hypotf(150, 50);
    float ab = MapQueryPathDistance(At(50, 50), At(250, 350), 1000, false);
    float ba = MapQueryPathDistance(At(250, 350), At(50, 50), 1000, false);
    EXPECT_NEAR(ab, expected, 0.5f);
    EXPECT_EQ(ab, ba);
    EXPECT_NEAR(MapQueryPathDistance(At(50, 50), At(250, 350), 1000, true), hypotf(200, 300), 1e-3);
    // Capped at the limit plus one.
    EXPECT_EQ(MapQueryPathDistance(At(50, 50), At(250, 350), 100, false), 101);
    // A start that does not locate finds no route.
    EXPECT_EQ(MapQueryPathDistance(At(250, 50), At(50, 50), 1000, false), 1001);
}

TEST_F(MapQueryOnPlan, MovesStopOrSlideAndPositionsCheckAndLocate) {
    ASSERT_NO_FATAL_FAILURE(Plan(path_test::LPlan()));
    PathPosition path[8];
    unsigned count = 0;
    // Up the corridor toward the top wall at y 400, 500 units: straight stops there.
    MapQueryMove(At(50, 50), Vec2{0, 500}, PATH_DIR_STRAIGHT, 8, &count, path);
    ASSERT_EQ(count, 1u);
    EXPECT_NEAR(path[0].position.y, 400, 0.1f);
    // Slanted into the corridor's east wall: sliding goes on along it.
    MapQueryMove(At(50, 50), Vec2{100, 100}, PATH_DIR_SLIDE, 8, &count, path);
    ASSERT_EQ(count, 2u);
    EXPECT_NEAR(path[0].position.x, 100, 0.1f);
    EXPECT_GT(path[1].position.y, path[0].position.y);
    MapQueryMove(At(50, 50), Vec2{100, 100}, PATH_DIR_STRAIGHT, 8, &count, path);
    EXPECT_EQ(count, 1u);

    EXPECT_TRUE(MapPathCheckPosition(At(50, 350)));
    EXPECT_FALSE(MapPathCheckPosition(At(250, 50)));
    PathPosition p = At(50, 350);
    ASSERT_TRUE(MapPathLocate(&p));
    EXPECT_NE(p.trapezoid, nullptr);
    p = At(250, 50);
    EXPECT_FALSE(MapPathLocate(&p));
}

TEST_F(MapQueryOnPlan, ObstaclesAreAskedOverTheMapRectangle) {
    TestPathChunk plan = path_test::Ground({path_test::Box(0, 2000, 0, 2000)});
    path_test::SetObstacles(&plan, MapRect(), {{500, 500, 50}, {1500, 1500, 100}});
    ASSERT_NO_FATAL_FAILURE(Plan(plan));
    Vec2 centre;
    float radius = -1;
    // 400 units a second toward the first, 140 away less the radii: 0.35 s.
    EXPECT_NEAR(MapQueryObstacle(At(300, 500), Vec2{400, 0}, 10, MapRect(), &centre, &radius), 0.35f, 1e-4);
    EXPECT_EQ(centre.x, 500);
    EXPECT_EQ(radius, 50);
    EXPECT_TRUE(isinf(MapQueryObstacle(At(300, 500), Vec2{0, 0}, 10, MapRect(), &centre, &radius)));
    EXPECT_EQ(radius, 0);
    EXPECT_TRUE(isinf(MapQueryObstacle(At(300, 500), Vec2{400, 0}, 10, RectF{2100, 2100, 3000, 3000}, &centre,
                                       &radius)));
    EXPECT_FALSE(MapPathCheckPosition(At(510, 500)));
    EXPECT_TRUE(MapPathCheckPosition(At(600, 500)));
    EXPECT_DEATH(MapQueryObstacle(At(300, 500), Vec2{400, 0}, 10, MapRect(), nullptr, &radius), "obstacleCenter");
}

// The outside path library at its least: a mesh 120 high everywhere without walls, whose
// shortest path from a to b goes by (a.x, b.y).
class FlatPath : public PePath {
public:
    FlatPath(const PeMeshPosition& a, const PeMeshPosition& b) : m_points{a.x, a.y, a.x, b.y, b.x, b.y} {}
    unsigned Size() const override { return 3; }
    void GetPoint(unsigned index, int32_t* x, int32_t* y) const override {
        *x = m_points[2 * index];
        *y = m_points[2 * index + 1];
    }
    void Release() override { delete this; }

private:
    int32_t m_points[6];
};
class FlatMesh : public PeMesh {
public:
    void PrepareCollision(PeShape*, const void*) override {}
    void PreparePathFinding(PeShape*, const void*) override {}
    PeMeshPosition Locate(int32_t x, int32_t y, int32_t) override { return {x, y, 1}; }
    int32_t HeightAt(const PeMeshPosition&) override { return 120; }
    PeCollision* FirstCollision(PeShape*, const void*, const PeMeshPosition&, int32_t, int32_t) override {
        return nullptr;
    }
    PePath* ShortestPath(PeShape*, const void*, const PeMeshPosition& a, const PeMeshPosition& b) override {
        return new FlatPath(a, b);
    }
    PePath* SmoothPath(PeShape*, PePath*, int, int, int, int32_t, float, float) override { return nullptr; }
    void Release() override { delete this; }
};
class FlatRoot : public PeRoot {
public:
    PeShape* CreateShape(unsigned, const int32_t*) override { return (PeShape*)this; }
    PeMesh* LoadMesh(const char*, const void*, uint32_t, const void*) override { return new FlatMesh; }
    void Release() override { delete this; }
};
PeRoot* FlatEntry(PeErrorHandler*) {
    return new FlatRoot;
}

// The default map with the outside library's mesh loaded: it answers before the terrain,
// the props and the path maps.
class MapQueryOnMesh : public MapQuery {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MapQuery::SetUp());
        LoaderLibraryOps ops = {};
        ops.open = [](void*) { return true; };
        ops.getExport = [](void*, const char* name) -> void* {
            return !strcmp(name, PE_LIBRARY_ENTRY) ? (void*)&FlatEntry : nullptr;
        };
        ops.close = [](void*) {};
        LoaderRegister(PE_LIBRARY_NAME, &ops);
        PeDestroy(map->pathEngine);
        map->pathEngine = PeCreateFromData(4, "mesh");
        ASSERT_TRUE(PeIsLoaded(map->pathEngine));
    }
    void TearDown() override {
        MapQuery::TearDown();
        LoaderRegister(PE_LIBRARY_NAME, nullptr);
    }
};

TEST_F(MapQueryOnMesh, TheLibrarysMeshAnswersAltitudesMovesAndSearches) {
    float altitude = 0;
    Vec3 normal = {};
    for (uint32_t plane : {0u, 3u}) {
        ASSERT_TRUE(MapQueryAltitude(At(10, 20, plane), 5, &altitude, &normal)) << plane;
        EXPECT_EQ(altitude, -120) << plane;
        EXPECT_EQ(normal.z, -1) << plane;
    }
    PathPosition path[4];
    unsigned count = 0;
    MapQueryMove(At(5, 0), Vec2{0, 20}, PATH_DIR_SLIDE, 4, &count, path);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(path[0].position.x, 5);
    EXPECT_EQ(path[0].position.y, 20);
    MapFindPath(At(0, 0), At(100, 50), 1000, 4, &count, path);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(path[1].position.x, 0);
    EXPECT_EQ(path[1].position.y, 50);
    EXPECT_EQ(path[2].position.x, 100);
}

TEST(MapQueryNoMap, ElementSizesNeedNoMapButQueriesDo) {
    Vec2 size;
    MapGetElementSize(0, &size);
    EXPECT_EQ(size.x, 3072);
    EXPECT_EQ(size.y, 3072);
    MapGetElementSize(1, &size);
    EXPECT_EQ(size.x, 96);
    EXPECT_EQ(size.y, 96);
    EXPECT_DEATH(MapGetElementSize(2, &size), "No valid case for switch variable 'element'");
    PathPosition p = {{0, 0}, 0, nullptr};
    EXPECT_DEATH(MapGetAltitude(p, 0), "map");
    EXPECT_DEATH(MapQueryGroundType(p), "map");
    Vec3 a = {0, 0, 0}, b = {1, 0, 0};
    float t;
    EXPECT_DEATH(MapQueryLineOfSight(&a, &b, 0, &t, 0), "map");
    // Equal end points are answered without a map.
    EXPECT_FALSE(MapQueryLineOfSight(&a, &a, 0, &t, 0));
}

}  // namespace
// Rays whose ground track runs along a line of the grid (here y = 0, between two rows of
// chunks and of cells) still meet the ground: they begin in the cell north of or under them,
// not where they leave the chunk.
TEST_F(MapQuery, IntersectAlongAGridLineFindsTheGround) {
    struct Case {
        Vec3 start, direction;
    } cases[] = {
        {{1, 0, -500}, {0.3f, 0, 1}},       {{300, 0, -150}, {-0.2f, 0, 1}}, {{-1000, 0, -1200}, {0.001f, 0, 1}},
        {{0, 1, -500}, {0, 0.3f, 1}},       {{0, -37, -500}, {0, -0.2f, 1}}, {{64, 64, -500}, {0.5f, 0, 1}},
        {{-3072, 100, -500}, {0.5f, 0, 1}},
    };
    for (const Case& c : cases) {
        Vec3 hit;
        uint32_t plane;
        ASSERT_TRUE(MapQueryIntersect(c.start, c.direction, &hit, &plane)) << c.start.x << " " << c.start.y;
        float t = (-100 - c.start.z) / c.direction.z;
        EXPECT_NEAR(hit.x, c.start.x + c.direction.x * t, 1e-2f);
        EXPECT_NEAR(hit.y, c.start.y + c.direction.y * t, 1e-2f);
        EXPECT_NEAR(hit.z, -100, 1e-3f);
    }
}
