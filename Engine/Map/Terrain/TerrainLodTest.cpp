#include "Engine/Map/Terrain/TerrainLod.h"

#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainChunkModel.h"
#include "Engine/Map/Terrain/TerrainLodTables.h"
#include "Engine/Map/Services/MsProgress.h"
#include "Tests/Support/TestMapFile.h"
#include "Tests/Support/TestTerrainLod.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TerrainPtr {
    Terrain* t;
    explicit TerrainPtr(Terrain* terrain) : t(terrain) {}
    ~TerrainPtr() { TerrainDestroy(t); }
    Terrain* get() const { return t; }
    Terrain* operator->() const { return t; }
};

// Restores the process-wide LOD distance.
struct LodDistance {
    explicit LodDistance(float d) { TerrainSetLodDistance(nullptr, d); }
    ~LodDistance() { TerrainSetLodDistance(nullptr, 1.0f); }
};

typedef std::pair<int32_t, int32_t> Point;  // terrain samples

struct Tri {
    Point p[3];
};

// The triangles of a chunk's working map in terrain samples.
std::vector<Tri> ChunkTriangles(TerrainChunk* chunk) {
    const LodTables& t = LodTablesGet();
    std::vector<Tri> out;
    TrnChunkBox* map = &chunk->boxA;
    TrnChain* chain = &map->chain;
    ChainBegin(chain);
    int32_t ox = (int32_t)chunk->coord[0] * 32, oy = (int32_t)chunk->coord[1] * 32;
    for (unsigned i = 0; i < chain->count; ++i)
        LodBoxTriangles(map->triMap, ChainNext(chain), [&](const uint16_t ids[3]) {
            Tri tri;
            for (unsigned k = 0; k < 3; ++k)
                tri.p[k] = {ox + t.vertexPos[ids[k]].x, oy + t.vertexPos[ids[k]].y};
            out.push_back(tri);
        });
    return out;
}

int64_t Cross(Point a, Point b, Point c) {
    return (int64_t)(b.first - a.first) * (c.second - a.second) - (int64_t)(b.second - a.second) * (c.first - a.first);
}

// Exact checks of the whole window's triangulation: every chunk covered once (same winding,
// areas summing to the chunk's) and no vertex of any chunk inside another triangle's side, so
// both sides of every box and chunk edge use the same vertices.
std::string CheckTriangulation(TestLodDriver& driver) {
    std::set<Point> used;
    std::vector<std::pair<TerrainChunk*, std::vector<Tri>>> all;
    for (TerrainChunk* chunk : driver.Chunks()) {
        all.push_back({chunk, ChunkTriangles(chunk)});
        for (const Tri& tri : all.back().second)
            for (const Point& p : tri.p)
                used.insert(p);
    }
    for (auto& [chunk, tris] : all) {
        std::string where = "chunk " + std::to_string(chunk->coord[0]) + "," + std::to_string(chunk->coord[1]);
        int64_t area = 0;
        for (const Tri& tri : tris) {
            int64_t twice = Cross(tri.p[0], tri.p[1], tri.p[2]);
            // Clockwise on the map: x east, y south.
            if (twice <= 0)
                return where + ": a triangle of the wrong winding or none";
            area += twice;
            for (unsigned k = 0; k < 3; ++k) {
                Point a = tri.p[k], b = tri.p[(k + 1) % 3];
                int32_t dx = b.first - a.first, dy = b.second - a.second;
                int32_t steps = std::max(std::abs(dx), std::abs(dy));
                for (int32_t s = 1; s < steps; ++s) {
                    Point q = {a.first + dx / steps * s, a.second + dy / steps * s};
                    if (used.count(q))
                        return where + ": crack at sample " + std::to_string(q.first) + "," + std::to_string(q.second);
                }
            }
        }
        if (area != 2 * 32 * 32)
            return where + ": area " + std::to_string(area) + " of 2048";
    }
    return "";
}

struct ShapeCase {
    TestTerrainShape shape;
    const char* name;
};
const ShapeCase SHAPES[] = {
    {TEST_SHAPE_FLAT, "flat"}, {TEST_SHAPE_RAMP, "ramp"}, {TEST_SHAPE_NOISE, "noise"}, {TEST_SHAPE_CLIFFS, "cliffs"}};

