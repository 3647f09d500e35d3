#include "Engine/Gr/Img/ImgTga.h"

#include "Base/Rtl/Array.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgTestLog.h"
#include "Tests/Support/TestSupport.h"

#include <random>
#include <string.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Header(unsigned type, unsigned depth, unsigned descriptor, unsigned w, unsigned h) {
    Bytes b(18, 0);
    b[2] = (uint8_t)type;
    b[12] = (uint8_t)w;
    b[13] = (uint8_t)(w >> 8);
    b[14] = (uint8_t)h;
    b[15] = (uint8_t)(h >> 8);
    b[16] = (uint8_t)depth;
    b[17] = (uint8_t)descriptor;
    return b;
}

bool Load(const Bytes& file, unsigned* format, Coord2u* dims, Bytes* pixels, uint32_t* palette = nullptr) {
    unsigned levels = 0;
    if (!ImgTgaProbe(file.data(), file.size(), format, dims, &levels))
        return false;
    EXPECT_EQ(levels, 1u);
    pixels->assign((size_t)dims->x * dims->y * ImgFmtGetBitCount(*format) / 8, 0xCD);
    void* slot = pixels->data();
    return ImgTgaLoad(file.data(), file.size(), *format, *dims, 1, &slot, palette);
}

TEST(ImgTga, WriterRoundTripsEveryFormat) {
    std::mt19937 random(3);
    const unsigned formats[] = {GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_1555, GR_FORMAT_RGB_888, GR_FORMAT_RGB_555,
                                GR_FORMAT_L_8,       GR_FORMAT_A_8,       GR_FORMAT_P_8};
    for (unsigned format : formats) {
        for (bool runs : {false, true}) {
            SCOPED_TRACE(testing::Message() << format << " runs " << runs);
            Coord2u dims = {131, 3};
            Bytes bits((size_t)dims.x * dims.y * ImgFmtGetBitCount(format) / 8);
            for (size_t i = 0; i < bits.size(); ++i)
                bits[i] = runs ? (uint8_t)(i / 300) : (uint8_t)random();
            if (format == GR_FORMAT_RGB_555) {
                for (size_t i = 1; i < bits.size(); i += 2)
                    bits[i] &= 0x7F;
            }
            uint32_t palette[256];
            for (unsigned i = 0; i < 256; ++i)
                palette[i] = runs ? 0xFF000000u | i : (uint32_t)random();
            TArray<uint8_t> file;
            const void* slot = bits.data();
            ASSERT_TRUE(ImgTgaSave(&slot, palette, format, dims, 1, &file));
            Bytes data(file.Ptr(), file.Ptr() + file.Count());
            EXPECT_EQ(Bytes(data.end() - 18, data.end() - 1), Bytes({'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O',
                                                                      'N', '-', 'X', 'F', 'I', 'L', 'E', '.'}));
            EXPECT_EQ((data[2] & 8) != 0, runs);
            if (format == GR_FORMAT_P_8) {
                EXPECT_EQ(data[7], runs ? 24 : 32);
            }
            unsigned format2;
            Coord2u dims2;
            Bytes pixels;
            uint32_t palette2[256];
            ASSERT_TRUE(Load(data, &format2, &dims2, &pixels, palette2));
            EXPECT_EQ(format2, format);
            EXPECT_EQ(pixels, bits);
            if (format == GR_FORMAT_P_8) {
                EXPECT_EQ(0, memcmp(palette, palette2, sizeof(palette)));
            }
        }
    }
}

TEST(ImgTga, EncodeRlePackets) {
    Bytes same(300, 7);
    Bytes out(64);
    size_t n = ImgTgaEncodeRle(out.data(), out.data() + out.size(), same.data(), 1, {300, 1});
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n), (Bytes{255, 7, 255, 7, 128 + 43, 7}));
    Bytes alternating(200);
    for (size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = (uint8_t)(i & 1);
    Bytes big(400, 0xEE);
    n = ImgTgaEncodeRle(big.data(), big.data() + 10, alternating.data(), 1, {200, 1});
    EXPECT_EQ(n, 202u);
    EXPECT_EQ(big[0], 127);
    EXPECT_EQ(big[10], 0xEE);  // nothing past the end
    n = ImgTgaEncodeRle(big.data(), big.data() + big.size(), alternating.data(), 1, {200, 1});
    EXPECT_EQ(big[129], 71);
}

