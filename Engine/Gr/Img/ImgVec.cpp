#include "Engine/Gr/Img/ImgVec.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/Img/ImgCnv.h"
#include "Engine/Gr/Img/ImgPal.h"

#include <atomic>
#include <string.h>

#if defined(__x86_64__)
#include <immintrin.h>
#define VEC_X86 1
#define VEC_SSE2 __attribute__((target("sse2")))
// The helpers of the kernels: inlined into each, whatever its level.
#define VEC_INLINE inline __attribute__((always_inline))
#define VEC_SSSE3 __attribute__((target("ssse3")))
#define VEC_AVX2 __attribute__((target("avx2")))
#else
#define VEC_X86 0
#endif

static unsigned VecDetect() {
#if VEC_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return IMG_VEC_AVX2;
    if (__builtin_cpu_supports("ssse3"))
        return IMG_VEC_SSSE3;
    return IMG_VEC_SSE2;
#else
    return IMG_VEC_PORTABLE;
#endif
}

static unsigned VecSupported() {
    static const unsigned s_supported = VecDetect();
    return s_supported;
}

static std::atomic<unsigned> s_level{IMG_VEC_LEVELS};

unsigned ImgVecGetSupported() {
    return VecSupported();
}

unsigned ImgVecGetLevel() {
    unsigned level = s_level.load(std::memory_order_relaxed);
    return level < VecSupported() ? level : VecSupported();
}

void ImgVecSetLevel(unsigned level) {
    ASSERT(level < IMG_VEC_LEVELS);
    s_level.store(level, std::memory_order_relaxed);
}

#if VEC_X86

// The field-width rules of the precision table as arithmetic on 16-bit lanes: widening repeats
// the top bits, narrowing is (a - (a >> n) + half) >> (8 - n). Tests hold them to the table
// for every input.

VEC_SSE2 static unsigned VecRgb565ToArgb8888Sse2(uint8_t* dest, const uint8_t* source, unsigned width, const void*) {
    const __m128i f8 = _mm_set1_epi16(0xF8), fc = _mm_set1_epi16(0xFC), three = _mm_set1_epi16(3);
    const __m128i seven = _mm_set1_epi16(7), alpha = _mm_set1_epi16((short)0xFF00);
    unsigned x = 0;
    for (; x + 8 <= width; x += 8) {
        __m128i s = _mm_loadu_si128((const __m128i*)(source + 2 * x));
        __m128i r = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(s, 8), f8), _mm_srli_epi16(s, 13));
        __m128i g = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(s, 3), fc), _mm_and_si128(_mm_srli_epi16(s, 9), three));
        __m128i b = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(s, 3), f8), _mm_and_si128(_mm_srli_epi16(s, 2), seven));
        __m128i gb = _mm_or_si128(_mm_slli_epi16(g, 8), b);
        __m128i ar = _mm_or_si128(r, alpha);
        _mm_storeu_si128((__m128i*)(dest + 4 * x), _mm_unpacklo_epi16(gb, ar));
        _mm_storeu_si128((__m128i*)(dest + 4 * x + 16), _mm_unpackhi_epi16(gb, ar));
    }
    return x;
}

VEC_AVX2 static unsigned VecRgb565ToArgb8888Avx2(uint8_t* dest, const uint8_t* source, unsigned width, const void*) {
    const __m256i f8 = _mm256_set1_epi16(0xF8), fc = _mm256_set1_epi16(0xFC), three = _mm256_set1_epi16(3);
    const __m256i seven = _mm256_set1_epi16(7), alpha = _mm256_set1_epi16((short)0xFF00);
    unsigned x = 0;
    for (; x + 16 <= width; x += 16) {
        __m256i s = _mm256_loadu_si256((const __m256i*)(source + 2 * x));
        __m256i r = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(s, 8), f8), _mm256_srli_epi16(s, 13));
        __m256i g = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(s, 3), fc),
                                    _mm256_and_si256(_mm256_srli_epi16(s, 9), three));
        __m256i b = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(s, 3), f8),
                                    _mm256_and_si256(_mm256_srli_epi16(s, 2), seven));
        __m256i gb = _mm256_or_si256(_mm256_slli_epi16(g, 8), b);
        __m256i ar = _mm256_or_si256(r, alpha);
        // The unpacks work within 128-bit halves: pixels 0-3 and 8-11, then 4-7 and 12-15.
        __m256i lo = _mm256_unpacklo_epi16(gb, ar), hi = _mm256_unpackhi_epi16(gb, ar);
        _mm256_storeu_si256((__m256i*)(dest + 4 * x), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256((__m256i*)(dest + 4 * x + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    return x;
}

// The low and the high 16 bits of the 32-bit lanes of two vectors, each as one vector of
// eight 16-bit lanes (sign extension then a signed pack loses nothing).
VEC_SSE2 static VEC_INLINE __m128i VecLow16(__m128i v0, __m128i v1) {
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(v0, 16), 16), _mm_srai_epi32(_mm_slli_epi32(v1, 16), 16));
}

