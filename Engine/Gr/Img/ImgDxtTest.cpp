#include "Engine/Gr/Img/ImgDxt.h"

#include "Tests/Support/TestSupport.h"

#include <random>
#include <vector>

namespace {

struct Half {
    uint8_t a0, a1;
    uint8_t codes[DXT_BLOCK_PIXELS];
};

Half ReadHalf(const uint8_t* bytes) {
    Half half;
    half.a0 = bytes[0];
    half.a1 = bytes[1];
    uint64_t bits = 0;
    for (int i = 5; i >= 0; --i)
        bits = bits << 8 | bytes[2 + i];
    for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i)
        half.codes[i] = (uint8_t)((bits >> (3 * i)) & 7);
    return half;
}

// The interpolated half as the codec defines it: sevenths rounded with +3, fifths with +2.
unsigned RefDecode(const Half& half, unsigned code) {
    unsigned a0 = half.a0, a1 = half.a1;
    if (code == 0)
        return a0;
    if (code == 1)
        return a1;
    if (a0 > a1) {
        const unsigned w0[] = {0, 0, 6, 5, 4, 3, 2, 1};
        return (w0[code] * a0 + (7 - w0[code]) * a1 + 3) / 7;
    }
    if (code == 6)
        return 0;
    if (code == 7)
        return 255;
    const unsigned w0[] = {0, 0, 4, 3, 2, 1};
    return (w0[code] * a0 + (5 - w0[code]) * a1 + 2) / 5;
}

std::vector<uint32_t> Pixels(const std::vector<unsigned>& alphas, uint32_t colour) {
    std::vector<uint32_t> pixels(DXT_BLOCK_PIXELS);
    for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i)
        pixels[i] = alphas[i % alphas.size()] << 24 | (colour + i);
    return pixels;
}

} // namespace

TEST(ImgDxt, DecodingFollowsBothInterpolationModes) {
    std::mt19937 random(3);
    for (int n = 0; n < 2000; ++n) {
        uint8_t bytes[DXT_HALF_BYTES];
        for (uint8_t& b : bytes)
            b = (uint8_t)random();
        if (n % 2)
            std::swap(bytes[0], bytes[1]);
        Half half = ReadHalf(bytes);
        uint32_t pixels[DXT_BLOCK_PIXELS];
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i)
            pixels[i] = (uint32_t)random();
        uint32_t before[DXT_BLOCK_PIXELS];
        std::copy(pixels, pixels + DXT_BLOCK_PIXELS, before);
        ImgDxtDecodeInterpAlpha(pixels, bytes);
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
            ASSERT_EQ(pixels[i] >> 24, RefDecode(half, half.codes[i]));
            ASSERT_EQ(pixels[i] & 0xFFFFFF, before[i] & 0xFFFFFF);
        }
    }
    // Fifths round with +2: (4 x 0 + 2 + 2) / 5 is 0.
    const uint8_t fifths[DXT_HALF_BYTES] = {0, 2, 2, 0, 0, 0, 0, 0};
    uint32_t pixels[DXT_BLOCK_PIXELS] = {};
    ImgDxtDecodeInterpAlpha(pixels, fifths);
    EXPECT_EQ(pixels[0] >> 24, 0u);
}

TEST(ImgDxt, EncodingChoosesTheModeByTheSpread) {
    struct Case {
        std::vector<unsigned> alphas;
        uint8_t a0, a1;
    };
    const Case cases[] = {
        {{0}, 254, 255},
        {{255}, 254, 255},
        {{0, 255}, 254, 255},
        {{10, 200, 50, 120}, 200, 10},
        // A lone 0 and 255 next to a narrow spread: six values between the others.
        {{0, 255, 100, 110}, 100, 110},
        {{77}, 77, 78},
        {{254}, 254, 255},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels = Pixels(c.alphas, 0x123456);
        uint8_t bytes[DXT_HALF_BYTES];
        ImgDxtEncodeInterpAlpha(bytes, pixels.data());
        EXPECT_EQ(bytes[0], c.a0) << c.alphas[0];
        EXPECT_EQ(bytes[1], c.a1) << c.alphas[0];
        Half half = ReadHalf(bytes);
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
            unsigned a = pixels[i] >> 24;
            if (a == 0 && c.a0 < c.a1) {
                EXPECT_EQ(half.codes[i], 6);
            } else if (a == 255 && c.a0 < c.a1) {
                EXPECT_EQ(half.codes[i], 7);
            } else if (a == c.a0) {
                EXPECT_EQ(half.codes[i], 0);
            }
        }
    }
}

