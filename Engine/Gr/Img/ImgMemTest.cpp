#include "Engine/Gr/Img/ImgMem.h"

#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Tests/Support/TestSupport.h"

#include <string.h>

namespace {

constexpr size_t P = sizeof(void*);

size_t Offset(void* const* block, unsigned level) {
    return (size_t)((uint8_t*)block[level] - (uint8_t*)block);
}

size_t SlotCount(void** block, unsigned levels) {
    // The smallest level follows the slot array directly (no palette).
    return Offset(block, levels - 1) / P;
}

// Fills level l of an image with bytes of value seed + l.
void FillLevels(void** block, unsigned format, const Coord2u& dims, unsigned levels, uint8_t seed) {
    for (unsigned l = 0; l < levels; ++l)
        memset(block[l], seed + l, (size_t)ImgCalcFormatLevelSize(format, dims, l));
}

bool LevelHolds(void* level, size_t bytes, uint8_t value) {
    for (size_t i = 0; i < bytes; ++i) {
        if (((uint8_t*)level)[i] != value)
            return false;
    }
    return true;
}

} // namespace

TEST(ImgMem, TwoDimensionalLayoutSmallestLevelFirst) {
    void** block = ImgMemAlloc(GR_FORMAT_ARGB_8888, {4, 4}, 0, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Offset(block, 2), 12 * P);
    EXPECT_EQ(Offset(block, 1), 12 * P + 4);
    EXPECT_EQ(Offset(block, 0), 12 * P + 20);
    for (unsigned slot = 3; slot < 12; ++slot)
        EXPECT_EQ(block[slot], nullptr) << slot;
    EXPECT_GE(MemSize(block), 12 * P + 84);
    EXPECT_TRUE(ImgMemValidate(block, GR_FORMAT_ARGB_8888, {4, 4}, 3, false));
    EXPECT_TRUE(ImgMemValidate(block, GR_FORMAT_ARGB_8888, {4, 4}, 0, false));
    FillLevels(block, GR_FORMAT_ARGB_8888, {4, 4}, 3, 1);
    MemFree(block);
}

TEST(ImgMem, PaletteFollowsTheSlotsWhenAskedFor) {
    uint32_t* palette = nullptr;
    void** block = ImgMemAlloc(GR_FORMAT_P_8, {2, 2}, 0, &palette);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ((uint8_t*)palette, (uint8_t*)block + 12 * P);
    EXPECT_EQ(Offset(block, 1), 12 * P + 1024);
    EXPECT_EQ(Offset(block, 0), 12 * P + 1028);
    EXPECT_GE(MemSize(block), 12 * P + 1032);
    memset(palette, 0xAB, IMG_PALETTE_BYTES);
    EXPECT_TRUE(ImgMemValidate(block, GR_FORMAT_P_8, {2, 2}, 2, true));
    // The palette makes the slots look many more than they are.
    EXPECT_FALSE(ImgMemValidate(block, GR_FORMAT_P_8, {2, 2}, 2, false));
    MemFree(block);

    block = ImgMemAlloc(GR_FORMAT_P_8, {2, 2}, 0, nullptr);
    EXPECT_EQ(Offset(block, 1), 12 * P);
    MemFree(block);

    palette = (uint32_t*)&palette;
    block = ImgMemAlloc(GR_FORMAT_ARGB_8888, {2, 2}, 0, &palette);
    EXPECT_EQ(palette, nullptr);
    EXPECT_EQ(Offset(block, 1), 12 * P);
    EXPECT_TRUE(ImgMemValidate(block, GR_FORMAT_ARGB_8888, {2, 2}, 0, true));
    MemFree(block);

    block = ImgMemAllocBlock(32, {1, 1}, {2, 2}, 0, &palette);
    EXPECT_EQ((uint8_t*)palette, (uint8_t*)block + 12 * P);
    EXPECT_TRUE(ImgMemValidateBlock(block, 32, {1, 1}, {2, 2}, 0, true));
    MemFree(block);
}

TEST(ImgMem, SlotCountIsLevelsPlusFiveAndAtLeastTwelve) {
    struct Case {
        Coord2u dims;
        unsigned levels;
        unsigned chain;
        size_t slots;
    };
    const Case cases[] = {
        {{128, 128}, 0, 8, 13}, {{64, 64}, 0, 7, 12},  {{1, 1}, 0, 1, 12},
        {{128, 128}, 3, 3, 12}, {{64, 64}, 40, 7, 12}, {{65535, 1}, 0, 17, 22},
    };
    for (const Case& c : cases) {
        void** block = ImgMemAlloc(GR_FORMAT_L_8, c.dims, c.levels, nullptr);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(SlotCount(block, c.chain), c.slots) << c.dims.x;
        EXPECT_NE(block[c.chain - 1], nullptr);
        EXPECT_EQ(block[c.chain], nullptr);
        EXPECT_TRUE(ImgMemValidate(block, GR_FORMAT_L_8, c.dims, c.chain, false));
        FillLevels(block, GR_FORMAT_L_8, c.dims, c.chain, 0);
        MemFree(block);
    }
}

