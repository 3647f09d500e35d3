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

// The current map's visibility grid, as the map's update drives it. Until the grid's sweep
// is built every block counts as seen and no water is in view.
struct Vec3;

void MapVisReset();
// changed: the seen blocks differ from the last update's; waterSeen: water lies in view.
void MapVisUpdate(const Vec3& eye, float waterLevel, bool* changed, bool* waterSeen);
void MapVisSetAllVisible();
void MapVisDebugFree();
void MapVisDebugDraw();
