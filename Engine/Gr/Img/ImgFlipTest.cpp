#include "Engine/Gr/Img/ImgFlip.h"

#include "Base/Rtl/Math.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Tests/Support/TestSupport.h"

#include <random>
#include <string.h>
#include <vector>

namespace {

struct Direction {
    unsigned flipX, flipY;
};
const Direction DIRECTIONS[] = {{1, 0}, {0, 1}, {1, 1}};

using Levels = std::vector<std::vector<uint8_t>>;

struct Image {
    void** block = nullptr;
    unsigned format = 0;
    Coord2u dims = {};
    unsigned levels = 0;

    Image(unsigned fmt, Coord2u d) : format(fmt), dims(d), levels(ImgCalcLevelCount(d)) {
        block = ImgMemAlloc(fmt, d, 0, nullptr);
    }
    ~Image() { MemFree(block); }
    size_t Bytes(unsigned l) const { return (size_t)ImgCalcFormatLevelSize(format, dims, l); }
    Levels Copy() const {
        Levels out(levels);
        for (unsigned l = 0; l < levels; ++l)
            out[l].assign((uint8_t*)block[l], (uint8_t*)block[l] + Bytes(l));
        return out;
    }
    void Flip(Direction d) { ImgFlipLevels(block, format, dims.x, dims.y, levels, d.flipX, d.flipY); }
};

void FillRandom(Image& image, std::mt19937& random) {
    for (unsigned l = 0; l < image.levels; ++l)
        for (size_t i = 0; i < image.Bytes(l); ++i)
            ((uint8_t*)image.block[l])[i] = (uint8_t)random();
}

// Blocks the encoder gives for pixels it reproduces exactly: per 4 x 4 tile two colours of
// exact RGB 565 values and two alphas that every alpha coding keeps; the levels that a flip
// decodes and encodes again then come back bit for bit.
void FillEncoded(Image& image, std::mt19937& random) {
    const uint32_t colors[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFF00FF};
    bool opaque = image.format == GR_FORMAT_DXT1 || image.format == GR_FORMAT_DXT2 ||
                  image.format == GR_FORMAT_DXT4 || image.format == GR_FORMAT_DXTL;
    Coord2u dims = image.dims;
    for (unsigned l = 0; l < image.levels; ++l) {
        std::vector<uint32_t> pixels((size_t)dims.x * dims.y);
        for (unsigned ty = 0; ty < dims.y; ty += 4) {
            for (unsigned tx = 0; tx < dims.x; tx += 4) {
                uint32_t pair[2] = {colors[random() % 6], colors[random() % 6]};
                uint32_t alphas[2] = {0xFF, opaque ? 0xFFu : 0x00u};
                for (unsigned y = ty; y < dims.y && y < ty + 4; ++y) {
                    for (unsigned x = tx; x < dims.x && x < tx + 4; ++x) {
                        unsigned pick = random() & 1;
                        pixels[(size_t)y * dims.x + x] = alphas[random() & 1] << 24 | pair[pick];
                    }
                }
            }
        }
        void* source[1] = {pixels.data()};
        void* dest[1] = {image.block[l]};
        ASSERT_TRUE(ImgBltLevels(dest, nullptr, image.format, nullptr, source, nullptr, GR_FORMAT_ARGB_8888, nullptr,
                                 dims, 1, 0, nullptr));
        dims = {dims.x > 1 ? dims.x >> 1 : 1, dims.y > 1 ? dims.y >> 1 : 1};
    }
}

const unsigned DXT_FORMATS[] = {GR_FORMAT_DXT1, GR_FORMAT_DXT2, GR_FORMAT_DXT3, GR_FORMAT_DXT4,
                                GR_FORMAT_DXT5, GR_FORMAT_DXTA, GR_FORMAT_DXTL};

// The decoded pixels of one level.
std::vector<uint32_t> Decode(unsigned format, const void* bits, Coord2u dims) {
    std::vector<uint32_t> pixels((size_t)dims.x * dims.y);
    void* dest[1] = {pixels.data()};
    const void* source[1] = {bits};
    EXPECT_TRUE(ImgBltLevels(dest, nullptr, GR_FORMAT_ARGB_8888, nullptr, (void* const*)source, nullptr, format,
                             nullptr, dims, 1, 0, nullptr));
    return pixels;
}

} // namespace

