#include "Engine/Map/Terrain/TerrainTile.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgFmt.h"

#include <string.h>

namespace {

constexpr unsigned QUADRANT_TEXELS = 32;
constexpr unsigned LEVEL2_TEXELS = 64;
constexpr unsigned LEVEL2_BLOCKS = LEVEL2_TEXELS / 4;
constexpr unsigned QUADRANT_BLOCKS = QUADRANT_TEXELS / 4;
constexpr uint16_t PIECE_TURNED = 0x8000;
constexpr uint16_t PIECE_NONE = 0xFFFF;

// Per corner mask: the quadrants (bit 0 right column, bit 1 lower row; PIECE_TURNED for the
// turned image) laid one over the other.
const uint16_t CELL_PIECES[TILE_CELLS][2] = {
    {0x8000, 0x0}, {0x8003, PIECE_NONE}, {0x1, PIECE_NONE},    {0x8000, PIECE_NONE},
    {0x8001, PIECE_NONE}, {0x2, PIECE_NONE},    {0x8001, 0x1}, {0x2, 0x1},
    {0x3, PIECE_NONE},    {0x8003, 0x3},        {0x8002, PIECE_NONE}, {0x8000, 0x3},
    {0x0, PIECE_NONE},    {0x0, 0x8003},        {0x0, 0x1},    {0x8002, 0x2},
};

const uint8_t SOLID_BLOCK[TILE_BLOCK_BYTES] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                               0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

uint32_t Load32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void Store32(TArray<uint8_t>* out, uint32_t value) {
    const uint8_t bytes[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24)};
    out->Add(bytes, 4);
}

unsigned LevelBlocks(unsigned texels, unsigned level) {
    unsigned side = (texels >> level) / 4;
    return side ? side : 1;
}

void FillBlocks(void* bits, unsigned blocks) {
    for (unsigned b = 0; b < blocks; ++b)
        memcpy((uint8_t*)bits + b * TILE_BLOCK_BYTES, SOLID_BLOCK, TILE_BLOCK_BYTES);
}

void FreeImages(TerrainTile* tile) {
    if (tile->loTile)
        GrImageFree(tile->loTile);
    if (tile->hiTile)
        GrImageFree(tile->hiTile);
    tile->loTile = tile->hiTile = nullptr;
}

const char16_t* Label(const TerrainTile* tile, const char16_t* path) {
    return path ? path : tile->name.c_str();
}

// The appendix is present when the trailer ends in the tag with a zero second word.
bool HasTrailer(const uint8_t* data, uint32_t bytes) {
    if (bytes < TILE_TRAILER_BYTES)
        return false;
    const uint8_t* trailer = data + bytes - TILE_TRAILER_BYTES;
    return Load32(trailer + 8) == TILE_TRAILER_TAG && Load32(trailer + 4) == 0;
}

// The tag with a nonzero second word: a tile file whose trailer is damaged. Converting it would
// bury the broken appendix inside a new file, so it is refused instead.
bool HasDamagedTrailer(const uint8_t* data, uint32_t bytes) {
    if (bytes < TILE_TRAILER_BYTES)
        return false;
    const uint8_t* trailer = data + bytes - TILE_TRAILER_BYTES;
    return Load32(trailer + 8) == TILE_TRAILER_TAG && Load32(trailer + 4) != 0;
}

// A decoded DXT3 image of exactly the given side, or null (freed).
void** LoadDxt3(const void* data, uint32_t bytes, unsigned side, unsigned* levels) {
    void** image = nullptr;
    unsigned format = 0;
    Coord2u dims = {0, 0};
    if (!GrImageLoad(data, bytes, &image, nullptr, &format, &dims, levels))
        return nullptr;
    if (format != GR_FORMAT_DXT3 || dims.x != side || dims.y != side) {
        GrImageFree(image);
        return nullptr;
    }
    return image;
}

