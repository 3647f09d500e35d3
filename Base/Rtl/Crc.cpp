#include "Base/Rtl/Crc.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <bit>
#include <string.h>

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

uint32_t CrcCompute(uint32_t seed, const void* data, size_t bytes) {
    ASSERT(data || !bytes);
    const uint8_t* p = (const uint8_t*)data;
    uint32_t crc = ~seed;
    crc = CrcLanes(crc, &p, &bytes, CRC_LONG_LANE_BYTES, s_joinLong);
    crc = CrcLanes(crc, &p, &bytes, CRC_SHORT_LANE_BYTES, s_joinShort);
    for (; bytes >= 8; bytes -= 8, p += 8)
        crc = CrcStep8(crc, p);
    for (; bytes; --bytes, ++p)
        crc = (crc >> 8) ^ s_slice.t[0][(crc ^ *p) & 0xFF];
    return ~crc;
}
