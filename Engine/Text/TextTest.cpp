#include "Engine/Text/Text.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Text/TextCoded.h"
#include "Engine/Text/TextContext.h"
#include "Tests/Support/TestSupport.h"

#include <random>
#include <string>
#include <vector>

namespace {

using Words = std::vector<uint16_t>;

// The words of a coded string, its TERM_FINAL included.
Words WordsOf(const char16_t* coded) {
    Words words;
    do
        words.push_back(*coded);
    while (*coded++);
    return words;
}

std::u16string CodedOf(const Words& words) {
    return std::u16string(words.begin(), words.end() - 1);
}

Words Nested(unsigned depth) {
    Words words;
    for (unsigned i = 0; i < depth; ++i)
        words.insert(words.end(), {0x0105, 0x010A});
    words.insert(words.end(), {0x0105});
    words.insert(words.end(), depth, TERM_INTERMEDIATE);
    words.push_back(TERM_FINAL);
    return words;
}

const Words INVALID_TEXT = {0x0100, 0x0000};

// Player 1 is called by string id 8; player 2 has no name.
const char16_t* NameOf(uint32_t player) {
    static const char16_t s_name[] = {0x0108, 0};
    return player == 1 ? s_name : nullptr;
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        m_log = LogQueueCreate(0);
    }
    void TearDown() override {
        int severity;
        EXPECT_EQ(LogQueueRead(m_log, &severity), nullptr) << "nothing is logged";
        LogQueueDestroy(m_log);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    PropContext* m_context = nullptr;
    LogQueue* m_log = nullptr;
};

}  // namespace

