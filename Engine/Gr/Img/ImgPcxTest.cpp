#include "Engine/Gr/Img/ImgPcx.h"

#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgTestLog.h"
#include "Tests/Support/TestSupport.h"

#include <random>
#include <string.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes* b, size_t at, uint32_t v) {
    (*b)[at] = (uint8_t)v;
    (*b)[at + 1] = (uint8_t)(v >> 8);
}

void Put32(Bytes* b, size_t at, uint32_t v) {
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}

uint32_t Get32(const Bytes& b, size_t at) {
    return b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

Bytes ToBytes(const TArray<uint8_t>& file) {
    return Bytes(file.Ptr(), file.Ptr() + file.Count());
}

Bytes SavePcx(const void* bits, const uint32_t* palette, unsigned format, Coord2u dims) {
    TArray<uint8_t> file;
    EXPECT_TRUE(ImgPcxSave(&bits, palette, format, dims, 1, &file));
    return ToBytes(file);
}

bool ProbePcx(const Bytes& file) {
    unsigned format, levels;
    Coord2u dims;
    return ImgPcxProbe(file.data(), file.size(), &format, &dims, &levels);
}

bool LoadPcx(const Bytes& file, unsigned* format, Coord2u* dims, Bytes* pixels, uint32_t* palette = nullptr) {
    unsigned levels = 0;
    if (!ImgPcxProbe(file.data(), file.size(), format, dims, &levels))
        return false;
    EXPECT_EQ(levels, 1u);
    pixels->assign((size_t)dims->x * dims->y * ImgFmtGetBitCount(*format) / 8, 0xCD);
    void* slot = pixels->data();
    return ImgPcxLoad(file.data(), file.size(), *format, *dims, 1, &slot, palette);
}

// A chain of levels with halved dims, each filled with runs and noise.
std::vector<Bytes> MakeChain(unsigned format, Coord2u dims, unsigned levels, std::mt19937* random) {
    std::vector<Bytes> chain;
    for (unsigned i = 0; i < levels; ++i) {
        Bytes bits((size_t)dims.x * dims.y * ImgFmtGetBitCount(format) / 8);
        for (size_t k = 0; k < bits.size(); ++k)
            bits[k] = k % 150 < 90 ? (uint8_t)(k / 150 + 190) : (uint8_t)(*random)();
        chain.push_back(bits);
        dims = {dims.x > 1 ? dims.x / 2 : 1, dims.y > 1 ? dims.y / 2 : 1};
    }
    return chain;
}

Bytes SaveDcx(const std::vector<Bytes>& chain, const uint32_t* palette, unsigned format, Coord2u dims) {
    std::vector<const void*> slots;
    for (const Bytes& level : chain)
        slots.push_back(level.data());
    TArray<uint8_t> file;
    EXPECT_TRUE(ImgDcxSave(slots.data(), palette, format, dims, (unsigned)slots.size(), &file));
    return ToBytes(file);
}

bool ProbeDcx(const Bytes& file, unsigned* levels = nullptr) {
    unsigned format, count;
    Coord2u dims;
    bool ok = ImgDcxProbe(file.data(), file.size(), &format, &dims, &count);
    if (levels)
        *levels = count;
    return ok;
}

TEST(ImgPcx, WriterRoundTripsEveryFormat) {
    std::mt19937 random(3);
    for (unsigned format : {GR_FORMAT_RGB_888, GR_FORMAT_L_8, GR_FORMAT_P_8}) {
        for (Coord2u dims : {Coord2u{1, 1}, Coord2u{5, 3}, Coord2u{300, 2}}) {
            SCOPED_TRACE(testing::Message() << format << " " << dims.x << "x" << dims.y);
            Bytes bits = MakeChain(format, dims, 1, &random)[0];
            uint32_t palette[256];
            for (unsigned i = 0; i < 256; ++i)
                palette[i] = 0xFF000000u | (random() & 0xFFFFFF);
            Bytes file = SavePcx(bits.data(), palette, format, dims);
            unsigned format2;
            Coord2u dims2;
            Bytes pixels;
            uint32_t palette2[256];
            ASSERT_TRUE(LoadPcx(file, &format2, &dims2, &pixels, palette2));
            EXPECT_EQ(format2, format);
            EXPECT_EQ(dims2.x, dims.x);
            EXPECT_EQ(dims2.y, dims.y);
            EXPECT_EQ(pixels, bits);
            if (format == GR_FORMAT_P_8) {
                EXPECT_EQ(0, memcmp(palette, palette2, sizeof(palette)));
            }
        }
    }
}

TEST(ImgPcx, WriterLayout) {
    // Red is the highest byte of a pixel and the first plane of a row.
    uint8_t rgb[2 * 3] = {3, 2, 1, 3, 2, 200};
    Bytes file = SavePcx(rgb, nullptr, GR_FORMAT_RGB_888, {2, 1});
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{10, 5, 1, 8}));
    EXPECT_EQ(file[8], 1);
    EXPECT_EQ(file[12], 72);
    EXPECT_EQ(file[65], 3);
    EXPECT_EQ(file[66], 2);
    EXPECT_EQ(file[68], 1);
    // A lone byte of 200 becomes (193, 200); a run of two becomes (194, value).
    EXPECT_EQ(Bytes(file.begin() + 128, file.end()), (Bytes{1, 193, 200, 194, 2, 194, 3}));

    uint8_t grey = 7;
    file = SavePcx(&grey, nullptr, GR_FORMAT_L_8, {1, 1});
    EXPECT_EQ(file[68], 2);
    ASSERT_EQ(file.size(), 128u + 1 + 769);
    EXPECT_EQ(file[129], 12);
    EXPECT_EQ(Bytes(file.begin() + 129 + 1 + 3 * 9, file.begin() + 129 + 1 + 3 * 10), (Bytes{9, 9, 9}));

    // P 8 carries palette entries 240 to 255 in the header as well.
    uint32_t palette[256];
    for (unsigned i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | i << 16 | (255 - i) << 8 | (i ^ 0x55);
    file = SavePcx(&grey, palette, GR_FORMAT_P_8, {1, 1});
    for (unsigned i = 0; i < 16; ++i) {
        EXPECT_EQ(file[16 + 3 * i], 240 + i);
        EXPECT_EQ(file[17 + 3 * i], 255 - (240 + i));
        EXPECT_EQ(file[18 + 3 * i], (240 + i) ^ 0x55);
    }

    // Runs stop at 63 and never cross into the next plane or row.
    Bytes flat(100 * 2, 5);
    file = SavePcx(flat.data(), palette, GR_FORMAT_P_8, {100, 2});
    Bytes row = {192 + 63, 5, 192 + 37, 5};
    Bytes codes = row;
    codes.insert(codes.end(), row.begin(), row.end());
    EXPECT_EQ(Bytes(file.begin() + 128, file.end() - 769), codes);
}

