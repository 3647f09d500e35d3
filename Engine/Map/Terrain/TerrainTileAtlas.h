#pragma once
// The high-detail tile atlas: every tile image in one texture, slot 0 a blank (transparent
// grey) slot, the tiles in later slots in tile id order. A high-detail cell's vertices carry
// three sets of atlas coordinates, one per layer, each selecting a quadrant of a tile, plain
// or turned by 180 degrees; the tiles' alpha gives the blend.

#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

struct Terrain;
struct TerrainTexMgr;
struct TerrainTile;

constexpr uint32_t TILE_LAYER_NONE = 0xFFFF0000;  // this word and above: no layer
constexpr uint32_t TILE_LAYER_TURNED = 0x80000000;
constexpr unsigned TILE_LAYERS = 3;
constexpr unsigned MAP_TILE_MAX_COUNT = 63;
constexpr unsigned TILE_ATLAS_LEVELS = 6;
constexpr uint32_t TILE_ATLAS_FLAGS = 0x350;  // modifiable, forced mip levels

struct TileAtlas {
    HGrTexture texture;  // null without a device
    float nextU, nextV;
    uint32_t m_advTilePos[2];
    float blankU, blankV;
    uint32_t m_tileDims[2];  // slots per row and per column
    float slotU, slotV;
    float texelU, texelV;
    float blankCentreU, blankCentreV;
    float quadSpanU, quadSpanV;
    float quadOrigin[4][2];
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
// slots, tx = 2^(h - h / 2) by ty = 2^(h / 2) with h = log2 s; the next slot is slot 0.
void TileAtlasLayout(TileAtlas* atlas, unsigned tileCount);
// The layout and, with a device, a new atlas texture whose slot 0 is the blank slot; the next
// free slot is slot 1. 64 tiles or more is the caller's mistake.
void TileAtlasReset(TileAtlas* atlas, unsigned tileCount);
// Places the tile's full image in the next slot (the texture takes it over) and records where.
void TileAtlasAdd(TileAtlas* atlas, TerrainTile* tile);
void TileAtlasAdvance(TileAtlas* atlas);
void TileAtlasDestroy(TileAtlas* atlas);

// The cell's three layer words (layer 0 the lowest corner's tile in the variant's quadrant;
// each further type adds one layer per piece of its corners' mask). False when the cell needs
// more layers than exist: the layers that fit are kept.
bool TerrainCellLayerWords(const uint8_t* tileTypes, unsigned typeCount, const uint8_t cornerTiles[4],
                           uint8_t cornerOrder, unsigned variant, uint32_t words[TILE_LAYERS]);
// Writes the layers' coordinates into the cell's four vertices; a tile id past tileCount
// samples the blank slot.
void TileAtlasLayerCoords(const TileAtlas& atlas, const TerrainTile* tiles, unsigned tileCount,
                          const uint32_t words[TILE_LAYERS], TerrainHighVertex cell[4]);
// Chooses a cell's layers and writes their coordinates into its four vertices (corners
// (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1)); draws the chunk's generator once. A cell
// with too many layers is logged once per terrain.
void TerrainCellLayers(TerrainTexMgr* tex, Terrain* terrain, const uint8_t cornerTiles[4], uint8_t cornerOrder,
                       unsigned variant, TerrainHighVertex cell[4]);
