#pragma once
// Growable arrays. Elements of trivially copyable types are raw bytes: new ones are left
// uninitialised unless zeroed, and they move with memory copies. Other element types are
// constructed, destroyed and moved one by one.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"

#include <new>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <type_traits>
#include <utility>

// The growth step of the run-time library's own arrays.
constexpr unsigned ARRAY_GROWTH_STEP = 64;

// Capacity to allocate for count elements (count > alloc); a doubled step is stored back.
unsigned ArrayGrowCapacity(unsigned count, unsigned alloc, unsigned* growthStep);

// Copies count elements between ranges that must not overlap.
template <class T>
void ArrayCopy(T* dest, const T* source, unsigned count) {
    ASSERT_AT((dest + count <= source) || (source + count <= dest), "Array");
    if constexpr (std::is_trivially_copyable_v<T>) {
        if (count)
            MemCopy(dest, source, (size_t)count * sizeof(T));
    } else {
        for (unsigned i = 0; i < count; ++i)
            new (dest + i) T(source[i]);
    }
}

// Moves count elements into raw storage, leaving the source as raw storage.
template <class T>
void ArrayRelocate(T* dest, T* source, unsigned count) {
    ASSERT_AT((dest + count <= source) || (source + count <= dest), "Array");
    if constexpr (std::is_trivially_copyable_v<T>) {
        if (count)
            MemCopy(dest, source, (size_t)count * sizeof(T));
    } else {
        for (unsigned i = 0; i < count; ++i) {
            new (dest + i) T(std::move(source[i]));
            source[i].~T();
        }
    }
}

// {data, allocated, count}: everything but the choice of capacity when growing.
template <class T>
class TArrayCore {
public:
    TArrayCore(const TArrayCore&) = delete;
    TArrayCore& operator=(const TArrayCore&) = delete;

    unsigned Count() const { return m_count; }
    unsigned Capacity() const { return m_alloc; }
    size_t Bytes() const { return (size_t)m_count * sizeof(T); }
    T* Ptr() { return m_data; }
    const T* Ptr() const { return m_data; }
    T* Term() { return m_data + m_count; }
    const T* Term() const { return m_data + m_count; }
    T& Top() {
        ASSERT_AT(m_count, "Array");
        return m_data[m_count - 1];
    }
    const T& Top() const {
        ASSERT_AT(m_count, "Array");
        return m_data[m_count - 1];
    }
    T& operator[](unsigned index) {
        ASSERT_AT(index < m_count, "Array");
        return m_data[index];
    }
    const T& operator[](unsigned index) const {
        ASSERT_AT(index < m_count, "Array");
        return m_data[index];
    }

    T Pop();
    void DeleteOrdered(unsigned index);
    void DeleteUnordered(unsigned index);
    // Deletes count elements from index on, keeping the order of the rest.
    void DeleteRange(unsigned index, unsigned count);
    // Moves count elements inside the array; the ranges may overlap.
    void Move(unsigned destIndex, unsigned sourceIndex, unsigned count);
    // Drops the elements from count on; the storage stays.
    void Trim(unsigned count);
    // Reallocates to exactly capacity elements, dropping any beyond it.
    void SetCapacity(unsigned capacity);
    // Drops every element and frees the storage.
    void Clear();

protected:
    TArrayCore() : m_data(nullptr), m_alloc(0), m_count(0) {}
    TArrayCore(TArrayCore&& other) : m_data(other.m_data), m_alloc(other.m_alloc), m_count(other.m_count) {
        other.m_data = nullptr;
        other.m_alloc = other.m_count = 0;
    }
    ~TArrayCore() { Clear(); }
    void TakeFrom(TArrayCore* other);

    void Reserve(unsigned capacity) {
        if (capacity > m_alloc)
            Reallocate(capacity);
    }
    void Reallocate(unsigned capacity);
    // Sets the count, growing the storage to capacity when it must grow.
    void Resize(unsigned count, unsigned capacity, bool zero);
    unsigned Append(T&& value, unsigned capacity);
    unsigned Append(const T* source, unsigned count, unsigned capacity);

    T* m_data;
    unsigned m_alloc;
    unsigned m_count;

private:
    static_assert(alignof(T) <= alignof(max_align_t), "the heap aligns blocks for standard types only");
    void Construct(unsigned from, unsigned to, bool zero);
    void Destroy(unsigned from, unsigned to);
};

