#include "Base/Rtl/StrConv.h"

#include <stdint.h>

static inline bool IsSurrogate(char32_t ch) {
    return ch >= 0xD800 && ch <= 0xDFFF;
}

char32_t StrUtf8NextChar(const char* src, size_t avail, size_t* used) {
    const uint8_t* s = (const uint8_t*)src;
    uint8_t lead = s[0];
    *used = 1;
    if (lead < 0x80)
        return lead;

    // Sequence length and the range of the second byte, which rules out overlong forms,
    // encoded surrogates and values above 0x10FFFF.
    unsigned follow;
    uint8_t lo = 0x80, hi = 0xBF;
    char32_t ch;
    if (lead >= 0xC2 && lead <= 0xDF) {
        follow = 1;
        ch = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        follow = 2;
        ch = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0;
        else if (lead == 0xED)
            hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        follow = 3;
        ch = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90;
        else if (lead == 0xF4)
            hi = 0x8F;
    } else {
        return STR_REPLACEMENT_CHAR;
    }

    // A broken sequence is replaced as one character; the byte that broke it is read again.
    for (unsigned i = 1; i <= follow; ++i) {
        if (i >= avail || s[i] < lo || s[i] > hi) {
            *used = i;
            return STR_REPLACEMENT_CHAR;
        }
        ch = (ch << 6) | (s[i] & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    *used = follow + 1;
    return ch;
}

char32_t StrUtf16NextChar(const char16_t* src, size_t avail, size_t* used) {
    char16_t unit = src[0];
    *used = 1;
    if (!IsSurrogate(unit))
        return unit;
    if (unit <= 0xDBFF && avail >= 2 && src[1] >= 0xDC00 && src[1] <= 0xDFFF) {
        *used = 2;
        return 0x10000 + (((char32_t)unit - 0xD800) << 10) + ((char32_t)src[1] - 0xDC00);
    }
    return STR_REPLACEMENT_CHAR;
}

unsigned StrUtf8EncodeChar(char32_t ch, char* out) {
    if (IsSurrogate(ch) || ch > 0x10FFFF)
        ch = STR_REPLACEMENT_CHAR;
    if (ch < 0x80) {
        out[0] = (char)ch;
        return 1;
    }
    if (ch < 0x800) {
        out[0] = (char)(0xC0 | (ch >> 6));
        out[1] = (char)(0x80 | (ch & 0x3F));
        return 2;
    }
    if (ch < 0x10000) {
        out[0] = (char)(0xE0 | (ch >> 12));
        out[1] = (char)(0x80 | ((ch >> 6) & 0x3F));
        out[2] = (char)(0x80 | (ch & 0x3F));
        return 3;
    }
    out[0] = (char)(0xF0 | (ch >> 18));
    out[1] = (char)(0x80 | ((ch >> 12) & 0x3F));
    out[2] = (char)(0x80 | ((ch >> 6) & 0x3F));
    out[3] = (char)(0x80 | (ch & 0x3F));
    return 4;
}

unsigned StrUtf16EncodeChar(char32_t ch, char16_t* out) {
    if (IsSurrogate(ch) || ch > 0x10FFFF)
        ch = STR_REPLACEMENT_CHAR;
    if (ch < 0x10000) {
        out[0] = (char16_t)ch;
        return 1;
    }
    ch -= 0x10000;
    out[0] = (char16_t)(0xD800 + (ch >> 10));
    out[1] = (char16_t)(0xDC00 + (ch & 0x3FF));
    return 2;
}

unsigned StrUtf16ToUtf8(char* dst, unsigned bytes, const char16_t* src) {
    if (!bytes)
        return 0;
    unsigned written = 0;
    while (*src) {
        size_t used;
        char encoded[4];
        unsigned n = StrUtf8EncodeChar(StrUtf16NextChar(src, 2, &used), encoded);
        if (written + n + 1 > bytes)
            break;
        for (unsigned i = 0; i < n; ++i)
            dst[written++] = encoded[i];
        src += used;
    }
    dst[written] = 0;
    return written;
}

unsigned StrUtf8Bytes(const char16_t* src, unsigned count) {
    unsigned bytes = 1;
    for (unsigned i = 0; i < count && src[i];) {
        size_t used;
        char encoded[4];
        bytes += StrUtf8EncodeChar(StrUtf16NextChar(src + i, count - i, &used), encoded);
        i += (unsigned)used;
    }
    return bytes;
}

unsigned StrUtf8ToUtf16N(char16_t* dst, unsigned count, const char* src, unsigned srcBytes) {
    if (!count)
        return 0;
    unsigned written = 0;
    for (unsigned i = 0; i < srcBytes && src[i];) {
        size_t used;
        char16_t units[2];
        unsigned n = StrUtf16EncodeChar(StrUtf8NextChar(src + i, srcBytes - i, &used), units);
        if (written + n + 1 > count)
            break;
        for (unsigned k = 0; k < n; ++k)
            dst[written++] = units[k];
        i += (unsigned)used;
    }
    dst[written] = 0;
    return written;
}

unsigned StrUtf8ToUtf16(char16_t* dst, unsigned count, const char* src) {
    return StrUtf8ToUtf16N(dst, count, src, (unsigned)-1);
}
