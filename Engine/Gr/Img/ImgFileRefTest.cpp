// BMP, TGA, PCX and DCX files against Pillow: files our writers make must decode in Pillow to
// the pixels we wrote, and files Pillow makes must load to the pixels Pillow wrote, compared
// as ARGB 8888. Intended differences, per case: channels of 5 and 6 bits may differ by the
// expansion rounding (tolerance 8 per channel); Pillow reads 16-bit TGA without its alpha bit;
// Pillow reads no 24-bit BMP with bit fields, so BGR 888 is checked by our own round trip
// only, as are TGA colour maps of 32-bit entries, which Pillow does not read either. Pillow
// marks its grey PCX files as colour with a grey palette, so they load as P 8; its 1-bit
// PCX files are not read. Pillow writes no DCX: the test wraps Pillow's PCX pages in one.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgBmp.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgPcx.h"
#include "Engine/Gr/Img/ImgTga.h"
#include "Engine/Gr/Img/ImgTestPillow.h"
#include "Tests/Support/TestSupport.h"

#include <random>
#include <string.h>
#include <string>
#include <vector>

namespace {

using ImgWriterFn = bool (*)(const void* const*, const uint32_t*, unsigned, const Coord2u&, unsigned,
                             TArray<uint8_t>*);
using ImgProbeFn = bool (*)(const void*, size_t, unsigned*, Coord2u*, unsigned*);
using ImgLoadFn = bool (*)(const void*, size_t, unsigned, const Coord2u&, unsigned, void* const*, const uint32_t*);

std::vector<uint32_t> ToArgb(void* const* slots, const uint32_t* palette, unsigned format, Coord2u dims) {
    std::vector<uint32_t> argb((size_t)dims.x * dims.y);
    // No hub converter reads XRGB 8888: it is ARGB with the alpha byte forced.
    if (format == GR_FORMAT_XRGB_8888) {
        for (size_t i = 0; i < argb.size(); ++i)
            argb[i] = ((const uint32_t*)slots[0])[i] | 0xFF000000u;
        return argb;
    }
    if (format == GR_FORMAT_P_8) {
        for (size_t i = 0; i < argb.size(); ++i)
            argb[i] = palette[((const uint8_t*)slots[0])[i]];
        return argb;
    }
    void* dest = argb.data();
    EXPECT_TRUE(ImgBltLevels(&dest, nullptr, GR_FORMAT_ARGB_8888, nullptr, slots, palette, format, nullptr, dims, 1,
                             0, nullptr));
    return argb;
}

void ExpectClose(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& theirs, unsigned tolerance,
                 uint32_t channels) {
    ASSERT_EQ(ours.size(), theirs.size());
    unsigned bad = 0;
    for (size_t i = 0; i < ours.size() && bad < 5; ++i) {
        for (unsigned shift = 0; shift < 32; shift += 8) {
            if (!((channels >> shift) & 0xFF))
                continue;
            int a = (ours[i] >> shift) & 0xFF, b = (theirs[i] >> shift) & 0xFF;
            if (abs(a - b) > (int)tolerance) {
                ADD_FAILURE() << "pixel " << i << std::hex << ": ours " << ours[i] << " theirs " << theirs[i];
                ++bad;
                break;
            }
        }
    }
}

struct WriteCase {
    const char* name;
    ImgWriterFn save;
    unsigned format;
    bool runs;          // runs of equal pixels, so that RLE pays off
    bool paletteAlpha;  // a P 8 palette with alpha
    unsigned tolerance;
    uint32_t channels;  // the ARGB bytes compared
};

TEST(ImgFileRef, PillowDecodesOurFiles) {
    const WriteCase cases[] = {
        {"a.bmp", ImgBmpSave, GR_FORMAT_RGB_888, false, false, 0, 0x00FFFFFF},
        {"b.bmp", ImgBmpSave, GR_FORMAT_XRGB_8888, false, false, 0, 0x00FFFFFF},
        {"c.bmp", ImgBmpSave, GR_FORMAT_RGB_565, false, false, 8, 0x00FFFFFF},
        {"d.bmp", ImgBmpSave, GR_FORMAT_RGB_555, false, false, 8, 0x00FFFFFF},
        {"f.bmp", ImgBmpSave, GR_FORMAT_P_8, false, false, 0, 0x00FFFFFF},
        {"g.bmp", ImgBmpSaveRle, GR_FORMAT_P_8, true, false, 0, 0x00FFFFFF},
        {"a.tga", ImgTgaSave, GR_FORMAT_ARGB_8888, false, false, 0, 0xFFFFFFFF},
        {"b.tga", ImgTgaSave, GR_FORMAT_ARGB_8888, true, false, 0, 0xFFFFFFFF},
        {"c.tga", ImgTgaSave, GR_FORMAT_RGB_888, true, false, 0, 0x00FFFFFF},
        {"d.tga", ImgTgaSave, GR_FORMAT_RGB_555, false, false, 8, 0x00FFFFFF},
        {"e.tga", ImgTgaSave, GR_FORMAT_ARGB_1555, true, false, 8, 0x00FFFFFF},
        {"f.tga", ImgTgaSave, GR_FORMAT_L_8, false, false, 0, 0x00FFFFFF},
        {"g.tga", ImgTgaSave, GR_FORMAT_P_8, false, false, 0, 0x00FFFFFF},
        {"h.tga", ImgTgaSave, GR_FORMAT_P_8, true, false, 0, 0x00FFFFFF},
        {"a.pcx", ImgPcxSave, GR_FORMAT_RGB_888, true, false, 0, 0x00FFFFFF},
        {"b.pcx", ImgPcxSave, GR_FORMAT_P_8, true, false, 0, 0x00FFFFFF},
        {"a.dcx", ImgDcxSave, GR_FORMAT_RGB_888, true, false, 0, 0x00FFFFFF},
    };
    std::filesystem::path folder = TestMakeTempFolder("ImgFileRef");
    std::mt19937 random(23);
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Coord2u dims = {37, 11};
        uint32_t* palette = nullptr;
        void** image = ImgMemAlloc(c.format, dims, 1, &palette);
        size_t bytes = (size_t)dims.x * dims.y * ImgFmtGetBitCount(c.format) / 8;
        uint8_t* bits = (uint8_t*)image[0];
        for (size_t i = 0; i < bytes; ++i)
            bits[i] = c.runs && i % 50 < 30 ? (uint8_t)(i / 50) : (uint8_t)random();
        if (palette) {
            for (unsigned i = 0; i < 256; ++i)
                palette[i] = (c.paletteAlpha ? (uint32_t)random() << 24 : 0xFF000000u) | (random() & 0xFFFFFF);
        }
        TArray<uint8_t> file;
        ASSERT_TRUE(c.save((const void* const*)image, palette, c.format, dims, 1, &file));
        std::filesystem::path path = folder / c.name;
        TestWriteFile(path, std::string((const char*)file.Ptr(), file.Count()));
        std::vector<uint32_t> theirs;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(TestPillowDecode(path, &theirs, &w, &h));
        EXPECT_EQ(w, dims.x);
        EXPECT_EQ(h, dims.y);
        ExpectClose(ToArgb(image, palette, c.format, dims), theirs, c.tolerance, c.channels);
        MemFree(image);
    }
    std::filesystem::remove_all(folder);
}

