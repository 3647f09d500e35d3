#include "Engine/Gr/Img/ImgScale.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Mem.h"

// The four taps of each destination pixel along one axis: source indices (already wrapped)
// and weights, 4 per destination column or row.
struct ScaleTaps {
    unsigned* m_indices;
    float* m_weights;
};

// A source row with its channels as floats, in the order of their bits (blue, green, red,
// alpha), so that a tap is one load of four lanes; m_source is the row it holds, or -1.
struct ScaleRow {
    float* m_values;
    int m_source;
};

constexpr unsigned SCALE_ROWS = 4;
// Destination pixels filtered together.
constexpr unsigned SCALE_GROUP = 4;

// Four float lanes (a GCC and clang vector type): each operation is the scalar float
// operation lane by lane, so the results are those of four plain loops.
typedef float ScaleLanes __attribute__((vector_size(16)));

// The weights of the taps i - 1 to i + 2 for a sample the fraction t past source pixel i.

static float B0(float t, float sharpness) {
    return -sharpness * t * (1 - t) * (1 - t);
}

static float B1(float t, float sharpness) {
    return 1 - (3 - sharpness) * t * t + (2 - sharpness) * t * t * t;
}

static float B2(float t, float sharpness) {
    return sharpness * t + (3 - 2 * sharpness) * t * t - (2 - sharpness) * t * t * t;
}

static float B3(float t, float sharpness) {
    return -sharpness * t * t * (1 - t);
}

static void ScaleWeights(float weights[4], float t, float sharpness) {
    weights[0] = B0(t, sharpness);
    weights[1] = B1(t, sharpness);
    weights[2] = B2(t, sharpness);
    weights[3] = B3(t, sharpness);
}

static unsigned ScaleWrap(int index, unsigned size) {
    int wrapped = index % (int)size;
    return (unsigned)(wrapped < 0 ? wrapped + (int)size : wrapped);
}

// Lane by lane; vector compares and selects rather than branches, which random overshoots
// would mispredict.
static ScaleLanes ScaleClamp(ScaleLanes values) {
    const ScaleLanes zero = {};
    const ScaleLanes top = {255, 255, 255, 255};
    ScaleLanes upper = values > top ? top : values;
    return upper < zero ? zero : upper;
}

// Rounding of a clamped value: never negative, so adding one half and truncating rounds
// halves away from zero.
static uint32_t ScaleRound(float value) {
    return (uint32_t)(value + 0.5f);
}

static unsigned ScaleGroupCount(unsigned count) {
    return (count + SCALE_GROUP - 1) / SCALE_GROUP * SCALE_GROUP;
}

// Zeroed: taps left unset read index 0 with weight 0.
static ScaleTaps ScaleTapsAlloc(unsigned count) {
    ScaleTaps taps;
    taps.m_indices = (unsigned*)MEM_ALLOC((size_t)count * 4 * sizeof(unsigned), MEM_FLAG_ZERO);
    taps.m_weights = (float*)MEM_ALLOC((size_t)count * 4 * sizeof(float), MEM_FLAG_ZERO);
    return taps;
}

static void ScaleTapsFree(ScaleTaps* taps) {
    MemFree(taps->m_indices);
    MemFree(taps->m_weights);
}

// Sample i of destSize lies at sourceSize * (i + 1/2) / destSize - 1/2 in the source.
static void ScaleTapsGeneral(ScaleTaps* taps, unsigned destSize, unsigned sourceSize, float sharpness) {
    float scale = 1.0f / (float)destSize;
    for (unsigned i = 0; i < destSize; ++i) {
        float u = (float)sourceSize * ((float)i + 0.5f) * scale - 0.5f;
        int floor = MathFloorToInt(u);
        ScaleWeights(taps->m_weights + 4 * (size_t)i, u - (float)floor, sharpness);
        for (unsigned k = 0; k < 4; ++k)
            taps->m_indices[4 * (size_t)i + k] = ScaleWrap(floor - 1 + (int)k, sourceSize);
    }
}

