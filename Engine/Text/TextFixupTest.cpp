#include "Engine/Text/TextFixup.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Str.h"
#include "Engine/Text/TextCoded.h"
#include "Engine/Text/TextContext.h"
#include "Tests/Support/TestSupport.h"

#include <string>
#include <vector>

namespace {

// Names whose hashes are those of the two sex markers, whose written names are not fixed.
const char16_t* const SEX_KEEP_NAME = u"QJDLPBBNP";
const char16_t* const SEX_FORCE_NAME = u"TKGKMHNEN";

class TextFixupTest : public ::testing::Test {
protected:
    void SetUp() override { m_log = LogQueueCreate(0); }
    void TearDown() override { LogQueueDestroy(m_log); }

    std::u16string Fix(const std::u16string& text, uint32_t language = 0, uint32_t playerSex = 0) {
        TArray<char16_t> out(TEXT_BUFFER_GROWTH_STEP);
        m_fixup.Process(&out, text.c_str(), language, playerSex);
        EXPECT_EQ(m_fixup.m_spanArray.Count(), 0u);
        EXPECT_EQ(out.Top(), 0);
        return std::u16string(out.Ptr(), out.Count() - 1);
    }

    std::vector<std::u16string> LogLines() {
        std::vector<std::u16string> lines;
        int severity;
        while (const char16_t* line = LogQueueRead(m_log, &severity)) {
            EXPECT_EQ(severity, LOG_TYPE_ERROR);
            lines.push_back(line);
        }
        return lines;
    }

    CTextFixup m_fixup;
    LogQueue* m_log = nullptr;
};

}  // namespace

TEST(TextFixupTableTest, RowsAreSortedAndHashTheirNames) {
    for (unsigned i = 1; i < TEXT_FIXUP_ROWS; ++i)
        EXPECT_LE(TEXT_FIXUP_TABLE[i - 1].fixup, TEXT_FIXUP_TABLE[i].fixup) << i;

    // Every tag with a written name, with the rows it has in table order.
    struct Case {
        const char16_t* name;
        uint32_t hash;
        std::vector<uint32_t> languages;
    };
    const Case cases[] = {
        {u"m", FIXUP_MARKER_M, {18}},          {u"f", FIXUP_MARKER_F, {18}},
        {u"n", FIXUP_MARKER_N, {3, 18}},       {u"pm", FIXUP_MARKER_PM, {18}},
        {u"pf", FIXUP_MARKER_PF, {18}},        {u"pn", FIXUP_MARKER_PN, {18}},
        {u"p", FIXUP_MARKER_P, {18}},          {u"plur", FIXUP_MARKER_PLUR, {18}},
        {u"sing", FIXUP_MARKER_SING, {18}},    {u"proper", FIXUP_MARKER_PROPER, {18}},
        {u"u", FIXUP_MARKER_U, {18}},          {u"nosep", FIXUP_MARKER_NOSEP, {18}},
        {SEX_KEEP_NAME, FIXUP_MARKER_SEX_KEEP, {18}}, {SEX_FORCE_NAME, FIXUP_MARKER_SEX_FORCE, {18}},
        {u"lbracket", 0x69D5F712, {18}},       {u"rbracket", 0x45FB21B0, {18}},
        {u"sep", 0x782D2CF2, {18}},            {u"null", 0x9439A742, {18}},
        {u"b", 0xE87B47E7, {18}},              {u"f:\"", 0x81FF8DB2, {18}},
        {u"\"", 0xE87B47C7, {18}},             {u"pl:\"", 0xF327AD12, {18}},
        {u"the", 0xC067241E, {0}},             {u"an", 0x2D1887E4, {0}},
        {u"s", 0x33A5EAC2, {5, 0, 2, 3}},      {u"un", 0x47988080, {5, 2, 4}},
        {u"le", 0x9FAFBBCC, {2}},              {u"x", 0xF86832CC, {2}},
        {u"al", 0xCFDDB272, {2}},              {u"der", 0x7A253792, {3}},
        {u"den", 0x2BF9BD5E, {3}},             {u"dem", 0xDBEFE72D, {3}},
        {u"des", 0x820B988D, {3}},             {u"ein", 0xB3910700, {3}},
        {u"einen", 0x86A175A2, {3}},           {u"einem", 0x16B35BF5, {3}},
        {u"eines", 0x5EAF9055, {3}},           {u"e", 0x0EE05432, {4, 3}},
        {u"en", 0x47988030, {3}},              {u"er", 0x7754090C, {3}},
        {u"il", 0xE7DD7DAA, {4}},              {u"a", 0x5B0236BF, {4}},
        {u"i", 0x6F0D9D1D, {4}},               {u"hi", 0x6E0D3F25, {4}},
        {u"_", 0x37CA9163, {4}},               {u"el", 0x66DDF346, {5}},
        {u"es", 0xAF66AC63, {5}},              {u"\uC774\uAC00", 0xE55CD33A, {1}},
        {u"\uC740\uB294", 0x46E6B73D, {1}},    {u"\uC744\uB97C", 0xF29C088E, {1}},
        {u"\uACFC\uC640", 0x0F42F2A2, {1}},    {u"\uC73C\uB85C\uB85C", 0x733972C1, {1}},
    };
    unsigned rows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.hash);
        EXPECT_EQ(StrHashI(c.name), c.hash);
        std::vector<uint32_t> languages;
        for (const TextFixupRow& row : TEXT_FIXUP_TABLE)
            if (row.fixup == c.hash)
                languages.push_back(row.language);
        EXPECT_EQ(languages, c.languages);
        rows += (unsigned)c.languages.size();
    }
    EXPECT_EQ(rows, TEXT_FIXUP_ROWS) << "every row is listed once";
}