TEST(ImgPcx, WriterRefuses) {
    uint32_t pixel = 0;
    const void* slot = &pixel;
    TArray<uint8_t> file;
    EXPECT_FALSE(ImgPcxSave(&slot, nullptr, GR_FORMAT_ARGB_8888, {1, 1}, 1, &file));
    EXPECT_FALSE(ImgPcxSave(&slot, nullptr, GR_FORMAT_RGB_565, {1, 1}, 1, &file));
    EXPECT_FALSE(ImgPcxSave(&slot, nullptr, GR_FORMAT_L_8, {1, 1}, 2, &file));
    EXPECT_FALSE(ImgPcxSave(&slot, nullptr, GR_FORMAT_L_8, {65536, 1}, 1, &file));
    EXPECT_EQ(file.Count(), 0u);
}

TEST(ImgPcx, LoaderDecodesForeignCodes) {
    uint8_t grey[4] = {};
    Bytes file = SavePcx(grey, nullptr, GR_FORMAT_L_8, {4, 1});
    file.resize(128);
    // A run of 0, a run that overflows the plane (dropped at its end), then the data ends.
    Bytes codes = {192, 9, 1, 192 + 10, 4};
    file.insert(file.end(), codes.begin(), codes.end());
    unsigned format;
    Coord2u dims;
    Bytes pixels;
    ASSERT_TRUE(LoadPcx(file, &format, &dims, &pixels));
    EXPECT_EQ(format, (unsigned)GR_FORMAT_L_8);
    EXPECT_EQ(pixels, (Bytes{1, 4, 4, 4}));

    // Two rows, the codes stopping after the first: the rest reads as 0.
    Bytes two(8, 0);
    file = SavePcx(two.data(), nullptr, GR_FORMAT_L_8, {4, 2});
    file.resize(128);
    codes = {192 + 4, 6};
    file.insert(file.end(), codes.begin(), codes.end());
    ASSERT_TRUE(LoadPcx(file, &format, &dims, &pixels));
    EXPECT_EQ(pixels, (Bytes{6, 6, 6, 6, 0, 0, 0, 0}));
}

