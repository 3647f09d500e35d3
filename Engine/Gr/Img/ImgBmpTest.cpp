#include "Engine/Gr/Img/ImgBmp.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgTestLog.h"
#include "Tests/Support/TestSupport.h"

#include <random>
#include <string.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Get32(const Bytes& b, size_t at) {
    return b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

void Put32(Bytes* b, size_t at, uint32_t v) {
    for (unsigned i = 0; i < 4; ++i)
        (*b)[at + i] = (uint8_t)(v >> (8 * i));
}

void Put16(Bytes* b, size_t at, uint32_t v) {
    (*b)[at] = (uint8_t)v;
    (*b)[at + 1] = (uint8_t)(v >> 8);
}

Bytes Save(const void* bits, const uint32_t* palette, unsigned format, Coord2u dims, bool rle) {
    TArray<uint8_t> file;
    const void* slot = bits;
    EXPECT_TRUE(ImgBmpEncode(&slot, palette, format, dims, 1, rle, &file));
    return Bytes(file.Ptr(), file.Ptr() + file.Count());
}

// Probes and loads; the pixels and the palette, or nothing when the probe refuses.
bool Load(const Bytes& file, unsigned* format, Coord2u* dims, Bytes* pixels, uint32_t* palette = nullptr) {
    unsigned levels = 0;
    if (!ImgBmpProbe(file.data(), file.size(), format, dims, &levels))
        return false;
    EXPECT_EQ(levels, 1u);
    pixels->assign((size_t)dims->x * dims->y * ImgFmtGetBitCount(*format) / 8, 0xCD);
    void* slot = pixels->data();
    return ImgBmpLoad(file.data(), file.size(), *format, *dims, 1, &slot, palette);
}

