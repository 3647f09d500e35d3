#pragma once
// UTF-16 and UTF-8, the program's narrow text. Characters beyond the BMP are surrogate
// pairs in UTF-16 and 4-byte sequences in UTF-8; ill-formed input (stray or missing
// continuation bytes, overlong forms, encoded surrogates, lone surrogates) reads as
// U+FFFD. Writers never split a character and terminate whenever there is room.

#include <stddef.h>

constexpr char32_t STR_REPLACEMENT_CHAR = 0xFFFD;

// Returns the bytes written without the terminator; bytes is dst's size.
unsigned StrUtf16ToUtf8(char* dst, unsigned bytes, const char16_t* src);
// Bytes of the UTF-8 form of at most count units of src, terminator included.
unsigned StrUtf8Bytes(const char16_t* src, unsigned count);
// Returns the units written without the terminator; count is dst's size in units.
unsigned StrUtf8ToUtf16(char16_t* dst, unsigned count, const char* src);
unsigned StrUtf8ToUtf16N(char16_t* dst, unsigned count, const char* src, unsigned srcBytes);

// One character at a time. Next reads at most avail units (at least 1), never past a
// terminator inside a sequence, and sets *used to the units consumed (1 for a terminator).
char32_t StrUtf8NextChar(const char* src, size_t avail, size_t* used);
char32_t StrUtf16NextChar(const char16_t* src, size_t avail, size_t* used);
// Encode writes 1-4 bytes or 1-2 units; surrogates and values above 0x10FFFF become U+FFFD.
unsigned StrUtf8EncodeChar(char32_t ch, char* out);
unsigned StrUtf16EncodeChar(char32_t ch, char16_t* out);
