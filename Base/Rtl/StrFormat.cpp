#include "Base/Rtl/StrFormat.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/StrConv.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>

namespace {

// One formatting pass: units beyond cap are counted but not written.
template <typename C>
struct Out {
    C* dst;
    size_t cap;
    size_t len;

    void Put(C c) {
        if (len < cap)
            dst[len] = c;
        ++len;
    }

    void Fill(C c, size_t n) {
        for (size_t i = len; i < cap && i < len + n; ++i)
            dst[i] = c;
        len += n;
    }

    template <typename S>
    void Write(const S* s, size_t n) {
        for (size_t i = 0; i < n; ++i)
            Put((C)s[i]);
    }
};

struct Field {
    bool left;
    bool plus;
    bool space;
    bool alt;
    bool zero;
    int width;
    int precision;  // -1 when absent
};

enum Length {
    LEN_NONE,
    LEN_HH,
    LEN_H,
    LEN_L,  // 32 bits for integers, as long is on Windows; wide for s and c
    LEN_W,
    LEN_I32,
    LEN_LL,
    LEN_SIZE,
    LEN_MAX,
    LEN_PTRDIFF,
    LEN_LONG_DOUBLE,
};

constexpr int FIELD_NUMBER_MAX = 1 << 28;

}  // namespace

template <typename C>
static void PadBefore(Out<C>& out, const Field& field, size_t body) {
    if (!field.left && (size_t)field.width > body)
        out.Fill(' ', (size_t)field.width - body);
}

template <typename C>
static void PadAfter(Out<C>& out, const Field& field, size_t body) {
    if (field.left && (size_t)field.width > body)
        out.Fill(' ', (size_t)field.width - body);
}

template <typename C>
static void PutInteger(Out<C>& out, Field field, uint64_t value, bool negative, bool isSigned, unsigned base,
                       bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[24];
    size_t count = 0;
    uint64_t rest = value;
    if (value || field.precision != 0) {
        do {
            digits[count++] = set[rest % base];
            rest /= base;
        } while (rest);
    }

    size_t zeros = field.precision > (int)count ? (size_t)field.precision - count : 0;
    if (field.alt && base == 8 && !zeros && (!count || digits[count - 1] != '0'))
        zeros = 1;

    char prefix[2];
    size_t prefixLen = 0;
    if (isSigned) {
        if (negative)
            prefix[prefixLen++] = '-';
        else if (field.plus)
            prefix[prefixLen++] = '+';
        else if (field.space)
            prefix[prefixLen++] = ' ';
    }
    if (field.alt && base == 16 && value) {
        prefix[prefixLen++] = '0';
        prefix[prefixLen++] = upper ? 'X' : 'x';
    }

    size_t body = prefixLen + zeros + count;
    if (!field.left && field.zero && field.precision < 0 && (size_t)field.width > body) {
        zeros += (size_t)field.width - body;
        body = (size_t)field.width;
    }
    PadBefore(out, field, body);
    out.Write(prefix, prefixLen);
    out.Fill('0', zeros);
    while (count)
        out.Put((C)digits[--count]);
    PadAfter(out, field, body);
}

static inline char32_t NextChar(const char* s, size_t avail, size_t* used) {
    return StrUtf8NextChar(s, avail, used);
}

static inline char32_t NextChar(const char16_t* s, size_t avail, size_t* used) {
    return StrUtf16NextChar(s, avail, used);
}

static inline unsigned EncodeChar(char32_t ch, char* out) {
    return StrUtf8EncodeChar(ch, out);
}

static inline unsigned EncodeChar(char32_t ch, char16_t* out) {
    return StrUtf16EncodeChar(ch, out);
}