TEST(TextFixupTableTest, FindTakesTheFirstRowOfMatchingLanguageAndPosition) {
    struct Case {
        const char* name;
        uint32_t hash;
        uint32_t language;
        uint32_t position;
        int row;  // index in the table, -1 for none
    };
    auto indexOf = [](uint32_t hash, uint32_t language) {
        for (unsigned i = 0; i < TEXT_FIXUP_ROWS; ++i)
            if (TEXT_FIXUP_TABLE[i].fixup == hash && TEXT_FIXUP_TABLE[i].language == language)
                return (int)i;
        return -1;
    };
    const Case cases[] = {
        {"[s] in French", FIXUP_PLURAL_S, 2, FIXUP_POS_ATTACHED, indexOf(FIXUP_PLURAL_S, 2)},
        {"[s] in any language: the first row", FIXUP_PLURAL_S, LANGUAGES, FIXUP_POS_ATTACHED, indexOf(FIXUP_PLURAL_S, 5)},
        {"[s] detached", FIXUP_PLURAL_S, 0, FIXUP_POS_DETACHED, -1},
        {"[s] either way", FIXUP_PLURAL_S, 0, FIXUP_POS_EITHER, indexOf(FIXUP_PLURAL_S, 0)},
        {"[s] in Korean", FIXUP_PLURAL_S, 1, FIXUP_POS_ATTACHED, -1},
        {"[n] attached in German: the plural ending", FIXUP_MARKER_N, 3, FIXUP_POS_ATTACHED, indexOf(FIXUP_MARKER_N, 3)},
        {"[n] detached in German: the marker", FIXUP_MARKER_N, 3, FIXUP_POS_DETACHED, indexOf(FIXUP_MARKER_N, 18)},
        {"[n] attached in English", FIXUP_MARKER_N, 0, FIXUP_POS_ATTACHED, -1},
        {"[the] in French", FIXUP_ENGLISH_THE, 2, FIXUP_POS_DETACHED, -1},
        {"hash 0", 0, 0, FIXUP_POS_EITHER, -1},
        {"above every row", 0xFFFFFFFF, 0, FIXUP_POS_EITHER, -1},
        {"the first row", FIXUP_MARKER_SEX_KEEP, 0, FIXUP_POS_DETACHED, 0},
        {"the last row", 0xF86832CC, 2, FIXUP_POS_ATTACHED, (int)TEXT_FIXUP_ROWS - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextFixupRow* row = TextFixupFind(c.hash, c.language, c.position);
        EXPECT_EQ(row ? (int)(row - TEXT_FIXUP_TABLE) : -1, c.row);
    }
}

TEST_F(TextFixupTest, EnglishTextsComeOutFixed) {
    struct Case {
        std::u16string text;
        uint32_t language;
        uint32_t playerSex;
        std::u16string fixed;
    };
    const std::u16string keep = u"[" + std::u16string(SEX_KEEP_NAME) + u"]";
    const std::u16string force = u"[" + std::u16string(SEX_FORCE_NAME) + u"]";
    const Case cases[] = {
        {u"2[plur] sword[s]", 0, 0, u"2 swords"},
        {u"1[sing] sword[s]", 0, 0, u"1 sword"},
        {u"0[plur] [the] sword[s]", 0, 0, u"0 the sword"},  // the article ends the scan
        {u"12[sep]345[plur]", 0, 0, u"12,345"},
        {u"12[sep]345[plur]", 1, 0, u"12,345"},
        {u"12[sep]345[plur]", 2, 0, u"12.345"},
        {u"12[sep]345[plur]", 3, 0, u"12.345"},
        {u"12[sep]345[plur]", 4, 0, u"12.345"},
        {u"12[sep]345[plur]", 5, 0, u"12.345"},
        {u"12[sep]345[plur]", 10, 0, u"12,345"},
        {u"1[sep]234[sep]567[plur] gold", 0, 0, u"1,234,567 gold"},
        {u"[nosep]12[sep]345[plur]", 0, 0, u"12345"},
        {u"[nosep] 12[sep]345[plur]", 0, 0, u" 12,345"},
        {u"[nosep]12[b][sep]345[plur]", 0, 0, u"12,345"},
        {u"[an] apple", 0, 0, u"an apple"},
        {u"[an] Orc", 0, 0, u"an Orc"},
        {u"[an] 8[plur] orcs", 0, 0, u"an 8 orcs"},
        {u"[an] sword", 0, 0, u"a sword"},
        {u"[an] \u00C9clair", 0, 0, u"a \u00C9clair"},
        {u"[an]", 0, 0, u"a(n)"},
        {u"[an] !", 0, 0, u"a(n) !"},
        {u"[the] [proper]Rome", 0, 0, u"Rome"},
        {u"[an] [u]water", 0, 0, u"water"},
        {u"[an] [b][u]water", 0, 0, u"a water"},
        {u"[THE] sword", 0, 0, u"the sword"},
        {u"[the] sword", 2, 0, u"the sword"},
        {u"3[plur] man[\"men\"]", 0, 0, u"3 men"},
        {u"1[sing] man[\"men\"]", 0, 0, u"1 man"},
        {u"3[plur] man[pl:\"men\"]", 0, 0, u"3 men"},
        {u"Lord[f:\"Lady\"]", 0, 1, u"Lady"},
        {u"Lord[f:\"Lady\"]", 0, 0, u"Lord"},
        {u"The Lord[f:\"Lady\"] speaks", 0, 1, u"The Lady speaks"},
        {force + u"Lord[f:\"Lady\"]", 0, 0, u"Lady"},
        {u"Lord[f:\"Lady\"] " + force, 0, 0, u"Lady "},
        {keep + u"Lord[f:\"Lady\"]", 0, 1, u"Lord"},
        {u"\\[s\\]", 0, 0, u"[s]"},
        {u"a\\\\b", 0, 0, u"a\\b"},
        {u"\\\\[the]", 0, 0, u"\\the"},
        {u"<c=#B0B0B0>[the] sword</c>", 0, 0, u"<c=#B0B0B0>the sword</c>"},
        {u"[lbracket]x[rbracket]", 0, 0, u"[x]"},
        {u"[null]", 0, 0, u""},
        {u"", 0, 0, u""},
        // The markers of the decoder's literal runs write nothing.
        {u"\x03" u"2[plur] sword[s]\x01\x03 drawn\x01", 0, 0, u"2 swords drawn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << " sex " << c.playerSex);
        EXPECT_EQ(Fix(c.text, c.language, c.playerSex), c.fixed) << std::string(c.text.begin(), c.text.end());
    }
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(TextFixupTest, TagsWithoutARowAreLoggedAndWrittenOut) {
    struct Case {
        std::u16string text;
        uint32_t language;
        std::u16string fixed;
        std::u16string line;
    };
    const Case cases[] = {
        {u"[xyz]", 0, u"[xyz]", u"Invalid text fixup [xyz] hash 949893759 language 0 position 1"},
        {u"sword [s]", 0, u"sword [s]", u"Invalid text fixup [s] hash 866511554 language 0 position 1"},
        {u"[]", 3, u"[]", u"Invalid text fixup [] hash 0 language 3 position 1"},
        {u"a[abcdefghijklmnopq]", 0, u"a[abcdefghijklmnopq]",
         u"Invalid text fixup [abcdefghijklmn hash 1698448951 language 0 position 0"},
        {u"[the", 0, u"[the", u"Invalid text fixup [the hash 47095375 language 0 position 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(Fix(c.text, c.language), c.fixed);
        EXPECT_EQ(LogLines(), (std::vector<std::u16string>{c.line, u"in text string \"" + c.text + u"\""}));
    }
}

// Server text may hold a quoted tag that lost a quote or its ']'; with no quoted text to put in
// place of the word, it is written out as it stands.
TEST_F(TextFixupTest, QuotedTagsWithoutTheirQuotedTextAreLoggedAndWrittenOut) {
    struct Case {
        std::u16string text;
        uint32_t playerSex;
        std::u16string fixed;
        std::u16string tag;
        uint32_t hash;
    };
    const Case cases[] = {
        {u"3[plur] man[\"]", 0, u"3 man[\"]", u"[\"]", FIXUP_QUOTED_PLURAL},
        {u"3[plur] man[\"\"", 0, u"3 man[\"\"", u"[\"\"", FIXUP_QUOTED_PLURAL},
        {u"3[plur] man[pl:\"]", 0, u"3 man[pl:\"]", u"[pl:\"]", FIXUP_QUOTED_PLURAL_PL},
        {u"Lord[f:\"]", 1, u"Lord[f:\"]", u"[f:\"]", FIXUP_QUOTED_SEX},
        {u"Lord[f:\"\"", 1, u"Lord[f:\"\"", u"[f:\"\"", FIXUP_QUOTED_SEX},
    };
    for (const Case& c : cases) {
        for (uint32_t language = 0; language <= 5; ++language) {
            SCOPED_TRACE(testing::Message() << std::string(c.text.begin(), c.text.end()) << " language " << language);
            EXPECT_EQ(Fix(c.text, language, c.playerSex), c.fixed);
            std::u16string line = u"Invalid text fixup " + c.tag + u" hash ";
            for (char ch : std::to_string(c.hash) + " language " + std::to_string(language) + " position 0")
                line += (char16_t)ch;
            EXPECT_EQ(LogLines(), (std::vector<std::u16string>{line, u"in text string \"" + c.text + u"\""}));
        }
    }
    // Both quotes and the ']' make a quoted tag, even with nothing between the quotes.
    EXPECT_EQ(Fix(u"3[plur] man[\"\"]"), u"3 ");
    EXPECT_EQ(Fix(u"Lord[f:\"\"] speaks", 0, 1), u" speaks");
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(TextFixupTest, SpansFollowTheCharacters) {
    struct Span {
        std::u16string chars;
        uint32_t type;
    };
    const std::u16string text = u"Ab1 [the][s]<c=[x]>\\[\u00C0\u00BF\x03z";
    m_fixup.SplitText(text.c_str(), 0);
    std::vector<Span> expected = {
        {u"Ab1", SPAN_TYPE_WORD},   {u" ", SPAN_TYPE_OTHER},    {u"[the]", SPAN_TYPE_FIXUP},
        {u"[s]", SPAN_TYPE_OTHER},  // a tag keeps the position of the space: detached, no row
        {u"<c=", SPAN_TYPE_MARKUP}, {u"[x]", SPAN_TYPE_OTHER},  {u">", SPAN_TYPE_MARKUP},
        {u"\\", SPAN_TYPE_OTHER},   {u"[", SPAN_TYPE_OTHER},    {u"\u00C0", SPAN_TYPE_WORD},
        {u"\u00BF\x03", SPAN_TYPE_OTHER}, {u"z", SPAN_TYPE_WORD},
    };
    ASSERT_EQ(m_fixup.m_spanArray.Count(), expected.size());
    for (unsigned i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const TextSpan& span = m_fixup.m_spanArray[i];
        EXPECT_EQ(std::u16string(span.first, span.last + 1), expected[i].chars);
        EXPECT_EQ(span.spanType, expected[i].type);
    }
    m_fixup.m_spanArray.SetCount(0);
    EXPECT_EQ(LogLines().size(), 4u);
}

TEST_F(TextFixupTest, ScansReadTheNounPhraseOfAnArticle) {
    struct Case {
        std::u16string text;  // French: the article "[un]" comes first
        bool pluralAhead;
        uint32_t gender;
        uint32_t agreement;
        bool proper;
        bool noArticle;
    };
    const Case cases[] = {
        {u"[un] lame", false, TEXT_GENDER_NEUTER, FIXUP_MARKER_N, false, false},
        {u"[un] [f]lame", false, TEXT_GENDER_FEMININE, FIXUP_MARKER_F, false, false},
        {u"[un] [pm]swords", true, TEXT_GENDER_MASCULINE, FIXUP_MARKER_PM, false, false},
        {u"[un] 3[plur] [m]swords", true, TEXT_GENDER_MASCULINE, FIXUP_MARKER_PM, false, false},
        {u"[un] [m]sword 3[plur]", false, TEXT_GENDER_MASCULINE, FIXUP_MARKER_M, false, false},
        {u"[un] [f]x [b] [p]", false, TEXT_GENDER_FEMININE, FIXUP_MARKER_F, false, false},
        {u"[un] [p] [f]x [sing]", true, TEXT_GENDER_FEMININE, FIXUP_MARKER_F, false, false},
        {u"[un] [n] [f]x", false, TEXT_GENDER_NEUTER, FIXUP_MARKER_N, false, false},
        {u"[un] [m]x [un] [pf]y", false, TEXT_GENDER_MASCULINE, FIXUP_MARKER_M, false, false},
        {u"[un] [sing] [p]", false, TEXT_GENDER_NEUTER, FIXUP_MARKER_PN, false, false},
        {u"[un] [proper]Rome", false, TEXT_GENDER_NEUTER, FIXUP_MARKER_N, true, false},
        {u"[un] [b][proper]Rome", false, TEXT_GENDER_NEUTER, FIXUP_MARKER_N, false, false},
        {u"[un] [u]eau", false, TEXT_GENDER_NEUTER, FIXUP_MARKER_N, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        m_fixup.SplitText(c.text.c_str(), 2);
        EXPECT_EQ(m_fixup.IsPluralAhead(0), c.pluralAhead);
        EXPECT_EQ(m_fixup.GetGender(0), c.gender);
        EXPECT_EQ(m_fixup.GetAgreement(0), c.agreement);
        EXPECT_EQ(m_fixup.IsProperAhead(0), c.proper);
        EXPECT_EQ(m_fixup.IsNoArticleAhead(0), c.noArticle);
        m_fixup.m_spanArray.SetCount(0);
    }
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(TextFixupTest, WordScansPassOverTags) {
    // Korean particles: the word before them, and the next word.
    const std::u16string text = u"\uBC25[b][\uC774\uAC00] [b]x";
    m_fixup.SplitText(text.c_str(), 1);
    ASSERT_EQ(m_fixup.m_spanArray.Count(), 6u);
    EXPECT_EQ(m_fixup.GetPrevWordLastChar(2), 0xBC25);
    const TextSpan* next = m_fixup.FindNextWord(2);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(*next->first, u'x');
    m_fixup.m_spanArray.SetCount(0);

    m_fixup.SplitText(u"[\uC774\uAC00]", 1);
    EXPECT_EQ(m_fixup.GetPrevWordLastChar(0), 0);
    EXPECT_EQ(m_fixup.FindNextWord(0), nullptr);
    m_fixup.EatSpace(0);  // nothing after it
    m_fixup.m_spanArray.SetCount(0);
}

TEST_F(TextFixupTest, TheSpanArrayKeepsItsStorage) {
    Fix(u"[an] apple and 12[sep]345[plur] swords[s] in [the] <b>hall</b>");
    unsigned capacity = m_fixup.m_spanArray.Capacity();
    EXPECT_GE(capacity, 16u);
    Fix(u"[an] apple");
    EXPECT_EQ(m_fixup.m_spanArray.Capacity(), capacity);
}

TEST_F(TextFixupTest, OutputIsAppended) {
    TArray<char16_t> out;
    out.Add(u'>');
    m_fixup.Process(&out, u"x", 0, 0);
    EXPECT_EQ(std::u16string(out.Ptr(), out.Count()), std::u16string(u">x\0", 3));
}

TEST_F(TextFixupTest, MisuseIsAProgramError) {
    TArray<char16_t> out;
    EXPECT_ASSERT(m_fixup.Process(&out, u"a\x05", 0, 0), "ch >= STRING_CHAR_FIRST");
    m_fixup.SplitText(u"ab [the] [s]", 0);
    EXPECT_ASSERT(m_fixup.Process(&out, u"x", 0, 0), "!m_spanArray.Count()");
    EXPECT_ASSERT(m_fixup.IsPluralBehind(2), "currSpan->fixupData->type == FIXUP_TYPE_PLURAL");
    EXPECT_ASSERT(m_fixup.IsPluralAhead(0), "currSpan->spanType == SPAN_TYPE_FIXUP");
    EXPECT_ASSERT(m_fixup.GetGender(0), "currSpan->spanType == SPAN_TYPE_FIXUP");
    EXPECT_ASSERT(m_fixup.EatSpace(9), "spanIndex < m_spanArray.Count()");
    m_fixup.m_spanArray.SetCount(0);
    LogLines();
}