// Run-length TGA files of images whose runs and raw stretches meet at row ends: Pillow reads
// only files whose packets stay inside their rows.
TEST(ImgFileRef, PillowDecodesOurTgaRunsAcrossRowEnds) {
    const unsigned formats[] = {GR_FORMAT_L_8, GR_FORMAT_RGB_888, GR_FORMAT_ARGB_8888, GR_FORMAT_P_8};
    std::filesystem::path folder = TestMakeTempFolder("ImgFileRef");
    std::mt19937 random(29);
    for (unsigned format : formats) {
        SCOPED_TRACE(format);
        Coord2u dims = {37, 11};
        uint32_t* palette = nullptr;
        void** image = ImgMemAlloc(format, dims, 1, &palette);
        unsigned bpp = ImgFmtGetBitCount(format) / 8;
        uint8_t* bits = (uint8_t*)image[0];
        // Stretches of 60 pixels in file order (bottom row first), runs and noise in turn: both
        // kinds cross rows of 37.
        for (size_t i = 0; i < (size_t)dims.x * dims.y; ++i) {
            size_t y = dims.y - 1 - i / dims.x, x = i % dims.x;
            uint8_t value = (i / 60) % 2 ? (uint8_t)random() : (uint8_t)(i / 60 * 40);
            for (unsigned k = 0; k < bpp; ++k)
                bits[(y * dims.x + x) * bpp + k] = (uint8_t)(value + k);
        }
        if (palette) {
            for (unsigned i = 0; i < 256; ++i)
                palette[i] = 0xFF000000u | (random() & 0xFFFFFF);
        }
        TArray<uint8_t> file;
        ASSERT_TRUE(ImgTgaSave((const void* const*)image, palette, format, dims, 1, &file));
        ASSERT_TRUE(file[2] & 8);
        std::filesystem::path path = folder / "runs.tga";
        TestWriteFile(path, std::string((const char*)file.Ptr(), file.Count()));
        std::vector<uint32_t> theirs;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(TestPillowDecode(path, &theirs, &w, &h));
        EXPECT_EQ(w, dims.x);
        EXPECT_EQ(h, dims.y);
        ExpectClose(ToArgb(image, palette, format, dims), theirs, 0, 0xFFFFFFFF);
        MemFree(image);
    }
    std::filesystem::remove_all(folder);
}