VEC_SSE2 static VEC_INLINE __m128i VecHigh16(__m128i v0, __m128i v1) {
    return _mm_packs_epi32(_mm_srai_epi32(v0, 16), _mm_srai_epi32(v1, 16));
}

// 8-bit values in 16-bit lanes narrowed to 5, 6 or 4 bits.
VEC_SSE2 static VEC_INLINE __m128i VecDown5(__m128i a) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_sub_epi16(a, _mm_srli_epi16(a, 5)), _mm_set1_epi16(4)), 3);
}

VEC_SSE2 static VEC_INLINE __m128i VecDown6(__m128i a) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_sub_epi16(a, _mm_srli_epi16(a, 6)), _mm_set1_epi16(2)), 2);
}

VEC_SSE2 static VEC_INLINE __m128i VecDown4(__m128i a) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_sub_epi16(a, _mm_srli_epi16(a, 4)), _mm_set1_epi16(8)), 4);
}

// Eight ARGB 8888 pixels as RGB 565 keys in 16-bit lanes.
VEC_SSE2 static VEC_INLINE __m128i VecPack565(__m128i v0, __m128i v1) {
    const __m128i low = _mm_set1_epi16(0xFF);
    __m128i gb = VecLow16(v0, v1), ar = VecHigh16(v0, v1);
    __m128i b = VecDown5(_mm_and_si128(gb, low));
    __m128i g = VecDown6(_mm_srli_epi16(gb, 8));
    __m128i r = VecDown5(_mm_and_si128(ar, low));
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 11), _mm_slli_epi16(g, 5)), b);
}

VEC_SSE2 static unsigned VecArgb8888ToRgb565Sse2(uint8_t* dest, const uint8_t* source, unsigned width, const void*) {
    unsigned x = 0;
    for (; x + 8 <= width; x += 8) {
        __m128i v0 = _mm_loadu_si128((const __m128i*)(source + 4 * x));
        __m128i v1 = _mm_loadu_si128((const __m128i*)(source + 4 * x + 16));
        _mm_storeu_si128((__m128i*)(dest + 2 * x), VecPack565(v0, v1));
    }
    return x;
}

VEC_SSE2 static unsigned VecArgb4444ToArgb8888Sse2(uint8_t* dest, const uint8_t* source, unsigned width,
                                                   const void*) {
    const __m128i nibbles = _mm_set1_epi16(0x0F0F);
    unsigned x = 0;
    for (; x + 8 <= width; x += 8) {
        __m128i s = _mm_loadu_si128((const __m128i*)(source + 2 * x));
        // Bytes blue and red, then green and alpha; each nibble times 17 is its byte.
        __m128i br = _mm_and_si128(s, nibbles);
        __m128i ga = _mm_and_si128(_mm_srli_epi16(s, 4), nibbles);
        br = _mm_or_si128(br, _mm_slli_epi16(br, 4));
        ga = _mm_or_si128(ga, _mm_slli_epi16(ga, 4));
        _mm_storeu_si128((__m128i*)(dest + 4 * x), _mm_unpacklo_epi8(br, ga));
        _mm_storeu_si128((__m128i*)(dest + 4 * x + 16), _mm_unpackhi_epi8(br, ga));
    }
    return x;
}

// The same on sixteen pixels; the packs work within 128-bit halves, whose 64-bit quarters
// come out in the order 0, 2, 1, 3.
VEC_AVX2 static VEC_INLINE __m256i VecDown5Avx2(__m256i a) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_sub_epi16(a, _mm256_srli_epi16(a, 5)), _mm256_set1_epi16(4)), 3);
}