// A 24-bit file of w x h from raw rows (padded, bottom-up).
Bytes Make24(uint32_t w, uint32_t h) {
    uint32_t row = (w * 3 + 3) & ~3u;
    Bytes b(54 + row * h, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(&b, 2, (uint32_t)b.size());
    Put32(&b, 10, 54);
    Put32(&b, 14, 40);
    Put32(&b, 18, w);
    Put32(&b, 22, h);
    Put16(&b, 26, 1);
    Put16(&b, 28, 24);
    Put32(&b, 34, row * h);
    for (size_t i = 54; i < b.size(); ++i)
        b[i] = (uint8_t)(i * 7);
    return b;
}

TEST(ImgBmp, WritersRoundTripEveryFormat) {
    std::mt19937 random(7);
    const unsigned formats[] = {GR_FORMAT_XRGB_8888, GR_FORMAT_RGB_888, GR_FORMAT_RGB_565,
                                GR_FORMAT_RGB_555,   GR_FORMAT_BGR_888, GR_FORMAT_P_8};
    for (unsigned format : formats) {
        for (bool rle : {false, true}) {
            for (Coord2u dims : {Coord2u{1, 1}, Coord2u{5, 3}, Coord2u{300, 2}}) {
                SCOPED_TRACE(testing::Message() << format << " rle " << rle << " " << dims.x << "x" << dims.y);
                Bytes bits((size_t)dims.x * dims.y * ImgFmtGetBitCount(format) / 8);
                // Runs and noise, so that RLE pays off in some rows and not in others.
                for (size_t i = 0; i < bits.size(); ++i)
                    bits[i] = i % 40 < 20 ? (uint8_t)(i / 40) : (uint8_t)random();
                if (format == GR_FORMAT_RGB_555) {
                    for (size_t i = 1; i < bits.size(); i += 2)
                        bits[i] &= 0x7F;
                }
                uint32_t palette[256];
                for (unsigned i = 0; i < 256; ++i)
                    palette[i] = 0xFF000000u | (random() & 0xFFFFFF);
                Bytes file = Save(bits.data(), palette, format, dims, rle);
                unsigned format2;
                Coord2u dims2;
                Bytes pixels;
                uint32_t palette2[256];
                ASSERT_TRUE(Load(file, &format2, &dims2, &pixels, palette2));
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
}

TEST(ImgBmp, WriterLayout) {
    uint8_t rgb[2 * 3] = {1, 2, 3, 4, 5, 6};
    Bytes file = Save(rgb, nullptr, GR_FORMAT_RGB_888, {2, 1}, false);
    EXPECT_EQ(Get32(file, 10), 56u);
    EXPECT_EQ(file[54], 0);
    EXPECT_EQ(file[55], 0);
    EXPECT_EQ(Get32(file, 30), 0u);
    EXPECT_EQ(file.size(), 56u + 8);
    EXPECT_EQ(Get32(file, 34), 8u);

    file = Save(rgb, nullptr, GR_FORMAT_BGR_888, {2, 1}, false);
    EXPECT_EQ(Get32(file, 10), 68u);
    EXPECT_EQ(Get32(file, 30), 3u);
    EXPECT_EQ(Get32(file, 54), 0xFFu);
    EXPECT_EQ(Get32(file, 58), 0xFF00u);
    EXPECT_EQ(Get32(file, 62), 0xFF0000u);

    uint32_t palette[256] = {};
    uint8_t noise[4] = {1, 2, 3, 4};
    file = Save(noise, palette, GR_FORMAT_P_8, {4, 1}, true);
    EXPECT_EQ(Get32(file, 10), 1080u);
    EXPECT_EQ(Get32(file, 30), 0u);
    EXPECT_EQ(Get32(file, 46), 256u);
    uint8_t flat[64];
    memset(flat, 9, sizeof(flat));
    file = Save(flat, palette, GR_FORMAT_P_8, {64, 1}, true);
    EXPECT_EQ(Get32(file, 10), 1078u);
    EXPECT_EQ(Get32(file, 30), 1u);
    EXPECT_EQ(Bytes(file.begin() + 1078, file.end()), (Bytes{64, 9, 0, 1}));
}

TEST(ImgBmp, WriterRefusesOtherFormatsAndLevels) {
    uint32_t pixel = 0;
    const void* slot = &pixel;
    TArray<uint8_t> file;
    EXPECT_FALSE(ImgBmpSave(&slot, nullptr, GR_FORMAT_ARGB_8888, {1, 1}, 1, &file));
    EXPECT_FALSE(ImgBmpSave(&slot, nullptr, GR_FORMAT_L_8, {1, 1}, 1, &file));
    EXPECT_FALSE(ImgBmpSave(&slot, nullptr, GR_FORMAT_RGB_888, {1, 1}, 2, &file));
    EXPECT_EQ(file.Count(), 0u);
}

TEST(ImgBmp, EncodeRle8Stretches) {
    struct Case {
        Bytes row;
        Bytes codes;
    };
    const Case cases[] = {
        {{1, 2, 3}, {0, 3, 1, 2, 3, 0, 0, 1}},
        {{1, 2}, {1, 1, 1, 2, 0, 1}},
        {{5, 5, 5, 5, 7}, {4, 5, 1, 7, 0, 1}},
        {{5, 5, 5, 7}, {0, 4, 5, 5, 5, 7, 0, 1}},
    };
    for (const Case& c : cases) {
        Bytes out(64, 0xEE);
        size_t n = ImgBmpEncodeRle8(out.data(), out.data() + out.size(), c.row.data(), {(uint32_t)c.row.size(), 1});
        EXPECT_EQ(Bytes(out.begin(), out.begin() + n), c.codes);
        // Too little room: the size is still the whole, nothing written past the end.
        Bytes small(2, 0xEE);
        small.push_back(0x77);
        EXPECT_EQ(ImgBmpEncodeRle8(small.data(), small.data() + 2, c.row.data(), {(uint32_t)c.row.size(), 1}), n);
        EXPECT_EQ(small[2], 0x77);
    }
}

TEST(ImgBmp, DecodeRle8EdgeCases) {
    struct Case {
        const char* name;
        Bytes codes;
        Bytes image;  // 3 x 2, top row first
    };
    const Case cases[] = {
        {"runs", {3, 1, 0, 0, 3, 2, 0, 1}, {2, 2, 2, 1, 1, 1}},
        {"early end of line", {1, 4, 0, 0, 3, 2}, {2, 2, 2, 4, 255, 255}},
        {"empty row", {0, 0, 0, 0, 1, 1}, {255, 255, 255, 255, 255, 255}},
        {"end of image", {2, 4, 0, 1}, {255, 255, 255, 4, 4, 255}},
        {"overlong run dropped", {9, 4, 1, 5, 0, 0, 0, 3, 6, 7, 8, 0}, {6, 7, 8, 4, 4, 4}},
        {"move", {1, 9, 0, 2, 1, 1, 1, 8}, {0, 0, 8, 9, 0, 0}},
        {"move past the image", {1, 9, 0, 2, 255, 255, 1, 8}, {0, 0, 0, 9, 0, 0}},
        {"codes run out", {1, 3}, {255, 255, 255, 3, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image(6, 0xCD);
        ImgBmpDecodeRle8(image.data(), {3, 2}, c.codes.data(), c.codes.size());
        EXPECT_EQ(image, c.image);
    }
}

TEST(ImgBmp, ProbeFormats) {
    Bytes file = Make24(2, 2);
    unsigned format;
    Coord2u dims;
    Bytes pixels;
    ASSERT_TRUE(Load(file, &format, &dims, &pixels));
    EXPECT_EQ(format, (unsigned)GR_FORMAT_RGB_888);
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 6), Bytes(file.begin() + 62, file.begin() + 68));

    // 32 bits without fields: RGB 888, the fourth byte dropped.
    Bytes b32 = file;
    Put16(&b32, 28, 32);
    b32.resize(54 + 16);
    Put32(&b32, 2, (uint32_t)b32.size());
    Put32(&b32, 34, 16);
    ASSERT_TRUE(Load(b32, &format, &dims, &pixels));
    EXPECT_EQ(format, (unsigned)GR_FORMAT_RGB_888);
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 3), Bytes(b32.begin() + 62, b32.begin() + 65));

    Bytes b16 = file;
    Put16(&b16, 28, 16);
    Put32(&b16, 34, 8);
    ASSERT_TRUE(Load(b16, &format, &dims, &pixels));
    EXPECT_EQ(format, (unsigned)GR_FORMAT_RGB_555);

    // Bit fields in a 56-byte header, alpha mask 0: XRGB 8888.
    Bytes bf(14 + 56 + 16, 0);
    memcpy(bf.data(), b32.data(), 30);
    Put32(&bf, 2, (uint32_t)bf.size());
    Put32(&bf, 10, 70);
    Put32(&bf, 14, 56);
    Put32(&bf, 30, 3);
    Put32(&bf, 54, 0xFF0000);
    Put32(&bf, 58, 0xFF00);
    Put32(&bf, 62, 0xFF);
    ASSERT_TRUE(Load(bf, &format, &dims, &pixels));
    EXPECT_EQ(format, (unsigned)GR_FORMAT_XRGB_8888);

    // 8 bits, bit fields with no masks and a colour count: P 8, palette after the masks.
    Bytes p8(14 + 40 + 12 + 8 + 8, 0);
    memcpy(p8.data(), file.data(), 30);
    Put32(&p8, 2, (uint32_t)p8.size());
    Put32(&p8, 10, 14 + 40 + 12 + 8);
    Put16(&p8, 28, 8);
    Put32(&p8, 30, 3);
    Put32(&p8, 46, 2);
    Put32(&p8, 66, 0x00332211);
    Put32(&p8, 70, 0x00665544);
    uint32_t palette[256];
    ASSERT_TRUE(Load(p8, &format, &dims, &pixels, palette));
    EXPECT_EQ(format, (unsigned)GR_FORMAT_P_8);
    EXPECT_EQ(palette[0], 0xFF332211u);
    EXPECT_EQ(palette[1], 0xFF665544u);
    EXPECT_EQ(palette[2], 0xFF000000u);
    EXPECT_EQ(palette[255], 0xFF000000u);
}

TEST(ImgBmp, ProbeRefusesMalformedFiles) {
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        unsigned size;  // 2 or 4
    };
    const Case cases[] = {
        {"magic", 0, 'X', 2},
        {"reserved", 6, 1, 4},
        {"offset inside the header", 10, 50, 4},
        {"offset + size wraps", 10, 0xFFFFFFF0u, 4},
        {"header size", 14, 12, 4},
        {"header larger than the file", 14, 0x1000, 4},
        {"width 0", 18, 0, 4},
        {"height 0", 22, 0, 4},
        {"negative height", 22, 0xFFFFFFFEu, 4},
        {"height x row wraps", 22, 0x40000001u, 4},
        {"planes", 26, 2, 2},
        {"bits", 28, 4, 2},
        {"compression", 30, 2, 4},
        {"RLE8 with 24 bits", 30, 1, 4},
        {"bit fields without a format", 30, 3, 4},
        {"image size too small", 34, 8, 4},
        {"image size past the end", 34, 0x100, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = Make24(3, 3);
        if (c.size == 2)
            Put16(&file, c.at, c.value);
        else
            Put32(&file, c.at, c.value);
        unsigned format, levels;
        Coord2u dims;
        EXPECT_FALSE(ImgBmpProbe(file.data(), file.size(), &format, &dims, &levels));
    }

    // An image size of 0 does not let rows past the end through.
    Bytes cut = Make24(3, 3);
    Put32(&cut, 34, 0);
    cut.pop_back();
    Put32(&cut, 2, (uint32_t)cut.size());
    unsigned format, levels;
    Coord2u dims;
    EXPECT_FALSE(ImgBmpProbe(cut.data(), cut.size(), &format, &dims, &levels));
    // The probe reads nothing it has not checked: short files of every length.
    Bytes whole = Make24(1, 1);
    for (size_t n = 0; n < whole.size(); ++n) {
        Bytes part(whole.begin(), whole.begin() + n);
        Put32(&whole, 2, (uint32_t)n);
        EXPECT_FALSE(ImgBmpProbe(part.data(), part.size(), &format, &dims, &levels));
    }
    // A palette larger than the room before the pixels.
    uint32_t palette[256] = {};
    uint8_t index = 0;
    Bytes p8 = Save(&index, palette, GR_FORMAT_P_8, {1, 1}, false);
    Put32(&p8, 46, 257);
    EXPECT_FALSE(ImgBmpProbe(p8.data(), p8.size(), &format, &dims, &levels));
}

// A header claims any size: RLE8 codes of two bytes give 255 pixels at most (128 a byte is
// allowed), uncompressed rows must all be there, and no side may pass the largest the
// program takes.
TEST(ImgBmp, ProbeBoundsTheImageByWhatTheFileHolds) {
    uint32_t palette[256] = {};
    Bytes flat(64, 9);
    const Bytes rle = Save(flat.data(), palette, GR_FORMAT_P_8, {64, 1}, true);
    ASSERT_EQ(rle.size(), 1078u + 4);  // one run and the end of the image
    struct Case {
        const char* name;
        Bytes file;
        uint32_t w, h;        // written over the file's, 0 keeps them
        const char* refusal;  // part of the logged error, or null when the file loads
    };
    const Case cases[] = {
        {"RLE8 at the bound", rle, 512, 1, nullptr},
        {"RLE8 at the bound, in rows", rle, 16, 32, nullptr},
        {"RLE8 one pixel over", rle, 513, 1, "more than the file holds"},
        {"RLE8 a row over", rle, 16, 33, "more than the file holds"},
        {"RLE8 of 4096 x 4096", rle, 4096, 4096, "more than the file holds"},
        {"RLE8 past the longest side", rle, 1, IMG_FILE_MAX_SIDE + 1, "the sides may be 1 to 16384"},
        {"rows at the longest side", Make24(IMG_FILE_MAX_SIDE, 1), 0, 0, nullptr},
        {"rows past the longest side", Make24(IMG_FILE_MAX_SIDE + 1, 1), 0, 0, "the sides may be 1 to 16384"},
    };
    ImgTestLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = c.file;
        if (c.w) {
            Put32(&file, 18, c.w);
            Put32(&file, 22, c.h);
        }
        unsigned format;
        Coord2u dims;
        Bytes pixels;
        bool loaded = Load(file, &format, &dims, &pixels);
        std::vector<std::string> errors = log.Errors();
        if (!c.refusal) {
            EXPECT_TRUE(loaded);
            EXPECT_TRUE(errors.empty());
            if (c.w) {
                // The run fills the bottom row from the left, the end of the image the rest.
                Bytes expected((size_t)c.w * c.h, 255);
                memset(expected.data() + (size_t)(c.h - 1) * c.w, 9, c.w < 64 ? c.w : 64);
                EXPECT_EQ(pixels, expected);
            }
            continue;
        }
        EXPECT_FALSE(loaded);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("ImgBmpProbe()"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.refusal), std::string::npos) << errors[0];
    }
}

TEST(ImgBmpDeathTest, LoadWantsOneLevel) {
    Bytes file = Make24(1, 1);
    uint8_t pixel[3];
    void* slot = pixel;
    EXPECT_ASSERT(ImgBmpLoad(file.data(), file.size(), GR_FORMAT_RGB_888, {1, 1}, 2, &slot, nullptr), "levels == 1");
}

}  // namespace