TEST(ImgDxt, EncodingStaysWithinHalfAStep) {
    std::mt19937 random(11);
    for (int n = 0; n < 3000; ++n) {
        unsigned lo = random() % 256, hi = random() % 256;
        if (lo > hi)
            std::swap(lo, hi);
        uint32_t pixels[DXT_BLOCK_PIXELS];
        for (uint32_t& pixel : pixels) {
            unsigned a = lo + random() % (hi - lo + 1);
            if (random() % 8 == 0)
                a = random() % 2 ? 0 : 255;
            pixel = a << 24 | (uint32_t)(random() & 0xFFFFFF);
        }
        uint8_t bytes[DXT_HALF_BYTES];
        ImgDxtEncodeInterpAlpha(bytes, pixels);
        Half half = ReadHalf(bytes);
        unsigned r = half.a0 > half.a1 ? half.a0 - half.a1 : half.a1 - half.a0;
        unsigned steps = half.a0 > half.a1 ? 7 : 5;
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
            int a = (int)(pixels[i] >> 24);
            int decoded = (int)RefDecode(half, half.codes[i]);
            ASSERT_LE(std::abs(a - decoded), (int)(r / steps / 2 + 2)) << a << " " << decoded;
        }
    }
}

namespace {

// The colour half decoded one pixel at a time from the rules: thirds rounded with +1 over 3,
// the midpoint with +1 over 2, three-colour mode whenever endpoint[0] <= endpoint[1].
uint32_t RefChannels(uint32_t rgb565) {
    uint32_t r = rgb565 >> 11, g = (rgb565 >> 5) & 63, b = rgb565 & 31;
    return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

uint32_t RefMix(uint32_t c0, uint32_t c1, unsigned w0, unsigned w1, unsigned add, unsigned div) {
    uint32_t out = 0;
    for (unsigned s = 0; s < 24; s += 8)
        out |= ((w0 * ((c0 >> s) & 255) + w1 * ((c1 >> s) & 255) + add) / div) << s;
    return out;
}

// RGB of index, and whether the half is in three-colour mode.
uint32_t RefColor(const uint8_t* half, unsigned index, bool* three) {
    uint32_t e0 = half[0] | half[1] << 8, e1 = half[2] | half[3] << 8;
    uint32_t c0 = RefChannels(e0), c1 = RefChannels(e1);
    *three = e0 <= e1;
    switch (index) {
        case 0: return c0;
        case 1: return c1;
        case 2: return *three ? RefMix(c0, c1, 1, 1, 1, 2) : RefMix(c0, c1, 2, 1, 1, 3);
        default: return *three ? RefMix(c0, c1, 1, 1, 1, 2) : RefMix(c0, c1, 1, 2, 1, 3);
    }
}

uint32_t RefDecodePixel(const uint8_t* block, unsigned alphaEnc, unsigned variant, unsigned i) {
    const uint8_t* colorHalf = alphaEnc == DXT_ALPHA_1BIT ? block : block + 8;
    uint32_t rgb = 0, a = 0;
    if (variant != DXT_VARIANT_ALPHA_ONLY) {
        unsigned index = (colorHalf[4 + i / 4] >> (2 * (i % 4))) & 3;
        bool three;
        rgb = RefColor(colorHalf, index, &three);
        if (alphaEnc == DXT_ALPHA_1BIT)
            a = three && index == 3 ? 0 : 255;
    }
    if (alphaEnc == DXT_ALPHA_EXPLICIT)
        a = ((block[i / 2] >> (4 * (i % 2))) & 15) * 17;
    if (alphaEnc == DXT_ALPHA_INTERP)
        a = RefDecode(ReadHalf(block), ReadHalf(block).codes[i]);
    if (variant == DXT_VARIANT_PREMULTIPLIED && a) {
        uint32_t out = 0;
        for (unsigned s = 0; s < 24; s += 8)
            out |= std::min(255u, (((rgb >> s) & 255) * 255 + a / 2) / a) << s;
        rgb = out;
    }
    if (variant == DXT_VARIANT_LUMINANCE) {
        rgb = RefMix(rgb, 0, a, 0, 128, 255);
        a = 255;
    }
    return a << 24 | rgb;
}

uint32_t Colors(uint16_t e0, uint16_t e1) {
    return e0 | (uint32_t)e1 << 16;
}

// A colour half {e0, e1, indices} as bytes.
std::vector<uint8_t> ColorHalf(uint16_t e0, uint16_t e1, uint32_t indices) {
    std::vector<uint8_t> half(8);
    uint32_t words[2] = {Colors(e0, e1), indices};
    memcpy(half.data(), words, 8);
    return half;
}

uint32_t Index(uint32_t indices, unsigned i) {
    return (indices >> (2 * i)) & 3;
}

} // namespace

TEST(ImgDxt, DecodingFollowsTheRulesForEveryCoding) {
    struct Coding {
        unsigned alphaEnc, variant;
    };
    const Coding codings[] = {{1, 0}, {2, 1}, {2, 0}, {3, 1}, {3, 0}, {3, 3}, {3, 2}, {1, 1}, {2, 2}};
    std::mt19937 random(5);
    for (const Coding& coding : codings) {
        for (int n = 0; n < 3000; ++n) {
            uint8_t block[16];
            for (uint8_t& b : block)
                b = (uint8_t)random();
            // Equal end points and the two orders, about as often as each other.
            if (n % 3 == 0) {
                unsigned colour = coding.alphaEnc == DXT_ALPHA_1BIT ? 0 : 8;
                block[colour + 2] = block[colour];
                block[colour + 3] = block[colour + 1];
            }
            uint32_t pixels[DXT_BLOCK_PIXELS];
            ImgDxtDecodeBlock(pixels, block, coding.alphaEnc, coding.variant);
            for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i)
                ASSERT_EQ(pixels[i], RefDecodePixel(block, coding.alphaEnc, coding.variant, i))
                    << coding.alphaEnc << "/" << coding.variant << " pixel " << i;
        }
    }
}

