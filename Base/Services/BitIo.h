#pragma once
// Bit streams: values of 0 to 32 bits packed least significant bit first into bytes with no
// header; the first value's bit 0 is bit 0 of the first byte, and the last byte is padded
// with zero bits. Reading past the end is not fatal: it sets the reader's error flag.

#include "Base/Rtl/Array.h"

#include <stdint.h>

struct BitReader {
    uint32_t m_error;  // non-zero after a read past the end
    unsigned m_rackBitCount;
    uint64_t m_rackData;
    const uint8_t* m_cursor;
    const uint8_t* m_start;
    const uint8_t* m_end;
};

struct BitWriter {
    unsigned m_rackBitCount;
    uint64_t m_rackData;
    TArray<uint8_t>* m_targetArray;  // receives whole bytes

    // The bodies of BitWriterWrite and BitWriterFlush.
    void Write(unsigned bitCount, uint32_t value);
    void Flush();
};

// The reader does not own the bytes; they must outlive it.
void BitReaderInit(BitReader* reader);
void BitReaderInitArray(BitReader* reader, const TArray<uint8_t>* bytes);
void BitReaderInitBytes(BitReader* reader, const void* data, unsigned length);
// The next count bits as an unsigned value; past the end, the bits that were left (zeros above).
uint32_t BitReaderRead(BitReader* reader, unsigned count);
// Bytes taken from the input so far, those waiting in the rack included.
unsigned BitReaderBytesUsed(const BitReader* reader);
// No error, and every input byte taken.
bool BitReaderIsComplete(const BitReader* reader);
// No bit left in the rack and no byte left.
bool BitReaderAtEnd(const BitReader* reader);
uint32_t BitReaderHasError(const BitReader* reader);

void BitWriterInit(BitWriter* writer);
void BitWriterInitArray(BitWriter* writer, TArray<uint8_t>* bytes);
// value must fit in count bits.
void BitWriterWrite(BitWriter* writer, unsigned count, uint32_t value);
// Appends the last partial byte, if any.
void BitWriterFlush(BitWriter* writer);
