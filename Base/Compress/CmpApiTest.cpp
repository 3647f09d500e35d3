#include "Base/Compress/CmpApi.h"

#include "Base/Compress/CmpHuff.h"
#include "Base/Compress/CmpIo.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"

#include "Tests/Support/TestSupport.h"

#include <random>
#include <string.h>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

static Bytes TestText(size_t bytes, uint32_t seed) {
    static const char* const s_words[] = {
        "the", "of", "archive", "file", "stream", "block", "player", "server", "data", "and", "to", "a",
        "download", "version", "character", "guild", "map", "is", "in", "with", "error", "record", "table",
    };
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < bytes) {
        text += s_words[random() % (sizeof(s_words) / sizeof(s_words[0]))];
        unsigned r = random() % 16;
        text += r == 0 ? ".\n" : r == 1 ? ", " : r == 2 ? " " + std::to_string(random() % 1000) + " " : " ";
    }
    return Bytes(text.begin(), text.begin() + bytes);
}

// Fixed-size records of counters, small enums and slowly moving values.
static Bytes TestRecords(size_t bytes, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes data(bytes);
    float x = 0, y = 0;
    for (size_t at = 0, id = 1000; at < bytes; at += 24, ++id) {
        uint32_t rec[6];
        x += (float)(random() % 100) / 50.0f;
        y -= 0.25f;
        rec[0] = (uint32_t)id;
        rec[1] = random() % 6;
        memcpy(&rec[2], &x, 4);
        memcpy(&rec[3], &y, 4);
        rec[4] = random() % 3 ? 0 : 0x10000u << (random() % 8);
        rec[5] = 0xFFFFFFFF;
        memcpy(data.data() + at, rec, std::min<size_t>(24, bytes - at));
    }
    return data;
}

static Bytes TestRandom(size_t bytes, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes data(bytes);
    for (uint8_t& b : data)
        b = (uint8_t)random();
    return data;
}

static Bytes Compress(const Bytes& source, const Bytes* old = nullptr) {
    Bytes out(source.size());
    size_t bytes = ~size_t(0);
    CmpCompress(out.data(), &bytes, source.data(), source.size(), old ? old->data() : nullptr,
                old ? old->size() : 0, 0);
    EXPECT_LE(bytes, source.size());
    out.resize(bytes);
    return out;
}

static bool Decompress(const Bytes& block, Bytes* out, const Bytes* old = nullptr) {
    return CmpDecompress(out->data(), out->size(), block.data(), block.size(), old ? old->data() : nullptr,
                         old ? old->size() : 0);
}

// A few edits: replaced bytes, an insertion and a deletion.
static Bytes Edited(const Bytes& data, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes edited = data;
    for (int i = 0; i < 20 && !edited.empty(); ++i)
        edited[random() % edited.size()] ^= 0x20;
    if (edited.size() > 100) {
        size_t at = random() % (edited.size() / 2);
        Bytes inserted = TestRandom(37, seed);
        edited.insert(edited.begin() + (ptrdiff_t)at, inserted.begin(), inserted.end());
        size_t cut = edited.size() / 2 + random() % (edited.size() / 4);
        edited.erase(edited.begin() + (ptrdiff_t)cut, edited.begin() + (ptrdiff_t)std::min(cut + 50, edited.size()));
    }
    return edited;
}

static unsigned Mode(const Bytes& block) {
    return block[3] >> 4;  // the first word's top bits
}

TEST(CmpApi, CorpusRoundTripsInBothModes) {
    struct Kind {
        const char* name;
        Bytes (*make)(size_t, uint32_t);
    };
    const Kind kinds[] = {
        {"text", TestText},
        {"records", TestRecords},
        {"random", TestRandom},
        {"zeros", [](size_t bytes, uint32_t) { return Bytes(bytes); }},
        {"compressed", [](size_t bytes, uint32_t seed) {
             Bytes block = Compress(TestText(bytes * 3, seed));
             block.resize(std::min(bytes, block.size()));
             return block;
         }},
    };
    const size_t sizes[] = {1, 3, 5, 8, 100, 4097, 70000, 300000};
    for (const Kind& kind : kinds) {
        for (size_t size : sizes) {
            Bytes data = kind.make(size, (uint32_t)size);
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(data.size()));
            Bytes block = Compress(data);
            Bytes out(data.size(), 0xCC);
            ASSERT_TRUE(Decompress(block, &out));
            EXPECT_TRUE(out == data);
            if (block.size() != data.size()) {
                EXPECT_EQ(Mode(block), 0u);
            }

            // Against an edited older copy, and against unrelated data of the same size.
            const Bytes olds[] = {Edited(data, 3), TestRandom(data.size(), 9)};
            for (const Bytes& old : olds) {
                Bytes delta = Compress(data, &old);
                Bytes outDelta(data.size(), 0xCC);
                ASSERT_TRUE(Decompress(delta, &outDelta, &old));
                EXPECT_TRUE(outDelta == data);
                if (delta.size() != data.size()) {
                    EXPECT_EQ(Mode(delta), 1u);
                }
            }
        }
    }
}

