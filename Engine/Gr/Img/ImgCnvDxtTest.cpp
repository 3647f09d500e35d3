#include "Engine/Gr/Img/ImgCnvDxt.h"

#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgDxt.h"
#include "Tests/Support/TestSupport.h"

#include <random>
#include <set>
#include <string.h>
#include <tuple>
#include <vector>

namespace {

const unsigned DXT_FORMATS[] = {GR_FORMAT_DXT1, GR_FORMAT_DXT2, GR_FORMAT_DXT3, GR_FORMAT_DXT4,
                                GR_FORMAT_DXT5, GR_FORMAT_DXTA, GR_FORMAT_DXTL, GR_FORMAT_DXTN};

const Coord2u SIZES[] = {{13, 7}, {1, 1}, {2, 2}, {64, 3}, {8, 8}, {5, 12}};

unsigned BlockBytes(unsigned format) {
    return format == GR_FORMAT_DXT1 || format == GR_FORMAT_DXTA ? 8 : 16;
}

struct Blocks {
    unsigned pitch;  // one spare block at the end of each row of blocks
    unsigned rows;
    std::vector<uint8_t> bytes;
};

Blocks MakeBlocks(std::mt19937& random, unsigned format, Coord2u dims) {
    Blocks blocks;
    blocks.pitch = ((dims.x + 3) / 4 + 1) * BlockBytes(format);
    blocks.rows = (dims.y + 3) / 4;
    blocks.bytes.resize((size_t)blocks.pitch * blocks.rows);
    for (uint8_t& b : blocks.bytes)
        b = (uint8_t)random();
    return blocks;
}

// ARGB 8888 rows with a spare pixel at the end of each and a spare row.
struct Pixels {
    unsigned pitch;
    std::vector<uint32_t> words;

    uint32_t& At(unsigned x, unsigned y) { return words[(size_t)y * (pitch / 4) + x]; }
};

Pixels MakePixels(std::mt19937& random, Coord2u dims, bool smooth) {
    Pixels pixels;
    pixels.pitch = (dims.x + 1) * 4;
    pixels.words.resize((size_t)(dims.x + 1) * (dims.y + 1));
    uint32_t base = (uint32_t)random();
    for (size_t i = 0; i < pixels.words.size(); ++i)
        pixels.words[i] = smooth ? base + (uint32_t)i * 0x01030507 : (uint32_t)random();
    return pixels;
}

// The block's 16 pixels; positions outside repeat the pixel gathered before them.
void RefGather(uint32_t out[16], Pixels& source, Coord2u dims, unsigned bx, unsigned by) {
    uint32_t last = 0;
    for (unsigned i = 0; i < 16; ++i) {
        unsigned x = bx + i % 4, y = by + i / 4;
        if (x < dims.x && y < dims.y)
            last = source.At(x, y);
        out[i] = last;
    }
}

void RefDecode(uint32_t out[16], const uint8_t* block, unsigned format) {
    unsigned alphaEnc, variant;
    ImgCnvDxtGetCoding(format, &alphaEnc, &variant);
    ImgDxtDecodeBlock(out, block, alphaEnc, variant);
    for (unsigned i = 0; i < 16; ++i) {
        if (format == GR_FORMAT_DXTA)
            out[i] = (out[i] & 0xFF000000) | 0xFFFFFF;  // white with the block's alpha
        if (format == GR_FORMAT_DXTN)
            out[i] = 0xFF000000 | (out[i] >> 24) << 16 | (out[i] & 0xFFFF);  // red from the alpha half
    }
}

const CImgBlt* Find(unsigned dest, unsigned source, unsigned flags) {
    const CImgBlt* blt = ImgBltFind(dest, source, flags);
    EXPECT_NE(blt, nullptr) << dest << " from " << source << " flags " << flags;
    return blt;
}

} // namespace