struct ReadCase {
    const char* name;
    const char* mode;
    ImgProbeFn probe;
    ImgLoadFn load;
    unsigned format;
    bool runs;
    uint32_t width;  // odd widths pad PCX rows
};

std::vector<uint32_t> MakeSource(uint32_t w, uint32_t h, bool runs, std::mt19937* random) {
    std::vector<uint32_t> source((size_t)w * h);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = runs ? 0xFF000000u | (uint32_t)(i / 9 % 5) * 0x334455 : (*random)();
    return source;
}

// Each case: Pillow writes the source in its mode, decodes its own file, and our probe and
// loader must agree with that decode.
void ExpectLoadsPillowFiles(const std::vector<ReadCase>& cases, unsigned seed) {
    std::filesystem::path folder = TestMakeTempFolder("ImgFileRef");
    std::mt19937 random(seed);
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t w = c.width, h = 7;
        std::vector<uint32_t> source = MakeSource(w, h, c.runs, &random);
        std::filesystem::path path = folder / c.name;
        ASSERT_TRUE(TestPillowSave(path, source, w, h, c.mode));
        std::vector<uint32_t> theirs;
        ASSERT_TRUE(TestPillowDecode(path, &theirs, &w, &h));
        std::string data = TestReadFile(path.string());
        unsigned format = 0, levels = 0;
        Coord2u dims;
        ASSERT_TRUE(c.probe(data.data(), data.size(), &format, &dims, &levels));
        EXPECT_EQ(format, c.format);
        ASSERT_EQ(dims.x, w);
        ASSERT_EQ(dims.y, h);
        uint32_t* palette = nullptr;
        void** image = ImgMemAlloc(format, dims, 1, &palette);
        ASSERT_TRUE(c.load(data.data(), data.size(), format, dims, 1, image, palette));
        ExpectClose(ToArgb(image, palette, format, dims), theirs, 0, 0xFFFFFFFF);
        MemFree(image);
    }
    std::filesystem::remove_all(folder);
}

TEST(ImgFileRef, WeLoadPillowFiles) {
    ExpectLoadsPillowFiles(
        {
            {"a.bmp", "RGB", ImgBmpProbe, ImgBmpLoad, GR_FORMAT_RGB_888, false, 29},
            {"b.bmp", "L", ImgBmpProbe, ImgBmpLoad, GR_FORMAT_P_8, false, 29},
            {"c.bmp", "P", ImgBmpProbe, ImgBmpLoad, GR_FORMAT_P_8, true, 29},
            {"a.tga", "RGB", ImgTgaProbe, ImgTgaLoad, GR_FORMAT_RGB_888, false, 29},
            {"b.tga", "RGBA", ImgTgaProbe, ImgTgaLoad, GR_FORMAT_ARGB_8888, false, 29},
            {"c.tga", "L", ImgTgaProbe, ImgTgaLoad, GR_FORMAT_L_8, false, 29},
            {"d.tga", "P", ImgTgaProbe, ImgTgaLoad, GR_FORMAT_P_8, true, 29},
        },
        5);
}

