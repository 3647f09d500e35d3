#include "Base/Rtl/Mem.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <new>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Empty ranges may come with null pointers, which the C library's functions do not allow.
void MemCopy(void* dst, const void* src, size_t bytes) {
    if (bytes)
        memcpy(dst, src, bytes);
}

void MemSet(void* p, int value, size_t bytes) {
    if (bytes)
        memset(p, value, bytes);
}

void MemZero(void* p, size_t bytes) {
    if (bytes)
        memset(p, 0, bytes);
}

int MemCmp(const void* a, const void* b, size_t bytes) {
    const uint8_t* pa = (const uint8_t*)a;
    const uint8_t* pb = (const uint8_t*)b;
    // Four bytes at a time while equal, then the first differing byte decides.
    while (bytes >= 4) {
        uint32_t wa, wb;
        memcpy(&wa, pa, 4);
        memcpy(&wb, pb, 4);
        if (wa != wb)
            break;
        pa += 4;
        pb += 4;
        bytes -= 4;
    }
    for (; bytes; --bytes, ++pa, ++pb) {
        if (*pa != *pb)
            return *pa < *pb ? -1 : 1;
    }
    return 0;
}

// The program's allocations all reach the client heap.
void* operator new(size_t bytes) {
    return MemAlloc(bytes, 0, "Mem.cpp", 25);
}

void* operator new[](size_t bytes) {
    return MemAlloc(bytes, 0, "Mem.cpp", 25);
}

void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    return MemAlloc(bytes, 0, "Mem.cpp", 25);
}

void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
    return MemAlloc(bytes, 0, "Mem.cpp", 25);
}

void operator delete(void* p) noexcept {
    MemFree(p);
}

void operator delete[](void* p) noexcept {
    MemFree(p);
}

void operator delete(void* p, size_t) noexcept {
    MemFree(p);
}

void operator delete[](void* p, size_t) noexcept {
    MemFree(p);
}

// Over-aligned objects need aligned storage, which the C heap gives separately;
// free() releases it like any other block.
static void* AllocAligned(size_t bytes, std::align_val_t align) {
    ASSERT(bytes < MAX_ALLOC);
    size_t alignment = (size_t)align;
    void* block = aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
    if (!block)
        MemOutOfMemory("Mem.cpp", 25);
    return block;
}

void* operator new(size_t bytes, std::align_val_t align) {
    return AllocAligned(bytes, align);
}

void* operator new[](size_t bytes, std::align_val_t align) {
    return AllocAligned(bytes, align);
}

void operator delete(void* p, std::align_val_t) noexcept {
    MemFree(p);
}

void operator delete[](void* p, std::align_val_t) noexcept {
    MemFree(p);
}

void operator delete(void* p, size_t, std::align_val_t) noexcept {
    MemFree(p);
}

void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    MemFree(p);
}
