#include "Engine/Text/TextFile.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestTextFiles.h"

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
    }
    void TearDown() override {
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    PropContext* m_context = nullptr;
};

// A record laid out by hand: header fields, then the payload as stored.
Bytes Record(uint16_t charBase, uint8_t bitsPerChar, const Bytes& payload) {
    CTestTextFileWriter writer;
    writer.AddRaw((uint16_t)(payload.size() + sizeof(StringHeader)), charBase, bitsPerChar, payload);
    return writer.Bytes();
}

std::u16string Decode(const Bytes& record, uint64_t key = 0) {
    return TextDecodeRecord(record.data(), key);
}

}  // namespace

TEST_F(TextFileTest, WrittenRecordsDecodeToTheirText) {
    struct Case {
        const char* name;
        std::u16string text;
        bool packed;
        uint64_t key;
    };
    const Case cases[] = {
        {"fixed characters only", u"st 2(0) - 'ok'!", true, 0},
        {"ASCII", u"Hello, [the] %str1%\nworld", true, 0},
        {"Latin-1 capitals", u"\u00C9t\u00E9 \u00E0 Paris", true, 0},
        {"Hangul", u"\uAC00\uB098\uB2E4 3", true, 0},
        {"wide range", u"A\uFFFD", true, 0},
        {"UTF-16", u"\u4E2D\u6587 text", false, 0},
        {"empty UTF-16", u"", false, 0},
        {"enciphered packed", u"secret %num1% gold", true, 0x0123456789ABCDEFull},
        {"enciphered UTF-16", u"\u79D8\u5BC6", false, 0x7F00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestTextFileWriter writer;
        if (c.packed)
            writer.AddPacked(c.text, c.key);
        else
            writer.AddUtf16(c.text, c.key);
        ASSERT_EQ(StringRecordCheck(writer.Bytes().data(), (unsigned)writer.Bytes().size(), 0), writer.Bytes().size());
        EXPECT_EQ(Decode(writer.Bytes(), c.key), c.text);
        if (c.key && !c.text.empty()) {
            EXPECT_NE(Decode(writer.Bytes()), c.text) << "stored enciphered";
            EXPECT_NE(Decode(writer.Bytes(), c.key + 1), c.text);
        }
    }
}

TEST_F(TextFileTest, PackedCodesFollowTheirWidthAndBase) {
    struct Case {
        const char* name;
        Bytes record;
        std::u16string text;
    };
    const Case cases[] = {
        {"header only", Record(0, 16, {}), u""},
        // Codes 32, 31 and 33 of 6 bits, then zero bits.
        {"code 32 is the base, code 31 a line feed", Record(0x00E0, 6, {0xE0, 0x17, 0x02}),
         u"\u00E0\n\u00E1"},
        // 24 / 5 + 1 = 5 codes: 8, 9, 10, 11 and the last 4 bits (9) with a zero bit; no
        // code 0 ends them.
        {"5 bits over 3 bytes", Record(0, 5, {40, 169, 149}), u"strnt"},
        {"ends at code 0", Record(0x100, 8, {40, 0, 41}), u"\u0108"},
        // Base 0 and 16 bits, but an odd payload: 16-bit codes after all.
        {"odd UTF-16 payload", Record(0, 16, {0x41, 0x00, 0x05}), u"!4"},
        {"16-bit codes with a base", Record(0x10, 16, {0x41, 0x00}), u"\u0031"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char16_t* text = TextDecodeRecord(c.record.data(), 0);
        EXPECT_EQ(std::u16string(text), c.text);
    }
}

TEST_F(TextFileTest, RecordsAreCheckedBeforeTheyAreKept) {
    struct Case {
        const char* name;
        Bytes file;
        unsigned offset;
        unsigned bytes;
    };
    Bytes good = Record(0x20, 7, {1, 2, 3});
    Bytes twoRecords = good;
    twoRecords.insert(twoRecords.end(), good.begin(), good.end());
    const Case cases[] = {
        {"whole record", good, 0, 9},
        {"second record", twoRecords, 9, 9},
        {"at the end", good, 9, 0},
        {"past the end", good, 10, 0},
        {"header cut short", Bytes(good.begin(), good.begin() + 5), 0, 0},
        {"payload cut short", Bytes(good.begin(), good.begin() + 8), 0, 0},
        {"zero bytes: would not advance", {0, 0, 0, 0, 8, 0}, 0, 0},
        {"shorter than its header", {5, 0, 0, 0, 8, 0}, 0, 0},
        {"zero bits per character", Record(0, 0, {1}), 0, 0},
        {"17 bits per character", Record(0, 17, {1}), 0, 0},
        {"16 bits per character", Record(0, 16, {1}), 0, 7},
        {"1 bit per character", Record(0, 1, {1}), 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StringRecordCheck(c.file.data(), (unsigned)c.file.size(), c.offset), c.bytes);
    }
}

TEST_F(TextFileTest, DecodingReusesTheContextArrays) {
    CTestTextFileWriter writer;
    writer.AddPacked(u"the first text, rather long to fill the arrays", 99);
    const char16_t* first = TextDecodeRecord(writer.Bytes().data(), 99);
    CTestTextFileWriter shorter;
    shorter.AddPacked(u"short", 99);
    EXPECT_EQ(TextDecodeRecord(shorter.Bytes().data(), 99), first) << "the same record text array";
    EXPECT_EQ(std::u16string(first), u"short");
}

TEST_F(TextFileTest, ARecordShorterThanItsHeaderIsAProgramError) {
    const Bytes record = {5, 0, 0, 0, 8, 0};
    EXPECT_ASSERT(TextDecodeRecord(record.data(), 0), "data->bytes >= sizeof(StringHeader)");
}
