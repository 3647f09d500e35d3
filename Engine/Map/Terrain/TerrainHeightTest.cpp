#include "Engine/Map/Terrain/TerrainHeight.h"

#include "Tests/Support/TestMapFile.h"

#include <gtest/gtest.h>

#include <random>
#include <string.h>
#include <vector>

namespace {

const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

TEST(TerrainBits, WrittenFieldsReadBackAcrossWords) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::pair<uint32_t, uint32_t>> fields;
        for (int i = 0; i < 200; ++i) {
            uint32_t bits = 1 + random() % 31;
            fields.push_back({bits, (uint32_t)random() & ((1u << bits) - 1)});
        }
        std::vector<uint8_t> buffer(200 * 4);
        TerrainBitWriter writer;
        TerrainBitWriterInit(&writer, buffer.data(), buffer.data() + buffer.size());
        uint64_t total = 0;
        for (auto [bits, value] : fields) {
            TerrainBitWriterPut(&writer, bits, value);
            total += bits;
        }
        TerrainBitWriterFlush(&writer);
        ASSERT_EQ((size_t)(writer.cursor - buffer.data()), (total + 7) / 8);
        TerrainBitReader reader;
        TerrainBitReaderInit(&reader, buffer.data(), writer.cursor);
        for (auto [bits, value] : fields) {
            uint32_t read;
            ASSERT_TRUE(TerrainBitReaderRead(&reader, bits, &read));
            ASSERT_EQ(read, value);
        }
        EXPECT_EQ(TerrainBitReaderBytesConsumed(&reader), (total + 7) / 8);
        EXPECT_FALSE(reader.failed);
    }
}

TEST(TerrainBits, TheWriterDropsBytesPastItsEnd) {
    uint8_t buffer[3] = {};
    TerrainBitWriter writer;
    TerrainBitWriterInit(&writer, buffer, buffer + 2);
    TerrainBitWriterPut(&writer, 24, 0xABCDEF);
    TerrainBitWriterFlush(&writer);
    EXPECT_EQ(buffer[0], 0xAB);
    EXPECT_EQ(buffer[1], 0xCD);
    EXPECT_EQ(buffer[2], 0);
    EXPECT_EQ(writer.dropped, 1u);
}

// Reading past the data fails and leaves no bits, however many were asked for.
TEST(TerrainBits, AReadPastTheEndFailsWithoutWrapping) {
    const uint8_t data[6] = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
    struct Case {
        std::vector<uint32_t> reads;
        bool ok;
    } cases[] = {
        {{16, 16, 16}, true},
        {{16, 16, 17}, false},
        {{31, 17}, true},
        {{31, 18}, false},
        {{30, 10, 9}, false},
    };
    for (const Case& c : cases) {
        TerrainBitReader reader;
        TerrainBitReaderInit(&reader, data, data + sizeof(data));
        bool ok = true;
        uint32_t value;
        for (uint32_t bits : c.reads)
            ok = TerrainBitReaderRead(&reader, bits, &value) && ok;
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(reader.failed, !c.ok);
        if (!c.ok) {
            EXPECT_EQ(TerrainBitReaderBitsLeft(&reader), 0u);
            EXPECT_FALSE(TerrainBitReaderSkip(&reader, 1));
            EXPECT_EQ(TerrainBitReaderBitsLeft(&reader), 0u);
        }
    }
}

TEST(TerrainBits, AlignMovesToTheNextByte) {
    const uint8_t data[3] = {0xA5, 0x3C, 0x0F};
    TerrainBitReader reader;
    TerrainBitReaderInit(&reader, data, data + 3);
    uint32_t value;
    TerrainBitReaderRead(&reader, 3, &value);
    TerrainBitReaderAlign(&reader);
    EXPECT_EQ(TerrainBitReaderBytesConsumed(&reader), 1u);
    TerrainBitReaderRead(&reader, 8, &value);
    EXPECT_EQ(value, 0x3Cu);
    TerrainBitReaderAlign(&reader);
    EXPECT_EQ(TerrainBitReaderBytesConsumed(&reader), 2u);
}

uint64_t BitsRead(const TerrainBitReader& r) {
    return (uint64_t)(r.cursor - r.start) * 8 - r.windowBits - r.lookaheadBits;
}

struct Table {
    HuffmanTable table;
    HuffmanDecoder decoder;
    TerrainBitReader reader;
    std::string data;
};

