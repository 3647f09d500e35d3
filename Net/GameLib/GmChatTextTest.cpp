#include "Net/GameLib/GmChatText.h"

#include "Tests/Support/TestSupport.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

struct ChatResult {
    unsigned result;
    unsigned failure;
    std::u16string text;
};

ChatResult Check(const std::u16string& src, unsigned language, bool unfiltered = false, unsigned maxDst = 64) {
    char16_t dst[64];
    ChatResult r;
    r.result = GmChatTextCheck(dst, src.c_str(), maxDst, language, unfiltered, &r.failure);
    r.text = dst;
    return r;
}

}  // namespace

TEST(GmChatText, LanguagesAndFailures) {
    struct Case {
        std::u16string src;
        unsigned language;
        bool unfiltered;
        unsigned result, failure;
        std::u16string dst;
    };
    const Case cases[] = {
        {u"hello, world!", 0, false, 0, 0, u"hello, world!"},
        {u"caf\u00e9 \u20ac5", 0, false, 0, 0, u"caf\u00e9 \u20ac5"},
        {u"hi \uac00!", 0, false, 138, 0x08, u"hi #!"},       // Hangul outside language 0
        {u"hi \uac00!", 1, false, 0, 0, u"hi \uac00!"},
        {u"a\x07z", 0, false, 138, 0x02, u"a#z"},              // control character
        {u"a\u0180z", 7, false, 138, 0x02, u"a#z"},            // in no range at all
        {u"\u6c49\u6f22", 5, false, 0, 0, u"\u6c49\u6f22"},    // simplified chat takes every ideograph
        {u"\u6c49\u6f22", 3, false, 138, 0x08, u"#\u6f22"},   // traditional: Big5 only
        {u"\u305f\u30bf", 4, false, 0, 0, u"\u305f\u30bf"},
        {u"\u305f", 0, false, 138, 0x08, u"#"},
        {u"\uac00\x07", 9, false, 138, 0x0A, u"##"},           // above 7 reads as 0
        {u"\uac00\x07", 0, true, 0, 0, u"\uac00\x07"},         // unfiltered
        {u"\u6c49\uac00\u0180", 7, false, 138, 0x02, u"\u6c49\uac00#"},
    };
    for (const Case& c : cases) {
        ChatResult r = Check(c.src, c.language, c.unfiltered);
        EXPECT_EQ(r.result, c.result) << c.language << " " << std::string(c.src.begin(), c.src.end());
        EXPECT_EQ(r.failure, c.failure) << c.language << " " << std::string(c.src.begin(), c.src.end());
        EXPECT_EQ(r.text, c.dst) << c.language;
    }
}

TEST(GmChatText, TooLongIsCut) {
    ChatResult r = Check(u"abcdef", 0, false, 4);
    EXPECT_EQ(r.result, 138u);
    EXPECT_EQ(r.failure, 0x01u);
    EXPECT_EQ(r.text, u"abc");
    r = Check(u"abc", 0, true, 4);
    EXPECT_EQ(r.result, 0u);
    r = Check(u"abcd", 0, true, 4);
    EXPECT_EQ(r.failure, 0x01u);
}

// The last-character cache is the thread's own: threads checking different texts at once
// never see another's lookup.
TEST(GmChatText, ThreadsDoNotShareTheCache) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            std::u16string text = t % 2 ? u"\uac00\uac00a" : u"aa\uac00";
            unsigned expected = t % 2 ? 0u : 138u;
            for (int i = 0; i < 20000; ++i) {
                char16_t dst[8];
                unsigned failure;
                if (GmChatTextCheck(dst, text.c_str(), 8, t % 2 ? 1 : 0, false, &failure) != expected)
                    ++wrong;
                if (t % 2 && GmChatTextCheck(dst, u"\uac00", 8, 1, false, &failure))
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
