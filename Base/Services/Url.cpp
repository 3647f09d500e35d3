#include "Base/Services/Url.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsShell.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"

#define URL_SITE "https://www.tarnwold.com"
#define URL_ACCOUNT "https://account.tarnwold.com"
#define URL_WIKI "https://wiki.tarnwold.com"
#define URL_HELP "https://help.tarnwold.com"
#define URL_SUPPORT "https://support.mossgate.com"

enum : unsigned {
    URL_KIND_SITE = 0,
    URL_KIND_ACCOUNT = 1,
    URL_KIND_NEWS = 2,
    URL_KIND_FIXED = 3,
    URL_KIND_HELP = 4,
    URL_KIND_WIKI = 5,
    URL_KIND_SUPPORT = 6,
    URL_KIND_NEWS_ANY_PAGE = 7,
    URL_KIND_NONE = 0xFF,
};

struct UrlRow {
    unsigned kind;
    const char* argument;
};

#define URL_ACCOUNT_ROOT {URL_KIND_FIXED, URL_ACCOUNT}

static const UrlRow s_urls[URL_IDS] = {
    {URL_KIND_NONE, ""},
    {URL_KIND_HELP, ""},                     // 1
    {URL_KIND_HELP, ""},                     // 2
    {URL_KIND_WIKI, "List_of_fansites"},     // 3
    {URL_KIND_SITE, ""},                     // 4
    {URL_KIND_WIKI, "Category:Guides"},      // 5
    {URL_KIND_HELP, ""},                     // 6
    {URL_KIND_HELP, ""},                     // 7
    {URL_KIND_HELP, ""},                     // 8
    {URL_KIND_HELP, ""},                     // 9
    URL_ACCOUNT_ROOT,                        // 10
    {URL_KIND_ACCOUNT, "password-reset"},    // 11
    URL_ACCOUNT_ROOT,                        // 12
    {URL_KIND_HELP, ""},                     // 13
    {URL_KIND_HELP, ""},                     // 14
    {URL_KIND_FIXED, URL_HELP "/hc/en-us/articles/100000000001"},  // 15
    {URL_KIND_HELP, ""},                     // 16
    {URL_KIND_FIXED, URL_HELP "/hc"},        // 17
    {URL_KIND_SUPPORT, ""},                  // 18
    {URL_KIND_WIKI, "Game_updates"},         // 19
    {URL_KIND_WIKI, ""},                     // 20
    {URL_KIND_NEWS, "2"},                    // 21
    {URL_KIND_NEWS, "4"},                    // 22
    {URL_KIND_NEWS, "5"},                    // 23
    {URL_KIND_NEWS, "1"},                    // 24
    {URL_KIND_NEWS, "3"},                    // 25
    URL_ACCOUNT_ROOT,                        // 26
    URL_ACCOUNT_ROOT,                        // 27
    URL_ACCOUNT_ROOT,                        // 28
    URL_ACCOUNT_ROOT,                        // 29
    URL_ACCOUNT_ROOT,                        // 30
    URL_ACCOUNT_ROOT,                        // 31
    URL_ACCOUNT_ROOT,                        // 32
    URL_ACCOUNT_ROOT,                        // 33
    URL_ACCOUNT_ROOT,                        // 34
    URL_ACCOUNT_ROOT,                        // 35
    URL_ACCOUNT_ROOT,                        // 36
    URL_ACCOUNT_ROOT,                        // 37
    {URL_KIND_FIXED, "https://emberfall.mossgate.com"},              // 38
    {URL_KIND_HELP, "articles/100000000045-Error-Code-45"},          // 39
    {URL_KIND_NEWS_ANY_PAGE, "11"},          // 40
    {URL_KIND_NEWS_ANY_PAGE, "12"},          // 41
    {URL_KIND_NEWS_ANY_PAGE, "13"},          // 42
    {URL_KIND_NEWS_ANY_PAGE, "14"},          // 43
    {URL_KIND_NEWS_ANY_PAGE, "15"},          // 44
    {URL_KIND_NEWS_ANY_PAGE, "16"},          // 45
    {URL_KIND_NEWS_ANY_PAGE, "17"},          // 46
    {URL_KIND_NEWS_ANY_PAGE, "18"},          // 47
    {URL_KIND_FIXED, "https://store.tarnwold.com"},                  // 48
    {URL_KIND_NEWS_ANY_PAGE, "20"},          // 49
    {URL_KIND_NEWS_ANY_PAGE, "21"},          // 50
    {URL_KIND_NEWS_ANY_PAGE, "23"},          // 51
};

enum : int {
    URL_LANGUAGE_FRENCH = 2,
    URL_LANGUAGE_GERMAN = 3,
    URL_LANGUAGE_ITALIAN = 4,
    URL_LANGUAGE_SPANISH = 5,
    URL_LANGUAGE_JAPANESE = 8,
};

static const char* const s_languageAbbrev[URL_LANGUAGE_COUNT] = {
    "en", "en", "fr", "de", "en", "es", "en", "en", "en", "en", "en",
};

static int s_language = LANGUAGE_INVALID;

// The page of the search: "?search=" and up to 255 characters in all.
static constexpr unsigned URL_SEARCH_PAGE_CHARS = 256;
static constexpr unsigned URL_OPEN_CHARS = 256;

