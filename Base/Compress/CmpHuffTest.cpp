#include "Base/Compress/CmpHuff.h"

#include "Tests/Support/TestSupport.h"

#include <random>
#include <vector>

// The code-length run code as the block format fixes it: row = repeat − 1, column = length.
static const uint8_t s_runLengths[256] = {
    4, 10, 10, 7, 6, 6, 5, 4, 3, 3, 3, 4, 4, 7, 11, 15, 15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    6, 16, 13, 9, 8, 7, 7, 7, 6, 5, 5, 6, 6, 10, 13, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    6, 16, 16, 10, 10, 10, 9, 8, 7, 7, 6, 8, 8, 11, 14, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    9, 16, 16, 9, 11, 10, 10, 9, 9, 8, 8, 11, 11, 14, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    10, 16, 16, 12, 11, 11, 12, 10, 9, 9, 10, 11, 13, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    9, 16, 16, 16, 11, 11, 12, 12, 10, 10, 11, 15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    10, 16, 16, 16, 13, 16, 14, 12, 11, 10, 12, 16, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    5, 16, 16, 16, 13, 11, 13, 12, 9, 10, 15, 16, 14, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
};

// Kraft sum of the lengths in units of 2^-31; 2^31 is a complete code.
static uint64_t KraftSum(const uint8_t* lengths, unsigned count) {
    uint64_t sum = 0;
    for (unsigned s = 0; s < count; ++s) {
        if (lengths[s])
            sum += uint64_t(1) << (31 - lengths[s]);
    }
    return sum;
}

struct TestBits {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(1 << 16);
    CmpBitWriter writer;

    TestBits() { CmpIoWriterInit(&writer, bytes.data(), bytes.size()); }
    void Put(uint32_t value, unsigned bits) { CmpIoWrite(&writer, value, bits); }
    // A table of arbitrary lengths, one run per symbol.
    void Table(const std::vector<uint8_t>& lengths) {
        uint32_t runCodes[256];
        CmpHuffAssignCodes(s_runLengths, 256, runCodes);
        Put((uint32_t)lengths.size(), 16);
        for (size_t s = lengths.size(); s--;)
            Put(runCodes[lengths[s]], s_runLengths[lengths[s]]);
    }
    CmpBitReader Reader() {
        CmpIoWriterFlush(&writer);
        CmpBitReader reader;
        CmpIoReaderInit(&reader, bytes.data(), CmpIoWriterBytes(&writer));
        return reader;
    }
};

TEST(CmpHuff, RunCodeIsCompleteWithDescendingCodes) {
    EXPECT_EQ(KraftSum(s_runLengths, 256), uint64_t(1) << 31);
    uint32_t codes[256];
    ASSERT_TRUE(CmpHuffAssignCodes(s_runLengths, 256, codes));
    // The three 3-bit codes: (repeat 1, length 8), (1, 9), (1, 10).
    EXPECT_EQ(codes[8], 7u);
    EXPECT_EQ(codes[9], 6u);
    EXPECT_EQ(codes[10], 5u);
}

TEST(CmpHuff, AssignCodes) {
    struct Case {
        std::vector<uint8_t> lengths;
        bool fits;
        std::vector<uint32_t> codes;
    };
    const Case cases[] = {
        {{2, 1, 3, 3}, true, {1, 1, 1, 0}},
        {{0, 2, 0, 2, 2, 2}, true, {0, 3, 0, 2, 1, 0}},
        {{1}, true, {1}},            // incomplete: the code 0 is unused
        {{1, 1, 1}, false, {}},      // over-subscribed
        {{2, 2, 2, 2, 3}, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> codes(c.lengths.size());
        EXPECT_EQ(CmpHuffAssignCodes(c.lengths.data(), (unsigned)c.lengths.size(), codes.data()), c.fits);
        if (c.fits) {
            EXPECT_EQ(codes, c.codes);
        }
    }
}

TEST(CmpHuff, BuildCountsAndLengths) {
    CmpHuffCode code;
    uint32_t none[40] = {};
    CmpHuffBuild(&code, none, 40);
    EXPECT_EQ(code.m_count, 0u);

    // One symbol in use: transmitted up to it, every length 0.
    uint32_t one[40] = {};
    one[17] = 5;
    CmpHuffBuild(&code, one, 40);
    EXPECT_EQ(code.m_count, 18u);
    EXPECT_EQ(KraftSum(code.m_lengths, 40), 0u);

    uint32_t some[40] = {};
    some[3] = 10;
    some[7] = 1;
    some[9] = 1;
    some[20] = 4;
    CmpHuffBuild(&code, some, 40);
    EXPECT_EQ(code.m_count, 21u);
    EXPECT_EQ(KraftSum(code.m_lengths, 40), uint64_t(1) << 31);
    EXPECT_EQ(code.m_lengths[3], 1);
    EXPECT_EQ(code.m_lengths[20], 2);
    EXPECT_EQ(code.m_lengths[7], 3);
    EXPECT_EQ(code.m_lengths[9], 3);

    // Fibonacci weights would build a tree 39 deep: the lengths are cut to 31 and stay complete.
    uint32_t fibonacci[40];
    fibonacci[0] = fibonacci[1] = 1;
    for (int i = 2; i < 40; ++i)
        fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
    CmpHuffBuild(&code, fibonacci, 40);
    EXPECT_EQ(code.m_count, 40u);
    EXPECT_EQ(KraftSum(code.m_lengths, 40), uint64_t(1) << 31);
    unsigned longest = 0;
    for (unsigned s = 0; s < 40; ++s) {
        EXPECT_GE(code.m_lengths[s], 1);
        longest = std::max<unsigned>(longest, code.m_lengths[s]);
        if (s) {
            EXPECT_LE(code.m_lengths[s], code.m_lengths[s - 1]) << s;  // heavier, never longer
        }
    }
    EXPECT_EQ(longest, CMP_HUFF_MAX_BITS);
}

// Written tables read back and decode every symbol, through the lookup and the long codes.
TEST(CmpHuff, WriteReadDecodeRoundTrip) {
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        unsigned symbols = 2 + random() % (CMP_HUFF_SYMBOLS_MAX - 1);
        std::vector<uint32_t> frequencies(symbols);
        for (unsigned s = 0; s < symbols; ++s) {
            unsigned kind = random() % 4;
            frequencies[s] = kind == 0 ? 0 : kind == 1 ? 1 + random() % 3 : 1 + (random() % (1u << (random() % 24)));
        }
        CmpHuffCode code;
        CmpHuffBuild(&code, frequencies.data(), symbols);
        std::vector<unsigned> message;
        for (int i = 0; i < 3000; ++i) {
            unsigned s = random() % symbols;
            if (frequencies[s] && (code.m_lengths[s] || code.m_count == s + 1))
                message.push_back(s);
        }
        TestBits bits;
        CmpHuffWriteTable(&bits.writer, &code);
        for (unsigned s : message) {
            CmpHuffPut(&bits.writer, &code, s);
            bits.Put(0x5, 3);  // something else between the codes
        }
        CmpBitReader reader = bits.Reader();
        CmpHuffTable table;
        ASSERT_TRUE(CmpHuffReadTable(&reader, symbols, &table)) << round;
        for (size_t i = 0; i < message.size(); ++i) {
            CmpIoRefill(&reader);
            unsigned s = ~0u;
            ASSERT_TRUE(CmpHuffDecode(&reader, &table, &s)) << round << " " << i;
            ASSERT_EQ(s, message[i]) << round << " " << i;
            ASSERT_EQ(CmpIoRead(&reader, 3), 0x5u);
        }
    }
}