TEST_F(TextTest, ValidateCodedWantsAValidStringThatBeginsWithAReference) {
    struct Case {
        const char* name;
        Words words;
        bool valid;
    };
    const Case cases[] = {
        {"reference", {0x0105, 0x0107, 0x0061, 0x0001, 0x0000}, true},
        {"keyed reference", {0x8101, 0x0100, 0x8101, 0x0100, 0x0000}, true},
        {"empty", {0x0000}, false},
        {"literal run first", {0x0003, 0x0061, 0x0001, 0x0000}, false},
        {"CONCAT_CODED first", {0x0002, 0x0105, 0x0000}, false},
        {"top-level TERM_INTERMEDIATE", {0x0105, 0x0001, 0x0105, 0x0000}, false},
        {"bad slot", {0x0105, 0x0111, 0x0000}, false},
        {"unended nested segment", {0x0105, 0x010A, 0x0105, 0x0000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextValidateCoded(CodedOf(c.words).c_str()), c.valid);
    }
    EXPECT_TRUE(TextValidateCoded(CodedOf(Nested(TEXT_PARSER_DEPTH_MAX)).c_str()));
    EXPECT_FALSE(TextValidateCoded(CodedOf(Nested(100000)).c_str()));
}

TEST_F(TextTest, TransformCodedResolvesPlayerIds) {
    // 5 with player 1 in slot 13, player 2 in slot 15, and a literal run after it.
    const std::u16string coded = CodedOf({0x0105, 0x010D, 0x0101, 0x010F, 0x0102, 0x0003, 0x0061, 0x0001, 0x0000});
    const char16_t* result = TextTransformCoded(coded.c_str(), TEXT_PARAM_PLAYER1, TEXT_PARAM_PLAYER3, NameOf);
    EXPECT_EQ(WordsOf(result), (Words{0x0105, 0x010A, 0x0108, 0x0001, 0x0109, 0x0001, 0x0003, 0x0061, 0x0001, 0x0000}));
    EXPECT_TRUE(TextValidateCoded(result));
    // The result is a scratch buffer of its own.
    EXPECT_NE(TextTransformCoded(coded.c_str(), 13, 15, NameOf), result);
}

static const char16_t* BrokenName(uint32_t) {
    // A name with a control word that ends its nested segment early.
    static const char16_t s_broken[] = {0x0108, 0x0001, 0x0001, 0};
    return s_broken;
}

static const char16_t* DeepName(uint32_t) {
    static const std::u16string s_deep = CodedOf(Nested(TEXT_PARSER_DEPTH_MAX));
    return s_deep.c_str();
}

TEST_F(TextTest, TransformCodedAnswersIdZeroForInvalidText) {
    struct Case {
        const char* name;
        Words words;
        TextTransformFunc func;
    };
    const Case cases[] = {
        {"word 4", {0x0105, 0x0004, 0x0000}, NameOf},
        {"player id cut short", {0x0105, 0x010D, 0x8101, 0x0000}, NameOf},
        {"slot 16", {0x0105, 0x0110, 0x0101, 0x0000}, NameOf},
        {"unended literal", {0x0105, 0x0107, 0x0061, 0x0000}, NameOf},
        {"stops before its end", {0x0105, 0x0001, 0x0105, 0x0000}, NameOf},
        {"too deep", Nested(100000), NameOf},
        {"name breaks the text", {0x0105, 0x010D, 0x0101, 0x0000}, BrokenName},
        {"name nests too deep", {0x0105, 0x010D, 0x0101, 0x0000}, DeepName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WordsOf(TextTransformCoded(CodedOf(c.words).c_str(), 13, 15, c.func)), INVALID_TEXT);
    }
}

// Words that mean something in coded text, and a few that never do.
static Words RandomWords(std::mt19937* random) {
    static const uint16_t s_pool[] = {0x0001, 0x0002, 0x0003, 0x0004, 0x0009, 0x0061, 0x0100, 0x0105, 0x0107,
                                      0x0109, 0x010A, 0x010C, 0x010D, 0x010F, 0x0110, 0x8101, 0x8000, 0xFFFF};
    Words words((*random)() % 32);
    for (uint16_t& w : words)
        w = s_pool[(*random)() % (sizeof(s_pool) / sizeof(s_pool[0]))];
    words.push_back(TERM_FINAL);
    return words;
}

TEST_F(TextTest, ServerTextOfAnyShapeIsHandledWithoutStopping) {
    std::mt19937 random(2024);
    for (int round = 0; round < 20000; ++round) {
        std::u16string coded = CodedOf(RandomWords(&random));
        bool valid = TextValidateCoded(coded.c_str());
        const char16_t* result = TextTransformCoded(coded.c_str(), 13, 15, NameOf);
        Words words = WordsOf(result);
        if (words != INVALID_TEXT) {
            ASSERT_EQ(CParser::Validate(result, result + words.size(), false), result + words.size());
        }
        // Slots 13-15 are the only ones the transform changes, so validity is kept.
        if (valid) {
            ASSERT_TRUE(TextValidateCoded(result));
        }
        if (round % 64 == 0)
            TextFreeScratchBuffers();
    }
}

TEST_F(TextTest, BuildingReturnsCheckedCodedText) {
    EXPECT_EQ(WordsOf(TextBuildCoded(0)), (Words{0x0100, 0x0000}));
    const char16_t* built = TextBuildCodedArgs(2563, {{TEXT_PARAM_NUM1, 40000u}, {TEXT_PARAM_STR1, u"a[b"}});
    EXPECT_EQ(WordsOf(built), (Words{0x0B03, 0x0101, 0x8101, 0x1E40, 0x0107, 0x0061, 0x005C, 0x005B, 0x0062, 0x0001, 0x0000}));
    const char16_t* nested = TextBuildCodedArgs(7, {{TEXT_PARAM_CODED1, TextBuildCoded(5)}});
    EXPECT_EQ(WordsOf(nested), (Words{0x0107, 0x010A, 0x0105, 0x0001, 0x0000}));

    // The id and the key of a reference from the server, with new arguments.
    const std::u16string keyed = CodedOf({0x8103, 0x0BC9, 0x8101, 0x0100, 0x0101, 0x0105, 0x0000});
    EXPECT_EQ(WordsOf(TextBuildCodedFromCoded(keyed.c_str(), {{TEXT_PARAM_NUM2, 9}})),
              (Words{0x8103, 0x0BC9, 0x8101, 0x0100, 0x0102, 0x0109, 0x0000}));
}

TEST_F(TextTest, ScratchResultsAreSeparateUntilTheFrameEnds) {
    const char16_t* first = TextBuildCoded(1);
    const char16_t* second = TextBuildCoded(2);
    EXPECT_NE(first, second);
    EXPECT_EQ(WordsOf(first), (Words{0x0101, 0x0000}));

    const char16_t* appended = TextAppendCodedArgs(first, 77462, {});
    EXPECT_NE(appended, first);
    EXPECT_EQ(WordsOf(first), (Words{0x0101, 0x0000})) << "the existing string is unchanged";
    EXPECT_EQ(WordsOf(appended), (Words{0x0101, 0x0002, 0x8102, 0x3196, 0x0000}));
    EXPECT_EQ(WordsOf(TextConcatCoded(appended, second)), (Words{0x0101, 0x0002, 0x8102, 0x3196, 0x0002, 0x0102, 0x0000}));

    TextFreeScratchBuffers();
    const char16_t* reused = TextBuildCoded(3);
    EXPECT_TRUE(reused == first || reused == second || reused == appended) << "a freed buffer comes back";
}

TEST_F(TextTest, AppendingToEmptyTextGivesTheAppendedTextAlone) {
    const char16_t empty[] = {TERM_FINAL};
    EXPECT_EQ(WordsOf(TextAppendCoded(empty, 5)), (Words{0x0105, 0x0000}));
    EXPECT_EQ(WordsOf(TextConcatCoded(empty, TextBuildCoded(6))), (Words{0x0106, 0x0000}));
    TArray<char16_t> buffer(TEXT_BUFFER_GROWTH_STEP);
    buffer.Add(TERM_FINAL);
    EXPECT_EQ(WordsOf(TextBufferAppend(&buffer, 5)), (Words{0x0105, 0x0000}));
    EXPECT_TRUE(TextValidateCoded(TextAppendCoded(empty, 5)));
}

TEST_F(TextTest, CallersBuffersAreSetAndExtendedInPlace) {
    TArray<char16_t> buffer(TEXT_BUFFER_GROWTH_STEP);
    buffer.Add(u'x');  // whatever it held before
    const char16_t* words = TextBufferSetArgs(&buffer, 5, {{TEXT_PARAM_NUM1, 1}});
    EXPECT_EQ(words, buffer.Ptr());
    EXPECT_EQ(WordsOf(words), (Words{0x0105, 0x0101, 0x0101, 0x0000}));
    EXPECT_EQ(WordsOf(TextBufferAppendArgs(&buffer, 6, {{TEXT_PARAM_STR2, u""}})),
              (Words{0x0105, 0x0101, 0x0101, 0x0002, 0x0106, 0x0108, 0x0001, 0x0000}));
    EXPECT_EQ(WordsOf(TextBufferConcatCoded(&buffer, TextBuildCoded(7))),
              (Words{0x0105, 0x0101, 0x0101, 0x0002, 0x0106, 0x0108, 0x0001, 0x0002, 0x0107, 0x0000}));
    EXPECT_EQ(WordsOf(TextBufferSet(&buffer, 8)), (Words{0x0108, 0x0000}));
    EXPECT_EQ(buffer.Count(), 2u);
}

TEST_F(TextTest, LanguageAndPlayerSexAreKeptForLaterDecodes) {
    EXPECT_EQ(TextGetLanguage(), 0u);
    TextSetLanguage(3);
    EXPECT_EQ(TextGetLanguage(), 3u);
    TextSetPlayerSex(TEXT_PLAYER_SEX_FEMALE);
    EXPECT_EQ(TextContextGet()->playerSex, TEXT_PLAYER_SEX_FEMALE);
}

TEST_F(TextTest, BuildingFromBrokenTextIsAProgramError) {
    TArray<char16_t> buffer(TEXT_BUFFER_GROWTH_STEP);
    EXPECT_ASSERT(TextBufferConcatCoded(&buffer, nullptr), "codedString");
    EXPECT_ASSERT(TextBufferConcatCoded(&buffer, u""), "codedString[0]");
    // Valid to its first segment's end, but not to the string's end.
    const std::u16string stopsEarly = CodedOf({0x0105, 0x0001, 0x0105, 0x0000});
    EXPECT_ASSERT(TextAppendCoded(stopsEarly.c_str(), 1), "CParser::Validate(data, term, true) == term");
    EXPECT_ASSERT(TextConcatCoded(TextBuildCoded(1), stopsEarly.c_str()), "CParser::Validate(data, term, true) == term");
    buffer.Add(CONCAT_LITERAL);
    buffer.Add(TERM_FINAL);
    EXPECT_ASSERT(TextBufferAppend(&buffer, 1), "(*data == TERM_INTERMEDIATE) || (*data >= STRING_CHAR_FIRST)");
}
