#include "Engine/Gr/Img/ImgScale.h"

#include <gtest/gtest.h>

#include <math.h>
#include <random>
#include <vector>

namespace {

std::vector<uint32_t> Scale(const std::vector<uint32_t>& source, Coord2u sourceDims, Coord2u destDims,
                            float sharpness) {
    std::vector<uint32_t> dest((size_t)destDims.x * destDims.y, 0xDEADBEEF);
    ImgScaleBicubic(dest.data(), destDims, source.data(), sourceDims, sharpness);
    return dest;
}

// The filter written out pixel by pixel, tap by tap, with the same float operations in the
// same order: the scaler must match it bit for bit.
float RefKernel(unsigned tap, float t, float s) {
    switch (tap) {
    case 0:
        return -s * t * (1 - t) * (1 - t);
    case 1:
        return 1 - (3 - s) * t * t + (2 - s) * t * t * t;
    case 2:
        return s * t + (3 - 2 * s) * t * t - (2 - s) * t * t * t;
    default:
        return -s * t * t * (1 - t);
    }
}

unsigned RefWrap(int index, unsigned size) {
    return (unsigned)(((index % (int)size) + (int)size) % (int)size);
}

float RefClamp(float v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Taps and weights of destination sample i; halving uses the weights of tap 2 and 3 at
// t = 1/2 on both sides.
void RefTaps(unsigned i, unsigned destSize, unsigned sourceSize, float s, bool halve, unsigned taps[4],
             float weights[4]) {
    float u = (float)sourceSize * ((float)i + 0.5f) * (1.0f / (float)destSize) - 0.5f;
    int floor = (int)floorf(u);
    float t = u - (float)floor;
    for (unsigned k = 0; k < 4; ++k) {
        taps[k] = RefWrap(floor - 1 + (int)k, sourceSize);
        weights[k] = halve ? RefKernel(k == 1 || k == 2 ? 2 : 3, 0.5f, s) : RefKernel(k, t, s);
    }
}

std::vector<uint32_t> RefScale(const std::vector<uint32_t>& source, Coord2u sourceDims, Coord2u destDims,
                               float s) {
    auto isPow2 = [](unsigned v) { return (v & (v - 1)) == 0; };
    bool halve = isPow2(destDims.x) && isPow2(destDims.y) && sourceDims.x == 2 * destDims.x &&
                 sourceDims.y == 2 * destDims.y;
    std::vector<uint32_t> dest;
    for (unsigned y = 0; y < destDims.y; ++y) {
        unsigned rows[4], columns[4];
        float rowWeights[4], columnWeights[4];
        RefTaps(y, destDims.y, sourceDims.y, s, halve, rows, rowWeights);
        for (unsigned x = 0; x < destDims.x; ++x) {
            RefTaps(x, destDims.x, sourceDims.x, s, halve, columns, columnWeights);
            float alpha = 0, plain[3] = {}, weighted[3] = {};
            for (unsigned m = 0; m < 4; ++m) {
                for (unsigned k = 0; k < 4; ++k) {
                    uint32_t pixel = source[(size_t)rows[m] * sourceDims.x + columns[k]];
                    float w = rowWeights[m] * columnWeights[k];
                    float wa = w * (float)(pixel >> 24);
                    alpha += wa;
                    for (unsigned c = 0; c < 3; ++c) {
                        plain[c] += w * (float)(pixel >> (8 * c) & 0xFF);
                        weighted[c] += wa * (float)(pixel >> (8 * c) & 0xFF);
                    }
                }
            }
            alpha = RefClamp(alpha);
            uint32_t a = (uint32_t)(alpha + 0.5f);
            uint32_t out = a << 24;
            for (unsigned c = 0; c < 3; ++c) {
                float value = a == 0 || a == 255 ? plain[c] : weighted[c] / alpha;
                out |= (uint32_t)(RefClamp(value) + 0.5f) << (8 * c);
            }
            dest.push_back(out);
        }
    }
    return dest;
}

}  // namespace

TEST(ImgScale, SameDimensionsReproduceTheImage) {
    std::vector<uint32_t> image;
    for (unsigned i = 0; i < 15; ++i)
        image.push_back(i % 4 ? 0xFF000000 | i * 0x030507 : 0x40000000 | i * 0x010203);
    EXPECT_EQ(Scale(image, {5, 3}, {5, 3}, 0.5f), image);
    EXPECT_EQ(Scale(image, {5, 3}, {5, 3}, 1.0f), image);
}

TEST(ImgScale, HalvingExamples) {
    struct HalveCase {
        std::vector<uint32_t> source;
        Coord2u sourceDims;
        float sharpness;
        std::vector<uint32_t> expected;
    };
    const HalveCase cases[] = {
        // Sharpness 0: the mean of the 2 x 2 pixels covered.
        {{0xFF000000, 0xFF000004, 0xFF000010, 0xFF000020, 0xFF000008, 0xFF00000C, 0xFF000030, 0xFF000040},
         {4, 2},
         0.0f,
         {0xFF000006, 0xFF000028}},
        // -1/16, 9/16, 9/16, -1/16: 286.875 clamps to 255, -31.875 to 0.
        {{0xFF0000FF, 0xFF0000FF, 0xFF000000, 0xFF000000, 0xFF0000FF, 0xFF0000FF, 0xFF000000, 0xFF000000},
         {4, 2},
         0.5f,
         {0xFF0000FF, 0xFF000000}},
        // 2 x 2 to 1 x 1 reads every pixel four times through the wrap: the mean.
        {{0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040}, {2, 2}, 1.0f, {0xFF000028}},
        // A transparent pixel gives no colour where the alpha is partial...
        {{0xFF0000FF, 0x0000FF00, 0x0000FF00, 0x0000FF00}, {2, 2}, 0.5f, {0x400000FF}},
        // ... and a wholly transparent image is filtered unweighted.
        {{0x00000000, 0x00000004, 0x00000008, 0x0000000C}, {2, 2}, 0.5f, {0x00000006}},
    };
    for (const HalveCase& c : cases) {
        Coord2u dest = {c.sourceDims.x / 2, c.sourceDims.y / 2};
        EXPECT_EQ(Scale(c.source, c.sourceDims, dest, c.sharpness), c.expected) << c.sharpness;
    }
}

TEST(ImgScale, EnlargingWrapsAtTheEdges) {
    // First column: u = -0.25, i = -1, t = 0.75: taps on columns -2, -1, 0, 1, wrapped to
    // 0, 1, 0, 1, with weights 0, 0.15625, 0.84375, 0 (sharpness 0).
    std::vector<uint32_t> dest = Scale({0xFF000000, 0xFF000080}, {2, 1}, {4, 1}, 0.0f);
    const std::vector<uint32_t> expected = {0xFF000014, 0xFF000014, 0xFF00006C, 0xFF00006C};
    EXPECT_EQ(dest, expected);
}

TEST(ImgScale, GeneralPathMatchesHalvingPath) {
    // A 4 x 4 tile repeated: 8 x 8 halves on the fixed path, 12 x 12 to 6 x 6 runs the
    // general path with t = 0.5; the edges wrap, so both give the same tile of results.
    uint32_t tile[16];
    for (unsigned i = 0; i < 16; ++i)
        tile[i] = (i % 3 ? 0xFF000000u : (i * 40u) << 24) | (i * 0x0B0D11u & 0xFFFFFF);
    auto tiled = [&](unsigned side) {
        std::vector<uint32_t> image;
        for (unsigned y = 0; y < side; ++y)
            for (unsigned x = 0; x < side; ++x)
                image.push_back(tile[(y % 4) * 4 + x % 4]);
        return image;
    };
    std::vector<uint32_t> halved = Scale(tiled(8), {8, 8}, {4, 4}, 0.7f);
    std::vector<uint32_t> general = Scale(tiled(12), {12, 12}, {6, 6}, 0.7f);
    for (unsigned y = 0; y < 6; ++y) {
        for (unsigned x = 0; x < 6; ++x) {
            uint32_t a = general[y * 6 + x], b = halved[(y % 2) * 4 + x % 2];
            for (unsigned c = 0; c < 32; c += 8)
                EXPECT_NEAR((double)(a >> c & 0xFF), (double)(b >> c & 0xFF), 1.0) << x << "," << y;
        }
    }
    // Opaque stays opaque on the general path.
    std::vector<uint32_t> opaque(9, 0xFF123456);
    opaque[4] = 0xFFFFFFFF;
    for (uint32_t v : Scale(opaque, {3, 3}, {5, 7}, 0.5f))
        EXPECT_EQ(v >> 24, 0xFFu);
}

TEST(ImgScale, MatchesThePixelByPixelFilter) {
    struct SizeCase {
        Coord2u source;
        Coord2u dest;
    };
    const SizeCase cases[] = {
        {{1, 1}, {1, 1}},   {{1, 1}, {3, 5}},     {{1, 7}, {4, 3}},     {{7, 1}, {1, 1}},
        {{5, 3}, {1, 9}},   {{2, 2}, {1, 1}},     {{16, 8}, {8, 4}},    {{64, 2}, {32, 1}},
        {{13, 11}, {29, 4}}, {{40, 33}, {7, 61}}, {{97, 45}, {10, 10}}, {{17, 16}, {8, 8}},
        {{3, 50}, {50, 3}},  {{64, 64}, {64, 64}}, {{100, 3}, {250, 2}},
        // Large enough that a change in the last bit of a sum shows in some rounded channel.
        {{256, 128}, {128, 64}}, {{301, 203}, {170, 290}},
    };
    const float sharpnesses[] = {0.5f, 0.0f, 1.0f, 0.37f};
    std::mt19937 random(7);
    for (const SizeCase& c : cases) {
        std::vector<uint32_t> source((size_t)c.source.x * c.source.y);
        for (uint32_t& pixel : source) {
            // Opaque, transparent and partial alphas, so every rule is taken.
            uint32_t alphas[] = {0xFF, 0, (uint32_t)random() & 0xFF};
            pixel = ((uint32_t)random() & 0xFFFFFF) | alphas[random() % 3] << 24;
        }
        for (float s : sharpnesses) {
            ASSERT_EQ(Scale(source, c.source, c.dest, s), RefScale(source, c.source, c.dest, s))
                << c.source.x << "x" << c.source.y << " to " << c.dest.x << "x" << c.dest.y << " at " << s;
        }
    }
}
