#pragma once
// The high-detail tile atlas: every tile image in one texture, slot 0 a blank (transparent)
// slot. A high-detail cell's vertices carry three sets of atlas coordinates, one per layer.
// Until the atlas images are made, every layer samples the blank slot.

#include <stdint.h>

struct Terrain;
struct TerrainTexMgr;

constexpr uint32_t TILE_LAYER_NONE = 0xFFFF0000;  // this word and above: no layer
constexpr unsigned TILE_LAYERS = 3;

struct TileAtlas {
    uint32_t m_tileDims[2];  // slots per row and per column
    float slotU, slotV;
    float texelU, texelV;
    float blankU, blankV;
    float blankCentreU, blankCentreV;
};

// The high-detail vertex: position, normal, three layer coordinates and the light-map one.
struct TerrainHighVertex {
    float position[3];
    float normal[3];
    float layer[TILE_LAYERS][2];
    float light[2];
};
static_assert(sizeof(TerrainHighVertex) == 56);

// The slot layout for n tiles and the blank slot: s = n + 1 rounded up to a power of two
// slots, tx = 2^(h - h / 2) by ty = 2^(h / 2) with h = log2 s.
void TileAtlasLayout(TileAtlas* atlas, unsigned tileCount);

// Chooses a cell's three layer words and writes their coordinates into its four vertices
// (corners (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1)).
void TerrainCellLayers(const TerrainTexMgr* tex, Terrain* terrain, const uint8_t cornerTiles[4], uint8_t cornerOrder,
                       unsigned variant, TerrainHighVertex cell[4]);
