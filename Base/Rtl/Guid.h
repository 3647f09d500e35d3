#pragma once
// GUIDs and their text form "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".

#include <stdint.h>

// The integers in machine order; the text reads them most significant digit first.
struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16, "a GUID is 16 bytes");

constexpr unsigned GUID_TEXT_CHARS = 37;  // 36 characters and the terminator

// Upper case; returns the characters written (cut to count - 1).
unsigned GuidToString(const Guid* guid, char16_t* dst, unsigned count);
// 32 hex digits of either case, an optional "0x" first, "-" anywhere between them; any
// other character fails and zero-fills the GUID. Text after the digits is not read.
bool GuidFromString(Guid* guid, const char* text);
