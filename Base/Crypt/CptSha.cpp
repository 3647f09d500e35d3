#include "Base/Crypt/CptSha.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"

#include <atomic>
#include <cpuid.h>
#include <immintrin.h>

typedef void (*ShaBlocksProc)(uint32_t* state, const uint8_t* data, size_t blocks);

static const uint32_t SHA1_INIT[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

static const uint32_t SHA256_INIT[8] = {
    0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19,
};

alignas(16) static const uint32_t SHA256_K[64] = {
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
    0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE, 0x9BDC06A7, 0xC19BF174,
    0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC, 0x76F988DA,
    0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
    0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85,
    0xA2BFE8A1, 0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070,
    0x19A4C116, 0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
    0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2,
};

static inline uint32_t Rol(uint32_t x, unsigned n) {
    return (x << n) | (x >> (32 - n));
}

static inline uint32_t Ror(uint32_t x, unsigned n) {
    return (x >> n) | (x << (32 - n));
}

static inline uint32_t LoadBe32(const uint8_t* p) {
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

static inline void StoreBe32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

static void Sha1BlocksPortable(uint32_t* state, const uint8_t* data, size_t blocks) {
    for (; blocks; --blocks, data += 64) {
        uint32_t w[16];
        for (int t = 0; t < 16; ++t)
            w[t] = LoadBe32(data + 4 * t);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        for (int t = 0; t < 80; ++t) {
            if (t >= 16) {
                uint32_t x = w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15];
                w[t & 15] = Rol(x, 1);
            }
            uint32_t f, k;
            if (t < 20) {
                f = d ^ (b & (c ^ d));
                k = 0x5A827999;
            } else if (t < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (t < 60) {
                f = (b & c) | (d & (b | c));
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            uint32_t temp = Rol(a, 5) + f + e + k + w[t & 15];
            e = d;
            d = c;
            c = Rol(b, 30);
            b = a;
            a = temp;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

static void Sha256BlocksPortable(uint32_t* state, const uint8_t* data, size_t blocks) {
    for (; blocks; --blocks, data += 64) {
        uint32_t w[64];
        for (int t = 0; t < 16; ++t)
            w[t] = LoadBe32(data + 4 * t);
        for (int t = 16; t < 64; ++t) {
            uint32_t s0 = Ror(w[t - 15], 7) ^ Ror(w[t - 15], 18) ^ (w[t - 15] >> 3);
            uint32_t s1 = Ror(w[t - 2], 17) ^ Ror(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 64; ++t) {
            uint32_t s1 = Ror(e, 6) ^ Ror(e, 11) ^ Ror(e, 25);
            uint32_t ch = g ^ (e & (f ^ g));
            uint32_t t1 = h + s1 + ch + SHA256_K[t] + w[t];
            uint32_t s0 = Ror(a, 2) ^ Ror(a, 13) ^ Ror(a, 22);
            uint32_t maj = (a & b) | (c & (a | b));
            uint32_t t2 = s0 + maj;
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

// The SHA extensions keep a block's words in vectors: for SHA-1 the first word of each
// group of four in the highest lane, for SHA-256 in the lowest. The message schedule is
// computed four words at a time between the rounds, in four rotating registers; the
// steps are macros so that every index and round-function number is a constant.
#define SHA1_GROUP(g)                                                          \
    {                                                                          \
        __m128i e = (g) == 0 ? _mm_add_epi32(e0, m[0]) : _mm_sha1nexte_epu32(prev, m[(g) % 4]); \
        if ((g) >= 3 && (g) <= 18)                                             \
            m[((g) + 1) % 4] = _mm_sha1msg2_epu32(m[((g) + 1) % 4], m[(g) % 4]); \
        prev = abcd;                                                           \
        abcd = _mm_sha1rnds4_epu32(abcd, e, (g) / 5);                          \
        if ((g) >= 1 && (g) <= 16)                                             \
            m[((g) + 3) % 4] = _mm_sha1msg1_epu32(m[((g) + 3) % 4], m[(g) % 4]); \
        if ((g) >= 2 && (g) <= 17)                                             \
            m[((g) + 2) % 4] = _mm_xor_si128(m[((g) + 2) % 4], m[(g) % 4]);   \
    }

__attribute__((target("sha,sse4.1"))) static void Sha1BlocksAccel(uint32_t* state, const uint8_t* data,
                                                                  size_t blocks) {
    const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i*)state), 0x1B);
    __m128i e0 = _mm_set_epi32((int)state[4], 0, 0, 0);
    for (; blocks; --blocks, data += 64) {
        __m128i m[4];
        for (int k = 0; k < 4; ++k)
            m[k] = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(data + 16 * k)), reverse);
        const __m128i abcdSave = abcd;
        __m128i prev;
        SHA1_GROUP(0) SHA1_GROUP(1) SHA1_GROUP(2) SHA1_GROUP(3) SHA1_GROUP(4)
        SHA1_GROUP(5) SHA1_GROUP(6) SHA1_GROUP(7) SHA1_GROUP(8) SHA1_GROUP(9)
        SHA1_GROUP(10) SHA1_GROUP(11) SHA1_GROUP(12) SHA1_GROUP(13) SHA1_GROUP(14)
        SHA1_GROUP(15) SHA1_GROUP(16) SHA1_GROUP(17) SHA1_GROUP(18) SHA1_GROUP(19)
        e0 = _mm_sha1nexte_epu32(prev, e0);
        abcd = _mm_add_epi32(abcd, abcdSave);
    }
    _mm_storeu_si128((__m128i*)state, _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = (uint32_t)_mm_extract_epi32(e0, 3);
}

#define SHA256_STEP(k)                                                                   \
    {                                                                                    \
        __m128i msg = _mm_add_epi32(m[(k) % 4], _mm_load_si128((const __m128i*)(SHA256_K + 4 * (k)))); \
        cdgh = _mm_sha256rnds2_epu32(cdgh, abef, msg);                                   \
        if ((k) >= 3 && (k) <= 14) {                                                     \
            __m128i next = _mm_add_epi32(m[((k) + 1) % 4], _mm_alignr_epi8(m[(k) % 4], m[((k) + 3) % 4], 4)); \
            m[((k) + 1) % 4] = _mm_sha256msg2_epu32(next, m[(k) % 4]);                  \
        }                                                                                \
        abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(msg, 0x0E));          \
        if ((k) >= 1 && (k) <= 12)                                                       \
            m[((k) + 3) % 4] = _mm_sha256msg1_epu32(m[((k) + 3) % 4], m[(k) % 4]);      \
    }

__attribute__((target("sha,sse4.1"))) static void Sha256BlocksAccel(uint32_t* state, const uint8_t* data,
                                                                    size_t blocks) {
    const __m128i swap = _mm_set_epi64x(0x0C0D0E0F08090A0BLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128((const __m128i*)state);
    __m128i hgfe = _mm_loadu_si128((const __m128i*)(state + 4));
    __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; blocks; --blocks, data += 64) {
        const __m128i abefSave = abef;
        const __m128i cdghSave = cdgh;
        __m128i m[4];
        for (int k = 0; k < 4; ++k)
            m[k] = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(data + 16 * k)), swap);
        SHA256_STEP(0) SHA256_STEP(1) SHA256_STEP(2) SHA256_STEP(3)
        SHA256_STEP(4) SHA256_STEP(5) SHA256_STEP(6) SHA256_STEP(7)
        SHA256_STEP(8) SHA256_STEP(9) SHA256_STEP(10) SHA256_STEP(11)
        SHA256_STEP(12) SHA256_STEP(13) SHA256_STEP(14) SHA256_STEP(15)
        abef = _mm_add_epi32(abef, abefSave);
        cdgh = _mm_add_epi32(cdgh, cdghSave);
    }
    __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128((__m128i*)state, _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128((__m128i*)(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

static bool CpuHasSha() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSE4_1) || !(c & bit_SSSE3))
        return false;
    if (__get_cpuid_max(0, nullptr) < 7)
        return false;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_SHA) != 0;
}

static const bool s_cpuHasSha = CpuHasSha();
static std::atomic<bool> s_accelerated{s_cpuHasSha};

bool ICptShaSetAccelerated(bool on) {
    s_accelerated.store(on && s_cpuHasSha);
    return s_accelerated.load();
}

static void Sha1Blocks(uint32_t* state, const uint8_t* data, size_t blocks) {
    if (s_accelerated.load(std::memory_order_relaxed))
        Sha1BlocksAccel(state, data, blocks);
    else
        Sha1BlocksPortable(state, data, blocks);
}

static void Sha256Blocks(uint32_t* state, const uint8_t* data, size_t blocks) {
    if (s_accelerated.load(std::memory_order_relaxed))
        Sha256BlocksAccel(state, data, blocks);
    else
        Sha256BlocksPortable(state, data, blocks);
}

// Buffers partial blocks; the 64-bit bit count carries from the low into the high word.
static void ShaUpdate(uint32_t* state, uint8_t* block, uint32_t blockBytes, uint32_t* countLo, uint32_t* countHi,
                      const uint8_t* in, size_t bytes, ShaBlocksProc blocksProc) {
    uint64_t bits = ((uint64_t)*countHi << 32 | *countLo) + ((uint64_t)bytes << 3);
    *countLo = (uint32_t)bits;
    *countHi = (uint32_t)(bits >> 32);
    if (!bytes)
        return;
    if (blockBytes) {
        size_t take = 64 - blockBytes < bytes ? 64 - blockBytes : bytes;
        MemCopy(block + blockBytes, in, take);
        blockBytes += (uint32_t)take;
        in += take;
        bytes -= take;
        if (blockBytes < 64)
            return;
        blocksProc(state, block, 1);
    }
    if (bytes >= 64) {
        blocksProc(state, in, bytes / 64);
        in += bytes & ~(size_t)63;
        bytes &= 63;
    }
    if (bytes)
        MemCopy(block, in, bytes);
}

// 0x80, zeros, then the big-endian bit count at the end of the last block.
static void ShaPad(uint32_t* state, uint8_t* block, uint32_t blockBytes, uint32_t countLo, uint32_t countHi,
                   ShaBlocksProc blocksProc) {
    block[blockBytes++] = 0x80;
    if (blockBytes > 56) {
        MemZero(block + blockBytes, 64 - blockBytes);
        blocksProc(state, block, 1);
        blockBytes = 0;
    }
    MemZero(block + blockBytes, 56 - blockBytes);
    StoreBe32(block + 56, countHi);
    StoreBe32(block + 60, countLo);
    blocksProc(state, block, 1);
}

void CptSha1Init(CptSha1Info* shsInfo) {
    ASSERT(shsInfo);
    MemCopy(shsInfo->digest, SHA1_INIT, sizeof(SHA1_INIT));
    shsInfo->countLo = 0;
    shsInfo->countHi = 0;
}

void CptSha1Update(CptSha1Info* shsInfo, const void* buffer, size_t bytes) {
    ASSERT(shsInfo);
    ASSERT(buffer || !bytes);
    ShaUpdate(shsInfo->digest, shsInfo->data, (shsInfo->countLo >> 3) & 63, &shsInfo->countLo, &shsInfo->countHi,
              (const uint8_t*)buffer, bytes, Sha1Blocks);
}

void CptSha1Final(CptSha1Info* shsInfo, uint8_t* digest) {
    ASSERT(shsInfo);
    ASSERT(digest);
    ShaPad(shsInfo->digest, shsInfo->data, (shsInfo->countLo >> 3) & 63, shsInfo->countLo, shsInfo->countHi,
           Sha1Blocks);
    // The state words as they lie in memory on this little-endian machine.
    MemCopy(digest, shsInfo->digest, CPT_SHA1_DIGEST_BYTES);
}

void CptSha256Init(CptSha256Info* shsInfo) {
    ASSERT(shsInfo);
    MemCopy(shsInfo->state, SHA256_INIT, sizeof(SHA256_INIT));
    shsInfo->blockBytes = 0;
    shsInfo->countLo = 0;
    shsInfo->countHi = 0;
}

void CptSha256Update(CptSha256Info* shsInfo, const void* buffer, size_t bytes) {
    ASSERT(shsInfo);
    ASSERT(buffer || !bytes);
    ShaUpdate(shsInfo->state, shsInfo->block, shsInfo->blockBytes, &shsInfo->countLo, &shsInfo->countHi,
              (const uint8_t*)buffer, bytes, Sha256Blocks);
    shsInfo->blockBytes = (shsInfo->countLo >> 3) & 63;
}

void CptSha256Final(CptSha256Info* shsInfo, uint8_t* digest) {
    ASSERT(shsInfo);
    ASSERT(digest);
    ShaPad(shsInfo->state, shsInfo->block, shsInfo->blockBytes, shsInfo->countLo, shsInfo->countHi, Sha256Blocks);
    for (int i = 0; i < 8; ++i)
        StoreBe32(digest + 4 * i, shsInfo->state[i]);
}
