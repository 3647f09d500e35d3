#include "Base/Os/Linux/Exe/OsLocale.h"

#include "Tests/Support/TestSupport.h"

#include <stdlib.h>

struct LocaleCase {
    const char* lang;
    int language;
    int codePage;
    int country;
};

TEST(OsLocale, LanguageCodePageAndCountryFollowTheLocale) {
    const LocaleCase cases[] = {
        {"de_CH.UTF-8", 3, 1, -1},      {"pt_BR.UTF-8", 0, 1, -1},     {"en_US.UTF-8", 0, 1, 0},
        {"fr_CA.UTF-8", 2, 1, 0},       {"ko_KR.EUC-KR", 1, 2, 1},     {"ko_KR.UTF-8", 1, 2, 1},
        {"zh_TW.UTF-8", 6, 3, -1},      {"zh_HK.big5hkscs", 6, 3, -1}, {"zh_CN.GB18030", 7, 4, -1},
        {"zh_SG.UTF-8", 7, 4, -1},      {"ja_JP.UTF-8", 8, 5, -1},     {"pl_PL.UTF-8", 9, 6, -1},
        {"ru_RU.KOI8-R", 10, 7, -1},    {"ca_ES@valencia", 5, 1, -1},  {"eu_ES", 5, 1, -1},
        {"gl_ES.UTF-8", 5, 1, -1},      {"it_IT", 4, 1, -1},           {"C", 0, 1, -1},
        {"th_TH.UTF-8", 0, 0, -1},      {"es_ES.CP1252", 5, 1, -1},    {"", 0, 1, -1},
        {"zh_MO.UTF-8", 6, 3, -1},      {"zh.UTF-8", 0, 4, -1},        {"zh_US.UTF-8", 0, 4, 0},
    };
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LC_CTYPE");
    for (const LocaleCase& c : cases) {
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(OsGetUserLanguage(), c.language) << c.lang;
        EXPECT_EQ(OsGetAnsiCodePageKind(), c.codePage) << c.lang;
        EXPECT_EQ(OsGetCountryKind(), c.country) << c.lang;
    }
}

TEST(OsLocale, LcAllComesFirstThenTheCategory) {
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
    setenv("LC_CTYPE", "ko_KR.UTF-8", 1);
    unsetenv("LC_ALL");
    EXPECT_EQ(OsGetUserLanguage(), 8);
    EXPECT_EQ(OsGetAnsiCodePageKind(), 2);
    EXPECT_EQ(OsGetCountryKind(), 1);
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    EXPECT_EQ(OsGetUserLanguage(), 10);
    EXPECT_EQ(OsGetAnsiCodePageKind(), 7);
    unsetenv("LC_ALL");
}