TEST(TerrainLod, CameraPathsOverFixtureTerrainsLeaveNoCrack) {
    for (const ShapeCase& shape : SHAPES)
        for (uint32_t quality : {0u, 2u}) {
            TerrainPtr t(TestTerrainShaped(shape.shape, 6, 5));
            TerrainTexSetQuality(&t->texMgr, quality);
            TestLodDriver driver(t.get());
            // A path across the map, low and then high, ending outside it.
            for (unsigned step = 0; step < 24; ++step) {
                float camera[3];
                TestLodCamera(t.get(), -40.0f + 11.0f * step, 7.0f * step, step < 12 ? -300.0f : -4000.0f, camera);
                driver.Step(camera);
                std::string fault = CheckTriangulation(driver);
                ASSERT_EQ(fault, "") << shape.name << " quality " << quality << " step " << step;
            }
        }
}

// A terrain of the fixture writer's random heights, shipped, converted and imported.
Terrain* FixtureTerrain(uint32_t seed, uint32_t chunksX, uint32_t chunksY, bool gentle) {
    TestTerrain fixture = TestTerrainRandom(seed, 32 * chunksX, 32 * chunksY, 3, gentle);
    TerrainRect rect = {0, 0, 3072.0f * chunksX, 3072.0f * chunksY};
    std::string stripped = TestTerrainStripped(fixture);
    MsProgress converting(nullptr, nullptr);
    TArray<uint8_t> bloated;
    if (!TerrainBloat(rect, (uint32_t)stripped.size(), stripped.data(), &converting, &bloated))
        return nullptr;
    MsProgress loading(nullptr, nullptr);
    return TerrainCreate(rect, 0, bloated.Count(), bloated.Ptr(), u"", &loading);
}

TEST(TerrainLod, CameraPathsOverImportedTerrainsLeaveNoCrack) {
    for (bool gentle : {true, false}) {
        TerrainPtr t(FixtureTerrain(7, 5, 4, gentle));
        ASSERT_NE(t.get(), nullptr);
        TestLodDriver driver(t.get());
        unsigned changed = 0;
        for (unsigned step = 0; step < 16; ++step) {
            float camera[3];
            TestLodCamera(t.get(), 150.0f - 9.0f * step, 5.0f + 8.0f * step, -200.0f - 150.0f * step, camera);
            changed += driver.Step(camera).triangulated;
            ASSERT_EQ(CheckTriangulation(driver), "") << (gentle ? "gentle" : "rough") << " step " << step;
        }
        EXPECT_GT(changed, 20u);
    }
}

TEST(TerrainLod, NearAndFarDetail) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_FLAT, 4, 4));
    TestLodDriver driver(t.get());
    float camera[3];
    TestLodCamera(t.get(), 16, 16, -150, camera);  // over chunk (0, 0)
    driver.Step(camera);
    ASSERT_EQ(CheckTriangulation(driver), "");
    TerrainChunk* near = driver.Chunk(0, 0);
    EXPECT_TRUE(near->FlagTest(CHUNK_FLAG_NEAR));
    EXPECT_FALSE(near->FlagTest(CHUNK_FLAG_HIGH_DETAIL));  // quality 0: the decimated list
    EXPECT_EQ(near->triangleCount, 2048u);
    // A flat chunk far away is its two root triangles; its finer neighbour only adds the
    // vertices of its own subdivision along the shared edge.
    TerrainChunk* far = driver.Chunk(3, 3);
    EXPECT_EQ(far->triangleCount, 2u);
    EXPECT_EQ(far->boxA.count, 1u);
    std::vector<Tri> tris = ChunkTriangles(driver.Chunk(1, 0));
    std::set<Point> west;
    for (const Tri& tri : tris)
        for (const Point& p : tri.p)
            if (p.first == 32)
                west.insert(p);
    EXPECT_EQ(west.size(), 33u);  // every sample of the near chunk's east edge
}

TEST(TerrainLod, ANearChunkAtQualityTwoIsHighDetail) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_NOISE, 3, 3));
    TerrainTexSetQuality(&t->texMgr, 2);
    TestLodDriver driver(t.get());
    float camera[3];
    TestLodCamera(t.get(), 48, 48, -200, camera);
    driver.Step(camera);
    TerrainChunk* chunk = driver.Chunk(1, 1);
    EXPECT_TRUE(chunk->FlagTest(CHUNK_FLAG_HIGH_DETAIL));
    // The fixed list of every cell as two triangles: 6144 indices, 2048 triangles.
    EXPECT_EQ(chunk->triangleCount, 2048u);
    EXPECT_EQ(chunk->pendingIndices, nullptr);
    EXPECT_EQ(CheckTriangulation(driver), "");
}