// A string of the output's own width is copied as it stands; one of the other width is
// converted character by character. The precision bounds the source units read, so a
// counted string needs no terminator.
template <typename C, typename S>
static void PutString(Out<C>& out, const Field& field, const S* s) {
    static const S NULL_TEXT[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    if (!s)
        s = NULL_TEXT;
    size_t limit = field.precision < 0 ? SIZE_MAX : (size_t)field.precision;

    if constexpr (sizeof(C) == sizeof(S)) {
        size_t n = 0;
        while (n < limit && s[n])
            ++n;
        PadBefore(out, field, n);
        out.Write(s, n);
        PadAfter(out, field, n);
    } else {
        C units[4];
        size_t used;
        size_t n = 0;
        for (size_t i = 0; i < limit && s[i]; i += used)
            n += EncodeChar(NextChar(s + i, limit - i, &used), units);
        PadBefore(out, field, n);
        for (size_t i = 0; i < limit && s[i]; i += used)
            out.Write(units, EncodeChar(NextChar(s + i, limit - i, &used), units));
        PadAfter(out, field, n);
    }
}

// A character of the output's own width is written as it stands, one of the other width
// converted (a narrow byte above 0x7F is no character by itself).
template <typename C>
static void PutChar(Out<C>& out, const Field& field, int value, bool wide) {
    C units[4];
    unsigned n;
    if (wide == (sizeof(C) == sizeof(char16_t))) {
        units[0] = (C)value;
        n = 1;
    } else if (wide) {
        n = EncodeChar((char32_t)(char16_t)value, units);
    } else {
        n = EncodeChar((unsigned char)value < 0x80 ? (char32_t)(unsigned char)value : STR_REPLACEMENT_CHAR, units);
    }
    PadBefore(out, field, n);
    out.Write(units, n);
    PadAfter(out, field, n);
}

// The C library writes the digits (never any program text); width stays with us so
// that no width can overflow its buffer.
template <typename C, typename F>
static void PutFloat(Out<C>& out, const Field& field, char conv, F value) {
    char format[12];
    size_t f = 0;
    format[f++] = '%';
    if (field.plus)
        format[f++] = '+';
    if (field.space)
        format[f++] = ' ';
    if (field.alt)
        format[f++] = '#';
    format[f++] = '.';
    format[f++] = '*';
    if (sizeof(F) > sizeof(double))
        format[f++] = 'L';
    format[f++] = conv;
    format[f] = 0;

    char local[128];
    char* text = local;
    int n = snprintf(local, sizeof(local), format, field.precision, value);
    if (n < 0)
        return;
    if ((size_t)n >= sizeof(local)) {
        text = (char*)MEM_ALLOC((size_t)n + 1, 0);
        snprintf(text, (size_t)n + 1, format, field.precision, value);
    }

    size_t len = (size_t)n;
    if (!field.left && field.zero && isfinite(value) && (size_t)field.width > len) {
        // Zeros go between the sign (and a hex prefix) and the digits.
        size_t lead = (text[0] == '-' || text[0] == '+' || text[0] == ' ') ? 1 : 0;
        if ((conv == 'a' || conv == 'A') && text[lead] == '0' && (text[lead + 1] == 'x' || text[lead + 1] == 'X'))
            lead += 2;
        out.Write(text, lead);
        out.Fill('0', (size_t)field.width - len);
        out.Write(text + lead, len - lead);
    } else {
        PadBefore(out, field, len);
        out.Write(text, len);
        PadAfter(out, field, len);
    }
    if (text != local)
        MemFree(text);
}

template <typename C>
static int ReadNumber(const C** p) {
    int value = 0;
    for (; **p >= '0' && **p <= '9'; ++*p) {
        if (value < FIELD_NUMBER_MAX)
            value = value * 10 + (**p - '0');
    }
    return value < FIELD_NUMBER_MAX ? value : FIELD_NUMBER_MAX;
}

template <typename C>
static size_t Format(Out<C>& out, const C* format, va_list args) {
    const C* p = format;
    while (*p) {
        if (*p != '%') {
            out.Put(*p++);
            continue;
        }
        const C* start = p++;

        Field field = {};
        field.precision = -1;
        for (;; ++p) {
            if (*p == '-')
                field.left = true;
            else if (*p == '+')
                field.plus = true;
            else if (*p == ' ')
                field.space = true;
            else if (*p == '#')
                field.alt = true;
            else if (*p == '0')
                field.zero = true;
            else
                break;
        }

        if (*p == '*') {
            ++p;
            int width = va_arg(args, int);
            if (width < 0) {
                field.left = true;
                width = width < -FIELD_NUMBER_MAX ? FIELD_NUMBER_MAX : -width;
            }
            field.width = width < FIELD_NUMBER_MAX ? width : FIELD_NUMBER_MAX;
        } else {
            field.width = ReadNumber(&p);
        }

        if (*p == '.') {
            ++p;
            if (*p == '*') {
                ++p;
                int precision = va_arg(args, int);
                field.precision = precision < 0 ? -1 : (precision < FIELD_NUMBER_MAX ? precision : FIELD_NUMBER_MAX);
            } else {
                field.precision = ReadNumber(&p);
            }
        }

        Length length = LEN_NONE;
        switch (*p) {
        case 'h':
            length = p[1] == 'h' ? LEN_HH : LEN_H;
            p += length == LEN_HH ? 2 : 1;
            break;
        case 'l':
            length = p[1] == 'l' ? LEN_LL : LEN_L;
            p += length == LEN_LL ? 2 : 1;
            break;
        case 'w':
            length = LEN_W;
            ++p;
            break;
        case 'L':
            length = LEN_LONG_DOUBLE;
            ++p;
            break;
        case 'z':
            length = LEN_SIZE;
            ++p;
            break;
        case 'j':
            length = LEN_MAX;
            ++p;
            break;
        case 't':
            length = LEN_PTRDIFF;
            ++p;
            break;
        case 'I':
            if (p[1] == '6' && p[2] == '4') {
                length = LEN_LL;
                p += 3;
            } else if (p[1] == '3' && p[2] == '2') {
                length = LEN_I32;
                p += 3;
            } else {
                length = LEN_SIZE;
                ++p;
            }
            break;
        default:
            break;
        }

        C conv = *p;
        if (!conv) {
            out.Write(start, (size_t)(p - start));
            break;
        }
        ++p;

        switch (conv) {
        case 'd':
        case 'i': {
            int64_t value;
            switch (length) {
            case LEN_HH:
                value = (signed char)va_arg(args, int);
                break;
            case LEN_H:
                value = (short)va_arg(args, int);
                break;
            case LEN_LL:
            case LEN_LONG_DOUBLE:
                value = va_arg(args, long long);
                break;
            case LEN_SIZE:
            case LEN_PTRDIFF:
                value = va_arg(args, ptrdiff_t);
                break;
            case LEN_MAX:
                value = va_arg(args, intmax_t);
                break;
            default:
                value = va_arg(args, int);
                break;
            }
            uint64_t magnitude = value < 0 ? 0 - (uint64_t)value : (uint64_t)value;
            PutInteger(out, field, magnitude, value < 0, true, 10, false);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            uint64_t value;
            switch (length) {
            case LEN_HH:
                value = (unsigned char)va_arg(args, unsigned);
                break;
            case LEN_H:
                value = (unsigned short)va_arg(args, unsigned);
                break;
            case LEN_LL:
            case LEN_LONG_DOUBLE:
                value = va_arg(args, unsigned long long);
                break;
            case LEN_SIZE:
            case LEN_PTRDIFF:
                value = va_arg(args, size_t);
                break;
            case LEN_MAX:
                value = va_arg(args, uintmax_t);
                break;
            default:
                value = va_arg(args, unsigned);
                break;
            }
            unsigned base = conv == 'u' ? 10 : conv == 'o' ? 8 : 16;
            PutInteger(out, field, value, false, false, base, conv == 'X');
            break;
        }
        case 'p': {
            // As Windows prints pointers: every hex digit, upper case.
            uintptr_t value = (uintptr_t)va_arg(args, void*);
            if (field.precision < 0)
                field.precision = (int)(2 * sizeof(void*));
            PutInteger(out, field, value, false, false, 16, true);
            break;
        }
        case 'c':
        case 'C':
        case 's':
        case 'S': {
            bool wide;
            if (length == LEN_H || length == LEN_HH)
                wide = false;
            else if (length == LEN_L || length == LEN_W)
                wide = true;
            else
                wide = (conv == 'c' || conv == 's') == (sizeof(C) == sizeof(char16_t));

            if (conv == 'c' || conv == 'C') {
                PutChar(out, field, va_arg(args, int), wide);
            } else if (wide) {
                PutString(out, field, va_arg(args, const char16_t*));
            } else {
                PutString(out, field, va_arg(args, const char*));
            }
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (length == LEN_LONG_DOUBLE)
                PutFloat(out, field, (char)conv, va_arg(args, long double));
            else
                PutFloat(out, field, (char)conv, va_arg(args, double));
            break;
        case '%':
            out.Put('%');
            break;
        default:
            // Unknown conversions (and %n, which would write through an argument) show as written.
            out.Write(start, (size_t)(p - start));
            break;
        }
    }
    return out.len;
}

// A cut must not leave half a character at the end of the text.
static size_t DropPartialChar(const char* s, size_t n) {
    size_t i = n;
    unsigned follow = 0;
    while (i && follow < 3 && ((uint8_t)s[i - 1] & 0xC0) == 0x80) {
        --i;
        ++follow;
    }
    if (!i)
        return n;
    uint8_t lead = (uint8_t)s[i - 1];
    unsigned needed = (lead >= 0xF0 && lead <= 0xF4) ? 3 : (lead >= 0xE0 && lead <= 0xEF) ? 2 : (lead >= 0xC2 && lead <= 0xDF) ? 1 : 0;
    return needed > follow ? i - 1 : n;
}

static size_t DropPartialChar(const char16_t* s, size_t n) {
    return (n && s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) ? n - 1 : n;
}

// Returns the units the whole text needs; *written gets the units kept (count >= 1).
template <typename C>
static size_t FormatInto(C* dst, size_t count, const C* format, va_list args, size_t* written) {
    ASSERT(dst);
    ASSERT(format);
    Out<C> out = {dst, count - 1, 0};
    size_t needed = Format(out, format, args);
    *written = needed < count ? needed : DropPartialChar(dst, count - 1);
    dst[*written] = 0;
    return needed;
}

template <typename C>
static unsigned VPrintf(C* dst, unsigned count, const C* format, va_list args) {
    if (!count)
        return 0;
    size_t written;
    FormatInto(dst, count, format, args, &written);
    return (unsigned)written;
}

unsigned StrVPrintf(char16_t* dst, unsigned count, const char16_t* format, va_list args) {
    return VPrintf(dst, count, format, args);
}

unsigned StrVPrintfA(char* dst, unsigned count, const char* format, va_list args) {
    return VPrintf(dst, count, format, args);
}

unsigned StrPrintf(char16_t* dst, unsigned count, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    unsigned result = VPrintf(dst, count, format, args);
    va_end(args);
    return result;
}

unsigned StrPrintfA(char* dst, unsigned count, const char* format, ...) {
    va_list args;
    va_start(args, format);
    unsigned result = VPrintf(dst, count, format, args);
    va_end(args);
    return result;
}

static constexpr size_t APPEND_FIRST_SPACE = 128;

// The check reads the buffer's top through a pointer, as its report text has it.
template <class C>
static void CheckTerminated(TArray<C>* buffer) {
    struct {
        TArray<C>* array;
        const C* Top() const { return &array->Top(); }
    } view = {buffer}, *dest = &view;
    ASSERT(!*dest->Top());
}

template <class C>
static void AppendV(TArray<C>* dest, const C* format, va_list args) {
    // The new text starts where the old terminator stood.
    unsigned base = dest->Count() ? dest->Count() - 1 : 0;
    size_t space = APPEND_FIRST_SPACE;
    size_t needed;
    for (;;) {
        ASSERT(base + space < UINT32_MAX);
        dest->SetCount(base + (unsigned)space);
        va_list pass;
        va_copy(pass, args);
        size_t written;
        needed = FormatInto(dest->Ptr() + base, space, format, pass, &written);
        va_end(pass);
        if (needed < space)
            break;
        while (space <= needed)
            space *= 2;
    }
    dest->Trim(base + (unsigned)needed + 1);
    CheckTerminated(dest);
}

void StrAppendVPrintf(TArray<char16_t>* dest, const char16_t* format, va_list args) {
    AppendV(dest, format, args);
}

void StrAppendVPrintfA(TArray<char>* dest, const char* format, va_list args) {
    AppendV(dest, format, args);
}

void StrAppendPrintf(TArray<char16_t>* dest, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    AppendV(dest, format, args);
    va_end(args);
}

void StrAppendPrintfA(TArray<char>* dest, const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendV(dest, format, args);
    va_end(args);
}