TEST(ImgTga, LoadOrientationAndFormats) {
    // 2 x 2 RGB 888: file pixels 1, 2 (first row), 3, 4.
    for (unsigned descriptor : {0x00u, 0x10u, 0x20u, 0x30u}) {
        Bytes file = Header(2, 24, descriptor, 2, 2);
        for (uint8_t v = 1; v <= 4; ++v)
            file.insert(file.end(), {v, v, v});
        unsigned format;
        Coord2u dims;
        Bytes pixels;
        ASSERT_TRUE(Load(file, &format, &dims, &pixels));
        EXPECT_EQ(format, (unsigned)GR_FORMAT_RGB_888);
        Bytes order = {pixels[0], pixels[3], pixels[6], pixels[9]};
        const Bytes expected[] = {{3, 4, 1, 2}, {4, 3, 2, 1}, {1, 2, 3, 4}, {2, 1, 4, 3}};
        EXPECT_EQ(order, expected[descriptor >> 4]) << descriptor;
    }
    struct Case {
        unsigned type, depth, descriptor, format;
    };
    const Case cases[] = {
        {2, 16, 1, GR_FORMAT_ARGB_1555}, {2, 16, 0, GR_FORMAT_RGB_555}, {2, 15, 0, GR_FORMAT_RGB_555},
        {3, 8, 8, GR_FORMAT_A_8},        {3, 8, 0, GR_FORMAT_L_8},      {2, 32, 8, GR_FORMAT_ARGB_8888},
    };
    for (const Case& c : cases) {
        Bytes file = Header(c.type, c.depth, c.descriptor, 1, 1);
        file.resize(file.size() + 4);
        unsigned format, levels;
        Coord2u dims;
        ASSERT_TRUE(ImgTgaProbe(file.data(), file.size(), &format, &dims, &levels));
        EXPECT_EQ(format, c.format);
    }
    // A true-colour file with a colour map: the pixels come after the map.
    Bytes mapped = Header(2, 24, 0, 1, 1);
    mapped[1] = 1;
    mapped[5] = 2;
    mapped[7] = 16;
    mapped.insert(mapped.end(), {0xFF, 0xFF, 0, 0, 9, 8, 7});
    unsigned format;
    Coord2u dims;
    Bytes pixels;
    ASSERT_TRUE(Load(mapped, &format, &dims, &pixels));
    EXPECT_EQ(pixels, (Bytes{9, 8, 7}));
}

TEST(ImgTga, ColorMapEntries) {
    uint32_t palette[256];
    const uint8_t map15[] = {0x1F, 0x7C, 0x00, 0x80};  // blue 31 (bit 15 clear), then bit 15 only
    ImgTgaLoadColorMap(palette, map15, 2, 2, 16);
    EXPECT_EQ(palette[0], 0xFF000000u);
    EXPECT_EQ(palette[2], 0x00FF00FFu);
    EXPECT_EQ(palette[3], 0xFF000000u);
    EXPECT_EQ(palette[4], 0xFF000000u);
    ImgTgaLoadColorMap(palette, map15, 0, 1, 15);
    EXPECT_EQ(palette[0], 0xFFFF00FFu);
}