VEC_AVX2 static VEC_INLINE __m256i VecDown6Avx2(__m256i a) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_sub_epi16(a, _mm256_srli_epi16(a, 6)), _mm256_set1_epi16(2)), 2);
}

VEC_AVX2 static unsigned VecArgb8888ToRgb565Avx2(uint8_t* dest, const uint8_t* source, unsigned width, const void*) {
    const __m256i low = _mm256_set1_epi16(0xFF);
    unsigned x = 0;
    for (; x + 16 <= width; x += 16) {
        __m256i v0 = _mm256_loadu_si256((const __m256i*)(source + 4 * x));
        __m256i v1 = _mm256_loadu_si256((const __m256i*)(source + 4 * x + 32));
        __m256i gb = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(v0, 16), 16),
                                        _mm256_srai_epi32(_mm256_slli_epi32(v1, 16), 16));
        __m256i ar = _mm256_packs_epi32(_mm256_srai_epi32(v0, 16), _mm256_srai_epi32(v1, 16));
        __m256i b = VecDown5Avx2(_mm256_and_si256(gb, low));
        __m256i g = VecDown6Avx2(_mm256_srli_epi16(gb, 8));
        __m256i r = VecDown5Avx2(_mm256_and_si256(ar, low));
        __m256i key = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(r, 11), _mm256_slli_epi16(g, 5)), b);
        _mm256_storeu_si256((__m256i*)(dest + 2 * x), _mm256_permute4x64_epi64(key, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    return x;
}

VEC_SSE2 static VEC_INLINE __m128i VecPack4444Half(__m128i v) {
    __m128i br = VecDown4(_mm_and_si128(v, _mm_set1_epi16(0xFF)));
    __m128i ga = VecDown4(_mm_srli_epi16(v, 8));
    return _mm_or_si128(br, _mm_slli_epi16(ga, 4));
}

VEC_SSE2 static unsigned VecArgb8888ToArgb4444Sse2(uint8_t* dest, const uint8_t* source, unsigned width,
                                                   const void*) {
    unsigned x = 0;
    for (; x + 8 <= width; x += 8) {
        __m128i v0 = _mm_loadu_si128((const __m128i*)(source + 4 * x));
        __m128i v1 = _mm_loadu_si128((const __m128i*)(source + 4 * x + 16));
        _mm_storeu_si128((__m128i*)(dest + 2 * x), _mm_packus_epi16(VecPack4444Half(v0), VecPack4444Half(v1)));
    }
    return x;
}

VEC_SSSE3 static unsigned VecRgb888ToArgb8888Ssse3(uint8_t* dest, const uint8_t* source, unsigned width,
                                                   const void*) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32((int)0xFF000000);
    unsigned x = 0;
    for (; x + 16 <= width; x += 16) {
        const uint8_t* s = source + 3 * x;
        __m128i a = _mm_loadu_si128((const __m128i*)s);
        __m128i b = _mm_loadu_si128((const __m128i*)(s + 16));
        __m128i c = _mm_loadu_si128((const __m128i*)(s + 32));
        __m128i p0 = a, p1 = _mm_alignr_epi8(b, a, 12), p2 = _mm_alignr_epi8(c, b, 8), p3 = _mm_srli_si128(c, 4);
        uint8_t* d = dest + 4 * x;
        _mm_storeu_si128((__m128i*)d, _mm_or_si128(_mm_shuffle_epi8(p0, spread), alpha));
        _mm_storeu_si128((__m128i*)(d + 16), _mm_or_si128(_mm_shuffle_epi8(p1, spread), alpha));
        _mm_storeu_si128((__m128i*)(d + 32), _mm_or_si128(_mm_shuffle_epi8(p2, spread), alpha));
        _mm_storeu_si128((__m128i*)(d + 48), _mm_or_si128(_mm_shuffle_epi8(p3, spread), alpha));
    }
    return x;
}

VEC_SSSE3 static unsigned VecArgb8888ToRgb888Ssse3(uint8_t* dest, const uint8_t* source, unsigned width,
                                                   const void*) {
    const __m128i gather = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    unsigned x = 0;
    for (; x + 16 <= width; x += 16) {
        const uint8_t* s = source + 4 * x;
        __m128i p0 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)s), gather);
        __m128i p1 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(s + 16)), gather);
        __m128i p2 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(s + 32)), gather);
        __m128i p3 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(s + 48)), gather);
        uint8_t* d = dest + 3 * x;
        _mm_storeu_si128((__m128i*)d, _mm_or_si128(p0, _mm_slli_si128(p1, 12)));
        _mm_storeu_si128((__m128i*)(d + 16), _mm_or_si128(_mm_srli_si128(p1, 4), _mm_slli_si128(p2, 8)));
        _mm_storeu_si128((__m128i*)(d + 32), _mm_or_si128(_mm_srli_si128(p2, 8), _mm_slli_si128(p3, 4)));
    }
    return x;
}

