#include "Engine/Map/Terrain/TerrainBlendLo.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Map/Terrain/TerrainTile.h"

#include <string.h>

namespace {

// The lowest layer's blend cell by variant: the four full-cover quadrants.
const uint8_t FULL_COVER_CELLS[4] = {12, 2, 5, 8};
const uint8_t EMPTY_BLOCK[TILE_BLOCK_BYTES] = {};

DxtKeyTables MakeTables() {
    DxtKeyTables t;
    t.a[0] = 1;
    t.b[0] = 0x8000;
    for (unsigned i = 1; i < DXT_KEY_RANGE; ++i) {
        unsigned a = 0x30000 / i;
        t.a[i] = (uint16_t)(a < 0xFFFF ? a : 0xFFFF);
        t.b[i] = (uint16_t)(0x8000 / t.a[i]);
    }
    return t;
}

bool AlphaAll(const uint8_t* block, uint8_t value) {
    for (unsigned i = 0; i < 8; ++i)
        if (block[i] != value)
            return false;
    return true;
}

unsigned Key(const uint8_t t[3]) {
    return 3u * t[0] + 5u * t[1] + t[2];
}

uint16_t Pack565(const uint8_t t[3]) {
    return (uint16_t)(t[0] << 11 | t[1] << 5 | t[2]);
}

}  // namespace

const DxtKeyTables& DxtGetKeyTables() {
    static const DxtKeyTables tables = MakeTables();
    return tables;
}

void DxtDecodeTexels(const uint8_t half[8], bool fourColor, uint8_t texels[16][3]) {
    unsigned v0 = half[0] | half[1] << 8, v1 = half[2] | half[3] << 8;
    uint8_t palette[4][3];
    const unsigned c[2][3] = {{v0 >> 11, v0 >> 5 & 63, v0 & 31}, {v1 >> 11, v1 >> 5 & 63, v1 & 31}};
    bool four = fourColor || v0 > v1;
    for (unsigned ch = 0; ch < 3; ++ch) {
        unsigned a = c[0][ch], b = c[1][ch];
        palette[0][ch] = (uint8_t)a;
        palette[1][ch] = (uint8_t)b;
        palette[2][ch] = (uint8_t)(four ? (2 * a + b + 1) / 3 : (a + b) / 2);
        palette[3][ch] = (uint8_t)(four ? (a + 2 * b + 1) / 3 : 0);
    }
    for (unsigned i = 0; i < 16; ++i)
        memcpy(texels[i], palette[half[4 + i / 4] >> (2 * (i % 4)) & 3], 3);
}

void DxtEncodeTexels(const uint8_t texels[16][3], uint8_t out[8]) {
    unsigned lo = 0, hi = 0;
    for (unsigned i = 1; i < 16; ++i) {
        if (Key(texels[i]) < Key(texels[lo]))
            lo = i;
        if (Key(texels[i]) >= Key(texels[hi]))
            hi = i;
    }
    unsigned mn = Key(texels[lo]), range = Key(texels[hi]) - mn;
    const DxtKeyTables& t = DxtGetKeyTables();
    uint16_t loColor = Pack565(texels[lo]), hiColor = Pack565(texels[hi]);
    // The larger value is colour 0, so the block is in its four-colour form.
    bool lowFirst = loColor >= hiColor;
    static const uint8_t LOW_FIRST[4] = {0, 2, 3, 1}, HIGH_FIRST[4] = {1, 3, 2, 0};
    const uint8_t* map = lowFirst ? LOW_FIRST : HIGH_FIRST;
    uint16_t c0 = lowFirst ? loColor : hiColor, c1 = lowFirst ? hiColor : loColor;
    out[0] = (uint8_t)c0, out[1] = (uint8_t)(c0 >> 8), out[2] = (uint8_t)c1, out[3] = (uint8_t)(c1 >> 8);
    memset(out + 4, 0, 4);
    for (unsigned i = 0; i < 16; ++i) {
        // The signed 16 x 16 product's high half: entries of 0x8000 and above count negative.
        int32_t product = (int32_t)(int16_t)(Key(texels[i]) - mn + t.b[range]) * (int32_t)(int16_t)t.a[range];
        int32_t q = product >> 16;
        q = q < 0 ? 0 : q > 3 ? 3 : q;
        out[4 + i / 4] |= (uint8_t)(map[q] << (2 * (i % 4)));
    }
}