TEST(CmpApi, IncompressibleDataIsStored) {
    const Bytes inputs[] = {TestRandom(100000, 1), Compress(TestText(300000, 2)), Bytes{1, 2, 3, 4, 5, 6, 7}};
    for (const Bytes& data : inputs) {
        Bytes block = Compress(data);
        EXPECT_EQ(block, data);
    }
    Bytes text = TestText(100000, 4);
    EXPECT_LT(Compress(text).size(), text.size() / 2);
    EXPECT_LT(Compress(Bytes(100000)).size(), 200u);
    EXPECT_LT(Compress(TestRecords(100000, 5)).size(), 100000u / 2);
}

TEST(CmpApi, EmptySource) {
    Bytes empty;
    size_t bytes = 99;
    uint8_t output = 0;
    CmpCompress(&output, &bytes, nullptr, 0, nullptr, 0, 0);
    EXPECT_EQ(bytes, 0u);
    EXPECT_TRUE(CmpDecompress(&output, 0, nullptr, 0, nullptr, 0));
}

TEST(CmpApi, DeltaOfAnEditedFileIsMuchSmaller) {
    const Bytes files[] = {TestText(200000, 11), TestRecords(200000, 12), TestRandom(200000, 13)};
    for (const Bytes& old : files) {
        Bytes data = Edited(old, 21);
        Bytes plain = Compress(data);
        Bytes delta = Compress(data, &old);
        EXPECT_LT(delta.size() * 20, plain.size()) << delta.size() << " vs " << plain.size();
        Bytes out(data.size());
        ASSERT_TRUE(Decompress(delta, &out, &old));
        EXPECT_TRUE(out == data);

        // Against a shorter old copy the matches reach past its end.
        Bytes shorter(old.begin(), old.begin() + (ptrdiff_t)old.size() / 2);
        EXPECT_FALSE(Decompress(delta, &out, &shorter));
    }
}

TEST(CmpApi, OldCopyOutsideAFactorOfTwoIsNotUsed) {
    Bytes data = TestText(10000, 1);
    Bytes tooSmall(data.begin(), data.begin() + 4999);
    Bytes tooLarge = TestText(20001, 1);
    Bytes justSmall(data.begin(), data.begin() + 5000);
    EXPECT_EQ(Mode(Compress(data, &tooSmall)), 0u);
    EXPECT_EQ(Mode(Compress(data, &tooLarge)), 0u);
    EXPECT_EQ(Mode(Compress(data, &justSmall)), 1u);
}

// Hand-written blocks: the header, then tables and symbols as the block format lays them out.
struct TestBlock {
    Bytes bytes = Bytes(4096);
    CmpBitWriter writer;

    explicit TestBlock(unsigned mode) {
        CmpIoWriterInit(&writer, bytes.data(), bytes.size());
        Put(mode, 4);
        Put(2, 4);
        if (mode == 1)
            Put(5, 4);
    }
    void Put(uint32_t value, unsigned bits) { CmpIoWrite(&writer, value, bits); }
    // Symbols listed with their lengths; count is the transmitted count.
    CmpHuffCode Table(unsigned count, std::initializer_list<std::pair<unsigned, uint8_t>> lengths) {
        CmpHuffCode code = {};
        code.m_count = count;
        for (auto [symbol, length] : lengths)
            code.m_lengths[symbol] = length;
        CmpHuffAssignCodes(code.m_lengths, count, code.m_codes);
        CmpHuffWriteTable(&writer, &code);
        return code;
    }
    void Symbol(const CmpHuffCode& code, unsigned symbol) { CmpHuffPut(&writer, &code, symbol); }
    Bytes Finish() {
        CmpIoWriterFlush(&writer);
        return Bytes(bytes.begin(), bytes.begin() + (ptrdiff_t)CmpIoWriterBytes(&writer));
    }
};

constexpr unsigned TEST_LONGEST = 284;  // length code 28: 258 bytes with minimum 3
constexpr unsigned TEST_DELTA_SHORTEST = 285;  // delta length code 0: 6 bytes