// Steps after the appendix is known to be there: the cell image, the colour, the full image.
bool Decode(TerrainTile* tile, const uint8_t* data, uint32_t bytes, const char16_t* label) {
    uint32_t n = Load32(data + bytes - TILE_TRAILER_BYTES);
    uint32_t body = bytes - TILE_TRAILER_BYTES;
    // The offset comes from the file: past the data it is a broken file, not a container.
    if (n > body) {
        LogWriteW(LOG_TYPE_ERROR, u"Terrain texture '%s': appendix offset %u past the data", label, (unsigned)n);
        return false;
    }
    HRiff riff = RiffOpen(RIFF_CREATE_BORROW, body - n, data + n);
    if (!riff)
        return false;
    bool ok = false;
    uint32_t loBytes = 0, colorBytes = 0;
    const void* lo = RiffReadChunk(riff, TILE_CHUNK_LORES, &loBytes);
    unsigned levels = 0;
    void** loTile = lo ? LoadDxt3(lo, loBytes, LTILE_TEXEL_CX, &levels) : nullptr;
    if (lo)
        RiffReleaseChunk(riff, TILE_CHUNK_LORES);
    if (loTile && levels < LTILE_LEVELS) {
        GrImageFree(loTile);
        loTile = nullptr;
    }
    const uint8_t* color = (const uint8_t*)RiffReadChunk(riff, TILE_CHUNK_COLOR, &colorBytes);
    uint16_t colorValue = color && colorBytes == 2 ? (uint16_t)(color[0] | color[1] << 8) : 0;
    if (color)
        RiffReleaseChunk(riff, TILE_CHUNK_COLOR);
    if (loTile && color && colorBytes == 2) {
        void** hiTile = LoadDxt3(data, bytes, HTILE_TEXEL_CX, &levels);
        if (hiTile && levels < HTILE_LEVELS)
            GrImageBuildMips(hiTile, nullptr, GR_FORMAT_DXT3, {HTILE_TEXEL_CX, HTILE_TEXEL_CY}, levels, 0, 0);
        if (hiTile) {
            tile->loTile = loTile;
            tile->hiTile = hiTile;
            tile->color = colorValue;
            tile->solidWhite = false;
            loTile = nullptr;
            ok = true;
        }
    }
    if (!ok)
        LogWriteW(LOG_TYPE_ERROR, u"Terrain texture '%s': the appendix holds no usable tile", label);
    if (loTile)
        GrImageFree(loTile);
    HandleClose(riff);
    return ok;
}

// The converted file replaces the old one whole: a stand-alone file is written beside it and
// renamed over it, an archive stream is replaced by the archive, so a crash never leaves a
// half-written tile.
void WriteBack(const char16_t* path, const TArray<uint8_t>& bytes) {
    HFile out = FileOpenPath(path, FILE_OPEN_WRITE | FILE_OPEN_REPLACE_SAFELY, nullptr);
    if (!out)
        return;
    if (!FileWrite(out, bytes.Ptr(), bytes.Count()))
        LogWriteW(LOG_TYPE_ERROR, u"Terrain texture '%s': the converted file was not stored", path);
    HandleClose(out);
}

}  // namespace

void TerrainTileTurnBlock(uint8_t block[TILE_BLOCK_BYTES]) {
    uint8_t alpha[8];
    for (unsigned i = 0; i < 8; ++i) {
        uint8_t b = block[7 - i];
        alpha[i] = (uint8_t)(b >> 4 | b << 4);
    }
    memcpy(block, alpha, 8);
    uint8_t indices[4];
    for (unsigned i = 0; i < 4; ++i) {
        uint8_t b = block[15 - i];
        indices[i] = (uint8_t)((b >> 6 & 3) | (b >> 2 & 0xC) | (b << 2 & 0x30) | (b << 6 & 0xC0));
    }
    memcpy(block + 12, indices, 4);
}

uint16_t TerrainTileBlockColor(const uint8_t block[TILE_BLOCK_BYTES]) {
    const uint8_t* colors = block + 8;
    unsigned c[2][3];
    for (unsigned k = 0; k < 2; ++k) {
        unsigned v = colors[2 * k] | colors[2 * k + 1] << 8;
        unsigned r5 = v >> 11, g6 = v >> 5 & 63, b5 = v & 31;
        c[k][0] = r5 << 3 | r5 >> 2;
        c[k][1] = g6 << 2 | g6 >> 4;
        c[k][2] = b5 << 3 | b5 >> 2;
    }
    unsigned index = colors[4] & 3, rgb[3];
    for (unsigned ch = 0; ch < 3; ++ch) {
        unsigned a = c[0][ch], b = c[1][ch];
        const unsigned palette[4] = {a, b, (2 * a + b + 1) / 3, (a + 2 * b + 1) / 3};
        rgb[ch] = palette[index];
    }
    unsigned r5 = (rgb[0] - rgb[0] / 32 + 4) / 8, g6 = (rgb[1] - rgb[1] / 64 + 2) / 4,
             b5 = (rgb[2] - rgb[2] / 32 + 4) / 8;
    return (uint16_t)(r5 << 11 | g6 << 5 | b5);
}

