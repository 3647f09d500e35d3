#pragma once
// Image memory: one heap block per image holding its level slot array, the palette of a
// P 8 image and the bits of every level, smallest level first. The block pointer is the
// slot array: callers index it by level and free it with MemFree. A six-face (cube) block
// starts with six pointers, one per face, each face laid out like a 2D block without palette.
//
// Levels 0, or more levels than the full chain of dims has, means the full chain. An image
// whose block would reach MAX_ALLOC bytes is refused with null: dimensions come from files.

#include "Engine/Gr/Img/ImgFmt.h"

#include <stddef.h>
#include <stdint.h>

constexpr unsigned IMG_PALETTE_ENTRIES = 256;
constexpr unsigned IMG_PALETTE_BYTES = IMG_PALETTE_ENTRIES * 4;
// A block has room for levels + 5 slots, and never fewer than this.
constexpr unsigned IMG_MEM_MIN_SLOTS = 12;
constexpr unsigned IMG_MEM_SPARE_SLOTS = 5;
constexpr unsigned IMG_MEM_FACES = 6;

// With a paletteOut that is not null, a P 8 block gets a palette and *paletteOut its
// address; any other format sets *paletteOut to null. Neither bits nor palette are cleared.
void** ImgMemAlloc(unsigned format, const Coord2u& dims, unsigned levels, uint32_t** paletteOut);
// By bit count and block size: a paletteOut that is not null always makes a palette.
void** ImgMemAllocBlock(unsigned bitCount, const Coord2u& blockSize, const Coord2u& dims, unsigned levels,
                        uint32_t** paletteOut);
// Six-face blocks, for formats without a palette; the result is the six face slot arrays.
void*** ImgMemAllocUnpaletted(unsigned format, const Coord2u& dims, unsigned levels);
void*** ImgMemAllocCubeBlock(unsigned bitCount, const Coord2u& blockSize, const Coord2u& dims, unsigned levels);

// Adds a largest level 0 (dims twice the old) or drops it (dims half the old) in a block
// without palette; the levels both chains share keep their bytes. The block may move: use
// the result. Null when the new chain would reach MAX_ALLOC; the old block is then unchanged.
void** ImgMemReallocLevels(void** block, unsigned bitCount, const Coord2u& blockSize, const Coord2u& dims,
                           unsigned levels);
void** ImgMemReallocFormatLevels(void** block, unsigned format, const Coord2u& dims, unsigned levels);

// Whether block is a well-formed block of that description; a malformed one is left as it is.
bool ImgMemValidateBlock(void** block, unsigned bitCount, const Coord2u& blockSize, const Coord2u& dims,
                         unsigned levels, bool hasPalette);
// hasPalette counts only for a paletted format.
bool ImgMemValidate(void** block, unsigned format, const Coord2u& dims, unsigned levels, bool hasPalette);
bool ImgMemValidateCubeBlock(void*** block, unsigned bitCount, const Coord2u& blockSize, const Coord2u& dims,
                             unsigned levels);
bool ImgMemValidateCube(void*** block, unsigned format, const Coord2u& dims, unsigned levels);

// Internal steps, shared with the tests. Offsets count from the start of the block or face.
struct ImgMemLayout {
    uint64_t slotBytes;     // levelSlots pointers
    uint64_t paletteBytes;  // IMG_PALETTE_BYTES or 0
    uint64_t bitsBytes;     // every level, each from a multiple of 4
};

void ImgMemCalcLayout(ImgMemLayout* out, unsigned bitCount, const Coord2u& blockSize, const Coord2u& dims,
                      unsigned levels, uint64_t levelSlots, bool hasPalette);
// Points slots 0 to levels - 1 of the slot array at the start of a block or face at their
// levels, and nulls the rest up to levelSlots.
void ImgMemFillSlots(void** slots, unsigned bitCount, const Coord2u& blockSize, const Coord2u& dims, unsigned levels,
                     uint64_t levelSlots, uint64_t paletteBytes);
