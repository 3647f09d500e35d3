#include "Engine/Text/TextParser.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Text/TextCoded.h"
#include "Engine/Text/TextContext.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Words = std::vector<uint16_t>;

Words WordsOf(const TArray<char16_t>& buffer) {
    return Words(buffer.Ptr(), buffer.Term());
}

std::vector<uint32_t> IdsOf(const TArray<uint32_t>& ids) {
    return std::vector<uint32_t>(ids.Ptr(), ids.Term());
}

// The words of a literal run holding text.
Words LiteralRun(const std::u16string& text) {
    Words words = {CONCAT_LITERAL};
    words.insert(words.end(), text.begin(), text.end());
    words.push_back(TERM_INTERMEDIATE);
    return words;
}

Words Cat(std::initializer_list<Words> parts) {
    Words all;
    for (const Words& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class TextParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
    }
    void TearDown() override {
        TextContext* text = TextContextGet();
        EXPECT_EQ(text->parserDebugDataStart, nullptr);
        EXPECT_EQ(text->parserDebugDataTerm, nullptr);
        EXPECT_EQ(text->parserDebugSubstituteText, nullptr);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // The position Validate returns, as an offset; -1 for null.
    static long ValidateAt(const Words& words, bool assertOnError = false) {
        const char16_t* data = (const char16_t*)words.data();
        const char16_t* end = CParser::Validate(data, data + words.size(), assertOnError);
        return end ? end - data : -1;
    }

    // One Substitute pass over words.
    Words Substitute(const Words& words, uint32_t id, const std::u16string& text, std::vector<uint32_t>* ids = nullptr) {
        const char16_t* data = (const char16_t*)words.data();
        TArray<char16_t> out;
        TArray<uint32_t> idArray;
        const char16_t* end = CParser::Substitute(data, data + words.size(), id, text.c_str(), &out, &idArray);
        EXPECT_EQ(end, data + words.size());
        if (ids)
            *ids = IdsOf(idArray);
        return WordsOf(out);
    }

    // The literal text that substituting text into a reference to 5 with args gives.
    std::u16string Fill(const std::u16string& text, const Words& args) {
        Words words = Cat({{0x0105}, args, {TERM_FINAL}});
        Words out = Substitute(words, 5, text);
        EXPECT_GE(out.size(), 3u);
        EXPECT_EQ(out.front(), CONCAT_LITERAL);
        EXPECT_EQ(out[out.size() - 2], TERM_INTERMEDIATE);
        return std::u16string(out.begin() + 1, out.end() - 2);
    }

    PropContext* m_context = nullptr;
};

// Nesting: a reference to 5 whose coded argument holds the next level, depth times.
Words Nested(unsigned depth) {
    Words words;
    for (unsigned i = 0; i < depth; ++i)
        words.insert(words.end(), {0x0105, 0x010A});
    words.insert(words.end(), {0x0105});
    words.insert(words.end(), depth, TERM_INTERMEDIATE);
    words.push_back(TERM_FINAL);
    return words;
}

}  // namespace

