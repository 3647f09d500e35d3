#include "Base/Rtl/Crc.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <atomic>
#include <bit>
#include <string.h>

#if defined(__x86_64__)
#include <immintrin.h>
#define CRC_X86 1
#define CRC_CLMUL __attribute__((target("pclmul,sse4.1")))
#define CRC_CLMUL_AVX2 __attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1")))
#else
#define CRC_X86 0
#endif

// Eight bytes per step read as little-endian words.
static_assert(std::endian::native == std::endian::little);

constexpr uint32_t CRC_POLYNOMIAL = 0xEDB88320;  // reflected: bit 31 is x^0, bit 0 is x^31

// Longer inputs run as four independent lanes, interleaved so that the lanes' table
// lookups overlap, then joined (CrcJoin). Long lanes go fastest; short ones serve
// mid-sized inputs.
constexpr size_t CRC_LONG_LANE_BYTES = 8192;
constexpr size_t CRC_SHORT_LANE_BYTES = 256;

// Slicing by eight: table k maps a byte to its CRC after k more zero bytes, so the eight
// lookups of one step are independent of each other.
struct CrcSliceTables {
    uint32_t t[8][256];
};

// Maps each byte of a register to its share of the register after one lane of zero bytes.
struct CrcJoinTables {
    uint32_t t[4][256];
};

static constexpr uint32_t MulX(uint32_t v) {
    return (v >> 1) ^ ((v & 1) ? CRC_POLYNOMIAL : 0);
}

static constexpr CrcSliceTables BuildSliceTables() {
    CrcSliceTables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = MulX(crc);
        tables.t[0][i] = crc;
    }
    for (uint32_t i = 0; i < 256; ++i) {
        for (int k = 1; k < 8; ++k) {
            uint32_t prev = tables.t[k - 1][i];
            tables.t[k][i] = (prev >> 8) ^ tables.t[0][prev & 0xFF];
        }
    }
    return tables;
}

static constexpr CrcSliceTables s_slice = BuildSliceTables();

static constexpr CrcJoinTables BuildJoinTables(size_t laneBytes) {
    // x^0 run through the lane's zero bytes, then each lower register bit one more power of x.
    uint32_t bitAfterLane[32] = {};
    uint32_t v = 0x80000000;
    for (size_t i = 0; i < laneBytes; ++i)
        v = (v >> 8) ^ s_slice.t[0][v & 0xFF];
    for (int bit = 31; bit >= 0; --bit, v = MulX(v))
        bitAfterLane[bit] = v;

    CrcJoinTables tables{};
    for (int k = 0; k < 4; ++k) {
        for (uint32_t b = 1; b < 256; ++b) {
            uint32_t low = b & (0 - b);
            tables.t[k][b] = tables.t[k][b ^ low] ^ bitAfterLane[8 * k + std::countr_zero(low)];
        }
    }
    return tables;
}

static constexpr CrcJoinTables s_joinLong = BuildJoinTables(CRC_LONG_LANE_BYTES);
static constexpr CrcJoinTables s_joinShort = BuildJoinTables(CRC_SHORT_LANE_BYTES);

// Two 32-bit halves: their bytes come out with fewer shifts than from one 64-bit word.
static inline uint32_t CrcStep8(uint32_t crc, const uint8_t* p) {
    const auto& t = s_slice.t;
    uint32_t lo, hi;
    memcpy(&lo, p, 4);
    memcpy(&hi, p + 4, 4);
    lo ^= crc;
    return t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
           t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
}

// The register is linear: running r over a lane gives the lane's register from 0 plus r
// run over the lane's length of zero bytes. So a lane started from 0 joins its
// predecessor's register moved forward by one lane length.
static inline uint32_t CrcJoin(const CrcJoinTables& join, uint32_t before, uint32_t lane) {
    const auto& t = join.t;
    return lane ^ t[0][before & 0xFF] ^ t[1][(before >> 8) & 0xFF] ^ t[2][(before >> 16) & 0xFF] ^ t[3][before >> 24];
}

static inline uint32_t CrcLanes(uint32_t crc, const uint8_t** data, size_t* bytes, size_t lane, const CrcJoinTables& join) {
    const uint8_t* p = *data;
    size_t left = *bytes;
    for (; left >= 4 * lane; left -= 4 * lane, p += 4 * lane) {
        uint32_t c0 = crc, c1 = 0, c2 = 0, c3 = 0;
        for (size_t i = 0; i < lane; i += 8) {
            c0 = CrcStep8(c0, p + i);
            c1 = CrcStep8(c1, p + lane + i);
            c2 = CrcStep8(c2, p + 2 * lane + i);
            c3 = CrcStep8(c3, p + 3 * lane + i);
        }
        crc = CrcJoin(join, CrcJoin(join, CrcJoin(join, c0, c1), c2), c3);
    }
    *data = p;
    *bytes = left;
    return crc;
}