TEST(ImgPcx, ProbeRefusesMalformedFiles) {
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        unsigned size;  // 1 or 2
    };
    const Case cases[] = {
        {"manufacturer", 0, 11, 1},
        {"version 4", 1, 4, 1},
        {"encoding", 2, 0, 1},
        {"bits", 3, 4, 1},
        {"x min past x max", 4, 3, 2},
        {"y min past y max", 6, 3, 2},
        {"reserved", 64, 1, 1},
        {"planes 2", 65, 2, 1},
        {"planes 4", 65, 4, 1},
        {"rows padded past an even count", 66, 5, 2},
        {"short rows", 66, 2, 2},
        {"palette info 0", 68, 0, 2},
        {"palette info 3", 68, 3, 2},
        {"rows larger than the file", 10, 0xFFFF, 2},
    };
    uint8_t bits[3 * 3 * 3] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = SavePcx(bits, nullptr, GR_FORMAT_RGB_888, {3, 3});
        ASSERT_TRUE(ProbePcx(file));
        if (c.size == 1)
            file[c.at] = (uint8_t)c.value;
        else
            Put16(&file, c.at, c.value);
        EXPECT_FALSE(ProbePcx(file));
    }

    // A P 8 file without its palette marker, or too short to hold a palette.
    uint32_t palette[256] = {};
    Bytes p8 = SavePcx(bits, palette, GR_FORMAT_P_8, {3, 3});
    ASSERT_TRUE(ProbePcx(p8));
    p8[p8.size() - 769] = 0;
    EXPECT_FALSE(ProbePcx(p8));
    // The probe reads nothing it has not checked: short files of every length.
    Bytes whole = SavePcx(bits, palette, GR_FORMAT_P_8, {3, 3});
    for (size_t n = 0; n < 128 + 3 + 769; ++n) {
        Bytes part(whole.begin(), whole.begin() + n);
        EXPECT_FALSE(ProbePcx(part)) << n;
    }
}

// A header claims any size: a code pair gives 63 bytes of a plane at most, and no side may
// pass the largest the program takes.
TEST(ImgPcx, ProbeBoundsTheImageByWhatTheFileHolds) {
    // Rows of one run per plane: 2 code bytes for each plane of 63 pixels.
    Bytes rgb(63 * 3, 40);
    const Bytes rgbFile = SavePcx(rgb.data(), nullptr, GR_FORMAT_RGB_888, {63, 1});
    ASSERT_EQ(rgbFile.size(), 128u + 6);
    uint32_t palette[256] = {};
    Bytes index(63 * 2, 7);
    const Bytes p8File = SavePcx(index.data(), palette, GR_FORMAT_P_8, {63, 2});
    ASSERT_EQ(p8File.size(), 128u + 4 + 769);
    Bytes wide(IMG_FILE_MAX_SIDE * 3, 1);
    struct Case {
        const char* name;
        Bytes file;
        uint32_t w, h;        // written over the file's, 0 keeps them
        const char* refusal;  // part of the logged error, or null when the file loads
    };
    const Case cases[] = {
        {"RGB at the bound", rgbFile, 0, 0, nullptr},
        {"RGB one pixel over", rgbFile, 64, 1, "more than the file holds"},
        {"RGB a row over", rgbFile, 63, 2, "more than the file holds"},
        {"RGB of 4096 x 4096", rgbFile, 4096, 4096, "more than the file holds"},
        {"P 8 at the bound, its palette not counted", p8File, 0, 0, nullptr},
        {"P 8 a row over", p8File, 63, 3, "more than the file holds"},
        {"at the longest side", SavePcx(wide.data(), nullptr, GR_FORMAT_RGB_888, {IMG_FILE_MAX_SIDE, 1}), 0, 0,
         nullptr},
        {"past the longest side", rgbFile, 1, IMG_FILE_MAX_SIDE + 1, "the sides may be 1 to 16384"},
    };
    ImgTestLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = c.file;
        if (c.w) {
            Put16(&file, 8, c.w - 1);
            Put16(&file, 10, c.h - 1);
            Put16(&file, 66, c.w);
        }
        unsigned format;
        Coord2u dims;
        Bytes pixels;
        bool loaded = LoadPcx(file, &format, &dims, &pixels);
        std::vector<std::string> errors = log.Errors();
        if (!c.refusal) {
            EXPECT_TRUE(loaded);
            EXPECT_TRUE(errors.empty());
            continue;
        }
        EXPECT_FALSE(loaded);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("ImgPcxProbe()"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.refusal), std::string::npos) << errors[0];
    }
}