TEST(TerrainLod, ErrorsAbove40SplitAtAnyDistance) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_CLIFFS, 3, 3));
    TestLodDriver driver(t.get());
    float camera[3];
    TestLodCamera(t.get(), -5000, -5000, -90000, camera);
    driver.Step(camera);
    unsigned rough = 0;
    for (TerrainChunk* chunk : driver.Chunks())
        for (unsigned box = 0; box < LOD_BOX_SPLITTABLE; ++box)
            if (chunk->m_errorField[box] > 40 && BoxExists(chunk->boxA, box)) {
                ++rough;
                EXPECT_TRUE(BoxIsSplit(chunk->boxA, box)) << box;
            }
    EXPECT_GT(rough, 0u);
    EXPECT_EQ(CheckTriangulation(driver), "");
}

TEST(TerrainLod, MapBorderSidesGetNoSplits) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_NOISE, 4, 3));
    TestLodDriver driver(t.get());
    for (float sx : {5.0f, 60.0f, 120.0f}) {
        float camera[3];
        TestLodCamera(t.get(), sx, 20, -400, camera);
        driver.Step(camera);
        for (TerrainChunk* chunk : driver.Chunks()) {
            const bool border[4] = {chunk->coord[0] == 0, chunk->coord[0] == 3, chunk->coord[1] == 0,
                                    chunk->coord[1] == 2};
            for (unsigned d = 0; d < 4; ++d)
                EXPECT_TRUE(!border[d] || chunk->edges[d].count == 0) << d;
            EXPECT_EQ(chunk->m_splitsToBeSent, 0);
        }
    }
}

TEST(TerrainLod, AnUnchangedSelectionCostsNoTriangulation) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_NOISE, 4, 4));
    TestLodDriver driver(t.get());
    float camera[3];
    TestLodCamera(t.get(), 70, 40, -500, camera);
    TestLodCounts first = driver.Step(camera);
    // Seen for the first time: every chunk and its neighbours are queued.
    EXPECT_EQ(first.triangulated, 16u);
    unsigned blocks = EdgePoolBlockCount();
    std::vector<std::pair<uint32_t, uint32_t>> maps;
    for (TerrainChunk* chunk : driver.Chunks())
        maps.push_back({chunk->boxA.count, chunk->boxA.checksum});
    TestLodCounts again = driver.Step(camera);
    EXPECT_EQ(again.triangulated, 0u);
    EXPECT_EQ(again.indexLists, 0u);
    for (size_t i = 0; i < maps.size(); ++i) {
        EXPECT_EQ(driver.Chunks()[i]->boxA.count, maps[i].first);
        EXPECT_EQ(driver.Chunks()[i]->currentBox, &driver.Chunks()[i]->boxA);
    }
    // Moving back and forth needs no more pool blocks once the lists have grown.
    for (unsigned pass = 0; pass < 3; ++pass)
        for (float sx : {70.0f, 90.0f, 70.0f}) {
            TestLodCamera(t.get(), sx, 40, -500, camera);
            driver.Step(camera);
        }
    unsigned grown = EdgePoolBlockCount();
    EXPECT_GE(grown, blocks);
    for (float sx : {70.0f, 90.0f, 70.0f}) {
        TestLodCamera(t.get(), sx, 40, -500, camera);
        driver.Step(camera);
    }
    EXPECT_EQ(EdgePoolBlockCount(), grown);
    EXPECT_EQ(CheckTriangulation(driver), "");
}

