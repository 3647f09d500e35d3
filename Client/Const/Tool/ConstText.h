#pragma once
// The string files of each text language, for the text cache, and the set of string ids
// whose records the files store enciphered, for the encoder.

#include <stdint.h>

constexpr unsigned CONST_TEXT_LANGUAGES = 18;
constexpr unsigned CONST_TEXT_FILES = 99;        // per language that has texts
constexpr uint32_t CONST_TEXT_STRINGS = 100298;  // string ids the security bits cover

// The language's 99 archive paths in string-file order (file k: string ids k x 1024 to
// k x 1024 + 1023); languages 11 to 16 have none: 99 null pointers.
const char16_t* const* ConstTextGetLanguageFiles(unsigned language);
// Bit n % 32 of word n / 32 is set for an enciphered string id n below CONST_TEXT_STRINGS.
const uint32_t* ConstTextGetSecurityBits();
