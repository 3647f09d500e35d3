#include "Base/Crypt/CptRc4.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"

void CptRc4Init(CptRc4State* state, unsigned bytes, const void* data) {
    ASSERT(bytes);
    ASSERT(data);
    const uint8_t* k = (const uint8_t*)data;
    uint8_t* s = state->s;
    for (unsigned n = 0; n < 256; ++n)
        s[n] = (uint8_t)n;
    unsigned j = 0;
    unsigned index = 0;
    for (unsigned n = 0; n < 256; ++n) {
        uint8_t x = s[n];
        j = (j + x + k[index]) & 255;
        s[n] = s[j];
        s[j] = x;
        if (++index == bytes)
            index = 0;
    }
    state->i = 0;
    state->j = 0;
}

// One byte of key stream. The next S[i] is read before this byte's swap is stored, so the
// read need not wait for the stores; when the swap wrote that very cell (j = i + 1) the
// value is taken from the swap instead.
#define RC4_STEP(i, j, x, s, out)          \
    {                                      \
        i = (i + 1) & 255;                 \
        j = (j + x) & 255;                 \
        unsigned y = s[j];                 \
        unsigned i1 = (i + 1) & 255;       \
        unsigned xNext = s[i1];            \
        s[i] = (uint8_t)y;                 \
        s[j] = (uint8_t)x;                 \
        xNext = i1 == j ? x : xNext;       \
        out = s[(x + y) & 255];            \
        x = xNext;                         \
    }

void CptRc4Process(CptRc4State* state, void* out, const void* in, size_t bytes) {
    const uint8_t* src = (const uint8_t*)in;
    uint8_t* dst = (uint8_t*)out;
    uint8_t* s = state->s;
    unsigned i = state->i;
    unsigned j = state->j;
    unsigned x = s[(i + 1) & 255];
    size_t n = 0;
    // Eight bytes of key stream are gathered in a word and applied with one load and store.
    for (; n + 8 <= bytes; n += 8) {
        uint64_t stream = 0;
        for (int b = 0; b < 8; ++b) {
            unsigned k;
            RC4_STEP(i, j, x, s, k);
            stream |= (uint64_t)k << (8 * b);
        }
        uint64_t word;
        MemCopy(&word, src + n, 8);
        word ^= stream;
        MemCopy(dst + n, &word, 8);
    }
    for (; n < bytes; ++n) {
        unsigned k;
        RC4_STEP(i, j, x, s, k);
        dst[n] = src[n] ^ (uint8_t)k;
    }
    state->i = (uint8_t)i;
    state->j = (uint8_t)j;
}
