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

// Runs the scope on one path, then goes back to the fastest.
class CrcPathGuard {
public:
    explicit CrcPathGuard(unsigned path) { CrcSetPath(path); }
    ~CrcPathGuard() { CrcSetPath(CRC_PATHS - 1); }
};

static uint32_t CrcOnPath(unsigned path, uint32_t seed, const uint8_t* data, size_t bytes) {
    CrcPathGuard guard(path);
    return CrcCompute(seed, data, bytes);
}

static std::vector<uint8_t> CrcRandomBytes(size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> data(bytes);
    for (uint8_t& byte : data)
        byte = (uint8_t)random();
    return data;
}

TEST(Crc, PathIsCappedBySupport) {
    ASSERT_LT(CrcGetSupported(), (unsigned)CRC_PATHS);
    EXPECT_EQ(CrcGetPath(), CrcGetSupported());
    {
        CrcPathGuard guard(CRC_PATH_TABLE);
        EXPECT_EQ(CrcGetPath(), (unsigned)CRC_PATH_TABLE);
    }
    EXPECT_EQ(CrcGetPath(), CrcGetSupported());
}

// Every length up to 1 KiB at every start within 16 bytes: the folding paths' first steps,
// each remainder of their steps and of the 16-byte blocks, and the byte tail.
TEST(Crc, EveryPathAgreesAtShortLengths) {
    std::vector<uint8_t> data = CrcRandomBytes(1024 + 16, 3);
    std::mt19937 random(4);
    for (size_t start = 0; start < 16; ++start) {
        for (size_t bytes = 0; bytes <= 1024; ++bytes) {
            const uint8_t* p = data.data() + start;
            uint32_t seed = bytes % 2 ? (uint32_t)random() : 0;
            uint32_t expected = (uint32_t)crc32(seed, p, (uInt)bytes);
            for (unsigned path = 0; path <= CrcGetSupported(); ++path)
                ASSERT_EQ(CrcOnPath(path, seed, p, bytes), expected)
                    << "path " << path << " start " << start << " bytes " << bytes << " seed " << seed;
        }
    }
}

// Across the tables' lane sizes and long runs of folding steps.
TEST(Crc, EveryPathAgreesAtLongLengths) {
    const size_t lengths[] = {4096, 4 * 8192 - 1, 4 * 8192 + 77, 100003, (1 << 20) + 45};
    std::vector<uint8_t> data = CrcRandomBytes((1 << 20) + 64 + 16, 5);
    for (size_t bytes : lengths) {
        for (size_t start = 0; start < 16; ++start) {
            const uint8_t* p = data.data() + start;
            uint32_t expected = (uint32_t)crc32(0, p, (uInt)bytes);
            ASSERT_EQ(CrcOnPath(CRC_PATH_TABLE, 0, p, bytes), expected) << "start " << start << " bytes " << bytes;
            for (unsigned path = CRC_PATH_TABLE + 1; path <= CrcGetSupported(); ++path)
                ASSERT_EQ(CrcOnPath(path, 0xA5A5A5A5, p, bytes), CrcOnPath(CRC_PATH_TABLE, 0xA5A5A5A5, p, bytes))
                    << "path " << path << " start " << start << " bytes " << bytes;
        }
    }
    // Long runs of one byte value.
    for (uint8_t fill : {0x00, 0xFF}) {
        std::vector<uint8_t> same(70000, fill);
        uint32_t expected = (uint32_t)crc32(0, same.data(), (uInt)same.size());
        for (unsigned path = 0; path <= CrcGetSupported(); ++path)
            EXPECT_EQ(CrcOnPath(path, 0, same.data(), same.size()), expected)
                << "path " << path << " fill " << (int)fill;
    }
}

// A result continued over the rest equals the whole, whichever path does either part.
TEST(Crc, EveryPathContinuesAnyPrefix) {
    std::vector<uint8_t> data = CrcRandomBytes(1500, 6);
    uint32_t whole = (uint32_t)crc32(0, data.data(), (uInt)data.size());
    for (size_t split = 0; split <= data.size(); ++split) {
        for (unsigned first = 0; first <= CrcGetSupported(); ++first) {
            unsigned second = CrcGetSupported() - first;
            uint32_t head = CrcOnPath(first, 0, data.data(), split);
            ASSERT_EQ(CrcOnPath(second, head, data.data() + split, data.size() - split), whole)
                << "split " << split << " paths " << first << ", " << second;
        }
    }
}

TEST(CrcDeathTest, NullDataWithBytesStops) {
    EXPECT_ASSERT(CrcCompute(0, nullptr, 1), "data || !bytes");
}

TEST(CrcDeathTest, UnknownPathStops) {
    EXPECT_ASSERT(CrcSetPath(CRC_PATHS), "path < CRC_PATHS");
}
