#pragma once
// A map file of gentle terrain under two tile textures in bands, its tile files beside it, for
// the pictures of what stands on the ground.

#include <filesystem>
#include <stdint.h>
#include <string>

struct TestBandedTerrain {
    unsigned colors[2][3];      // the two tiles' colours
    unsigned checkerBlocks;     // each tile is a checker of squares this many DXT blocks wide
    unsigned shadeNum, shadeDen;  // the checker's dark squares: the colour times num / den
    uint8_t intensity;          // the terrain's vertex light
    const char* mapName;        // the map file's name in the folder
};

// A 256 x 256 DXT3 tile file: a checker of two shades of the colour, opaque.
std::string TestTerrainTileFile(unsigned r, unsigned g, unsigned b, unsigned checkerBlocks, unsigned shadeNum,
                                unsigned shadeDen);
// Writes the tiles and the 6144 x 6144 map into the folder; the map's path.
std::u16string TestWriteBandedTerrainMap(const std::filesystem::path& folder, const TestBandedTerrain& terrain);
