#pragma once
// Classification of UTF-16 code units for the name and chat-text rules.

#include <stdint.h>

// The ideographs that carry language mask bytes.
constexpr char16_t STR_CJK_FIRST = 0x4E00;
constexpr char16_t STR_CJK_LAST = 0x9FA5;
constexpr unsigned STR_CJK_COUNT = STR_CJK_LAST - STR_CJK_FIRST + 1;

// Mask bits: per language, the low bit of a pair for names and chat, the high one for chat only.
enum : uint8_t {
    STR_CJK_KOR = 0x01,
    STR_CJK_JPN = 0x04,
    STR_CJK_CHT = 0x10,
    STR_CJK_CHS = 0x40,
    STR_CJK_CHS_CHAT = 0x80,
};

// A-Z, a-z and the letters of the other scripts names may use.
bool StrIsNameLetter(char16_t unit);
// Only A-Z, respectively a-z, change.
char16_t StrCharToLowerAscii(char16_t unit);
char16_t StrCharToUpperAscii(char16_t unit);
// Index 0-16 of the code-point range holding the unit, or -1.
int StrCharRangeIndex(char16_t unit);
// The mask byte of an ideograph, 0 for any other code point.
uint8_t StrCjkCharMask(char16_t unit);
