#include "Engine/Map/Terrain/TerrainChunkGeometry.h"

#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainLodTables.h"
#include "Engine/Map/Terrain/TerrainTileAtlas.h"
#include "Tests/Support/TestTerrainLod.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <vector>

namespace {

struct TerrainPtr {
    Terrain* t;
    explicit TerrainPtr(Terrain* terrain) : t(terrain) {}
    ~TerrainPtr() { TerrainDestroy(t); }
    Terrain* get() const { return t; }
    Terrain* operator->() const { return t; }
};

float& H(Terrain* t, uint32_t x, uint32_t y) {
    return SampleGridAt(t->mapMgr.heights, x, y);
}

// The error written out plainly, in double precision.
double ReferenceError(Terrain* t, uint32_t x0, uint32_t y0, uint32_t c) {
    double s = 96.0 * c;
    double tl = H(t, x0, y0), tr = H(t, x0 + c, y0), bl = H(t, x0, y0 + c), br = H(t, x0 + c, y0 + c);
    auto distance = [](double px, double py, double pz, const double a[3], const double b[3], const double d[3]) {
        double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
        double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        double len = sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        return ((px - a[0]) * n[0] + (py - a[1]) * n[1] + (pz - a[2]) * n[2]) / len;
    };
    const double TL[3] = {0, 0, tl}, TR[3] = {s, 0, tr}, BL[3] = {0, -s, bl}, BR[3] = {s, -s, br};
    double sum = 0;
    for (uint32_t j = 0; j <= c; ++j)
        for (uint32_t i = 0; i <= c; ++i) {
            double px = s * i / c, py = -s * j / c, pz = H(t, x0 + i, y0 + j);
            double d = i + j <= c ? distance(px, py, pz, TL, TR, BL) : distance(px, py, pz, TR, BR, BL);
            sum += d * d;
        }
    return std::min(255.0, 4 * sqrt(sum) / ((c + 1.0) * (c + 1.0)));
}

TEST(TerrainChunkGeometry, BoxErrorsAgainstThePlainFormula) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_FLAT, 2, 2));
    struct Case {
        const char* name;
        float (*height)(uint32_t x, uint32_t y);
    } cases[] = {
        {"flat", [](uint32_t, uint32_t) { return -100.0f; }},
        {"plane", [](uint32_t x, uint32_t y) { return 7.0f * x - 4.0f * y; }},
        {"bump", [](uint32_t x, uint32_t y) { return x == 9 && y == 7 ? -900.0f : 0.0f; }},
        {"fold", [](uint32_t x, uint32_t y) { return x + y > 20 ? 40.0f * (x + y - 20) : 0.0f; }},
        {"wall", [](uint32_t x, uint32_t) { return x > 40 ? -20000.0f : 0.0f; }},
        // The largest heights a file may hold: the sums overflow, the error is the largest.
        {"extremes", [](uint32_t x, uint32_t y) { return (x + y) % 2 ? 3e38f : -3e38f; }},
    };
    for (const Case& c : cases) {
        for (uint32_t y = 0; y <= 64; ++y)
            for (uint32_t x = 0; x <= 64; ++x)
                H(t.get(), x, y) = c.height(x, y);
        for (uint32_t size : {2u, 4u, 8u, 16u, 32u})
            for (uint32_t origin : {0u, 8u, 16u, 32u}) {
                const uint32_t at[2] = {origin, origin / 2};
                double expect = ReferenceError(t.get(), at[0], at[1], size);
                uint8_t error = BoxError(t.get(), at, size, 96.0f * size);
                EXPECT_NEAR(error, expect, 1.0 + expect * 0.01) << c.name << " size " << size << " at " << origin;
                if (expect == 0) {
                    EXPECT_EQ(error, 0) << c.name;
                }
            }
    }
}

TEST(TerrainChunkGeometry, AFlatChunksErrorsAndPeaks) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_FLAT, 2, 2));
    TestLodDriver driver(t.get());  // builds the errors and peaks of every chunk
    const LodTables& tables = LodTablesGet();
    TerrainChunk* chunk = driver.Chunk(1, 1);
    const uint16_t* peaks = (const uint16_t*)chunk->m_peakField;
    for (unsigned box = 0; box < LOD_BOX_SPLITTABLE; ++box) {
        ASSERT_EQ(chunk->m_errorField[box], 0) << box;
        // The first vertex in scan order: the box's north-west corner.
        LodPoint o = tables.boxOrigin[box];
        ASSERT_EQ(peaks[box], tables.vertexId[o.y * 33 + o.x]) << box;
    }
    EXPECT_EQ(chunk->heightExtremes[0], -100);
    EXPECT_EQ(chunk->heightExtremes[1], -100);
}