VEC_SSE2 static unsigned VecL8ToArgb8888Sse2(uint8_t* dest, const uint8_t* source, unsigned width, const void*) {
    const __m128i ones = _mm_set1_epi8(-1);
    unsigned x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i l = _mm_loadu_si128((const __m128i*)(source + x));
        __m128i ll = _mm_unpacklo_epi8(l, l), la = _mm_unpacklo_epi8(l, ones);
        __m128i hh = _mm_unpackhi_epi8(l, l), ha = _mm_unpackhi_epi8(l, ones);
        uint8_t* d = dest + 4 * x;
        _mm_storeu_si128((__m128i*)d, _mm_unpacklo_epi16(ll, la));
        _mm_storeu_si128((__m128i*)(d + 16), _mm_unpackhi_epi16(ll, la));
        _mm_storeu_si128((__m128i*)(d + 32), _mm_unpacklo_epi16(hh, ha));
        _mm_storeu_si128((__m128i*)(d + 48), _mm_unpackhi_epi16(hh, ha));
    }
    return x;
}

// The luminance sum of four pixels in 32-bit lanes. The green weight does not fit a signed
// 16-bit factor: it is 2^15 plus the rest.
constexpr unsigned VEC_LUM_GREEN_REST = IMG_CNV_LUM_GREEN - 32768;
static_assert(IMG_CNV_LUM_RED < 32768 && IMG_CNV_LUM_BLUE < 32768 && VEC_LUM_GREEN_REST < 32768,
              "the weights are signed 16-bit factors");

VEC_SSE2 static VEC_INLINE __m128i VecLuminance(__m128i v) {
    const __m128i redBlue = _mm_set1_epi32((int)(IMG_CNV_LUM_RED << 16 | IMG_CNV_LUM_BLUE));
    const __m128i greenRest = _mm_set1_epi32((int)VEC_LUM_GREEN_REST);
    __m128i rb = _mm_madd_epi16(_mm_and_si128(v, _mm_set1_epi32(0x00FF00FF)), redBlue);
    __m128i g = _mm_and_si128(_mm_srli_epi32(v, 8), _mm_set1_epi32(0xFF));
    __m128i sum = _mm_add_epi32(_mm_add_epi32(rb, _mm_madd_epi16(g, greenRest)), _mm_slli_epi32(g, 15));
    return _mm_srli_epi32(sum, 16);
}

VEC_SSE2 static unsigned VecArgb8888ToL8Sse2(uint8_t* dest, const uint8_t* source, unsigned width, const void*) {
    unsigned x = 0;
    for (; x + 16 <= width; x += 16) {
        const uint8_t* s = source + 4 * x;
        __m128i l0 = VecLuminance(_mm_loadu_si128((const __m128i*)s));
        __m128i l1 = VecLuminance(_mm_loadu_si128((const __m128i*)(s + 16)));
        __m128i l2 = VecLuminance(_mm_loadu_si128((const __m128i*)(s + 32)));
        __m128i l3 = VecLuminance(_mm_loadu_si128((const __m128i*)(s + 48)));
        __m128i out = _mm_packus_epi16(_mm_packs_epi32(l0, l1), _mm_packs_epi32(l2, l3));
        _mm_storeu_si128((__m128i*)(dest + x), out);
    }
    return x;
}

// The keys are computed eight at a time and put in a small buffer as 32-bit indices, the key
// of a transparent pixel being past 16 bits: the lane holds 0 and its high half adds the bit.
// Each pixel is then one load of its key, one of the inverse palette and one byte store.
static_assert(IMG_PAL_TRANSPARENT == 1u << 16, "the transparent key is bit 16");