TEST(CmpApi, SingleSymbolTablesAndTheLongestRun) {
    // 'a', then a 258-byte match at distance 1; the distance table's one symbol takes no bits.
    TestBlock block(0);
    CmpHuffCode literal = block.Table(285, {{'a', 1}, {TEST_LONGEST, 1}});
    block.Table(1, {});
    block.Put(0, 4);
    block.Symbol(literal, 'a');
    block.Symbol(literal, TEST_LONGEST);
    Bytes data = block.Finish();
    // The same block assembled by hand, bit by bit, from the format's description.
    const Bytes golden = {
        0x06, 0x1D, 0x01, 0x02, 0x08, 0x21, 0x84, 0xD0, 0x21, 0x84, 0x10, 0x42, 0x84, 0x10, 0x42, 0x08,
        0xA0, 0x41, 0x08, 0x21, 0x21, 0x84, 0x10, 0xDA, 0x84, 0x10, 0x42, 0x08, 0x84, 0x0C, 0x00, 0x48,
    };
    EXPECT_EQ(data, golden);
    Bytes out(259);
    ASSERT_TRUE(Decompress(golden, &out));
    EXPECT_EQ(out, Bytes(259, 'a'));

    // The same from the encoder, which also sends a one-symbol distance table.
    Bytes run(100000, 'a');
    Bytes coded = Compress(run);
    EXPECT_LT(coded.size(), 100u);
    Bytes runOut(run.size());
    ASSERT_TRUE(Decompress(coded, &runOut));
    EXPECT_EQ(runOut, run);
}

TEST(CmpApi, CorruptBlocksFail) {
    struct Case {
        const char* name;
        Bytes block;
        size_t outputBytes;
        Bytes old;
    };
    std::vector<Case> cases;
    for (unsigned mode = 2; mode < 16; ++mode)
        cases.push_back({"mode", TestBlock(mode).Finish(), 100, {}});
    cases.push_back({"nothing but zero bits", {}, 100, {}});
    {
        TestBlock b(0);
        CmpHuffCode lit = b.Table(285, {{'a', 1}, {TEST_LONGEST, 1}});
        b.Table(1, {});
        b.Put(0, 4);
        b.Symbol(lit, TEST_LONGEST);
        cases.push_back({"match before the start", b.Finish(), 300, {}});
    }
    {
        TestBlock b(0);
        CmpHuffCode lit = b.Table(285, {{'a', 1}, {TEST_LONGEST, 1}});
        b.Table(1, {});
        b.Put(0, 4);
        b.Symbol(lit, 'a');
        b.Symbol(lit, TEST_LONGEST);
        cases.push_back({"match past the end", b.Finish(), 100, {}});
    }
    {
        TestBlock b(0);
        CmpHuffCode lit = b.Table(285, {{'a', 1}, {TEST_LONGEST, 1}});
        b.Table(0, {});
        b.Put(0, 4);
        b.Symbol(lit, 'a');
        b.Symbol(lit, TEST_LONGEST);
        cases.push_back({"distance from an empty table", b.Finish(), 300, {}});
    }
    {
        TestBlock b(0);
        b.Table(98, {{'a', 1}});
        b.Table(0, {});
        b.Put(0, 4);
        b.Put(0, 1);  // no code starts with 0
        cases.push_back({"bits of no code", b.Finish(), 1000, {}});
    }
    {
        TestBlock b(0);
        b.Table(285, {{'a', 1}, {'b', 1}, {'c', 1}});
        cases.push_back({"over-subscribed table", b.Finish(), 1000, {}});
    }
    {
        TestBlock b(0);
        b.Table(286, {{'a', 1}, {'b', 1}});
        cases.push_back({"literal count beyond the alphabet", b.Finish(), 1000, {}});
    }
    {
        TestBlock b(0);
        b.Table(285, {{'a', 1}, {'b', 1}});
        b.Table(33, {{0, 1}, {1, 1}});
        cases.push_back({"distance count beyond the alphabet", b.Finish(), 1000, {}});
    }
    {
        TestBlock b(1);
        b.Put(315, 16);  // the count alone is enough
        cases.push_back({"delta literal count beyond the alphabet", b.Finish(), 1000, {}});
    }

    // Delta matches of 6 bytes against a 10-byte old copy, from offset symbol u and its extra bits.
    struct DeltaCase {
        const char* name;
        unsigned u;
        unsigned extraBits;
        uint32_t extra;
    };
    const DeltaCase deltaCases[] = {
        {"delta source before the old copy", 3, 0, 0},              // offset −1
        {"delta source past the old copy's end", 8, 1, 1},          // 5 + 6 > 10
        {"delta source far past the old copy", 122, 29, 0x1FFFFFFF},  // the largest offset
        {"delta source far before the old copy", 123, 29, 0x1FFFFFFF},
    };
    for (const DeltaCase& d : deltaCases) {
        TestBlock b(1);
        CmpHuffCode lit = b.Table(314, {{'a', 1}, {TEST_DELTA_SHORTEST, 1}});
        b.Table(0, {});
        CmpHuffCode delta = b.Table(124, {{d.u, 1}, {0, 1}});
        b.Put(0, 4);
        b.Symbol(lit, TEST_DELTA_SHORTEST);
        b.Symbol(delta, d.u);
        b.Put(d.extra, d.extraBits);
        cases.push_back({d.name, b.Finish(), 1000, Bytes(10, 'x')});
    }

    for (const Case& c : cases) {
        ASSERT_LT(c.block.size(), c.outputBytes) << c.name;  // else it would be stored data
        Bytes out(c.outputBytes);
        EXPECT_FALSE(CmpDecompress(out.data(), out.size(), c.block.data(), c.block.size(),
                                   c.old.empty() ? nullptr : c.old.data(), c.old.size()))
            << c.name;
    }

    // The largest in-range delta source, for contrast: 4 + 6 = 10 bytes; then literals.
    TestBlock b(1);
    CmpHuffCode lit = b.Table(314, {{'a', 1}, {TEST_DELTA_SHORTEST, 1}});
    b.Table(0, {});
    CmpHuffCode delta = b.Table(124, {{8, 1}, {0, 1}});
    b.Put(0, 4);
    b.Symbol(lit, TEST_DELTA_SHORTEST);
    b.Symbol(delta, 8);
    b.Put(0, 1);
    for (int i = 0; i < 194; ++i)
        b.Symbol(lit, 'a');
    Bytes old = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    Bytes expected(old.begin() + 4, old.end());
    expected.resize(200, 'a');
    Bytes out(200);
    ASSERT_TRUE(Decompress(b.Finish(), &out, &old));
    EXPECT_EQ(out, expected);
}

