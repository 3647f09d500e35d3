#pragma once
// Byte functions over the client heap; the program's new and delete go through it too.

#include "Base/Os/Linux/Exe/ExeHeap.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

// The ranges must not overlap; callers assert it.
void MemCopy(void* dst, const void* src, size_t bytes);
void MemSet(void* p, int value, size_t bytes);
void MemZero(void* p, size_t bytes);
// −1, 0 or 1, by the first differing byte taken as unsigned.
int MemCmp(const void* a, const void* b, size_t bytes);

// Unaligned loads and stores in the machine's byte order (little-endian on the program's
// targets), for reading pixels, blocks and file fields in place.
inline uint16_t MemLoad16(const void* p) {
    uint16_t v;
    memcpy(&v, p, sizeof(v));
    return v;
}

inline uint32_t MemLoad32(const void* p) {
    uint32_t v;
    memcpy(&v, p, sizeof(v));
    return v;
}

inline uint64_t MemLoad64(const void* p) {
    uint64_t v;
    memcpy(&v, p, sizeof(v));
    return v;
}

// Stores the low 16 bits.
inline void MemStore16(void* p, uint32_t v) {
    uint16_t w = (uint16_t)v;
    memcpy(p, &w, sizeof(w));
}

inline void MemStore32(void* p, uint32_t v) {
    memcpy(p, &v, sizeof(v));
}

inline void MemStore64(void* p, uint64_t v) {
    memcpy(p, &v, sizeof(v));
}