void DxtComposeBlend(const uint8_t* const* layers, unsigned count, uint8_t out[8]) {
    ASSERT(count >= 1);
    uint8_t texels[16][3];
    DxtDecodeTexels(layers[0] + 8, true, texels);
    for (unsigned l = 1; l < count; ++l) {
        const uint8_t* layer = layers[l];
        if (AlphaAll(layer, 0))
            continue;
        uint8_t over[16][3];
        DxtDecodeTexels(layer + 8, true, over);
        for (unsigned i = 0; i < 16; ++i) {
            unsigned a = 17u * (layer[i / 2] >> (4 * (i % 2)) & 15);
            for (unsigned ch = 0; ch < 3; ++ch)
                texels[i][ch] = (uint8_t)(((a * over[i][ch] + (255 - a) * texels[i][ch]) * 258) >> 16);
        }
    }
    DxtEncodeTexels(texels, out);
}

void DxtComposeLayers(const uint8_t* layer0, const uint8_t* layer1, const uint8_t* layer2, uint8_t out[8]) {
    const uint8_t* layers[LO_LAYERS] = {layer0, layer1, layer2};
    if (AlphaAll(layer2, 0xFF)) {
        memcpy(out, layer2 + 8, 8);
    } else if (!AlphaAll(layer2, 0)) {
        unsigned from = AlphaAll(layer1, 0xFF) ? 1 : 0;
        DxtComposeBlend(layers + from, LO_LAYERS - from, out);
    } else if (AlphaAll(layer1, 0xFF)) {
        memcpy(out, layer1 + 8, 8);
    } else if (!AlphaAll(layer1, 0)) {
        DxtComposeBlend(layers, 2, out);
    } else {
        memcpy(out, layer0 + 8, 8);
    }
}

void Dxt1Reduce2x2(const uint8_t* source, unsigned rowBlocks, unsigned sourceSide, uint8_t out[8]) {
    uint8_t result[16][3];
    if (sourceSide >= 8) {
        uint8_t quad[4][16][3];
        const uint8_t* blocks[4] = {source, source + 8, source + 8 * rowBlocks, source + 8 * rowBlocks + 8};
        for (unsigned q = 0; q < 4; ++q)
            DxtDecodeTexels(blocks[q], false, quad[q]);
        for (unsigned y = 0; y < 4; ++y)
            for (unsigned x = 0; x < 4; ++x) {
                unsigned q = (y / 2) * 2 + x / 2, sx = 2 * (x % 2), sy = 2 * (y % 2);
                for (unsigned ch = 0; ch < 3; ++ch) {
                    unsigned sum = quad[q][sy * 4 + sx][ch] + quad[q][sy * 4 + sx + 1][ch] +
                                   quad[q][(sy + 1) * 4 + sx][ch] + quad[q][(sy + 1) * 4 + sx + 1][ch];
                    result[y * 4 + x][ch] = (uint8_t)(sum / 4);
                }
            }
    } else {
        // Below one block's texels: reduce the block's own texels, repeated over the block.
        ASSERT(sourceSide == 4 || sourceSide == 2 || sourceSide == 1);
        uint8_t texels[16][3];
        DxtDecodeTexels(source, false, texels);
        unsigned side = sourceSide / 2 ? sourceSide / 2 : 1;
        for (unsigned y = 0; y < 4; ++y)
            for (unsigned x = 0; x < 4; ++x) {
                unsigned ox = x % side, oy = y % side;
                for (unsigned ch = 0; ch < 3; ++ch) {
                    unsigned sum = 0;
                    for (unsigned j = 0; j < 2; ++j)
                        for (unsigned i = 0; i < 2; ++i)
                            sum += texels[((2 * oy + j) % sourceSide) * 4 + (2 * ox + i) % sourceSide][ch];
                    result[y * 4 + x][ch] = (uint8_t)(sum / 4);
                }
            }
    }
    DxtEncodeTexels(result, out);
}

