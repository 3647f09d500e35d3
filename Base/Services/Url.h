#pragma once
// The web pages the program links to, numbered by url id, built for the user's language;
// search texts for the wiki; and opening addresses in the user's browser.

enum : unsigned {
    URL_ID_NONE = 0,
    URL_ID_WIKI = 20,  // takes a wiki page name, or a search
    URL_IDS = 52,
};

// Languages are the user-language index of the system layer, 0-10.
constexpr int LANGUAGE_INVALID = -1;
constexpr int URL_LANGUAGE_COUNT = 11;

// A language outside 0-10 stores 0. Must come before any URL is built.
void UrlSetLanguage(int language);

// Narrow text, cut to the buffer. pageName is a wiki page for the wiki's ids and must be
// empty for news pages, fixed addresses and help-centre pages.
void UrlBuild(unsigned urlId, const char* pageName, unsigned chars, char* buffer);
void UrlGet(unsigned urlId, unsigned chars, char* buffer);
// The wiki's search page for a non-empty text.
void UrlBuildSearch(const char16_t* text, unsigned chars, char* buffer);

// A-Z, a-z, 0-9 and "_" stay, a blank becomes "+", every other byte "%XX". Stops before
// what no longer fits; always terminated. Returns the end of the written text.
char* UrlEncode(char* buffer, const char* text, unsigned bufferSize);
unsigned UrlEncodeSize(const char* text);  // length x 3 + 1

void UrlOpen(unsigned urlId);
void UrlOpenStringA(const char* url);
void UrlOpenString(const char16_t* url);
