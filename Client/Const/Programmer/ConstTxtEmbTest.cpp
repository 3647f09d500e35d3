#include "Client/Const/Programmer/ConstTxtEmb.h"

#include "Tests/Support/TestSupport.h"

#include <stdlib.h>
#include <string>

TEST(ConstTxtEmb, TheVariantFollowsTheCodePageAndTheLanguage) {
    struct Case {
        int codePageKind;
        int language;
        unsigned variant;
    };
    const Case cases[] = {
        {2, 1, 1}, {1, 2, 2}, {1, 3, 3}, {1, 4, 4}, {1, 5, 5}, {3, 6, 6}, {4, 7, 7}, {5, 8, 8},
        {6, 9, 9}, {7, 10, 10},
        // A language whose code page is not the system's gets English.
        {7, 3, 0}, {1, 1, 0}, {1, 6, 0}, {2, 3, 0}, {1, 0, 0}, {0, 3, 0}, {5, 7, 0}, {6, 10, 0},
        {-1, 3, 0}, {8, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConstTxtEmbChooseVariant(c.codePageKind, c.language), c.variant)
            << c.codePageKind << ", " << c.language;
}

TEST(ConstTxtEmb, EnglishTextsAreTheGivenOnes) {
    struct Case {
        unsigned id;
        const char* text;
    };
    const Case cases[] = {
        {0, "Tarnwold is currently installed at this location:"},
        {7, "Repairing data archive..."},
        {12, "Change..."},
        {16, "Downloading..."},
        {17, "Downloading %u.%uMB (%uKB/sec)"},
        {23, "%u files remaining"},
        {26, "Disable virus scanner if you experience installation issues."},
        {35, "C:\\Program Files"},
        {36, "Tarnwold Web Site"},
        {37, "Tarnwold Support Web Site"},
        {41, "Uninstall Successful"},
        {44, "A serious error has occurred that prevents the program from continuing to run; however, your help "
             "can help prevent this error from occurring in the future by reporting the error to Mossgate. Please "
             "press the send button to report this error."},
        {45, "Your assistance in tracking this error is greatly appreciated, and your email address will not be "
             "used for any purpose other than in relation to this error report."},
        {71, "&View results"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ConstTxtEmbGetVariant(c.id, 0), c.text);
    EXPECT_STREQ(ConstTxtEmbGetVariant(10, 0),
                 "Unable To Open Archive File\n\nTarnwold is unable to access its archive file %S. Please verify "
                 "that this file is accessible and writeable, and that no other program is currently using it.");
    EXPECT_STREQ(ConstTxtEmbGetVariant(40, 0),
                 "The location you've chosen to install Tarnwold is on a disk that doesn't have enough free "
                 "space.\n    Required:  %u MB\n    Available: %u MB\n\nPlease choose an alternate location or "
                 "free additional disk space to proceed with installation.");
}

// Translations were converted from their code pages to UTF-8; an untranslated text is the
// English string itself.
TEST(ConstTxtEmb, TranslationsAreUtf8AndOthersShowTheEnglishText) {
    EXPECT_STREQ(ConstTxtEmbGetVariant(16, 3), "Wird heruntergeladen...");
    EXPECT_STREQ(ConstTxtEmbGetVariant(56, 3), "M\xC3\xB6" "chten Sie fortfahren?");
    EXPECT_STREQ(ConstTxtEmbGetVariant(16, 10), "\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB0...");
    EXPECT_EQ(ConstTxtEmbGetVariant(16, 9), ConstTxtEmbGetVariant(16, 0));
    EXPECT_EQ(ConstTxtEmbGetVariant(0, 3), ConstTxtEmbGetVariant(0, 0));
    for (unsigned id = 0; id < TEXTEMBS; ++id)
        for (unsigned variant = 0; variant < CONST_TXT_EMB_VARIANTS; ++variant)
            EXPECT_NE(ConstTxtEmbGetVariant(id, variant), nullptr);
}

class ConstTxtEmbLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* value = getenv("LC_ALL");
        m_had = value != nullptr;
        if (value)
            m_saved = value;
    }
    void TearDown() override {
        if (m_had)
            setenv("LC_ALL", m_saved.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    bool m_had = false;
    std::string m_saved;
};

TEST_F(ConstTxtEmbLocaleTest, TheSystemLocaleChoosesTheVariant) {
    setenv("LC_ALL", "de_DE.CP1252", 1);
    EXPECT_STREQ(ConstTxtEmbGet(16), "Wird heruntergeladen...");
    setenv("LC_ALL", "de_DE.CP1251", 1);
    EXPECT_STREQ(ConstTxtEmbGet(16), "Downloading...");
    EXPECT_STREQ(ConstTxtEmbGet(71), "&View results");
    EXPECT_ASSERT(ConstTxtEmbGet(72), "textEmb < TEXTEMBS");
    EXPECT_ASSERT(ConstTxtEmbGetVariant(72, 0), "textEmb < TEXTEMBS");
    EXPECT_ASSERT(ConstTxtEmbGetVariant(0, 11), "variant < CONST_TXT_EMB_VARIANTS");
}