// Codes that end early leave whole rows of 0, and the row they end in is finished with 0.
TEST(ImgPcx, ShortCodesLeaveZeros) {
    uint8_t rgb[4 * 3 * 3];
    memset(rgb, 0xAA, sizeof(rgb));
    Bytes file = SavePcx(rgb, nullptr, GR_FORMAT_RGB_888, {4, 3});
    file.resize(128);
    // Row 0 whole (red 1, green 2, blue 3), then red 5, 6 and 7 of row 1: the least the probe
    // takes for three rows of three planes.
    const Bytes codes = {192 + 4, 1, 192 + 4, 2, 192 + 4, 3, 5, 6, 7};
    file.insert(file.end(), codes.begin(), codes.end());
    unsigned format;
    Coord2u dims;
    Bytes pixels;
    ASSERT_TRUE(LoadPcx(file, &format, &dims, &pixels));
    Bytes expected(4 * 3 * 3, 0);
    for (unsigned x = 0; x < 4; ++x) {
        expected[x * 3] = 3;
        expected[x * 3 + 1] = 2;
        expected[x * 3 + 2] = 1;
    }
    expected[12 + 2] = 5;
    expected[12 + 3 + 2] = 6;
    expected[12 + 6 + 2] = 7;
    EXPECT_EQ(pixels, expected);
}

// Odd widths padded to an even line, as other writers make them: the pad byte of every plane
// is decoded and dropped, and a run may cover it.
TEST(ImgPcx, LoaderReadsEvenPaddedRows) {
    uint8_t rgb[3 * 3 * 2] = {};
    Bytes file = SavePcx(rgb, nullptr, GR_FORMAT_RGB_888, {3, 2});
    file.resize(128);
    Put16(&file, 66, 4);
    Bytes codes = {
        1, 2, 3, 99,     // row 0 red, then its pad byte
        192 + 4, 7,      // green, the run covering the pad
        8, 192 + 3, 9,   // blue: a run over the last two and the pad
        192 + 4, 1, 192 + 4, 2, 192 + 4, 3,  // row 1
    };
    file.insert(file.end(), codes.begin(), codes.end());
    unsigned format;
    Coord2u dims;
    Bytes pixels;
    ASSERT_TRUE(LoadPcx(file, &format, &dims, &pixels));
    EXPECT_EQ(format, (unsigned)GR_FORMAT_RGB_888);
    EXPECT_EQ(dims.x, 3u);
    EXPECT_EQ(pixels, (Bytes{8, 7, 1, 9, 7, 2, 9, 7, 3, 3, 2, 1, 3, 2, 1, 3, 2, 1}));

    struct Case {
        uint32_t width, lineBytes;
        bool recognised;
    };
    const Case cases[] = {
        {3, 3, true}, {3, 4, true}, {1, 2, true}, {3, 5, false}, {3, 2, false}, {4, 5, false}, {4, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.lineBytes);
        Bytes grey(c.width, 0);
        Bytes pcx = SavePcx(grey.data(), nullptr, GR_FORMAT_L_8, {c.width, 1});
        Put16(&pcx, 66, c.lineBytes);
        EXPECT_EQ(ProbePcx(pcx), c.recognised);
    }
}