VEC_SSE2 static unsigned VecArgb8888ToP8Sse2(uint8_t* dest, const uint8_t* source, unsigned width,
                                             const void* table) {
    const uint8_t* inverse = (const uint8_t*)table;
    const __m128i one = _mm_set1_epi16(1);
    alignas(16) uint32_t keys[8];
    unsigned x = 0;
    for (; x + 8 <= width; x += 8) {
        __m128i v0 = _mm_loadu_si128((const __m128i*)(source + 4 * x));
        __m128i v1 = _mm_loadu_si128((const __m128i*)(source + 4 * x + 16));
        // Alpha 128 or more: the top bit, spread over the lane by the arithmetic shifts.
        __m128i opaque = _mm_packs_epi32(_mm_srai_epi32(v0, 31), _mm_srai_epi32(v1, 31));
        __m128i key = _mm_and_si128(opaque, VecPack565(v0, v1));
        __m128i clear = _mm_andnot_si128(opaque, one);
        _mm_store_si128((__m128i*)keys, _mm_unpacklo_epi16(key, clear));
        _mm_store_si128((__m128i*)(keys + 4), _mm_unpackhi_epi16(key, clear));
#pragma GCC unroll 8
        for (unsigned i = 0; i < 8; ++i)
            dest[x + i] = inverse[keys[i]];
    }
    return x;
}

// Eight ARGB 8888 pixels as RGB 565 keys in their 32-bit lanes. The channels are narrowed in
// 16-bit lanes, blue and red of a pixel side by side, green and alpha likewise; one
// multiply-add of each pair then puts blue and red in place (x 1 and x 2048) and another green
// (x 32, alpha x 0). No lane overflows: a narrowed channel is below 64.
VEC_AVX2 static VEC_INLINE __m256i VecKey565Avx2(__m256i v) {
    const __m256i low = _mm256_set1_epi32(0x00FF00FF);
    __m256i br = _mm256_and_si256(v, low);
    __m256i ga = _mm256_and_si256(_mm256_srli_epi32(v, 8), low);
    br = _mm256_srli_epi16(_mm256_add_epi16(_mm256_sub_epi16(br, _mm256_srli_epi16(br, 5)), _mm256_set1_epi16(4)), 3);
    ga = _mm256_srli_epi16(_mm256_add_epi16(_mm256_sub_epi16(ga, _mm256_srli_epi16(ga, 6)), _mm256_set1_epi16(2)), 2);
    return _mm256_add_epi32(_mm256_madd_epi16(br, _mm256_set1_epi32(2048 << 16 | 1)),
                            _mm256_madd_epi16(ga, _mm256_set1_epi32(32)));
}

// The same, sixteen pixels at a time; a gather from the 64 KiB table measured slower than
// these plain loads. The keys are read back two at a time, which spares a load per pair.
VEC_AVX2 static unsigned VecArgb8888ToP8Avx2(uint8_t* dest, const uint8_t* source, unsigned width,
                                             const void* table) {
    const uint8_t* inverse = (const uint8_t*)table;
    const __m256i clear = _mm256_set1_epi32((int)IMG_PAL_TRANSPARENT);
    alignas(32) uint64_t keys[8];
    unsigned x = 0;
    for (; x + 16 <= width; x += 16) {
#pragma GCC unroll 2
        for (unsigned half = 0; half < 2; ++half) {
            __m256i v = _mm256_loadu_si256((const __m256i*)(source + 4 * x + 32 * half));
            __m256i opaque = _mm256_srai_epi32(v, 31);
            __m256i key = _mm256_blendv_epi8(clear, VecKey565Avx2(v), opaque);
            _mm256_store_si256((__m256i*)(keys + 4 * half), key);
        }
        // Through a pointer, so that each store is one instruction with its offset.
        uint8_t* out = dest + x;
#pragma GCC unroll 8
        for (unsigned i = 0; i < 8; ++i) {
            uint64_t pair = keys[i];
            out[2 * i] = inverse[(uint32_t)pair];
            out[2 * i + 1] = inverse[pair >> 32];
        }
    }
    return x;
}

// Palette lookups: eight indices read at once, then one palette load and store per pixel.
VEC_SSE2 static unsigned VecP8ToArgb8888Sse2(uint8_t* dest, const uint8_t* source, unsigned width,
                                             const void* table) {
    const uint32_t* palette = (const uint32_t*)table;
    unsigned x = 0;
    for (; x + 8 <= width; x += 8) {
        uint64_t indices;
        memcpy(&indices, source + x, 8);
#pragma GCC unroll 8
        for (unsigned i = 0; i < 8; ++i) {
            uint32_t argb = palette[(indices >> (8 * i)) & 0xFF];
            memcpy(dest + 4 * (x + i), &argb, 4);
        }
    }
    return x;
}