void TerrainCellGroup(const uint8_t* tileTypes, unsigned typeCount, const uint8_t cornerTiles[4], uint8_t cornerOrder,
                      TerrainCellGroups* out) {
    ASSERT_MSG(tileTypes, "tileType");
    unsigned corners[4], ids[4], types[4];
    for (unsigned k = 0; k < 4; ++k) {
        corners[k] = cornerOrder >> (2 * k) & 3;
        ids[k] = cornerTiles[corners[k]];
        types[k] = ids[k] < typeCount ? tileTypes[ids[k]] : 0;
    }
    out->lowestTile = ids[0];
    out->count = 0;
    unsigned mask = 0, groupTile = 0, groupType = types[0];
    auto close = [&]() {
        if (mask) {
            out->tile[out->count] = groupTile;
            out->mask[out->count++] = mask;
        }
    };
    for (unsigned k = 1; k < 4; ++k) {
        if (types[k] != groupType) {
            close();
            mask = 0;
            groupTile = ids[k];
            groupType = types[k];
        }
        if (groupType != types[0] || mask)
            mask |= 1u << corners[k];
    }
    close();
}

bool TerrainBlendLoCell(const TerrainTile* tiles, unsigned tileCount, const TerrainTile* fallback,
                        const uint8_t* tileTypes, unsigned typeCount,
                        unsigned level, const uint8_t cornerTiles[4], uint8_t cornerOrder, unsigned variant,
                        RandomPm* random, uint8_t* out, unsigned rowBlocks) {
    ASSERT_MSG(level < LTILE_LEVELS, "level < TILE_LEVELS");
    ASSERT_MSG(tileTypes, "tileType");
    ASSERT(fallback);
    TerrainCellGroups groups;
    TerrainCellGroup(tileTypes, typeCount, cornerTiles, cornerOrder, &groups);
    uint32_t drawn = RandomPmNext(random);
    unsigned v = variant ? variant & 3 : drawn & 3;

    const uint8_t* layer[LO_LAYERS] = {EMPTY_BLOCK, EMPTY_BLOCK, EMPTY_BLOCK};
    bool advance[LO_LAYERS] = {false, false, false};
    unsigned w = 8 >> level, cellBlocks = w * w;
    auto tileCell = [&](unsigned id, unsigned cell) {
        const TerrainTile& tile = id < tileCount ? tiles[id] : *fallback;
        return (const uint8_t*)tile.loTile[level] + (size_t)cell * cellBlocks * TILE_BLOCK_BYTES;
    };
    layer[0] = tileCell(groups.lowestTile, FULL_COVER_CELLS[v]);
    advance[0] = true;
    unsigned count = 1;
    for (unsigned g = 0; g < groups.count && count < LO_LAYERS; ++g) {
        layer[count] = tileCell(groups.tile[g], groups.mask[g]);
        advance[count++] = true;
    }
    bool fits = groups.count < LO_LAYERS;
    for (unsigned by = 0; by < w; ++by)
        for (unsigned bx = 0; bx < w; ++bx) {
            DxtComposeLayers(layer[0], layer[1], layer[2], out + ((size_t)by * rowBlocks + bx) * 8);
            for (unsigned l = 0; l < LO_LAYERS; ++l)
                if (advance[l])
                    layer[l] += TILE_BLOCK_BYTES;
        }
    return fits;
}
