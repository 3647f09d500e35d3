#include "Engine/Map/Terrain/Terrain.h"

#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

namespace {

struct TerrainPtr {
    Terrain* t;
    explicit TerrainPtr(Terrain* terrain) : t(terrain) {}
    ~TerrainPtr() { TerrainDestroy(t); }
    Terrain* operator->() const { return t; }
};

TEST(Terrain, EmptyTerrainSidesFromTheMapRectangle) {
    struct Case {
        float width, height;
        uint32_t dimsX, dimsY;
        size_t errors;
    } cases[] = {
        {0, 0, 64, 64, 0},
        {3100, 3200, 32, 64, 0},
        {100, 3072, 32, 32, 0},
        {-500, 6144, 64, 64, 1},  // inverted: as if empty
        {4096 * 96.0f + 4000, 0, 4096, 64, 1},
        {1e30f, 100, 4096, 32, 1},
    };
    for (const Case& c : cases) {
        TestLogLines log;
        TerrainPtr t(TerrainCreateEmpty({1000, 2000, 1000 + c.width, 2000 + c.height}, 0));
        EXPECT_EQ(t->dims[0], c.dimsX) << c.width;
        EXPECT_EQ(t->dims[1], c.dimsY) << c.height;
        EXPECT_EQ(t->chunkDims[0], c.dimsX / 32);
        EXPECT_EQ(log.ReadErrors().size(), c.errors) << c.width;
        // The map's west and north edges are kept.
        EXPECT_EQ(t->bounds.x0, 1000);
        EXPECT_EQ(t->bounds.y1, 2000 + c.height);
        EXPECT_EQ(t->bounds.x1, 1000 + 96.0f * c.dimsX);
        EXPECT_EQ(t->bounds.y0, 2000 + c.height - 96.0f * c.dimsY);
    }
}

TEST(Terrain, AnEmptyTerrainsSamplesBorderAndRanges) {
    TerrainPtr t(TerrainCreateEmpty({0, 0, 6144, 3072}, 0x20));
    EXPECT_EQ(t->type, TERRAIN_TYPE_CLIENT);
    EXPECT_EQ(t->texMgr.m_materialVariant, 1u);
    TerrainMapMgr& mgr = t->mapMgr;
    for (uint32_t y = 0; y <= t->dims[1]; ++y)
        for (uint32_t x = 0; x <= t->dims[0]; ++x) {
            bool border = x == t->dims[0] || y == t->dims[1];
            ASSERT_EQ(SampleGridAt(mgr.heights, x, y), border ? 0.0f : -100.0f) << x << "," << y;
            ASSERT_EQ(SampleGridAt(mgr.intensity, x, y), border ? 0 : 255);
            ASSERT_EQ(SampleGridAt(mgr.tileIds, x, y), 0);
        }
    for (unsigned i = 0; i < mgr.chunkRanges.Count(); ++i) {
        EXPECT_EQ(mgr.chunkRanges[i].minHeight, 0);
        EXPECT_EQ(mgr.chunkRanges[i].maxHeight, 0);
    }
    EXPECT_EQ(mgr.GetTileCount(), 1u);
    EXPECT_EQ(TerrainGetTileType(t.t, t->dims[0], 5), 0);
    ASSERT_EQ(t->texMgr.tiles.Count(), 1u);
    EXPECT_TRUE(t->texMgr.tiles[0].solidWhite);
    // Every chunk shares the one clear mask.
    uint8_t mask[9248];
    memset(mask, 0xEE, sizeof(mask));
    ASSERT_TRUE(TerrainDecodeChunkShadow(&mgr, 1, 0, mask));
    for (uint8_t b : mask)
        ASSERT_EQ(b, 0);
    EXPECT_EQ(mgr.m_shadowData[0].bytes, 544u);
    EXPECT_EQ(mgr.m_shadowData[0].runs, mgr.m_shadowData[1].runs);
}

// Every vertex of the grid, the border included, has storage of its own.
TEST(Terrain, TheIteratorWalksTheRectangleRowByRow) {
    TerrainPtr t(TerrainCreateEmpty({0, 0, 96 * 64, 96 * 96}, 0));
    for (uint32_t y = 0; y <= t->dims[1]; ++y)
        for (uint32_t x = 0; x <= t->dims[0]; ++x)
            SampleGridAt(t->mapMgr.heights, x, y) = (float)(x * 1000 + y);
    TerrainVertexRect rects[] = {{0, 0, 65, 97}, {30, 31, 35, 34}, {63, 95, 65, 97}, {5, 5, 5, 9}, {64, 0, 65, 97}};
    for (const TerrainVertexRect& rect : rects) {
        TerrainIter iter;
        TerrainIterInit(&iter, t.t, rect);
        uint32_t count = 0;
        for (uint32_t y = rect.y0; y < rect.y1; ++y)
            for (uint32_t x = rect.x0; x < rect.x1; ++x) {
                ASSERT_FALSE(iter.done);
                ASSERT_EQ(*iter.iter.cur, (float)(x * 1000 + y)) << x << "," << y;
                TerrainIterNext(&iter);
                ++count;
            }
        EXPECT_TRUE(iter.done);
        EXPECT_FALSE(TerrainIterNext(&iter));
        EXPECT_EQ(count, (rect.x1 - rect.x0) * (rect.y1 - rect.y0));
    }
    TerrainTileIter tiles;
    SampleGridAt(t->mapMgr.tileIds, 64, 96) = 9;
    TerrainTileIterInit(&tiles, t.t, {64, 96, 65, 97});
    EXPECT_EQ(*tiles.iter.cur, 9);
}

TEST(TerrainDeath, TheIteratorRejectsRectanglesPastTheVertexGrid) {
    TerrainPtr t(TerrainCreateEmpty({0, 0, 0, 0}, 0));
    TerrainIter iter;
    EXPECT_DEATH(TerrainIterInit(&iter, t.t, {0, 0, 66, 10}), "rect.x1 <= terrain->dims\\[0\\] \\+ 1");
    EXPECT_DEATH(TerrainIterInit(&iter, t.t, {0, 0, 10, 66}), "rect.y1 <= terrain->dims\\[1\\] \\+ 1");
    EXPECT_DEATH(TerrainIterInit(&iter, t.t, {5, 0, 4, 10}), "rect.x0 <= rect.x1");
    TerrainTileIter tiles;
    EXPECT_DEATH(TerrainTileIterInit(&tiles, t.t, {0, 0, 66, 66}), "rect.x1");
}

TEST(Terrain, ChunkBoundsAndCopiedHeights) {
    TerrainPtr t(TerrainCreateEmpty({-3072, -6144, 3072, 6144}, 0));
    t->mapMgr.chunkRanges[1 + 2 * 2] = {-5, 7};
    float box[6];
    TerrainGetChunkBounds(t.t, 1, 2, box);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[2], 3072);
    EXPECT_EQ(box[3], 6144 - 2 * 3072);
    EXPECT_EQ(box[1], 6144 - 3 * 3072);
    EXPECT_EQ(box[4], -5);
    EXPECT_EQ(box[5], 7);
    SampleGridAt(t->mapMgr.heights, 40, 70) = 12;
    uint32_t dims[2];
    TArray<float> heights;
    TerrainCopyHeights(t.t, dims, &heights);
    EXPECT_EQ(dims[0], 64u);
    EXPECT_EQ(dims[1], 128u);
    ASSERT_EQ(heights.Count(), 64u * 128u);
    EXPECT_EQ(heights[70 * 64 + 40], 12);
    EXPECT_EQ(heights[0], -100);
}