// The register in, the register out: no inversion.
static uint32_t CrcTable(uint32_t crc, const uint8_t* p, size_t bytes) {
    crc = CrcLanes(crc, &p, &bytes, CRC_LONG_LANE_BYTES, s_joinLong);
    crc = CrcLanes(crc, &p, &bytes, CRC_SHORT_LANE_BYTES, s_joinShort);
    for (; bytes >= 8; bytes -= 8, p += 8)
        crc = CrcStep8(crc, p);
    for (; bytes; --bytes, ++p)
        crc = (crc >> 8) ^ s_slice.t[0][(crc ^ *p) & 0xFF];
    return crc;
}

// x^n modulo the polynomial, in the register's bit order.
static constexpr uint32_t CrcXPow(unsigned n) {
    uint32_t v = 0x80000000;
    for (; n; --n)
        v = MulX(v);
    return v;
}

// Folding: a 16-byte block, read little-endian, holds x^127 in bit 0 and x^0 in bit 127, so
// its low half is the block's high-order 64 terms. Moving the block n bits along the message
// multiplies it by x^n; modulo the polynomial that is the low half times x^(n+64) plus the
// high half times x^n, each power reduced to 32 bits. A carry-less product of two such
// reversed 64-bit values comes out one place short in the 128-bit order, so the constant for
// x^k is x^(k-1), held in the upper 32 bits of its half: the product is then a 16-byte block
// (of at most 96 terms) at the new place, to be added to the data there.
static constexpr uint64_t CrcFoldConstant(unsigned k) {
    return (uint64_t)CrcXPow(k - 1) << 32;
}

// Eight blocks move 1024 bits a step, four 512, two 256, one block 128 bits.
constexpr uint64_t CRC_FOLD_1024_HIGH = CrcFoldConstant(1024 + 64);
constexpr uint64_t CRC_FOLD_1024_LOW = CrcFoldConstant(1024);
constexpr uint64_t CRC_FOLD_512_HIGH = CrcFoldConstant(512 + 64);
constexpr uint64_t CRC_FOLD_512_LOW = CrcFoldConstant(512);
constexpr uint64_t CRC_FOLD_256_HIGH = CrcFoldConstant(256 + 64);
constexpr uint64_t CRC_FOLD_256_LOW = CrcFoldConstant(256);
constexpr uint64_t CRC_FOLD_128_HIGH = CrcFoldConstant(128 + 64);
constexpr uint64_t CRC_FOLD_128_LOW = CrcFoldConstant(128);

// Below these the path before is as fast: each path's first step takes this much.
constexpr size_t CRC_CLMUL_MIN_BYTES = 64;
constexpr size_t CRC_CLMUL_AVX2_MIN_BYTES = 128;

#if CRC_X86

