#include "Base/Rtl/Array.h"

#include <bit>

// Geometric growth until the step matters, then whole steps; very large arrays double their step.
unsigned ArrayGrowCapacity(unsigned count, unsigned alloc, unsigned* growthStep) {
    uint64_t step = *growthStep;
    uint64_t twice = 2 * (uint64_t)alloc;
    if (!alloc)
        return count;
    if (count >= twice && count >= step)
        return count;
    if (count < step)
        return (unsigned)(count > twice ? count : twice);
    if (count >= alloc + step)
        return (unsigned)((count + step - 1) / step * step);
    if (count >= 16 * step) {
        step *= 2;
        *growthStep = (unsigned)step;
    }
    return (unsigned)(alloc + step);
}

bool TBitArray::TestBit(unsigned bit) const {
    unsigned word = bit / 32;
    return word < m_count && ((m_data[word] >> (bit % 32)) & 1);
}

void TBitArray::SetBit(unsigned bit) {
    SetBits(bit, 1, 1);
}

void TBitArray::ClearBit(unsigned bit) {
    if (bit / 32 < m_count)
        SetBits(bit, 1, 0);
}

void TBitArray::SetBytes(const void* data, unsigned bytes) {
    Trim(0);
    SetCountZero((unsigned)(((uint64_t)bytes * 8 + 31) / 32));
    ASSERT_AT(Bytes() >= bytes, "Array.cpp");
    if (bytes)
        MemCopy(m_data, data, bytes);
    TrimZeros();
}

void TBitArray::Or(const TBitArray& other) {
    if (other.m_count > m_count)
        SetCountZero(other.m_count);
    for (unsigned i = 0; i < other.m_count; ++i)
        m_data[i] |= other.m_data[i];
}

void TBitArray::SetBits(unsigned bit, unsigned count, uint32_t value) {
    // Checked first: a shift by more than the width is undefined.
    ASSERT_AT(count <= 8 * sizeof(value), "Array.cpp");
    ASSERT_AT((count == 8 * sizeof(value)) || !(value >> count), "Array.cpp");
    if (!count)
        return;
    uint64_t end = (uint64_t)bit + count;
    unsigned words = (unsigned)((end + 31) / 32);
    if (words > m_count)
        SetCountZero(words);

    unsigned word = bit / 32;
    unsigned shift = bit % 32;
    uint64_t mask = (((uint64_t)1 << count) - 1) << shift;
    uint64_t field = (uint64_t)value << shift;
    m_data[word] = (m_data[word] & ~(uint32_t)mask) | (uint32_t)field;
    if (shift + count > 32)
        m_data[word + 1] = (m_data[word + 1] & ~(uint32_t)(mask >> 32)) | (uint32_t)(field >> 32);
    TrimZeros();
}

int TBitArray::FindNextSet(unsigned bit) const {
    unsigned word = bit / 32;
    if (word >= m_count)
        return -1;
    uint32_t bits = m_data[word] & (~(uint32_t)0 << (bit % 32));
    for (;;) {
        if (bits)
            return (int)(word * 32 + std::countr_zero(bits));
        if (++word >= m_count)
            return -1;
        bits = m_data[word];
    }
}

int TBitArray::FindNextClear(unsigned bit) const {
    unsigned word = bit / 32;
    if (word >= m_count)
        return (int)bit;
    uint32_t bits = ~m_data[word] & (~(uint32_t)0 << (bit % 32));
    for (;;) {
        if (bits)
            return (int)(word * 32 + std::countr_zero(bits));
        if (++word >= m_count)
            return (int)(word * 32);
        bits = ~m_data[word];
    }
}

void TBitArray::TrimZeros() {
    unsigned count = m_count;
    while (count && !m_data[count - 1])
        --count;
    Trim(count);
}
