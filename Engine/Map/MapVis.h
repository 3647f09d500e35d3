#pragma once
// Walks of grids stored in square tiles of 32 x 32 elements (the terrain's sample grids and
// the map's byte bitmaps): an iterator positioned at an element knows its tile and how many
// elements are left in that tile's row, so a walk steps by pointer within a tile row.

#include <stdint.h>

constexpr uint32_t MAP_TILE_SIZE = 32;

template <class T>
struct MapTiledBitmap {
    uint32_t tilesPerRow;
    uint32_t tileCount;
    T* const* tiles;  // tileCount entries, row-major
};

template <class T>
struct MapIter {
    MapTiledBitmap<T> bitmap;
    uint32_t endX;  // the column the walk's rows end before
    uint32_t x, y;
    T* const* tile;  // the entry of the tile holding (x, y)
    uint32_t run;    // elements left in this tile row, the current one included
    T* cur;
    T* last;  // the run's last element
};

// Positions the iterator at (x, y); a tile index beyond the bitmap restarts at (0, 0).
template <class T>
void MapVisIterSeek(MapIter<T>* iter, uint32_t x, uint32_t y) {
    uint32_t index = (y / MAP_TILE_SIZE) * iter->bitmap.tilesPerRow + x / MAP_TILE_SIZE;
    if (index >= iter->bitmap.tileCount) {
        x = y = 0;
        index = 0;
    }
    iter->x = x;
    iter->y = y;
    iter->tile = iter->bitmap.tiles + index;
    uint32_t inTile = MAP_TILE_SIZE - x % MAP_TILE_SIZE;
    uint32_t toEnd = iter->endX > x ? iter->endX - x : 1;
    iter->run = toEnd < inTile ? toEnd : inTile;
    iter->cur = *iter->tile + (y % MAP_TILE_SIZE) * MAP_TILE_SIZE + x % MAP_TILE_SIZE;
    iter->last = iter->cur + iter->run - 1;
}

#include "Engine/Services/Partition.h"

// The visibility grid: once per frame, which blocks (2 x 2 terrain cells, 192 units) of a
// window of 400 x 400 around the view point the ground lets the eye see, cut to the view
// frustum and reduced into four coarser levels; a second grid marks where water is seen.
// Rays cast from the eye to every border block are lifted wherever the ground blocks them.
// The state is program-wide and reset for each map. z grows downward: a smaller z is higher.

constexpr unsigned MAP_VIS_TYPES = 2;  // 0 seen, 1 water seen
// MAP_VIS_MIP_LEVELS (5) is the partition grid's, which the levels serve.
constexpr int MAP_CX = 400;
constexpr int MAP_CY = 400;
constexpr int MAP_CX_DWORDS = 13;
constexpr int MAP_VIS_HEIGHT_COLS = 416;  // the bit rows' width; the last 16 hold nothing
constexpr float MAP_VIS_EYE_RISE = 50;    // the sweep's eye above the view point

struct MapVisHeight {
    float top;     // the block's highest point, raised by the raise height
    float bottom;  // its lowest point
};
typedef MapVisHeight MapVisHeightRow[MAP_VIS_HEIGHT_COLS];
typedef uint32_t MapVisBitRow[MAP_CX_DWORDS];

void MapVisReset();
// The raise height of the next heights rebuild.
void MapVisSetRaise(float height);
void MapVisToggleVisData();
// *changed: the window moved or the sweep ran again; *waterSeen: any water bit at level 4.
void MapVisUpdate(float x, float y, float z, float waterZ, uint32_t* changed, uint32_t* waterSeen);
void MapVisSetAllVisible();
// The words of one level's bit rows, and (when end is given) the pointer past the last.
const uint32_t* MapVisGetLevel(unsigned visType, unsigned level, const uint32_t** end);
// Words per row and rows of a level.
unsigned MapVisGetLevelWords(unsigned level);

// The sweep over a window of heights from the view point's block (bx, by) with the eye at
// eye, lifting rays no higher than highest - 1: seen and water-seen bits of every block.
void MapVisSweep(const MapVisHeightRow* heights, int bx, int by, float eye, float highest, float waterZ,
                 MapVisBitRow* seen, MapVisBitRow* water);
// One level of bit rows into the next, each bit the OR of the 2 x 2 below it.
void MapVisReduce(const uint32_t* source, unsigned sourceWords, unsigned sourceRows, uint32_t* dest);

// Tests: the sweep's grids (0 seen, 1 water) and the window's heights as the last update left them.
const MapVisBitRow* IMapVisGetSweep(unsigned visType);
const MapVisHeightRow* IMapVisGetHeights();
void IMapVisGetBlock(int* bx, int* by, int* originX, int* originY);

// Debug display: none is built; the calls keep their places in the map's passes.
void MapVisDebugFree();
void MapVisDebugDraw();