TEST_F(TextParserTest, ValidatorCases) {
    struct Case {
        const char* name;
        Words words;
        long end;  // -1: refused
    };
    const long ALL = 1000;  // stands for the whole range
    const Case cases[] = {
        {"empty coded string", {0x0000}, ALL},
        {"reference", {0x0105, 0x0000}, ALL},
        {"the example", {0x0B03, 0x0101, 0x8101, 0x1E40, 0x0107, 0x0061, 0x005C, 0x005B, 0x0062, 0x0001, 0x0000}, ALL},
        {"literal run first", {0x0003, 0x0061, 0x0001, 0x0000}, ALL},
        {"reference right after a literal run", {0x0003, 0x0061, 0x0001, 0x0105, 0x0000}, ALL},
        {"concatenated references", {0x0105, 0x0002, 0x0106, 0x0101, 0x0107, 0x0000}, ALL},
        {"reference after CONCAT_CODED first", {0x0002, 0x0105, 0x0000}, ALL},
        {"key", {0x0105, 0x8101, 0x0100, 0x0101, 0x0107, 0x0000}, ALL},
        {"empty nested segment", {0x0105, 0x010A, 0x0001, 0x0000}, ALL},
        {"nested literal run", {0x0105, 0x010C, 0x0003, 0x0061, 0x0001, 0x0001, 0x0000}, ALL},
        {"every slot", {0x0105, 0x0101, 0x0100, 0x0106, 0x0100, 0x0107, 0x0001, 0x0109, 0x0001, 0x010A, 0x0001,
                        0x010C, 0x0001, 0x010D, 0x0100, 0x010F, 0x0100, 0x0000}, ALL},
        {"0x0105 is slot 5 in argument position", {0x0105, 0x0105, 0x0106, 0x0000}, ALL},
        {"TERM_FINAL not last", {0x0105, 0x0000, 0x0000}, -1},
        {"ends in TERM_INTERMEDIATE", {0x0105, 0x0001}, -1},
        {"stops at a top-level TERM_INTERMEDIATE", {0x0105, 0x0001, 0x0000}, 2},
        {"word 4 at the start", {0x0004, 0x0000}, -1},
        {"word 9 in a literal run", {0x0003, 0x0009, 0x0001, 0x0000}, -1},
        {"word 2 in a literal argument", {0x0105, 0x0107, 0x0002, 0x0001, 0x0000}, -1},
        {"word 4 in argument position", {0x0105, 0x0004, 0x0000}, -1},
        {"slot word 0x0100", {0x0105, 0x0100, 0x0000}, -1},
        {"slot word 0x0110", {0x0105, 0x0110, 0x0100, 0x0000}, -1},
        {"digit word below 0x100", {0x0105, 0x0101, 0x00FF, 0x0000}, -1},
        {"more-bit digit word below 0x100", {0x8005, 0x0100, 0x0000}, -1},
        {"literal without its end", {0x0105, 0x0107, 0x0061}, -1},
        {"literal run without its end", {0x0003, 0x0061, 0x0000}, -1},
        {"ends inside a string id", {0x8101}, -1},
        {"ends inside a key", {0x0105, 0x8101}, -1},
        {"nothing after the string id", {0x0105}, -1},
        {"nested segment ended by TERM_FINAL", {0x0105, 0x010A, 0x0106, 0x0000}, -1},
        {"CONCAT_CODED without a reference", {0x0105, 0x0002, 0x0000}, -1},
        {"CONCAT_CODED twice", {0x0002, 0x0002, 0x0105, 0x0000}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValidateAt(c.words), c.end == ALL ? (long)c.words.size() : c.end);
        if (c.end == ALL) {
            EXPECT_EQ(ValidateAt(c.words, true), (long)c.words.size());
        }
    }
    const char16_t word = TERM_FINAL;
    EXPECT_EQ(CParser::Validate(&word, &word, false), nullptr);
}

TEST_F(TextParserTest, NestingFromOutsideIsBounded) {
    EXPECT_EQ(ValidateAt(Nested(TEXT_PARSER_DEPTH_MAX)), (long)Nested(TEXT_PARSER_DEPTH_MAX).size());
    EXPECT_EQ(ValidateAt(Nested(TEXT_PARSER_DEPTH_MAX + 1)), -1);
    // Deep enough to exhaust the stack if it were walked.
    EXPECT_EQ(ValidateAt(Nested(1000000)), -1);
    // Text built by the program itself is not held to the bound.
    EXPECT_EQ(ValidateAt(Nested(TEXT_PARSER_DEPTH_MAX + 8), true), (long)Nested(TEXT_PARSER_DEPTH_MAX + 8).size());
}

TEST_F(TextParserTest, RandomWordsNeverStopANonAssertingValidate) {
    // Words drawn mostly from the ones with a meaning, so that walks get deep.
    const uint16_t pool[] = {0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0061, 0x0100, 0x0105, 0x0107,
                             0x010A, 0x010C, 0x010D, 0x0110, 0x8101, 0x8000, 0xFFFF};
    std::mt19937 random(12345);
    unsigned valid = 0;
    for (int round = 0; round < 20000; ++round) {
        Words words(1 + random() % 24);
        for (uint16_t& w : words)
            w = pool[random() % (sizeof(pool) / sizeof(pool[0]))];
        long end = ValidateAt(words);
        ASSERT_TRUE(end == -1 || (end > 0 && end <= (long)words.size()));
        if (end == (long)words.size()) {
            ++valid;
            // A string the validator accepts passes every asserting walk.
            const char16_t* data = (const char16_t*)words.data();
            const char16_t* term = data + words.size();
            TArray<uint32_t> ids;
            EXPECT_EQ(CParser::GetDecodeIds(data, term, &ids), term);
            uint64_t key = 0;
            EXPECT_EQ(CParser::GetKey(data, term, 5, &key), term);
            TArray<char16_t> out;
            EXPECT_EQ(CParser::Substitute(data, term, 5, u"%str1%%num1%", &out, &ids), term);
            EXPECT_EQ(CParser::Validate(out.Ptr(), out.Term(), false), out.Term());
        }
    }
    EXPECT_GT(valid, 50u);
}

