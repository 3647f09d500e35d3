#pragma once
// Priority queue: a binary heap of element pointers. Each element embeds a priority record
// that holds its owning queue and its heap index, so it can be removed from anywhere.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"

#include <stddef.h>

// The part of every priority record that the queue keeps.
struct PriQLink {
    unsigned_ptr m_unused = 0;     // the queue never reads or writes it
    const void* m_queue = nullptr; // owning queue; null when not queued
    unsigned m_index = 0;          // position in the owner's heap

    bool IsLinked() const { return m_queue != nullptr; }
};

// A millisecond time that wraps: earlier first, by signed difference.
struct PriQTime : PriQLink {
    unsigned m_time = 0;

    bool Precedes(const PriQTime& other) const { return (int)(m_time - other.m_time) < 0; }
};

// A time, then a sequence number for equal times, both compared across wrap-around.
struct PriQTimeSeq : PriQLink {
    unsigned m_time = 0;
    unsigned m_seq = 0;

    bool Precedes(const PriQTimeSeq& other) const {
        if (m_time != other.m_time)
            return (int)(m_time - other.m_time) < 0;
        return (int)(m_seq - other.m_seq) < 0;
    }
};

// Larger values first.
struct PriQFloat : PriQLink {
    float m_priority = 0;

    bool Precedes(const PriQFloat& other) const { return m_priority > other.m_priority; }
};

template <class T, class Priority>
class TPriQ {
public:
    explicit TPriQ(unsigned growthStep = ARRAY_GROWTH_STEP) : m_heap(growthStep) {}
    TPriQ(ptrdiff_t linkOffset, unsigned growthStep) : m_heap(growthStep), m_linkOffset(linkOffset) {}
    // TPriQ<Timer, PriQTime> queue(&Timer::m_priority);
    template <class M>
    explicit TPriQ(Priority M::*link, unsigned growthStep = ARRAY_GROWTH_STEP)
        : m_heap(growthStep), m_linkOffset(ListMemberOffset<T, Priority>(static_cast<Priority T::*>(link))) {}
    TPriQ(const TPriQ&) = delete;
    TPriQ& operator=(const TPriQ&) = delete;
    ~TPriQ() { Clear(); }

    void SetLinkOffset(ptrdiff_t linkOffset) {
        ASSERT_AT(!m_heap.Count(), "PriQ");
        m_linkOffset = linkOffset;
    }

    unsigned Count() const { return m_heap.Count(); }
    // The element that precedes all others, or null.
    T* Top() const { return m_heap.Count() ? m_heap.Ptr()[0] : nullptr; }
    T* operator[](unsigned index) const { return m_heap[index]; }
    Priority* GetPriority(const T* element) const {
        ASSERT_AT(m_linkOffset != LINK_OFFSET_UNINIT, "PriQ");
        return (Priority*)((unsigned_ptr)element + m_linkOffset);
    }

    void Add(T* element);
    // Takes the element at heap index out of the queue and returns it.
    T* Remove(unsigned index);
    // Takes every element out and frees the heap.
    void Clear();

private:
    void Place(T* element, Priority* priority, unsigned index) {
        m_heap.Ptr()[index] = element;
        priority->m_queue = this;
        priority->m_index = index;
    }
    unsigned SiftUp(const Priority* priority, unsigned index);

    TArray<T*> m_heap;
    ptrdiff_t m_linkOffset = LINK_OFFSET_UNINIT;
};

template <class T, class Priority>
unsigned TPriQ<T, Priority>::SiftUp(const Priority* priority, unsigned index) {
    T** heap = m_heap.Ptr();
    while (index) {
        unsigned parent = (index - 1) / 2;
        Priority* parentPriority = GetPriority(heap[parent]);
        if (!priority->Precedes(*parentPriority))
            break;
        Place(heap[parent], parentPriority, index);
        index = parent;
    }
    return index;
}

template <class T, class Priority>
void TPriQ<T, Priority>::Add(T* element) {
    Priority* priority = GetPriority(element);
    ASSERT_AT(!priority->IsLinked(), "PriQ");
    unsigned index = m_heap.Add(element);
    Place(element, priority, SiftUp(priority, index));
}

template <class T, class Priority>
T* TPriQ<T, Priority>::Remove(unsigned index) {
    T* element = m_heap[index];
    Priority* removed = GetPriority(element);
    removed->m_queue = nullptr;
    removed->m_index = 0;

    T* last = m_heap.Pop();
    unsigned count = m_heap.Count();
    if (index == count)
        return element;

    Priority* priority = GetPriority(last);
    T** heap = m_heap.Ptr();
    unsigned up = SiftUp(priority, index);
    if (up != index) {
        Place(last, priority, up);
        return element;
    }
    for (;;) {
        unsigned child = 2 * index + 1;
        if (child >= count)
            break;
        if (child + 1 < count && GetPriority(heap[child + 1])->Precedes(*GetPriority(heap[child])))
            ++child;
        Priority* childPriority = GetPriority(heap[child]);
        if (priority->Precedes(*childPriority))
            break;
        Place(heap[child], childPriority, index);
        index = child;
    }
    Place(last, priority, index);
    return element;
}

template <class T, class Priority>
void TPriQ<T, Priority>::Clear() {
    for (unsigned i = 0; i < m_heap.Count(); ++i) {
        Priority* priority = GetPriority(m_heap.Ptr()[i]);
        priority->m_queue = nullptr;
        priority->m_index = 0;
    }
    m_heap.Clear();
}
