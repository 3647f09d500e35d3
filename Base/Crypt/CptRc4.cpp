#include "Base/Crypt/CptRc4.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <atomic>
#include <string.h>

// Below this many bytes widening the table costs more than it saves.
static constexpr size_t RC4_WIDE_MIN_BYTES = 64;

#if defined(__x86_64__)
static constexpr bool RC4_HAS_BYTE_ADD = true;
#else
static constexpr bool RC4_HAS_BYTE_ADD = false;
#endif
static std::atomic<bool> s_byteAdd{RC4_HAS_BYTE_ADD};

bool ICptRc4SetByteAdd(bool on) {
    s_byteAdd.store(on && RC4_HAS_BYTE_ADD);
    return s_byteAdd.load();
}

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

static void Rc4ProcessBytes(CptRc4State* state, uint8_t* dst, const uint8_t* src, size_t bytes) {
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
        memcpy(&word, src + n, 8);
        word ^= stream;
        memcpy(dst + n, &word, 8);
    }
    for (; n < bytes; ++n) {
        unsigned k;
        RC4_STEP(i, j, x, s, k);
        dst[n] = src[n] ^ (uint8_t)k;
    }
    state->i = (uint8_t)i;
    state->j = (uint8_t)j;
}

// The wide generator: 32-bit cells spare the byte stores' merges, and the loads are issued
// in the plain order, after the previous swap, which the processor forwards when they meet.
// The j counter is the loop's one serial chain; j stays below 256 in a full register.
static inline size_t Rc4AddPortable(size_t j, uint32_t x) {
    return (j + x) & 255;
}

#if defined(__x86_64__)
// An add of the low bytes wraps at 256 by itself and leaves the upper bits zero, which
// takes the mask off the chain; compilers do not emit it for the portable form.
static inline size_t Rc4AddByte(size_t j, uint32_t x) {
    asm("addb %b1, %b0" : "+r"(j) : "r"(x));
    return j;
}
#else
static inline size_t Rc4AddByte(size_t j, uint32_t x) {
    return Rc4AddPortable(j, x);
}
#endif

// Byte b of eight, with i the counter before the first of them.
#define RC4_WIDE_STEP(ADD, b)                                        \
    {                                                                \
        size_t ib = (i + (b) + 1) & 255;                             \
        uint32_t x = s[ib];                                          \
        j = ADD(j, x);                                               \
        uint32_t y = s[j];                                           \
        s[j] = x;                                                    \
        s[ib] = y;                                                   \
        stream |= (uint64_t)s[(x + y) & 255] << (8 * (b));           \
    }

#define RC4_WIDE_BODY(ADD)                                                                          \
    {                                                                                               \
        uint32_t s[256];                                                                            \
        for (unsigned k = 0; k < 256; ++k)                                                          \
            s[k] = state->s[k];                                                                     \
        size_t i = state->i;                                                                        \
        size_t j = state->j;                                                                        \
        size_t n = 0;                                                                               \
        for (; n + 8 <= bytes; n += 8) {                                                            \
            uint64_t stream = 0;                                                                    \
            RC4_WIDE_STEP(ADD, 0) RC4_WIDE_STEP(ADD, 1) RC4_WIDE_STEP(ADD, 2) RC4_WIDE_STEP(ADD, 3) \
            RC4_WIDE_STEP(ADD, 4) RC4_WIDE_STEP(ADD, 5) RC4_WIDE_STEP(ADD, 6) RC4_WIDE_STEP(ADD, 7) \
            i = (i + 8) & 255;                                                                      \
            uint64_t word;                                                                          \
            memcpy(&word, src + n, 8);                                                              \
            word ^= stream;                                                                         \
            memcpy(dst + n, &word, 8);                                                              \
        }                                                                                           \
        for (; n < bytes; ++n) {                                                                    \
            i = (i + 1) & 255;                                                                      \
            uint32_t x = s[i];                                                                      \
            j = (j + x) & 255;                                                                      \
            uint32_t y = s[j];                                                                      \
            s[j] = x;                                                                               \
            s[i] = y;                                                                               \
            dst[n] = src[n] ^ (uint8_t)s[(x + y) & 255];                                            \
        }                                                                                           \
        for (unsigned k = 0; k < 256; ++k)                                                          \
            state->s[k] = (uint8_t)s[k];                                                            \
        state->i = (uint8_t)i;                                                                      \
        state->j = (uint8_t)j;                                                                      \
    }

static void Rc4ProcessWidePortable(CptRc4State* state, uint8_t* dst, const uint8_t* src, size_t bytes) {
    RC4_WIDE_BODY(Rc4AddPortable)
}

static void Rc4ProcessWideByteAdd(CptRc4State* state, uint8_t* dst, const uint8_t* src, size_t bytes) {
    RC4_WIDE_BODY(Rc4AddByte)
}

void CptRc4Process(CptRc4State* state, void* out, const void* in, size_t bytes) {
    const uint8_t* src = (const uint8_t*)in;
    uint8_t* dst = (uint8_t*)out;
    if (bytes < RC4_WIDE_MIN_BYTES)
        Rc4ProcessBytes(state, dst, src, bytes);
    else if (s_byteAdd.load(std::memory_order_relaxed))
        Rc4ProcessWideByteAdd(state, dst, src, bytes);
    else
        Rc4ProcessWidePortable(state, dst, src, bytes);
}