TEST(CmpHuff, ReadTableRejectsBadTables) {
    struct Case {
        const char* name;
        std::vector<uint8_t> lengths;
        unsigned alphabet;
    };
    const Case cases[] = {
        {"count beyond the alphabet", {1, 1, 0, 0, 0}, 4},
        {"over-subscribed", {1, 1, 1}, 32},
        {"over-subscribed at 31 bits", std::vector<uint8_t>(33, 5), 40},
    };
    for (const Case& c : cases) {
        TestBits bits;
        bits.Table(c.lengths);
        CmpBitReader reader = bits.Reader();
        CmpHuffTable table;
        EXPECT_FALSE(CmpHuffReadTable(&reader, c.alphabet, &table)) << c.name;
    }

    // A run of 8 zero lengths where only 3 symbols are left.
    uint32_t runCodes[256];
    CmpHuffAssignCodes(s_runLengths, 256, runCodes);
    TestBits bits;
    bits.Put(3, 16);
    bits.Put(runCodes[224], s_runLengths[224]);
    CmpBitReader reader = bits.Reader();
    CmpHuffTable table;
    EXPECT_FALSE(CmpHuffReadTable(&reader, 32, &table));
}

TEST(CmpHuff, EmptySingleAndIncompleteTables) {
    CmpHuffTable table;
    unsigned symbol = 0;

    // No symbol at all: the table is valid, but no symbol can be read from it.
    TestBits empty;
    empty.Table({});
    CmpBitReader reader = empty.Reader();
    ASSERT_TRUE(CmpHuffReadTable(&reader, 32, &table));
    CmpIoRefill(&reader);
    EXPECT_FALSE(CmpHuffDecode(&reader, &table, &symbol));

    // One symbol with every length 0: the last transmitted symbol, read without bits.
    TestBits single;
    single.Table({0, 0, 0, 0, 0, 0});
    single.Put(0xABCD, 16);
    reader = single.Reader();
    ASSERT_TRUE(CmpHuffReadTable(&reader, 32, &table));
    for (int i = 0; i < 3; ++i) {
        CmpIoRefill(&reader);
        ASSERT_TRUE(CmpHuffDecode(&reader, &table, &symbol));
        EXPECT_EQ(symbol, 5u);
    }
    EXPECT_EQ(CmpIoRead(&reader, 16), 0xABCDu);

    // Incomplete codes: {1, 2} gives 1 and 01; {1, 12} gives 1 and 011111111111, past the
    // lookup. Bits that match no code are an error.
    struct Case {
        std::vector<uint8_t> lengths;
        uint32_t bits;
        int symbol;  // -1: no code
    };
    const Case cases[] = {
        {{1, 2}, 0x80000000, 0}, {{1, 2}, 0x40000000, 1}, {{1, 2}, 0x20000000, -1}, {{1, 2}, 0, -1},
        {{1, 12}, 0xFFFFFFFF, 0}, {{1, 12}, 0x7FF00000, 1}, {{1, 12}, 0x7FE00000, -1}, {{1, 12}, 0, -1},
    };
    for (const Case& c : cases) {
        TestBits incomplete;
        incomplete.Table(c.lengths);
        incomplete.Put(c.bits, 32);
        reader = incomplete.Reader();
        ASSERT_TRUE(CmpHuffReadTable(&reader, 32, &table));
        CmpIoRefill(&reader);
        bool found = CmpHuffDecode(&reader, &table, &symbol);
        EXPECT_EQ(found, c.symbol >= 0) << std::hex << c.bits;
        if (found) {
            EXPECT_EQ((int)symbol, c.symbol) << std::hex << c.bits;
        }
    }
}
