#include "Engine/Gr/Img/ImgAdj.h"

#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Tests/Support/TestSupport.h"

#include <random>
#include <string.h>
#include <vector>

namespace {

ImgAdjMatrix Identity() {
    ImgAdjMatrix m;
    ImgAdjMatrixInit(&m);
    return m;
}

// One level of count pixels or blocks, adjusted.
std::vector<uint8_t> Adjusted(unsigned format, std::vector<uint8_t> bytes, Coord2u dims, const ImgAdjMatrix& m) {
    void* bits[1] = {bytes.data()};
    ImgAdjColor(bits, format, dims, 1, &m);
    return bytes;
}

uint32_t Argb(const ImgAdjMatrix& m, uint32_t pixel) {
    std::vector<uint8_t> bytes(4);
    memcpy(bytes.data(), &pixel, 4);
    bytes = Adjusted(GR_FORMAT_ARGB_8888, bytes, {1, 1}, m);
    memcpy(&pixel, bytes.data(), 4);
    return pixel;
}

} // namespace

TEST(ImgAdj, IdentityChangesNoPixelOfThePackedFormats) {
    const unsigned formats[] = {GR_FORMAT_ARGB_8888, GR_FORMAT_XRGB_8888, GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_1555,
                                GR_FORMAT_RGB_888,   GR_FORMAT_RGB_565,   GR_FORMAT_AL_88,     GR_FORMAT_AL_44,
                                GR_FORMAT_AL_8,      GR_FORMAT_L_8};
    std::mt19937 random(1);
    const Coord2u dims = {7, 5};
    for (unsigned format : formats) {
        std::vector<uint8_t> bytes(dims.x * dims.y * ImgFmtGetBitCount(format) / 8);
        for (uint8_t& b : bytes)
            b = (uint8_t)random();
        EXPECT_EQ(Adjusted(format, bytes, dims, Identity()), bytes) << format;
    }
    // Every value of each 16-bit format, bit 15 of RGB 555 written as 0.
    const unsigned wide[] = {GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_1555, GR_FORMAT_RGB_565, GR_FORMAT_RGB_555};
    for (unsigned format : wide) {
        std::vector<uint8_t> bytes(65536 * 2);
        for (unsigned v = 0; v < 65536; ++v) {
            bytes[2 * v] = (uint8_t)v;
            bytes[2 * v + 1] = (uint8_t)(v >> 8);
        }
        std::vector<uint8_t> expected = bytes;
        if (format == GR_FORMAT_RGB_555)
            for (unsigned v = 0; v < 65536; ++v)
                expected[2 * v + 1] &= 0x7F;
        EXPECT_EQ(Adjusted(format, bytes, {256, 256}, Identity()), expected) << format;
    }
}

TEST(ImgAdj, IdentityKeepsDxtBlocksExceptThreeColourOnesWithEqualEndPoints) {
    struct Case {
        unsigned format;
        uint16_t c0, c1;
        uint32_t indices;
        uint32_t expectedIndices;
    };
    const Case cases[] = {
        {GR_FORMAT_DXT1, 0xF800, 0x001F, 0x1B1B1BE4, 0x1B1B1BE4},  // four colours
        {GR_FORMAT_DXT1, 0x001F, 0xF800, 0x1B1B1BE4, 0x1B1B1BE4},  // three colours, distinct
        {GR_FORMAT_DXT1, 0x1234, 0x1234, 0x1B1B1BE4, 0x4B4B4BE1},
        {GR_FORMAT_DXT3, 0xF800, 0x001F, 0x1B1B1BE4, 0x1B1B1BE4},
        {GR_FORMAT_DXT5, 0x07E0, 0x0001, 0xFFFF0000, 0xFFFF0000},
        {GR_FORMAT_DXT5, 0x4321, 0x4321, 0x1B1B1BE4, 0},  // equal end points: one colour
    };
    for (const Case& c : cases) {
        unsigned half = c.format == GR_FORMAT_DXT1 ? 0 : 8;
        std::vector<uint8_t> block(half + 8);
        for (unsigned i = 0; i < half; ++i)
            block[i] = (uint8_t)(0xA5 + i);
        memcpy(&block[half], &c.c0, 2);
        memcpy(&block[half + 2], &c.c1, 2);
        memcpy(&block[half + 4], &c.indices, 4);
        std::vector<uint8_t> expected = block;
        memcpy(&expected[half + 4], &c.expectedIndices, 4);
        EXPECT_EQ(Adjusted(c.format, block, {4, 4}, Identity()), expected) << c.format << " " << c.c0;
    }
}

