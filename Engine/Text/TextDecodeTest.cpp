#include "Engine/Text/TextDecode.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextContext.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestTextFiles.h"

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t STRINGS_PER_FILE = 16;
constexpr uint32_t OUTER_ID = 1;
constexpr uint32_t INNER_ID = 2;
constexpr uint32_t SECRET_ID = 3;
constexpr uint32_t COUNT_ID = 4;
constexpr uint32_t TAB_ID = 5;
constexpr uint32_t CONTROL_ID = 6;
constexpr uint32_t PLAIN_ID = 7;
constexpr uint32_t SECOND_FILE_ID = STRINGS_PER_FILE + 1;
constexpr uint64_t SECRET_KEY = 0x1234567890ABCDEFull;

// The nested text of each rule language: an article or particle in the outer record, the
// counted noun in the inner one.
struct LanguageCase {
    uint32_t language;
    const char16_t* outer;
    const char16_t* inner;
    uint32_t number;
    const char16_t* expected;
};

const LanguageCase LANGUAGE_CASES[] = {
    {0, u"[an] %str1%", u"%num1% orc[s]", 8, u"an 8 orcs"},
    {1, u"%str1%[\uC744\uB97C]", u"\uB3C4\uB07C", 0, u"\uB3C4\uB07C\uB97C"},
    {2, u"[un] %str1%", u"%num1% [m]arbre[s]", 2, u"des 2 arbres"},
    {3, u"[ein] %str1%", u"%num1% [f]\u00C4xte", 3, u"3 \u00C4xte"},
    {4, u"[il] %str1%", u"%num1% [m]gnomi", 2, u"i 2 gnomi"},
    {5, u"[el] %str1%", u"%num1% [f]espada[s]", 2, u"las 2 espadas"},
};

std::u16string PlainText(uint32_t language, uint32_t id) {
    return u"L" + std::u16string(1, (char16_t)(u'a' + language)) + u"#" + std::u16string(1, (char16_t)(u'A' + id));
}

std::vector<uint8_t> WriteFile(uint32_t language, unsigned index) {
    CTestTextFileWriter writer;
    for (uint32_t i = 0; i < STRINGS_PER_FILE; ++i) {
        const uint32_t id = index * STRINGS_PER_FILE + i;
        const LanguageCase* c = nullptr;
        for (const LanguageCase& lc : LANGUAGE_CASES) {
            if (lc.language == language)
                c = &lc;
        }
        if (id == OUTER_ID && c)
            writer.AddPacked(c->outer);
        else if (id == INNER_ID && c)
            writer.AddUtf16(c->inner);
        else if (id == SECRET_ID)
            writer.AddPacked(u"secret %str1%", SECRET_KEY);
        else if (id == COUNT_ID)
            writer.AddPacked(u"n=%num1%;");
        else if (id == TAB_ID)
            writer.AddUtf16(u"a\tb");
        else if (id == CONTROL_ID)
            writer.AddUtf16(u"a\x05" u"b");
        else if (id == SECOND_FILE_ID)
            writer.AddPacked(u"[the] %str1%");
        else
            writer.AddPacked(PlainText(language, id));
    }
    return writer.Bytes();
}

struct Results {
    std::vector<std::u16string> texts;
    std::function<void(Results*)> then;  // runs inside the result function
};

void OnResult(uintptr_t resultArg, const char16_t* text) {
    Results* results = (Results*)resultArg;
    results->texts.push_back(text);
    if (results->then)
        results->then(results);
}

void OnOtherResult(uintptr_t resultArg, const char16_t* text) {
    OnResult(resultArg, text);
}

uintptr_t ArgOf(Results* results) {
    return (uintptr_t)results;
}

