#pragma once
// Wide (UTF-16) strings and their narrow (UTF-8, suffix A) twins.
// A count is the number of characters examined, or a destination's size in characters
// (bytes for narrow) with the terminator included; STR_NO_LIMIT examines up to the
// terminator. Every writer terminates within its destination, so overflow only cuts.
// Case folding touches A-Z alone, the same on every machine.

#include "Base/Rtl/StrConv.h"
#include "Base/Rtl/StrFormat.h"

#include <stdint.h>

template <class T>
class TArray;

constexpr unsigned STR_NO_LIMIT = (unsigned)-1;

// Length: characters without the terminator; bytes with it.
unsigned StrLen(const char16_t* s);
unsigned StrLenA(const char* s);
unsigned StrBytes(const char16_t* s);
unsigned StrBytesA(const char* s);

// Copies at most count - 1 characters; a count of 0 writes nothing.
void StrCopy(char16_t* dst, const char16_t* src, unsigned count);
void StrCopyA(char* dst, const char* src, unsigned count);
unsigned StrCopyCount(char16_t* dst, const char16_t* src, unsigned count);  // characters copied
void StrCopyLower(char16_t* dst, const char16_t* src, unsigned count);
void StrCat(char16_t* dst, const char16_t* src, unsigned count);
void StrCatA(char* dst, const char* src, unsigned count);

// Exact-size heap copies, freed with MemFree; null gives null.
char16_t* StrDup(const char16_t* s);
char* StrDupA(const char* s);

// -1, 0 or 1. Wide units compare unsigned, narrow bytes signed.
int StrCmp(const char16_t* a, const char16_t* b, unsigned count = STR_NO_LIMIT);
int StrCmpA(const char* a, const char* b, unsigned count = STR_NO_LIMIT);
int StrCmpI(const char16_t* a, const char16_t* b, unsigned count = STR_NO_LIMIT);
int StrCmpIA(const char* a, const char* b, unsigned count = STR_NO_LIMIT);

// Search. StrChr can find the terminator; StrRChr of an empty string and StrStr of a
// missing text give null; an empty sub is found at s.
const char16_t* StrChr(const char16_t* s, char16_t ch, unsigned count = STR_NO_LIMIT);
const char* StrChrA(const char* s, char ch, unsigned count = STR_NO_LIMIT);
const char16_t* StrRChr(const char16_t* s, char16_t ch);
const char* StrRChrA(const char* s, char ch);
const char16_t* StrStr(const char16_t* s, const char16_t* sub);
const char* StrStrA(const char* s, const char* sub);
const char16_t* StrStrI(const char16_t* s, const char16_t* sub);
const char* StrStrIA(const char* s, const char* sub);

inline char16_t* StrChr(char16_t* s, char16_t ch, unsigned count = STR_NO_LIMIT) { return (char16_t*)StrChr((const char16_t*)s, ch, count); }
inline char* StrChrA(char* s, char ch, unsigned count = STR_NO_LIMIT) { return (char*)StrChrA((const char*)s, ch, count); }
inline char16_t* StrRChr(char16_t* s, char16_t ch) { return (char16_t*)StrRChr((const char16_t*)s, ch); }
inline char* StrRChrA(char* s, char ch) { return (char*)StrRChrA((const char*)s, ch); }
inline char16_t* StrStr(char16_t* s, const char16_t* sub) { return (char16_t*)StrStr((const char16_t*)s, sub); }
inline char* StrStrA(char* s, const char* sub) { return (char*)StrStrA((const char*)s, sub); }
inline char16_t* StrStrI(char16_t* s, const char16_t* sub) { return (char16_t*)StrStrI((const char16_t*)s, sub); }
inline char* StrStrIA(char* s, const char* sub) { return (char*)StrStrIA((const char*)s, sub); }

// Case.
void StrToLower(char16_t* s, unsigned count = STR_NO_LIMIT);
char16_t StrToLowerChar(char16_t ch);  // A-Z and the Latin-1 capitals 0xC0-0xD6, 0xD9-0xDD

// 32-bit hashes; StrHashI folds a-z to A-Z, so texts equal under StrCmpI hash alike.
uint32_t StrHash(const char16_t* s, unsigned count = STR_NO_LIMIT);
uint32_t StrHashA(const char* s, unsigned count = STR_NO_LIMIT);
uint32_t StrHashI(const char16_t* s, unsigned count = STR_NO_LIMIT);

// Numbers, as the C library's strtol family with 32-bit long: leading blanks and a sign,
// base 0 takes "0x" and "0" prefixes; overflow clamps. end (may be null) gets the first
// unread character, s itself when there were no digits.
int32_t StrToInt(const char16_t* s, const char16_t** end, int base);
int32_t StrToIntA(const char* s, const char** end, int base);
uint32_t StrToUnsigned(const char16_t* s, const char16_t** end, int base);
uint32_t StrToUnsignedA(const char* s, const char** end, int base);
int64_t StrToInt64A(const char* s, const char** end, int base);
float StrToFloat(const char16_t* s, const char16_t** end);  // strtod rounded to float
char StrHexDigit(unsigned value);                           // "0123456789ABCDEF"[value & 15]
// The most significant digits that fit; returns the digits written.
unsigned StrU64ToDecA(char* dst, unsigned count, uint64_t value);

// Tokens: skips delimiters; when the last one skipped is a double quote the token runs to
// the next double quote, which is consumed. Stores at most chars - 1 characters, leaves
// *text after the token; false at the end of the text.
bool StrGetToken(const char16_t** text, const char16_t* delims, char16_t* dst, unsigned chars);
// The same into an empty growable buffer, which then holds the terminated token.
bool StrGetTokenArray(const char16_t** text, TArray<char16_t>* destArray, const char16_t* delims);
