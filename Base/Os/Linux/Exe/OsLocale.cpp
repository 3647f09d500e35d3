#include "Base/Os/Linux/Exe/OsLocale.h"

#include "Base/Rtl/Str.h"

#include <initializer_list>
#include <stdlib.h>

struct LocaleName {
    char language[8];
    char region[8];
    char codeset[24];  // upper case, without "-" and "_"
    char modifier[16];
};

static const char* LocaleVariable(const char* category) {
    for (const char* name : {"LC_ALL", category, "LANG"}) {
        const char* value = getenv(name);
        if (value && value[0])
            return value;
    }
    return "C";
}

static char Upper(char ch) {
    return ch >= 'a' && ch <= 'z' ? (char)(ch - 'a' + 'A') : ch;
}

static char Lower(char ch) {
    return ch >= 'A' && ch <= 'Z' ? (char)(ch - 'A' + 'a') : ch;
}

// Copies up to one of the stop characters; parts too long for their field come out empty.
static const char* ReadPart(const char* p, const char* stops, char* dest, unsigned size, char (*fold)(char),
                            bool dropDashes = false) {
    unsigned n = 0;
    bool fits = true;
    for (; *p && !StrChrA(stops, *p); ++p) {
        if (dropDashes && (*p == '-' || *p == '_'))
            continue;
        if (n + 1 < size)
            dest[n++] = fold(*p);
        else
            fits = false;
    }
    dest[fits ? n : 0] = 0;
    return p;
}

static void ParseLocale(const char* category, LocaleName* name) {
    const char* p = LocaleVariable(category);
    name->region[0] = name->codeset[0] = name->modifier[0] = 0;
    p = ReadPart(p, "_.@", name->language, sizeof(name->language), Lower);
    if (*p == '_')
        p = ReadPart(p + 1, ".@", name->region, sizeof(name->region), Upper);
    if (*p == '.')
        p = ReadPart(p + 1, "@", name->codeset, sizeof(name->codeset), Upper, true);
    if (*p == '@')
        ReadPart(p + 1, "", name->modifier, sizeof(name->modifier), Lower);
}

static bool IsOneOf(const char* text, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (!StrCmpA(text, name))
            return true;
    return false;
}

static bool IsTraditionalChinese(const LocaleName& name) {
    return IsOneOf(name.region, {"TW", "HK", "MO"}) || !StrCmpA(name.modifier, "hant");
}

int OsGetUserLanguage() {
    LocaleName name;
    ParseLocale("LC_MESSAGES", &name);
    const char* lang = name.language;
    if (!StrCmpA(lang, "ko"))
        return 1;
    if (!StrCmpA(lang, "fr"))
        return 2;
    if (!StrCmpA(lang, "de"))
        return 3;
    if (!StrCmpA(lang, "it"))
        return 4;
    if (IsOneOf(lang, {"es", "ca", "eu", "gl"}))
        return 5;
    // By region, as the sublanguage picks it: a Chinese locale of no known region is none.
    if (!StrCmpA(lang, "zh")) {
        if (IsOneOf(name.region, {"TW", "HK", "MO"}))
            return 6;
        return IsOneOf(name.region, {"CN", "SG"}) ? 7 : 0;
    }
    if (!StrCmpA(lang, "ja"))
        return 8;
    if (!StrCmpA(lang, "pl"))
        return 9;
    if (!StrCmpA(lang, "ru"))
        return 10;
    return 0;
}

int OsGetAnsiCodePageKind() {
    LocaleName name;
    ParseLocale("LC_CTYPE", &name);
    const char* set = name.codeset;
    if (IsOneOf(set, {"CP1252", "WINDOWS1252"}))
        return 1;
    if (IsOneOf(set, {"CP949", "EUCKR", "UHC"}))
        return 2;
    if (IsOneOf(set, {"CP950", "BIG5", "BIG5HKSCS"}))
        return 3;
    if (IsOneOf(set, {"CP936", "GBK", "GB2312", "EUCCN", "GB18030"}))
        return 4;
    if (IsOneOf(set, {"CP932", "SHIFTJIS", "SJIS", "EUCJP"}))
        return 5;
    if (IsOneOf(set, {"CP1250", "WINDOWS1250", "ISO88592"}))
        return 6;
    if (IsOneOf(set, {"CP1251", "WINDOWS1251", "KOI8R", "KOI8U", "ISO88595"}))
        return 7;

    const char* lang = name.language;
    if (IsOneOf(lang, {"c", "posix", "en", "fr", "de", "it", "es", "ca", "eu", "gl", "pt", "nl", "da", "sv", "no",
                       "nb", "nn", "fi", "is", "ga", "af", "id", "ms", "sw"}))
        return 1;
    if (!StrCmpA(lang, "ko"))
        return 2;
    if (!StrCmpA(lang, "zh"))
        return IsTraditionalChinese(name) ? 3 : 4;
    if (!StrCmpA(lang, "ja"))
        return 5;
    if (IsOneOf(lang, {"pl", "cs", "sk", "hu", "hr", "sl", "ro", "sq", "bs"}))
        return 6;
    if (IsOneOf(lang, {"ru", "uk", "be", "bg", "sr", "mk"}))
        return 7;
    return 0;
}

int OsGetCountryKind() {
    LocaleName name;
    ParseLocale("LC_CTYPE", &name);
    if (IsOneOf(name.region, {"US", "CA"}))
        return 0;
    if (!StrCmpA(name.region, "KR"))
        return 1;
    return -1;
}