static void ScaleTapsHalve(ScaleTaps* taps, unsigned destSize, const float weights[4]) {
    unsigned mask = 2 * destSize - 1;
    for (unsigned i = 0; i < destSize; ++i) {
        for (unsigned k = 0; k < 4; ++k) {
            taps->m_indices[4 * (size_t)i + k] = (2 * i + k - 1) & mask;
            taps->m_weights[4 * (size_t)i + k] = weights[k];
        }
    }
}

// Only the columns some tap reads are converted: a strong reduction reads few of them.
static unsigned ScaleUsedColumns(unsigned* used, const ScaleTaps& columns, unsigned tapColumns,
                                 unsigned sourceWidth) {
    uint8_t* marks = (uint8_t*)MEM_ALLOC(sourceWidth, MEM_FLAG_ZERO);
    for (size_t i = 0; i < (size_t)tapColumns * 4; ++i)
        marks[columns.m_indices[i]] = 1;
    unsigned count = 0;
    for (unsigned x = 0; x < sourceWidth; ++x) {
        if (marks[x])
            used[count++] = x;
    }
    MemFree(marks);
    return count;
}

static void ScaleConvertRow(float* values, const uint32_t* row, const unsigned* used, unsigned usedCount) {
    for (unsigned i = 0; i < usedCount; ++i) {
        uint32_t pixel = row[used[i]];
        float* out = values + 4 * (size_t)used[i];
        for (unsigned c = 0; c < 4; ++c)
            out[c] = (float)((pixel >> (8 * c)) & 0xFF);
    }
}

// The source row from the cache, converted into a slot no tap of the current destination row
// still needs when it is not there yet.
static const float* ScaleFetchRow(ScaleRow cache[SCALE_ROWS], const unsigned needed[4], unsigned source,
                                  const uint32_t* sourceBits, unsigned sourceWidth, const unsigned* used,
                                  unsigned usedCount) {
    for (unsigned s = 0; s < SCALE_ROWS; ++s) {
        if (cache[s].m_source == (int)source)
            return cache[s].m_values;
    }
    // At most four rows are needed and the cache has four slots, so one is always free.
    unsigned s = 0;
    while (s < SCALE_ROWS && (cache[s].m_source == (int)needed[0] || cache[s].m_source == (int)needed[1] ||
                              cache[s].m_source == (int)needed[2] || cache[s].m_source == (int)needed[3]))
        ++s;
    ASSERT(s < SCALE_ROWS);
    ScaleConvertRow(cache[s].m_values, sourceBits + (size_t)source * sourceWidth, used, usedCount);
    cache[s].m_source = (int)source;
    return cache[s].m_values;
}

// The pixel from its sums. Lane 3 of plain is the alpha; lane 3 of weighted is unused.
static uint32_t ScaleFinish(ScaleLanes plain, ScaleLanes weighted) {
    ScaleLanes clamped = ScaleClamp(plain);
    float alpha = clamped[3];
    uint32_t a = ScaleRound(alpha);
    if (a != 0 && a != 255)
        clamped = ScaleClamp(weighted / alpha);
    uint32_t out = a << 24;
    for (unsigned c = 0; c < 3; ++c)
        out |= ScaleRound(clamped[c]) << (8 * c);
    return out;
}

// SCALE_GROUP neighbouring pixels from their 4 x 4 taps each: rows[m] at column columns[4p + k],
// weight rowWeights[m] x columnWeights[4p + k]. Each pixel sums its taps in the same order as
// alone; the pixels' sums are independent chains that the processor overlaps.
static void ScalePixels(uint32_t out[SCALE_GROUP], const float* const rows[4], const unsigned* columns,
                        const float rowWeights[4], const float* columnWeights) {
    ScaleLanes plain[SCALE_GROUP] = {};
    ScaleLanes weighted[SCALE_GROUP] = {};
    // Unrolled, so that the sums stay in registers.
    for (unsigned m = 0; m < 4; ++m) {
#pragma GCC unroll 4
        for (unsigned k = 0; k < 4; ++k) {
#pragma GCC unroll 4
            for (unsigned p = 0; p < SCALE_GROUP; ++p) {
                ScaleLanes pixel;
                memcpy(&pixel, rows[m] + 4 * (size_t)columns[4 * p + k], sizeof(pixel));
                float w = rowWeights[m] * columnWeights[4 * p + k];
                float wa = w * pixel[3];
                plain[p] += w * pixel;
                weighted[p] += wa * pixel;
            }
        }
    }
    for (unsigned p = 0; p < SCALE_GROUP; ++p)
        out[p] = ScaleFinish(plain[p], weighted[p]);
}

