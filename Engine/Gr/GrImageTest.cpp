#include "Engine/Gr/GrImage.h"

#include "Base/Rtl/Array.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMtex.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

// A one-level DXT5 MTEX file of dims.
TArray<uint8_t> OneLevelFile(unsigned format, Coord2u dims) {
    void** image = GrImageCreate(format, dims, 1, nullptr);
    uint64_t bytes = ImgCalcFormatLevelSize(format, dims, 0);
    for (uint64_t i = 0; i < bytes; ++i)
        ((uint8_t*)image[0])[i] = (uint8_t)(i * 13 >> 3);
    TArray<uint8_t> file;
    EXPECT_TRUE(GrImageSaveToMemory(&file, u"t.MTEX", image, nullptr, format, dims, 1));
    EXPECT_GE(file.GrowthStep(), 65536u);
    GrImageFree(image);
    return file;
}

}  // namespace

TEST(GrImage, LoadReadsTexturesAndRefusesTheRest) {
    TArray<uint8_t> file = OneLevelFile(GR_FORMAT_DXT5, {64, 32});
    void** slots;
    uint32_t* palette;
    unsigned format, levels;
    Coord2u dims;
    ASSERT_TRUE(GrImageLoad(file.Ptr(), file.Count(), &slots, &palette, &format, &dims, &levels));
    EXPECT_EQ(format, (unsigned)GR_FORMAT_DXT5);
    EXPECT_EQ(dims.x, 64u);
    EXPECT_EQ(levels, 1u);
    EXPECT_EQ(palette, nullptr);
    GrImageFree(slots);

    // A payload cut short fails the load; unknown data and no data fail the probes.
    EXPECT_FALSE(GrImageLoad(file.Ptr(), file.Count() - 1, &slots, nullptr, &format, &dims, &levels));
    const uint8_t junk[32] = {'J', 'U', 'N', 'K'};
    EXPECT_FALSE(GrImageLoad(junk, sizeof(junk), &slots, nullptr, &format, &dims, &levels));
    EXPECT_EQ(slots, nullptr);
    EXPECT_EQ(format, (unsigned)GR_FORMATS);
    EXPECT_EQ(levels, 0u);
    EXPECT_FALSE(GrImageLoad(nullptr, 0, &slots, nullptr, &format, &dims, &levels));
}

TEST(GrImage, SaveChoosesTheWriterByExtension) {
    void** image = GrImageCreate(GR_FORMAT_DXT1, {8, 8}, 0, nullptr);
    memset(image[0], 0, 32);
    TArray<uint8_t> file;
    const struct {
        const char16_t* name;
        bool saved;
    } cases[] = {{u"a.mtex", true}, {u"MTTX", true}, {u"b.c.MtEx", true}, {u"x.bmp.txt", false}, {u"mtex.", false}};
    for (const auto& c : cases)
        EXPECT_EQ(GrImageSaveToMemory(&file, c.name, image, nullptr, GR_FORMAT_DXT1, {8, 8}, 0), c.saved);
    GrImageFree(image);
}

TEST(GrImage, BloatRebuildsTheChainStepByStep) {
    TArray<uint8_t> file = OneLevelFile(GR_FORMAT_DXT5, {256, 128});
    TArray<uint8_t> out;
    void* state = nullptr;
    unsigned calls = 0;
    int result;
    do {
        result = GrImageBloatTexture(file.Count(), file.Ptr(), &out, &state);
        ++calls;
        ASSERT_LT(calls, 100u);
    } while (state);
    EXPECT_EQ(result, 1);
    // Load, working image, 8 scaled levels, 8 converted levels, save.
    EXPECT_EQ(calls, 1 + 1 + 8 + 8 + 1u);
    unsigned format, levels;
    Coord2u dims;
    ASSERT_TRUE(ImgMtexProbe(out.Ptr(), out.Count(), &format, &dims, &levels));
    EXPECT_EQ(levels, 9u);

    // All at once gives the same file.
    TArray<uint8_t> once;
    EXPECT_EQ(GrImageBloatTexture(file.Count(), file.Ptr(), &once, nullptr), 1);
    ASSERT_EQ(once.Count(), out.Count());
    EXPECT_EQ(memcmp(once.Ptr(), out.Ptr(), out.Count()), 0);

    // Not a texture: refused before any state exists.
    EXPECT_EQ(GrImageBloatTexture(3, "MTE", &out, &state), 0);
    file[0] = 'X';
    EXPECT_EQ(GrImageBloatTexture(file.Count(), file.Ptr(), &out, &state), 0);
    EXPECT_EQ(state, nullptr);
}

TEST(GrImage, BloatFailsCleanlyOnDataThatDoesNotLoad) {
    TArray<uint8_t> file = OneLevelFile(GR_FORMAT_DXT1, {16, 16});
    TArray<uint8_t> out;
    void* state = nullptr;
    EXPECT_EQ(GrImageBloatTexture(20, file.Ptr(), &out, &state), 0);
    EXPECT_EQ(state, nullptr);
}
