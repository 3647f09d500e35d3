#include "Engine/Map/Terrain/TerrainTile.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTextureTestFiles.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <string.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const uint8_t SOLID[TILE_BLOCK_BYTES] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0, 0, 0, 0, 0, 0};

uint32_t Word(const std::string& s, size_t at) {
    uint32_t v;
    memcpy(&v, s.data() + at, 4);
    return v;
}

unsigned Blocks(unsigned side, unsigned level) {
    unsigned b = (side >> level) / 4;
    return b ? b * b : 1;
}

// A DXT3 image whose every block is distinct: alpha bytes from the block's level and index,
// colour end-points red and blue, indices varying.
void** PatternImage(unsigned side, unsigned levels) {
    void** image = GrImageCreate(GR_FORMAT_DXT3, {side, side}, levels, nullptr);
    for (unsigned l = 0; l < levels; ++l)
        for (unsigned b = 0; b < Blocks(side, l); ++b) {
            uint8_t* block = (uint8_t*)image[l] + b * TILE_BLOCK_BYTES;
            for (unsigned i = 0; i < 8; ++i)
                block[i] = (uint8_t)(b * 7 + i + l * 31);
            block[8] = 0x00, block[9] = 0xF8;   // c0 red
            block[10] = 0x1F, block[11] = 0x00;  // c1 blue
            for (unsigned i = 12; i < 16; ++i)
                block[i] = (uint8_t)(b * 13 + i);
        }
    return image;
}

std::string Save(const char16_t* name, void** image, unsigned format, unsigned side, unsigned levels) {
    TArray<uint8_t> file;
    EXPECT_TRUE(GrImageSaveToMemory(&file, name, image, nullptr, format, {side, side}, levels));
    return std::string((const char*)file.Ptr(), file.Count());
}

std::string Converted(const std::string& raw) {
    TArray<uint8_t> out;
    EXPECT_TRUE(TerrainTileConvert((uint32_t)raw.size(), raw.data(), &out));
    return std::string((const char*)out.Ptr(), out.Count());
}

bool IsSolid(const TerrainTile& tile) {
    if (tile.color != TILE_SOLID_COLOR || !tile.solidWhite)
        return false;
    for (unsigned l = 0; l < LTILE_LEVELS; ++l)
        for (unsigned b = 0; b < Blocks(LTILE_TEXEL_CX, l); ++b)
            if (memcmp((uint8_t*)tile.loTile[l] + b * TILE_BLOCK_BYTES, SOLID, TILE_BLOCK_BYTES))
                return false;
    for (unsigned l = 0; l < HTILE_LEVELS; ++l)
        for (unsigned b = 0; b < Blocks(HTILE_TEXEL_CX, l); ++b)
            if (memcmp((uint8_t*)tile.hiTile[l] + b * TILE_BLOCK_BYTES, SOLID, TILE_BLOCK_BYTES))
                return false;
    return true;
}

class TerrainTileFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        IoInit();
        m_folder = TestMakeTempFolder("TerrainTile");
        void** image = PatternImage(HTILE_TEXEL_CX, 1);
        m_raw = Save(u"tile.dds", image, GR_FORMAT_DXT3, HTILE_TEXEL_CX, 1);
        GrImageFree(image);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::u16string Path(const std::string& name) const { return GrTestWide((m_folder / name).string()); }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream((m_folder / name).string(), std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
    }
    std::string Read(const std::string& name) const {
        HFile file = FileOpenPath(Path(name).c_str(), FILE_OPEN_READ, nullptr);
        if (!file)
            return std::string();
        uint32_t bytes = 0;
        void* data = FileReadAll(file, &bytes);
        std::string out(data ? (const char*)data : "", data ? bytes : 0);
        if (data)
            FileReleaseData(file, data);
        HandleClose(file);
        return out;
    }
    bool Load(const std::string& name, TerrainTile* tile) const {
        std::u16string path = Path(name);
        HFile file = FileOpenPath(path.c_str(), FILE_OPEN_READ, nullptr);
        bool ok = TerrainTileLoad(tile, path.c_str(), file);
        HandleCloseOptional(file);
        return ok;
    }
    std::filesystem::path m_folder;
    std::string m_raw;
};

}  // namespace

