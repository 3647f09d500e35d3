#include "Engine/Map/Path/PathTileMap.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <math.h>

void PathRasterizeTileMap(const PathState* path, const Vec2& origin, uint32_t columns, uint32_t rows,
                          uint8_t* tileMap) {
    ASSERT(tileMap || !columns || !rows);
    const TArray<PathMap>& maps = path->staticData->map;
    if (!maps.Count())
        return;
    const PathMap& ground = maps[0];
    for (uint32_t i = 0; i < ground.trapezoidCount; ++i) {
        const PathTrapezoid& t = ground.trapezoids[i];
        if (t.yTop == t.yBottom || !isfinite(t.yTop) || !isfinite(t.yBottom) || !isfinite(t.xTopLeft) ||
            !isfinite(t.xTopRight) || !isfinite(t.xBottomLeft) || !isfinite(t.xBottomRight))
            continue;
        // Row steps k from the top edge down, clipped to the tile map so that far-out data
        // costs nothing: y = y0 + 96 k, and both sides move with their slopes.
        double height = (double)t.yTop - t.yBottom;
        double leftSlope = ((double)t.xBottomLeft - t.xTopLeft) / height;
        double rightSlope = ((double)t.xBottomRight - t.xTopRight) / height;
        double y0 = (double)origin.y - t.yTop;
        double yEnd = fmin((double)origin.y - t.yBottom, (double)rows * PATH_TILE_SIZE);
        double kFirst = y0 < 0 ? ceil(-y0 / PATH_TILE_SIZE) : 0;
        // At most one step a tile row: k counts in whole steps from kFirst.
        for (uint32_t step = 0; step <= rows; ++step) {
            double k = kFirst + step;
            double y = y0 + k * PATH_TILE_SIZE;
            if (!(y < yEnd))
                break;
            double left = (double)t.xTopLeft - origin.x + k * PATH_TILE_SIZE * leftSlope;
            double right = (double)t.xTopRight - origin.x + k * PATH_TILE_SIZE * rightSlope;
            double row = floor(y / PATH_TILE_SIZE);
            if (row < 0 || row >= rows || right < left)
                continue;
            // From the left end's tile across the width in whole tiles, both ends included.
            double first = floor(left / PATH_TILE_SIZE);
            double last = first + floor((right - left) / PATH_TILE_SIZE);
            first = fmax(first, 0);
            last = fmin(last, (double)columns - 1);
            uint8_t* line = tileMap + (size_t)row * columns;
            for (double column = first; column <= last; column += 1)
                line[(size_t)column] = 0;
        }
    }
}
