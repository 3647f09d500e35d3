// Terrain tile texture files as the archive gives them: any bytes either load into a tile or
// leave the solid white one, never a stop or a read outside the data. A file converted on
// the way loads again as it is, without a second conversion.
//
// Input: the tile file.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Terrain/TerrainTile.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFF)
        return 0;
    TerrainTile tile{};
    TArray<uint8_t> converted;
    bool ok = TerrainTileReadData(&tile, (uint32_t)size, size ? data : nullptr, u"Fuzz.tile", &converted);
    Check(tile.loTile && tile.hiTile);
    Check(ok != tile.solidWhite);
    Check(ok || tile.color == TILE_SOLID_COLOR);
    if (converted.Count()) {
        TerrainTile again{};
        TArray<uint8_t> twice;
        Check(TerrainTileReadData(&again, converted.Count(), converted.Ptr(), u"Fuzz.tile", &twice) == ok);
        Check(!twice.Count());
        Check(again.color == tile.color);
        TerrainTileDestroy(&again);
    }
    TerrainTileDestroy(&tile);
    return 0;
}