// A reference with a key, which only coded text from the servers carries.
const char16_t* CodedWithKey(TArray<char16_t>* buffer, uint32_t stringId, uint64_t key) {
    buffer->SetCount(0);
    TextEncodeValue(buffer, stringId);
    // A key always has more than one digit: its first word carries WORD_BIT_MORE.
    std::vector<char16_t> digits;
    for (uint64_t k = key; k; k /= WORD_VALUE_RADIX)
        digits.push_back((char16_t)(WORD_VALUE_BASE + k % WORD_VALUE_RADIX));
    for (size_t i = digits.size(); i--;)
        buffer->Add(i ? (char16_t)(digits[i] | WORD_BIT_MORE) : digits[i]);
    buffer->Add(TERM_FINAL);
    return buffer->Ptr();
}

class TextDecodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        m_log = LogQueueCreate(0);
        TextSetDownloadFunc([](uint32_t) {}, STRINGS_PER_FILE);
        TextSetFileLoader(&m_loader);
        for (uint32_t language = 0; language < 6; ++language) {
            for (unsigned i = 0; i < 2; ++i)
                m_paths[language].push_back(TestArchivePath(1000 + language * 10 + i));
            for (const std::u16string& path : m_paths[language])
                m_pointers[language].push_back(path.c_str());
            TextSetLanguageFiles(language, 2, m_pointers[language].data());
        }
    }
    void TearDown() override {
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        EXPECT_EQ(m_loader.m_openNow, 0);
        LogQueueDestroy(m_log);
    }

    void AddFiles(uint32_t language, bool present = true) {
        for (unsigned i = 0; i < 2; ++i)
            m_loader.AddFile(m_paths[language][i], WriteFile(language, i)).present = present;
    }
    void SetPresent(uint32_t language) {
        for (unsigned i = 0; i < 2; ++i)
            m_loader.FindFile(m_paths[language][i])->present = true;
    }
    // Enough ticks for every waiting file to be polled again.
    void Ticks() {
        for (unsigned i = 0; i < 4; ++i)
            TextCacheTick(200);
    }
    const char16_t* Nested(uint32_t number) {
        const char16_t* inner = TextBuildCodedArgs(INNER_ID, {{TEXT_PARAM_NUM1, number}});
        return TextBuildCodedArgs(OUTER_ID, {{TEXT_PARAM_CODED1, inner}});
    }
    std::vector<std::u16string> LogLines() {
        std::vector<std::u16string> lines;
        int severity;
        while (const char16_t* line = LogQueueRead(m_log, &severity))
            lines.push_back(line);
        return lines;
    }
    unsigned FreeCount() {
        unsigned count = 0;
        const auto& list = TextContextGet()->m_decode.m_freeList;
        for (TextDecodeRequest* r = list.Head(); r; r = list.Next(r))
            ++count;
        return count;
    }

    PropContext* m_context = nullptr;
    LogQueue* m_log = nullptr;
    CTestTextFileLoader m_loader;
    std::vector<std::u16string> m_paths[6];
    std::vector<const char16_t*> m_pointers[6];
};

}  // namespace

