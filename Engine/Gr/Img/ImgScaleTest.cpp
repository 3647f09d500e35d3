#include "Engine/Gr/Img/ImgScale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint32_t> Scale(const std::vector<uint32_t>& source, Coord2u sourceDims, Coord2u destDims,
                            float sharpness) {
    std::vector<uint32_t> dest((size_t)destDims.x * destDims.y, 0xDEADBEEF);
    ImgScaleBicubic(dest.data(), destDims, source.data(), sourceDims, sharpness);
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