TEST(TerrainLod, IndexListsUseAPrefixOfTheVertexOrder) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_RAMP, 4, 4));
    TestLodDriver driver(t.get());
    float camera[3];
    TestLodCamera(t.get(), 40, 40, -300, camera);
    TerrainChunk* chunk = driver.Chunk(2, 2);
    driver.Decimate(camera);
    // Watch one chunk's list before the install takes it.
    chunk->flags |= CHUNK_FLAG_AWAITING_MODELING;
    ChunkBuildIndexList(chunk);
    ASSERT_NE(chunk->pendingIndices, nullptr);
    uint16_t largest = 0;
    for (unsigned i = 0; i < chunk->pendingIndexCount; ++i)
        largest = std::max(largest, chunk->pendingIndices[i]);
    EXPECT_EQ(chunk->pendingUsedVertices, largest + 1u);
    EXPECT_LT(chunk->pendingUsedVertices, LOD_VERTEX_COUNT);
    EXPECT_EQ(chunk->pendingIndexCount % 3, 0u);
    ChunkInstall(chunk, t.get());
    EXPECT_EQ(chunk->pendingIndices, nullptr);
    EXPECT_EQ(chunk->triangleCount, ChunkTriangles(chunk).size());
}

TEST(TerrainLod, AnEmptyTriangulationGivesZeroAndOne) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_FLAT, 2, 2));
    TestLodDriver driver(t.get());
    TerrainChunk* chunk = driver.Chunk(1, 1);  // never triangulated: no leaf chain
    chunk->flags |= CHUNK_FLAG_AWAITING_MODELING;
    ChunkBuildIndexList(chunk);
    EXPECT_EQ(chunk->pendingIndexCount, 0u);
    EXPECT_EQ(chunk->pendingUsedVertices, 1u);
    EXPECT_FALSE(chunk->FlagTest(CHUNK_FLAG_AWAITING_MODELING));
}

TEST(TerrainLod, MeasureDistanceLevelsAndChanges) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_FLAT, 8, 2));
    TestLodDriver driver(t.get());
    TerrainChunk* chunk = driver.Chunk(0, 0);  // x 0 .. 3072, y 6144 .. 3072
    struct Case {
        uint32_t quality;
        float x;
        int32_t level;
        uint32_t result;
        bool nearFlag, high;
    } cases[] = {
        {2, 1000, 0, 1, true, true},            // inside: newly near, rebuild
        {2, 2000, 0, 0, true, true},            // still near
        {2, 3072 + 3000, 0, 0, true, true},     // within the offset
        {2, 3072 + 3100, 1, 1, false, false},   // no longer near: rebuild
        {2, 3072 + 3200, 1, 0, false, false},
        {2, 3072 * 2 + 3100, 2, 2, false, false},  // texture only
        {2, 3072 * 9, 3, 2, false, false},
        {2, 3072 * 30, 3, 0, false, false},
        {0, 1000, 0, 2, true, false},  // quality 0: near without high detail
        {0, 3072 + 1000, 0, 0, true, false},
        {0, 3072 + 1600, 1, 2, false, false},
    };
    for (const Case& c : cases) {
        TerrainTexSetQuality(&t->texMgr, c.quality);
        float camera[3] = {c.x, 4000, -300};
        uint32_t result = ChunkMeasureDistance(chunk, t.get(), camera);
        EXPECT_EQ(chunk->textureLevel, c.level) << c.x;
        EXPECT_EQ(result, c.result) << c.x;
        EXPECT_EQ(chunk->FlagTest(CHUNK_FLAG_HIGH_DETAIL), c.high) << c.x;
        EXPECT_EQ(chunk->FlagTest(CHUNK_FLAG_NEAR), c.nearFlag) << c.x;
    }
}

TEST(TerrainLod, LodDistanceScalesTheBoxesAndLevels) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_NOISE, 8, 1));
    TestLodDriver driver(t.get());
    float camera[3];
    TestLodCamera(t.get(), 16, 16, -300, camera);
    auto leaves = [&](float distance) {
        LodDistance lod(distance);
        driver.Step(camera);
        EXPECT_EQ(CheckTriangulation(driver), "");
        EXPECT_FALSE(driver.Chunk(7, 0)->FlagTest(CHUNK_FLAG_NEAR));
        return driver.Chunk(7, 0)->boxA.count;
    };
    uint32_t normal = leaves(1.0f), coarse = leaves(10.0f);
    EXPECT_LT(coarse, normal);
    EXPECT_EQ(leaves(0.01f), leaves(0.1f));
    {
        LodDistance lod(0.05f);
        EXPECT_NEAR(TerrainLodScale(), 10.0f, 0.05f);
    }
    // A larger distance widens the near levels.
    TerrainChunk* chunk = driver.Chunk(2, 0);
    {
        LodDistance lod(10.0f);
        ChunkMeasureDistance(chunk, t.get(), camera);
        EXPECT_EQ(chunk->textureLevel, 0);
    }
    ChunkMeasureDistance(chunk, t.get(), camera);
    EXPECT_EQ(chunk->textureLevel, 1);
    TerrainSetLodDistance(t.get(), 1.0f);
    EXPECT_TRUE(t->update.flags & UPDATE_FLAG_REEVALUATE);
}

