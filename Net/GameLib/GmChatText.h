#pragma once
// The characters chat text may hold, per language.

#include <stdint.h>

enum : unsigned {
    CHAT_TEXT_FAIL_TOO_LONG = 0x01,
    CHAT_TEXT_FAIL_CONTROL = 0x02,   // a control character or one outside every range
    CHAT_TEXT_FAIL_LANGUAGE = 0x08,  // a character the language does not allow
};

constexpr unsigned CHAT_TEXT_LANGUAGES = 8;
constexpr unsigned CHAT_TEXT_FAILED = 138;

// Copies src into dst (maxDstChars units with the terminator), each refused character
// replaced by '#'; unfiltered allows every character. The language index (0-7; others
// read as 0) chooses the allowed ranges. Returns 0, or CHAT_TEXT_FAILED with the reasons
// in failureFlags.
unsigned GmChatTextCheck(char16_t* dst, const char16_t* src, unsigned maxDstChars, unsigned languageIndex,
                         bool unfiltered, unsigned* failureFlags);
