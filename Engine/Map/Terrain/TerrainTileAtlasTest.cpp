#include "Engine/Map/Terrain/TerrainTileAtlas.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/Terrain/TerrainTexture.h"
#include "Engine/Map/Terrain/TerrainTile.h"
#include "Tests/Support/TestGrDevice.h"

#include <gtest/gtest.h>

#include <string.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A solid tile whose full image is one DXT3 block repeated (colour word c, opaque).
void MakeTile(TerrainTile* tile, uint16_t color) {
    TerrainTileInitSolid(tile);
    uint8_t block[16];
    memset(block, 0xFF, 8);
    memcpy(block + 8, &color, 2);
    memcpy(block + 10, &color, 2);
    memset(block + 12, 0, 4);
    for (unsigned l = 0, side = 256; l < HTILE_LEVELS; ++l, side = side > 1 ? side / 2 : 1) {
        unsigned blocks = side >= 4 ? side / 4 : 1;
        for (unsigned b = 0; b < blocks * blocks; ++b)
            memcpy((uint8_t*)tile->hiTile[l] + 16 * b, block, 16);
    }
    tile->color = color;
}

class TileAtlasTest : public TestGrDeviceFixture {};

TEST_F(TileAtlasTest, TilesTakeTheSlotsAfterTheBlankOne) {
    struct Case {
        unsigned tiles;
        uint32_t tx, ty;
    } cases[] = {{1, 2, 1}, {3, 2, 2}, {4, 4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tiles);
        TileAtlas atlas{};
        TileAtlasReset(&atlas, c.tiles);
        ASSERT_TRUE(atlas.texture);
        std::vector<TerrainTile> tiles(c.tiles);
        for (unsigned i = 0; i < c.tiles; ++i) {
            MakeTile(&tiles[i], (uint16_t)(0x1111 * (i + 1)));
            TileAtlasAdd(&atlas, &tiles[i]);
            EXPECT_FALSE(tiles[i].hiTile);  // the atlas took the image over
            unsigned slot = i + 1;
            EXPECT_FLOAT_EQ(tiles[i].atlasU, (float)(slot % c.tx) / c.tx);
            EXPECT_FLOAT_EQ(tiles[i].atlasV, (float)(slot / c.tx) / c.ty);
        }
        EXPECT_EQ(atlas.blankU, 0);
        EXPECT_EQ(atlas.blankV, 0);
        auto* data = static_cast<CIGrTexture2dData*>(IGrObjectGetData(IGrTextureGet(atlas.texture)));
        EXPECT_EQ(data->m_dims[0], 256 * c.tx);
        EXPECT_EQ(data->m_dims[1], 256 * c.ty);
        EXPECT_EQ(data->m_levels, TILE_ATLAS_LEVELS);
        ASSERT_TRUE(data->m_bits);
        // Level 0: the blank slot's grey transparent block, then each tile's own.
        const uint8_t* level0 = (const uint8_t*)data->m_bits[0];
        unsigned rowBlocks = 64 * c.tx;
        auto blockAt = [&](unsigned slot) { return level0 + 16 * ((size_t)(slot / c.tx) * 64 * rowBlocks + (slot % c.tx) * 64 + 5); };
        const uint8_t blank[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x84, 0x10, 0x84, 0, 0, 0, 0};
        EXPECT_EQ(memcmp(blockAt(0), blank, 16), 0);
        for (unsigned i = 0; i < c.tiles; ++i) {
            uint16_t color;
            memcpy(&color, blockAt(i + 1) + 8, 2);
            EXPECT_EQ(color, 0x1111 * (i + 1));
        }
        for (TerrainTile& tile : tiles)
            TerrainTileDestroy(&tile);
        TileAtlasDestroy(&atlas);
    }
}

TEST(TileAtlasLayers, CellsTakeALayerPerTypeAndPiece) {
    const uint8_t types[4] = {0, 1, 2, 3};  // tile i has type i
    struct Case {
        const char* name;
        uint8_t corners[4];
        unsigned variant;
        bool fits;
        uint32_t words[3];
    } cases[] = {
        {"one type", {2, 2, 2, 2}, 1, true, {0x10002, TILE_LAYER_NONE, TILE_LAYER_NONE}},
        {"one corner over", {0, 0, 0, 1}, 0, true, {0x00000, 0x30001, TILE_LAYER_NONE}},  // mask 8: quadrant 3
        {"top edge", {1, 1, 0, 0}, 3, true, {0x30000, 0x80000001u, TILE_LAYER_NONE}},   // mask 3: turned 0
        {"diagonal", {0, 1, 1, 0}, 2, true, {0x20000, 0x80010001u, 0x10001}},          // mask 6: two pieces
        {"three types", {0, 1, 2, 0}, 0, true, {0x00000, 0x10001, 0x80010002u}},       // masks 2 and 4
        {"diagonal and a third type", {2, 1, 1, 0}, 0, false, {0x00000, 0x80010001u, 0x10001}},
        {"four types", {0, 1, 2, 3}, 0, false, {0x00000, 0x10001, 0x80010002u}},  // mask 8's layer dropped
    };
    for (const Case& c : cases) {
        uint8_t order = TerrainTexCornerOrder(types, 4, c.corners);
        uint32_t words[3];
        bool fits = TerrainCellLayerWords(types, 4, c.corners, order, c.variant, words);
        EXPECT_EQ(fits, c.fits) << c.name;
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_EQ(words[i], c.words[i]) << c.name << " layer " << i;
    }
}

