#pragma once
// Walking a block of terminated strings laid end to end, and a word copy.

#include <stddef.h>
#include <stdint.h>

// The string at the cursor, the cursor moved past its terminator; null, with the cursor
// left, when no terminator lies before the block's end.
const char* StrListNextA(const char** cursor, const char* end);
const char16_t* StrListNext(const char16_t** cursor, const char16_t* end);

// count 32-bit words; the ranges must not overlap.
void MemCopyWords(uint32_t* dst, const uint32_t* src, size_t count);