// The array with a growth step; see ArrayGrowCapacity for the policy.
template <class T>
class TArray : public TArrayCore<T> {
public:
    explicit TArray(unsigned growthStep = ARRAY_GROWTH_STEP) : m_growthStep(growthStep) { ASSERT_AT(growthStep, "Array"); }
    TArray(TArray&& other) : TArrayCore<T>(std::move(other)), m_growthStep(other.m_growthStep) {}
    TArray& operator=(TArray&& other) {
        this->TakeFrom(&other);
        m_growthStep = other.m_growthStep;
        return *this;
    }

    unsigned GrowthStep() const { return m_growthStep; }
    void SetGrowthStep(unsigned growthStep) {
        ASSERT_AT(growthStep, "Array");
        m_growthStep = growthStep;
    }
    void SetCount(unsigned count) { this->Resize(count, Want(count), false); }
    void SetCountZero(unsigned count) { this->Resize(count, Want(count), true); }
    // Appends; returns the new element's index.
    unsigned Add(T value) { return this->Append(std::move(value), Want(this->m_count + 1)); }
    // Appends a copy of count elements (which may lie in this array); returns the first new index.
    unsigned Add(const T* source, unsigned count) { return this->Append(source, count, Want(this->m_count + count)); }

private:
    unsigned Want(unsigned count) {
        return count <= this->m_alloc ? this->m_alloc : ArrayGrowCapacity(count, this->m_alloc, &m_growthStep);
    }

    unsigned m_growthStep;
};

// The lighter form without a growth step: its storage always holds exactly its count.
template <class T>
class TArrayExact : public TArrayCore<T> {
public:
    TArrayExact() = default;
    TArrayExact(TArrayExact&& other) : TArrayCore<T>(std::move(other)) {}
    TArrayExact& operator=(TArrayExact&& other) {
        this->TakeFrom(&other);
        return *this;
    }

    void SetCount(unsigned count) { SetExact(count, false); }
    void SetCountZero(unsigned count) { SetExact(count, true); }
    unsigned Add(T value) { return this->Append(std::move(value), this->m_count + 1); }
    unsigned Add(const T* source, unsigned count) { return this->Append(source, count, this->m_count + count); }

private:
    void SetExact(unsigned count, bool zero) {
        this->Resize(count, count, zero);
        if (this->m_alloc != count)
            this->Reallocate(count);
    }
};

// Bits over 32-bit words: bit i is bit i % 32 of word i / 32. The word count is kept trimmed,
// so the last word is never zero; every bit beyond the words is clear.
class TBitArray : public TArray<uint32_t> {
public:
    explicit TBitArray(unsigned growthStep = ARRAY_GROWTH_STEP) : TArray<uint32_t>(growthStep) {}

    bool TestBit(unsigned bit) const;
    void SetBit(unsigned bit);
    void ClearBit(unsigned bit);
    // Replaces the contents with bytes of data, byte k holding bits 8k to 8k + 7.
    void SetBytes(const void* data, unsigned bytes);
    void Or(const TBitArray& other);
    // Writes a field of count bits (at most 32) at bit position bit.
    void SetBits(unsigned bit, unsigned count, uint32_t value);
    // The first set bit at or after bit, or −1.
    int FindNextSet(unsigned bit) const;
    // The first clear bit at or after bit; past the words every bit is clear.
    int FindNextClear(unsigned bit) const;
    // Drops zero words at the top.
    void TrimZeros();
};

// The text code's names for three of the operations above: the last element of an array of
// two-byte elements, taking it off, and appending a copy of count elements (returns the old count).
template <class T>
T* TArrayTop2(TArrayCore<T>* array) {
    static_assert(sizeof(T) == 2);
    return &array->Top();
}
template <class T>
T TArrayPop2(TArrayCore<T>* array) {
    static_assert(sizeof(T) == 2);
    return array->Pop();
}
template <class T>
unsigned ArrayWordAppend(TArray<T>* array, const T* source, unsigned count) {
    return array->Add(source, count);
}

template <class T>
T TArrayCore<T>::Pop() {
    ASSERT_AT(this->m_count, "Array");
    T value = std::move(m_data[m_count - 1]);
    Destroy(m_count - 1, m_count);
    --m_count;
    return value;
}

template <class T>
void TArrayCore<T>::DeleteOrdered(unsigned index) {
    ASSERT_AT(index < this->m_count, "Array");
    Move(index, index + 1, m_count - index - 1);
    Destroy(m_count - 1, m_count);
    --m_count;
}

template <class T>
void TArrayCore<T>::DeleteUnordered(unsigned index) {
    ASSERT_AT(index < this->m_count, "Array");
    if (index != m_count - 1)
        m_data[index] = std::move(m_data[m_count - 1]);
    Destroy(m_count - 1, m_count);
    --m_count;
}

