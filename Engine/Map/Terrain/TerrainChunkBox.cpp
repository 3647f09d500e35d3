#include "Engine/Map/Terrain/TerrainChunkBox.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Map/Terrain/TerrainLodTables.h"

namespace {

TrnChainBlock& Block(TrnChainBlocks* blocks, unsigned index) {
    ASSERT_MSG(index < blocks->m_chunkBuffer.Count(), "index < m_chunkBuffer.Count()");
    return blocks->m_chunkBuffer[index];
}

}  // namespace

void ChainBlocksInit(TrnChainBlocks* blocks) {
    blocks->m_chunkBuffer.Clear();
    blocks->m_chunkBuffer.SetCountZero(1);
    blocks->freeList = 0;
}

void ChainBlocksDestroy(TrnChainBlocks* blocks) {
    blocks->m_chunkBuffer.Clear();
    blocks->freeList = 0;
}

void ChainInit(TrnChain* chain, TrnChainBlocks* allocator) {
    *chain = {};
    chain->m_allocator = allocator;
}

uint16_t ChainAlloc(TrnChain* chain, unsigned n) {
    TrnChainBlocks* blocks = chain->m_allocator;
    ASSERT(blocks);
    uint16_t previous = 0;
    for (unsigned i = 0; i < (n + CHAIN_BLOCK_VALUES - 1) / CHAIN_BLOCK_VALUES; ++i) {
        uint16_t taken = blocks->freeList;
        if (taken) {
            blocks->freeList = Block(blocks, taken).next;
        } else {
            ASSERT_MSG(blocks->m_chunkBuffer.Count() < (1 << 16) - 1, "m_chunkBuffer.Count() < (1 << 16) - 1");
            taken = (uint16_t)blocks->m_chunkBuffer.Add({});
        }
        Block(blocks, taken).next = previous;
        previous = taken;
    }
    return previous;
}

void ChainFree(TrnChainBlocks* blocks, uint16_t head) {
    while (head) {
        TrnChainBlock& block = Block(blocks, head);
        uint16_t next = block.next;
        block.next = blocks->freeList;
        blocks->freeList = head;
        head = next;
    }
}

void ChainClear(TrnChain* chain) {
    if (chain->head)
        ChainFree(chain->m_allocator, chain->head);
    chain->head = chain->cursor = chain->count = chain->position = 0;
}

void ChainMove(TrnChain* chain, TrnChain* rhs) {
    ChainClear(chain);
    ASSERT_MSG(rhs->m_allocator == chain->m_allocator, "rhs->m_allocator == m_allocator");
    for (unsigned i = 0; i < CHAIN_INLINE; ++i)
        chain->inlineValues[i] = rhs->inlineValues[i];
    chain->head = rhs->head;
    chain->cursor = rhs->cursor;
    chain->count = rhs->count;
    chain->position = rhs->position;
    rhs->head = rhs->cursor = rhs->count = rhs->position = 0;
}

void ChainBegin(TrnChain* chain) {
    chain->cursor = chain->head;
    chain->position = 0;
}

uint16_t ChainNext(TrnChain* chain) {
    ASSERT(chain->position < chain->count);
    unsigned at = chain->position++;
    if (at < CHAIN_INLINE)
        return chain->inlineValues[at];
    unsigned slot = (at - CHAIN_INLINE) % CHAIN_BLOCK_VALUES;
    TrnChainBlock& block = Block(chain->m_allocator, chain->cursor);
    uint16_t value = block.values[slot];
    if (slot == CHAIN_BLOCK_VALUES - 1)
        chain->cursor = block.next;
    return value;
}

void BoxInit(TrnChunkBox* box, TrnChainBlocks* allocator) {
    box->map = (uint8_t*)MEM_ALLOC(BOX_MAP_BYTES, 0);
    box->triMap = box->map + BOX_BITS_BYTES;
    ChainInit(&box->chain, allocator);
    BoxReset(box, allocator);
}

void BoxFree(TrnChunkBox* box) {
    ChainClear(&box->chain);
    MemFree(box->map);
    box->map = box->triMap = nullptr;
}