// Turning twice gives the block back; once, texel i takes texel 15 - i's alpha and index and
// the end-points stay.
TEST(TerrainTile, ABlockTurnsByHalfATurn) {
    uint8_t block[TILE_BLOCK_BYTES];
    for (unsigned i = 0; i < TILE_BLOCK_BYTES; ++i)
        block[i] = (uint8_t)(i * 37 + 5);
    uint8_t turned[TILE_BLOCK_BYTES];
    memcpy(turned, block, sizeof(block));
    TerrainTileTurnBlock(turned);
    auto alpha = [](const uint8_t* b, unsigned t) { return b[t / 2] >> (4 * (t % 2)) & 15; };
    auto index = [](const uint8_t* b, unsigned t) { return b[12 + t / 4] >> (2 * (t % 4)) & 3; };
    for (unsigned t = 0; t < 16; ++t) {
        EXPECT_EQ(alpha(turned, t), alpha(block, 15 - t)) << t;
        EXPECT_EQ(index(turned, t), index(block, 15 - t)) << t;
    }
    EXPECT_EQ(memcmp(turned + 8, block + 8, 4), 0);
    TerrainTileTurnBlock(turned);
    EXPECT_EQ(memcmp(turned, block, sizeof(block)), 0);
}

// The colour of the first texel's palette entry, back in RGB565 with rounding.
TEST(TerrainTile, TheColourIsTheFirstTexelsPaletteEntry) {
    const struct {
        uint16_t c0, c1;
        uint8_t index;
        uint16_t expect;
    } cases[] = {
        {0xF800, 0x001F, 0, 0xF800},
        {0xF800, 0x001F, 1, 0x001F},
        {0xF800, 0x001F, 2, 0xA80A},  // (2 * 255 + 0 + 1) / 3 = 170 red, 85 blue
        {0xF800, 0x001F, 3, 0x5015},
        {0xFFFF, 0x0000, 0, 0xFFFF},
        {0x07E0, 0x0000, 2, 0x0540},  // green 255 -> 170 -> 42
    };
    for (const auto& c : cases) {
        uint8_t block[TILE_BLOCK_BYTES] = {};
        block[8] = (uint8_t)c.c0, block[9] = (uint8_t)(c.c0 >> 8);
        block[10] = (uint8_t)c.c1, block[11] = (uint8_t)(c.c1 >> 8);
        block[12] = c.index;
        EXPECT_EQ(TerrainTileBlockColor(block), c.expect) << std::hex << c.c0 << " " << (int)c.index;
    }
}

// Cell-major order: each level's 16 cells one after the other, each cell's blocks row by row.
TEST(TerrainTile, CellMajorOrderGroupsEachCellsBlocks) {
    void** source = PatternImage(LTILE_TEXEL_CX, LTILE_LEVELS);
    void** ordered = TerrainTileCellMajor(source);
    for (unsigned l = 0; l < LTILE_LEVELS; ++l) {
        unsigned s = 8 >> l, row = 4 * s;
        for (unsigned c = 0; c < TILE_CELLS; ++c)
            for (unsigned by = 0; by < s; ++by)
                for (unsigned bx = 0; bx < s; ++bx) {
                    unsigned from = ((c / 4) * s + by) * row + (c % 4) * s + bx;
                    unsigned to = c * s * s + by * s + bx;
                    ASSERT_EQ(memcmp((uint8_t*)ordered[l] + to * TILE_BLOCK_BYTES,
                                     (uint8_t*)source[l] + from * TILE_BLOCK_BYTES, TILE_BLOCK_BYTES),
                              0)
                        << l << " " << c;
                }
    }
    GrImageFree(ordered);
    GrImageFree(source);
}

