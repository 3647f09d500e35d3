#include "Base/Rtl/Crc.h"

#include "Tests/Support/TestSupport.h"

#include <random>
#include <string.h>
#include <vector>
#include <zlib.h>

TEST(Crc, KnownValues) {
    struct Case {
        const char* text;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0},
        {"a", 0xE8B7BE43},
        {"abc", 0x352441C2},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrcCompute(0, c.text, strlen(c.text)), c.crc) << c.text;
}

TEST(Crc, ChainingEqualsTheWhole) {
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8_t)(i * 37 + 11);
    uint32_t whole = CrcCompute(0, data.data(), data.size());
    for (size_t split = 0; split <= data.size(); ++split) {
        uint32_t first = CrcCompute(0, data.data(), split);
        EXPECT_EQ(CrcCompute(first, data.data() + split, data.size() - split), whole) << split;
    }
    EXPECT_EQ(CrcCompute(0x12345678, nullptr, 0), 0x12345678u);
}

// Lengths cover the byte tail, the eight-byte steps and both lane sizes with their remainders.
TEST(Crc, MatchesZlibAtAnyLengthAndAlignment) {
    std::mt19937 random(12345);
    std::vector<uint8_t> data(100000 + 8);
    for (uint8_t& byte : data)
        byte = (uint8_t)random();
    const size_t maxBytes[] = {100, 4096, 100000};
    for (int round = 0; round < 2100; ++round) {
        size_t start = random() % 8;
        size_t bytes = random() % (maxBytes[round < 1000 ? 0 : round < 2000 ? 1 : 2] + 1);
        uint32_t seed = round % 3 ? (uint32_t)random() : 0;
        uint32_t expected = (uint32_t)crc32(seed, data.data() + start, (uInt)bytes);
        ASSERT_EQ(CrcCompute(seed, data.data() + start, bytes), expected)
            << "start " << start << " bytes " << bytes << " seed " << seed;
    }
}

TEST(CrcDeathTest, NullDataWithBytesStops) {
    EXPECT_ASSERT(CrcCompute(0, nullptr, 1), "data || !bytes");
}