TEST(ImgDxt, DecodingExamples) {
    uint32_t pixels[DXT_BLOCK_PIXELS];
    // Pixels 0 to 3 take indices 0 to 3.
    const uint32_t indices = 0xE4;
    struct Case {
        uint16_t e0, e1;
        uint32_t expected[4];
    };
    const Case cases[] = {
        {0xFFFF, 0x0000, {0xFFFFFFFF, 0xFF000000, 0xFFAAAAAA, 0xFF555555}},
        {0x0000, 0xFFFF, {0xFF000000, 0xFFFFFFFF, 0xFF808080, 0x00808080}},
        // Equal end points: three-colour mode, index 3 transparent in the same colour.
        {0x8410, 0x8410, {0xFF848284, 0xFF848284, 0xFF848284, 0x00848284}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> half = ColorHalf(c.e0, c.e1, indices);
        ImgDxtDecodeBlock(pixels, half.data(), DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_EQ(pixels[i], c.expected[i]) << c.e0 << " " << i;
    }

    // DXT5 with endpoint[0] < endpoint[1]: index 3 is the midpoint with the block's alpha.
    uint8_t dxt5[16] = {0x80, 0x80};
    std::vector<uint8_t> half = ColorHalf(0x0000, 0xFFFF, 0xFFFFFFFF);
    memcpy(dxt5 + 8, half.data(), 8);
    ImgDxtDecodeBlock(pixels, dxt5, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN);
    EXPECT_EQ(pixels[5], 0x80808080u);

    // The interpolated alphas in both modes.
    const uint32_t codes = 0xFAC688;  // indices 0 to 7 for pixels 0 to 7
    uint8_t interp[8] = {255, 0, (uint8_t)codes, (uint8_t)(codes >> 8), (uint8_t)(codes >> 16)};
    const unsigned eight[] = {255, 0, 219, 182, 146, 109, 73, 36};
    ImgDxtDecodeInterpAlpha(pixels, interp);
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(pixels[i] >> 24, eight[i]);
    interp[0] = 0;
    interp[1] = 255;
    const unsigned six[] = {0, 255, 51, 102, 153, 204, 0, 255};
    ImgDxtDecodeInterpAlpha(pixels, interp);
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(pixels[i] >> 24, six[i]);
}

TEST(ImgDxt, DecodingDividesAndScalesByAlpha) {
    // Explicit alphas 0, 15 and 1 (17) on pixels 0 to 2; a colour of blue 1 (expands to 8).
    uint8_t block[16] = {0xF0, 0x01};
    std::vector<uint8_t> half = ColorHalf(0x0001, 0x0001, 0);
    memcpy(block + 8, half.data(), 8);
    uint32_t pixels[DXT_BLOCK_PIXELS];
    ImgDxtDecodeBlock(pixels, block, DXT_ALPHA_EXPLICIT, DXT_VARIANT_PREMULTIPLIED);
    EXPECT_EQ(pixels[0], 0x00000008u);
    EXPECT_EQ(pixels[1], 0xFF000008u);
    EXPECT_EQ(pixels[2], 0x11000078u);  // 8 x 255 / 17 = 120

    // Brightness 255 keeps the colour, 0 makes opaque black.
    uint8_t dxtl[16] = {255, 0};
    half = ColorHalf(0xFFFF, 0x8410, 0x4);  // pixel 1 takes index 1
    memcpy(dxtl + 8, half.data(), 8);
    ImgDxtDecodeBlock(pixels, dxtl, DXT_ALPHA_INTERP, DXT_VARIANT_LUMINANCE);
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[1], 0xFF848284u);
    dxtl[0] = 0;
    ImgDxtDecodeBlock(pixels, dxtl, DXT_ALPHA_INTERP, DXT_VARIANT_LUMINANCE);
    EXPECT_EQ(pixels[0], 0xFF000000u);
}

TEST(ImgDxt, SolidAlphaIsOneValueEverywhere) {
    uint8_t half[8];
    ImgDxtEncodeSolidAlpha(half, 77);
    const uint8_t expected[8] = {77, 77};
    EXPECT_EQ(memcmp(half, expected, 8), 0);
}

TEST(ImgDxt, SolidBlockExamples) {
    struct Case {
        uint32_t color;
        bool three;
        uint16_t e0, e1;
        uint32_t index;
    };
    const Case cases[] = {
        {0xFFFFFF, false, 0xFFFF, 0xFFFE, 0},
        {0x000000, false, 0x0001, 0x0000, 1},
        {0xFFFFFF, true, 0xFFFF, 0xFFFF, 2},
        // Blue 4 lies halfway (6 twelfths) between the 5-bit steps 0 and 8.
        {0xFF0004, true, 0xF800, 0xF801, 2},
        {0x12FFFFFF, false, 0xFFFF, 0xFFFE, 0},  // the top byte is ignored
    };
    for (const Case& c : cases) {
        uint8_t half[8];
        ImgDxtEncodeSolidBlock(half, c.color, c.three);
        uint32_t words[2];
        memcpy(words, half, 8);
        EXPECT_EQ(words[0], Colors(c.e0, c.e1)) << std::hex << c.color;
        EXPECT_EQ(words[1], c.index * 0x55555555u) << std::hex << c.color;
    }
}

TEST(ImgDxt, SolidBlocksComeCloseToTheirColour) {
    std::mt19937 random(9);
    for (int n = 0; n < 200000; ++n) {
        uint32_t color = (uint32_t)random() & 0xFFFFFF;
        bool three = n & 1;
        uint8_t half[8];
        ImgDxtEncodeSolidBlock(half, color, three);
        uint32_t pixels[DXT_BLOCK_PIXELS];
        ImgDxtDecodeBlock(pixels, half, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
        uint32_t e0 = half[0] | half[1] << 8, e1 = half[2] | half[3] << 8;
        ASSERT_TRUE(three || e0 > e1) << std::hex << color;
        ASSERT_EQ(pixels[0] >> 24, 255u) << std::hex << color;
        for (unsigned i = 1; i < DXT_BLOCK_PIXELS; ++i)
            ASSERT_EQ(pixels[i], pixels[0]);
        // A third of a 5-bit step is under 3; rounding of the position adds about one.
        for (unsigned s = 0; s < 24; s += 8) {
            int diff = (int)((pixels[0] >> s) & 255) - (int)((color >> s) & 255);
            ASSERT_LE(std::abs(diff), 3) << std::hex << color << " channel " << s;
        }
    }
    // Colours that 565 holds exactly come back exactly.
    for (uint32_t c = 0; c < 0x10000; ++c) {
        uint32_t color = RefChannels(c);
        for (bool three : {false, true}) {
            uint8_t half[8];
            ImgDxtEncodeSolidBlock(half, color, three);
            uint32_t pixels[DXT_BLOCK_PIXELS];
            ImgDxtDecodeBlock(pixels, half, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
            ASSERT_EQ(pixels[0], 0xFF000000 | color) << std::hex << c;
        }
    }
}

TEST(ImgDxt, OneColourBlocksEncodeToTheRoundedEndPoints) {
    struct Case {
        uint32_t pixel;
        uint32_t colors;
        uint32_t indices;
    };
    const Case cases[] = {
        // Exact in 565: the end points differ by one blue step and every pixel takes the exact one.
        {0xFFFF0000, Colors(0xF801, 0xF800), 0x55555555},
        {0xFFFFFFFF, Colors(0xFFFF, 0xFFFE), 0x00000000},
        {0xFF000000, Colors(0x0001, 0x0000), 0x55555555},
    };
    for (const Case& c : cases) {
        uint32_t pixels[DXT_BLOCK_PIXELS];
        std::fill(pixels, pixels + DXT_BLOCK_PIXELS, c.pixel);
        uint32_t words[4];
        unsigned count = 0;
        ImgDxtEncodeBlock(words, &count, pixels, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
        ASSERT_EQ(count, 2u);
        EXPECT_EQ(words[0], c.colors) << std::hex << c.pixel;
        EXPECT_EQ(words[1], c.indices) << std::hex << c.pixel;
    }
    // Inexact colours land within the two rounded end points.
    std::mt19937 random(13);
    for (int n = 0; n < 2000; ++n) {
        uint32_t pixel = (uint32_t)random() | 0xFF000000;
        uint32_t pixels[DXT_BLOCK_PIXELS];
        std::fill(pixels, pixels + DXT_BLOCK_PIXELS, pixel);
        uint32_t words[4];
        unsigned count = 0;
        ImgDxtEncodeBlock(words, &count, pixels, DXT_ALPHA_NONE, DXT_VARIANT_PLAIN);
        uint8_t half[8];
        memcpy(half, words, 8);
        ImgDxtDecodeBlock(pixels, half, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
        for (unsigned s = 0; s < 24; s += 8) {
            int diff = (int)((pixels[0] >> s) & 255) - (int)((pixel >> s) & 255);
            ASSERT_LE(std::abs(diff), 8) << std::hex << pixel;
        }
    }
}

TEST(ImgDxt, TransparentPixelsTakeIndexThree) {
    // No pixel opaque: {c - 1, c}, every index 3.
    struct Case {
        uint32_t pixel;
        uint32_t colors;
    };
    const Case none[] = {
        {0x7FFF0000, Colors(0xF7FF, 0xF800)},
        {0x00000000, Colors(0x0000, 0x0001)},
        {0x10808080, Colors(0x840F, 0x8410)},
    };
    for (const Case& c : none) {
        uint32_t pixels[DXT_BLOCK_PIXELS];
        std::fill(pixels, pixels + DXT_BLOCK_PIXELS, c.pixel);
        uint32_t words[4];
        unsigned count = 0;
        ImgDxtEncodeBlock(words, &count, pixels, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
        EXPECT_EQ(words[0], c.colors) << std::hex << c.pixel;
        EXPECT_EQ(words[1], 0xFFFFFFFFu);
        uint8_t half[8];
        memcpy(half, words, 8);
        ImgDxtDecodeBlock(pixels, half, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
        EXPECT_EQ(pixels[0] >> 24, 0u);
    }

    std::mt19937 random(17);
    for (int n = 0; n < 3000; ++n) {
        uint32_t pixels[DXT_BLOCK_PIXELS], source[DXT_BLOCK_PIXELS];
        unsigned transparent = 0;
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
            pixels[i] = (uint32_t)random();
            if (n % 2)
                pixels[i] |= 0x80000000;  // every other block opaque
            transparent += (pixels[i] >> 24) < 128;
        }
        std::copy(pixels, pixels + DXT_BLOCK_PIXELS, source);
        uint32_t words[4];
        unsigned count = 0;
        ImgDxtEncodeBlock(words, &count, pixels, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
        uint32_t e0 = words[0] & 0xFFFF, e1 = words[0] >> 16;
        ASSERT_EQ(e0 < e1, transparent > 0);
        ASSERT_EQ(e0 > e1, transparent == 0);
        // In four-colour mode index 3 is a colour like the others.
        for (unsigned i = 0; transparent && i < DXT_BLOCK_PIXELS; ++i)
            ASSERT_EQ(Index(words[1], i) == 3, (source[i] >> 24) < 128) << n << " " << i;
    }
}

namespace {

struct Ycc {
    int64_t y, cb, cr;
};

Ycc ToYcc(uint32_t p) {
    int64_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    return {13992 * r + 47053 * g + 4748 * b, 32897 * b - 7540 * r - 25356 * g + 8388480,
            32897 * r - 3015 * b - 29881 * g + 8388480};
}

int64_t Distance(uint32_t a, uint32_t b) {
    Ycc p = ToYcc(a), q = ToYcc(b);
    return 2 * std::llabs(p.y - q.y) + std::llabs(p.cb - q.cb) + std::llabs(p.cr - q.cr);
}

} // namespace

TEST(ImgDxt, EveryPixelTakesTheNearestEntryOfItsPalette) {
    std::mt19937 random(19);
    for (int n = 0; n < 3000; ++n) {
        uint32_t pixels[DXT_BLOCK_PIXELS], source[DXT_BLOCK_PIXELS];
        // Smooth blocks like images have, and noise.
        uint32_t base = (uint32_t)random(), step = (uint32_t)random() & 0x0F0F0F;
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
            pixels[i] = n % 2 ? (uint32_t)random() : base + i * step;
            pixels[i] |= 0xFF000000;
        }
        std::copy(pixels, pixels + DXT_BLOCK_PIXELS, source);
        uint32_t words[4];
        unsigned count = 0;
        ImgDxtEncodeBlock(words, &count, pixels, DXT_ALPHA_NONE, DXT_VARIANT_PLAIN);
        ASSERT_GT(words[0] & 0xFFFF, words[0] >> 16);
        uint8_t half[8];
        memcpy(half, words, 8);
        uint32_t palette[4];
        for (unsigned k = 0; k < 4; ++k) {
            bool three;
            palette[k] = RefColor(half, k, &three);
        }
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
            unsigned index = Index(words[1], i);
            for (unsigned k = 0; k < 4; ++k) {
                int64_t d = Distance(source[i], palette[k]), chosen = Distance(source[i], palette[index]);
                ASSERT_TRUE(d > chosen || (d == chosen && k >= index)) << n << " pixel " << i;
            }
        }
    }
}

TEST(ImgDxt, EncodingWritesTheHalvesOfEachCoding) {
    struct Case {
        unsigned alphaEnc, variant, words;
    };
    const Case cases[] = {{0, 0, 2}, {1, 0, 2}, {2, 0, 4}, {2, 1, 4}, {3, 0, 4}, {3, 1, 4}, {3, 2, 4}, {3, 3, 2}, {0, 1, 2}};
    std::mt19937 random(23);
    for (const Case& c : cases) {
        uint32_t pixels[DXT_BLOCK_PIXELS];
        for (uint32_t& p : pixels)
            p = (uint32_t)random();
        uint32_t copy[DXT_BLOCK_PIXELS];
        std::copy(pixels, pixels + DXT_BLOCK_PIXELS, copy);
        uint32_t words[4];
        unsigned count = 0;
        ImgDxtEncodeBlock(words, &count, pixels, c.alphaEnc, c.variant);
        ASSERT_EQ(count, c.words) << c.alphaEnc << "/" << c.variant;
        if (c.alphaEnc == DXT_ALPHA_INTERP) {
            uint8_t expected[8];
            uint32_t alphas[DXT_BLOCK_PIXELS];
            for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
                uint32_t p = copy[i], m = std::max({(p >> 16) & 255, (p >> 8) & 255, p & 255});
                alphas[i] = c.variant == DXT_VARIANT_LUMINANCE ? m << 24 : p;
            }
            ImgDxtEncodeInterpAlpha(expected, alphas);
            EXPECT_EQ(memcmp(words, expected, 8), 0) << c.variant;
        }
        if (c.alphaEnc == DXT_ALPHA_EXPLICIT) {
            for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
                uint32_t nibble = (words[i / 8] >> (4 * (i % 8))) & 15;
                EXPECT_EQ(nibble, (15 * (copy[i] >> 24) + 128) / 255);
            }
        }
    }
}

TEST(ImgDxt, PremultipliedAndLuminanceBlocksComeBack) {
    // DXTL: one colour splits into the scale 100 and the colour (255, 128, 64).
    uint32_t pixels[DXT_BLOCK_PIXELS];
    std::fill(pixels, pixels + DXT_BLOCK_PIXELS, 0xFF643219);
    uint32_t words[4];
    unsigned count = 0;
    ImgDxtEncodeBlock(words, &count, pixels, DXT_ALPHA_INTERP, DXT_VARIANT_LUMINANCE);
    const uint8_t scale[8] = {100, 101};
    EXPECT_EQ(memcmp(words, scale, 8), 0);
    uint32_t colour[DXT_BLOCK_PIXELS];
    std::fill(colour, colour + DXT_BLOCK_PIXELS, 0xFFFF8040);
    uint32_t colourWords[4];
    ImgDxtEncodeBlock(colourWords, &count, colour, DXT_ALPHA_NONE, DXT_VARIANT_PLAIN);
    EXPECT_EQ(words[2], colourWords[0]);
    EXPECT_EQ(words[3], colourWords[1]);
    uint32_t decoded[DXT_BLOCK_PIXELS];
    ImgDxtDecodeBlock(decoded, words, DXT_ALPHA_INTERP, DXT_VARIANT_LUMINANCE);
    uint8_t colourHalf[8];
    memcpy(colourHalf, colourWords, 8);
    uint32_t plain[DXT_BLOCK_PIXELS];
    ImgDxtDecodeBlock(plain, colourHalf, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
    EXPECT_EQ(decoded[0], 0xFF000000 | RefMix(plain[0], 0, 100, 0, 128, 255));

    // DXT2 and DXT4: alpha 0 encodes black and decodes as it is; other pixels come back near.
    std::mt19937 random(29);
    for (unsigned alphaEnc : {DXT_ALPHA_EXPLICIT, DXT_ALPHA_INTERP}) {
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i)
            pixels[i] = i == 0 ? 0x00FFFFFF : 0xF0000000 | ((uint32_t)random() & 0x3F3F3F);
        ImgDxtEncodeBlock(words, &count, pixels, alphaEnc, DXT_VARIANT_PREMULTIPLIED);
        ImgDxtDecodeBlock(decoded, words, alphaEnc, DXT_VARIANT_PREMULTIPLIED);
        EXPECT_EQ(decoded[0] >> 24, 0u);
        bool three;
        EXPECT_EQ(decoded[0] & 0xFFFFFF, RefColor((const uint8_t*)words + 8, Index(words[3], 0), &three));
    }
}

TEST(ImgDxt, ColourOnlyPremultipliedIsPlainOfThePremultipliedColour) {
    enum Alphas { RANDOM, ALL_ZERO, ALL_OPAQUE, BELOW_HALF };
    std::mt19937 random(31);
    for (Alphas kind : {RANDOM, ALL_ZERO, ALL_OPAQUE, BELOW_HALF}) {
        for (unsigned n = 0; n < 50; ++n) {
            uint32_t pixels[DXT_BLOCK_PIXELS], byHand[DXT_BLOCK_PIXELS];
            for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
                uint32_t a = (uint32_t)random() & 255;
                a = kind == ALL_ZERO ? 0 : kind == ALL_OPAQUE ? 255 : kind == BELOW_HALF ? a / 2 : a;
                pixels[i] = a << 24 | ((uint32_t)random() & 0xFFFFFF);
                byHand[i] = 0xFF000000 | RefMix(pixels[i], 0, a, 0, 128, 255);
            }
            uint32_t words[4], expected[4];
            unsigned count = 0, expectedCount = 0;
            ImgDxtEncodeBlock(words, &count, pixels, DXT_ALPHA_NONE, DXT_VARIANT_PREMULTIPLIED);
            ImgDxtEncodeBlock(expected, &expectedCount, byHand, DXT_ALPHA_NONE, DXT_VARIANT_PLAIN);
            ASSERT_EQ(count, 2u);
            ASSERT_EQ(expectedCount, 2u);
            EXPECT_EQ(words[0], expected[0]) << kind << " " << n;
            EXPECT_EQ(words[1], expected[1]) << kind << " " << n;

            // Every pixel opaque, also those of alpha 0 (black) and below the one-bit threshold.
            uint32_t decoded[DXT_BLOCK_PIXELS];
            ImgDxtDecodeBlock(decoded, words, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
            EXPECT_GT(words[0] & 0xFFFF, words[0] >> 16) << kind << " " << n;
            for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i)
                ASSERT_EQ(decoded[i] >> 24, 255u) << kind << " " << n << " pixel " << i;
        }
    }
}

TEST(ImgDxtDeathTest, BadArgumentsStop) {
    uint32_t pixels[DXT_BLOCK_PIXELS] = {};
    uint8_t block[16] = {};
    EXPECT_ASSERT(ImgDxtDecodeBlock(pixels, block, 0, 0), "No valid case for switch variable 'alphaEnc'");
    EXPECT_ASSERT(ImgDxtDecodeBlock(pixels, block, 4, 0), "No valid case for switch variable 'alphaEnc'");
    EXPECT_ASSERT(ImgDxtEncodeSolidAlpha(block, 256), "alpha <= 0xff");
}
