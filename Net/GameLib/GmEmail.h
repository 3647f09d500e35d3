#pragma once
// E-mail addresses as account names: lower case, a pattern of "*@*.*", a small alphabet.

#include <stdint.h>

enum : unsigned {
    GM_EMAIL_FLAG_NO_DOT = 0x02,         // the pattern is "*@*"
    GM_EMAIL_FLAG_EXTRA_CHARS = 0x04,    // ';' and '\' are allowed, and '\' stands for '@'
};

enum : unsigned {
    GM_EMAIL_OK = 0,
    GM_EMAIL_MALFORMED = 27,
    GM_EMAIL_BAD_CHAR = 28,      // the character became '#'
    GM_EMAIL_TOO_LONG = 30,
};

// Copies src folded to lower case into dst (maxDstChars units with the terminator) while
// checking it; returns one of GM_EMAIL_*.
unsigned GmEmailCheckCopy(char16_t* dst, const char16_t* src, unsigned maxDstChars, unsigned flags);
// + - . 0-9 @ _ a-z, and with GM_EMAIL_FLAG_EXTRA_CHARS ; and \.
bool ValidateEmailChar(char16_t character, unsigned flags);
