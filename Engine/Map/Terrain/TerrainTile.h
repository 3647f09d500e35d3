#pragma once
// A terrain tile: one ground texture file. The file holds the full tile image and, behind it,
// an appendix with the prepared low-resolution blend cells and the tile's average colour; a
// file without the appendix is converted once and written back. Whatever cannot be read
// leaves the solid white tile.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Services/Riff.h"

#include <stdint.h>
#include <string>

constexpr unsigned LTILE_TEXEL_CX = 128;
constexpr unsigned LTILE_TEXEL_CY = 128;
constexpr unsigned LTILE_LEVELS = 4;
constexpr unsigned HTILE_TEXEL_CX = 256;
constexpr unsigned HTILE_TEXEL_CY = 256;
constexpr unsigned HTILE_LEVELS = 9;
constexpr unsigned TILE_BLOCK_BYTES = 16;
constexpr unsigned TILE_CELLS = 16;  // one per corner mask

// The appendix: a container of this type with the cell image and the colour.
constexpr unsigned TILE_RIFF_TYPE = 7;
constexpr uint32_t TILE_CHUNK_LORES = 1;
constexpr uint32_t TILE_CHUNK_COLOR = 2;
// The trailer's three words: the appendix offset, 0 and this tag (bytes "XTTM").
constexpr uint32_t TILE_TRAILER_TAG = 0x4D545458;
constexpr unsigned TILE_TRAILER_BYTES = 12;
constexpr uint16_t TILE_SOLID_COLOR = 0xFFFF;

struct TerrainTile {
    std::u16string name;  // the file name, or "SolidWhite"
    void** loTile;        // DXT3 128 x 128, 4 levels, blocks in cell-major order
    void** hiTile;        // DXT3 256 x 256, 9 levels; null once the atlas took it over
    float atlasU, atlasV;
    uint16_t color;  // average colour, RGB565
    bool solidWhite;
    bool shared;  // the images are an earlier tile id's of the same name
};

// Reads the named file (file may be null: it did not open); false, logged, leaves the solid
// white tile.
bool TerrainTileLoad(TerrainTile* tile, const char16_t* name, HFile file);
void TerrainTileInitSolid(TerrainTile* tile);
void TerrainTileDestroy(TerrainTile* tile);
// path names the file for the write-back of a converted file (null: no write-back).
bool TerrainTileReadFile(TerrainTile* tile, HFile file, const char16_t* path);
// The same over a file held in memory (data may be null); a file without its appendix is
// converted into converted, which then holds the file to store (else it is left empty).
bool TerrainTileReadData(TerrainTile* tile, uint32_t bytes, const void* data, const char16_t* label,
                         TArray<uint8_t>* converted);
void TerrainTileFillSolid(TerrainTile* tile);

// A tile file without its appendix, held in memory, converted into out (emptied first): the
// image re-encoded with every level, the appendix and the trailer. False, out empty, for data
// that are no 256 x 256 DXT3 image.
bool TerrainTileConvert(uint32_t bytes, const void* data, TArray<uint8_t>* out);
// The appendix's chunks from the 256 x 256 DXT3 image with all its levels.
bool TerrainTileBuildLoRes(HRiff riff, const void* const* image);
void TerrainTileWriteColor(HRiff riff, const void* const* image);
// A DXT3 block turned by 180 degrees in place.
void TerrainTileTurnBlock(uint8_t block[TILE_BLOCK_BYTES]);
// Levels 0 to 3 of a 128 x 128 DXT3 image into a new 4-level image in cell-major order.
void** TerrainTileCellMajor(const void* const* source);
// The RGB565 colour of the first texel of a DXT block's palette.
uint16_t TerrainTileBlockColor(const uint8_t block[TILE_BLOCK_BYTES]);