TEST(TerrainChunkGeometry, PeaksKeepTheSmallestHeightOfEachBox) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_NOISE, 2, 2, 7));
    H(t.get(), 32 + 20, 32 + 5) = -5000;  // the highest ground of chunk (1, 1)
    H(t.get(), 32 + 3, 32 + 30) = 900;    // and its lowest
    TestLodDriver driver(t.get());
    const LodTables& tables = LodTablesGet();
    TerrainChunk* chunk = driver.Chunk(1, 1);
    const uint16_t* peaks = (const uint16_t*)chunk->m_peakField;
    for (unsigned box = 0; box < LOD_BOX_SPLITTABLE; ++box) {
        LodPoint o = tables.boxOrigin[box];
        int32_t s = (int32_t)tables.boxSize[box];
        float best = INFINITY;
        for (int32_t j = 0; j <= s; ++j)
            for (int32_t i = 0; i <= s; ++i)
                best = std::min(best, H(t.get(), 32 + o.x + i, 32 + o.y + j));
        LodPoint p = tables.vertexPos[peaks[box]];
        ASSERT_EQ(H(t.get(), 32 + p.x, 32 + p.y), best) << box;
        ASSERT_TRUE(p.x >= o.x && p.x <= o.x + s && p.y >= o.y && p.y <= o.y + s) << box;
    }
    EXPECT_EQ(tables.vertexPos[peaks[0]].x, 20);
    EXPECT_EQ(tables.vertexPos[peaks[0]].y, 5);
    EXPECT_EQ(chunk->heightExtremes[0], 900);
    EXPECT_EQ(chunk->heightExtremes[1], -5000);
}

TEST(TerrainChunkGeometry, NormalsUseTheVertexItselfPastTheGrid) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_RAMP, 2, 1));  // -10 x - 3 y inside the grid
    for (uint32_t y = 0; y <= t->dims[1]; ++y)
        for (uint32_t x = 0; x <= t->dims[0]; ++x)
            H(t.get(), x, y) = -10.0f * x - 3.0f * y;
    struct Case {
        uint32_t x, y;
        float nx, ny;
    } cases[] = {
        {10, 10, -20.0f / 96, 6.0f / 96},  // inside: (hE - hW) / 96, (hN - hS) / 96
        {64, 10, -10.0f / 96, 6.0f / 96},  // east edge: no east neighbour
        {0, 10, -10.0f / 96, 6.0f / 96},   // west edge
        {10, 0, -20.0f / 96, 3.0f / 96},   // north edge
        {64, 32, -10.0f / 96, 3.0f / 96},  // south-east corner
    };
    for (const Case& c : cases) {
        float n[3];
        VertexNormal(t.get(), c.x, c.y, n);
        EXPECT_FLOAT_EQ(n[0], c.nx) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(n[1], c.ny) << c.x << "," << c.y;
        EXPECT_EQ(n[2], -2);
    }
    // The east chunk's last column in its vertices.
    const uint32_t coord[2] = {1, 0};
    ChunkBuildLowVertices(&t->update, t.get(), coord);
    const TerrainLowVertex& v = t->update.scratchVertices[LodTablesGet().vertexId[10 * 33 + 32]];
    EXPECT_FLOAT_EQ(v.normal[0], -10.0f / 96);
}