TEST(ImgFlip, TwiceGivesBackTheOriginalInEveryFormat) {
    const Coord2u sizes[] = {{6, 5}, {16, 4}, {8, 2}, {2, 8}, {4, 2}, {2, 4}, {16, 16}, {1, 1}, {3, 7}};
    std::mt19937 random(22);
    for (unsigned format = 0; format < GR_FORMATS; ++format) {
        if (format == GR_FORMAT_DXTN)
            continue;
        bool compressed = ImgFmtClassify(format) & IMG_FMT_COMPRESSED;
        for (Coord2u dims : sizes) {
            // Block formats come as power-of-two chains; odd sides are for pixel formats.
            if (compressed && ((dims.x & (dims.x - 1)) || (dims.y & (dims.y - 1))))
                continue;
            for (Direction d : DIRECTIONS) {
                Image image(format, dims);
                if (compressed)
                    FillEncoded(image, random);
                else
                    FillRandom(image, random);
                Levels before = image.Copy();
                image.Flip(d);
                image.Flip(d);
                EXPECT_EQ(image.Copy(), before) << "format " << format << " " << dims.x
                                                << "x" << dims.y << " flip " << d.flipX << d.flipY;
            }
        }
    }
}

TEST(ImgFlip, BlockFlipsAreLosslessOnAnyBits) {
    // Chains that never take the decoding way keep arbitrary blocks bit for bit.
    struct Case {
        Coord2u dims;
        Direction d;
    };
    const Case cases[] = {
        {{16, 4}, {1, 0}}, {{2, 8}, {0, 1}}, {{4, 2}, {0, 1}}, {{4, 2}, {1, 1}}, {{2, 4}, {1, 0}},
        {{2, 4}, {1, 1}},  {{16, 16}, {1, 1}}, {{8, 8}, {0, 1}},
    };
    std::mt19937 random(7);
    for (unsigned format : DXT_FORMATS) {
        for (const Case& c : cases) {
            Image image(format, c.dims);
            FillRandom(image, random);
            Levels before = image.Copy();
            image.Flip(c.d);
            image.Flip(c.d);
            EXPECT_EQ(image.Copy(), before) << format << " " << c.dims.x << "x" << c.dims.y;
        }
    }
}

TEST(ImgFlip, DxtLevelsShowTheMirroredPixels) {
    // Every way (whole blocks, inside one block, decoded) must show what mirroring the
    // decoded level would show.
    const Coord2u sizes[] = {{16, 4}, {8, 2}, {2, 8}, {4, 2}, {2, 4}, {8, 8}};
    std::mt19937 random(9);
    for (unsigned format : DXT_FORMATS) {
        for (Coord2u dims : sizes) {
            for (Direction d : DIRECTIONS) {
                Image image(format, dims);
                FillEncoded(image, random);
                Levels before = image.Copy();
                image.Flip(d);
                Coord2u ld = dims;
                for (unsigned l = 0; l < image.levels; ++l) {
                    std::vector<uint32_t> was = Decode(format, before[l].data(), ld);
                    std::vector<uint32_t> now = Decode(format, image.block[l], ld);
                    for (unsigned y = 0; y < ld.y; ++y) {
                        for (unsigned x = 0; x < ld.x; ++x) {
                            unsigned sx = d.flipX ? ld.x - 1 - x : x;
                            unsigned sy = d.flipY ? ld.y - 1 - y : y;
                            ASSERT_EQ(now[(size_t)y * ld.x + x], was[(size_t)sy * ld.x + sx])
                                << format << " " << dims.x << "x" << dims.y << " level " << l << " flip " << d.flipX
                                << d.flipY << " at " << x << "," << y;
                        }
                    }
                    ld = {ld.x > 1 ? ld.x >> 1 : 1, ld.y > 1 ? ld.y >> 1 : 1};
                }
            }
        }
    }
}