TEST(ImgTga, MalformedFilesFailOrStayInside) {
    Bytes good = Header(2, 24, 0, 2, 2);
    good.resize(18 + 12);
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {
        {"type", 2, 4},          {"depth", 16, 12},        {"alpha above 1 for 24 bits", 17, 2},
        {"colour-mapped 24", 2, 1}, {"grey 24", 2, 3},     {"map without length", 1, 1},
        {"width 0", 12, 0},      {"pixels cut", 14, 200},  {"id past the end", 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = good;
        file[c.at] = c.value;
        unsigned format, levels;
        Coord2u dims;
        EXPECT_FALSE(ImgTgaProbe(file.data(), file.size(), &format, &dims, &levels));
    }
    // A colour map reaching past entry 255.
    Bytes mapped = Header(1, 8, 0, 1, 1);
    mapped[1] = 1;
    mapped[3] = 200;
    mapped[5] = 57;
    mapped[7] = 24;
    mapped.resize(18 + 57 * 3 + 1);
    unsigned format, levels;
    Coord2u dims;
    EXPECT_FALSE(ImgTgaProbe(mapped.data(), mapped.size(), &format, &dims, &levels));
    mapped[5] = 56;
    EXPECT_TRUE(ImgTgaProbe(mapped.data(), mapped.size(), &format, &dims, &levels));

    // Encoded packets that run past the pixel area or stop short: inside, the rest 0.
    Bytes rle = Header(10, 24, 0, 3, 1);
    rle.insert(rle.end(), {0x82, 5, 6, 7, 0x7F, 1, 2});
    Bytes pixels;
    ASSERT_TRUE(Load(rle, &format, &dims, &pixels));
    EXPECT_EQ(pixels, (Bytes{5, 6, 7, 5, 6, 7, 5, 6, 7}));
    rle = Header(10, 24, 0, 3, 1);
    rle.insert(rle.end(), {0x01, 5, 6, 7, 1, 2});
    ASSERT_TRUE(Load(rle, &format, &dims, &pixels));
    EXPECT_EQ(pixels, (Bytes{5, 6, 7, 0, 0, 0, 0, 0, 0}));
    // The footer ends the pixel area: a packet cannot read it.
    rle = Header(10, 8, 0, 4, 1);
    rle.insert(rle.end(), {0x03, 1, 2});
    Bytes footer(8, 0);
    const char sig[] = "TRUEVISION-XFILE.";
    footer.insert(footer.end(), sig, sig + sizeof(sig));
    rle.insert(rle.end(), footer.begin(), footer.end());
    ASSERT_TRUE(Load(rle, &format, &dims, &pixels));
    EXPECT_EQ(pixels, (Bytes{1, 2, 0, 0}));
    // Footer offsets must lie within the file.
    rle[rle.size() - 26 + 3] = 0x40;
    EXPECT_FALSE(ImgTgaProbe(rle.data(), rle.size(), &format, &dims, &levels));
}

Bytes Repeat(const Bytes& part, size_t times) {
    Bytes all;
    for (size_t i = 0; i < times; ++i)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A header claims any size: a run packet of 1 + bpp bytes gives 128 pixels at most, raw
// pixels must all be there, and no side may pass the largest the program takes.
TEST(ImgTga, ProbeBoundsTheImageByWhatTheFileHolds) {
    struct Case {
        const char* name;
        unsigned type, depth, w, h;
        Bytes pixels;
        Bytes expected;       // the image when it loads
        const char* refusal;  // part of the logged error when it does not
    };
    const Bytes raw(IMG_FILE_MAX_SIDE + 1, 5);
    const Case cases[] = {
        {"RLE 8 at the bound", 11, 8, 128, 4, Repeat({0xFF, 7}, 4), Bytes(512, 7), nullptr},
        {"RLE 8 one pixel over", 11, 8, 129, 4, Repeat({0xFF, 7}, 4), {}, "more than the file holds"},
        {"RLE 24 at the bound", 10, 24, 128, 2, Repeat({0xFF, 1, 2, 3}, 2), Repeat({1, 2, 3}, 256), nullptr},
        {"RLE 24 a row over", 10, 24, 128, 3, Repeat({0xFF, 1, 2, 3}, 2), {}, "more than the file holds"},
        {"RLE 8 of 4096 x 4096", 11, 8, 4096, 4096, Repeat({0xFF, 7}, 8), {}, "more than the file holds"},
        {"raw one byte short", 3, 8, 4, 4, Bytes(15, 1), {}, "more than the file holds"},
        {"raw at the longest side", 3, 8, IMG_FILE_MAX_SIDE, 1, Bytes(raw.begin() + 1, raw.end()),
         Bytes(raw.begin() + 1, raw.end()), nullptr},
        {"raw past the longest side", 3, 8, IMG_FILE_MAX_SIDE + 1, 1, raw, {}, "the sides may be 1 to 16384"},
        {"RLE past the longest side", 11, 8, 1, IMG_FILE_MAX_SIDE + 1, Repeat({0xFF, 7}, 129), {},
         "the sides may be 1 to 16384"},
    };
    ImgTestLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = Header(c.type, c.depth, 0, c.w, c.h);
        file.insert(file.end(), c.pixels.begin(), c.pixels.end());
        unsigned format;
        Coord2u dims;
        Bytes pixels;
        bool loaded = Load(file, &format, &dims, &pixels);
        std::vector<std::string> errors = log.Errors();
        if (!c.refusal) {
            EXPECT_TRUE(loaded);
            EXPECT_EQ(pixels, c.expected);
            EXPECT_TRUE(errors.empty());
            continue;
        }
        EXPECT_FALSE(loaded);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("ImgTgaProbe()"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.refusal), std::string::npos) << errors[0];
    }
}

