#include "Engine/Services/BitArray2d.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

BitArray2d::~BitArray2d() {
    // One row at a time, so that a long chain does not recurse.
    BitArray2d* row = m_next;
    m_next = nullptr;
    while (row) {
        BitArray2d* next = row->m_next;
        row->m_next = nullptr;
        delete row;
        row = next;
    }
}

TArray<uint32_t>* BitArray2dNextRow(BitArray2dIter* iter) {
    iter->m_row = iter->m_row ? iter->m_row->m_next : iter->m_array;
    return iter->m_row ? &iter->m_row->m_words : nullptr;
}

TArray<uint32_t>* BitArray2dGetRow(BitArray2d* array, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        array = array->m_next;
        ASSERT(array);
    }
    return &array->m_words;
}

void BitArray2dSetRowCount(BitArray2d* array, unsigned lastRow) {
    unsigned width = array->m_words.Count();
    BitArray2d* row = array;
    for (unsigned i = 0; i < lastRow; ++i) {
        if (!row->m_next) {
            row->m_next = new BitArray2d;
            row->m_next->m_words.SetCountZero(width);
        }
        row = row->m_next;
    }
}

void BitArray2dSetWidth(BitArray2d* array, unsigned wordIndex) {
    for (BitArray2d* row = array; row; row = row->m_next) {
        if (row->m_words.Count() < wordIndex + 1)
            row->m_words.SetCountZero(wordIndex + 1);
    }
}
