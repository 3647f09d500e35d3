#pragma once
// First-in first-out queue of pointers in a ring that doubles when full; the ring is kept
// between uses, so a queue emptied and refilled allocates nothing.

#include <stdint.h>
#include <stdlib.h>

#include "Base/Os/Linux/Exe/ExeAssert.h"

template <class T>
class TFifo {
public:
    TFifo() = default;
    TFifo(const TFifo&) = delete;
    TFifo& operator=(const TFifo&) = delete;
    ~TFifo() { free(m_ring); }

    unsigned Count() const { return m_count; }
    bool Empty() const { return !m_count; }

    void Push(T* item) {
        if (m_count == m_capacity)
            Grow();
        m_ring[(m_head + m_count) & (m_capacity - 1)] = item;
        ++m_count;
    }
    T* Pop() {
        ASSERT_MSG(m_count, "m_count");
        T* item = m_ring[m_head];
        m_head = (m_head + 1) & (m_capacity - 1);
        --m_count;
        return item;
    }
    void Clear() {
        m_head = 0;
        m_count = 0;
    }

private:
    void Grow() {
        unsigned capacity = m_capacity ? m_capacity * 2 : 16;
        T** ring = (T**)malloc(sizeof(T*) * capacity);
        ASSERT(ring);
        for (unsigned i = 0; i < m_count; ++i)
            ring[i] = m_ring[(m_head + i) & (m_capacity - 1)];
        free(m_ring);
        m_ring = ring;
        m_capacity = capacity;
        m_head = 0;
    }

    T** m_ring = nullptr;
    unsigned m_capacity = 0;  // a power of two
    unsigned m_head = 0;
    unsigned m_count = 0;
};
