#include "Base/Rtl/Str.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"

#include <stdlib.h>

// Narrow bytes order as signed values, wide units as unsigned ones.
static inline int Ord(char c) {
    return (signed char)c;
}

static inline int Ord(char16_t c) {
    return c;
}

template <typename C>
static inline C Fold(C c) {
    return (c >= 'A' && c <= 'Z') ? (C)(c + ('a' - 'A')) : c;
}

template <typename C>
static unsigned Len(const C* s) {
    const C* p = s;
    while (*p)
        ++p;
    return (unsigned)(p - s);
}

unsigned StrLen(const char16_t* s) {
    return Len(s);
}

unsigned StrLenA(const char* s) {
    return Len(s);
}

unsigned StrBytes(const char16_t* s) {
    return (Len(s) + 1) * sizeof(char16_t);
}

unsigned StrBytesA(const char* s) {
    return Len(s) + 1;
}

template <typename C, bool FOLD>
static unsigned Copy(C* dst, const C* src, unsigned count) {
    if (!count)
        return 0;
    ASSERT(dst);
    ASSERT(src);
    unsigned i = 0;
    for (; i + 1 < count && src[i]; ++i)
        dst[i] = FOLD ? Fold(src[i]) : src[i];
    dst[i] = 0;
    return i;
}

void StrCopy(char16_t* dst, const char16_t* src, unsigned count) {
    Copy<char16_t, false>(dst, src, count);
}

void StrCopyA(char* dst, const char* src, unsigned count) {
    Copy<char, false>(dst, src, count);
}

unsigned StrCopyCount(char16_t* dst, const char16_t* src, unsigned count) {
    return Copy<char16_t, false>(dst, src, count);
}

void StrCopyLower(char16_t* dst, const char16_t* src, unsigned count) {
    Copy<char16_t, true>(dst, src, count);
}

template <typename C>
static void Cat(C* dst, const C* src, unsigned count) {
    if (!count)
        return;
    ASSERT(dst);
    ASSERT(src);
    unsigned end = 0;
    while (end + 1 < count && dst[end])
        ++end;
    Copy<C, false>(dst + end, src, count - end);
}

void StrCat(char16_t* dst, const char16_t* src, unsigned count) {
    Cat(dst, src, count);
}

void StrCatA(char* dst, const char* src, unsigned count) {
    Cat(dst, src, count);
}

template <typename C>
static C* Dup(const C* s) {
    if (!s)
        return nullptr;
    size_t bytes = (Len(s) + 1) * sizeof(C);
    return (C*)MemDup(s, bytes, 0, ASSERT_FILE, __LINE__);
}

char16_t* StrDup(const char16_t* s) {
    return Dup(s);
}

char* StrDupA(const char* s) {
    return Dup(s);
}

template <typename C, bool FOLD>
static int Cmp(const C* a, const C* b, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        int ca = Ord(FOLD ? Fold(a[i]) : a[i]);
        int cb = Ord(FOLD ? Fold(b[i]) : b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            break;
    }
    return 0;
}

int StrCmp(const char16_t* a, const char16_t* b, unsigned count) {
    return Cmp<char16_t, false>(a, b, count);
}

int StrCmpA(const char* a, const char* b, unsigned count) {
    return Cmp<char, false>(a, b, count);
}

int StrCmpI(const char16_t* a, const char16_t* b, unsigned count) {
    return Cmp<char16_t, true>(a, b, count);
}

int StrCmpIA(const char* a, const char* b, unsigned count) {
    return Cmp<char, true>(a, b, count);
}

template <typename C>
static const C* Chr(const C* s, C ch, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        if (s[i] == ch)
            return s + i;
        if (!s[i])
            break;
    }
    return nullptr;
}

const char16_t* StrChr(const char16_t* s, char16_t ch, unsigned count) {
    return Chr(s, ch, count);
}

const char* StrChrA(const char* s, char ch, unsigned count) {
    return Chr(s, ch, count);
}

template <typename C>
static const C* RChr(const C* s, C ch) {
    const C* found = nullptr;
    for (; *s; ++s) {
        if (*s == ch)
            found = s;
    }
    return found;
}

const char16_t* StrRChr(const char16_t* s, char16_t ch) {
    return RChr(s, ch);
}

const char* StrRChrA(const char* s, char ch) {
    return RChr(s, ch);
}