TEST(TileAtlasLayers, CoordinatesSelectAQuadrantPlainOrTurned) {
    TileAtlas atlas{};
    TileAtlasLayout(&atlas, 3);  // 2 x 2 slots
    TerrainTile tiles[2] = {};
    tiles[1].atlasU = 0.5f;
    tiles[1].atlasV = 0.5f;
    const float texel = 1.0f / 512, span = 0.25f - 17 * texel, inset = 8.5f * texel;
    const uint32_t words[3] = {0x00000001, 0x80030001u, TILE_LAYER_NONE};
    TerrainHighVertex cell[4];
    TileAtlasLayerCoords(atlas, tiles, 2, words, cell);
    struct Expect {
        unsigned layer, vertex;
        float u, v;
    } expects[] = {
        {0, 0, 0.5f + inset, 0.5f + inset},
        {0, 1, 0.5f + inset + span, 0.5f + inset},
        {0, 2, 0.5f + inset, 0.5f + inset + span},
        {0, 3, 0.5f + inset + span, 0.5f + inset + span},
        // Quadrant 3 turned: vertex 0 takes the far corner.
        {1, 0, 0.75f + inset + span, 0.75f + inset + span},
        {1, 3, 0.75f + inset, 0.75f + inset},
        {1, 1, 0.75f + inset, 0.75f + inset + span},
        // No layer: the blank slot's centre, one texel wide.
        {2, 0, 0.25f, 0.25f},
        {2, 3, 0.25f + texel, 0.25f + texel},
    };
    for (const Expect& e : expects) {
        EXPECT_FLOAT_EQ(cell[e.vertex].layer[e.layer][0], e.u) << e.layer << " " << e.vertex;
        EXPECT_FLOAT_EQ(cell[e.vertex].layer[e.layer][1], e.v) << e.layer << " " << e.vertex;
    }
    // A tile id the list does not hold samples the blank slot too.
    const uint32_t unknown[3] = {0x7, TILE_LAYER_NONE, TILE_LAYER_NONE};
    TileAtlasLayerCoords(atlas, tiles, 2, unknown, cell);
    EXPECT_FLOAT_EQ(cell[0].layer[0][0], 0.25f);
}

}  // namespace

namespace {

// A dependency list of more tiles than the atlas takes keeps the first ones: no stop.
TEST(TileAtlasLayers, TooManyTileNamesKeepTheFirstOnes) {
    IoInit();
    auto tex = std::make_unique<TerrainTexMgr>();
    TerrainTexInit(tex.get());
    std::vector<std::u16string> names;
    for (unsigned i = 0; i < MAP_TILE_MAX_COUNT + 5; ++i)
        names.push_back(u"/nonexistent/tile" + std::u16string(1, (char16_t)(u'A' + i % 26)) + u".dds");
    std::vector<const char16_t*> pointers;
    for (const std::u16string& n : names)
        pointers.push_back(n.c_str());
    TerrainTexLoadTiles(tex.get(), (unsigned)pointers.size(), pointers.data());
    EXPECT_EQ(tex->tiles.Count(), MAP_TILE_MAX_COUNT);
    EXPECT_EQ(tex->m_tileColors.Count(), MAP_TILE_MAX_COUNT);
    EXPECT_EQ(tex->m_atlas.m_tileDims[0] * tex->m_atlas.m_tileDims[1], 64u);
    for (unsigned i = 0; i < tex->tiles.Count(); ++i)
        EXPECT_EQ(tex->m_tileColors[i], TILE_SOLID_COLOR);  // none of the files opens
    TerrainTexDestroy(tex.get());
}

}  // namespace

namespace {

// A name the list repeats (in any case) shares the first one's tile and atlas slot.
TEST_F(TileAtlasTest, ARepeatedTileNameSharesOneEntry) {
    IoInit();
    auto tex = std::make_unique<TerrainTexMgr>();
    TerrainTexInit(tex.get());
    const char16_t* names[4] = {u"/nonexistent/grass.dds", u"/nonexistent/rock.dds", u"/NONEXISTENT/Grass.DDS",
                                u"/nonexistent/rock.dds"};
    TerrainTexLoadTiles(tex.get(), 4, names);
    ASSERT_EQ(tex->tiles.Count(), 4u);
    EXPECT_FALSE(tex->tiles[0].shared);
    EXPECT_FALSE(tex->tiles[1].shared);
    EXPECT_TRUE(tex->tiles[2].shared);
    EXPECT_TRUE(tex->tiles[3].shared);
    EXPECT_EQ(tex->tiles[2].atlasU, tex->tiles[0].atlasU);
    EXPECT_EQ(tex->tiles[2].atlasV, tex->tiles[0].atlasV);
    EXPECT_EQ(tex->tiles[3].atlasU, tex->tiles[1].atlasU);
    EXPECT_EQ(tex->tiles[2].loTile, tex->tiles[0].loTile);
    EXPECT_NE(tex->tiles[1].atlasU, tex->tiles[0].atlasU);
    EXPECT_EQ(tex->m_tileColors.Count(), 4u);
    TerrainTexDestroy(tex.get());  // each image freed once
}

}  // namespace