// Pillow pads the rows of odd widths to an even line.
TEST(ImgFileRef, WeLoadPillowPcxFiles) {
    ExpectLoadsPillowFiles(
        {
            {"a.pcx", "RGB", ImgPcxProbe, ImgPcxLoad, GR_FORMAT_RGB_888, false, 29},
            {"b.pcx", "RGB", ImgPcxProbe, ImgPcxLoad, GR_FORMAT_RGB_888, true, 30},
            {"c.pcx", "L", ImgPcxProbe, ImgPcxLoad, GR_FORMAT_P_8, false, 29},
            {"d.pcx", "L", ImgPcxProbe, ImgPcxLoad, GR_FORMAT_P_8, true, 30},
            {"e.pcx", "P", ImgPcxProbe, ImgPcxLoad, GR_FORMAT_P_8, false, 29},
            {"f.pcx", "P", ImgPcxProbe, ImgPcxLoad, GR_FORMAT_P_8, true, 30},
        },
        6);
}

// Pillow's 1-bit PCX files are outside the subset read: refused, not misread.
TEST(ImgFileRef, PillowOneBitPcxIsRefused) {
    std::filesystem::path folder = TestMakeTempFolder("ImgFileRef");
    std::mt19937 random(7);
    std::filesystem::path path = folder / "a.pcx";
    ASSERT_TRUE(TestPillowSave(path, MakeSource(29, 7, false, &random), 29, 7, "1"));
    std::string data = TestReadFile(path.string());
    unsigned format = 0, levels = 0;
    Coord2u dims;
    EXPECT_FALSE(ImgPcxProbe(data.data(), data.size(), &format, &dims, &levels));
    std::filesystem::remove_all(folder);
}

// A DCX of Pillow's PCX pages, one per level of a chain with odd and even widths: every page
// loads to Pillow's own decode of it. Grey pages share their palette, as the one palette of a
// P 8 image must; Pillow's "P" pages each get a palette of their own, so they are not used.
// The chain stops before width 1: Pillow writes such RGB files without their blue plane.
TEST(ImgFileRef, WeLoadDcxOfPillowPages) {
    struct Case {
        const char* mode;
        unsigned format;
    };
    const Case cases[] = {{"RGB", GR_FORMAT_RGB_888}, {"L", GR_FORMAT_P_8}};
    std::filesystem::path folder = TestMakeTempFolder("ImgFileRef");
    std::mt19937 random(13);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const Coord2u top = {29, 7};
        const unsigned pages = 4;  // 29 x 7, 14 x 3, 7 x 1, 3 x 1
        std::vector<std::vector<uint32_t>> theirs(pages);
        std::string dcx(4 + 4 * (pages + 1), '\0');
        auto put32 = [&](size_t at, uint32_t v) {
            for (unsigned k = 0; k < 4; ++k)
                dcx[at + k] = (char)(v >> (8 * k));
        };
        put32(0, 987654321);
        Coord2u dims = top;
        for (unsigned i = 0; i < pages; ++i) {
            std::filesystem::path path = folder / ("page" + std::to_string(i) + ".pcx");
            ASSERT_TRUE(TestPillowSave(path, MakeSource(dims.x, dims.y, i % 2, &random), dims.x, dims.y, c.mode));
            uint32_t w = 0, h = 0;
            ASSERT_TRUE(TestPillowDecode(path, &theirs[i], &w, &h));
            ASSERT_EQ(w, dims.x);
            ASSERT_EQ(h, dims.y);
            put32(4 + 4 * i, (uint32_t)dcx.size());
            dcx += TestReadFile(path.string());
            dims = {dims.x > 1 ? dims.x / 2 : 1, dims.y > 1 ? dims.y / 2 : 1};
        }
        unsigned format = 0, levels = 0;
        ASSERT_TRUE(ImgDcxProbe(dcx.data(), dcx.size(), &format, &dims, &levels));
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(dims.x, top.x);
        EXPECT_EQ(dims.y, top.y);
        ASSERT_EQ(levels, pages);
        uint32_t* palette = nullptr;
        void** image = ImgMemAlloc(format, dims, levels, &palette);
        ASSERT_TRUE(ImgDcxLoad(dcx.data(), dcx.size(), format, dims, levels, image, palette));
        Coord2u levelDims = dims;
        for (unsigned i = 0; i < levels; ++i) {
            SCOPED_TRACE(i);
            ExpectClose(ToArgb(image + i, palette, format, levelDims), theirs[i], 0, 0xFFFFFFFF);
            levelDims = {levelDims.x > 1 ? levelDims.x / 2 : 1, levelDims.y > 1 ? levelDims.y / 2 : 1};
        }
        MemFree(image);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
