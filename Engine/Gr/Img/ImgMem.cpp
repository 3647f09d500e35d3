#include "Engine/Gr/Img/ImgMem.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgCalc.h"

// A heap block may be this much larger than its layout and still be well formed.
constexpr uint64_t MEM_VALIDATE_SLACK = 4096;

static unsigned FixLevels(const Coord2u& dims, unsigned levels) {
    unsigned full = ImgCalcLevelCount(dims);
    return (!levels || levels > full) ? full : levels;
}

static unsigned CalcLevelSlots(unsigned levels) {
    unsigned slots = levels + IMG_MEM_SPARE_SLOTS;
    return slots > IMG_MEM_MIN_SLOTS ? slots : IMG_MEM_MIN_SLOTS;
}

// Sizes saturate at UINT64_MAX, so that absurd dimensions stay refused instead of wrapping.
static uint64_t SizeAdd(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

static uint64_t AlignUp(uint64_t value, uint64_t multiple) {
    return value > UINT64_MAX - (multiple - 1) ? UINT64_MAX : (value + multiple - 1) & ~(multiple - 1);
}

void ImgMemCalcLayout(ImgMemLayout* out, unsigned bitCount, const Coord2u& blockSize, const Coord2u& dims,
                      unsigned levels, uint64_t levelSlots, bool hasPalette) {
    ASSERT(levelSlots > levels);
    out->slotBytes = levelSlots * sizeof(void*);
    out->paletteBytes = hasPalette ? IMG_PALETTE_BYTES : 0;
    uint64_t start = out->slotBytes + out->paletteBytes;
    uint64_t offset = start;
    for (unsigned level = levels; level--;)
        offset = AlignUp(SizeAdd(offset, ImgCalcLevelSize(bitCount, blockSize, dims, level)), 4);
    out->bitsBytes = offset - start;
}

void ImgMemFillSlots(void** slots, unsigned bitCount, const Coord2u& blockSize, const Coord2u& dims, unsigned levels,
                     uint64_t levelSlots, uint64_t paletteBytes) {
    uint64_t offset = levelSlots * sizeof(void*) + paletteBytes;
    for (unsigned level = levels; level--;) {
        slots[level] = (uint8_t*)slots + offset;
        offset = AlignUp(SizeAdd(offset, ImgCalcLevelSize(bitCount, blockSize, dims, level)), 4);
    }
    for (uint64_t slot = levels; slot < levelSlots; ++slot)
        slots[slot] = nullptr;
}

static uint64_t LayoutBytes(const ImgMemLayout& layout) {
    return layout.slotBytes + layout.paletteBytes + layout.bitsBytes;
}

// Each face starts on a pointer boundary, so its slot array is aligned.
static uint64_t FaceBytes(const ImgMemLayout& layout) {
    return AlignUp(layout.slotBytes + layout.bitsBytes, sizeof(void*));
}

constexpr uint64_t MEM_FACE_POINTER_BYTES = IMG_MEM_FACES * sizeof(void*);

void** ImgMemAllocBlock(unsigned bitCount, const Coord2u& blockSize, const Coord2u& dims, unsigned levels,
                        uint32_t** paletteOut) {
    ASSERT(MathIsPow2(blockSize.x));
    ASSERT(MathIsPow2(blockSize.y));
    levels = FixLevels(dims, levels);
    unsigned levelSlots = CalcLevelSlots(levels);
    ImgMemLayout layout;
    ImgMemCalcLayout(&layout, bitCount, blockSize, dims, levels, levelSlots, paletteOut != nullptr);
    uint64_t total = LayoutBytes(layout);
    if (total >= MAX_ALLOC) {
        if (paletteOut)
            *paletteOut = nullptr;
        return nullptr;
    }
    void** block = (void**)MEM_ALLOC((size_t)total, 0);
    ImgMemFillSlots(block, bitCount, blockSize, dims, levels, levelSlots, layout.paletteBytes);
    if (paletteOut)
        *paletteOut = (uint32_t*)((uint8_t*)block + layout.slotBytes);
    return block;
}

void** ImgMemAlloc(unsigned format, const Coord2u& dims, unsigned levels, uint32_t** paletteOut) {
    Coord2u blockSize;
    ImgFmtGetBlockSize(&blockSize, format);
    if (paletteOut && !(ImgFmtClassify(format) & IMG_FMT_PALETTED)) {
        *paletteOut = nullptr;
        paletteOut = nullptr;
    }
    return ImgMemAllocBlock(ImgFmtGetBitCount(format), blockSize, dims, levels, paletteOut);
}

void*** ImgMemAllocCubeBlock(unsigned bitCount, const Coord2u& blockSize, const Coord2u& dims, unsigned levels) {
    ASSERT(MathIsPow2(blockSize.x));
    ASSERT(MathIsPow2(blockSize.y));
    levels = FixLevels(dims, levels);
    unsigned levelSlots = CalcLevelSlots(levels);
    ImgMemLayout layout;
    ImgMemCalcLayout(&layout, bitCount, blockSize, dims, levels, levelSlots, false);
    uint64_t paletteBytes = layout.paletteBytes;
    ASSERT(!paletteBytes);
    uint64_t faceBytes = FaceBytes(layout);
    if (faceBytes >= MAX_ALLOC)
        return nullptr;
    uint64_t total = IMG_MEM_FACES * faceBytes + MEM_FACE_POINTER_BYTES;
    if (total >= MAX_ALLOC)
        return nullptr;
    void*** block = (void***)MEM_ALLOC((size_t)total, 0);
    for (unsigned face = 0; face < IMG_MEM_FACES; ++face) {
        void** slots = (void**)((uint8_t*)block + MEM_FACE_POINTER_BYTES + face * faceBytes);
        block[face] = slots;
        ImgMemFillSlots(slots, bitCount, blockSize, dims, levels, levelSlots, 0);
    }
    return block;
}

void*** ImgMemAllocUnpaletted(unsigned format, const Coord2u& dims, unsigned levels) {
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    Coord2u blockSize;
    ImgFmtGetBlockSize(&blockSize, format);
    return ImgMemAllocCubeBlock(ImgFmtGetBitCount(format), blockSize, dims, levels);
}

void** ImgMemReallocLevels(void** block, unsigned bitCount, const Coord2u& blockSize, const Coord2u& dims,
                           unsigned levels) {
    ASSERT(MathIsPow2(blockSize.x));
    ASSERT(MathIsPow2(blockSize.y));
    levels = FixLevels(dims, levels);
    unsigned prevLevels = 0;
    while (block[prevLevels])
        ++prevLevels;
    ASSERT(prevLevels);
    if (prevLevels == levels)
        return block;

    // The smallest level follows the slot array directly.
    uint64_t levelSlots = ((uint8_t*)block[prevLevels - 1] - (uint8_t*)block) / sizeof(void*);
    if (levelSlots >= (uint64_t)levels + 1) {
        ImgMemLayout layout;
        ImgMemCalcLayout(&layout, bitCount, blockSize, dims, levels, levelSlots, false);
        uint64_t total = LayoutBytes(layout);
        if (total >= MAX_ALLOC)
            return nullptr;
        // The shared levels keep their offsets, so the block may grow or shrink where it lies.
        // The heap resizes in place only by what a block already holds, which never gives
        // memory back: a shrink is a plain resize, which keeps a shrinking block in place.
        void* resized = levels < prevLevels ? MEM_REALLOC(block, (size_t)total, 0)
                                            : MEM_REALLOC(block, (size_t)total, MEM_FLAG_INPLACE);
        if (resized) {
            block = (void**)resized;
            ImgMemFillSlots(block, bitCount, blockSize, dims, levels, levelSlots, 0);
            return block;
        }
    }

    void** moved = ImgMemAllocBlock(bitCount, blockSize, dims, levels, nullptr);
    if (!moved)
        return nullptr;
    if (levels > prevLevels) {
        unsigned added = levels - prevLevels;
        for (unsigned level = added; level < levels; ++level)
            MemCopy(moved[level], block[level - added], (size_t)ImgCalcLevelSize(bitCount, blockSize, dims, level));
    } else {
        unsigned dropped = prevLevels - levels;
        for (unsigned level = 0; level < levels; ++level)
            MemCopy(moved[level], block[level + dropped], (size_t)ImgCalcLevelSize(bitCount, blockSize, dims, level));
    }
    MemFree(block);
    return moved;
}

void** ImgMemReallocFormatLevels(void** block, unsigned format, const Coord2u& dims, unsigned levels) {
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    Coord2u blockSize;
    ImgFmtGetBlockSize(&blockSize, format);
    return ImgMemReallocLevels(block, ImgFmtGetBitCount(format), blockSize, dims, levels);
}

// Slots below levels at their offsets, the rest up to levelSlots null.
static bool SlotsMatch(void** slots, unsigned bitCount, const Coord2u& blockSize, const Coord2u& dims,
                       unsigned levels, uint64_t levelSlots, uint64_t paletteBytes) {
    uint64_t offset = levelSlots * sizeof(void*) + paletteBytes;
    for (unsigned level = levels; level--;) {
        if (slots[level] != (uint8_t*)slots + offset)
            return false;
        offset = AlignUp(SizeAdd(offset, ImgCalcLevelSize(bitCount, blockSize, dims, level)), 4);
    }
    for (uint64_t slot = levels; slot < levelSlots; ++slot) {
        if (slots[slot])
            return false;
    }
    return true;
}

bool ImgMemValidateBlock(void** block, unsigned bitCount, const Coord2u& blockSize, const Coord2u& dims,
                         unsigned levels, bool hasPalette) {
    ASSERT(MathIsPow2(blockSize.x));
    ASSERT(MathIsPow2(blockSize.y));
    if (!block)
        return false;
    levels = FixLevels(dims, levels);
    uint64_t size = MemSize(block);
    if (size <= ((uint64_t)levels + 1) * sizeof(void*))
        return false;
    uint64_t paletteBytes = hasPalette ? IMG_PALETTE_BYTES : 0;
    uint64_t levelSlots = ((uintptr_t)block[levels - 1] - (uintptr_t)block - paletteBytes) / sizeof(void*);
    // A wild slot would make the layout sums wrap around.
    if (levelSlots > size / sizeof(void*))
        return false;
    ImgMemLayout layout;
    ImgMemCalcLayout(&layout, bitCount, blockSize, dims, levels, levelSlots, hasPalette);
    uint64_t total = LayoutBytes(layout);
    if (size < total || size > total + MEM_VALIDATE_SLACK)
        return false;
    return SlotsMatch(block, bitCount, blockSize, dims, levels, levelSlots, paletteBytes);
}

bool ImgMemValidate(void** block, unsigned format, const Coord2u& dims, unsigned levels, bool hasPalette) {
    Coord2u blockSize;
    ImgFmtGetBlockSize(&blockSize, format);
    hasPalette = hasPalette && (ImgFmtClassify(format) & IMG_FMT_PALETTED);
    return ImgMemValidateBlock(block, ImgFmtGetBitCount(format), blockSize, dims, levels, hasPalette);
}

bool ImgMemValidateCubeBlock(void*** block, unsigned bitCount, const Coord2u& blockSize, const Coord2u& dims,
                             unsigned levels) {
    ASSERT(MathIsPow2(blockSize.x));
    ASSERT(MathIsPow2(blockSize.y));
    if (!block)
        return false;
    levels = FixLevels(dims, levels);
    uint64_t size = MemSize(block);
    if (size <= MEM_FACE_POINTER_BYTES + ((uint64_t)levels + 1) * sizeof(void*))
        return false;
    // Face 0 is read where it must lie, not through a face pointer that may be wrong.
    void** face0 = (void**)((uint8_t*)block + MEM_FACE_POINTER_BYTES);
    uint64_t levelSlots = ((uintptr_t)face0[levels - 1] - (uintptr_t)face0) / sizeof(void*);
    if (levelSlots > size / sizeof(void*))
        return false;
    ImgMemLayout layout;
    ImgMemCalcLayout(&layout, bitCount, blockSize, dims, levels, levelSlots, false);
    uint64_t faceBytes = FaceBytes(layout);
    if (faceBytes > size)
        return false;
    uint64_t total = IMG_MEM_FACES * faceBytes + MEM_FACE_POINTER_BYTES;
    if (size < total || size > total + MEM_VALIDATE_SLACK)
        return false;
    for (unsigned face = 0; face < IMG_MEM_FACES; ++face) {
        void** slots = (void**)((uint8_t*)face0 + face * faceBytes);
        if (block[face] != slots)
            return false;
        if (!SlotsMatch(slots, bitCount, blockSize, dims, levels, levelSlots, 0))
            return false;
    }
    return true;
}

bool ImgMemValidateCube(void*** block, unsigned format, const Coord2u& dims, unsigned levels) {
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    Coord2u blockSize;
    ImgFmtGetBlockSize(&blockSize, format);
    return ImgMemValidateCubeBlock(block, ImgFmtGetBitCount(format), blockSize, dims, levels);
}
