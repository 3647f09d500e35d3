#pragma once
// Fixed-size element pools: elements come from blocks that grow in size and go back to
// the heap only all at once. Not locked; the owner serialises access.

#include <stddef.h>
#include <stdint.h>

struct Pool {
    void* m_freeList;      // linked through each free element's first word
    void* m_blockList;     // linked through each block's header
    uint32_t m_blockSize;  // elements in the newest block
};

// Each block starts with this header (the block-list link), padded to the heap's
// alignment so that elements keep the alignment their size allows.
constexpr size_t POOL_BLOCK_HEADER = alignof(max_align_t);

void PoolInit(Pool* pool);
// label names the served type; it tags the pool's heap blocks as their file name.
void* PoolAlloc(Pool* pool, size_t elementBytes, const char* label);
void PoolFree(Pool* pool, void* element);
void PoolFreeAll(Pool* pool);
