#include "Engine/Map/Terrain/TerrainHeight.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"

#include <string.h>

constexpr uint32_t CHUNK_SIZE = 32;

// Loads up to four bytes left-aligned into the lookahead once it is empty, and moves bits
// from it into the window until the window is full or the data ends.
static void TerrainBitReaderRefill(TerrainBitReader* reader) {
    while (reader->windowBits < 32) {
        if (!reader->lookaheadBits) {
            size_t left = (size_t)(reader->end - reader->cursor);
            if (!left)
                return;
            uint32_t bytes = left < 4 ? (uint32_t)left : 4;
            uint32_t value = 0;
            for (uint32_t i = 0; i < bytes; ++i)
                value |= (uint32_t)reader->cursor[i] << (24 - 8 * i);
            reader->cursor += bytes;
            reader->lookahead = value;
            reader->lookaheadBits = 8 * bytes;
        }
        uint32_t take = 32 - reader->windowBits;
        if (take > reader->lookaheadBits)
            take = reader->lookaheadBits;
        uint64_t bits = (uint64_t)reader->lookahead >> (32 - take);
        reader->window |= (uint32_t)(bits << (32 - reader->windowBits - take));
        reader->lookahead = (uint32_t)((uint64_t)reader->lookahead << take);
        reader->lookaheadBits -= take;
        reader->windowBits += take;
    }
}

void TerrainBitReaderInit(TerrainBitReader* reader, const uint8_t* start, const uint8_t* end) {
    ASSERT(start <= end);
    *reader = {start, start, end, 0, 0, 0, 0, false};
    TerrainBitReaderRefill(reader);
}

uint32_t TerrainBitReaderPeek(const TerrainBitReader* reader, uint32_t bitCount) {
    ASSERT(bitCount);
    ASSERT(bitCount < 8 * sizeof(uint32_t));
    return reader->window >> (32 - bitCount);
}

bool TerrainBitReaderSkip(TerrainBitReader* reader, uint32_t bitCount) {
    ASSERT(bitCount < 8 * sizeof(uint32_t));
    // While data lasts the window is full; the lookahead usually holds the bits to shift in.
    if (reader->windowBits == 32 && reader->lookaheadBits >= bitCount && bitCount) {
        reader->window = reader->window << bitCount | reader->lookahead >> (32 - bitCount);
        reader->lookahead <<= bitCount;
        reader->lookaheadBits -= bitCount;
        return true;
    }
    if (bitCount > reader->windowBits) {
        reader->failed = true;
        reader->window = 0;
        reader->windowBits = 0;
        reader->lookahead = 0;
        reader->lookaheadBits = 0;
        reader->cursor = reader->end;
        return false;
    }
    reader->window = (uint32_t)((uint64_t)reader->window << bitCount);
    reader->windowBits -= bitCount;
    TerrainBitReaderRefill(reader);
    return true;
}

bool TerrainBitReaderRead(TerrainBitReader* reader, uint32_t bitCount, uint32_t* value) {
    *value = TerrainBitReaderPeek(reader, bitCount);
    return TerrainBitReaderSkip(reader, bitCount);
}

void TerrainBitReaderAlign(TerrainBitReader* reader) {
    if (reader->windowBits)
        TerrainBitReaderSkip(reader, (reader->windowBits + reader->lookaheadBits) % 8);
}

uint32_t TerrainBitReaderBytesConsumed(const TerrainBitReader* reader) {
    uint64_t bits = (uint64_t)(reader->cursor - reader->start) * 8 - reader->windowBits - reader->lookaheadBits;
    return (uint32_t)((bits + 7) / 8);
}

void TerrainBitWriterInit(TerrainBitWriter* writer, uint8_t* start, uint8_t* end) {
    *writer = {start, end, 32, 0, 0};
}

static void TerrainBitWriterByte(TerrainBitWriter* writer, uint8_t byte) {
    if (writer->cursor < writer->end)
        *writer->cursor++ = byte;
    else
        ++writer->dropped;
}

void TerrainBitWriterPut(TerrainBitWriter* writer, uint32_t bitCount, uint32_t value) {
    ASSERT(bitCount < 8 * sizeof(uint32_t));
    ASSERT(!(value & ~((1u << bitCount) - 1)));
    while (bitCount) {
        uint32_t take = bitCount < writer->freeBits ? bitCount : writer->freeBits;
        uint32_t part = (value >> (bitCount - take)) & ((1u << take) - 1);
        writer->accumulator |= part << (writer->freeBits - take);
        writer->freeBits -= take;
        bitCount -= take;
        if (!writer->freeBits) {
            for (int shift = 24; shift >= 0; shift -= 8)
                TerrainBitWriterByte(writer, (uint8_t)(writer->accumulator >> shift));
            writer->accumulator = 0;
            writer->freeBits = 32;
        }
    }
}