// A single-piece cell is one 32 x 32 quadrant of level 2, turned for the pieces with the
// high bit: (cell, quadrant, turned).
TEST(TerrainTile, SinglePieceCellsHoldTheirQuadrant) {
    void** image = PatternImage(HTILE_TEXEL_CX, HTILE_LEVELS);
    HRiff riff = RiffCreate(TILE_RIFF_TYPE);
    ASSERT_TRUE(TerrainTileBuildLoRes(riff, image));
    uint32_t bytes = 0;
    const void* chunk = RiffReadChunk(riff, TILE_CHUNK_LORES, &bytes);
    ASSERT_TRUE(chunk);
    void** lo = nullptr;
    unsigned format = 0, levels = 0;
    Coord2u dims = {0, 0};
    ASSERT_TRUE(GrImageLoad(chunk, bytes, &lo, nullptr, &format, &dims, &levels));
    RiffReleaseChunk(riff, TILE_CHUNK_LORES);
    EXPECT_EQ(format, (unsigned)GR_FORMAT_DXT3);
    EXPECT_EQ(dims.x, LTILE_TEXEL_CX);
    EXPECT_EQ(levels, LTILE_LEVELS);
    const struct {
        unsigned cell, quadrant;
        bool turned;
    } cases[] = {{1, 3, true}, {2, 1, false}, {3, 0, true}, {4, 1, true},
                 {5, 2, false}, {8, 3, false}, {10, 2, true}, {12, 0, false}};
    for (const auto& c : cases)
        for (unsigned by = 0; by < 8; ++by)
            for (unsigned bx = 0; bx < 8; ++bx) {
                unsigned qx = 8 * (c.quadrant & 1), qy = 8 * (c.quadrant >> 1);
                unsigned sx = c.turned ? qx + 7 - bx : qx + bx, sy = c.turned ? qy + 7 - by : qy + by;
                uint8_t want[TILE_BLOCK_BYTES];
                memcpy(want, (uint8_t*)image[2] + (sy * 16 + sx) * TILE_BLOCK_BYTES, TILE_BLOCK_BYTES);
                if (c.turned)
                    TerrainTileTurnBlock(want);
                const uint8_t* got = (uint8_t*)lo[0] + (c.cell * 64 + by * 8 + bx) * TILE_BLOCK_BYTES;
                ASSERT_EQ(memcmp(got, want, TILE_BLOCK_BYTES), 0) << c.cell << " " << bx << "," << by;
            }
    GrImageFree(lo);
    HandleClose(riff);
    GrImageFree(image);
}

// The conversion: the re-encoded image with every level, the appendix, and the trailer n, 0,
// "XTTM" with n the image's length.
TEST_F(TerrainTileFileTest, AConvertedFileEndsWithItsTrailer) {
    std::string file = Converted(m_raw);
    ASSERT_GT(file.size(), 12u);
    uint32_t n = Word(file, file.size() - 12);
    EXPECT_EQ(Word(file, file.size() - 8), 0u);
    EXPECT_EQ(file.substr(file.size() - 4), "XTTM");
    ASSERT_LT(n, file.size());
    EXPECT_EQ(file.substr(0, 4), "MTTX");
    EXPECT_EQ(RiffDataGetType((uint32_t)(file.size() - 12 - n), file.data() + n), TILE_RIFF_TYPE);
    unsigned format = 0, levels = 0;
    Coord2u dims = {0, 0};
    ASSERT_TRUE(GrImageLoad(file.data(), n, nullptr, nullptr, &format, &dims, &levels));
    EXPECT_EQ(levels, HTILE_LEVELS);
    // The same conversion serves downloaded files.
    TArray<uint8_t> out;
    out.Add((const uint8_t*)"old", 3);
    EXPECT_TRUE(TerrainTextureBloat((uint32_t)m_raw.size(), m_raw.data(), &out));
    EXPECT_EQ(std::string((const char*)out.Ptr(), out.Count()), file);
}

// A file without the appendix is converted, written back whole and loads; loading it again
// reads it as it is.
TEST_F(TerrainTileFileTest, AFileWithoutAppendixIsConvertedOnceAndWrittenBack) {
    Write("grass.dds", m_raw);
    TerrainTile tile{};
    ASSERT_TRUE(Load("grass.dds", &tile));
    EXPECT_FALSE(tile.solidWhite);
    EXPECT_EQ(tile.name, Path("grass.dds"));
    std::string stored = Read("grass.dds");
    EXPECT_EQ(stored, Converted(m_raw));
    uint8_t colorBlock[TILE_BLOCK_BYTES];
    memcpy(colorBlock, tile.hiTile[HTILE_LEVELS - 1], TILE_BLOCK_BYTES);
    EXPECT_EQ(tile.color, TerrainTileBlockColor(colorBlock));
    TerrainTileDestroy(&tile);

    TerrainTile again{};
    ASSERT_TRUE(Load("grass.dds", &again));
    EXPECT_EQ(Read("grass.dds"), stored);
    EXPECT_EQ(again.color, tile.color);
    TerrainTileDestroy(&again);
}