void** TerrainTileCellMajor(const void* const* source) {
    void** out = GrImageCreate(GR_FORMAT_DXT3, {LTILE_TEXEL_CX, LTILE_TEXEL_CY}, LTILE_LEVELS, nullptr);
    for (unsigned level = 0; level < LTILE_LEVELS; ++level) {
        unsigned s = 8 >> level, pitch = 4 * s * TILE_BLOCK_BYTES;
        const uint8_t* from = (const uint8_t*)source[level];
        uint8_t* to = (uint8_t*)out[level];
        for (unsigned cy = 0; cy < 4; ++cy)
            for (unsigned cx = 0; cx < 4; ++cx)
                for (unsigned row = 0; row < s; ++row) {
                    memcpy(to, from + (cy * s + row) * pitch + cx * s * TILE_BLOCK_BYTES, s * TILE_BLOCK_BYTES);
                    to += s * TILE_BLOCK_BYTES;
                }
    }
    return out;
}

bool TerrainTileBuildLoRes(HRiff riff, const void* const* image) {
    // Level 2 with its own mips stands for a 64 x 64 image.
    const void* const* level2 = image + 2;
    const Coord2u side = {LEVEL2_TEXELS, LEVEL2_TEXELS};
    void** turned = GrImageCreate(GR_FORMAT_DXT3, side, 0, nullptr);
    const uint8_t* from = (const uint8_t*)level2[0];
    uint8_t* to = (uint8_t*)turned[0];
    for (unsigned by = 0; by < LEVEL2_BLOCKS; ++by)
        for (unsigned bx = 0; bx < LEVEL2_BLOCKS; ++bx) {
            unsigned qx = bx / QUADRANT_BLOCKS * QUADRANT_BLOCKS, qy = by / QUADRANT_BLOCKS * QUADRANT_BLOCKS;
            unsigned tx = qx + QUADRANT_BLOCKS - 1 - (bx - qx), ty = qy + QUADRANT_BLOCKS - 1 - (by - qy);
            uint8_t* block = to + (ty * LEVEL2_BLOCKS + tx) * TILE_BLOCK_BYTES;
            memcpy(block, from + (by * LEVEL2_BLOCKS + bx) * TILE_BLOCK_BYTES, TILE_BLOCK_BYTES);
            TerrainTileTurnBlock(block);
        }
    GrImageBuildMips(turned, nullptr, GR_FORMAT_DXT3, side, 1, 0, 0);

    const Coord2u cellsDims = {LTILE_TEXEL_CX, LTILE_TEXEL_CY};
    void** cells = GrImageCreate(GR_FORMAT_DXT3, cellsDims, 0, nullptr);
    bool ok = true;
    for (unsigned c = 0; c < TILE_CELLS && ok; ++c)
        for (unsigned p = 0; p < 2 && ok; ++p) {
            uint16_t piece = CELL_PIECES[c][p];
            if (piece == PIECE_NONE)
                break;
            const void* const* source = piece & PIECE_TURNED ? turned : level2;
            uint32_t x0 = piece & 1 ? QUADRANT_TEXELS : 0, y0 = piece & 2 ? QUADRANT_TEXELS : 0;
            const ImgRect rect = {x0, y0, x0 + QUADRANT_TEXELS, y0 + QUADRANT_TEXELS};
            const Coord2u at = {QUADRANT_TEXELS * (c % 4), QUADRANT_TEXELS * (c / 4)};
            ok = GrImageBltRect(cells, nullptr, GR_FORMAT_DXT3, at, cellsDims, source, nullptr, GR_FORMAT_DXT3, rect,
                                side, 0, p ? 1 : 0);
        }
    void** ordered = ok ? TerrainTileCellMajor(cells) : nullptr;
    if (ordered) {
        TArray<uint8_t>* chunk = RiffWriteChunkBegin(riff, TILE_CHUNK_LORES);
        ok = GrImageSaveToMemory(chunk, u"dds", ordered, nullptr, GR_FORMAT_DXT3, cellsDims, LTILE_LEVELS);
        RiffWriteChunkEnd(riff, TILE_CHUNK_LORES);
        GrImageFree(ordered);
    }
    GrImageFree(cells);
    GrImageFree(turned);
    return ok;
}

void TerrainTileWriteColor(HRiff riff, const void* const* image) {
    uint16_t color = TerrainTileBlockColor((const uint8_t*)image[HTILE_LEVELS - 1]);
    TArray<uint8_t>* chunk = RiffWriteChunkBegin(riff, TILE_CHUNK_COLOR);
    const uint8_t bytes[2] = {(uint8_t)color, (uint8_t)(color >> 8)};
    chunk->Add(bytes, 2);
    RiffWriteChunkEnd(riff, TILE_CHUNK_COLOR);
}

