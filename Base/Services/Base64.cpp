#include "Base/Services/Base64.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

static const char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static constexpr uint8_t BASE64_INVALID = 0xFF;

// The 6-bit value of a character, or BASE64_INVALID ("=" included).
static uint8_t Base64Value(char ch) {
    if (ch >= 'A' && ch <= 'Z')
        return (uint8_t)(ch - 'A');
    if (ch >= 'a' && ch <= 'z')
        return (uint8_t)(ch - 'a' + 26);
    if (ch >= '0' && ch <= '9')
        return (uint8_t)(ch - '0' + 52);
    if (ch == '+')
        return 62;
    if (ch == '/' || ch == '-')
        return 63;
    return BASE64_INVALID;
}

unsigned Base64Encode(const void* source, unsigned bytes, char* dest, unsigned destChars) {
    ASSERT(source || !bytes);
    ASSERT(dest);
    ASSERT(destChars >= (uint64_t)bytes * 4 / 3 + 4);
    const uint8_t* in = (const uint8_t*)source;
    char* out = dest;
    unsigned i = 0;
    for (; i + 3 <= bytes; i += 3) {
        uint32_t group = (uint32_t)in[i] << 16 | (uint32_t)in[i + 1] << 8 | in[i + 2];
        *out++ = BASE64_ALPHABET[group >> 18];
        *out++ = BASE64_ALPHABET[(group >> 12) & 63];
        *out++ = BASE64_ALPHABET[(group >> 6) & 63];
        *out++ = BASE64_ALPHABET[group & 63];
    }
    if (i < bytes) {
        uint32_t group = (uint32_t)in[i] << 16 | (i + 1 < bytes ? (uint32_t)in[i + 1] << 8 : 0);
        *out++ = BASE64_ALPHABET[group >> 18];
        *out++ = BASE64_ALPHABET[(group >> 12) & 63];
        *out++ = i + 1 < bytes ? BASE64_ALPHABET[(group >> 6) & 63] : '=';
        *out++ = '=';
    }
    *out++ = 0;
    return (unsigned)(out - dest);
}

unsigned Base64Decode(const char* source, unsigned chars, void* dest, unsigned destBytes) {
    ASSERT(source || !chars);
    ASSERT(dest);
    ASSERT(destBytes >= (uint64_t)chars * 3 / 4 + 3);
    uint8_t* out = (uint8_t*)dest;
    unsigned written = 0;
    for (unsigned i = 0; i + 4 <= chars; i += 4) {
        uint8_t v[4];
        unsigned valid = 0;
        while (valid < 4 && (v[valid] = Base64Value(source[i + valid])) != BASE64_INVALID)
            ++valid;
        // Each character after the first completes one more byte.
        if (valid >= 2)
            out[written++] = (uint8_t)(v[0] << 2 | v[1] >> 4);
        if (valid >= 3)
            out[written++] = (uint8_t)(v[1] << 4 | v[2] >> 2);
        if (valid == 4)
            out[written++] = (uint8_t)(v[2] << 6 | v[3]);
        else
            break;
    }
    return written;
}
