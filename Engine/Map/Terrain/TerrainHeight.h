#pragma once
// The shipped terrain's height field: per chunk, 4 x 4 blocks of an integer transform whose
// first coefficient has a fixed width and whose other fifteen are Huffman-coded with a table
// the chunk carries. Built on an MSB-first bit store and a canonical Huffman decoder, which
// the shadow codec shares. Bad streams fail the decode; they never read past their bytes.

#include "Base/Rtl/Array.h"

#include <stdint.h>

// Reads most significant bit first; window holds the next windowBits bits, lookahead the
// lookaheadBits loaded after them. A read or skip of more bits than remain sets failed and
// leaves no bits: windowBits never wraps.
struct TerrainBitReader {
    const uint8_t* cursor;
    const uint8_t* start;
    const uint8_t* end;
    uint32_t windowBits;
    uint32_t lookaheadBits;
    uint32_t window;
    uint32_t lookahead;
    bool failed;
};

void TerrainBitReaderInit(TerrainBitReader* reader, const uint8_t* start, const uint8_t* end);
// The top bitCount (1 to 31) bits of the window; missing bits read as 0.
uint32_t TerrainBitReaderPeek(const TerrainBitReader* reader, uint32_t bitCount);
// False, and the reader failed, when fewer than bitCount bits remain.
bool TerrainBitReaderSkip(TerrainBitReader* reader, uint32_t bitCount);
bool TerrainBitReaderRead(TerrainBitReader* reader, uint32_t bitCount, uint32_t* value);
// Bits left in the window: 32 while data lasts.
inline uint32_t TerrainBitReaderBitsLeft(const TerrainBitReader* reader) {
    return reader->windowBits;
}
// Moves to the next byte boundary.
void TerrainBitReaderAlign(TerrainBitReader* reader);
uint32_t TerrainBitReaderBytesConsumed(const TerrainBitReader* reader);

// Writes most significant bit first into [cursor, end); bytes past end are dropped and
// counted in dropped.
struct TerrainBitWriter {
    uint8_t* cursor;
    uint8_t* end;
    uint32_t freeBits;
    uint32_t accumulator;
    uint32_t dropped;
};

void TerrainBitWriterInit(TerrainBitWriter* writer, uint8_t* start, uint8_t* end);
// The bitCount (0 to 31) low bits of value, which has no bits above them.
void TerrainBitWriterPut(TerrainBitWriter* writer, uint32_t bitCount, uint32_t value);
// Writes the accumulator's remaining bits, the last byte padded with 0.
void TerrainBitWriterFlush(TerrainBitWriter* writer);

constexpr uint32_t HUFFMAN_MAX_SYMBOLS = 1024;
constexpr uint32_t HUFFMAN_MAX_LENGTH = 18;

struct HuffmanTable {
    uint32_t symbolCount;
    uint32_t maxLength;
    uint32_t lengthCounts[HUFFMAN_MAX_LENGTH + 1];
    uint32_t total;
    uint32_t symbols[HUFFMAN_MAX_SYMBOLS];
};

struct HuffmanEntry {
    uint16_t symbol;
    uint8_t length;  // 0: no code of up to 8 bits starts with this prefix
};

struct HuffmanDecoder {
    const HuffmanTable* table;
    HuffmanEntry prefix[256];
    uint32_t firstIndex[HUFFMAN_MAX_LENGTH + 1];
    int32_t firstCode[HUFFMAN_MAX_LENGTH + 1];
    int32_t lastCode[HUFFMAN_MAX_LENGTH + 1];  // -1: no code of this length
};

// Reads a table for symbolCount symbols and codes of up to maxLength bits, its counts
// countWidth bits wide. False for a table that is no prefix code: counts wider than 31
// bits, more codes than symbols, lengths over-filling the code space, or too few bits.
bool HuffmanRead(TerrainBitReader* reader, uint32_t countWidth, uint32_t symbolCount, uint32_t maxLength,
                 HuffmanTable* table);
// table must have passed HuffmanRead; the decoder points at it.
void HuffmanBuild(const HuffmanTable* table, HuffmanDecoder* decoder);
// The next symbol; a stream that matches no code gives symbol 0.
uint32_t HuffmanDecode(const HuffmanDecoder* decoder, TerrainBitReader* reader);

constexpr uint32_t HEIGHT_SYMBOLS = 1024;
constexpr uint32_t HEIGHT_MAX_LENGTH = 18;
constexpr uint32_t HEIGHT_COUNT_WIDTH = 8;
constexpr uint32_t HEIGHT_ESCAPE = 1023;

// Decodes every chunk of the dims grid (multiples of 32) from *cursor on and appends the
// heights as little-endian f32 in grid order; *cursor moves past the bytes consumed. On
// failure the output is cut back to its length on entry.
bool HeightDecode(const uint32_t dims[2], const uint8_t** cursor, const uint8_t* end, TArray<uint8_t>* out);

// The block's sixteen samples (row-major) from its coefficients.
void HeightInverseBlock(const int32_t coefs[16], int32_t samples[16]);