TEST(ImgAdj, IdentityKeepsDxtlBlocksThatTheCodecReproduces) {
    // DXTL is decoded and encoded again: blocks of pixels that the codec gives back exactly
    // (two primaries per block) come back bit for bit.
    std::mt19937 random(4);
    const Coord2u dims = {8, 8};
    const uint32_t colors[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFF00FF};
    std::vector<uint32_t> pixels(64);
    for (unsigned tile = 0; tile < 4; ++tile) {
        uint32_t pair[2] = {colors[random() % 6], colors[random() % 6]};
        for (unsigned i = 0; i < 16; ++i)
            pixels[(tile / 2 * 4 + i / 4) * 8 + tile % 2 * 4 + i % 4] = 0xFF000000u | pair[random() & 1];
    }
    std::vector<uint8_t> blocks(4 * 16);
    void* dest[1] = {blocks.data()};
    void* source[1] = {pixels.data()};
    ASSERT_TRUE(ImgBltLevels(dest, nullptr, GR_FORMAT_DXTL, nullptr, source, nullptr, GR_FORMAT_ARGB_8888, nullptr,
                             dims, 1, 0, nullptr));
    EXPECT_EQ(Adjusted(GR_FORMAT_DXTL, blocks, dims, Identity()), blocks);
}

TEST(ImgAdj, AHandWorkedMatrix) {
    // Contrast 2 with brightness 0.25 on blue: out = 2 (in - 128) + 128 + 64.
    ImgAdjMatrix m = Identity();
    ImgAdjMatrixContrastRgb(0.25f, 0, 0, 2, &m);
    EXPECT_FLOAT_EQ(m.m[0][0], 2);
    EXPECT_FLOAT_EQ(m.m[0][3], (0.5f + 1 - 2) * 128);
    // blue 100 -> 136, green 200 -> 255 (clamped), red 10 -> 0 (clamped); alpha kept.
    EXPECT_EQ(Argb(m, 0x7F0AC864), 0x7F00FF88u);

    // Contrast 0 turns every colour into grey 128.
    ImgAdjMatrix flat = Identity();
    ImgAdjMatrixContrast(0, 0, &flat);
    EXPECT_EQ(Argb(flat, 0x12345678), 0x12808080u);

    // Scale then concat order: the adjustment acts after the matrix.
    ImgAdjMatrix scale = Identity();
    ImgAdjMatrixScale(0.5f, 1, 1, &scale);
    ImgAdjMatrixContrast(0.5f, 1, &scale);
    EXPECT_EQ(Argb(scale, 0xFF000064), 0xFF808000u | (50 + 128));

    // Weights far past 32 bits of fixed-point sums: 40 x 255 x 65536 x 3 is above 2^31.
    ImgAdjMatrix big = Identity();
    ImgAdjMatrixScale(40, 40, 40, &big);
    big.m[0][1] = 40;
    big.m[0][2] = 40;
    EXPECT_EQ(Argb(big, 0xFFFFFFFF), 0xFFFFFFFFu);
    big.m[0][3] = -3.0e4f;
    EXPECT_EQ(Argb(big, 0x00FFFFFF) & 0xFF, 0xFFu);

    // Hue 0, saturation 1, value 1 is close to identity.
    ImgAdjMatrix hue = Identity();
    ImgAdjMatrixHueSaturation(0, 1, 1, &hue);
    for (unsigned k = 0; k < 3; ++k)
        for (unsigned j = 0; j < 4; ++j)
            EXPECT_NEAR(hue.m[k][j], k == j ? 1 : 0, 1e-5) << k << j;
    // Saturation 0 makes every colour grey.
    ImgAdjMatrix grey = Identity();
    ImgAdjMatrixHueSaturation(1, 0, 1, &grey);
    uint32_t g = Argb(grey, 0xFF3060C0);
    EXPECT_NEAR((int)(g & 0xFF), (int)((g >> 8) & 0xFF), 1);
    EXPECT_NEAR((int)(g & 0xFF), (int)((g >> 16) & 0xFF), 1);
}