template <typename C, bool FOLD>
static const C* Find(const C* s, const C* sub) {
    if (!*sub)
        return s;
    for (; *s; ++s) {
        unsigned i = 0;
        while (sub[i] && (FOLD ? Fold(s[i]) == Fold(sub[i]) : s[i] == sub[i]))
            ++i;
        if (!sub[i])
            return s;
    }
    return nullptr;
}

const char16_t* StrStr(const char16_t* s, const char16_t* sub) {
    return Find<char16_t, false>(s, sub);
}

const char* StrStrA(const char* s, const char* sub) {
    return Find<char, false>(s, sub);
}

const char16_t* StrStrI(const char16_t* s, const char16_t* sub) {
    return Find<char16_t, true>(s, sub);
}

const char* StrStrIA(const char* s, const char* sub) {
    return Find<char, true>(s, sub);
}

void StrToLower(char16_t* s, unsigned count) {
    for (unsigned i = 0; i < count && s[i]; ++i)
        s[i] = Fold(s[i]);
}

char16_t StrToLowerChar(char16_t ch) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 0xC0 && ch <= 0xD6) || (ch >= 0xD9 && ch <= 0xDD))
        return (char16_t)(ch + 32);
    return ch;
}

static const uint32_t HASH_K[16] = {
    0x92B9A528, 0x25D4FC88, 0xEDCBEFB8, 0x51063A80, 0x91341C61, 0x0261229D, 0x726F48ED, 0xCE1C088C,
    0x76253EB5, 0x31E3A0DE, 0xA2AAD215, 0xCA7D6D27, 0xA5F98970, 0x0541C365, 0x3C14FF04, 0x5056AF4F,
};

static inline uint32_t HashUnit(char c) {
    return (uint32_t)(int32_t)(signed char)c;
}

static inline uint32_t HashUnit(char16_t c) {
    return c;
}

template <typename C, bool UPPER>
static uint32_t Hash(const C* str, unsigned count) {
    uint32_t s = 0xE2C15C9D;
    uint32_t h = 0x325D1EAE;
    uint32_t a = 0x2170A28A;
    for (unsigned i = 0; i < count && str[i]; ++i) {
        C ch = str[i];
        if (UPPER && ch >= 'a' && ch <= 'z')
            ch = (C)(ch - ('a' - 'A'));
        s = (s << 3) ^ HashUnit(ch);
        a += HASH_K[s & 15];
        h ^= a + s;
    }
    return h;
}

uint32_t StrHash(const char16_t* s, unsigned count) {
    return Hash<char16_t, false>(s, count);
}

uint32_t StrHashA(const char* s, unsigned count) {
    return Hash<char, false>(s, count);
}

uint32_t StrHashI(const char16_t* s, unsigned count) {
    return Hash<char16_t, true>(s, count);
}