TEST_F(TextDecodeTest, NestedTextDecodesInEveryRuleLanguageWhetherPendingOrCached) {
    for (const LanguageCase& c : LANGUAGE_CASES) {
        SCOPED_TRACE(c.language);
        AddFiles(c.language, false);
        TextSetLanguage(c.language);

        // Pending: nothing until the file can be read.
        Results pending;
        TextDecodeAsync(Nested(c.number), OnResult, ArgOf(&pending));
        Ticks();
        EXPECT_TRUE(pending.texts.empty());
        SetPresent(c.language);
        Ticks();
        ASSERT_EQ(pending.texts.size(), 1u);
        EXPECT_EQ(pending.texts[0], c.expected);

        // Cached: the result arrives before TextDecodeAsync returns.
        Results cached;
        TextDecodeAsync(Nested(c.number), OnResult, ArgOf(&cached));
        ASSERT_EQ(cached.texts.size(), 1u);
        EXPECT_EQ(cached.texts[0], c.expected);
        Ticks();
        EXPECT_EQ(cached.texts.size(), 1u) << "called once";
    }
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(TextDecodeTest, TheLanguageIsTheOneOfTheStart) {
    AddFiles(2);
    AddFiles(3);
    TextSetLanguage(2);
    Results results;
    TextDecodeAsync(Nested(2), OnResult, ArgOf(&results));
    TextSetLanguage(3);
    Ticks();
    ASSERT_EQ(results.texts.size(), 1u);
    EXPECT_EQ(results.texts[0], u"des 2 arbres");
}

TEST_F(TextDecodeTest, AnEncipheredRecordIsReadWithTheKeyOfItsReference) {
    AddFiles(0);
    TArray<char16_t> secret(TEXT_BUFFER_GROWTH_STEP);
    const char16_t* inner = TextBuildCoded(PLAIN_ID);
    const char16_t* outer = TextBuildCodedArgs(SECRET_ID, {{TEXT_PARAM_CODED1, inner}});
    // The outer reference with the key in front of the same arguments.
    CodedWithKey(&secret, SECRET_ID, SECRET_KEY);
    secret.SetCount(secret.Count() - 1);
    const char16_t* args = outer + 1;
    while (*args)
        secret.Add(*args++);
    secret.Add(TERM_FINAL);
    ASSERT_TRUE(TextValidateCoded(secret.Ptr()));

    Results results;
    TextDecodeAsync(secret.Ptr(), OnResult, ArgOf(&results));
    Ticks();
    ASSERT_EQ(results.texts.size(), 1u);
    EXPECT_EQ(results.texts[0], u"secret " + PlainText(0, PLAIN_ID));
}

TEST_F(TextDecodeTest, TwoReferencesToOneStringKeepTheirOwnArguments) {
    AddFiles(0);
    TArray<char16_t> coded(TEXT_BUFFER_GROWTH_STEP);
    TextBufferSetArgs(&coded, COUNT_ID, {{TEXT_PARAM_NUM1, 1}});
    TextBufferAppendArgs(&coded, COUNT_ID, {{TEXT_PARAM_NUM1, 1234567}});
    TextBufferAppend(&coded, SECOND_FILE_ID);
    Results results;
    TextDecodeAsync(coded.Ptr(), OnResult, ArgOf(&results));
    Ticks();
    ASSERT_EQ(results.texts.size(), 1u);
    EXPECT_EQ(results.texts[0], u"n=1;n=1,234,567;the ");
}

TEST_F(TextDecodeTest, CancelStopsDelivery) {
    AddFiles(0, false);
    Results a, b, c;
    TextDecodeAsync(Nested(8), OnResult, ArgOf(&a));
    TextDecodeAsync(Nested(8), OnResult, ArgOf(&a));
    TextDecodeAsync(Nested(8), OnResult, ArgOf(&b));
    // The same argument with another function, and an argument that differs only above the
    // low 32 bits, are other pairs.
    TextDecodeAsync(Nested(8), OnOtherResult, ArgOf(&a));
    TextDecodeCancel(OnResult, ArgOf(&c));
    TextDecodeCancel(OnResult, ArgOf(&a));
    if (sizeof(uintptr_t) == 8)
        TextDecodeCancel(OnResult, ArgOf(&b) ^ ((uintptr_t)1 << 32));
    SetPresent(0);
    Ticks();
    EXPECT_EQ(a.texts, std::vector<std::u16string>{u"an 8 orcs"}) << "only the other function's";
    EXPECT_EQ(b.texts, std::vector<std::u16string>{u"an 8 orcs"});
    EXPECT_TRUE(c.texts.empty());

    // A cancelled request is free again once its records have come.
    const unsigned freeCount = FreeCount();
    EXPECT_TRUE(TextContextGet()->m_decode.m_activeList.Head() == nullptr);
    TextDecodeAsync(Nested(8), OnResult, ArgOf(&c));
    EXPECT_EQ(c.texts.size(), 1u);
    EXPECT_EQ(FreeCount(), freeCount) << "no new request";
}

TEST_F(TextDecodeTest, AResultFunctionMayCancelItselfAndStartAnotherDecode) {
    AddFiles(0);
    Results warm;
    TextDecodeAsync(TextBuildCoded(PLAIN_ID), OnResult, ArgOf(&warm));
    Ticks();
    ASSERT_EQ(warm.texts.size(), 1u);

    Results outer, inner;
    outer.then = [&](Results* self) {
        self->then = nullptr;
        TextDecodeCancel(OnResult, ArgOf(self));
        TextDecodeAsync(TextBuildCoded(SECOND_FILE_ID - 1), OnResult, ArgOf(&inner));
        TextDecodeAsync(Nested(8), OnResult, ArgOf(&inner));
    };
    TextDecodeAsync(TextBuildCoded(PLAIN_ID), OnResult, ArgOf(&outer));
    EXPECT_EQ(outer.texts, std::vector<std::u16string>{PlainText(0, PLAIN_ID)});
    Ticks();
    EXPECT_EQ(inner.texts, (std::vector<std::u16string>{PlainText(0, SECOND_FILE_ID - 1), u"an 8 orcs"}));
    EXPECT_EQ(TextContextGet()->m_decode.m_activeList.Head(), nullptr);
}

TEST_F(TextDecodeTest, AResultFunctionMayStartDecodes) {
    AddFiles(0, false);
    Results first, second;
    first.then = [&](Results*) { TextDecodeAsync(Nested(1), OnResult, ArgOf(&second)); };
    TextDecodeAsync(Nested(2), OnResult, ArgOf(&first));
    SetPresent(0);
    Ticks();
    EXPECT_EQ(first.texts, std::vector<std::u16string>{u"a 2 orcs"});
    EXPECT_EQ(second.texts, std::vector<std::u16string>{u"a 1 orc"});
}

TEST_F(TextDecodeTest, BadTextIsDeliveredEmptyAndLoggedByIdOnly) {
    AddFiles(0);
    for (uint32_t id : {TAB_ID, CONTROL_ID}) {
        Results results;
        TextDecodeAsync(TextBuildCoded(id), OnResult, ArgOf(&results));
        Ticks();
        EXPECT_EQ(results.texts, std::vector<std::u16string>{u""}) << id;
        std::vector<std::u16string> lines = LogLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0].find(u"Invalid string: " + std::u16string(1, (char16_t)(u'0' + id))), std::u16string::npos);
        for (const std::u16string& line : lines)
            EXPECT_EQ(line.find(u"0009"), std::u16string::npos) << "the text's words stay out of the log";
    }
}

TEST_F(TextDecodeTest, DestroyingTheContextDropsPendingDecodes) {
    AddFiles(0, false);
    Results results;
    TextDecodeAsync(Nested(3), OnResult, ArgOf(&results));
    TextDecodeAsync(Nested(3), OnResult, ArgOf(&results));
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
    m_context = PropContextCreate(0);
    PropContextSet(m_context);
    EXPECT_TRUE(results.texts.empty());
}

TEST_F(TextDecodeTest, MisuseIsAProgramError) {
    const char16_t* coded = TextBuildCoded(PLAIN_ID);
    EXPECT_ASSERT(TextDecodeAsync(nullptr, OnResult, 0), "codedString");
    EXPECT_ASSERT(TextDecodeAsync(coded, nullptr, 0), "resultFunc");
    const char16_t literal[] = {CONCAT_LITERAL, u'x', TERM_INTERMEDIATE, TERM_FINAL};
    EXPECT_ASSERT(TextDecodeAsync(literal, OnResult, 0), "(codedString[0] & ~WORD_BIT_MORE) >= WORD_VALUE_BASE");
}
