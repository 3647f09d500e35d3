#include "Engine/Map/Shore/Shore.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapVis.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMapFile.h"

#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

namespace {

// Two wave textures that are not on disk: their size falls back to 128 x 128.
const char16_t DEPENDENCIES[] = u"Waves.tga\0Foam.tga\0";
// 12 x 12 chunks, min corner at the origin.
const TerrainRect BIG = {0, 0, 12 * 3072, 12 * 3072};

Shore* Load(const std::string& chunk, const TerrainRect& rect = BIG) {
    return ShrLoad(rect, (uint32_t)chunk.size(), chunk.data(), DEPENDENCIES);
}

TestMapShoreChain Chain(std::vector<std::pair<float, float>> points, uint32_t flags = 0, float frequency = 0.5f) {
    return TestMapShoreChain{flags, -20, 0.8f, frequency, std::move(points), 0};
}

TEST(ShoreLoad, ReadsChainsAndRefusesBrokenChunks) {
    Shore* shore = Load(TestMapShore({Chain({{10, 20}, {300, -40}, {200, 90}}, 1), Chain({{5, 5}, {6, 6}})}));
    ASSERT_TRUE(shore);
    ASSERT_EQ(shore->chains.Count(), 2u);
    const ShrChain& c = *shore->chains[0];
    EXPECT_EQ(c.loop, 1u);
    EXPECT_EQ(c.GetPointCount(), 3u);
    EXPECT_EQ(c.bounds[0], 10);
    EXPECT_EQ(c.bounds[1], -40);
    EXPECT_EQ(c.bounds[2], 300);
    EXPECT_EQ(c.bounds[3], 90);
    EXPECT_EQ(std::u16string(c.m_texture.Ptr()), u"Waves.tga");
    ShrDestroy(shore);
    ShrDestroy(nullptr);

    TestMapShoreChain opaque = Chain({{0, 0}, {1, 1}});
    opaque.opacity = 1.5f;
    TestMapShoreChain nan = Chain({{0, 0}, {1, 1}});
    nan.opacity = NAN;
    TestMapShoreChain nanHeight = Chain({{0, 0}, {1, 1}});
    nanHeight.height = NAN;
    TestMapShoreChain infiniteWaves = Chain({{0, 0}, {1, 1}});
    infiniteWaves.frequency = INFINITY;
    TestMapShoreChain farTexture = Chain({{0, 0}, {1, 1}});
    farTexture.texture = 2;  // the list holds 2 names
    std::string good = TestMapShore({Chain({{0, 0}, {1, 1}})});
    struct Case {
        const char* what;
        std::string chunk;
    } cases[] = {
        {"opacity 1.5", TestMapShore({opaque})},
        {"opacity NaN", TestMapShore({nan})},
        {"height NaN", TestMapShore({nanHeight})},
        {"an infinite frequency", TestMapShore({infiniteWaves})},
        {"a point at infinity", TestMapShore({Chain({{0, 0}, {INFINITY, 1}})})},
        {"version 2", TestMapShore({Chain({{0, 0}, {1, 1}})}, 2)},
        {"one point", TestMapShore({Chain({{0, 0}})})},
        {"no points", TestMapShore({Chain({})})},
        {"a texture past the dependencies", TestMapShore({farTexture})},
        {"a bad magic", "SHOR" + good.substr(4)},
        {"no end tag", good.substr(0, good.size() - 5)},
        {"cut in a point", good.substr(0, 30)},
        {"more chains than written", TestMapShore({Chain({{0, 0}, {1, 1}})}).replace(8, 1, "\x05")},
        {"a point count past the data", TestMapShore({Chain({{0, 0}, {1, 1}})}).replace(28, 1, "\xff")},
    };
    for (const Case& k : cases) {
        TestLogLines log;
        EXPECT_FALSE(Load(k.chunk)) << k.what;
        EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{"Shore: Failed to import data."}) << k.what;
    }
    // A texture index needs a list.
    EXPECT_FALSE(ShrLoad(BIG, (uint32_t)good.size(), good.data(), nullptr));
    // No data: a shore without chains.
    Shore* empty = ShrLoad(BIG, 0, nullptr, nullptr);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->chains.Count(), 0u);
    ShrDestroy(empty);
}