TEST(Terrain, PreferencesStartAtZeroAndKeepTheirLimits) {
    EXPECT_EQ(TerrainGetPref(MAP_PREF_REFLECTIONS), 0);
    EXPECT_EQ(TerrainGetPref(MAP_PREF_TEX_QUALITY), 0);
    TerrainSetPref(MAP_PREF_TEX_QUALITY, 4);
    TerrainSetPref(MAP_PREF_REFLECTIONS, 3);
    EXPECT_EQ(TerrainGetPref(MAP_PREF_TEX_QUALITY), 4);
    EXPECT_EQ(TerrainGetPref(MAP_PREF_REFLECTIONS), 3);
    {
        TerrainPtr t(TerrainCreateEmpty({0, 0, 0, 0}, 0));
        EXPECT_EQ(t->texMgr.m_texQuality, 4u);
    }
    TerrainSetPref(MAP_PREF_TEX_QUALITY, 0);
    TerrainSetPref(MAP_PREF_REFLECTIONS, 0);
    TerrainSetDetailLevel(0);
    EXPECT_EQ(TerrainGetDetailLevel(), 1u);
    TerrainSetDetailLevel(2);
    EXPECT_EQ(TerrainGetDetailLevel(), 2u);
    TerrainSetDetailLevel(1);
}

TEST(TerrainDeath, PreferencesOutsideTheirLimitsStop) {
    EXPECT_DEATH(TerrainSetPref(MAP_PREF_REFLECTIONS, 4), "s_prefs.reflections < MAP_PREF_REFLECTIONS_TERM");
    EXPECT_DEATH(TerrainSetPref(MAP_PREF_TEX_QUALITY, 5), "s_prefs.texQuality < MAP_PREF_TEX_QUALITY_TERM");
    EXPECT_DEATH(TerrainGetPref(3), "Invalid pref");
}

TEST(Terrain, ScratchStacksAreTakenAndGivenBack) {
    uint8_t* a = TerrainStackAlloc(0);
    uint8_t* d = TerrainStackAlloc(3);
    EXPECT_NE(a, d);
    EXPECT_EQ(TerrainStackGet(3), d);
    a[TERRAIN_STACK_BYTES - 1] = 1;
    TerrainStackFree(0);
    TerrainStackFree(3);
    EXPECT_EQ(TerrainStackAlloc(0), a);
    TerrainStackFree(0);
}

TEST(TerrainDeath, ScratchStacksStopWhenMisused) {
    EXPECT_DEATH(TerrainStackAlloc(4), "index < TERRAIN_STACKS");
    EXPECT_DEATH(TerrainStackGet(1), "s_stack\\[index\\]");
    EXPECT_DEATH(
        {
            TerrainStackAlloc(2);
            TerrainStackAlloc(2);
        },
        "!s_stack\\[index\\]");
}

}  // namespace