// Every lone byte of 192 or more takes two: the file fills the whole buffer the writer
// sizes for it and no more.
TEST(ImgPcx, WriterWorstCase) {
    for (unsigned format : {GR_FORMAT_RGB_888, GR_FORMAT_L_8}) {
        for (Coord2u dims : {Coord2u{1, 1}, Coord2u{7, 3}, Coord2u{64, 2}}) {
            SCOPED_TRACE(testing::Message() << format << " " << dims.x << "x" << dims.y);
            unsigned planes = format == GR_FORMAT_RGB_888 ? 3 : 1;
            Bytes bits((size_t)dims.x * dims.y * planes);
            for (size_t i = 0; i < bits.size(); ++i)
                bits[i] = (uint8_t)(192 + i % 2 + i / planes % 2 * 2);
            Bytes file = SavePcx(bits.data(), nullptr, format, dims);
            EXPECT_EQ(file.size(), 128 + 2 * bits.size() + (planes == 1 ? 769 : 0));
            unsigned format2;
            Coord2u dims2;
            Bytes pixels;
            ASSERT_TRUE(LoadPcx(file, &format2, &dims2, &pixels));
            EXPECT_EQ(pixels, bits);
        }
    }
    uint8_t plane[4] = {200, 201, 202, 203};
    uint8_t out[8];
    memset(out, 0xEE, sizeof(out));
    EXPECT_EQ(ImgPcxEncodePlane(out, out + 3, plane, 4, 1), 8u);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{193, 200, 193, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(ImgPcxDeathTest, LoadWantsOneLevel) {
    uint8_t grey = 0;
    Bytes file = SavePcx(&grey, nullptr, GR_FORMAT_L_8, {1, 1});
    void* slot = &grey;
    EXPECT_ASSERT(ImgPcxLoad(file.data(), file.size(), GR_FORMAT_L_8, {1, 1}, 2, &slot, nullptr), "levels == 1");
}

TEST(ImgDcx, WriterRoundTripsChains) {
    std::mt19937 random(5);
    for (unsigned format : {GR_FORMAT_RGB_888, GR_FORMAT_L_8, GR_FORMAT_P_8}) {
        for (Coord2u dims : {Coord2u{1, 1}, Coord2u{64, 64}, Coord2u{9, 2}}) {
            unsigned levels = ImgCalcLevelCount(dims);
            for (unsigned count : {1u, levels}) {
                SCOPED_TRACE(testing::Message() << format << " " << dims.x << "x" << dims.y << " " << count);
                std::vector<Bytes> chain = MakeChain(format, dims, count, &random);
                uint32_t palette[256];
                for (unsigned i = 0; i < 256; ++i)
                    palette[i] = 0xFF000000u | (random() & 0xFFFFFF);
                Bytes file = SaveDcx(chain, palette, format, dims);
                EXPECT_EQ(Get32(file, 0), 987654321u);
                EXPECT_EQ(Get32(file, 4 + 4 * count), 0u);
                unsigned format2, levels2;
                Coord2u dims2;
                ASSERT_TRUE(ImgDcxProbe(file.data(), file.size(), &format2, &dims2, &levels2));
                EXPECT_EQ(format2, format);
                EXPECT_EQ(dims2.x, dims.x);
                EXPECT_EQ(dims2.y, dims.y);
                ASSERT_EQ(levels2, count);
                std::vector<Bytes> loaded = chain;
                std::vector<void*> slots;
                for (Bytes& level : loaded) {
                    memset(level.data(), 0xCD, level.size());
                    slots.push_back(level.data());
                }
                uint32_t palette2[256];
                ASSERT_TRUE(ImgDcxLoad(file.data(), file.size(), format, dims, count, slots.data(), palette2));
                EXPECT_EQ(loaded, chain);
                if (format == GR_FORMAT_P_8) {
                    EXPECT_EQ(0, memcmp(palette, palette2, sizeof(palette)));
                }
            }
        }
    }
}

TEST(ImgDcx, WriterRefuses) {
    uint32_t pixel = 0;
    const void* slots[2] = {&pixel, &pixel};
    TArray<uint8_t> file;
    EXPECT_FALSE(ImgDcxSave(slots, nullptr, GR_FORMAT_L_8, {1, 1}, 0, &file));
    EXPECT_FALSE(ImgDcxSave(slots, nullptr, GR_FORMAT_L_8, {1, 1}, 1025, &file));
    EXPECT_FALSE(ImgDcxSave(slots, nullptr, GR_FORMAT_ARGB_8888, {2, 2}, 2, &file));
}

TEST(ImgDcx, ProbeRefusesMalformedFiles) {
    std::mt19937 random(9);
    std::vector<Bytes> chain = MakeChain(GR_FORMAT_L_8, {4, 4}, 2, &random);
    const Bytes good = SaveDcx(chain, nullptr, GR_FORMAT_L_8, {4, 4});
    ASSERT_TRUE(ProbeDcx(good));
    const uint32_t page1 = Get32(good, 8);
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
    };
    const Case cases[] = {
        {"magic", 0, 987654322},
        {"first offset 0", 4, 0},
        {"offsets not rising", 8, Get32(good, 4)},
        {"offset past the end", 8, (uint32_t)good.size()},
        {"page inside the table", 4, 8},
        {"no terminator inside the data", 12, 0xFFFFFFFF},
        {"second page one byte late", 8, page1 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = good;
        Put32(&file, c.at, c.value);
        EXPECT_FALSE(ProbeDcx(file));
    }
    // A table that runs off the end, and files too short for their last page's rows (an L 8
    // page needs no palette at its end).
    Bytes table = {0xB1, 0x68, 0xDE, 0x3A, 16, 0, 0, 0, 32, 0, 0, 0};
    EXPECT_FALSE(ProbeDcx(table));
    for (size_t n = 0; n < page1 + 128 + 2; ++n)
        EXPECT_FALSE(ProbeDcx(Bytes(good.begin(), good.begin() + n))) << n;

    // Pages whose formats or dims do not follow the chain.
    uint8_t grey[64 * 64] = {};
    const void* big[2] = {grey, grey};
    TArray<uint8_t> out;
    ASSERT_TRUE(ImgDcxSave(big, nullptr, GR_FORMAT_L_8, {64, 64}, 2, &out));
    Bytes file = ToBytes(out);
    unsigned levels;
    ASSERT_TRUE(ProbeDcx(file, &levels));
    EXPECT_EQ(levels, 2u);
    Bytes second = SavePcx(grey, nullptr, GR_FORMAT_L_8, {64, 64});
    file.resize(Get32(file, 8));
    file.insert(file.end(), second.begin(), second.end());
    EXPECT_FALSE(ProbeDcx(file));
    file.resize(Get32(file, 8));
    second = SavePcx(grey, nullptr, GR_FORMAT_RGB_888, {32, 32});
    file.insert(file.end(), second.begin(), second.end());
    EXPECT_FALSE(ProbeDcx(file));
}

// Pages past the full chain of page 0, though each is a valid 1 x 1 page, would load into
// levels the caller never allocated.
TEST(ImgDcx, ProbeRefusesPagesBeyondTheChain) {
    uint8_t grey[4] = {1, 2, 3, 4};
    const void* slots[3] = {grey, grey, grey};
    TArray<uint8_t> out;
    ASSERT_TRUE(ImgDcxSave(slots, nullptr, GR_FORMAT_L_8, {2, 2}, 3, &out));
    Bytes file = ToBytes(out);
    EXPECT_FALSE(ProbeDcx(file));
    ASSERT_TRUE(ImgDcxSave(slots, nullptr, GR_FORMAT_L_8, {2, 2}, 2, &out));
    unsigned levels;
    EXPECT_TRUE(ProbeDcx(ToBytes(out), &levels));
    EXPECT_EQ(levels, 2u);

    void** image = nullptr;
    uint32_t* palette = nullptr;
    unsigned format;
    Coord2u dims;
    EXPECT_FALSE(GrImageLoad(file.data(), file.size(), &image, &palette, &format, &dims, &levels));
    EXPECT_EQ(image, nullptr);
}

TEST(ImgPcx, GrImageLoadsAndSavesBoth) {
    std::mt19937 random(11);
    std::vector<Bytes> chain = MakeChain(GR_FORMAT_RGB_888, {8, 4}, 4, &random);
    Bytes dcx = SaveDcx(chain, nullptr, GR_FORMAT_RGB_888, {8, 4});
    void** image = nullptr;
    unsigned format, levels;
    Coord2u dims;
    ASSERT_TRUE(GrImageLoad(dcx.data(), dcx.size(), &image, nullptr, &format, &dims, &levels));
    EXPECT_EQ(format, (unsigned)GR_FORMAT_RGB_888);
    EXPECT_EQ(levels, 4u);
    for (unsigned i = 0; i < levels; ++i)
        EXPECT_EQ(0, memcmp(image[i], chain[i].data(), chain[i].size())) << i;

    TArray<uint8_t> file;
    ASSERT_TRUE(GrImageSaveToMemory(&file, u"mip.DCX", image, nullptr, format, dims, levels));
    EXPECT_EQ(ToBytes(file), dcx);
    ASSERT_TRUE(GrImageSaveToMemory(&file, u"top.pcx", image, nullptr, format, dims, 1));
    EXPECT_EQ(ToBytes(file), SavePcx(chain[0].data(), nullptr, format, dims));
    GrImageFree(image);

    // A grey PCX loads as L 8.
    uint8_t grey[3 * 2] = {0, 50, 100, 150, 200, 250};
    Bytes pcx = SavePcx(grey, nullptr, GR_FORMAT_L_8, {3, 2});
    ASSERT_TRUE(GrImageLoad(pcx.data(), pcx.size(), &image, nullptr, &format, &dims, &levels));
    EXPECT_EQ(format, (unsigned)GR_FORMAT_L_8);
    EXPECT_EQ(levels, 1u);
    EXPECT_EQ(0, memcmp(image[0], grey, sizeof(grey)));
    GrImageFree(image);
}

}  // namespace
