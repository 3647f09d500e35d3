#include "Engine/Text/TextCoded.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Text/TextContext.h"
#include "Engine/Text/TextParser.h"
#include "Tests/Support/TestSupport.h"

#include <string>
#include <vector>

namespace {

using Words = std::vector<uint16_t>;

Words WordsOf(const TArray<char16_t>& buffer) {
    return Words(buffer.Ptr(), buffer.Term());
}

std::u16string CodedOf(const Words& words) {
    return std::u16string(words.begin(), words.end());
}

bool IsValid(const TArray<char16_t>& buffer) {
    return CParser::Validate(buffer.Ptr(), buffer.Term(), false) == buffer.Term();
}

// The test thread gets a property context, and with it a text context.
class TextCodedTest : public ::testing::Test {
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
    TArray<char16_t> m_buffer{TEXT_BUFFER_GROWTH_STEP};
};

}  // namespace

TEST_F(TextCodedTest, StringIdsTakeTheShortestValueForm) {
    struct Case {
        uint32_t id;
        Words words;
    };
    const Case cases[] = {
        {0, {0x0100, 0x0000}},
        {5, {0x0105, 0x0000}},
        {0x7EFF, {0x7FFF, 0x0000}},
        {0x7F00, {0x8101, 0x0100, 0x0000}},
        {40000, {0x8101, 0x1E40, 0x0000}},
        {100297, {0x8103, 0x0BC9, 0x0000}},
        {0x7F00u * 0x7F00u - 1, {0xFFFF, 0x7FFF, 0x0000}},
        {0x7F00u * 0x7F00u, {0x8101, 0x8100, 0x0100, 0x0000}},
        {4294967295u, {0x8104, 0x8908, 0x08FF, 0x0000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        m_buffer.SetCount(0);
        TextEncodeString(&m_buffer, c.id);
        EXPECT_EQ(WordsOf(m_buffer), c.words);
        TArray<uint32_t> ids;
        CParser::GetDecodeIds(m_buffer.Ptr(), m_buffer.Term(), &ids);
        ASSERT_EQ(ids.Count(), 1u);
        EXPECT_EQ(ids[0], c.id);
    }
}

TEST_F(TextCodedTest, ReferenceWithArgumentsAndAnAppendedReference) {
    TextEncodeString(&m_buffer, 2563, {{TEXT_PARAM_NUM1, 40000}, {TEXT_PARAM_STR1, u"a[b"}});
    const Words first = {0x0B03, 0x0101, 0x8101, 0x1E40, 0x0107, 0x0061, 0x005C, 0x005B, 0x0062, 0x0001, 0x0000};
    EXPECT_EQ(WordsOf(m_buffer), first);
    EXPECT_TRUE(IsValid(m_buffer));

    TextEncodeString(&m_buffer, 77462);
    Words both(first.begin(), first.end() - 1);
    both.insert(both.end(), {0x0002, 0x8102, 0x3196, 0x0000});
    EXPECT_EQ(WordsOf(m_buffer), both);
    EXPECT_TRUE(IsValid(m_buffer));
}

TEST_F(TextCodedTest, ArgumentsEncodeByTheirSlotsKind) {
    const std::u16string id5 = CodedOf({0x0105, 0x0000});
    const std::u16string empty = CodedOf({0x0000});
    struct Case {
        const char* name;
        TextArg arg;
        Words words;  // after the string id 0
    };
    const Case cases[] = {
        {"empty literal", {TEXT_PARAM_STR2, u""}, {0x0108, 0x0001}},
        {"lone backslash", {TEXT_PARAM_STR3, u"\\"}, {0x0109, 0x005C, 0x005C, 0x0001}},
        {"brackets escaped", {TEXT_PARAM_STR1, u"]x["}, {0x0107, 0x005C, 0x005D, 0x0078, 0x005C, 0x005B, 0x0001}},
        {"empty coded", {TEXT_PARAM_CODED1, empty.c_str()}, {0x010A, 0x0001}},
        {"coded id 5", {TEXT_PARAM_CODED2, id5.c_str()}, {0x010B, 0x0105, 0x0001}},
        {"number 0", {TEXT_PARAM_NUM6, 0}, {0x0106, 0x0100}},
        {"largest number", {TEXT_PARAM_PLAYER1, 4294967295u}, {0x010D, 0x8104, 0x8908, 0x08FF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_buffer.SetCount(0);
        TextEncodeString(&m_buffer, 0, &c.arg, 1);
        Words expected = {0x0100};
        expected.insert(expected.end(), c.words.begin(), c.words.end());
        expected.push_back(0x0000);
        EXPECT_EQ(WordsOf(m_buffer), expected);
        EXPECT_TRUE(IsValid(m_buffer));
    }
}

TEST_F(TextCodedTest, FromCodedCopiesTheFirstIdAndKeyOnly) {
    // Id 40000 with a key, a numeric argument, then a second reference.
    const std::u16string keyed = CodedOf({0x8101, 0x1E40, 0x8101, 0x8102, 0x0103, 0x0101, 0x0107, 0x0002, 0x0109, 0x0000});
    TextEncodeFromCoded(&m_buffer, keyed.c_str(), {{TEXT_PARAM_NUM2, 9}});
    EXPECT_EQ(WordsOf(m_buffer), (Words{0x8101, 0x1E40, 0x8101, 0x8102, 0x0103, 0x0102, 0x0109, 0x0000}));
    EXPECT_TRUE(IsValid(m_buffer));

    const std::u16string plain = CodedOf({0x0105, 0x0101, 0x0107, 0x0000});
    TextEncodeFromCoded(&m_buffer, plain.c_str());
    EXPECT_EQ(WordsOf(m_buffer),
              (Words{0x8101, 0x1E40, 0x8101, 0x8102, 0x0103, 0x0102, 0x0109, 0x0002, 0x0105, 0x0000}));
}

TEST_F(TextCodedTest, ConcatAppendsEveryWordBeforeTheEnd) {
    TextEncodeString(&m_buffer, 7);
    const std::u16string other = CodedOf({0x0108, 0x0107, 0x0061, 0x0001, 0x0003, 0x0062, 0x0001, 0x0000});
    TextEncodeConcat(&m_buffer, other.c_str());
    EXPECT_EQ(WordsOf(m_buffer), (Words{0x0107, 0x0002, 0x0108, 0x0107, 0x0061, 0x0001, 0x0003, 0x0062, 0x0001, 0x0000}));
    EXPECT_TRUE(IsValid(m_buffer));
}

TEST_F(TextCodedTest, EncipheredStringIdEncodesAsZeroAndLogsOnce) {
    uint32_t bits[2] = {0, 1u << (37 % 32)};
    TextSetSecurityBits(64, bits);
    LogQueue* log = LogQueueCreate(0);

    TextEncodeString(&m_buffer, 37, {{TEXT_PARAM_NUM1, 3}});
    EXPECT_EQ(WordsOf(m_buffer), (Words{0x0100, 0x0101, 0x0103, 0x0000}));
    // Neighbours and ids beyond the set's count are not enciphered.
    m_buffer.SetCount(0);
    TextEncodeString(&m_buffer, 36);
    TextEncodeString(&m_buffer, 64 + 37);
    EXPECT_EQ(WordsOf(m_buffer), (Words{0x0124, 0x0002, 0x0165, 0x0000}));
    // A reference copied from coded text keeps its id: the check is the encoder's alone.
    m_buffer.SetCount(0);
    TextEncodeFromCoded(&m_buffer, u"\x0125");
    EXPECT_EQ(WordsOf(m_buffer), (Words{0x0125, 0x0000}));

    int severity;
    const char16_t* text = LogQueueRead(log, &severity);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(severity, LOG_TYPE_ERROR);
    EXPECT_EQ(std::u16string(text), u"Text: Encoding encrypted string (37). Check this string's security field.");
    EXPECT_EQ(LogQueueRead(log, &severity), nullptr);
    LogQueueDestroy(log);
}

static void AppendToUnfinished() {
    TArray<char16_t> buffer;
    buffer.Add(0x0105);
    TextEncodeString(&buffer, 1);
}

static void NullLiteral() {
    TArray<char16_t> buffer;
    TextEncodeString(&buffer, 1, {{TEXT_PARAM_STR1, nullptr}});
}

static void NullCoded() {
    TArray<char16_t> buffer;
    TextEncodeString(&buffer, 1, {{TEXT_PARAM_CODED1, nullptr}});
}

static void FromCodedNotAReference() {
    TArray<char16_t> buffer;
    TextEncodeFromCoded(&buffer, u"\x0003" u"a\x0001");
}

static void ConcatEmpty() {
    TArray<char16_t> buffer;
    TextEncodeString(&buffer, 1);
    TextEncodeConcat(&buffer, u"");
}

static void FinishEmpty() {
    TArray<char16_t> buffer;
    TextEncodeFinish(&buffer);
}

TEST_F(TextCodedTest, BrokenRulesStop) {
    struct Case {
        void (*run)();
        const char* expression;
    };
    const Case cases[] = {
        {AppendToUnfinished, "*last == TERM_FINAL"},
        {NullLiteral, "text"},
        {NullCoded, "codedString"},
        {FromCodedNotAReference, "(value & ~WORD_BIT_MORE) >= WORD_VALUE_BASE"},
        {ConcatEmpty, "(last != TERM_FINAL) && (last != CONCAT_CODED) && (last != CONCAT_LITERAL)"},
        {FinishEmpty, "buffer->Count()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_ASSERT(c.run(), c.expression);
    }
}