MapObject* LoadMap(const std::string& shore) {
    std::vector<TestMapChunk> chunks = TestMapSmallest(TEST_MAP_BLOATED);
    chunks.push_back({MAP_COMPONENT_SHORE, TEST_MAP_DEPENDENCIES, TEST_MAP_BLOATED,
                      TestMapDependencies(std::u16string(u"Waves.tga\0", 10))});
    chunks.push_back({MAP_COMPONENT_SHORE, TEST_MAP_DATA, TEST_MAP_BLOATED, shore});
    std::string file = TestMapFileMake(3, chunks);
    MsProgress progress(nullptr, nullptr);
    return MapDataLoad(MAP_TYPE_CLIENT, u"Test.map", 0, (uint32_t)file.size(), file.data(), &progress);
}

TEST(ShoreLoad, AMapReadsItsShoreChunkWithTheChunksTextureNames) {
    MapObject* map = LoadMap(TestMapShore({Chain({{0, 0}, {100, 50}}), Chain({{10, 10}, {20, 20}, {5, 30}}, 1)}));
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->shore);
    ASSERT_EQ(map->shore->chains.Count(), 2u);
    EXPECT_EQ(std::u16string(map->shore->chains[1]->m_texture.Ptr()), u"Waves.tga");
    EXPECT_EQ(map->shore->map.chunkBounds[0], 2);
    MapDataDestroy(map);
    TestLogLines log;
    TestMapShoreChain far = Chain({{0, 0}, {1, 1}});
    far.texture = 1;
    EXPECT_FALSE(LoadMap(TestMapShore({far})));
    std::vector<std::string> errors = log.ReadErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "Map 'Test.map' corrupt chunk 'Shore Bloated Data'");
}

ShrChain MakeChain(std::vector<Vec2> points, bool loop, float opacity = 1, float height = -20) {
    ShrChain c;
    c.frequency = 0;
    c.height = height;
    c.loop = loop;
    c.opacity = opacity;
    c.textureSize[0] = c.textureSize[1] = 0;
    for (const Vec2& p : points)
        c.points.Add(p);
    return c;
}

const TerrainRect CELL = {0, 0, 3072, 3072};

TEST(ShoreStrip, AnOpenChainOfTwoPointsIsOneQuadFadingAtBothEnds) {
    ShrChain c = MakeChain({{100, 100}, {400, 100}}, false, 0.5f, -20);
    TArray<ShrVertex> v;
    TArray<uint16_t> idx;
    ShrBuildStrip(c, 128, 112, CELL, &v, &idx);
    ASSERT_EQ(v.Count(), 4u);
    ASSERT_EQ(idx.Count(), 6u);
    const uint16_t expected[6] = {0, 3, 1, 0, 2, 3};
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(idx[i], expected[i]);
    // Shore-line vertices: at the points, z = h - 1, alpha 0 at an open chain's ends.
    EXPECT_EQ(v[1].position.x, 100);
    EXPECT_EQ(v[1].position.z, -21);
    EXPECT_EQ(v[1].color, 0x00FFFFFFu);
    EXPECT_EQ(v[3].color, 0x00FFFFFFu);
    // Outer vertices: 96 units (a 112-texel texture) along the left normal, z = (h - 1) / 2.
    EXPECT_EQ(v[0].color, 0x00FFFFFFu);
    EXPECT_NEAR(v[0].position.y, 196, 1e-3);
    EXPECT_EQ(v[0].position.z, -10.5f);
    EXPECT_EQ(v[0].v, 1);
    EXPECT_EQ(v[1].v, 0);
    // u: 300 units on a 128-texel texture.
    EXPECT_EQ(v[0].u, 0);
    EXPECT_NEAR(v[3].u, 300 * 112.0f / (96 * 128), 1e-5);
}