template <class T>
void TArrayCore<T>::DeleteRange(unsigned index, unsigned count) {
    ASSERT_AT(index + count <= m_count, "Array");
    Move(index, index + count, m_count - index - count);
    Destroy(m_count - count, m_count);
    m_count -= count;
}

template <class T>
void TArrayCore<T>::Move(unsigned destIndex, unsigned sourceIndex, unsigned count) {
    ASSERT_AT(destIndex + count <= this->m_count, "Array");
    ASSERT_AT(sourceIndex + count <= this->m_count, "Array");
    if (!count || destIndex == sourceIndex)
        return;
    if constexpr (std::is_trivially_copyable_v<T>) {
        memmove(m_data + destIndex, m_data + sourceIndex, (size_t)count * sizeof(T));
    } else if (destIndex < sourceIndex) {
        for (unsigned i = 0; i < count; ++i)
            m_data[destIndex + i] = std::move(m_data[sourceIndex + i]);
    } else {
        for (unsigned i = count; i--;)
            m_data[destIndex + i] = std::move(m_data[sourceIndex + i]);
    }
}

template <class T>
void TArrayCore<T>::Trim(unsigned count) {
    ASSERT_AT(count <= this->m_count, "Array");
    Destroy(count, m_count);
    m_count = count;
}

template <class T>
void TArrayCore<T>::SetCapacity(unsigned capacity) {
    if (capacity < m_count)
        Trim(capacity);
    Reallocate(capacity);
}

template <class T>
void TArrayCore<T>::Clear() {
    Destroy(0, m_count);
    MemFree(m_data);
    m_data = nullptr;
    m_alloc = 0;
    m_count = 0;
}

template <class T>
void TArrayCore<T>::TakeFrom(TArrayCore* other) {
    if (other == this)
        return;
    Clear();
    m_data = other->m_data;
    m_alloc = other->m_alloc;
    m_count = other->m_count;
    other->m_data = nullptr;
    other->m_alloc = other->m_count = 0;
}

template <class T>
void TArrayCore<T>::Reallocate(unsigned capacity) {
    ASSERT_AT(m_alloc >= m_count, "Array");
    ASSERT_AT(capacity >= m_count, "Array");
    size_t bytes = (size_t)capacity * sizeof(T);
    if (!bytes) {
        MemFree(m_data);
        m_data = nullptr;
        m_alloc = 0;
        return;
    }
    if (m_data && MemRealloc(m_data, bytes, MEM_FLAG_INPLACE, "Array.cpp", 88)) {
        m_alloc = capacity;
        return;
    }
    // New blocks are reported as the array module's own.
    T* data = (T*)MemAlloc(bytes, 0, "Array.cpp", 88);
    ArrayRelocate(data, m_data, m_count);
    MemFree(m_data);
    m_data = data;
    m_alloc = capacity;
}

template <class T>
void TArrayCore<T>::Resize(unsigned count, unsigned capacity, bool zero) {
    if (count > m_count) {
        Reserve(capacity);
        Construct(m_count, count, zero);
    } else {
        Destroy(count, m_count);
    }
    m_count = count;
}

template <class T>
unsigned TArrayCore<T>::Append(T&& value, unsigned capacity) {
    // value is the caller's own copy, so it cannot be lost when the storage moves.
    unsigned index = m_count;
    Reserve(capacity);
    new (m_data + index) T(std::move(value));
    m_count = index + 1;
    return index;
}

template <class T>
unsigned TArrayCore<T>::Append(const T* source, unsigned count, unsigned capacity) {
    unsigned index = m_count;
    // A source inside this array moves with the storage.
    size_t inside = (uintptr_t)source - (uintptr_t)m_data;
    bool own = m_data && inside < Bytes();
    Reserve(capacity);
    if (own)
        source = (const T*)((uintptr_t)m_data + inside);
    ArrayCopy(m_data + index, source, count);
    m_count = index + count;
    return index;
}

template <class T>
void TArrayCore<T>::Construct(unsigned from, unsigned to, bool zero) {
    if constexpr (std::is_trivially_copyable_v<T>) {
        if (zero && to > from)
            MemZero(m_data + from, (size_t)(to - from) * sizeof(T));
    } else {
        for (unsigned i = from; i < to; ++i) {
            if (zero)
                new (m_data + i) T();
            else
                new (m_data + i) T;
        }
    }
}

template <class T>
void TArrayCore<T>::Destroy(unsigned from, unsigned to) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
        for (unsigned i = from; i < to; ++i)
            m_data[i].~T();
    }
}
