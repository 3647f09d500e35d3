#pragma once
// The low-resolution chunk texture's block arithmetic: a terrain cell becomes a square of DXT1
// blocks by laying up to three DXT3 tile layers over each other, each with the alpha of its
// blend cell, without leaving the block domain. The encoder works on 5/6/5-bit values with
// table reciprocals.

#include "Base/Rtl/Random.h"

#include <stdint.h>

struct TerrainTile;

constexpr unsigned LO_LAYERS = 3;
constexpr unsigned DXT_KEY_RANGE = 440;  // keys 3 R + 5 G + B of 5/6/5 values: 0 to 439

// The encoder's reciprocals: A[r] = min(0x30000 / r, 0xFFFF), B[r] = 0x8000 / A[r].
struct DxtKeyTables {
    uint16_t a[DXT_KEY_RANGE];
    uint16_t b[DXT_KEY_RANGE];
};
const DxtKeyTables& DxtGetKeyTables();

// 16 texels of 5/6/5 channel values (r, g, b) encoded as one four-colour DXT1 block.
void DxtEncodeTexels(const uint8_t texels[16][3], uint8_t out[8]);
// A DXT colour half's 16 texels as 5/6/5 values; fourColor forces the four-colour palette
// (DXT3 colour halves), else DXT1's three-colour form applies when c0 <= c1.
void DxtDecodeTexels(const uint8_t half[8], bool fourColor, uint8_t texels[16][3]);
// The first DXT3 layer's colours with each further layer laid over by its alpha.
void DxtComposeBlend(const uint8_t* const* layers, unsigned count, uint8_t out[8]);
// Three DXT3 layers into one DXT1 block, copying where a layer is opaque or the upper ones empty.
void DxtComposeLayers(const uint8_t* layer0, const uint8_t* layer1, const uint8_t* layer2, uint8_t out[8]);
// One block of the next level from the 2 x 2 blocks at source (rowBlocks apart); a source
// level of one block (sourceSide 4 texels or fewer) reduces that block's own texels.
void Dxt1Reduce2x2(const uint8_t* source, unsigned rowBlocks, unsigned sourceSide, uint8_t out[8]);

// A cell's layers above its lowest corner: the corners after the lowest, in blend order, in
// runs of one type (corners of the lowest type add nothing: the lowest layer covers them).
// Each run gives its first corner's tile and its corners' mask (bit k: corner k).
struct TerrainCellGroups {
    unsigned lowestTile;
    unsigned count;
    unsigned tile[3];
    unsigned mask[3];
};
void TerrainCellGroup(const uint8_t* tileTypes, unsigned typeCount, const uint8_t cornerTiles[4], uint8_t cornerOrder,
                      TerrainCellGroups* out);

// One cell at tile level (0 to 3): corner tile ids (corners (x, y), (x + 1, y), (x, y + 1),
// (x + 1, y + 1)), their blend types, the corner-order byte and the cell's stored variant (0:
// drawn from random). out is the cell's first block in an image rowBlocks wide. False when the
// cell needed more layers than exist (four distinct types); the layers that fit are laid. A
// tile id without a tile (the dependency list named fewer) draws the fallback tile.
bool TerrainBlendLoCell(const TerrainTile* tiles, unsigned tileCount, const TerrainTile* fallback,
                        const uint8_t* tileTypes, unsigned typeCount,
                        unsigned level, const uint8_t cornerTiles[4], uint8_t cornerOrder, unsigned variant,
                        RandomPm* random, uint8_t* out, unsigned rowBlocks);