TEST(ImgMem, LevelsStartOnMultiplesOfFour) {
    void** block = ImgMemAlloc(GR_FORMAT_RGB_888, {7, 3}, 0, nullptr);
    unsigned levels = ImgCalcLevelCount({7, 3});
    for (unsigned l = 0; l < levels; ++l)
        EXPECT_EQ(Offset(block, l) % 4, 0u) << l;
    EXPECT_TRUE(ImgMemValidate(block, GR_FORMAT_RGB_888, {7, 3}, 0, false));
    FillLevels(block, GR_FORMAT_RGB_888, {7, 3}, levels, 0);
    MemFree(block);
}

TEST(ImgMem, ReallocLevelsKeepsTheSharedLevels) {
    const unsigned format = GR_FORMAT_ARGB_8888;
    void** block = ImgMemAlloc(format, {4, 4}, 0, nullptr);
    FillLevels(block, format, {4, 4}, 3, 10);

    block = ImgMemReallocFormatLevels(block, format, {8, 8}, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(ImgMemValidate(block, format, {8, 8}, 4, false));
    EXPECT_EQ(block[4], nullptr);
    for (unsigned l = 1; l < 4; ++l)
        EXPECT_TRUE(LevelHolds(block[l], (size_t)ImgCalcFormatLevelSize(format, {8, 8}, l), (uint8_t)(10 + l - 1))) << l;
    memset(block[0], 99, 256);

    block = ImgMemReallocFormatLevels(block, format, {4, 4}, 3);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(ImgMemValidate(block, format, {4, 4}, 3, false));
    EXPECT_EQ(block[3], nullptr);
    for (unsigned l = 0; l < 3; ++l)
        EXPECT_TRUE(LevelHolds(block[l], (size_t)ImgCalcFormatLevelSize(format, {4, 4}, l), (uint8_t)(10 + l))) << l;

    // The same count returns the block untouched.
    EXPECT_EQ(ImgMemReallocFormatLevels(block, format, {4, 4}, 0), block);
    MemFree(block);
}

TEST(ImgMem, DroppingALargeLevelGivesItsMemoryBack) {
    const unsigned format = GR_FORMAT_ARGB_8888;
    void** block = ImgMemAlloc(format, {256, 256}, 0, nullptr);
    FillLevels(block, format, {256, 256}, 9, 1);
    block = ImgMemReallocFormatLevels(block, format, {128, 128}, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(ImgMemValidate(block, format, {128, 128}, 8, false));
    for (unsigned l = 0; l < 8; ++l)
        EXPECT_TRUE(LevelHolds(block[l], (size_t)ImgCalcFormatLevelSize(format, {128, 128}, l), (uint8_t)(2 + l)));
    MemFree(block);
}

TEST(ImgMem, ValidationRejectsMalformedBlocks) {
    const unsigned format = GR_FORMAT_ARGB_8888;
    const Coord2u dims = {4, 4};
    ImgMemLayout layout;
    ImgMemCalcLayout(&layout, 32, {1, 1}, dims, 3, 12, false);
    EXPECT_EQ(layout.slotBytes, 12 * P);
    EXPECT_EQ(layout.paletteBytes, 0u);
    EXPECT_EQ(layout.bitsBytes, 84u);
    size_t total = (size_t)(layout.slotBytes + layout.bitsBytes);

    void** block = (void**)MEM_ALLOC(total, 0);
    ImgMemFillSlots(block, 32, {1, 1}, dims, 3, 12, 0);
    EXPECT_TRUE(ImgMemValidate(block, format, dims, 3, false));
    block[7] = block;
    EXPECT_FALSE(ImgMemValidate(block, format, dims, 3, false));
    block[7] = nullptr;
    block[1] = (uint8_t*)block[1] + 4;
    EXPECT_FALSE(ImgMemValidate(block, format, dims, 3, false));
    MemFree(block);

    // More than 4096 bytes beyond the layout.
    block = (void**)MEM_ALLOC(total + 8192, 0);
    ImgMemFillSlots(block, 32, {1, 1}, dims, 3, 12, 0);
    EXPECT_FALSE(ImgMemValidate(block, format, dims, 3, false));
    MemFree(block);

    EXPECT_FALSE(ImgMemValidate(nullptr, format, dims, 3, false));
}

TEST(ImgMem, SixFaceBlocks) {
    const unsigned format = GR_FORMAT_DXT1;
    const Coord2u dims = {8, 8};
    void*** cube = ImgMemAllocUnpaletted(format, dims, 0);
    ASSERT_NE(cube, nullptr);
    ImgMemLayout layout;
    ImgMemCalcLayout(&layout, 4, {4, 4}, dims, 4, 12, false);
    // Faces start on pointer boundaries, so their slot arrays are aligned.
    size_t faceBytes = (size_t)((layout.slotBytes + layout.bitsBytes + P - 1) / P * P);
    for (unsigned face = 0; face < IMG_MEM_FACES; ++face) {
        EXPECT_EQ((uint8_t*)cube[face], (uint8_t*)cube + 6 * P + face * faceBytes) << face;
        EXPECT_EQ((uintptr_t)cube[face] % P, 0u);
        EXPECT_EQ(Offset(cube[face], 3), 12 * P);
        EXPECT_EQ(cube[face][4], nullptr);
        FillLevels(cube[face], format, dims, 4, (uint8_t)(face * 16));
    }
    EXPECT_GE(MemSize(cube), 6 * faceBytes + 6 * P);
    for (unsigned face = 0; face < IMG_MEM_FACES; ++face) {
        for (unsigned l = 0; l < 4; ++l)
            EXPECT_TRUE(LevelHolds(cube[face][l], (size_t)ImgCalcFormatLevelSize(format, dims, l), (uint8_t)(face * 16 + l)));
    }
    EXPECT_TRUE(ImgMemValidateCube(cube, format, dims, 0));
    EXPECT_FALSE(ImgMemValidateCube(cube, format, {16, 16}, 0));
    void** face3 = cube[3];
    cube[3] = cube[2];
    EXPECT_FALSE(ImgMemValidateCube(cube, format, dims, 0));
    cube[3] = face3;
    cube[5][6] = cube;
    EXPECT_FALSE(ImgMemValidateCube(cube, format, dims, 0));
    MemFree(cube);

    // A face whose bytes are no multiple of the pointer size.
    cube = ImgMemAllocCubeBlock(8, {1, 1}, {1, 1}, 0);
    EXPECT_EQ((uintptr_t)cube[1] % P, 0u);
    EXPECT_TRUE(ImgMemValidateCubeBlock(cube, 8, {1, 1}, {1, 1}, 0));
    MemFree(cube);
    EXPECT_FALSE(ImgMemValidateCube(nullptr, format, dims, 0));
}

TEST(ImgMem, ImagesOfMaxAllocBytesOrMoreAreRefused) {
    uint32_t* palette = (uint32_t*)&palette;
    EXPECT_EQ(ImgMemAlloc(GR_FORMAT_P_8, {65535, 65535}, 0, &palette), nullptr);
    EXPECT_EQ(palette, nullptr);
    EXPECT_EQ(ImgMemAlloc(GR_FORMAT_ARGB_8888, {0xFFFFFFFF, 0xFFFFFFFF}, 1, nullptr), nullptr);
    EXPECT_EQ(ImgMemAllocUnpaletted(GR_FORMAT_ARGB_8888, {16384, 8192}, 1), nullptr);

    void** block = ImgMemAlloc(GR_FORMAT_ARGB_8888, {4, 4}, 0, nullptr);
    FillLevels(block, GR_FORMAT_ARGB_8888, {4, 4}, 3, 5);
    EXPECT_EQ(ImgMemReallocFormatLevels(block, GR_FORMAT_ARGB_8888, {32768, 32768}, 0), nullptr);
    EXPECT_TRUE(ImgMemValidate(block, GR_FORMAT_ARGB_8888, {4, 4}, 3, false));
    EXPECT_TRUE(LevelHolds(block[0], 64, 5));
    MemFree(block);
}

TEST(ImgMemDeathTest, BadArgumentsStop) {
    ImgMemLayout layout;
    void* noLevels[12] = {};
    EXPECT_ASSERT(ImgMemAlloc(GR_FORMATS, {4, 4}, 0, nullptr), "format < GR_FORMATS");
    EXPECT_ASSERT(ImgMemAlloc(GR_FORMAT_ARGB_8888, {0, 4}, 0, nullptr), "dims.x");
    EXPECT_ASSERT(ImgMemAlloc(GR_FORMAT_ARGB_8888, {4, 0}, 0, nullptr), "dims.y");
    EXPECT_ASSERT(ImgMemAllocBlock(32, {3, 1}, {4, 4}, 0, nullptr), "MathIsPow2(blockSize.x)");
    EXPECT_ASSERT(ImgMemAllocBlock(32, {1, 6}, {4, 4}, 0, nullptr), "MathIsPow2(blockSize.y)");
    EXPECT_ASSERT(ImgMemAllocUnpaletted(GR_FORMAT_P_8, {4, 4}, 0), "!(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
    EXPECT_ASSERT(ImgMemReallocFormatLevels(noLevels, GR_FORMAT_P_8, {4, 4}, 0),
                  "!(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
    EXPECT_ASSERT(ImgMemValidateCube(nullptr, GR_FORMAT_P_8, {4, 4}, 0), "!(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
    EXPECT_ASSERT(ImgMemReallocFormatLevels(noLevels, GR_FORMAT_ARGB_8888, {4, 4}, 0), "prevLevels");
    EXPECT_ASSERT(ImgMemCalcLayout(&layout, 32, {1, 1}, {4, 4}, 3, 3, false), "levelSlots > levels");
}
