#include "Net/GameLib/GmCredential.h"

#include "Base/Crypt/CptApi.h"
#include "Base/Rtl/Mem.h"
#include "Base/Services/StrChar.h"

bool GmPasswordLengthValid(const char16_t* text) {
    unsigned n = 0;
    while (text[n] && n < GM_PASSWORD_MIN_CHARS)
        ++n;
    return n >= GM_PASSWORD_MIN_CHARS;
}

// Little-endian UTF-16 bytes of at most maxChars characters; returns the byte count.
static unsigned PutUtf16Le(uint8_t* out, const char16_t* text, unsigned maxChars, bool foldCase) {
    unsigned n = 0;
    for (; n < maxChars && text[n]; ++n) {
        char16_t c = foldCase ? StrCharToLowerAscii(text[n]) : text[n];
        out[2 * n] = (uint8_t)c;
        out[2 * n + 1] = (uint8_t)(c >> 8);
    }
    return 2 * n;
}

void GmCredentialDigest(const char16_t* accountName, const char16_t* password, uint8_t* digest) {
    uint8_t text[2 * (GM_PASSWORD_MAX_CHARS + GM_ACCOUNT_MAX_CHARS)];
    unsigned bytes = PutUtf16Le(text, password, GM_PASSWORD_MAX_CHARS, false);
    bytes += PutUtf16Le(text + bytes, accountName, GM_ACCOUNT_MAX_CHARS, true);
    CryptHash(CRYPT_ALGORITHM_SHA1, digest, bytes, text);
    MemZero(text, sizeof(text));
}

void GmChallengeProof(uint32_t a, uint32_t b, const uint8_t* digest, uint8_t* proof) {
    uint8_t data[8 + GM_DIGEST_BYTES];
    for (int i = 0; i < 4; ++i) {
        data[i] = (uint8_t)(a >> (8 * i));
        data[4 + i] = (uint8_t)(b >> (8 * i));
    }
    MemCopy(data + 8, digest, GM_DIGEST_BYTES);
    CryptHash(CRYPT_ALGORITHM_SHA1, proof, sizeof(data), data);
}
