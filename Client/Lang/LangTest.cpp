#include "Client/Lang/Lang.h"

#include "Tests/Support/TestSupport.h"

#include <stdlib.h>
#include <vector>

namespace {

// The system language is the locale's; the order is rebuilt for it.
void SetLocale(const char* name) {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", name, 1);
    LangInitDisplayOrder();
}

std::vector<uint32_t> DisplayOrder() {
    std::vector<uint32_t> order;
    for (unsigned i = 0; i < LangCount(); ++i)
        order.push_back(LangEnumLookup(i));
    return order;
}

}  // namespace

TEST(Lang, TheSystemLanguageIsListedFirst) {
    struct Case {
        const char* locale;
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        {"en_US.UTF-8", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17}},
        {"pl_PL.UTF-8", {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 17}},
        {"zh_TW.UTF-8", {6, 0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 17}},
        {"zh_SG.UTF-8", {7, 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 17}},
        {"zh.UTF-8", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17}},
        {"th_TH.UTF-8", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17}},
    };
    for (const Case& c : cases) {
        SetLocale(c.locale);
        EXPECT_EQ(DisplayOrder(), c.order) << c.locale;
    }
    EXPECT_ASSERT(LangEnumLookup(12), "index < arrsize(s_langEnumLUT)");
    SetLocale("C");
}

TEST(Lang, AudioLanguages) {
    for (uint32_t language = 0; language < 20; ++language)
        EXPECT_EQ(LangIsSupported(language), language <= 5 || language == 7) << language;
    SetLocale("de_DE.UTF-8");
    EXPECT_EQ(LangResolveAudio(8), 3u);
    EXPECT_EQ(LangResolveAudio(2), 2u);
    SetLocale("ja_JP.UTF-8");
    EXPECT_EQ(LangResolveAudio(8), 0u);
    EXPECT_EQ(LangResolveAudio(100), 0u);
    SetLocale("C");
}

TEST(Lang, NameIds) {
    EXPECT_EQ(LangGetNameId(0), 2563u);
    EXPECT_EQ(LangGetNativeNameId(0), 57796u);
    EXPECT_EQ(LangGetNameId(8), 57795u);
    EXPECT_EQ(LangGetNameId(9), 44179u);
    EXPECT_EQ(LangGetNativeNameId(10), 58782u);
    EXPECT_EQ(LangGetNameId(17), 2572u);
    EXPECT_EQ(LangGetNativeNameId(17), 57806u);
    EXPECT_EQ(LangGetNameId(11), 100298u);
    EXPECT_EQ(LangGetNativeNameId(18), 100298u);
}