TEST(ShoreStrip, InnerPointsCarryTheOpacityAndRunsCloseOnTheFirstPointOutside) {
    // Leaves the cell at point 2 and comes back at point 4.
    ShrChain c = MakeChain({{100, 100}, {500, 100}, {4000, 100}, {4100, 300}, {600, 300}, {300, 300}}, false, 0.8f);
    TArray<ShrVertex> v;
    TArray<uint16_t> idx;
    ShrBuildStrip(c, 128, 128, CELL, &v, &idx);
    // Run 1: points 0, 1 and the closing 2; run 2: points 4 and the closing 5.
    ASSERT_EQ(v.Count(), 10u);
    EXPECT_EQ(idx.Count(), 18u);
    EXPECT_EQ(v[5].position.x, 4000);
    EXPECT_EQ(v[3].color >> 24, 204u);  // floor(255 * 0.8)
    EXPECT_EQ(v[7].position.x, 600);
    EXPECT_EQ(v[9].position.x, 300);
    EXPECT_EQ(v[9].color >> 24, 0u);  // the open chain's last point

    // A loop wraps to its first point, which keeps the opacity.
    ShrChain loop = MakeChain({{100, 100}, {500, 100}, {500, 500}}, true, 1);
    ShrBuildStrip(loop, 128, 128, CELL, &v, &idx);
    ASSERT_EQ(v.Count(), 8u);
    EXPECT_EQ(idx.Count(), 18u);
    EXPECT_EQ(v[7].position.x, 100);
    EXPECT_EQ(v[7].color >> 24, 255u);
    EXPECT_EQ(v[1].color >> 24, 255u);
    // A chain wholly outside: nothing.
    ShrChain away = MakeChain({{5000, 100}, {5100, 100}}, false);
    ShrBuildStrip(away, 128, 128, CELL, &v, &idx);
    EXPECT_EQ(v.Count(), 0u);
}

Vec2 Normalised(Vec2 v) {
    float l = sqrtf(v.x * v.x + v.y * v.y);
    return {v.x / l, v.y / l};
}

// The sum of the left perpendiculars of the segments from..to (wrapping), normalised.
Vec2 Expected(const std::vector<Vec2>& p, int from, int to) {
    int n = (int)p.size();
    Vec2 sum = {0, 0};
    for (int k = from; k <= to; ++k) {
        const Vec2 &a = p[(k % n + n) % n], &b = p[((k + 1) % n + n) % n];
        sum.x -= b.y - a.y;
        sum.y += b.x - a.x;
    }
    return Normalised(sum);
}

TEST(ShoreStrip, NormalsUseTwoSegmentsOnSmallLoopsAndFourOtherwise) {
    struct Case {
        std::vector<Vec2> points;
        bool loop;
        unsigned index;
        int from, to;
    } cases[] = {
        {{{0, 0}, {100, 10}, {180, 120}, {60, 200}, {-40, 90}}, true, 0, -1, 0},
        {{{0, 0}, {100, 10}, {180, 120}, {60, 200}, {-40, 90}}, true, 3, 2, 3},
        {{{0, 0}, {100, 0}, {200, 50}, {250, 150}, {200, 250}, {100, 300}, {0, 250}, {-50, 120}}, true, 0, -2, 1},
        {{{0, 0}, {100, 0}, {200, 50}, {250, 150}, {200, 250}, {100, 300}, {0, 250}, {-50, 120}}, true, 7, 5, 8},
        // Open chains skip the segments they lack.
        {{{0, 0}, {100, 0}, {200, 50}, {250, 150}}, false, 0, 0, 1},
        {{{0, 0}, {100, 0}, {200, 50}, {250, 150}}, false, 3, 1, 2},
    };
    for (const Case& c : cases) {
        ShrChain chain = MakeChain(c.points, c.loop);
        Vec2 n = ShrPointNormal(chain, c.index), e = Expected(c.points, c.from, c.to);
        EXPECT_NEAR(n.x, e.x, 1e-5) << c.points.size() << " " << c.index;
        EXPECT_NEAR(n.y, e.y, 1e-5) << c.points.size() << " " << c.index;
    }
    ShrChain open = MakeChain({{0, 0}, {1, 0}}, false);
    EXPECT_DEATH(ShrPointNormal(open, 2), "loop \\|\\| index < pointCount");
}

TEST(ShoreWaves, PhasesFollowTheirTwoCurves) {
    struct Case {
        float t, alpha, s;
    } cases[] = {
        {0, 0.5f, 0},
        {0.25f, 0.4f * powf(0.5f, 8) + 0.5f, sinf(3.14159265f / 4)},
        {0.5f, 0.9f, 1},
        {0.75f, 0.9f * cosf(3.14159265f / 4), cosf(3.14159265f / 8)},
    };
    for (const Case& c : cases) {
        float alpha, s;
        ShrWavePhase(c.t, &alpha, &s);
        EXPECT_NEAR(alpha, c.alpha, 1e-6) << c.t;
        EXPECT_NEAR(s, c.s, 1e-6) << c.t;
    }
}