void BoxReset(TrnChunkBox* box, TrnChainBlocks* allocator) {
    ChainClear(&box->chain);
    box->chain.m_allocator = allocator;
    box->count = 1;
    box->checksum = 0;
    MemZero(box->map, BOX_MAP_BYTES);
    box->map[0] = 0xFF;
}

void BoxSetFull(TrnChunkBox* box) {
    MemSet(box->map, 0xFF, BOX_MAP_BYTES);
    box->count = 1024;
    box->checksum = 0xFFFFFFFF;
}

bool BoxExists(const TrnChunkBox& box, unsigned index) {
    ASSERT(index < LOD_BOX_COUNT);
    return !index || (box.map[1 + (index - 1) / 8] & (1u << ((index - 1) % 8)));
}

bool BoxIsSplit(const TrnChunkBox& box, unsigned index) {
    if (index >= LOD_BOX_SPLITTABLE)
        return false;
    // The children's four bits form the nibble at bit 4i of the bits after byte 0.
    return (box.map[1 + index / 2] >> (index % 2 * 4)) & 0xF;
}

void BoxSplit(TrnChunkBox* box, unsigned index) {
    if (index) {
        ASSERT_MSG(BoxExists(*box, index), "m_boxMap[offset] & mask");
        ASSERT_MSG(index < LOD_BOX_SPLITTABLE, "index < (MathRaise4(CHUNK_SIZE_LOG2) - 1) / 3");
    }
    box->map[1 + index / 2] |= (uint8_t)(0xF << (index % 2 * 4));
    box->count += 3;
    box->checksum += (box->count ^ index) | (index << 16);
}

unsigned BoxFindExisting(const TrnChunkBox& box, unsigned index) {
    while (index > 0) {
        if (BoxExists(box, index))
            return index;
        index = (index - 1) / 4;
    }
    return 0;
}

void BoxBuildLeafChain(TrnChunkBox* box) {
    const LodTables& t = LodTablesGet();
    // Fixed scratch on the stack: the walk allocates nothing.
    uint32_t stack[LOD_BOX_COUNT];
    uint16_t leaves[1024];
    unsigned depth = 0, n = 0;
    stack[depth++] = 0;
    while (depth) {
        unsigned p = stack[--depth];
        if (BoxIsSplit(*box, p)) {
            // Push in reverse curve order so the first child pops first.
            unsigned children[4], k = 0;
            for (unsigned c = 4 * p + 1 + t.firstChild[p]; c != LOD_BOX_COUNT; c = LodNextSibling(t, c))
                children[k++] = c;
            ASSERT(k == 4);
            while (k)
                stack[depth++] = children[--k];
        } else {
            leaves[n++] = (uint16_t)p;
        }
    }

    TrnChain* chain = &box->chain;
    ChainClear(chain);
    chain->head = n > CHAIN_INLINE ? ChainAlloc(chain, n - CHAIN_INLINE) : 0;
    chain->count = (uint16_t)n;
    chain->cursor = chain->head;
    for (unsigned i = 0; i < n && i < CHAIN_INLINE; ++i)
        chain->inlineValues[i] = leaves[i];
    for (unsigned i = CHAIN_INLINE; i < n; ++i) {
        unsigned slot = (i - CHAIN_INLINE) % CHAIN_BLOCK_VALUES;
        TrnChainBlock& block = Block(chain->m_allocator, chain->cursor);
        block.values[slot] = leaves[i];
        if (slot == CHAIN_BLOCK_VALUES - 1)
            chain->cursor = block.next;
    }
    chain->position = (uint16_t)n;
}

void BoxCopy(TrnChunkBox* box, TrnChunkBox* rhs) {
    ASSERT_MSG(rhs != box, "rhs != this");
    box->count = rhs->count;
    box->checksum = rhs->checksum;
    MemCopy(box->map, rhs->map, BOX_MAP_BYTES);
    ChainMove(&box->chain, &rhs->chain);
}

void BoxMoveChain(TrnChunkBox* box, TrnChunkBox* rhs) {
    ASSERT_MSG(rhs != box, "rhs != this");
    ChainMove(&box->chain, &rhs->chain);
}
