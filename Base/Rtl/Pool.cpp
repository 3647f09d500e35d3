#include "Base/Rtl/Pool.h"

#include "Base/Rtl/Mem.h"

static_assert(POOL_BLOCK_HEADER >= sizeof(void*));

constexpr uint32_t POOL_MIN_BLOCK_BYTES = 256;
constexpr uint32_t POOL_MAX_BLOCK_BYTES = 32768;
constexpr uint32_t POOL_MAX_BLOCK_FLOOR = 512;  // elements a block may always grow to

static void* GetLink(void* p) {
    return *(void**)p;
}

static void SetLink(void* p, void* next) {
    *(void**)p = next;
}

// Every element must hold the free-list link, aligned.
static size_t SlotBytes(size_t elementBytes) {
    size_t bytes = elementBytes < sizeof(void*) ? sizeof(void*) : elementBytes;
    return (bytes + alignof(void*) - 1) & ~(alignof(void*) - 1);
}

static void AddBlock(Pool* pool, size_t slotBytes, const char* label) {
    size_t minSize = POOL_MIN_BLOCK_BYTES / slotBytes;
    size_t maxSize = POOL_MAX_BLOCK_BYTES / slotBytes;
    if (minSize < 1)
        minSize = 1;
    if (maxSize < POOL_MAX_BLOCK_FLOOR)
        maxSize = POOL_MAX_BLOCK_FLOOR;
    size_t size = (size_t)pool->m_blockSize * 2;
    if (size < minSize)
        size = minSize;
    if (size > maxSize)
        size = maxSize;
    pool->m_blockSize = (uint32_t)size;

    uint8_t* block = (uint8_t*)MemAlloc(slotBytes * size + POOL_BLOCK_HEADER, 0, label, 0);
    SetLink(block, pool->m_blockList);
    pool->m_blockList = block;

    // The first element ends up deepest in the free list.
    uint8_t* element = block + POOL_BLOCK_HEADER;
    for (size_t i = 0; i < size; ++i, element += slotBytes) {
        SetLink(element, pool->m_freeList);
        pool->m_freeList = element;
    }
}

void PoolInit(Pool* pool) {
    pool->m_freeList = nullptr;
    pool->m_blockList = nullptr;
    pool->m_blockSize = 0;
}

void* PoolAlloc(Pool* pool, size_t elementBytes, const char* label) {
    if (!pool->m_freeList)
        AddBlock(pool, SlotBytes(elementBytes), label);
    void* element = pool->m_freeList;
    pool->m_freeList = GetLink(element);
    return element;
}

void PoolFree(Pool* pool, void* element) {
    SetLink(element, pool->m_freeList);
    pool->m_freeList = element;
}

void PoolFreeAll(Pool* pool) {
    for (void* block = pool->m_blockList; block;) {
        void* next = GetLink(block);
        MemFree(block);
        block = next;
    }
    PoolInit(pool);
}