TEST(CmpApi, SizesFromUntrustedHeaders) {
    Bytes data = TestText(5000, 3);
    Bytes block = Compress(data);
    ASSERT_LT(block.size(), data.size());

    // A block longer than its output is corrupt data, not a caller's error.
    Bytes small(block.size() - 1);
    EXPECT_FALSE(CmpDecompress(small.data(), small.size(), block.data(), block.size(), nullptr, 0));

    void* output = (void*)1;
    EXPECT_FALSE(CmpDecompressAlloc(&output, data.size(), data.size() - 1, block.data(), block.size(), nullptr, 0));
    EXPECT_EQ(output, nullptr);
    EXPECT_FALSE(CmpDecompressAlloc(&output, ~size_t(0), ~size_t(0), block.data(), block.size(), nullptr, 0));
    ASSERT_TRUE(CmpDecompressAlloc(&output, data.size(), data.size(), block.data(), block.size(), nullptr, 0));
    EXPECT_EQ(memcmp(output, data.data(), data.size()), 0);
    MemFree(output);
}

TEST(CmpApi, CorruptDataIsLogged) {
    LogQueue* reader = LogQueueCreate(0);
    Bytes block = TestBlock(7).Finish();
    Bytes out(10);
    EXPECT_FALSE(Decompress(block, &out));
    int severity = -1;
    const char16_t* text = LogQueueRead(reader, &severity);
    ASSERT_TRUE(text);
    EXPECT_EQ(std::u16string(text), u"CmpDecompress(): corrupt data");
    EXPECT_EQ(severity, LOG_TYPE_ERROR);
    LogQueueDestroy(reader);
}

// Damaged blocks never read or write out of bounds (the sanitizer build checks) and end.
TEST(CmpApi, DamagedBlocksEndCleanly) {
    std::mt19937 random(5);
    Bytes text = TestText(20000, 6);
    Bytes old = Edited(text, 7);
    const Bytes blocks[] = {Compress(text), Compress(text, &old), Compress(TestRecords(20000, 8))};
    for (const Bytes& block : blocks) {
        ASSERT_LT(block.size(), 20000u);
        for (int round = 0; round < 300; ++round) {
            Bytes damaged = block;
            for (int i = 0, n = 1 + (int)(random() % 4); i < n; ++i)
                damaged[random() % damaged.size()] ^= (uint8_t)(1u << (random() % 8));
            if (round % 3 == 0)
                damaged.resize(random() % damaged.size());
            Bytes out(20000);
            Decompress(damaged, &out, &old);
        }
    }
}

TEST(CmpApiDeathTest, CallerErrorsStop) {
    Bytes data = TestText(1000, 1);
    Bytes out(1000);
    size_t bytes;
    EXPECT_ASSERT(CmpCompress(out.data(), &bytes, data.data(), data.size(), nullptr, 0, 1), "!flags");
    EXPECT_ASSERT(CmpCompress(data.data() + 10, &bytes, data.data(), 900, nullptr, 0, 0),
                  "Disjoint(output, sourceBytes, source, sourceBytes)");
    EXPECT_ASSERT(CmpDecompress(out.data(), out.size(), data.data(), 10, nullptr, 5), "oldSourceData || !oldSourceBytes");
    EXPECT_ASSERT(CmpDecompress(out.data(), out.size(), out.data() + 10, 10, nullptr, 0),
                  "Disjoint(output, outputBytes, compressed, compressedBytes)");
}
