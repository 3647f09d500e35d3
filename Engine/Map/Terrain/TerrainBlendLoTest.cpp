#include "Engine/Map/Terrain/TerrainBlendLo.h"

#include "Engine/Gr/GrImage.h"
#include "Engine/Map/Terrain/TerrainTile.h"

#include <gtest/gtest.h>

#include <string.h>
#include <vector>

namespace {

// A DXT3 block: alpha nibbles all `alpha`, one flat colour.
std::vector<uint8_t> Block(uint8_t alpha, uint16_t color) {
    std::vector<uint8_t> b(16, 0);
    memset(b.data(), alpha * 17, 8);
    b[8] = (uint8_t)color, b[9] = (uint8_t)(color >> 8);
    b[10] = (uint8_t)color, b[11] = (uint8_t)(color >> 8);
    return b;
}

void Decode1(const uint8_t* block, uint8_t texels[16][3]) {
    DxtDecodeTexels(block, false, texels);
}

// Tiles whose low images hold block (cell, index) = colour 100 * tile + cell, index in the
// alpha bytes; alpha given per tile and cell.
struct Tiles {
    std::vector<TerrainTile> tiles;
    explicit Tiles(unsigned count) : tiles(count) {
        for (unsigned t = 0; t < count; ++t) {
            tiles[t].loTile = GrImageCreate(GR_FORMAT_DXT3, {LTILE_TEXEL_CX, LTILE_TEXEL_CY}, LTILE_LEVELS, nullptr);
            for (unsigned l = 0; l < LTILE_LEVELS; ++l) {
                unsigned per = (8 >> l) * (8 >> l);
                for (unsigned c = 0; c < TILE_CELLS; ++c)
                    for (unsigned i = 0; i < per; ++i)
                        SetBlock(t, l, c, i, 0, (uint16_t)(0x0800 * t + 0x20 * c + i % 32));
            }
        }
    }
    ~Tiles() {
        for (TerrainTile& t : tiles)
            GrImageFree(t.loTile);
    }
    uint8_t* At(unsigned t, unsigned l, unsigned c, unsigned i) {
        unsigned per = (8 >> l) * (8 >> l);
        return (uint8_t*)tiles[t].loTile[l] + (c * per + i) * 16;
    }
    void SetBlock(unsigned t, unsigned l, unsigned c, unsigned i, uint8_t alpha, uint16_t color) {
        std::vector<uint8_t> b = Block(alpha, color);
        memcpy(At(t, l, c, i), b.data(), 16);
    }
    void SetCellAlpha(unsigned t, unsigned l, unsigned c, uint8_t alpha) {
        unsigned per = (8 >> l) * (8 >> l);
        for (unsigned i = 0; i < per; ++i)
            memset(At(t, l, c, i), alpha * 17, 8);
    }
};

}  // namespace

// Keys spanning at most 6 give one flat colour, that of the smallest-key texel; a wide span
// keeps both end-points exactly.
TEST(TerrainBlendLo, TheEncoderFlattensSmallKeyRanges) {
    const struct {
        uint8_t low[3], high[3];
        bool flat;
    } cases[] = {
        {{10, 20, 10}, {10, 20, 10}, true},
        {{10, 20, 10}, {12, 20, 10}, true},   // range 6
        {{10, 20, 10}, {10, 21, 11}, true},   // range 6
        {{10, 20, 10}, {10, 21, 12}, false},  // range 7
        {{0, 0, 0}, {31, 63, 31}, false},
        {{31, 0, 0}, {0, 63, 0}, false},  // the smallest key has the larger 565 value
    };
    for (const auto& c : cases) {
        uint8_t texels[16][3];
        for (unsigned i = 0; i < 16; ++i)
            memcpy(texels[i], i % 3 ? c.low : c.high, 3);
        uint8_t block[8], back[16][3];
        DxtEncodeTexels(texels, block);
        unsigned v0 = block[0] | block[1] << 8, v1 = block[2] | block[3] << 8;
        EXPECT_GE(v0, v1);
        Decode1(block, back);
        for (unsigned i = 0; i < 16; ++i) {
            const uint8_t* want = c.flat ? c.low : texels[i];
            EXPECT_EQ(memcmp(back[i], want, 3), 0) << i << " " << (int)c.high[0];
        }
    }
}

