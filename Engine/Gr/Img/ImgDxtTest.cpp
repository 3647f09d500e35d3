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