void TerrainBitWriterFlush(TerrainBitWriter* writer) {
    uint32_t bytes = (32 - writer->freeBits + 7) / 8;
    for (uint32_t i = 0; i < bytes; ++i)
        TerrainBitWriterByte(writer, (uint8_t)(writer->accumulator >> (24 - 8 * i)));
    writer->accumulator = 0;
    writer->freeBits = 32;
}

bool HuffmanRead(TerrainBitReader* reader, uint32_t countWidth, uint32_t symbolCount, uint32_t maxLength,
                 HuffmanTable* table) {
    ASSERT(symbolCount && symbolCount <= HUFFMAN_MAX_SYMBOLS);
    ASSERT(maxLength && maxLength <= HUFFMAN_MAX_LENGTH);
    table->symbolCount = symbolCount;
    table->maxLength = maxLength;
    uint32_t width;
    if (!TerrainBitReaderRead(reader, countWidth, &width) || width + 1 >= 32)
        return false;
    table->lengthCounts[0] = 0;
    uint64_t total = 0;
    // The code space left at each length: a count above it over-fills the code.
    uint64_t space = 1;
    for (uint32_t length = 1; length <= maxLength; ++length) {
        uint32_t count;
        if (!TerrainBitReaderRead(reader, width + 1, &count))
            return false;
        space *= 2;
        if (count > space)
            return false;
        space -= count;
        table->lengthCounts[length] = count;
        total += count;
    }
    if (!TerrainBitReaderBitsLeft(reader) || total > symbolCount)
        return false;
    table->total = (uint32_t)total;
    uint32_t symbolBits = MathHighBitPos(symbolCount - 1) + 1;
    for (uint32_t i = 0; i < table->total; ++i) {
        uint32_t symbol;
        if (!TerrainBitReaderRead(reader, symbolBits, &symbol) || symbol >= symbolCount)
            return false;
        table->symbols[i] = symbol;
    }
    return true;
}

void HuffmanBuild(const HuffmanTable* table, HuffmanDecoder* decoder) {
    decoder->table = table;
    memset(decoder->prefix, 0, sizeof(decoder->prefix));
    uint32_t code = 0, index = 0;
    decoder->firstIndex[0] = 0;
    decoder->firstCode[0] = 0;
    decoder->lastCode[0] = -1;
    for (uint32_t length = 1; length <= table->maxLength; ++length) {
        uint32_t count = table->lengthCounts[length];
        decoder->firstIndex[length] = index;
        decoder->firstCode[length] = (int32_t)code;
        for (uint32_t i = 0; i < count; ++i, ++code, ++index) {
            if (length > 8)
                continue;
            uint32_t first = code << (8 - length), last = (code + 1) << (8 - length);
            for (uint32_t v = first; v < last; ++v)
                decoder->prefix[v] = {(uint16_t)table->symbols[index], (uint8_t)length};
        }
        decoder->lastCode[length] = count ? (int32_t)code - 1 : -1;
        code *= 2;
    }
}

uint32_t HuffmanDecode(const HuffmanDecoder* decoder, TerrainBitReader* reader) {
    HuffmanEntry entry = decoder->prefix[reader->window >> 24];
    if (entry.length) {
        TerrainBitReaderSkip(reader, entry.length);
        return entry.symbol;
    }
    uint32_t v = reader->window >> 24;
    if (!TerrainBitReaderSkip(reader, 8))
        return 0;
    for (uint32_t length = 9; length <= decoder->table->maxLength; ++length) {
        uint32_t bit;
        if (!TerrainBitReaderRead(reader, 1, &bit))
            return 0;
        v = 2 * v + bit;
        int32_t last = decoder->lastCode[length];
        if (last != -1 && (int32_t)v <= last && (int32_t)v >= decoder->firstCode[length])
            return decoder->table->symbols[decoder->firstIndex[length] + v - (uint32_t)decoder->firstCode[length]];
    }
    return 0;
}

// (a, b, c, d) -> (a - b - c, a - b + c, a + b - d, a + b + d).
static void InverseLine(int32_t* v, unsigned stride) {
    int32_t a = v[0], b = v[stride], c = v[2 * stride], d = v[3 * stride];
    v[0] = a - b - c;
    v[stride] = a - b + c;
    v[2 * stride] = a + b - d;
    v[3 * stride] = a + b + d;
}