// The 1 KiB palette stays in the first-level cache; a gather of eight entries measured faster
// than eight loads.
VEC_AVX2 static unsigned VecP8ToArgb8888Avx2(uint8_t* dest, const uint8_t* source, unsigned width,
                                             const void* table) {
    const int* palette = (const int*)table;
    unsigned x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i indices = _mm_loadu_si128((const __m128i*)(source + x));
        __m256i i0 = _mm256_cvtepu8_epi32(indices), i1 = _mm256_cvtepu8_epi32(_mm_srli_si128(indices, 8));
        _mm256_storeu_si256((__m256i*)(dest + 4 * x), _mm256_i32gather_epi32(palette, i0, 4));
        _mm256_storeu_si256((__m256i*)(dest + 4 * x + 32), _mm256_i32gather_epi32(palette, i1, 4));
    }
    return x;
}

// The 2 x 2 filter on four output pixels at once: the even and the odd pixels of each row
// apart, so that lane k of each holds one pixel of group k.
struct VecQuad {
    __m128i et, ot, eb, ob;
};

VEC_SSE2 static VEC_INLINE __m128i VecMipAverage(const VecQuad& q) {
    const __m128i mask = _mm_set1_epi32(0x00FF00FF), round = _mm_set1_epi32(0x00020002);
    __m128i even = _mm_add_epi32(_mm_add_epi32(_mm_and_si128(q.et, mask), _mm_and_si128(q.ot, mask)),
                                 _mm_add_epi32(_mm_and_si128(q.eb, mask), _mm_and_si128(q.ob, mask)));
    __m128i odd = _mm_add_epi32(
        _mm_add_epi32(_mm_and_si128(_mm_srli_epi32(q.et, 8), mask), _mm_and_si128(_mm_srli_epi32(q.ot, 8), mask)),
        _mm_add_epi32(_mm_and_si128(_mm_srli_epi32(q.eb, 8), mask), _mm_and_si128(_mm_srli_epi32(q.ob, 8), mask)));
    even = _mm_and_si128(_mm_srli_epi32(_mm_add_epi32(even, round), 2), mask);
    odd = _mm_andnot_si128(mask, _mm_slli_epi32(_mm_add_epi32(odd, round), 6));
    return _mm_or_si128(even, odd);
}

// Weighted by alpha: floor(sum of colour x alpha / sum of alphas) for each colour. The sums
// are below 2^18 and the divisor at most 1020, exact in single precision, and the quotient
// is never within 1 / (1020 x 255) of the next integer, far more than its rounding error, so
// truncating the float quotient gives the integer one (tests check every pair).
VEC_SSE2 static VEC_INLINE __m128i VecMipWeighted(const VecQuad& q) {
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i* pixels[4] = {&q.et, &q.ot, &q.eb, &q.ob};
    __m128i alphaSum = _mm_setzero_si128();
    __m128i sums[3] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    for (const __m128i* p : pixels) {
        __m128i a = _mm_srli_epi32(*p, 24);
        alphaSum = _mm_add_epi32(alphaSum, a);
        // Lanes below 2^16 with a zero top half: the pair product is the plain product.
        sums[0] = _mm_add_epi32(sums[0], _mm_madd_epi16(_mm_and_si128(*p, low), a));
        sums[1] = _mm_add_epi32(sums[1], _mm_madd_epi16(_mm_and_si128(_mm_srli_epi32(*p, 8), low), a));
        sums[2] = _mm_add_epi32(sums[2], _mm_madd_epi16(_mm_and_si128(_mm_srli_epi32(*p, 16), low), a));
    }
    __m128 divisor = _mm_cvtepi32_ps(alphaSum);
    __m128i out = _mm_slli_epi32(_mm_srli_epi32(alphaSum, 2), 24);
    for (unsigned c = 0; c < 3; ++c) {
        __m128i quotient = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(sums[c]), divisor));
        out = _mm_or_si128(out, _mm_slli_epi32(quotient, 8 * c));
    }
    return out;
}