// Broken files give the solid white tile with colour 0xFFFF, never a read past the data.
TEST_F(TerrainTileFileTest, BrokenFilesGiveTheSolidWhiteTile) {
    std::string good = Converted(m_raw);
    void** small = PatternImage(128, 1);
    std::string smallRaw = Save(u"s.dds", small, GR_FORMAT_DXT3, 128, 1);
    GrImageFree(small);
    void** argb = GrImageCreate(GR_FORMAT_ARGB_8888, {256, 256}, 1, nullptr);
    memset(argb[0], 0x80, 256 * 256 * 4);
    std::string argbRaw = Save(u"a.dds", argb, GR_FORMAT_ARGB_8888, 256, 1);
    GrImageFree(argb);

    std::string secondWord = good;
    secondWord[secondWord.size() - 8] = 1;  // treated as missing: the whole file is no image
    std::string offsetPast = good;
    uint32_t past = (uint32_t)good.size();
    memcpy(&offsetPast[offsetPast.size() - 12], &past, 4);
    // Chunk 2 of 3 bytes: rebuild the appendix by hand.
    uint32_t n = Word(good, good.size() - 12);
    HRiff riff = RiffOpen(0, (uint32_t)(good.size() - 12 - n), good.data() + n);
    ASSERT_TRUE(riff);
    uint32_t loBytes = 0;
    const char* lo = (const char*)RiffReadChunk(riff, TILE_CHUNK_LORES, &loBytes);
    std::string loChunk(lo, loBytes);
    RiffReleaseChunk(riff, TILE_CHUNK_LORES);
    HandleClose(riff);
    HRiff bad = RiffCreate(TILE_RIFF_TYPE);
    RiffWriteChunkBegin(bad, TILE_CHUNK_LORES)->Add((const uint8_t*)loChunk.data(), (unsigned)loChunk.size());
    RiffWriteChunkEnd(bad, TILE_CHUNK_LORES);
    RiffWriteChunkBegin(bad, TILE_CHUNK_COLOR)->Add((const uint8_t*)"\x01\x02\x03", 3);
    RiffWriteChunkEnd(bad, TILE_CHUNK_COLOR);
    TArray<uint8_t> appendix;
    RiffSave(bad, &appendix);
    HandleClose(bad);
    std::string threeByteColor = good.substr(0, n) + std::string((const char*)appendix.Ptr(), appendix.Count()) +
                                 good.substr(good.size() - 12);

    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"shorter than the trailer", "XTTM"},
        {"only a trailer", std::string("\0\0\0\0\0\0\0\0XTTM", 12)},
        {"128 x 128", smallRaw},
        {"not DXT3", argbRaw},
        {"nonzero second word", secondWord},
        {"offset past the data", offsetPast},
        {"3-byte colour", threeByteColor},
    };
    for (const auto& c : cases) {
        Write("bad.dds", c.bytes);
        TerrainTile tile{};
        EXPECT_FALSE(Load("bad.dds", &tile)) << c.what;
        EXPECT_TRUE(IsSolid(tile)) << c.what;
        TerrainTileDestroy(&tile);
        // A failed conversion leaves the file as it was.
        EXPECT_EQ(Read("bad.dds"), c.bytes) << c.what;
    }
    TerrainTile none{};
    EXPECT_FALSE(TerrainTileLoad(&none, u"missing.dds", nullptr));
    EXPECT_TRUE(IsSolid(none));
    EXPECT_EQ(none.name, u"missing.dds");
    TerrainTileDestroy(&none);
}

TEST(TerrainTile, TheSolidTileIsWhite) {
    TerrainTile tile{};
    TerrainTileInitSolid(&tile);
    EXPECT_EQ(tile.name, u"SolidWhite");
    EXPECT_TRUE(IsSolid(tile));
    TerrainTileDestroy(&tile);
}