TEST(TerrainLod, PredecimateQueuesOnlyOnChange) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_RAMP, 3, 3));
    float camera[3];
    TestLodCamera(t.get(), 48, 48, -300, camera);
    TArray<TrnChunkCoord> list;
    {
        // A built chunk seen for the first time queues itself and its four neighbours.
        TestLodDriver fresh(t.get());
        ChunkPredecimate(fresh.Chunk(1, 1), camera, &list);
        EXPECT_EQ(list.Count(), 5u);
        EXPECT_EQ(fresh.Chunk(1, 1)->currentBox, &fresh.Chunk(1, 1)->boxB);
    }
    TestLodDriver driver(t.get());
    driver.Step(camera);
    // Same camera, same boxes: nothing queued, the triangulation kept.
    list.Trim(0);
    ChunkPredecimate(driver.Chunk(1, 1), camera, &list);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(driver.Chunk(1, 1)->currentBox, &driver.Chunk(1, 1)->boxA);
    EXPECT_GT(driver.Chunk(1, 1)->boxA.chain.count, 0u);
}

TEST(TerrainLod, SelectionMetricFollowsTheCorners) {
    // The metric: (d + 1e-13 d^4) * LOD distance / 5000.
    float p[3] = {0, 0, 0};
    struct Case {
        float d, metric;
    } cases[] = {{0, 0}, {5000, 1}, {15000, 3 + 1e-13f * 15000.0f * 15000 * 15000 * 15000 / 5000}};
    for (const Case& c : cases) {
        float camera[3] = {c.d, 0, 0};
        EXPECT_NEAR(LodMetric(p, camera), c.metric, c.metric * 0.03f + 1e-6f) << c.d;
    }
}

TEST(TerrainLod, ReleaseScratchFreesThePoolWithTheLastRecord) {
    unsigned users = EdgePoolUsers();
    {
        TerrainPtr t(TestTerrainShaped(TEST_SHAPE_NOISE, 3, 3));
        {
            TestLodDriver driver(t.get());
            float camera[3];
            TestLodCamera(t.get(), 48, 48, -300, camera);
            driver.Step(camera);
            EXPECT_EQ(EdgePoolUsers(), users + 4 * 9);
        }
    }
    EXPECT_EQ(EdgePoolUsers(), users);
    if (users == EDGE_POOL_STATIC_USERS) {
        EXPECT_EQ(EdgePoolBlockCount(), 0u);
    }
}

TEST(TerrainLod, AWindowEdgeQueuesNoDeliveryOutsideIt) {
    // Records for the middle 3 x 3 chunks of 5 x 5: the ring outside is never built, so no
    // split list may wait for a delivery there (its bit would stop the next predecimate).
    unsigned outward = 0;
    for (const ShapeCase& shape : SHAPES) {
        TerrainPtr t(TestTerrainShaped(shape.shape, 5, 5));
        TestLodDriver driver(t.get(), 1, 1, 4, 4);
        for (float sx : {40.0f, 60.0f, 100.0f, 130.0f, 60.0f}) {
            float camera[3];
            TestLodCamera(t.get(), sx, sx / 2 + 30, -400, camera);
            driver.Step(camera);
            EXPECT_EQ(CheckTriangulation(driver), "") << shape.name;
            for (TerrainChunk* chunk : driver.Chunks()) {
                EXPECT_EQ(chunk->m_splitsToBeSent, 0) << shape.name;
                const bool edge[4] = {chunk->coord[0] == 1, chunk->coord[0] == 3, chunk->coord[1] == 1,
                                      chunk->coord[1] == 3};
                for (unsigned d = 0; d < 4; ++d)
                    outward += edge[d] ? chunk->edges[d].count : 0;
            }
        }
    }
    EXPECT_GT(outward, 0u);  // the lists still hold what the unbuilt side will be asked
}