// The column taps run to a whole number of groups; the taps past the last column read column 0
// with weight 0, and their pixels are dropped.
static void ScaleFilter(uint32_t* destBits, const Coord2u& destDims, const uint32_t* sourceBits,
                        const Coord2u& sourceDims, const ScaleTaps& columns, const ScaleTaps& rows) {
    unsigned* used = (unsigned*)MEM_ALLOC((size_t)sourceDims.x * sizeof(unsigned), 0);
    unsigned usedCount = ScaleUsedColumns(used, columns, ScaleGroupCount(destDims.x), sourceDims.x);
    ScaleRow cache[SCALE_ROWS];
    for (ScaleRow& row : cache) {
        row.m_values = (float*)MEM_ALLOC((size_t)sourceDims.x * 4 * sizeof(float), 0);
        row.m_source = -1;
    }
    for (unsigned y = 0; y < destDims.y; ++y) {
        const unsigned* needed = rows.m_indices + 4 * (size_t)y;
        const float* rowValues[4];
        for (unsigned m = 0; m < 4; ++m)
            rowValues[m] = ScaleFetchRow(cache, needed, needed[m], sourceBits, sourceDims.x, used, usedCount);
        const float* rowWeights = rows.m_weights + 4 * (size_t)y;
        uint32_t* dest = destBits + (size_t)y * destDims.x;
        for (unsigned x = 0; x < destDims.x; x += SCALE_GROUP) {
            uint32_t out[SCALE_GROUP];
            ScalePixels(out, rowValues, columns.m_indices + 4 * (size_t)x, rowWeights,
                        columns.m_weights + 4 * (size_t)x);
            unsigned count = destDims.x - x < SCALE_GROUP ? destDims.x - x : SCALE_GROUP;
            for (unsigned p = 0; p < count; ++p)
                dest[x + p] = out[p];
        }
    }
    for (ScaleRow& row : cache)
        MemFree(row.m_values);
    MemFree(used);
}

void ImgScaleBicubic(uint32_t* destBits, const Coord2u& destDims, const uint32_t* sourceBits,
                     const Coord2u& sourceDims, float sharpness) {
    ScaleTaps columns = ScaleTapsAlloc(ScaleGroupCount(destDims.x));
    ScaleTaps rows = ScaleTapsAlloc(destDims.y);
    if (MathIsPow2(destDims.x) && MathIsPow2(destDims.y) && sourceDims.x == 2 * destDims.x &&
        sourceDims.y == 2 * destDims.y) {
        // 1/2 + s/8 and -s/8, taken from the kernel itself: written out, the first differs from
        // it in the last bit for about one sharpness in sixteen.
        const float b12 = B2(0.5f, sharpness);
        const float b03 = B3(0.5f, sharpness);
        ASSERT(b12 == B2(0.5f, sharpness));
        ASSERT(b03 == B3(0.5f, sharpness));
        const float weights[4] = {b03, b12, b12, b03};
        ScaleTapsHalve(&columns, destDims.x, weights);
        ScaleTapsHalve(&rows, destDims.y, weights);
    } else {
        ScaleTapsGeneral(&columns, destDims.x, sourceDims.x, sharpness);
        ScaleTapsGeneral(&rows, destDims.y, sourceDims.y, sharpness);
    }
    ScaleFilter(destBits, destDims, sourceBits, sourceDims, columns, rows);
    ScaleTapsFree(&columns);
    ScaleTapsFree(&rows);
}