// countBits - 1 in 8 bits, counts for lengths 1 to maxLength, the symbols in 10 bits.
TestMapBits TableBits(unsigned countBits, const std::vector<uint32_t>& counts, const std::vector<uint32_t>& symbols) {
    TestMapBits bits;
    bits.Put(8, countBits - 1);
    for (uint32_t c : counts)
        bits.Put(countBits, c);
    for (uint32_t s : symbols)
        bits.Put(10, s);
    return bits;
}

bool ReadTable(Table* t, const TestMapBits& bits, uint32_t symbolCount = 1024, uint32_t maxLength = 18) {
    t->data = bits.Bytes();
    TerrainBitReaderInit(&t->reader, Bytes(t->data), Bytes(t->data) + t->data.size());
    if (!HuffmanRead(&t->reader, 8, symbolCount, maxLength, &t->table))
        return false;
    HuffmanBuild(&t->table, &t->decoder);
    return true;
}

std::vector<uint32_t> Counts(std::initializer_list<std::pair<unsigned, uint32_t>> lengths, unsigned maxLength = 18) {
    std::vector<uint32_t> counts(maxLength);
    for (auto [length, count] : lengths)
        counts[length - 1] = count;
    return counts;
}

TEST(TerrainHuffman, OneCodeOfOneBit) {
    Table t;
    TestMapBits bits = TableBits(1, Counts({{1, 1}}), {512});
    bits.Put(1, 0).Put(1, 0).Put(1, 1).Put(17, 0x1FFFF).Put(1, 0).Put(16, 0);
    ASSERT_TRUE(ReadTable(&t, bits));
    EXPECT_EQ(HuffmanDecode(&t.decoder, &t.reader), 512u);
    EXPECT_EQ(HuffmanDecode(&t.decoder, &t.reader), 512u);
    // A 1 bit matches nothing: symbol 0 after the longest length's bits.
    uint64_t before = BitsRead(t.reader);
    EXPECT_EQ(HuffmanDecode(&t.decoder, &t.reader), 0u);
    EXPECT_EQ(BitsRead(t.reader) - before, 18u);
    EXPECT_EQ(HuffmanDecode(&t.decoder, &t.reader), 512u);
}

TEST(TerrainHuffman, CanonicalCodesShortAndLong) {
    // Lengths 1, 2, 3, 3 give 0, 10, 110, 111; two codes of 10 bits after one of 1 give
    // 1000000000 and 1000000001.
    Table t;
    TestMapBits bits = TableBits(2, Counts({{1, 1}, {2, 1}, {3, 2}}), {5, 6, 7, 8});
    bits.Put(3, 0b111).Put(1, 0).Put(3, 0b110).Put(2, 0b10).Put(16, 0);
    ASSERT_TRUE(ReadTable(&t, bits));
    for (uint32_t expected : {8u, 5u, 7u, 6u})
        EXPECT_EQ(HuffmanDecode(&t.decoder, &t.reader), expected);

    Table l;
    TestMapBits longBits = TableBits(2, Counts({{1, 1}, {10, 2}}), {100, 200, 300});
    longBits.Put(10, 0b1000000001).Put(1, 0).Put(10, 0b1000000000).Put(16, 0);
    ASSERT_TRUE(ReadTable(&l, longBits));
    for (uint32_t expected : {300u, 100u, 200u})
        EXPECT_EQ(HuffmanDecode(&l.decoder, &l.reader), expected);
}

// Tables that are no prefix code are refused before the decoder is built from them.
TEST(TerrainHuffman, BadTablesFailTheRead) {
    struct Case {
        const char* what;
        TestMapBits bits;
        uint32_t symbolCount;
    };
    TestMapBits wide;
    wide.Put(8, 31).Put(32, 0).Put(32, 0);
    Case cases[] = {
        {"counts of 32 bits", wide, 1024},
        {"more codes than symbols", TableBits(4, Counts({{3, 5}}), {0, 1, 2, 3, 3}).Put(16, 0), 4},
        {"three codes of one bit", TableBits(2, Counts({{1, 3}}), {0, 1, 2}).Put(16, 0), 1024},
        {"over-full at a longer length", TableBits(3, Counts({{1, 1}, {2, 3}}), {0, 1, 2, 3}).Put(16, 0), 1024},
        {"symbols cut off", TableBits(2, Counts({{2, 3}}), {1}), 1024},
        {"no bits after the counts", TableBits(4, Counts({{1, 1}}), {}), 1024},
    };
    for (Case& c : cases) {
        Table t;
        EXPECT_FALSE(ReadTable(&t, c.bits, c.symbolCount)) << c.what;
    }
    // A full code is accepted.
    Table full;
    EXPECT_TRUE(ReadTable(&full, TableBits(3, Counts({{2, 4}}), {0, 1, 2, 3}).Put(16, 0)));
}