VEC_SSE2 static VEC_INLINE __m128i VecMipGroup(const VecQuad& q) {
    __m128i differ = _mm_or_si128(_mm_or_si128(_mm_xor_si128(q.et, q.eb), _mm_xor_si128(q.ot, q.ob)),
                                  _mm_xor_si128(q.et, q.ot));
    __m128i equal = _mm_cmpeq_epi32(_mm_srli_epi32(differ, 24), _mm_setzero_si128());
    __m128i average = VecMipAverage(q);
    if (_mm_movemask_epi8(equal) == 0xFFFF)
        return average;
    // Lanes of equal alphas may hold a zero divisor here; their quotients are not used.
    __m128i weighted = VecMipWeighted(q);
    return _mm_or_si128(_mm_and_si128(equal, average), _mm_andnot_si128(equal, weighted));
}

VEC_SSE2 static VEC_INLINE __m128 VecEven(__m128i a, __m128i b) {
    return _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0));
}

VEC_SSE2 static VEC_INLINE __m128 VecOdd(__m128i a, __m128i b) {
    return _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1));
}

VEC_SSE2 static unsigned VecMipXY8888Sse2(uint8_t* dest, const uint8_t* source, const uint8_t* below,
                                          unsigned width) {
    unsigned x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i t0 = _mm_loadu_si128((const __m128i*)(source + 8 * x));
        __m128i t1 = _mm_loadu_si128((const __m128i*)(source + 8 * x + 16));
        __m128i b0 = _mm_loadu_si128((const __m128i*)(below + 8 * x));
        __m128i b1 = _mm_loadu_si128((const __m128i*)(below + 8 * x + 16));
        VecQuad q = {_mm_castps_si128(VecEven(t0, t1)), _mm_castps_si128(VecOdd(t0, t1)),
                     _mm_castps_si128(VecEven(b0, b1)), _mm_castps_si128(VecOdd(b0, b1))};
        _mm_storeu_si128((__m128i*)(dest + 4 * x), VecMipGroup(q));
    }
    return x;
}

struct VecQuad8 {
    __m256i et, ot, eb, ob;
};

VEC_AVX2 static VEC_INLINE __m256i VecMipAverageAvx2(const VecQuad8& q) {
    const __m256i mask = _mm256_set1_epi32(0x00FF00FF), round = _mm256_set1_epi32(0x00020002);
    __m256i even = _mm256_add_epi32(_mm256_add_epi32(_mm256_and_si256(q.et, mask), _mm256_and_si256(q.ot, mask)),
                                    _mm256_add_epi32(_mm256_and_si256(q.eb, mask), _mm256_and_si256(q.ob, mask)));
    __m256i odd = _mm256_add_epi32(_mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(q.et, 8), mask),
                                                    _mm256_and_si256(_mm256_srli_epi32(q.ot, 8), mask)),
                                   _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(q.eb, 8), mask),
                                                    _mm256_and_si256(_mm256_srli_epi32(q.ob, 8), mask)));
    even = _mm256_and_si256(_mm256_srli_epi32(_mm256_add_epi32(even, round), 2), mask);
    odd = _mm256_andnot_si256(mask, _mm256_slli_epi32(_mm256_add_epi32(odd, round), 6));
    return _mm256_or_si256(even, odd);
}

VEC_AVX2 static VEC_INLINE __m256i VecMipWeightedAvx2(const VecQuad8& q) {
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m256i* pixels[4] = {&q.et, &q.ot, &q.eb, &q.ob};
    __m256i alphaSum = _mm256_setzero_si256();
    __m256i sums[3] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    for (const __m256i* p : pixels) {
        __m256i a = _mm256_srli_epi32(*p, 24);
        alphaSum = _mm256_add_epi32(alphaSum, a);
        sums[0] = _mm256_add_epi32(sums[0], _mm256_madd_epi16(_mm256_and_si256(*p, low), a));
        sums[1] = _mm256_add_epi32(sums[1], _mm256_madd_epi16(_mm256_and_si256(_mm256_srli_epi32(*p, 8), low), a));
        sums[2] = _mm256_add_epi32(sums[2], _mm256_madd_epi16(_mm256_and_si256(_mm256_srli_epi32(*p, 16), low), a));
    }
    __m256 divisor = _mm256_cvtepi32_ps(alphaSum);
    __m256i out = _mm256_slli_epi32(_mm256_srli_epi32(alphaSum, 2), 24);
    for (unsigned c = 0; c < 3; ++c) {
        __m256i quotient = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(sums[c]), divisor));
        out = _mm256_or_si256(out, _mm256_slli_epi32(quotient, 8 * c));
    }
    return out;
}

