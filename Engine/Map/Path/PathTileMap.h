#pragma once
// Paints the ground plane's trapezoids into a map of 96-unit tiles: 0 where a trapezoid
// covers a tile, the rest left as it is.

#include "Engine/Map/Path/PathData.h"

constexpr float PATH_TILE_SIZE = 96;

// origin: the tile map's min x and max y; rows run toward smaller y. Painting is clipped to
// the tile map; without path maps nothing is painted.
void PathRasterizeTileMap(const PathState* path, const Vec2& origin, uint32_t columns, uint32_t rows,
                          uint8_t* tileMap);