TEST(TerrainChunkGeometry, PlainGridPositionsAndTextureCoordinates) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_NOISE, 3, 2));
    const LodTables& tables = LodTablesGet();
    const uint32_t coord[2] = {2, 1};
    ChunkBuildLowVertices(&t->update, t.get(), coord);
    const TerrainLowVertex* v = t->update.scratchVertices;
    for (uint32_t j = 0; j <= 32; ++j)
        for (uint32_t i = 0; i <= 32; ++i) {
            const TerrainLowVertex& at = v[tables.vertexId[j * 33 + i]];
            ASSERT_EQ(at.position[0], t->bounds.x0 + 96.0f * (64 + i));
            ASSERT_EQ(at.position[1], t->bounds.y1 - 96.0f * (32 + j));
            ASSERT_EQ(at.position[2], H(t.get(), 64 + i, 32 + j));
        }
    const TerrainLowVertex& first = v[tables.vertexId[0]];
    const TerrainLowVertex& last = v[tables.vertexId[32 * 33 + 32]];
    EXPECT_FLOAT_EQ(first.uv[0], 1.0f / 2048);
    EXPECT_FLOAT_EQ(first.uv[1], 1.0f / 2048);
    EXPECT_FLOAT_EQ(last.uv[0], 2047.0f / 2048);
    EXPECT_FLOAT_EQ(last.uv[1], 2047.0f / 2048);
    EXPECT_FLOAT_EQ(v[tables.vertexId[16]].uv[0], 0.5f);

    // The same chunk again is no work; another chunk replaces the array.
    H(t.get(), 64, 32) = 12345;
    ChunkBuildLowVertices(&t->update, t.get(), coord);
    EXPECT_NE(v[tables.vertexId[0]].position[2], 12345);
    const uint32_t other[2] = {0, 0};
    ChunkBuildLowVertices(&t->update, t.get(), other);
    ChunkBuildLowVertices(&t->update, t.get(), coord);
    EXPECT_EQ(v[tables.vertexId[0]].position[2], 12345);
}

TEST(TerrainChunkGeometry, HighDetailCellsCarryCornersLightAndTheirLayers) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_NOISE, 2, 2));
    const uint32_t coord[2] = {1, 0};
    ChunkBuildHighVertices(&t->update, t.get(), coord);
    TerrainHighVertex* first = t->update.highDetailVertices;
    ASSERT_NE(first, nullptr);
    ChunkBuildHighVertices(&t->update, t.get(), coord);  // replaces the buffer
    const TerrainHighVertex* cells = t->update.highDetailVertices;
    const TileAtlas& atlas = t->texMgr.m_atlas;
    const TerrainMapMgr& mgr = t->mapMgr;
    const uint32_t dx[4] = {0, 1, 0, 1}, dy[4] = {0, 0, 1, 1};
    // The layers follow the cells' corner tiles with the chunk's own variant draws, one a cell.
    RandomPm draws;
    RandomPmInit(&draws, coord[0] << 16 ^ coord[1]);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            uint8_t tiles[4];
            for (unsigned k = 0; k < 4; ++k)
                tiles[k] = SampleGridAt(t->mapMgr.tileIds, 32 + x + dx[k], y + dy[k]);
            uint32_t words[TILE_LAYERS];
            unsigned variant = RandomPmNext(&draws) & 3;
            TerrainCellLayerWords(mgr.tileTypes.Ptr(), mgr.tileTypes.Count(), tiles,
                                  TerrainTexCornerOrder(mgr.tileTypes.Ptr(), mgr.tileTypes.Count(), tiles), variant,
                                  words);
            TerrainHighVertex expect[4];
            TileAtlasLayerCoords(atlas, t->texMgr.tiles.Ptr(), t->texMgr.tiles.Count(), words, expect);
            for (unsigned k = 0; k < 4; ++k) {
                const TerrainHighVertex& v = cells[4 * (y * 32 + x) + k];
                uint32_t sx = 32 + x + dx[k], sy = y + dy[k];
                ASSERT_EQ(v.position[0], t->bounds.x0 + 96.0f * sx);
                ASSERT_EQ(v.position[1], t->bounds.y1 - 96.0f * sy);
                ASSERT_EQ(v.position[2], H(t.get(), sx, sy));
                float n[3];
                VertexNormal(t.get(), sx, sy, n);
                ASSERT_EQ(v.normal[0], n[0]);
                ASSERT_EQ(v.normal[1], n[1]);
                ASSERT_EQ(v.light[0], (x + dx[k]) / 32.0f);
                ASSERT_EQ(v.light[1], (y + dy[k]) / 32.0f);
                for (unsigned layer = 0; layer < TILE_LAYERS; ++layer) {
                    ASSERT_EQ(v.layer[layer][0], expect[k].layer[layer][0]) << x << " " << y << " " << layer;
                    ASSERT_EQ(v.layer[layer][1], expect[k].layer[layer][1]) << x << " " << y << " " << layer;
                }
            }
        }
}

