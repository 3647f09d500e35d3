#pragma once
// A chunk's box map: which boxes of the quadtree over its cells exist, the triangle map its
// leaves share, and the chain of its leaf boxes in curve order. Chains are lists of 16-bit
// box numbers stored in 34-byte blocks from one array per terrain.

#include "Base/Rtl/Array.h"

#include <stdint.h>

constexpr unsigned BOX_BITS_BYTES = 172;  // byte 0 is 0xFF, then one bit per box 1..1364
constexpr unsigned BOX_TRI_MAP_BYTES = 512;
constexpr unsigned BOX_MAP_BYTES = BOX_BITS_BYTES + BOX_TRI_MAP_BYTES;
constexpr unsigned CHAIN_INLINE = 4;
constexpr unsigned CHAIN_BLOCK_VALUES = 16;

struct TrnChainBlock {
    uint16_t next;  // 0 ends a chain
    uint16_t values[CHAIN_BLOCK_VALUES];
};
static_assert(sizeof(TrnChainBlock) == 34);

// The terrain's block allocator. Block 0 is never handed out; free blocks link through next.
struct TrnChainBlocks {
    TArray<TrnChainBlock> m_chunkBuffer;
    uint16_t freeList;
};

struct TrnChain {
    TrnChainBlocks* m_allocator;  // none until the owning record is reset
    uint16_t inlineValues[CHAIN_INLINE];
    uint16_t head;      // first block of the values past the inline ones, 0 when none
    uint16_t cursor;    // block being filled or read
    uint16_t count;
    uint16_t position;  // values filled (or read) so far
};

struct TrnChunkBox {
    uint32_t count;  // leaf boxes: 1 unsplit, 3 more per split
    TrnChain chain;
    uint8_t* map;  // BOX_MAP_BYTES: box bits, then the triangle map
    uint32_t checksum;  // with count, tells two maps apart
    uint8_t* triMap;  // map + BOX_BITS_BYTES
};

void ChainBlocksInit(TrnChainBlocks* blocks);
void ChainBlocksDestroy(TrnChainBlocks* blocks);

void ChainInit(TrnChain* chain, TrnChainBlocks* allocator);
// Takes blocks for n values; returns the head (the last block taken).
uint16_t ChainAlloc(TrnChain* chain, unsigned n);
void ChainFree(TrnChainBlocks* blocks, uint16_t head);
// Frees the chain's blocks and leaves it empty.
void ChainClear(TrnChain* chain);
// Takes rhs's values; rhs is left empty.
void ChainMove(TrnChain* chain, TrnChain* rhs);
// Reading in order: ChainBegin, then ChainNext once per value.
void ChainBegin(TrnChain* chain);
uint16_t ChainNext(TrnChain* chain);

void BoxInit(TrnChunkBox* box, TrnChainBlocks* allocator);
void BoxFree(TrnChunkBox* box);
// The unsplit map of a reset record: one leaf, no chain, cleared triangle map.
void BoxReset(TrnChunkBox* box, TrnChainBlocks* allocator);
void BoxSetFull(TrnChunkBox* box);
void BoxSplit(TrnChunkBox* box, unsigned index);
bool BoxExists(const TrnChunkBox& box, unsigned index);
bool BoxIsSplit(const TrnChunkBox& box, unsigned index);
unsigned BoxFindExisting(const TrnChunkBox& box, unsigned index);
void BoxBuildLeafChain(TrnChunkBox* box);
void BoxCopy(TrnChunkBox* box, TrnChunkBox* rhs);
void BoxMoveChain(TrnChunkBox* box, TrnChunkBox* rhs);