TEST(ShoreLight, LitColourIsTheSunWeightedBlend) {
    Shore* shore = ShrCreate(BIG);
    EXPECT_EQ(shore->map.litColor[0], 0xFF);
    // A = (B 200, G 100, R 0) at 0.5, B = (B 20, G 40, R 255) at 1, sun z -0.5.
    ShrSetLight(shore, Vec3{0, 0.8f, -0.5f}, 0x0064C8, 0.5f, 0xFF2814, 1.0f);
    auto expected = [](float a, float b) {
        float v = floorf(255 * (a * -0.5f + b));
        return v < 0 ? 0 : v > 255 ? 255 : (int)v;
    };
    EXPECT_EQ(shore->map.litColor[0], expected(200 * 0.5f / 255, 20.0f / 255));
    EXPECT_EQ(shore->map.litColor[1], expected(100 * 0.5f / 255, 40.0f / 255));
    EXPECT_EQ(shore->map.litColor[2], 255);
    // Below zero is 0.
    ShrSetLight(shore, Vec3{0, 0, 1}, 0, 1, 0, 1);
    ShrSetLight(shore, Vec3{0, 0, -1}, 0xFFFFFF, 1, 0, 1);
    EXPECT_EQ(shore->map.litColor[0], 0);
    ShrDestroy(shore);
}

class ShoreCells : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        TestGrDeviceFixture::SetUp();
        MapVisReset();
        SeeNothing();
    }
    // The seen bits are program-wide: earlier tests leave theirs.
    static void SeeNothing() {
        const uint32_t* end;
        uint32_t* level = const_cast<uint32_t*>(MapVisGetLevel(0, 4, &end));
        for (uint32_t* w = level; w < end; ++w)
            *w = 0;
    }
    void TearDown() override {
        ShrDestroy(shore);
        TestGrDeviceFixture::TearDown();
    }
    // One short open chain in the middle of every chunk.
    void LoadEveryChunk(float frequency) {
        std::vector<TestMapShoreChain> chains;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                chains.push_back(Chain({{x * 3072.0f + 1000, y * 3072.0f + 1000},
                                        {x * 3072.0f + 1500, y * 3072.0f + 1100},
                                        {x * 3072.0f + 2000, y * 3072.0f + 1000}},
                                       0, frequency));
        TestLogLines log;
        shore = Load(TestMapShore(chains));
        ASSERT_TRUE(shore);
    }
    static Vec3 InChunk(int x, int y) { return {x * 3072.0f + 1536, y * 3072.0f + 1536, -300}; }
    static const GrMatrix& TextureTransform(HandleRec* model, unsigned k) {
        unsigned count;
        const GrMatrix* m;
        IGrModelGetTextureTransforms(IGrModelGet(model), &count, &m);
        EXPECT_LT(k, count);
        return m[k];
    }
    static uint32_t Color(HandleRec* model, unsigned k) { return IGrModelGet(model)->m_submodel[k].m_color; }

    Shore* shore = nullptr;
};

TEST_F(ShoreCells, StillWavesShowBothCopiesAtHalfPhase) {
    LoadEveryChunk(0);
    TestLogLines log;
    ShrUpdate(shore, 0.25f, 40, InChunk(5, 5));
    // Missing texture files: logged, 128 x 128.
    std::vector<std::string> errors = log.ReadErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], "Could not get texture dimensions for shore texture.\n");
    ShrWaveSet* cell = ShrGetCell(shore, 5, 5);
    ASSERT_TRUE(cell && cell->front && cell->back);
    EXPECT_EQ(cell->count, 1u);
    EXPECT_EQ(cell->periods[0], 0);
    ShrUpdate(shore, 0.4f, 40, InChunk(5, 5));
    // Phase 0.5: s = 1, alpha 0.9.
    EXPECT_NEAR(TextureTransform(cell->front, 0).m[1][3], 0.0625f, 1e-6);
    EXPECT_NEAR(TextureTransform(cell->back, 0).m[1][3], 0.0625f, 1e-6);
    EXPECT_NEAR(TextureTransform(cell->front, 0).m[0][3], 0, 1e-6);
    EXPECT_NEAR(TextureTransform(cell->back, 0).m[0][3], -0.65f, 1e-6);
    EXPECT_EQ(Color(cell->front, 0), 0xE5FFFFFFu);  // floor(255 * 0.9) = 229
    EXPECT_EQ(Color(cell->back, 0), 0xE5FFFFFFu);
}

