#include "Engine/Map/Terrain/TerrainShadow.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

// The encoder writes whole bytes through a bit writer, so the output end and the dropped
// count are kept in one place.
static void ShadowByte(TerrainBitWriter* out, uint32_t byte) {
    TerrainBitWriterPut(out, 8, byte);
}

void ShadowWriteRun(uint32_t run, TerrainBitWriter* out) {
    ASSERT(run);
    while (run >= 255) {
        ShadowByte(out, 255);
        run -= 254;
    }
    ShadowByte(out, run);
}

void ShadowEncodeRow(TerrainBitReader* reader, uint32_t bitCount, TerrainBitWriter* out) {
    uint32_t value;
    TerrainBitReaderRead(reader, 1, &value);
    if (value)
        ShadowByte(out, 0);
    uint32_t run = 1;
    for (uint32_t i = 1; i < bitCount; ++i) {
        uint32_t bit;
        TerrainBitReaderRead(reader, 1, &bit);
        if (bit == value) {
            ++run;
            continue;
        }
        ShadowWriteRun(run, out);
        value = bit;
        run = 1;
    }
    ShadowWriteRun(run, out);
}

bool ShadowEncode(const uint8_t* rows, uint32_t bitCount, uint32_t stride, uint32_t rowCount, uint32_t capacity,
                  uint8_t* output, uint32_t* written) {
    ASSERT(bitCount);
    ASSERT((bitCount + 7) / 8 <= stride);
    TerrainBitWriter out;
    TerrainBitWriterInit(&out, output, output + capacity);
    for (uint32_t r = 0; r < rowCount; ++r) {
        const uint8_t* row = rows + (size_t)r * stride;
        TerrainBitReader reader;
        TerrainBitReaderInit(&reader, row, row + (bitCount + 7) / 8);
        ShadowEncodeRow(&reader, bitCount, &out);
    }
    TerrainBitWriterFlush(&out);
    *written = (uint32_t)(out.cursor - output);
    return !out.dropped;
}

// Puts count bits of value, at most 31 at a time.
static void ShadowPutBits(TerrainBitWriter* row, uint32_t count, uint32_t value) {
    while (count) {
        uint32_t piece = count < 31 ? count : 31;
        TerrainBitWriterPut(row, piece, value ? (1u << piece) - 1 : 0);
        count -= piece;
    }
}

bool ShadowDecodeRow(const uint8_t** cursor, const uint8_t* end, uint32_t bitCount, TerrainBitWriter* row) {
    uint32_t value = 0, sum = 0;
    while (sum < bitCount && *cursor < end) {
        uint32_t b = *(*cursor)++;
        uint32_t run = b == 255 ? 254 : b;
        if (run > bitCount - sum)
            return false;
        ShadowPutBits(row, run, value);
        sum += run;
        if (b != 255)
            value ^= 1;
    }
    return sum == bitCount;
}

bool ShadowDecode(uint32_t bytes, const uint8_t* input, uint8_t* rows, uint32_t bitCount, uint32_t stride,
                  uint32_t rowCount) {
    ASSERT((bitCount + 7) / 8 <= stride);
    const uint8_t* cursor = input;
    const uint8_t* end = input + bytes;
    for (uint32_t r = 0; r < rowCount; ++r) {
        uint8_t* row = rows + (size_t)r * stride;
        TerrainBitWriter writer;
        TerrainBitWriterInit(&writer, row, row + (bitCount + 7) / 8);
        bool ok = ShadowDecodeRow(&cursor, end, bitCount, &writer);
        TerrainBitWriterFlush(&writer);
        if (!ok)
            return false;
    }
    return true;
}
