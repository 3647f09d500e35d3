#include "Engine/Gr/Img/ImgSample.h"

#include "Engine/Gr/Img/ImgDxt.h"
#include "Tests/Support/TestSupport.h"

#include <string.h>
#include <vector>

namespace {

// A DXT5 block whose alpha half has end values a0, a1 and one code for every texel, except
// texel special, which gets specialCode.
void SetAlphaHalf(uint8_t* block, uint8_t a0, uint8_t a1, unsigned code, unsigned special = 16,
                  unsigned specialCode = 0) {
    memset(block, 0, 16);
    block[0] = a0;
    block[1] = a1;
    uint64_t bits = 0;
    for (unsigned t = 0; t < 16; ++t)
        bits |= (uint64_t)(t == special ? specialCode : code) << (3 * t);
    for (unsigned i = 0; i < 6; ++i)
        block[2 + i] = (uint8_t)(bits >> (8 * i));
}

} // namespace

TEST(ImgSample, ReadsTheTexelNearestToThePosition) {
    uint8_t block[16];
    // Texel 15 alone has code 1.
    SetAlphaHalf(block, 10, 200, 0, 15, 1);
    EXPECT_EQ(ImgSampleAlpha(block, GR_FORMAT_DXT5, {4, 4}, {1, 1}), 200u);
    EXPECT_EQ(ImgSampleAlpha(block, GR_FORMAT_DXT5, {4, 4}, {0, 0}), 10u);
    EXPECT_EQ(ImgSampleAlpha(block, GR_FORMAT_DXT5, {4, 4}, {0.99f, 0.99f}), 10u);
    SetAlphaHalf(block, 10, 200, 0, 0, 1);
    EXPECT_EQ(ImgSampleAlpha(block, GR_FORMAT_DXT5, {4, 4}, {0, 0}), 200u);
}

TEST(ImgSample, InterpolatedCodes) {
    struct Case {
        uint8_t a0, a1;
        unsigned code, expected;
    };
    const Case cases[] = {
        {10, 200, 7, 255}, {10, 200, 6, 0},    {10, 200, 2, (4 * 10 + 200 + 3) / 5},
        {200, 10, 7, 37},  {200, 10, 2, 173}, {200, 10, 6, (2 * 200 + 5 * 10 + 3) / 7},
        // Fifths round with +3 here: the block decoder would give 0.
        {0, 2, 2, 1},
    };
    for (const Case& c : cases) {
        uint8_t block[16];
        SetAlphaHalf(block, c.a0, c.a1, c.code);
        EXPECT_EQ(ImgSampleAlpha(block, GR_FORMAT_DXT5, {4, 4}, {0.5f, 0.5f}), c.expected) << c.code;
    }
    uint8_t block[16];
    SetAlphaHalf(block, 0, 2, 2);
    uint32_t pixels[DXT_BLOCK_PIXELS] = {};
    ImgDxtDecodeInterpAlpha(pixels, block);
    EXPECT_EQ(pixels[0] >> 24, 0u);
}

TEST(ImgSample, BlocksOfAWidthThatIsNoMultipleOfFour) {
    // 6 x 8 texels: two blocks a row, four blocks; block b has the end value 10 (b + 1).
    std::vector<uint8_t> bits(4 * 16);
    for (unsigned b = 0; b < 4; ++b)
        SetAlphaHalf(&bits[16 * b], (uint8_t)(10 * (b + 1)), 0, 0);
    struct Case {
        Vec2 uv;
        unsigned expected;
    };
    const Case cases[] = {
        {{0, 0}, 10},        // texel (0, 0)
        {{0.85f, 0}, 20},    // (4, 0)
        {{0, 0.6f}, 30},     // (0, 4)
        {{0.85f, 0.6f}, 40}, // (4, 4)
        {{1, 1}, 40},        // (5, 7)
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImgSampleAlpha(bits.data(), GR_FORMAT_DXT5, {6, 8}, c.uv), c.expected) << c.uv.x << " " << c.uv.y;
}

TEST(ImgSampleDeathTest, BadArgumentsStop) {
    uint8_t block[16] = {};
    EXPECT_ASSERT(ImgSampleAlpha(nullptr, GR_FORMAT_DXT5, {4, 4}, {0, 0}), "bits");
    EXPECT_ASSERT(ImgSampleAlpha(block, GR_FORMAT_DXT3, {4, 4}, {0, 0}), "format == GR_FORMAT_DXT5");
    EXPECT_ASSERT(ImgSampleAlpha(block, GR_FORMAT_DXT5, {0, 4}, {0, 0}), "dims.x && dims.y");
    EXPECT_ASSERT(ImgSampleAlpha(block, GR_FORMAT_DXT5, {4, 4}, {1.5f, 0}),
                  "uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1");
    EXPECT_ASSERT(ImgSampleAlpha(block, GR_FORMAT_DXT5, {4, 4}, {0, -0.1f}),
                  "uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1");
}