TEST(TerrainHeight, BlockTransformCases) {
    struct Case {
        std::vector<std::pair<int, int32_t>> coefs;
        int32_t rows[4][4];
    } cases[] = {
        {{{0, 100}}, {{100, 100, 100, 100}, {100, 100, 100, 100}, {100, 100, 100, 100}, {100, 100, 100, 100}}},
        {{{0, 100}, {1, 4}}, {{96, 96, 104, 104}, {96, 96, 104, 104}, {96, 96, 104, 104}, {96, 96, 104, 104}}},
        {{{0, 100}, {4, 4}}, {{96, 96, 96, 96}, {96, 96, 96, 96}, {104, 104, 104, 104}, {104, 104, 104, 104}}},
        {{{0, 100}, {2, 2}}, {{98, 102, 100, 100}, {98, 102, 100, 100}, {98, 102, 100, 100}, {98, 102, 100, 100}}},
    };
    for (const Case& c : cases) {
        int32_t coefs[16] = {}, samples[16];
        for (auto [k, v] : c.coefs)
            coefs[k] = v;
        HeightInverseBlock(coefs, samples);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(samples[4 * r + k], c.rows[r][k]) << "row " << r << " column " << k;
    }
}

std::vector<float> Decode(const uint32_t dims[2], const std::string& code, bool* ok, size_t* consumed = nullptr) {
    TArray<uint8_t> out;
    out.Add(7);  // the decode appends after what is there
    const uint8_t* cursor = Bytes(code);
    *ok = HeightDecode(dims, &cursor, Bytes(code) + code.size(), &out);
    if (consumed)
        *consumed = (size_t)(cursor - Bytes(code));
    if (!*ok) {
        EXPECT_EQ(out.Count(), 1u);
        return {};
    }
    std::vector<float> heights((out.Count() - 1) / 4);
    memcpy(heights.data(), out.Ptr() + 1, heights.size() * 4);
    return heights;
}

TEST(TerrainHeight, RandomTerrainsDecodeExactly) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        TestTerrain t = TestTerrainRandom(seed, 32 * (1 + seed % 3), 32 * (1 + seed % 2));
        std::string code = TestTerrainHeightCode(t.dims, t.heights);
        bool ok;
        size_t consumed;
        std::vector<float> heights = Decode(t.dims, code + "tail", &ok, &consumed);
        ASSERT_TRUE(ok) << seed;
        EXPECT_EQ(consumed, code.size());
        ASSERT_EQ(heights.size(), t.heights.size());
        for (size_t i = 0; i < heights.size(); ++i)
            ASSERT_EQ(heights[i], (float)t.heights[i]) << "seed " << seed << " sample " << i;
    }
}

TEST(TerrainHeight, TruncatedStreamsFailAndLeaveTheOutput) {
    TestTerrain t = TestTerrainRandom(11, 64, 32);
    std::string code = TestTerrainHeightCode(t.dims, t.heights);
    for (size_t cut : {size_t(1), size_t(7), code.size() / 2, code.size() - 1}) {
        bool ok;
        Decode(t.dims, code.substr(0, code.size() - cut), &ok);
        EXPECT_FALSE(ok) << cut;
    }
}

// A chunk's header and counts, then nothing: no bits are left for the symbols.
TEST(TerrainHeight, AChunkWhoseTableLeavesNoBitsFails) {
    TestMapBits bits;
    bits.Put(16, 0).Put(4, 0).Put(16, 0).Put(4, 0).Align();
    bits.Put(8, 3);
    for (int l = 1; l <= 18; ++l)
        bits.Put(4, l == 1);
    const uint32_t dims[2] = {32, 32};
    bool ok;
    Decode(dims, bits.Bytes(), &ok);
    EXPECT_FALSE(ok);
}

TEST(TerrainHeightDeath, DimsOffTheChunkGrid) {
    const uint32_t dims[2] = {48, 32};
    const uint8_t* cursor = nullptr;
    TArray<uint8_t> out;
    EXPECT_DEATH(HeightDecode(dims, &cursor, nullptr, &out), "dims\\[0\\] % CHUNK_SIZE == 0");
}

}  // namespace