void HeightInverseBlock(const int32_t coefs[16], int32_t samples[16]) {
    memcpy(samples, coefs, 16 * sizeof(int32_t));
    for (unsigned k = 0; k < 4; ++k)
        InverseLine(samples + k, 4);
    for (unsigned r = 0; r < 4; ++r)
        InverseLine(samples + 4 * r, 1);
}

static int32_t SignExtend16(uint32_t value) {
    return (int32_t)(int16_t)(uint16_t)value;
}

struct HeightChunkCodes {
    int32_t dcBase;
    uint32_t dcBits;
    int32_t escBase;
    uint32_t escBits;
};

static bool HeightDecodeBlock(const HeightChunkCodes& codes, const HuffmanDecoder& decoder, TerrainBitReader* reader,
                              float* out) {
    int32_t coefs[16];
    uint32_t value;
    if (!TerrainBitReaderBitsLeft(reader) || !TerrainBitReaderRead(reader, codes.dcBits, &value))
        return false;
    coefs[0] = (int32_t)value + codes.dcBase;
    for (unsigned k = 1; k < 16; ++k) {
        if (!TerrainBitReaderBitsLeft(reader))
            return false;
        uint32_t symbol = HuffmanDecode(&decoder, reader);
        if (symbol == HEIGHT_ESCAPE) {
            if (!TerrainBitReaderRead(reader, codes.escBits, &value))
                return false;
            coefs[k] = (int32_t)value + codes.escBase;
        } else {
            coefs[k] = (int32_t)symbol - 512;
        }
        if (reader->failed)
            return false;
    }
    int32_t samples[16];
    HeightInverseBlock(coefs, samples);
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            out[r * CHUNK_SIZE + c] = (float)samples[4 * r + c];
    return true;
}

// One chunk's 32 x 32 heights, row-major.
static bool HeightDecodeChunk(TerrainBitReader* reader, HuffmanTable* table, HuffmanDecoder* decoder, float* out) {
    uint32_t dcBase, dcBits, escBase, escBits;
    if (!TerrainBitReaderRead(reader, 16, &dcBase) || !TerrainBitReaderRead(reader, 4, &dcBits) ||
        !TerrainBitReaderRead(reader, 16, &escBase) || !TerrainBitReaderRead(reader, 4, &escBits))
        return false;
    HeightChunkCodes codes = {SignExtend16(dcBase), dcBits + 1, SignExtend16(escBase), escBits + 1};
    TerrainBitReaderAlign(reader);
    if (!HuffmanRead(reader, HEIGHT_COUNT_WIDTH, HEIGHT_SYMBOLS, HEIGHT_MAX_LENGTH, table))
        return false;
    HuffmanBuild(table, decoder);
    for (unsigned by = 0; by < CHUNK_SIZE / 4; ++by)
        for (unsigned bx = 0; bx < CHUNK_SIZE / 4; ++bx)
            if (!HeightDecodeBlock(codes, *decoder, reader, out + 4 * by * CHUNK_SIZE + 4 * bx))
                return false;
    TerrainBitReaderAlign(reader);
    return !reader->failed;
}

bool HeightDecode(const uint32_t dims[2], const uint8_t** cursor, const uint8_t* end, TArray<uint8_t>* out) {
    ASSERT(dims[0] % CHUNK_SIZE == 0);
    ASSERT(dims[1] % CHUNK_SIZE == 0);
    uint32_t chunks = (dims[0] / CHUNK_SIZE) * (dims[1] / CHUNK_SIZE);
    // Every block takes at least 16 bits, so a chunk at least 128 bytes: a stream shorter
    // than that fails before the grid is made.
    if ((uint64_t)(end - *cursor) < 128ull * chunks)
        return false;
    unsigned entry = out->Count();
    uint64_t bytes = 4ull * dims[0] * dims[1];
    ASSERT(entry + bytes <= 0xFFFFFFFFull);
    out->SetCount(entry + (unsigned)bytes);
    TerrainBitReader reader;
    TerrainBitReaderInit(&reader, *cursor, end);
    // Per decode, not per chunk: the table and decoder are reused by every chunk.
    HuffmanTable table;
    HuffmanDecoder decoder;
    float chunk[CHUNK_SIZE * CHUNK_SIZE];
    uint8_t* dest = out->Ptr() + entry;
    for (uint32_t i = 0; i < chunks; ++i) {
        if (!HeightDecodeChunk(&reader, &table, &decoder, chunk)) {
            out->Trim(entry);
            return false;
        }
        memcpy(dest + (size_t)i * sizeof(chunk), chunk, sizeof(chunk));
    }
    TerrainBitReaderAlign(&reader);
    *cursor += TerrainBitReaderBytesConsumed(&reader);
    return true;
}