template <typename C>
static inline bool IsBlank(C c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

template <typename C>
static inline int DigitValue(C c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

// The magnitude as read, saturated at the top of 64 bits; *overflow when it did not fit.
template <typename C>
static uint64_t ParseInteger(const C* s, const C** end, int base, bool* negative, bool* overflow) {
    *negative = false;
    *overflow = false;
    if (end)
        *end = s;
    if (base < 0 || base == 1 || base > 36)
        return 0;

    const C* p = s;
    while (IsBlank(*p))
        ++p;
    if (*p == '-' || *p == '+')
        *negative = *p++ == '-';

    // A "0x" counts as a prefix only when a hex digit follows; otherwise the 0 is the number.
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == '0' ? 8 : 10;
    }

    uint64_t value = 0;
    const C* digits = p;
    for (int d; (d = DigitValue(*p)) < base; ++p) {
        if (value > (UINT64_MAX - (uint64_t)d) / (uint64_t)base) {
            *overflow = true;
            value = UINT64_MAX;
        } else if (!*overflow) {
            value = value * (uint64_t)base + (uint64_t)d;
        }
    }
    if (p == digits) {
        *negative = false;
        return 0;
    }
    if (end)
        *end = p;
    return value;
}

template <typename C>
static int64_t ToSigned(const C* s, const C** end, int base, int64_t min, int64_t max) {
    bool negative, overflow;
    uint64_t value = ParseInteger(s, end, base, &negative, &overflow);
    if (negative)
        return (overflow || value > (uint64_t)max + 1) ? min : (int64_t)(0 - value);
    return (overflow || value > (uint64_t)max) ? max : (int64_t)value;
}

template <typename C>
static uint32_t ToUnsigned(const C* s, const C** end, int base) {
    bool negative, overflow;
    uint64_t value = ParseInteger(s, end, base, &negative, &overflow);
    if (overflow || value > UINT32_MAX)
        return UINT32_MAX;
    return negative ? (uint32_t)(0 - (uint32_t)value) : (uint32_t)value;
}

int32_t StrToInt(const char16_t* s, const char16_t** end, int base) {
    return (int32_t)ToSigned(s, end, base, INT32_MIN, INT32_MAX);
}

int32_t StrToIntA(const char* s, const char** end, int base) {
    return (int32_t)ToSigned(s, end, base, INT32_MIN, INT32_MAX);
}

uint32_t StrToUnsigned(const char16_t* s, const char16_t** end, int base) {
    return ToUnsigned(s, end, base);
}

uint32_t StrToUnsignedA(const char* s, const char** end, int base) {
    return ToUnsigned(s, end, base);
}

int64_t StrToInt64A(const char* s, const char** end, int base) {
    return ToSigned(s, end, base, INT64_MIN, INT64_MAX);
}

static inline bool IsFloatChar(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
           c == '+' || c == '-' || c == '(' || c == ')' || c == '_';
}

float StrToFloat(const char16_t* s, const char16_t** end) {
    // strtod reads narrow text: hand it the ASCII run that could belong to a number,
    // which maps one to one back onto the wide text.
    const char16_t* start = s;
    while (IsBlank(*start))
        ++start;
    size_t run = 0;
    while (IsFloatChar(start[run]))
        ++run;

    char local[128];
    char* narrow = run < sizeof(local) ? local : (char*)MEM_ALLOC(run + 1, 0);
    for (size_t i = 0; i < run; ++i)
        narrow[i] = (char)start[i];
    narrow[run] = 0;

    char* narrowEnd = narrow;
    double value = strtod(narrow, &narrowEnd);
    if (end)
        *end = narrowEnd == narrow ? s : start + (narrowEnd - narrow);
    if (narrow != local)
        MemFree(narrow);
    return (float)value;
}

char StrHexDigit(unsigned value) {
    return "0123456789ABCDEF"[value & 15];
}

unsigned StrU64ToDecA(char* dst, unsigned count, uint64_t value) {
    if (!count)
        return 0;
    char digits[20];
    unsigned len = 0;
    do {
        digits[len++] = (char)('0' + value % 10);
        value /= 10;
    } while (value);

    unsigned written = len < count - 1 ? len : count - 1;
    for (unsigned i = 0; i < written; ++i)
        dst[i] = digits[len - 1 - i];
    dst[written] = 0;
    return written;
}

static inline bool IsDelim(const char16_t* delims, char16_t c) {
    return c && StrChr(delims, c);
}

// Finds the next token; its characters lie together between *text and the new position.
static bool ScanToken(const char16_t** text, const char16_t* delims, const char16_t** token, unsigned* length) {
    const char16_t* p = *text;
    bool quoted = false;
    while (IsDelim(delims, *p))
        quoted = *p++ == '"';

    bool found = quoted || *p;
    *token = p;
    while (*p && !(quoted ? *p == '"' : IsDelim(delims, *p)))
        ++p;
    *length = (unsigned)(p - *token);
    if (quoted && *p == '"')
        ++p;
    *text = p;
    return found;
}

bool StrGetToken(const char16_t** text, const char16_t* delims, char16_t* dst, unsigned chars) {
    const char16_t* token;
    unsigned length;
    bool found = ScanToken(text, delims, &token, &length);
    unsigned offset = 0;
    for (; offset < length && offset + 1 < chars; ++offset)
        dst[offset] = token[offset];
    ASSERT(offset < chars);
    dst[offset] = 0;
    return found;
}

bool StrGetTokenArray(const char16_t** text, TArray<char16_t>* destArray, const char16_t* delims) {
    ASSERT(!destArray->Count());
    const char16_t* token;
    unsigned length;
    bool found = ScanToken(text, delims, &token, &length);
    destArray->Add(token, length);
    destArray->Add(0);
    return found;
}