TEST(ImgCnvDxt, TheRegistryHoldsTheBlockHubConverters) {
    std::set<std::tuple<unsigned, unsigned, unsigned>> expected, found;
    for (unsigned format : DXT_FORMATS) {
        expected.insert({GR_FORMAT_ARGB_8888, format, 0});
        expected.insert({format, GR_FORMAT_ARGB_8888, 0});
    }
    expected.insert({GR_FORMAT_DXT1, GR_FORMAT_ARGB_8888, GR_BLT_PRESERVE_DEST_ALPHA});
    for (unsigned format : {GR_FORMAT_DXT1, GR_FORMAT_DXT3, GR_FORMAT_DXT5})
        expected.insert({format, GR_FORMAT_ARGB_8888, GR_BLT_PRESERVE_DEST_RGB});
    for (const CImgBlt* blt = ImgBltGetFirst(); blt; blt = ImgBltGetNext(blt)) {
        // The blends are a module of their own.
        if (blt->m_flags & GR_BLT_BLEND)
            continue;
        // So are the same-format copies and the direct conversions, which pass by ARGB 8888.
        if (blt->m_destFormat != GR_FORMAT_ARGB_8888 && blt->m_sourceFormat != GR_FORMAT_ARGB_8888)
            continue;
        if ((ImgFmtClassify(blt->m_destFormat) | ImgFmtClassify(blt->m_sourceFormat)) & IMG_FMT_COMPRESSED)
            found.insert({blt->m_destFormat, blt->m_sourceFormat, blt->m_flags});
    }
    EXPECT_EQ(found, expected);
}