TEST(ImgFlip, PixelFlipsMoveWholePixels) {
    // 8-bit 5 x 3 with flipX: rows reversed, column 2 in place.
    uint8_t bytes[15];
    for (unsigned i = 0; i < 15; ++i)
        bytes[i] = (uint8_t)i;
    void* bits[1] = {bytes};
    ImgFlipLevels(bits, GR_FORMAT_L_8, 5, 3, 1, 1, 0);
    const uint8_t mirrored[15] = {4, 3, 2, 1, 0, 9, 8, 7, 6, 5, 14, 13, 12, 11, 10};
    EXPECT_EQ(0, memcmp(bytes, mirrored, 15));

    // 24-bit 3 x 1 both ways: the three pixels in reverse order.
    uint8_t rgb[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    bits[0] = rgb;
    ImgFlipLevels(bits, GR_FORMAT_RGB_888, 3, 1, 1, 1, 1);
    const uint8_t reversed[9] = {7, 8, 9, 4, 5, 6, 1, 2, 3};
    EXPECT_EQ(0, memcmp(rgb, reversed, 9));

    // 32-bit 6 x 5 flipY through the flip object with a longer pitch: the bytes after each
    // row stay.
    const unsigned pitch = 6 * 4 + 8;
    std::vector<uint8_t> image(pitch * 5);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = (uint8_t)i;
    std::vector<uint8_t> before = image;
    const CImgFlip* flip = ImgFlipFind({32, 0, 1});
    ASSERT_TRUE(flip);
    const Coord2u dims = {6, 5};
    flip->Flip(image.data(), &dims, pitch);
    for (unsigned row = 0; row < 5; ++row) {
        EXPECT_EQ(0, memcmp(&image[row * pitch], &before[(4 - row) * pitch], 24)) << row;
        EXPECT_EQ(0, memcmp(&image[row * pitch + 24], &before[row * pitch + 24], 8)) << row;
    }
}

TEST(ImgFlip, BlockFieldsAreRearranged) {
    // DXT1 rows of indices 0, 1, 2, 3 turned upside down; an index byte 0x1B mirrored.
    uint8_t block[8] = {0x34, 0x12, 0x78, 0x56, 0x00, 0x55, 0xAA, 0xFF};
    void* bits[1] = {block};
    ImgFlipLevels(bits, GR_FORMAT_DXT1, 4, 4, 1, 0, 1);
    const uint8_t upsideDown[8] = {0x34, 0x12, 0x78, 0x56, 0xFF, 0xAA, 0x55, 0x00};
    EXPECT_EQ(0, memcmp(block, upsideDown, 8));
    uint8_t mirrorBlock[8] = {0, 0, 0, 0, 0x1B, 0x1B, 0x1B, 0x1B};
    bits[0] = mirrorBlock;
    ImgFlipLevels(bits, GR_FORMAT_DXT1, 4, 4, 1, 1, 0);
    EXPECT_EQ(mirrorBlock[4], 0xE4);

    // DXT3 alpha row word 0x3210 mirrored; DXT5 index row 0x688 mirrored.
    uint8_t dxt3[16] = {0x10, 0x32};
    bits[0] = dxt3;
    ImgFlipLevels(bits, GR_FORMAT_DXT3, 4, 4, 1, 1, 0);
    EXPECT_EQ(dxt3[0] | dxt3[1] << 8, 0x0123);
    uint8_t dxt5[16] = {0xAA, 0x11, 0x88, 0x06};
    bits[0] = dxt5;
    ImgFlipLevels(bits, GR_FORMAT_DXT5, 4, 4, 1, 1, 0);
    EXPECT_EQ(dxt5[0], 0xAA);
    EXPECT_EQ(dxt5[1], 0x11);
    EXPECT_EQ((dxt5[2] | dxt5[3] << 8) & 0xFFF, 0x053);

    // 12 x 4 DXT1 with flipX: blocks 0 and 2 exchanged, all three mirrored.
    uint8_t row[24] = {};
    for (unsigned b = 0; b < 3; ++b) {
        row[b * 8] = (uint8_t)(b + 1);
        row[b * 8 + 4] = 0x1B;
    }
    bits[0] = row;
    ImgFlipLevels(bits, GR_FORMAT_DXT1, 12, 4, 1, 1, 0);
    for (unsigned b = 0; b < 3; ++b) {
        EXPECT_EQ(row[b * 8], 3 - b);
        EXPECT_EQ(row[b * 8 + 4], 0xE4);
    }
}

TEST(ImgFlip, SmallLevelsMoveOnlyTheirOwnPixels) {
    // 2 x 2 DXT5 with flipX: columns 0 and 1 of rows 0 and 1 exchange their indices; the
    // rest of the block and the end points stay.
    uint8_t block[16];
    std::mt19937 random(3);
    for (uint8_t& b : block)
        b = (uint8_t)random();
    uint8_t before[16];
    memcpy(before, block, 16);
    const Coord2u dims = {2, 2};
    ImgFlipBlockDxt5(block, &dims, 1, 0);
    auto colorIndex = [](const uint8_t* b, unsigned c, unsigned r) { return (b[12 + r] >> (2 * c)) & 3; };
    auto alphaIndex = [](const uint8_t* b, unsigned c, unsigned r) {
        uint64_t v = 0;
        memcpy(&v, b, 8);
        return (unsigned)((v >> 16 >> (12 * r + 3 * c)) & 7);
    };
    for (unsigned r = 0; r < 4; ++r) {
        for (unsigned c = 0; c < 4; ++c) {
            unsigned sc = r < 2 && c < 2 ? 1 - c : c;
            EXPECT_EQ(colorIndex(block, c, r), colorIndex(before, sc, r)) << c << "," << r;
            EXPECT_EQ(alphaIndex(block, c, r), alphaIndex(before, sc, r)) << c << "," << r;
        }
    }
    EXPECT_EQ(0, memcmp(block, before, 2));
    EXPECT_EQ(0, memcmp(block + 8, before + 8, 4));

    // A 1 x 1 level never changes.
    const Coord2u one = {1, 1};
    ImgFlipBlockDxt3(block, &one, 1, 1);
    ImgFlipBlockDxt1(block, &one, 1, 1);
    ImgFlipBlockDxta(block, &one, 1, 1);
    uint8_t after[16];
    memcpy(after, block, 16);
    ImgFlipBlockDxt5(block, &one, 1, 1);
    EXPECT_EQ(0, memcmp(block, after, 16));
}

TEST(ImgFlip, NoDirectionChangesNothing) {
    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    void* bits[1] = {block};
    // DXTN would stop were a flip looked up.
    ImgFlipLevels(bits, GR_FORMAT_DXTN, 4, 4, 1, 0, 0);
    const uint8_t same[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(0, memcmp(block, same, 8));
}

TEST(ImgFlip, TheRegistryHoldsEveryKindAndDirection) {
    const unsigned kinds[] = {8, 16, 24, 32, 0, 1, 2, 3};
    for (unsigned kind : kinds) {
        for (Direction d : DIRECTIONS) {
            const CImgFlip* flip = ImgFlipFind({kind, d.flipX, d.flipY});
            ASSERT_TRUE(flip) << kind;
            EXPECT_EQ(flip->m_flipKind, kind);
            EXPECT_EQ(flip->m_hashLink.m_hash, ((d.flipY + d.flipX) ^ (kind << 2)) ^ (kind < 8 ? 0 : MathHighBitPos(kind)));
        }
        EXPECT_FALSE(ImgFlipFind({kind, 0, 0}));
    }
    EXPECT_FALSE(ImgFlipFind({12, 1, 0}));
}

TEST(ImgFlipDeathTest, BadArgumentsStop) {
    TestSupportUseSafeDeathTests();
    uint8_t block[16] = {};
    void* bits[1] = {block};
    EXPECT_ASSERT(ImgFlipLevels(bits, GR_FORMAT_DXTN, 4, 4, 1, 1, 0), "No valid case for switch variable 'format'");
    const Coord2u wide = {4, 2};
    EXPECT_ASSERT(ImgFlipBlockDxt1(block, &wide, 0, 1), "dims.x < DXT_BLOCK_CX");
    const Coord2u tall = {2, 4};
    EXPECT_ASSERT(ImgFlipBlockDxta(block, &tall, 1, 0), "dims.y < DXT_BLOCK_CY");
    const Coord2u empty = {0, 2};
    EXPECT_ASSERT(ImgFlipBlockDxt3(block, &empty, 1, 0), "dims.x");
    const CImgFlip* both = ImgFlipFind({0, 1, 1});
    const Coord2u narrow = {2, 8};
    EXPECT_ASSERT(both->Flip(block, &narrow, 8), "!(dims.x % DXT_BLOCK_CX)");
    const CImgFlip* down = ImgFlipFind({0, 0, 1});
    const Coord2u shortLevel = {8, 2};
    EXPECT_ASSERT(down->Flip(block, &shortLevel, 16), "!(dims.y % DXT_BLOCK_CY)");
}
