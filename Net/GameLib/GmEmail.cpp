#include "Net/GameLib/GmEmail.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Services/StrChar.h"

bool ValidateEmailChar(char16_t character, unsigned flags) {
    char16_t c = character;
    if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
        return true;
    if (c == u'+' || c == u'-' || c == u'.' || c == u'@' || c == u'_')
        return true;
    return (flags & GM_EMAIL_FLAG_EXTRA_CHARS) && (c == u';' || c == u'\\');
}

unsigned GmEmailCheckCopy(char16_t* dst, const char16_t* src, unsigned maxDstChars, unsigned flags) {
    ASSERT(maxDstChars);
    // The pattern's literals in order; each needs something since the one before.
    const char16_t pattern[] = {u'@', u'.'};
    unsigned literals = flags & GM_EMAIL_FLAG_NO_DOT ? 1 : 2;
    unsigned matched = 0;
    unsigned sinceLiteral = 0;
    bool seenAt = false;
    char16_t prev = 0;
    unsigned result = GM_EMAIL_OK;

    unsigned n = 0;
    for (; src[n]; ++n) {
        if (n + 1 == maxDstChars) {
            dst[n] = 0;
            return GM_EMAIL_TOO_LONG;
        }
        char16_t c = StrCharToLowerAscii(src[n]);
        char16_t as = (flags & GM_EMAIL_FLAG_EXTRA_CHARS) && c == u'\\' ? u'@' : c;
        bool bad = !ValidateEmailChar(c, flags);
        if (as == u'+' && seenAt)
            bad = true;
        if (as == u'@' && seenAt)
            bad = true;
        if ((as == u'.' || as == u'@') && (prev == u'.' || prev == u'@'))
            bad = true;
        if (bad) {
            dst[n] = u'#';
            prev = u'#';
            ++sinceLiteral;
            if (!result)
                result = GM_EMAIL_BAD_CHAR;
            continue;
        }
        dst[n] = c;
        prev = as;
        if (as == u'@')
            seenAt = true;
        if (matched < literals && as == pattern[matched]) {
            if (!sinceLiteral && !result)
                result = GM_EMAIL_MALFORMED;
            ++matched;
            sinceLiteral = 0;
        } else {
            ++sinceLiteral;
        }
    }
    dst[n] = 0;
    if (n && !(src[n - 1] >= u'0' && src[n - 1] <= u'9') && !StrIsNameLetter(src[n - 1]) && dst[n - 1] != u'#') {
        dst[n - 1] = u'#';
        if (!result)
            result = GM_EMAIL_BAD_CHAR;
    }
    if (!result && matched < literals)
        result = GM_EMAIL_MALFORMED;
    return result;
}
