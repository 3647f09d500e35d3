#include "Base/Services/Url.h"

#include "Tests/Support/TestSupport.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

static std::string Get(unsigned urlId, const char* page = "") {
    char url[256];
    UrlBuild(urlId, page, sizeof(url), url);
    return url;
}

TEST(Url, PagesForTheLanguage) {
    struct Case {
        int language;
        unsigned urlId;
        const char* page;
        const char* url;
    };
    const Case cases[] = {
        {3, 21, "", "https://www.tarnwold.com/news/default.php?id=2&lang=de"},
        {0, 25, "", "https://www.tarnwold.com/news/default.php?id=3&lang=en"},
        {2, 40, "ignored", "https://www.tarnwold.com/news/default.php?id=11&lang=fr"},
        {0, 51, "", "https://www.tarnwold.com/news/default.php?id=23&lang=en"},
        {0, 20, "Trade", "https://wiki.tarnwold.com/wiki/Trade"},
        {0, 20, "", "https://wiki.tarnwold.com/wiki/Main_Page"},
        {5, 3, "", "https://wiki.tarnwold.com/wiki/List_of_fansites"},
        {5, 3, "Guild:Oak", "https://wiki.tarnwold.com/wiki/Guild:Oak"},
        {5, 4, "", "https://www.tarnwold.com/es"},
        {0, 11, "", "https://account.tarnwold.com/password-reset"},
        {0, 10, "", "https://account.tarnwold.com"},
        {9, 37, "", "https://account.tarnwold.com"},
        {0, 15, "", "https://help.tarnwold.com/hc/en-us/articles/100000000001"},
        {0, 17, "", "https://help.tarnwold.com/hc"},
        {0, 1, "", "https://help.tarnwold.com/hc/en-us/"},
        {1, 1, "", "https://help.tarnwold.com/hc/en/"},
        {3, 39, "", "https://help.tarnwold.com/hc/de/articles/100000000045-Error-Code-45"},
        {0, 48, "", "https://store.tarnwold.com"},
        {2, 18, "", "https://support.mossgate.com/fr/tarnwold"},
        {8, 18, "", "https://support.mossgate.com/ja/tarnwold/password"},
        {7, 18, "", "https://support.mossgate.com/en/tarnwold"},
        // A language outside 0-10 is language 0.
        {11, 1, "", "https://help.tarnwold.com/hc/en-us/"},
        {-1, 21, "", "https://www.tarnwold.com/news/default.php?id=2&lang=en"},
    };
    for (const Case& c : cases) {
        UrlSetLanguage(c.language);
        EXPECT_EQ(Get(c.urlId, c.page), c.url) << c.urlId << " " << c.language;
    }
    char cut[12];
    UrlGet(21, sizeof(cut), cut);
    EXPECT_STREQ(cut, "https://www");
}

TEST(Url, Encoding) {
    const std::pair<const char*, const char*> cases[] = {
        {"a b/c", "a+b%2Fc"},
        {"Az09_", "Az09_"},
        {"-.~", "%2D%2E%7E"},
        {"\xC3\xBC", "%C3%BC"},
        {"", ""},
    };
    for (const auto& [text, encoded] : cases) {
        std::string buffer(UrlEncodeSize(text), '?');
        char* end = UrlEncode(buffer.data(), text, (unsigned)buffer.size());
        EXPECT_STREQ(buffer.c_str(), encoded);
        EXPECT_EQ(end, buffer.data() + strlen(encoded));
    }
    EXPECT_EQ(UrlEncodeSize("abc"), 10u);

    // Output stops before what no longer fits, never inside an escape.
    char small[5];
    EXPECT_EQ(UrlEncode(small, "ab/c", sizeof(small)), small + 2);
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(UrlEncode(small, "abcdef", sizeof(small)), small + 4);
    EXPECT_STREQ(small, "abcd");
}

TEST(Url, SearchGoesToTheWikisSearchPage) {
    UrlSetLanguage(0);
    char url[256];
    UrlBuildSearch(u"a b/c", sizeof(url), url);
    EXPECT_STREQ(url, "https://wiki.tarnwold.com/wiki/?search=a+b%2Fc");
    UrlBuildSearch(u"J\u00FCrgen", sizeof(url), url);
    EXPECT_STREQ(url, "https://wiki.tarnwold.com/wiki/?search=J%C3%BCrgen");

    // The page name is at most 255 characters, "?search=" included.
    std::u16string longText(300, u'x');
    char longUrl[512];
    UrlBuildSearch(longText.c_str(), sizeof(longUrl), longUrl);
    EXPECT_EQ(std::string(longUrl), "https://wiki.tarnwold.com/wiki/?search=" + std::string(255 - 8, 'x'));
}

TEST(Url, ProgrammingErrorsStop) {
    char url[256];
    EXPECT_ASSERT(UrlGet(21, sizeof(url), url), "s_language != LANGUAGE_INVALID");
    UrlSetLanguage(0);
    EXPECT_ASSERT(UrlGet(URL_ID_NONE, sizeof(url), url), "urlId != URL_ID_NONE");
    EXPECT_ASSERT(UrlGet(52, sizeof(url), url), "urlId < URL_IDS");
    EXPECT_ASSERT(UrlBuild(21, "page", sizeof(url), url), "!pageName[0]");
    EXPECT_ASSERT(UrlBuild(10, "page", sizeof(url), url), "!pageName[0]");
    EXPECT_ASSERT(UrlBuild(1, "page", sizeof(url), url), "!pageName[0]");
    EXPECT_ASSERT(UrlBuild(20, nullptr, sizeof(url), url), "pageName");
    EXPECT_ASSERT(UrlGet(21, 0, url), "chars");
    EXPECT_ASSERT(UrlBuildSearch(u"", sizeof(url), url), "text[0]");
    EXPECT_ASSERT(UrlOpenStringA(""), "url[0]");
    EXPECT_ASSERT(UrlOpenString(u""), "url[0]");
}

// A stand-in browser opener first on PATH that writes down its arguments.
class UrlOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = TestMakeTempFolder("UrlOpenTest");
        const char* path = getenv("PATH");
        m_path = path ? path : "";
        TestInstallOpener(m_dir, m_path);
    }
    void TearDown() override {
        setenv("PATH", m_path.c_str(), 1);
        fs::remove_all(m_dir);
    }

    std::string Seen() {
        std::string seen = TestOpenerSeen(m_dir);
        fs::remove(m_dir / "seen");
        return seen;
    }

    fs::path m_dir;
    std::string m_path;
};

TEST_F(UrlOpenTest, PagesOpenInTheBrowser) {
    UrlSetLanguage(3);
    UrlOpen(21);
    EXPECT_EQ(Seen(), "1\nhttps://www.tarnwold.com/news/default.php?id=2&lang=de\n");
    UrlOpenString(u"/tmp/Network Diag \u00FC.log");
    EXPECT_EQ(Seen(), "1\n/tmp/Network Diag \xC3\xBC.log\n");
}