TEST(TerrainLod, ARequestForAnExistingBoxDoesNothing) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_NOISE, 3, 3));
    TestLodDriver driver(t.get());
    float camera[3];
    TestLodCamera(t.get(), 20, 20, -400, camera);
    driver.Step(camera);
    TerrainChunk* sender = driver.Chunk(1, 1);
    TerrainChunk* receiver = driver.Chunk(2, 1);  // east of the sender
    std::vector<uint8_t> before(receiver->boxA.map, receiver->boxA.map + BOX_MAP_BYTES);
    TrnEdgeList kept = sender->edges[LOD_EAST];
    sender->edges[LOD_EAST] = {};
    EdgeListPush(&sender->edges[LOD_EAST], 0);  // box 0 always exists
    for (unsigned box = 1; box < LOD_BOX_COUNT; ++box)
        if (BoxExists(receiver->boxA, box)) {
            EdgeListPush(&sender->edges[LOD_EAST], (int32_t)box);
            break;
        }
    TArray<TrnFixup> fixups;
    ChunkReceiveSplits(sender, t->chunkDims, receiver, LOD_EAST, &fixups);
    EXPECT_EQ(std::vector<uint8_t>(receiver->boxA.map, receiver->boxA.map + BOX_MAP_BYTES), before);
    EXPECT_EQ(fixups.Count(), 0u);
    EdgeListClear(&sender->edges[LOD_EAST]);
    sender->edges[LOD_EAST] = kept;
    EXPECT_EQ(CheckTriangulation(driver), "");
}

TEST(TerrainLod, SelectionClimbsWhileTheErrorsAreSmooth) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_FLAT, 1, 1));
    TestLodDriver driver(t.get());
    TerrainChunk* chunk = driver.Chunk(0, 0);
    // A camera over the middle, as high as makes every spot ask for boxes of size 8.
    float camera[3] = {chunk->origin[0] + 1536, chunk->origin[1] - 1536, 0};
    const float corner[3] = {chunk->origin[0], chunk->origin[1], chunk->corners[0]};
    for (float h = 100;; h += 100) {
        camera[2] = -100 - h;
        unsigned d = (unsigned)(LodMetric(corner, camera) * 0.6666667f);
        if (d >= 4 && d <= 7)
            break;
        ASSERT_LT(h, 1e6f);
    }
    struct Case {
        const char* name;
        uint8_t root, level1, level2;  // errors of the boxes of size 32, 16 and 8 (smaller: 0)
        uint32_t leaves;
    } cases[] = {
        {"smooth: climbs to the root", 0, 0, 0, 1},
        {"root 6 above its children: still smooth", 6, 0, 0, 1},
        {"root 7 above its children: stops at 16", 7, 0, 0, 4},
        {"children above the root: stops at 16", 0, 3, 0, 4},
        {"size 16 rough against size 8: stops at 8", 10, 10, 0, 16},
        {"above 40 split whatever the distance", 50, 50, 50, 64},
    };
    for (const Case& c : cases) {
        BoxReset(&chunk->boxB, &t->chunkMgr.chainBlocks);  // an unsplit previous map
        for (unsigned box = 0; box < LOD_BOX_SPLITTABLE; ++box)
            chunk->m_errorField[box] = box == 0 ? c.root : box < 5 ? c.level1 : box < 21 ? c.level2 : 0;
        uint32_t mask = 0;
        bool changed = ChunkSelectBoxes(chunk, camera, &mask);
        EXPECT_EQ(chunk->boxA.count, c.leaves) << c.name;
        EXPECT_EQ(changed, c.leaves != 1) << c.name;
        EXPECT_EQ(mask, c.leaves != 1 ? 0xFu : 0u) << c.name;
    }
    // Against a previous map split the same way: unchanged, no side to refine.
    BoxCopy(&chunk->boxB, &chunk->boxA);
    uint32_t mask = 0;
    EXPECT_FALSE(ChunkSelectBoxes(chunk, camera, &mask));
    EXPECT_EQ(mask, 0u);
    // A coarser selection than before reports the sides the old splits touched.
    for (unsigned box = 0; box < LOD_BOX_SPLITTABLE; ++box)
        chunk->m_errorField[box] = 0;
    EXPECT_TRUE(ChunkSelectBoxes(chunk, camera, &mask));
    EXPECT_EQ(chunk->boxA.count, 1u);
    EXPECT_EQ(mask, 0xFu);
}

}  // namespace
