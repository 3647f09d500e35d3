#include "Base/Os/Linux/Ime/Ime.h"

#include "Base/Rtl/Mem.h"
#include "Tests/Support/TestSupport.h"

#include <string>

static std::u16string PayloadText(const ImeCompositionPayload* payload) {
    return std::u16string((const char16_t*)(payload + 1), payload->textBytes / 2);
}

TEST(Ime, CompositionIsSplicedIntoTheEditText) {
    ImeSetText(u"hello world", 11);
    ImeSetSelection(5, 5, 5);
    // SDL's cursor counts characters: 😀 is one character and two units.
    ImeCompositionPayload* p = ImeComposition("\xE3\x81\x8B\xF0\x9F\x98\x80x", 2);  // か😀x
    EXPECT_EQ(PayloadText(p), u"hello\u304B\U0001F600x world");
    EXPECT_EQ(p->start, 5u);
    EXPECT_EQ(p->end, 9u);
    EXPECT_EQ(p->cursor, 8u);
    EXPECT_EQ(p->composing, 1u);
    EXPECT_EQ(p->runCount, 0u);
    EXPECT_EQ(p->runBytes, 0u);
    MemFree(p);

    // A new composition replaces the old one; an empty one ends it.
    p = ImeComposition("ab", 9);
    EXPECT_EQ(PayloadText(p), u"helloab world");
    EXPECT_EQ(p->cursor, 7u);  // clipped to the composition's end
    MemFree(p);
    p = ImeComposition("", 0);
    EXPECT_EQ(PayloadText(p), u"hello world");
    EXPECT_EQ(p->composing, 0u);
    MemFree(p);
    ImeShutdown();
}

TEST(Ime, CancelTakesTheCompositionOut) {
    ImeSetText(u"abc", 3);
    ImeSetSelection(1, 1, 1);
    MemFree(ImeComposition("XY", 2));
    ImeCancelComposition();
    ImeCompositionPayload* p = ImeComposition("", 0);
    EXPECT_EQ(PayloadText(p), u"abc");
    MemFree(p);
    ImeShutdown();
}

TEST(Ime, TheCopyIsBounded) {
    std::u16string longText(IME_TEXT_UNITS + 100, u'x');
    ImeSetText(longText.data(), (unsigned)longText.size());
    ImeSetSelection(-5, 99999, 3);  // out of range: clipped, and the end never before the start
    ImeCompositionPayload* p = ImeComposition("more", 4);
    EXPECT_EQ(p->textBytes, IME_TEXT_UNITS * 2u);
    EXPECT_LE(p->end, IME_TEXT_UNITS);
    EXPECT_LE(p->start, p->end);
    MemFree(p);
    ImeSetText(nullptr, 7);
    p = ImeComposition("", 0);
    EXPECT_EQ(p->textBytes, 0u);
    MemFree(p);
    ImeShutdown();
}

TEST(Ime, PayloadMessagesCarryTheirRecordKind) {
    OsInputMsg got = {};
    int block = 0;
    OsWindowMsg msg = {0, IME_WM_PAYLOAD, OS_MSG_IME_READING, 0, &block};
    ASSERT_TRUE(ImeTranslateMessage(&msg, &got));
    EXPECT_EQ(got.kind, OS_MSG_IME_READING);
    EXPECT_EQ(got.data, &block);
    OsWindowMsg other = {0, OS_WM_CHAR, 'a', 0, nullptr};
    EXPECT_FALSE(ImeTranslateMessage(&other, &got));
    EXPECT_FALSE(ImeFilterMessage(&other));
}