CRC_CLMUL static inline __m128i CrcFold(__m128i block, __m128i constants, __m128i next) {
    __m128i high = _mm_clmulepi64_si128(block, constants, 0x00);
    __m128i low = _mm_clmulepi64_si128(block, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

CRC_CLMUL static inline __m128i CrcLoad(const uint8_t* p) {
    return _mm_loadu_si128((const __m128i*)p);
}

// What the folding leaves, one block and the bytes after it, the tables finish: a block
// run through them from a zero register gives that block's remainder.
CRC_CLMUL static uint32_t CrcClmulFinish(__m128i x0, const uint8_t* p, size_t bytes) {
    const __m128i fold1 = _mm_set_epi64x((long long)CRC_FOLD_128_LOW, (long long)CRC_FOLD_128_HIGH);
    for (; bytes >= 16; bytes -= 16, p += 16)
        x0 = CrcFold(x0, fold1, CrcLoad(p));
    uint8_t last[16];
    _mm_storeu_si128((__m128i*)last, x0);
    return CrcTable(CrcTable(0, last, sizeof(last)), p, bytes);
}

// Four running blocks, so that the multiplications of a step overlap, folded into one at
// the end.
CRC_CLMUL static uint32_t CrcClmul(uint32_t crc, const uint8_t* p, size_t bytes) {
    ASSERT(bytes >= CRC_CLMUL_MIN_BYTES);
    const __m128i fold4 = _mm_set_epi64x((long long)CRC_FOLD_512_LOW, (long long)CRC_FOLD_512_HIGH);
    const __m128i fold1 = _mm_set_epi64x((long long)CRC_FOLD_128_LOW, (long long)CRC_FOLD_128_HIGH);
    __m128i x0 = _mm_xor_si128(CrcLoad(p), _mm_cvtsi32_si128((int)crc));
    __m128i x1 = CrcLoad(p + 16);
    __m128i x2 = CrcLoad(p + 32);
    __m128i x3 = CrcLoad(p + 48);
    p += 64;
    bytes -= 64;
    for (; bytes >= 64; bytes -= 64, p += 64) {
        x0 = CrcFold(x0, fold4, CrcLoad(p));
        x1 = CrcFold(x1, fold4, CrcLoad(p + 16));
        x2 = CrcFold(x2, fold4, CrcLoad(p + 32));
        x3 = CrcFold(x3, fold4, CrcLoad(p + 48));
    }
    x0 = CrcFold(x0, fold1, x1);
    x0 = CrcFold(x0, fold1, x2);
    x0 = CrcFold(x0, fold1, x3);
    return CrcClmulFinish(x0, p, bytes);
}

// Both 128-bit lanes at once, each as CrcFold.
CRC_CLMUL_AVX2 static inline __m256i CrcFold2(__m256i blocks, __m256i constants, __m256i next) {
    __m256i high = _mm256_clmulepi64_epi128(blocks, constants, 0x00);
    __m256i low = _mm256_clmulepi64_epi128(blocks, constants, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(high, low), next);
}

CRC_CLMUL_AVX2 static inline __m256i CrcLoad2(const uint8_t* p) {
    return _mm256_loadu_si256((const __m256i*)p);
}

// The same with two blocks in each of four registers: eight running blocks, 128 bytes a step.
CRC_CLMUL_AVX2 static uint32_t CrcClmulAvx2(uint32_t crc, const uint8_t* p, size_t bytes) {
    ASSERT(bytes >= CRC_CLMUL_AVX2_MIN_BYTES);
    const __m256i fold8 = _mm256_set_epi64x((long long)CRC_FOLD_1024_LOW, (long long)CRC_FOLD_1024_HIGH,
                                            (long long)CRC_FOLD_1024_LOW, (long long)CRC_FOLD_1024_HIGH);
    const __m256i fold2 = _mm256_set_epi64x((long long)CRC_FOLD_256_LOW, (long long)CRC_FOLD_256_HIGH,
                                            (long long)CRC_FOLD_256_LOW, (long long)CRC_FOLD_256_HIGH);
    const __m128i fold1 = _mm_set_epi64x((long long)CRC_FOLD_128_LOW, (long long)CRC_FOLD_128_HIGH);
    __m256i y0 = _mm256_xor_si256(CrcLoad2(p), _mm256_zextsi128_si256(_mm_cvtsi32_si128((int)crc)));
    __m256i y1 = CrcLoad2(p + 32);
    __m256i y2 = CrcLoad2(p + 64);
    __m256i y3 = CrcLoad2(p + 96);
    p += 128;
    bytes -= 128;
    for (; bytes >= 128; bytes -= 128, p += 128) {
        y0 = CrcFold2(y0, fold8, CrcLoad2(p));
        y1 = CrcFold2(y1, fold8, CrcLoad2(p + 32));
        y2 = CrcFold2(y2, fold8, CrcLoad2(p + 64));
        y3 = CrcFold2(y3, fold8, CrcLoad2(p + 96));
    }
    y0 = CrcFold2(y0, fold2, y1);
    y0 = CrcFold2(y0, fold2, y2);
    y0 = CrcFold2(y0, fold2, y3);
    __m128i x0 = CrcFold(_mm256_castsi256_si128(y0), fold1, _mm256_extracti128_si256(y0, 1));
    return CrcClmulFinish(x0, p, bytes);
}

#endif

static unsigned CrcDetect() {
#if CRC_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2") &&
        __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1"))
        return CRC_PATH_CLMUL_AVX2;
    if (__builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1"))
        return CRC_PATH_CLMUL;
#endif
    return CRC_PATH_TABLE;
}

static unsigned CrcSupported() {
    static const unsigned s_supported = CrcDetect();
    return s_supported;
}

static std::atomic<unsigned> s_path{CRC_PATHS};

unsigned CrcGetSupported() {
    return CrcSupported();
}

unsigned CrcGetPath() {
    unsigned path = s_path.load(std::memory_order_relaxed);
    return path < CrcSupported() ? path : CrcSupported();
}

void CrcSetPath(unsigned path) {
    ASSERT(path < CRC_PATHS);
    s_path.store(path, std::memory_order_relaxed);
}

uint32_t CrcCompute(uint32_t seed, const void* data, size_t bytes) {
    ASSERT(data || !bytes);
    const uint8_t* p = (const uint8_t*)data;
    uint32_t crc = ~seed;
#if CRC_X86
    if (bytes >= CRC_CLMUL_MIN_BYTES) {
        unsigned path = CrcGetPath();
        if (path == CRC_PATH_CLMUL_AVX2 && bytes >= CRC_CLMUL_AVX2_MIN_BYTES)
            return ~CrcClmulAvx2(crc, p, bytes);
        if (path >= CRC_PATH_CLMUL)
            return ~CrcClmul(crc, p, bytes);
    }
#endif
    return ~CrcTable(crc, p, bytes);
}