// Encoded data that stops short leaves the rest of the image 0, where the orientation puts
// it: here the first row and one pixel of the second are given.
TEST(ImgTga, ShortRleDataLeavesZerosInEveryOrientation) {
    const Bytes expected[] = {
        {0, 0, 0, 4, 0, 0, 1, 2, 3},  // bottom-up
        {0, 0, 0, 0, 0, 4, 3, 2, 1},  // bottom-up, right to left
        {1, 2, 3, 4, 0, 0, 0, 0, 0},  // top-down
        {3, 2, 1, 0, 0, 4, 0, 0, 0},  // top-down, right to left
    };
    for (unsigned descriptor : {0x00u, 0x10u, 0x20u, 0x30u}) {
        SCOPED_TRACE(descriptor);
        Bytes file = Header(11, 8, descriptor, 3, 3);
        file.insert(file.end(), {0x03, 1, 2, 3, 4});
        unsigned format;
        Coord2u dims;
        Bytes pixels;
        ASSERT_TRUE(Load(file, &format, &dims, &pixels));
        EXPECT_EQ(pixels, expected[descriptor >> 4]);
    }
}

// Other writers let packets run on into the next row; the reader takes them.
TEST(ImgTga, ReaderTakesPacketsAcrossRows) {
    struct Case {
        const char* name;
        Bytes packets;
        Bytes image;  // 3 x 2, top row first
    };
    const Case cases[] = {
        {"one run of both rows", {0x85, 7}, {7, 7, 7, 7, 7, 7}},
        {"raw, then a run", {0x04, 1, 2, 3, 4, 5, 0x80, 6}, {4, 5, 6, 1, 2, 3}},
        {"run, then raw", {0x83, 9, 0x01, 1, 2}, {9, 1, 2, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = Header(11, 8, 0, 3, 2);
        file.insert(file.end(), c.packets.begin(), c.packets.end());
        unsigned format;
        Coord2u dims;
        Bytes pixels;
        ASSERT_TRUE(Load(file, &format, &dims, &pixels));
        EXPECT_EQ(pixels, c.image);
    }
}

// Runs and raw stretches that meet at a row's end become separate packets: the format wants
// every packet inside its row, and other readers refuse files without.
TEST(ImgTga, WriterEndsPacketsAtRowEnds) {
    const Coord2u dims = {6, 4};
    const Bytes image = {
        5, 5, 5, 5, 5, 5,  // top row
        9, 9, 1, 2, 3, 4,  //
        6, 7, 8, 9, 9, 9,  //
        9, 9, 9, 1, 2, 3,  // bottom row, the first in the file
    };
    TArray<uint8_t> out;
    const void* slot = image.data();
    ASSERT_TRUE(ImgTgaSave(&slot, nullptr, GR_FORMAT_L_8, dims, 1, &out));
    Bytes file(out.Ptr(), out.Ptr() + out.Count());
    ASSERT_TRUE(file[2] & 8);
    struct Packet {
        unsigned pixels;
        bool run;
    };
    std::vector<Packet> packets;
    size_t at = 18;
    for (unsigned covered = 0; covered < dims.x * dims.y;) {
        ASSERT_LT(at, file.size());
        unsigned header = file[at++];
        Packet packet = {(header & 127) + 1, (header & 128) != 0};
        EXPECT_LE(covered % dims.x + packet.pixels, dims.x) << "packet " << packets.size() << " crosses a row end";
        covered += packet.pixels;
        at += packet.run ? 1 : packet.pixels;
        packets.push_back(packet);
    }
    const std::vector<std::pair<unsigned, bool>> expected = {{3, true}, {3, false}, {3, false}, {3, true},
                                                             {2, true}, {4, false}, {6, true}};
    ASSERT_EQ(packets.size(), expected.size());
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].pixels, expected[i].first) << i;
        EXPECT_EQ(packets[i].run, expected[i].second) << i;
    }
    EXPECT_EQ(file.size(), at + 26);
    unsigned format;
    Coord2u dims2;
    Bytes pixels;
    ASSERT_TRUE(Load(file, &format, &dims2, &pixels));
    EXPECT_EQ(pixels, image);
}

TEST(ImgTgaDeathTest, LoadWantsOneLevel) {
    Bytes file = Header(3, 8, 0, 1, 1);
    file.push_back(0);
    uint8_t pixel;
    void* slot = &pixel;
    EXPECT_ASSERT(ImgTgaLoad(file.data(), file.size(), GR_FORMAT_L_8, {1, 1}, 2, &slot, nullptr), "levels == 1");
}

}  // namespace