// Neighbouring high-detail chunks meet without cracks or seams: the corners they share get the
// same position, normal and light-map edge from either side.
TEST(TerrainChunkGeometry, BorderVerticesAreEqualFromBothChunks) {
    TerrainPtr t(TestTerrainShaped(TEST_SHAPE_NOISE, 2, 2));
    struct Pair {
        uint32_t a[2], b[2];
        bool eastward;  // a's east edge meets b's west edge, else a's south meets b's north
    } pairs[] = {{{0, 0}, {1, 0}, true}, {{0, 0}, {0, 1}, false}, {{1, 0}, {1, 1}, false}};
    for (const Pair& p : pairs) {
        std::vector<TerrainHighVertex> a(4096), b(4096);
        ChunkBuildHighVertices(&t->update, t.get(), p.a);
        memcpy(a.data(), t->update.highDetailVertices, sizeof(TerrainHighVertex) * 4096);
        ChunkBuildHighVertices(&t->update, t.get(), p.b);
        memcpy(b.data(), t->update.highDetailVertices, sizeof(TerrainHighVertex) * 4096);
        for (uint32_t i = 0; i < 32; ++i) {
            // The shared edge's cell i on each side, and the corners (k on a, m on b) that meet.
            uint32_t cellA = p.eastward ? i * 32 + 31 : 31 * 32 + i, cellB = p.eastward ? i * 32 : i;
            const unsigned ka[2] = {p.eastward ? 1u : 2u, 3u}, kb[2] = {0u, p.eastward ? 2u : 1u};
            for (unsigned e = 0; e < 2; ++e) {
                const TerrainHighVertex& va = a[4 * cellA + ka[e]];
                const TerrainHighVertex& vb = b[4 * cellB + kb[e]];
                for (unsigned c = 0; c < 3; ++c) {
                    ASSERT_EQ(va.position[c], vb.position[c]) << i;
                    ASSERT_EQ(va.normal[c], vb.normal[c]) << i;
                }
                ASSERT_EQ(va.light[p.eastward ? 0 : 1], 1.0f);
                ASSERT_EQ(vb.light[p.eastward ? 0 : 1], 0.0f);
                ASSERT_EQ(va.light[p.eastward ? 1 : 0], vb.light[p.eastward ? 1 : 0]);
            }
        }
    }
}

TEST(TerrainChunkGeometry, AtlasLayoutAndCornerOrder) {
    struct Layout {
        unsigned tiles;
        uint32_t tx, ty;
    } layouts[] = {{1, 2, 1}, {3, 2, 2}, {4, 4, 2}, {63, 8, 8}};
    for (const Layout& l : layouts) {
        TileAtlas atlas;
        TileAtlasLayout(&atlas, l.tiles);
        EXPECT_EQ(atlas.m_tileDims[0], l.tx) << l.tiles;
        EXPECT_EQ(atlas.m_tileDims[1], l.ty) << l.tiles;
        EXPECT_FLOAT_EQ(atlas.blankCentreU, 0.5f / l.tx);
        EXPECT_FLOAT_EQ(atlas.texelV, 1.0f / (256 * l.ty));
    }
    const uint8_t types[4] = {0, 1, 1, 0};
    struct Order {
        uint8_t tiles[4];
        uint8_t corners[4];
    } orders[] = {
        {{0, 1, 2, 3}, {0, 3, 2, 1}},  // types (0, 1, 1, 0): not a stable sort
        {{0, 0, 0, 0}, {0, 1, 2, 3}},
        {{1, 0, 0, 0}, {1, 2, 3, 0}},
        {{9, 1, 0, 0}, {0, 2, 3, 1}},  // an id past the types blends lowest
    };
    for (const Order& o : orders) {
        uint8_t expect = (uint8_t)(o.corners[0] | o.corners[1] << 2 | o.corners[2] << 4 | o.corners[3] << 6);
        EXPECT_EQ(TerrainTexCornerOrder(types, 4, o.tiles), expect) << (int)o.tiles[0] << (int)o.tiles[1];
    }
}

}  // namespace