void UrlSetLanguage(int language) {
    s_language = language >= 0 && language < URL_LANGUAGE_COUNT ? language : 0;
}

static const char* SupportPage(int language) {
    switch (language) {
        case URL_LANGUAGE_FRENCH:
            return URL_SUPPORT "/fr/tarnwold";
        case URL_LANGUAGE_GERMAN:
            return URL_SUPPORT "/de/tarnwold";
        case URL_LANGUAGE_ITALIAN:
            return URL_SUPPORT "/it/tarnwold";
        case URL_LANGUAGE_SPANISH:
            return URL_SUPPORT "/es/tarnwold";
        case URL_LANGUAGE_JAPANESE:
            return URL_SUPPORT "/ja/tarnwold/password";
        default:
            return URL_SUPPORT "/en/tarnwold";
    }
}

void UrlBuild(unsigned urlId, const char* pageName, unsigned chars, char* buffer) {
    ASSERT(urlId != URL_ID_NONE);
    ASSERT(urlId < URL_IDS);
    ASSERT(s_language != LANGUAGE_INVALID);
    ASSERT(pageName);
    ASSERT(buffer);
    ASSERT(chars);
    const UrlRow& row = s_urls[urlId];
    const char* abbrev = s_languageAbbrev[s_language];
    switch (row.kind) {
        case URL_KIND_SITE:
            if (row.argument[0])
                StrPrintfA(buffer, chars, "%s/%s/%s", URL_SITE, row.argument, abbrev);
            else
                StrPrintfA(buffer, chars, "%s/%s", URL_SITE, abbrev);
            break;
        case URL_KIND_ACCOUNT:
            StrPrintfA(buffer, chars, "%s/%s", URL_ACCOUNT, row.argument);
            break;
        case URL_KIND_NEWS:
            ASSERT(!pageName[0]);
            [[fallthrough]];
        case URL_KIND_NEWS_ANY_PAGE:
            StrPrintfA(buffer, chars, "%s/news/default.php?id=%s&lang=%s", URL_SITE, row.argument, abbrev);
            break;
        case URL_KIND_FIXED:
            ASSERT(!pageName[0]);
            StrCopyA(buffer, row.argument, chars);
            break;
        case URL_KIND_HELP:
            ASSERT(!pageName[0]);
            StrPrintfA(buffer, chars, "%s/hc/%s/%s", URL_HELP, s_language ? abbrev : "en-us", row.argument);
            break;
        case URL_KIND_WIKI: {
            const char* page = pageName[0] ? pageName : row.argument[0] ? row.argument : "Main_Page";
            StrPrintfA(buffer, chars, "%s/wiki/%s", URL_WIKI, page);
            break;
        }
        case URL_KIND_SUPPORT:
            StrCopyA(buffer, SupportPage(s_language), chars);
            break;
        default:
            ASSERT_SWITCH(row.kind);
    }
}

void UrlGet(unsigned urlId, unsigned chars, char* buffer) {
    UrlBuild(urlId, "", chars, buffer);
}

void UrlBuildSearch(const char16_t* text, unsigned chars, char* buffer) {
    ASSERT(text);
    ASSERT(text[0]);
    unsigned bytes = StrUtf8Bytes(text, STR_NO_LIMIT);
    char* utf8 = (char*)MEM_ALLOC(bytes, 0);
    StrUtf16ToUtf8(utf8, bytes, text);
    char page[URL_SEARCH_PAGE_CHARS];
    static const char prefix[] = "?search=";
    StrCopyA(page, prefix, sizeof(page));
    UrlEncode(page + sizeof(prefix) - 1, utf8, sizeof(page) - (sizeof(prefix) - 1));
    MemFree(utf8);
    UrlBuild(URL_ID_WIKI, page, chars, buffer);
}

static bool UrlKeeps(unsigned char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_';
}

char* UrlEncode(char* buffer, const char* text, unsigned bufferSize) {
    ASSERT(buffer);
    ASSERT(text);
    ASSERT(bufferSize);
    char* out = buffer;
    char* last = buffer + bufferSize - 1;  // the terminator's place
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        if (UrlKeeps(*p) || *p == ' ') {
            if (out == last)
                break;
            *out++ = *p == ' ' ? '+' : (char)*p;
        } else {
            if (last - out < 3)
                break;
            *out++ = '%';
            *out++ = StrHexDigit(*p >> 4);
            *out++ = StrHexDigit(*p);
        }
    }
    *out = 0;
    return out;
}

unsigned UrlEncodeSize(const char* text) {
    ASSERT(text);
    return StrLenA(text) * 3 + 1;
}

void UrlOpenStringA(const char* url) {
    ASSERT(url);
    ASSERT(url[0]);
    OsShellOpen(url);
}

void UrlOpenString(const char16_t* url) {
    ASSERT(url);
    ASSERT(url[0]);
    unsigned bytes = StrUtf8Bytes(url, STR_NO_LIMIT);
    char* utf8 = (char*)MEM_ALLOC(bytes, 0);
    StrUtf16ToUtf8(utf8, bytes, url);
    OsShellOpen(utf8);
    MemFree(utf8);
}

void UrlOpen(unsigned urlId) {
    char url[URL_OPEN_CHARS];
    UrlGet(urlId, sizeof(url), url);
    UrlOpenStringA(url);
}
