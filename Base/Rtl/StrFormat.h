#pragma once
// printf-style formatting into bounded buffers, with the Windows C runtime's rules:
// in a wide format %s and %c take UTF-16 text and %S, %C narrow (UTF-8) text; in a narrow
// format the other way round; %hs, %hc are always narrow and %ls, %lc, %ws always wide.
// On integers l means 32 bits (as long is there); 64-bit values take ll or I64, sizes z
// or I. %p prints every hex digit in upper case. Supported: flags - + space # 0, width
// and precision (also *), d i u o x X c C s S p f F e E g G a A %%; anything else, %n
// included, is copied as written. Text of the other width is converted per character,
// and a string's precision bounds the source units read.
//
// A result that does not fit is cut at count - 1 characters (never inside a character)
// and terminated; the return value is the characters written. A count of 0 writes nothing.

#include <stdarg.h>

template <class T>
class TArray;

// Growable text buffers hold a terminated string; their count includes the terminator.
constexpr unsigned STR_BUFFER_GROWTH_STEP = 128;

unsigned StrPrintf(char16_t* dst, unsigned count, const char16_t* format, ...);
unsigned StrPrintfA(char* dst, unsigned count, const char* format, ...);
unsigned StrVPrintf(char16_t* dst, unsigned count, const char16_t* format, va_list args);
unsigned StrVPrintfA(char* dst, unsigned count, const char* format, va_list args);

// Appends to a growable text buffer (empty or terminated), which grows to fit.
void StrAppendPrintf(TArray<char16_t>* dest, const char16_t* format, ...);
void StrAppendPrintfA(TArray<char>* dest, const char* format, ...);
void StrAppendVPrintf(TArray<char16_t>* dest, const char16_t* format, va_list args);
void StrAppendVPrintfA(TArray<char>* dest, const char* format, va_list args);