// Eight output pixels; the even and odd splits work within 128-bit halves, so the groups
// come out as pixels 0, 1, 4, 5, 2, 3, 6, 7 and are put back in order.
VEC_AVX2 static unsigned VecMipXY8888Avx2(uint8_t* dest, const uint8_t* source, const uint8_t* below,
                                          unsigned width) {
    unsigned x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256 t0 = _mm256_loadu_ps((const float*)(source + 8 * x));
        __m256 t1 = _mm256_loadu_ps((const float*)(source + 8 * x + 32));
        __m256 b0 = _mm256_loadu_ps((const float*)(below + 8 * x));
        __m256 b1 = _mm256_loadu_ps((const float*)(below + 8 * x + 32));
        VecQuad8 q = {_mm256_castps_si256(_mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(2, 0, 2, 0))),
                      _mm256_castps_si256(_mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 1, 3, 1))),
                      _mm256_castps_si256(_mm256_shuffle_ps(b0, b1, _MM_SHUFFLE(2, 0, 2, 0))),
                      _mm256_castps_si256(_mm256_shuffle_ps(b0, b1, _MM_SHUFFLE(3, 1, 3, 1)))};
        __m256i differ = _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(q.et, q.eb), _mm256_xor_si256(q.ot, q.ob)),
                                         _mm256_xor_si256(q.et, q.ot));
        __m256i equal = _mm256_cmpeq_epi32(_mm256_srli_epi32(differ, 24), _mm256_setzero_si256());
        __m256i out = VecMipAverageAvx2(q);
        if (_mm256_movemask_epi8(equal) != -1)
            out = _mm256_blendv_epi8(VecMipWeightedAvx2(q), out, equal);
        _mm256_storeu_si256((__m256i*)(dest + 4 * x), _mm256_permute4x64_epi64(out, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    return x;
}

static const ImgVecRowFunc s_rows[IMG_VEC_LEVELS][IMG_VEC_ROWS] = {
    {},
    {
        VecRgb565ToArgb8888Sse2,
        VecArgb8888ToRgb565Sse2,
        VecArgb4444ToArgb8888Sse2,
        VecArgb8888ToArgb4444Sse2,
        nullptr,
        nullptr,
        VecL8ToArgb8888Sse2,
        VecArgb8888ToL8Sse2,
        VecP8ToArgb8888Sse2,
        VecArgb8888ToP8Sse2,
    },
    {
        VecRgb565ToArgb8888Sse2,
        VecArgb8888ToRgb565Sse2,
        VecArgb4444ToArgb8888Sse2,
        VecArgb8888ToArgb4444Sse2,
        VecRgb888ToArgb8888Ssse3,
        VecArgb8888ToRgb888Ssse3,
        VecL8ToArgb8888Sse2,
        VecArgb8888ToL8Sse2,
        VecP8ToArgb8888Sse2,
        VecArgb8888ToP8Sse2,
    },
    {
        VecRgb565ToArgb8888Avx2,
        VecArgb8888ToRgb565Avx2,
        VecArgb4444ToArgb8888Sse2,
        VecArgb8888ToArgb4444Sse2,
        VecRgb888ToArgb8888Ssse3,
        VecArgb8888ToRgb888Ssse3,
        VecL8ToArgb8888Sse2,
        VecArgb8888ToL8Sse2,
        VecP8ToArgb8888Avx2,
        VecArgb8888ToP8Avx2,
    },
};

static const ImgVecMipFunc s_mips[IMG_VEC_LEVELS] = {
    nullptr,
    VecMipXY8888Sse2,
    VecMipXY8888Sse2,
    VecMipXY8888Avx2,
};

#else

static const ImgVecRowFunc s_rows[IMG_VEC_LEVELS][IMG_VEC_ROWS] = {};
static const ImgVecMipFunc s_mips[IMG_VEC_LEVELS] = {};

#endif

ImgVecRowFunc ImgVecFindRow(unsigned row) {
    ASSERT(row < IMG_VEC_ROWS);
    return s_rows[ImgVecGetLevel()][row];
}

ImgVecMipFunc ImgVecFindMipXY8888() {
    return s_mips[ImgVecGetLevel()];
}