TEST_F(TextParserTest, DecodeIdsListLeavesInnerFirst) {
    // 7(arg10: 8(arg11: run), arg12: 9) then 10, then 7 again: 8 and 9 are leaves, 7 is not.
    const Words words = {0x0107, 0x010A, 0x0108, 0x010B, 0x0003, 0x0061, 0x0001, 0x0001, 0x0001,
                         0x010C, 0x0109, 0x0001, 0x0002, 0x010A, 0x0101, 0x0100, 0x0002, 0x0107, 0x0000};
    const char16_t* data = (const char16_t*)words.data();
    TArray<uint32_t> ids;
    ids.Add(99);
    EXPECT_EQ(CParser::GetDecodeIds(data, data + words.size(), &ids), data + words.size());
    EXPECT_EQ(IdsOf(ids), (std::vector<uint32_t>{99, 8, 9, 10, 7}));
}

TEST_F(TextParserTest, KeyOfTheLastReferenceToTheId) {
    // 6 with key 0x7F00, a nested 6 with key 0x7F01 * 0x7F00, and 5 without a key.
    const Words words = {0x0106, 0x8101, 0x0100, 0x010A, 0x0106, 0x8102, 0x8101, 0x0100, 0x0001,
                         0x0002, 0x0105, 0x0000};
    const char16_t* data = (const char16_t*)words.data();
    const char16_t* term = data + words.size();
    uint64_t key = 77;
    EXPECT_EQ(CParser::GetKey(data, term, 6, &key), term);
    EXPECT_EQ(key, (uint64_t)(2 * 0x7F00 + 1) * 0x7F00);
    key = 77;
    CParser::GetKey(data, term, 5, &key);
    EXPECT_EQ(key, 0u);
    key = 77;
    CParser::GetKey(data, term, 4, &key);
    EXPECT_EQ(key, 77u);

    // Keys are read into 64 bits.
    const Words big = {0x0105, 0x8104, 0x8908, 0x8908, 0x8908, 0x08FF, 0x0000};
    data = (const char16_t*)big.data();
    CParser::GetKey(data, data + big.size(), 5, &key);
    uint64_t expected = 4;
    for (uint64_t digit : {0x808u, 0x808u, 0x808u, 0x7FFu})
        expected = expected * 0x7F00 + digit;
    EXPECT_EQ(key, expected);
}

TEST_F(TextParserTest, SubstituteReplacesLeavesWithTheirText) {
    // Two leaf references to 5 and one to 6 between them.
    std::vector<uint32_t> ids;
    const Words words = {0x0105, 0x0107, 0x0061, 0x0001, 0x0002, 0x0106, 0x0002, 0x0105, 0x0107, 0x0062, 0x0001, 0x0000};
    EXPECT_EQ(Substitute(words, 5, u"<%str1%>", &ids),
              Cat({LiteralRun(u"<a>"), {0x0002, 0x0106}, LiteralRun(u"<b>"), {0x0000}}));
    EXPECT_TRUE(ids.empty());

    // A literal run stays as it is; the text's own "[...]" passes through.
    EXPECT_EQ(Substitute(Cat({LiteralRun(u"x"), {0x0105, 0x0000}}), 5, u"[tag]"), Cat({LiteralRun(u"x"), LiteralRun(u"[tag]"), {0x0000}}));
}

TEST_F(TextParserTest, OuterReferencesWaitForTheirInnerOnes) {
    // 5(arg10: 6(arg11: 7)).
    const Words words = {0x0105, 0x010A, 0x0106, 0x010B, 0x0107, 0x0001, 0x0001, 0x0000};
    std::vector<uint32_t> ids;
    // 5 and 6 hold references: nothing happens to them.
    EXPECT_EQ(Substitute(words, 5, u"five", &ids), words);
    EXPECT_EQ(Substitute(words, 6, u"six", &ids), words);
    EXPECT_TRUE(ids.empty());

    // Replacing 7 makes 6 a leaf, replacing 6 then makes 5 one.
    Words pass1 = Substitute(words, 7, u"seven", &ids);
    EXPECT_EQ(pass1, Cat({{0x0105, 0x010A, 0x0106, 0x010B}, LiteralRun(u"seven"), {0x0001, 0x0001, 0x0000}}));
    EXPECT_EQ(ids, (std::vector<uint32_t>{6}));
    Words pass2 = Substitute(pass1, 6, u"six %str2%", &ids);
    EXPECT_EQ(pass2, Cat({{0x0105, 0x010A}, LiteralRun(u"six seven"), {0x0001, 0x0000}}));
    EXPECT_EQ(ids, (std::vector<uint32_t>{5}));
    Words pass3 = Substitute(pass2, 5, u"[%str1%]", &ids);
    EXPECT_EQ(pass3, Cat({LiteralRun(u"[six seven]"), {0x0000}}));
    EXPECT_TRUE(ids.empty());
}

