#pragma once
// Bit streams of compressed blocks: 32-bit little-endian words, each read from its most
// significant bit down; a value of n bits goes most significant bit first.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

// Writes whole words into a fixed buffer and never past its last whole word; a write that
// would go further sets m_overflow and is dropped.
struct CmpBitWriter {
    uint8_t* m_data;
    size_t m_words;     // capacity
    size_t m_written;   // words stored
    uint64_t m_acc;     // pending bits in its low m_bits bits
    unsigned m_bits;
    bool m_overflow;
};

void CmpIoWriterInit(CmpBitWriter* writer, void* data, size_t bytes);
// Pads the last word with zero bits.
void CmpIoWriterFlush(CmpBitWriter* writer);
// Inline, so that a writer copied into a local can stay in registers.
inline void CmpIoWriterPutWord(CmpBitWriter* writer, uint32_t word) {
    if (writer->m_written >= writer->m_words) {
        writer->m_overflow = true;
        return;
    }
    memcpy(writer->m_data + 4 * writer->m_written, &word, 4);
    ++writer->m_written;
}

// bits <= 32; value holds no bits above them.
inline void CmpIoWrite(CmpBitWriter* writer, uint32_t value, unsigned bits) {
    writer->m_acc = (writer->m_acc << bits) | value;
    writer->m_bits += bits;
    if (writer->m_bits >= 32) {
        writer->m_bits -= 32;
        CmpIoWriterPutWord(writer, (uint32_t)(writer->m_acc >> writer->m_bits));
    }
}

inline size_t CmpIoWriterBytes(const CmpBitWriter* writer) {
    return (writer->m_written + (writer->m_bits ? 1 : 0)) * 4;
}

// Keeps the next 33 to 64 bits left-aligned in m_buffer after every refill, zeros below
// them; reading past the end of the data yields zero bits. Everything is inline so that a
// decoder's local reader lives in registers.
struct CmpBitReader {
    uint64_t m_buffer;
    unsigned m_bits;
    const uint8_t* m_next;
    const uint8_t* m_end;
};

inline void CmpIoRefill(CmpBitReader* reader) {
    while (reader->m_bits <= 32) {
        uint32_t word = 0;
        size_t left = (size_t)(reader->m_end - reader->m_next);
        if (left >= 4) {
            memcpy(&word, reader->m_next, 4);  // little-endian host
            reader->m_next += 4;
        } else if (left) {
            memcpy(&word, reader->m_next, left);  // a partial last word: missing bytes are zeros
            reader->m_next = reader->m_end;
        }
        reader->m_buffer |= (uint64_t)word << (32 - reader->m_bits);
        reader->m_bits += 32;
    }
}

inline void CmpIoReaderInit(CmpBitReader* reader, const void* data, size_t bytes) {
    reader->m_buffer = 0;
    reader->m_bits = 0;
    reader->m_next = (const uint8_t*)data;
    reader->m_end = reader->m_next + bytes;
    CmpIoRefill(reader);
}

// The next bits (1 to 32) without consuming them. A refill leaves at least 33 bits, and
// callers take no more than that before they refill again.
inline uint32_t CmpIoPeek(const CmpBitReader* reader, unsigned bits) {
    return (uint32_t)(reader->m_buffer >> (64 - bits));
}

inline void CmpIoSkip(CmpBitReader* reader, unsigned bits) {
    reader->m_buffer <<= bits;
    reader->m_bits -= bits;
}

// bits 0 to 32; refills itself.
inline uint32_t CmpIoRead(CmpBitReader* reader, unsigned bits) {
    if (!bits)
        return 0;
    CmpIoRefill(reader);
    uint32_t value = CmpIoPeek(reader, bits);
    CmpIoSkip(reader, bits);
    return value;
}