// Opaque or empty layers copy a colour half; full alpha reproduces the layer exactly, half
// alpha lands between.
TEST(TerrainBlendLo, LayersComposeByTheirAlpha) {
    const uint16_t RED = 0xF800, BLUE = 0x001F, GREEN = 0x07E0;
    const struct {
        uint8_t alpha1, alpha2;
        uint16_t expect;  // 0: blended
    } cases[] = {
        {0, 0, RED}, {15, 0, BLUE}, {0, 15, GREEN}, {15, 15, GREEN}, {8, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> l0 = Block(15, RED), l1 = Block(c.alpha1, BLUE), l2 = Block(c.alpha2, GREEN);
        uint8_t out[8];
        DxtComposeLayers(l0.data(), l1.data(), l2.data(), out);
        uint8_t texels[16][3];
        Decode1(out, texels);
        if (c.expect) {
            uint8_t want[3] = {(uint8_t)(c.expect >> 11), (uint8_t)(c.expect >> 5 & 63), (uint8_t)(c.expect & 31)};
            EXPECT_EQ(memcmp(texels[5], want, 3), 0) << (int)c.alpha1 << " " << (int)c.alpha2;
        } else {
            // a = 136: red 31 -> (119 * 31 * 258) >> 16 = 14, blue (136 * 31 * 258) >> 16 = 16.
            EXPECT_EQ(texels[5][0], 14);
            EXPECT_EQ(texels[5][2], 16);
        }
    }
    std::vector<uint8_t> l0 = Block(15, RED), l1 = Block(15, 0x1234);
    const uint8_t* layers[2] = {l0.data(), l1.data()};
    uint8_t out[8], texels[16][3];
    DxtComposeBlend(layers, 2, out);
    Decode1(out, texels);
    EXPECT_EQ(texels[0][0], 0x1234 >> 11);
    EXPECT_EQ(texels[0][1], 0x1234 >> 5 & 63);
    EXPECT_EQ(texels[0][2], 0x1234 & 31);
}

// Each output texel is its 2 x 2 source texels' average; a lone small block reduces itself.
TEST(TerrainBlendLo, ReductionAveragesTexels) {
    uint8_t blocks[4][8];
    const uint16_t colors[4] = {0x0000, 0x0840, 0x1082, 0x18C3};
    for (unsigned q = 0; q < 4; ++q) {
        memset(blocks[q], 0, 8);
        blocks[q][0] = (uint8_t)colors[q], blocks[q][1] = (uint8_t)(colors[q] >> 8);
        blocks[q][2] = (uint8_t)colors[q], blocks[q][3] = (uint8_t)(colors[q] >> 8);
    }
    uint8_t out[8], texels[16][3];
    Dxt1Reduce2x2(&blocks[0][0], 2, 8, out);
    Decode1(out, texels);
    EXPECT_EQ(texels[0][0], 0);
    EXPECT_EQ(texels[3][0], 1);   // top right: source block 1
    EXPECT_EQ(texels[12][0], 2);  // bottom left: the block a row below
    EXPECT_EQ(texels[15][0], 3);
    Dxt1Reduce2x2(blocks[3], 1, 2, out);
    Decode1(out, texels);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(texels[i][0], 3) << i;
}

// One type around the cell copies the base tile's full-cover cell of the variant; three types
// lay the middle group, then the top one; a fourth type keeps the layers that fit.
TEST(TerrainBlendLo, CellsLayTheirGroups) {
    Tiles t(4);
    const uint8_t types[4] = {0, 1, 2, 3};
    RandomPm random;
    RandomPmInit(&random, 1);
    const uint8_t fullCover[4] = {12, 2, 5, 8};
    for (unsigned variant = 1; variant < 4; ++variant) {
        const uint8_t same[4] = {1, 1, 1, 1};
        std::vector<uint8_t> out(8 * 8 * 8);
        ASSERT_TRUE(TerrainBlendLoCell(t.tiles.data(), 4, &t.tiles[0], types, 4, 0, same, 0xE4, variant, &random, out.data(), 8));
        for (unsigned i = 0; i < 64; ++i)
            ASSERT_EQ(memcmp(&out[i * 8], t.At(1, 0, fullCover[variant], i) + 8, 8), 0) << variant << " " << i;
    }
    // Corners 1 and 2 carry tile 1 (mask 6), corner 3 tile 2 (mask 8); order 0, 1, 2, 3.
    const uint8_t three[4] = {0, 1, 1, 2};
    t.SetCellAlpha(2, 1, 8, 15);
    std::vector<uint8_t> out(4 * 4 * 8);
    ASSERT_TRUE(TerrainBlendLoCell(t.tiles.data(), 4, &t.tiles[0], types, 4, 1, three, 0xE4, 1, &random, out.data(), 4));
    EXPECT_EQ(memcmp(&out[5 * 8], t.At(2, 1, 8, 5) + 8, 8), 0);
    t.SetCellAlpha(2, 1, 8, 0);
    t.SetCellAlpha(1, 1, 6, 15);
    ASSERT_TRUE(TerrainBlendLoCell(t.tiles.data(), 4, &t.tiles[0], types, 4, 1, three, 0xE4, 1, &random, out.data(), 4));
    EXPECT_EQ(memcmp(&out[5 * 8], t.At(1, 1, 6, 5) + 8, 8), 0);
    // Four types: the group of corner 3 does not fit.
    const uint8_t four[4] = {0, 1, 2, 3};
    t.SetCellAlpha(2, 1, 4, 15);
    t.SetCellAlpha(3, 1, 8, 15);
    EXPECT_FALSE(TerrainBlendLoCell(t.tiles.data(), 4, &t.tiles[0], types, 4, 1, four, 0xE4, 1, &random, out.data(), 4));
    EXPECT_EQ(memcmp(&out[0], t.At(2, 1, 4, 0) + 8, 8), 0);
}

// Variant 0 draws from the generator: the same seed gives the same cell.
TEST(TerrainBlendLo, RandomVariantsRepeatWithTheSeed) {
    Tiles t(1);
    const uint8_t types[1] = {0}, corners[4] = {0, 0, 0, 0};
    std::vector<uint8_t> a(8 * 8 * 8 * 4), b(a.size());
    for (std::vector<uint8_t>* out : {&a, &b}) {
        RandomPm random;
        RandomPmInit(&random, 7 << 16 ^ 3);
        for (unsigned cell = 0; cell < 4; ++cell)
            TerrainBlendLoCell(t.tiles.data(), 1, &t.tiles[0], types, 1, 0, corners, 0xE4, 0, &random, out->data() + cell * 64, 32);
    }
    EXPECT_EQ(a, b);
}

// A tile id past the tile set draws the fallback tile.
TEST(TerrainBlendLo, TileIdsWithoutATileDrawTheFallback) {
    Tiles t(2);
    const uint8_t types[4] = {0, 0, 0, 0}, corners[4] = {3, 3, 3, 3};
    RandomPm random;
    RandomPmInit(&random, 1);
    std::vector<uint8_t> out(8 * 8 * 8);
    ASSERT_TRUE(TerrainBlendLoCell(t.tiles.data(), 1, &t.tiles[1], types, 4, 0, corners, 0xE4, 1, &random,
                                   out.data(), 8));
    for (unsigned i = 0; i < 64; ++i)
        ASSERT_EQ(memcmp(&out[i * 8], t.At(1, 0, 2, i) + 8, 8), 0) << i;
}