bool TerrainTileConvert(uint32_t bytes, const void* data, TArray<uint8_t>* out) {
    ASSERT(out);
    out->Clear();
    unsigned levels = 0;
    void** image = data ? LoadDxt3(data, bytes, HTILE_TEXEL_CX, &levels) : nullptr;
    if (!image)
        return false;
    const Coord2u dims = {HTILE_TEXEL_CX, HTILE_TEXEL_CY};
    if (levels < HTILE_LEVELS)
        GrImageBuildMips(image, nullptr, GR_FORMAT_DXT3, dims, levels, 0, 0);
    bool ok = GrImageSaveToMemory(out, u"mttx", image, nullptr, GR_FORMAT_DXT3, dims, HTILE_LEVELS);
    uint32_t n = out->Count();
    HRiff riff = ok ? RiffCreate(TILE_RIFF_TYPE) : nullptr;
    if (riff) {
        ok = TerrainTileBuildLoRes(riff, image);
        TerrainTileWriteColor(riff, image);
        if (ok)
            RiffSave(riff, out);
        HandleClose(riff);
    }
    GrImageFree(image);
    if (!ok) {
        out->Clear();
        return false;
    }
    Store32(out, n);
    Store32(out, 0);
    Store32(out, TILE_TRAILER_TAG);
    return true;
}

void TerrainTileFillSolid(TerrainTile* tile) {
    FreeImages(tile);
    tile->loTile = GrImageCreate(GR_FORMAT_DXT3, {LTILE_TEXEL_CX, LTILE_TEXEL_CY}, LTILE_LEVELS, nullptr);
    for (unsigned l = 0; l < LTILE_LEVELS; ++l)
        FillBlocks(tile->loTile[l], LevelBlocks(LTILE_TEXEL_CX, l) * LevelBlocks(LTILE_TEXEL_CY, l));
    tile->hiTile = GrImageCreate(GR_FORMAT_DXT3, {HTILE_TEXEL_CX, HTILE_TEXEL_CY}, HTILE_LEVELS, nullptr);
    for (unsigned l = 0; l < HTILE_LEVELS; ++l)
        FillBlocks(tile->hiTile[l], LevelBlocks(HTILE_TEXEL_CX, l) * LevelBlocks(HTILE_TEXEL_CY, l));
    tile->color = TILE_SOLID_COLOR;
    tile->solidWhite = true;
}

void TerrainTileInitSolid(TerrainTile* tile) {
    tile->name = u"SolidWhite";
    tile->loTile = tile->hiTile = nullptr;
    tile->atlasU = tile->atlasV = 0;
    TerrainTileFillSolid(tile);
}

void TerrainTileDestroy(TerrainTile* tile) {
    FreeImages(tile);
    tile->name.clear();
}

bool TerrainTileReadData(TerrainTile* tile, uint32_t bytes, const void* data, const char16_t* label,
                         TArray<uint8_t>* converted) {
    FreeImages(tile);
    converted->Clear();
    const uint8_t* use = (const uint8_t*)data;
    uint32_t useBytes = data ? bytes : 0;
    bool ok = false;
    if (HasDamagedTrailer(use, useBytes)) {
        LogWriteW(LOG_TYPE_ERROR, u"Terrain texture '%s': damaged trailer", label);
    } else if (HasTrailer(use, useBytes)) {
        ok = Decode(tile, use, useBytes, label);
    } else if (data) {
        LogWriteW(LOG_TYPE_PERF, u"Bloating terrain texture: '%s'", label);
        if (TerrainTileConvert(useBytes, use, converted))
            ok = Decode(tile, converted->Ptr(), converted->Count(), label);
    }
    if (!ok)
        TerrainTileFillSolid(tile);
    return ok;
}

bool TerrainTileReadFile(TerrainTile* tile, HFile file, const char16_t* path) {
    if (!file) {
        TerrainTileFillSolid(tile);
        return false;
    }
    uint32_t bytes = 0;
    void* data = FileReadAll(file, &bytes);
    TArray<uint8_t> converted;
    bool ok = TerrainTileReadData(tile, bytes, data, Label(tile, path), &converted);
    if (data)
        FileReleaseData(file, data);
    if (converted.Count() && path)
        WriteBack(path, converted);
    return ok;
}

bool TerrainTileLoad(TerrainTile* tile, const char16_t* name, HFile file) {
    tile->name = name ? name : u"";
    tile->loTile = tile->hiTile = nullptr;
    tile->atlasU = tile->atlasV = 0;
    tile->color = TILE_SOLID_COLOR;
    tile->solidWhite = true;
    bool ok = TerrainTileReadFile(tile, file, name);
    if (!ok)
        LogWriteW(LOG_TYPE_ERROR, u"Terrain texture '%s' failed to load.Solid texture substituted.", tile->name.c_str());
    return ok;
}
