#pragma once
// The tile files of the world-map pictures of worlds 0 to 6; worlds 7 and 8 have none.

#include <stdint.h>

#include "Engine/Gr/Img/ImgFmt.h"

// count archive paths, row by row (index = y x CX + x); null for a tile that does not exist.
struct ConstFileList {
    uint32_t count;
    const char16_t* const* files;
};

struct ConstWorldMapFiles {
    ConstFileList chunk;
    ConstFileList parchment;
    ConstFileList satellite;
};

// The tile's archive path, or null for a missing tile and for worlds 7 and 8. chunk is the
// tile's column and row in the grid of that kind.
const char16_t* ConstWorldMapGetChunkFile(unsigned world, Coord2u chunk);
const char16_t* ConstWorldMapGetParchmentFile(unsigned world, Coord2u chunk);
const char16_t* ConstWorldMapGetSatelliteFile(unsigned world, Coord2u chunk);