TEST_F(ShoreCells, MovingWavesAreHalfAPeriodApartInTheLitColour) {
    LoadEveryChunk(0.5f);  // a period of 2 s
    ShrSetLight(shore, Vec3{0, 0, -1}, 0, 0, 0x204080, 1);
    ShrUpdate(shore, 0.5f, 40, InChunk(5, 5));
    ShrWaveSet* cell = ShrGetCell(shore, 5, 5);
    ASSERT_TRUE(cell);
    // Time 0.5: front phase 0.25, back 0.75.
    float alpha, s;
    ShrWavePhase(0.25f, &alpha, &s);
    EXPECT_NEAR(TextureTransform(cell->front, 0).m[1][3], 1.0625f * s - 1, 1e-5);
    EXPECT_EQ(Color(cell->front, 0), (uint32_t)floorf(255 * alpha) << 24 | 0x204080);
    ShrWavePhase(0.75f, &alpha, &s);
    EXPECT_NEAR(TextureTransform(cell->back, 0).m[1][3], 1.0625f * s - 1, 1e-5);
    EXPECT_EQ(Color(cell->back, 0), (uint32_t)floorf(255 * alpha) << 24 | 0x204080);
}

TEST_F(ShoreCells, MovingOneChunkEastRebuildsOneColumn) {
    LoadEveryChunk(0.5f);
    ShrUpdate(shore, 0.1f, 0, InChunk(5, 5));
    const int* w = shore->map.window;
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 0);
    EXPECT_EQ(w[2], 10);
    EXPECT_EQ(w[3], 10);
    HandleRec* before[12][12] = {};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            ShrWaveSet* cell = ShrGetCell(shore, x, y);
            ASSERT_TRUE(cell && cell->front) << x << "," << y;
            before[y][x] = cell->front;
        }
    // Within the chunk nothing is rebuilt.
    ShrUpdate(shore, 0.1f, 0, Vec3{5 * 3072.0f + 100, 5 * 3072.0f + 3000, -300});
    EXPECT_EQ(ShrGetCell(shore, 0, 0)->front, before[0][0]);

    ShrUpdate(shore, 0.1f, 0, InChunk(6, 5));
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(w[2], 11);
    for (int y = 0; y < 10; ++y) {
        EXPECT_FALSE(ShrGetCell(shore, 0, y));
        for (int x = 1; x < 10; ++x)
            EXPECT_EQ(ShrGetCell(shore, x, y)->front, before[y][x]) << x << "," << y;
        ASSERT_TRUE(ShrGetCell(shore, 10, y) && ShrGetCell(shore, 10, y)->front);
    }
    // At the map's edge the window is clipped; far away it is replaced whole.
    ShrUpdate(shore, 0.1f, 0, InChunk(11, 11));
    EXPECT_EQ(w[0], 6);
    EXPECT_EQ(w[2], 12);
    EXPECT_EQ(w[3], 12);
    ShrUpdate(shore, 0.1f, 0, Vec3{-5000, -5000, 0});  // clamped to the corner
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[2], 5);
    ASSERT_TRUE(ShrGetCell(shore, 4, 4));
}

TEST_F(ShoreCells, RenderWalksTheSeenChunksFromTheTopRowDown) {
    LoadEveryChunk(0.5f);
    ShrUpdate(shore, 0.1f, 0, InChunk(5, 5));
    TArray<HandleRec*> models;
    // Nothing seen yet.
    EXPECT_EQ(ShrRender(shore, &models), 0u);
    MapVisSetAllVisible();
    EXPECT_EQ(ShrRender(shore, &models), 200u);
    ASSERT_EQ(models.Count(), 200u);
    EXPECT_EQ(models[0], ShrGetCell(shore, 0, 9)->front);
    EXPECT_EQ(models[1], ShrGetCell(shore, 0, 9)->back);
    EXPECT_EQ(models[2], ShrGetCell(shore, 1, 9)->front);
    EXPECT_EQ(models[199], ShrGetCell(shore, 9, 0)->back);

    // One bit: chunk (7, 3), the eye in chunk (5, 5) of a 12-chunk map counted from max y at
    // row 6. Bit 7 - 5 + 12 of row (12 - 1 - 3) - 6 + 12.
    SeeNothing();
    const_cast<uint32_t*>(MapVisGetLevel(0, 4, nullptr))[14] = 1u << 14;
    models.Trim(0);
    ASSERT_EQ(ShrRender(shore, &models), 2u);
    EXPECT_EQ(models[0], ShrGetCell(shore, 7, 3)->front);
}

}  // namespace
