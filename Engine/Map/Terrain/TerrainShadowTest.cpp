#include "Engine/Map/Terrain/TerrainShadow.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A row of bitCount bits from runs of alternating value starting with 0.
std::vector<uint8_t> Row(uint32_t bitCount, std::initializer_list<uint32_t> runs) {
    std::vector<uint8_t> row((bitCount + 7) / 8);
    uint32_t at = 0, value = 0;
    for (uint32_t run : runs) {
        for (uint32_t i = 0; i < run; ++i, ++at)
            if (value)
                row[at / 8] |= 0x80 >> (at % 8);
        value ^= 1;
    }
    EXPECT_EQ(at, bitCount);
    return row;
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& rows, uint32_t bitCount, uint32_t rowCount,
                            uint32_t capacity = 4096, bool* ok = nullptr) {
    std::vector<uint8_t> out(capacity);
    uint32_t written = 0;
    bool result = ShadowEncode(rows.data(), bitCount, (bitCount + 7) / 8, rowCount, capacity, out.data(), &written);
    if (ok)
        *ok = result;
    out.resize(written);
    return out;
}

TEST(TerrainShadow, RowsEncodeToTheirRuns) {
    struct Case {
        std::vector<uint8_t> row;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {Row(272, {272}), {255, 18}},
        {Row(272, {0, 272}), {0, 255, 18}},
        {Row(272, {254, 18}), {254, 18}},
        {Row(272, {255, 17}), {255, 1, 17}},
        {Row(272, {1, 1, 270}), {1, 1, 255, 16}},
        {Row(254, {254}), {254}},
    };
    for (const Case& c : cases) {
        uint32_t bits = c.row.size() * 8 == 272 ? 272 : 254;
        EXPECT_EQ(Encode(c.row, bits, 1), c.bytes);
        std::vector<uint8_t> decoded(c.row.size(), 0xEE);
        EXPECT_TRUE(ShadowDecode((uint32_t)c.bytes.size(), c.bytes.data(), decoded.data(), bits,
                                 (uint32_t)decoded.size(), 1));
        EXPECT_EQ(decoded, c.row);
    }
}

TEST(TerrainShadow, AClearMaskIs544Bytes) {
    std::vector<uint8_t> mask(SHADOW_MASK_BYTES);
    std::vector<uint8_t> bytes = Encode(mask, SHADOW_MASK_BITS, SHADOW_MASK_BITS);
    ASSERT_EQ(bytes.size(), 544u);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        EXPECT_EQ(bytes[i], 255);
        EXPECT_EQ(bytes[i + 1], 18);
    }
}

TEST(TerrainShadow, DecodeChecksEachRowsLength) {
    struct Case {
        std::vector<uint8_t> input;
        uint32_t bitCount;
        bool ok;
    } cases[] = {
        {{255}, 254, true},
        {{200, 80}, 272, false},
        {{200}, 272, false},
        {{}, 8, false},
        {{0, 8}, 8, true},
        {{4, 4, 1}, 8, true},  // the next row's byte is left
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> row((c.bitCount + 7) / 8 + 1, 0xAA);
        EXPECT_EQ(ShadowDecode((uint32_t)c.input.size(), c.input.data(), row.data(), c.bitCount,
                               (uint32_t)row.size(), 1),
                  c.ok);
        // Never past the row's bytes.
        EXPECT_EQ(row.back(), 0xAA);
    }
}

TEST(TerrainShadow, RandomMasksRoundTrip) {
    std::mt19937 random(3);
    for (int round = 0; round < 10; ++round) {
        std::vector<uint8_t> mask(SHADOW_MASK_BYTES);
        // Blobs, so that runs of every length occur.
        for (uint32_t r = 0; r < SHADOW_MASK_BITS; ++r) {
            uint32_t value = random() & 1;
            for (uint32_t b = 0; b < SHADOW_MASK_BITS; ++b) {
                if (random() % (round + 2) == 0 && random() % 40 == 0)
                    value ^= 1;
                if (value)
                    mask[r * SHADOW_MASK_STRIDE + b / 8] |= 0x80 >> (b % 8);
            }
        }
        bool ok;
        std::vector<uint8_t> bytes = Encode(mask, SHADOW_MASK_BITS, SHADOW_MASK_BITS, 65536, &ok);
        ASSERT_TRUE(ok);
        std::vector<uint8_t> decoded(SHADOW_MASK_BYTES);
        ASSERT_TRUE(ShadowDecode((uint32_t)bytes.size(), bytes.data(), decoded.data(), SHADOW_MASK_BITS,
                                 SHADOW_MASK_STRIDE, SHADOW_MASK_BITS));
        EXPECT_EQ(decoded, mask);
    }
}

// An output too small keeps what fits and says so.
TEST(TerrainShadow, EncodingIntoTooSmallAnOutputFails) {
    std::vector<uint8_t> mask(SHADOW_MASK_BYTES);
    bool ok;
    std::vector<uint8_t> bytes = Encode(mask, SHADOW_MASK_BITS, SHADOW_MASK_BITS, 100, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(bytes.size(), 100u);
    Encode(mask, SHADOW_MASK_BITS, SHADOW_MASK_BITS, 544, &ok);
    EXPECT_TRUE(ok);
}

TEST(TerrainShadowDeath, AnEmptyRunStops) {
    uint8_t out[4];
    TerrainBitWriter writer;
    TerrainBitWriterInit(&writer, out, out + 4);
    EXPECT_DEATH(ShadowWriteRun(0, &writer), "run");
}

}  // namespace
