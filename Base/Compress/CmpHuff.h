#pragma once
// Canonical Huffman codes with descending values: building code lengths from frequencies,
// writing and reading the code tables, and decoding symbols.

#include "Base/Compress/CmpIo.h"

#include <stdint.h>

constexpr unsigned CMP_HUFF_MAX_BITS = 31;
// The largest alphabet: the literal/length alphabet of delta blocks.
constexpr unsigned CMP_HUFF_SYMBOLS_MAX = 314;
// Codes up to this length resolve with one table lookup; longer ones by a search per length.
constexpr unsigned CMP_HUFF_LOOKUP_BITS = 10;

// The encoder's code of one table: m_count symbols transmitted, length 0 = unused. A table
// with one symbol in use has every length 0 and that symbol's code takes no bits.
struct CmpHuffCode {
    unsigned m_count;
    uint8_t m_lengths[CMP_HUFF_SYMBOLS_MAX];
    uint32_t m_codes[CMP_HUFF_SYMBOLS_MAX];
};

void CmpHuffBuild(CmpHuffCode* code, const uint32_t* frequencies, unsigned symbols);
void CmpHuffWriteTable(CmpBitWriter* writer, const CmpHuffCode* code);

inline void CmpHuffPut(CmpBitWriter* writer, const CmpHuffCode* code, unsigned symbol) {
    CmpIoWrite(writer, code->m_codes[symbol], code->m_lengths[symbol]);
}

// Codes for the lengths of symbols 0 to count − 1, in the descending canonical order; false
// when they do not fit the code space. Lengths of 0 get no code.
bool CmpHuffAssignCodes(const uint8_t* lengths, unsigned count, uint32_t* codes);

// The decoder's form of one table.
struct CmpHuffTable {
    // symbol << 8 | code length, or CMP_HUFF_LONG when the code is longer or there is none.
    uint32_t m_lookup[1u << CMP_HUFF_LOOKUP_BITS];
    // Per length: the lowest code of that length left-aligned to 32 bits (all codes of this
    // length or shorter lie at or above it), and the index base into m_symbols.
    uint64_t m_lowest[CMP_HUFF_MAX_BITS + 1];
    uint32_t m_index[CMP_HUFF_MAX_BITS + 1];
    unsigned m_maxBits;
    uint16_t m_symbols[CMP_HUFF_SYMBOLS_MAX];
};

constexpr uint32_t CMP_HUFF_LONG = 0xFF;

// Reads a table of an alphabet of the given size; false on corrupt data: a count beyond the
// alphabet, a run below symbol 0, or lengths that over-fill the code space.
bool CmpHuffReadTable(CmpBitReader* reader, unsigned symbols, CmpHuffTable* table);
// Builds the decoder's table from code lengths (count ≤ CMP_HUFF_SYMBOLS_MAX); false when
// they over-fill the code space.
bool CmpHuffBuildTable(CmpHuffTable* table, const uint8_t* lengths, unsigned count);

// The lookup entry of a code longer than the lookup, from the next 32 bits; CMP_HUFF_LONG
// when they match no code. Takes no reader, so that a caller's reader can stay in registers.
uint32_t CmpHuffDecodeLong(const CmpHuffTable* table, uint32_t window);

// One symbol; false when the bits match no code (an empty table matches none). Takes up to
// CMP_HUFF_MAX_BITS bits: refill the reader first.
inline bool CmpHuffDecode(CmpBitReader* reader, const CmpHuffTable* table, unsigned* symbol) {
    uint32_t entry = table->m_lookup[CmpIoPeek(reader, CMP_HUFF_LOOKUP_BITS)];
    if ((entry & 0xFF) == CMP_HUFF_LONG) {
        entry = CmpHuffDecodeLong(table, CmpIoPeek(reader, 32));
        if ((entry & 0xFF) == CMP_HUFF_LONG)
            return false;
    }
    CmpIoSkip(reader, entry & 0xFF);
    *symbol = entry >> 8;
    return true;
}