TEST(ImgAdj, LuminanceAndEndpoints) {
    // Luminance: grey 100 with offset +28 on every row -> 128.
    ImgAdjMatrix m = Identity();
    for (unsigned k = 0; k < 3; ++k)
        m.m[k][3] = 28;
    EXPECT_EQ(Adjusted(GR_FORMAT_AL_88, {100, 0x55}, {1, 1}, m), (std::vector<uint8_t>{128, 0x55}));
    // AL 44: nibble 6 (102) + 28 = 130 -> nibble 8; alpha nibble kept.
    EXPECT_EQ(Adjusted(GR_FORMAT_AL_44, {0xA6}, {1, 1}, m), (std::vector<uint8_t>{0xA8}));

    // A four-colour DXT1 block whose end points become equal shows one colour.
    ImgAdjMatrix black = Identity();
    ImgAdjMatrixScale(0, 0, 0, &black);
    std::vector<uint8_t> block = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x1B, 0x55, 0xAA};
    EXPECT_EQ(Adjusted(GR_FORMAT_DXT1, block, {4, 4}, black), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0}));
    // Swapping the blue and red channels turns red over blue into blue over red: the larger
    // first and every index's low bit flipped.
    ImgAdjMatrix swap = {{{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}}};
    std::vector<uint8_t> dxt5(16, 0x77);
    const uint8_t half[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x1B, 0x00, 0xFF};
    memcpy(&dxt5[8], half, 8);
    std::vector<uint8_t> out = Adjusted(GR_FORMAT_DXT5, dxt5, {4, 4}, swap);
    const uint8_t expectedHalf[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4 ^ 0x55, 0x1B ^ 0x55, 0x55, 0xAA};
    EXPECT_EQ(0, memcmp(&out[8], expectedHalf, 8));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 8), std::vector<uint8_t>(8, 0x77));
}

TEST(ImgAdj, EveryLevelOfAChain) {
    const Coord2u dims = {8, 4};
    void** block = ImgMemAlloc(GR_FORMAT_L_8, dims, 0, nullptr);
    unsigned levels = ImgCalcLevelCount(dims);
    for (unsigned l = 0; l < levels; ++l)
        memset(block[l], 10, (size_t)ImgCalcFormatLevelSize(GR_FORMAT_L_8, dims, l));
    ImgAdjMatrix m = Identity();
    ImgAdjMatrixContrast(0.25f, 1, &m);
    ImgAdjColor(block, GR_FORMAT_L_8, dims, levels, &m);
    for (unsigned l = 0; l < levels; ++l) {
        const uint8_t* bytes = (const uint8_t*)block[l];
        for (size_t i = 0; i < (size_t)ImgCalcFormatLevelSize(GR_FORMAT_L_8, dims, l); ++i)
            ASSERT_EQ(bytes[i], 74) << l << " " << i;
    }
    MemFree(block);
}

TEST(ImgAdjDeathTest, BadArgumentsStop) {
    TestSupportUseSafeDeathTests();
    uint32_t pixel = 0;
    void* bits[1] = {&pixel};
    ImgAdjMatrix m = Identity();
    EXPECT_ASSERT(ImgAdjColor(bits, GR_FORMAT_ABGR_8888, {1, 1}, 1, &m), "adj");
    EXPECT_ASSERT(ImgAdjColor(bits, GR_FORMAT_INTZ, {1, 1}, 1, &m), "adj");
    EXPECT_ASSERT(ImgAdjColor(bits, GR_FORMAT_A_8, {1, 1}, 1, &m),
                  "ImgFmtClassify(format) & (IMG_FMT_COLOR | IMG_FMT_LUMINANCE)");
    EXPECT_ASSERT(ImgAdjColor(bits, GR_FORMAT_P_8, {1, 1}, 1, &m), "!(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
    EXPECT_ASSERT(ImgAdjColor(bits, GR_FORMAT_ARGB_8888, {1, 1}, 0, &m), "levels");
    EXPECT_ASSERT(ImgAdjColor(bits, GR_FORMAT_ARGB_8888, {1, 1}, 1, nullptr), "matrix");
}
