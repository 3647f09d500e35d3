#pragma once
// The base of every object held through handles: a reference count that any thread may
// change, and deletion through the virtual destructor when the last reference goes.

#include <atomic>
#include <stdint.h>

class CRefObject {
public:
    CRefObject() : m_refCount(0) {}
    CRefObject(const CRefObject&) = delete;
    CRefObject& operator=(const CRefObject&) = delete;
    // Stops when references remain.
    virtual ~CRefObject();

    void IncRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the object, on this thread, when this was the last reference.
    void DecRef();
    int32_t GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_refCount;
};
