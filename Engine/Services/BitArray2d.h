#pragma once
// A growable two-dimensional bit array: a chain of rows of 32-bit words, the first row
// being the array itself. Rows grow to a common width through BitArray2dSetWidth.

#include "Base/Rtl/Array.h"

#include <stdint.h>

struct BitArray2d {
    TArray<uint32_t> m_words{ARRAY_GROWTH_STEP};
    BitArray2d* m_next = nullptr;

    BitArray2d() = default;
    BitArray2d(const BitArray2d&) = delete;
    BitArray2d& operator=(const BitArray2d&) = delete;
    ~BitArray2d();
};

struct BitArray2dIter {
    BitArray2d* m_array;
    BitArray2d* m_row = nullptr;  // the row last returned

    explicit BitArray2dIter(BitArray2d* array) : m_array(array) {}
};

// Row 0 first, then each following row; null after the last.
TArray<uint32_t>* BitArray2dNextRow(BitArray2dIter* iter);
// Stops when the array has no row n.
TArray<uint32_t>* BitArray2dGetRow(BitArray2d* array, unsigned n);
// Makes rows 0 to lastRow exist; new rows are as wide as row 0, all clear.
void BitArray2dSetRowCount(BitArray2d* array, unsigned lastRow);
// Widens every row narrower than wordIndex + 1 words to that, with clear words.
void BitArray2dSetWidth(BitArray2d* array, unsigned wordIndex);