TEST_F(TextParserTest, PlaceholdersFillFromTheReferencesArguments) {
    const Words args = {0x0101, 0x0103,                       // num1 = 3
                        0x0106, 0x0101,                       // num6 = 1
                        0x0107, 0x0061, 0x0062, 0x0001,       // str1 = "ab"
                        0x010B, 0x0003, 0x0063, 0x0001,       // str2 = coded, two runs
                        0x0003, 0x0064, 0x0001, 0x0001,
                        0x0101, 0x0109,                       // a second num1, ignored
                        0x010D, 0x0105};                      // a player slot: no placeholder
    struct Case {
        std::u16string text;
        std::u16string filled;
    };
    const Case cases[] = {
        {u"plain", u"plain"},
        {u"", u""},
        {u"%num1% and %NUM6%", u"3[plur] and 1[sing]"},
        {u"<%str1%|%Str2%>", u"<ab|cd>"},
        {u"100%% sure", u"100% sure"},
        {u"%num7%%str4%%str3%%num2%.", u"."},
        {u"%xyz% end", u" end"},
        {u"before %num1", u"before "},
        {u"a%", u"a"},
        {u"%num1%%num1%", u"3[plur]3[plur]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(Fill(c.text, args), c.filled);
    }
}

TEST_F(TextParserTest, NumbersGetSeparatorsAndAMarker) {
    struct Case {
        uint32_t value;
        std::u16string rendered;
    };
    const Case cases[] = {
        {0, u"0[plur]"},
        {1, u"1[sing]"},
        {2, u"2[plur]"},
        {999, u"999[plur]"},
        {1000, u"1[sep]000[plur]"},
        {1234567, u"1[sep]234[sep]567[plur]"},
        {4294967295u, u"4[sep]294[sep]967[sep]295[plur]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TArray<char16_t> args;
        args.Add(0x0102);
        TextEncodeValue(&args, c.value);
        EXPECT_EQ(Fill(u"%num2%", Words(args.Ptr(), args.Term())), c.rendered);
    }
}

TEST_F(TextParserTest, ControlWordsInTheRecordTextFailTheSubstitution) {
    const Words words = {0x0105, 0x0000};
    const char16_t* data = (const char16_t*)words.data();
    for (char16_t control = 1; control < STRING_CHAR_FIRST; ++control) {
        SCOPED_TRACE((int)control);
        const char16_t text[] = {u'a', control, u'b', 0};
        TArray<char16_t> out;
        TArray<uint32_t> ids;
        EXPECT_EQ(CParser::Substitute(data, data + words.size(), 5, text, &out, &ids), nullptr);
        EXPECT_EQ(out.Count(), 0u);
    }
    EXPECT_EQ(Substitute(words, 5, u"a\nb"), Cat({LiteralRun(u"a\nb"), {0x0000}}));
}

static const char16_t* s_name = u"\x0108";  // the coded string of string id 8

static const char16_t* NameOf(uint32_t value) {
    return value == 1 ? s_name : nullptr;
}

TEST_F(TextParserTest, TransformRewritesPlayerSlots) {
    // A literal run, then 5 with player ids 1 (slot 13), 2 (slot 15), a number and a nested 6
    // with player id 1 in slot 14.
    const Words words = Cat({LiteralRun(u"hi"), {0x0105, 0x010D, 0x0101, 0x010F, 0x0102, 0x0101, 0x0101,
                                          0x010A, 0x0106, 0x010E, 0x0101, 0x0001, 0x0000}});
    const char16_t* data = (const char16_t*)words.data();
    TArray<char16_t> out;
    EXPECT_EQ(CParser::Transform(data, data + words.size(), 13, 15, NameOf, &out), data + words.size());
    EXPECT_EQ(WordsOf(out), Cat({LiteralRun(u"hi"), {0x0105, 0x010A, 0x0108, 0x0001, 0x0109, 0x0001, 0x0101, 0x0101,
                                              0x010A, 0x0106, 0x010B, 0x0108, 0x0001, 0x0001, 0x0000}}));
    EXPECT_EQ(CParser::Validate(out.Ptr(), out.Term(), false), out.Term());
}

TEST_F(TextParserTest, OperationsDoNotNest) {
    auto nested = [](uint32_t) -> const char16_t* {
        const char16_t word = 0;
        CParser::Validate(&word, &word + 1, false);
        return nullptr;
    };
    const Words words = {0x0105, 0x010D, 0x0101, 0x0000};
    const char16_t* data = (const char16_t*)words.data();
    TArray<char16_t> out;
    EXPECT_ASSERT(CParser::Transform(data, data + words.size(), 13, 15, nested, &out), "!context->parserDebugDataStart");
    EXPECT_ASSERT(CParser::Validate(nullptr, data, false), "data");
    EXPECT_ASSERT(CParser::Validate(data, nullptr, false), "term");
}

static const Words s_malformed = {0x0105, 0x0107, 0x0061};

static void RunOnMalformed(int which) {
    const char16_t* data = (const char16_t*)s_malformed.data();
    const char16_t* term = data + s_malformed.size();
    TArray<uint32_t> ids;
    TArray<char16_t> out;
    uint64_t key;
    switch (which) {
    case 0: CParser::Validate(data, term, true); break;
    case 1: CParser::GetDecodeIds(data, term, &ids); break;
    case 2: CParser::GetKey(data, term, 5, &key); break;
    case 3: CParser::Substitute(data, term, 5, u"x", &out, &ids); break;
    case 4: CParser::Transform(data, term, 13, 15, NameOf, &out); break;
    }
}

TEST_F(TextParserTest, AssertingWalksStopOnMalformedText) {
    for (int which = 0; which < 5; ++which) {
        SCOPED_TRACE(which);
        EXPECT_ASSERT(RunOnMalformed(which), "data < term");
    }

    struct Case {
        Words words;
        const char* expression;
    };
    const Case cases[] = {
        {{0x0105, 0x0001}, "data + 1 < term"},
        {{0x0105, 0x0000, 0x0000}, "data + 1 == term"},
        {{0x0105, 0x0101, 0x0005, 0x0000}, "(*data & ~WORD_BIT_MORE) >= WORD_VALUE_BASE"},
        {{0x0105, 0x0107, 0x0005, 0x0000}, "(*data == TERM_INTERMEDIATE) || (*data >= STRING_CHAR_FIRST)"},
        {{0x0105, 0x0110, 0x0000}, "IsParam(data)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const char16_t* data = (const char16_t*)c.words.data();
        EXPECT_ASSERT(CParser::Validate(data, data + c.words.size(), true), c.expression);
    }
    const Words badId = {0x0005, 0x0000};
    const char16_t* data = (const char16_t*)badId.data();
    TArray<uint32_t> ids;
    EXPECT_ASSERT(CParser::GetDecodeIds(data, data + badId.size(), &ids), "(value & ~WORD_BIT_MORE) >= WORD_VALUE_BASE");

}

TEST_F(TextParserTest, AFailedCheckLogsTheWordsFirst) {
    namespace fs = std::filesystem;
    // The death test's child runs this body again: the name must come out the same there.
    fs::path path = fs::current_path() / "TextParserTest.dump.log";
    std::string name = path.string();
    std::u16string wideName(name.begin(), name.end());

    // Nine words, one past a full line; the text has a control word nowhere, so it is used.
    const Words words = {0x0105, 0x0107, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067};
    auto run = [&] {
        LogFileOpen(wideName.c_str());
        const char16_t* data = (const char16_t*)words.data();
        TArray<char16_t> out;
        TArray<uint32_t> ids;
        CParser::Substitute(data, data + words.size(), 5, u"ab", &out, &ids);
    };
    EXPECT_ASSERT(run(), "data < term");

    std::ifstream in(path);
    std::stringstream log;
    log << in.rdbuf();
    fs::remove(path);
    EXPECT_EQ(log.str(), "Error: Text parser data string:\n"
                         "Error: 0105 0107 0061 0062 0063 0064 0065 0066 \n"
                         "Error: 0067 \n"
                         "Error: \n"
                         "Error: Text parser substitute string 5:\n"
                         "Error: 0061 0062 \n"
                         "Error: \n");
}