TEST(ImgCnvDxt, DecodersWriteEveryPixelInsideAndNoneOutside) {
    std::mt19937 random(1);
    for (unsigned format : DXT_FORMATS) {
        const CImgBlt* blt = Find(GR_FORMAT_ARGB_8888, format, 0);
        for (Coord2u dims : SIZES) {
            Blocks source = MakeBlocks(random, format, dims);
            Pixels dest;
            dest.pitch = (dims.x + 1) * 4;
            dest.words.assign((size_t)(dims.x + 1) * (dims.y + 1), 0x5A5A5A5A);
            blt->Convert(dest.words.data(), nullptr, nullptr, dest.pitch, source.bytes.data(), nullptr, source.pitch,
                         &dims);
            for (unsigned y = 0; y <= dims.y; ++y) {
                for (unsigned x = 0; x <= dims.x; ++x) {
                    if (x == dims.x || y == dims.y) {
                        ASSERT_EQ(dest.At(x, y), 0x5A5A5A5Au) << "written outside at " << x << "," << y;
                        continue;
                    }
                    uint32_t expected[16];
                    RefDecode(expected, &source.bytes[(y / 4) * source.pitch + (x / 4) * BlockBytes(format)], format);
                    ASSERT_EQ(dest.At(x, y), expected[(y % 4) * 4 + x % 4]) << format << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(ImgCnvDxt, EncodersCodeTheGatheredBlocks) {
    std::mt19937 random(2);
    for (unsigned format : DXT_FORMATS) {
        const CImgBlt* blt = Find(format, GR_FORMAT_ARGB_8888, 0);
        unsigned alphaEnc, variant;
        ImgCnvDxtGetCoding(format, &alphaEnc, &variant);
        for (Coord2u dims : SIZES) {
            Pixels source = MakePixels(random, dims, dims.x % 2);
            Blocks dest = MakeBlocks(random, format, dims);
            Blocks before = dest;
            blt->Convert(dest.bytes.data(), nullptr, nullptr, dest.pitch, source.words.data(), nullptr, source.pitch,
                         &dims);
            unsigned bytes = BlockBytes(format);
            for (unsigned by = 0; by < dest.rows; ++by) {
                for (unsigned bx = 0; bx <= (dims.x + 3) / 4; ++bx) {
                    const uint8_t* block = &dest.bytes[by * dest.pitch + bx * bytes];
                    if (bx == (dims.x + 3) / 4) {
                        ASSERT_EQ(memcmp(block, &before.bytes[by * dest.pitch + bx * bytes], bytes), 0);
                        continue;
                    }
                    uint32_t pixels[16];
                    RefGather(pixels, source, dims, 4 * bx, 4 * by);
                    if (format == GR_FORMAT_DXTN) {
                        for (uint32_t& p : pixels)
                            p = ((p >> 16) & 255) << 24 | 0x800000 | (p & 0xFFFF);
                    }
                    uint32_t words[4];
                    unsigned count;
                    ImgDxtEncodeBlock(words, &count, pixels, alphaEnc, variant);
                    ASSERT_EQ(count * 4, bytes);
                    ASSERT_EQ(memcmp(block, words, bytes), 0) << format << " block " << bx << "," << by;
                }
            }
        }
    }
}

TEST(ImgCnvDxt, ASmallImageRepeatsItsLastPixels) {
    // 2 x 2: the rest of row 0 repeats pixel 1, of row 1 pixel 3, and rows 2 and 3 pixel 3.
    const uint32_t source[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    const uint32_t gathered[16] = {source[0], source[1], source[1], source[1], source[2], source[3],
                                   source[3], source[3], source[3], source[3], source[3], source[3],
                                   source[3], source[3], source[3], source[3]};
    Coord2u dims = {2, 2};
    uint32_t words[4];
    Find(GR_FORMAT_DXT5, GR_FORMAT_ARGB_8888, 0)->Convert(words, nullptr, nullptr, 16, source, nullptr, 8, &dims);
    uint32_t pixels[16], expected[4];
    unsigned count;
    memcpy(pixels, gathered, sizeof(pixels));
    ImgDxtEncodeBlock(expected, &count, pixels, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN);
    EXPECT_EQ(memcmp(words, expected, 16), 0);

    // Decoding writes the 2 x 2 pixels only.
    uint32_t decoded[3][2];
    memset(decoded, 0xEE, sizeof(decoded));
    Find(GR_FORMAT_ARGB_8888, GR_FORMAT_DXT5, 0)->Convert(decoded, nullptr, nullptr, 8, words, nullptr, 16, &dims);
    EXPECT_EQ(decoded[2][0], 0xEEEEEEEEu);
    EXPECT_EQ(decoded[2][1], 0xEEEEEEEEu);
}

TEST(ImgCnvDxt, DxtnCarriesRedInTheAlphaHalf) {
    uint32_t source[16];
    std::fill(source, source + 16, 0x40C08020);
    Coord2u dims = {4, 4};
    uint8_t block[16];
    Find(GR_FORMAT_DXTN, GR_FORMAT_ARGB_8888, 0)->Convert(block, nullptr, nullptr, 16, source, nullptr, 16, &dims);
    uint32_t handed[16], expected[4];
    std::fill(handed, handed + 16, 0xC0808020);
    unsigned count;
    ImgDxtEncodeBlock(expected, &count, handed, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN);
    EXPECT_EQ(memcmp(block, expected, 16), 0);

    // Decoding: opaque, red from the alpha half.
    uint32_t decoded[16];
    Find(GR_FORMAT_ARGB_8888, GR_FORMAT_DXTN, 0)->Convert(decoded, nullptr, nullptr, 16, block, nullptr, 16, &dims);
    uint32_t alpha[16] = {};
    ImgDxtDecodeInterpAlpha(alpha, block);
    EXPECT_EQ(decoded[0] >> 24, 255u);
    EXPECT_EQ((decoded[0] >> 16) & 255, alpha[0] >> 24);
    EXPECT_EQ((decoded[0] >> 16) & 255, 0xC0u);
}

TEST(ImgCnvDxt, KeepingTheColourWritesTheAlphaHalfOnly) {
    std::mt19937 random(3);
    for (unsigned format : {GR_FORMAT_DXT3, GR_FORMAT_DXT5}) {
        for (Coord2u dims : SIZES) {
            Pixels source = MakePixels(random, dims, false);
            Blocks dest = MakeBlocks(random, format, dims);
            Blocks plain = dest;
            Blocks before = dest;
            Find(format, GR_FORMAT_ARGB_8888, GR_BLT_PRESERVE_DEST_RGB)
                ->Convert(dest.bytes.data(), nullptr, nullptr, dest.pitch, source.words.data(), nullptr,
                          source.pitch, &dims);
            Find(format, GR_FORMAT_ARGB_8888, 0)
                ->Convert(plain.bytes.data(), nullptr, nullptr, plain.pitch, source.words.data(), nullptr,
                          source.pitch, &dims);
            for (unsigned by = 0; by < dest.rows; ++by) {
                for (unsigned bx = 0; bx < (dims.x + 3) / 4; ++bx) {
                    size_t at = by * dest.pitch + bx * 16;
                    ASSERT_EQ(memcmp(&dest.bytes[at], &plain.bytes[at], 8), 0);
                    ASSERT_EQ(memcmp(&dest.bytes[at + 8], &before.bytes[at + 8], 8), 0);
                }
            }
        }
    }
}

TEST(ImgCnvDxt, Dxt1KeepsTheDestinationsColourOrAlpha) {
    std::mt19937 random(4);
    for (unsigned flags : {GR_BLT_PRESERVE_DEST_RGB, GR_BLT_PRESERVE_DEST_ALPHA}) {
        uint32_t keep = flags == GR_BLT_PRESERVE_DEST_RGB ? 0x00FFFFFF : 0xFF000000;
        for (Coord2u dims : SIZES) {
            Pixels source = MakePixels(random, dims, false);
            Blocks dest = MakeBlocks(random, GR_FORMAT_DXT1, dims);
            Blocks before = dest;
            Find(GR_FORMAT_DXT1, GR_FORMAT_ARGB_8888, flags)
                ->Convert(dest.bytes.data(), nullptr, nullptr, dest.pitch, source.words.data(), nullptr,
                          source.pitch, &dims);
            for (unsigned by = 0; by < dest.rows; ++by) {
                for (unsigned bx = 0; bx < (dims.x + 3) / 4; ++bx) {
                    size_t at = by * dest.pitch + bx * 8;
                    uint32_t old[16], pixels[16], words[4];
                    ImgDxtDecodeBlock(old, &before.bytes[at], DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
                    uint32_t last = 0;
                    for (unsigned i = 0; i < 16; ++i) {
                        unsigned x = 4 * bx + i % 4, y = 4 * by + i / 4;
                        if (x < dims.x && y < dims.y)
                            last = (old[i] & keep) | (source.At(x, y) & ~keep);
                        pixels[i] = last;
                    }
                    unsigned count;
                    ImgDxtEncodeBlock(words, &count, pixels, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
                    ASSERT_EQ(memcmp(&dest.bytes[at], words, 8), 0) << flags << " block " << bx << "," << by;
                }
            }
        }
    }
}

TEST(ImgCnvDxt, LevelsRoundTripCloselyThroughTheBlitter) {
    // A 32 x 32 ramp of colours on one line through DXT5 and back stays within a few steps.
    const Coord2u dims = {32, 32};
    std::vector<uint32_t> image(32 * 32), back(32 * 32);
    for (unsigned y = 0; y < 32; ++y) {
        for (unsigned x = 0; x < 32; ++x) {
            unsigned t = 4 * (x + y);
            image[y * 32 + x] = (8 * x) << 24 | t << 16 | (t / 2 + 60) << 8 | (250 - t);
        }
    }
    std::vector<uint8_t> blocks(32 * 32);
    void* dxt[1] = {blocks.data()};
    const void* source[1] = {image.data()};
    ASSERT_TRUE(ImgBltLevels(dxt, nullptr, GR_FORMAT_DXT5, nullptr, source, nullptr, GR_FORMAT_ARGB_8888, nullptr,
                             dims, 1, 0, nullptr));
    void* out[1] = {back.data()};
    const void* dxtSource[1] = {blocks.data()};
    ASSERT_TRUE(ImgBltLevels(out, nullptr, GR_FORMAT_ARGB_8888, nullptr, dxtSource, nullptr, GR_FORMAT_DXT5, nullptr,
                             dims, 1, 0, nullptr));
    for (size_t i = 0; i < image.size(); ++i) {
        for (unsigned s = 0; s < 32; s += 8) {
            int diff = (int)((image[i] >> s) & 255) - (int)((back[i] >> s) & 255);
            ASSERT_LE(std::abs(diff), 12) << i << " channel " << s;
        }
    }
}

TEST(ImgCnvDxtDeathTest, OnlyBlockFormatsHaveACoding) {
    unsigned alphaEnc, variant;
    EXPECT_ASSERT(ImgCnvDxtGetCoding(GR_FORMAT_ARGB_8888, &alphaEnc, &variant),
                  "format >= GR_FORMAT_DXT1 && format <= GR_FORMAT_DXTN");
}
