#include "Engine/Gr/GrImage.h"

#include "Base/Rtl/Array.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMtex.h"
#include "Engine/Gr/Img/ImgTestLog.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <string.h>
#include <vector>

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

// A file the writer of name makes of a flat image of format and dims.
std::vector<uint8_t> FlatFile(const char16_t* name, unsigned format, Coord2u dims) {
    uint32_t* palette = nullptr;
    void** image = GrImageCreate(format, dims, 1, &palette);
    memset(image[0], 7, (size_t)ImgCalcFormatLevelSize(format, dims, 0));
    if (palette)
        memset(palette, 0xFF, 1024);
    TArray<uint8_t> file;
    EXPECT_TRUE(GrImageSaveToMemory(&file, name, image, palette, format, dims, 1));
    GrImageFree(image);
    return std::vector<uint8_t>(file.Ptr(), file.Ptr() + file.Count());
}

void PutLe(std::vector<uint8_t>* file, size_t at, uint32_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i)
        (*file)[at + i] = (uint8_t)(value >> (8 * i));
}

void PutBe32(std::vector<uint8_t>* file, size_t at, uint32_t value) {
    for (unsigned i = 0; i < 4; ++i)
        (*file)[at + i] = (uint8_t)(value >> (24 - 8 * i));
}

}  // namespace

// Small files whose headers claim huge images: each is refused by its reader with a logged
// error before anything is allocated or filled for the claim.
TEST(GrImage, LoadRefusesClaimsBeyondTheFile) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        void (*claim)(std::vector<uint8_t>* file, uint32_t w, uint32_t h);
        const char* reader;
    };
    const Case cases[] = {
        {"TGA, run-length", FlatFile(u"a.tga", GR_FORMAT_L_8, {128, 1}),
         [](std::vector<uint8_t>* f, uint32_t w, uint32_t h) {
             PutLe(f, 12, w, 2);
             PutLe(f, 14, h, 2);
         },
         "ImgTgaProbe()"},
        {"BMP, run-length", FlatFile(u"a.rle", GR_FORMAT_P_8, {64, 1}),
         [](std::vector<uint8_t>* f, uint32_t w, uint32_t h) {
             PutLe(f, 18, w, 4);
             PutLe(f, 22, h, 4);
         },
         "ImgBmpProbe()"},
        {"PCX", FlatFile(u"a.pcx", GR_FORMAT_RGB_888, {63, 1}),
         [](std::vector<uint8_t>* f, uint32_t w, uint32_t h) {
             PutLe(f, 8, w - 1, 2);
             PutLe(f, 10, h - 1, 2);
             PutLe(f, 66, w, 2);
         },
         "ImgPcxProbe()"},
        {"PSD", FlatFile(u"a.psd", GR_FORMAT_L_8, {8, 8}),
         [](std::vector<uint8_t>* f, uint32_t w, uint32_t h) {
             PutBe32(f, 14, h);
             PutBe32(f, 18, w);
         },
         "ImgPsdProbe()"},
    };
    ImgTestLog log;
    for (const Case& c : cases) {
        for (uint32_t side : {4096u, 40000u}) {
            SCOPED_TRACE(testing::Message() << c.name << " claiming " << side << " x " << side);
            ASSERT_LT(c.file.size(), 2048u);
            std::vector<uint8_t> file = c.file;
            c.claim(&file, side, side);
            void** slots;
            unsigned format, levels;
            Coord2u dims;
            EXPECT_FALSE(GrImageLoad(file.data(), file.size(), &slots, nullptr, &format, &dims, &levels));
            EXPECT_EQ(slots, nullptr);
            std::vector<std::string> errors = log.Errors();
            ASSERT_FALSE(errors.empty());
            EXPECT_NE(errors[0].find(c.reader), std::string::npos) << errors[0];
        }
    }
}

// Readers whose files hold every byte of their images still meet the longest side.
TEST(GrImage, LoadRefusesSidesBeyondTheLongest) {
    ImgTestLog log;
    for (uint32_t side : {IMG_FILE_MAX_SIDE, IMG_FILE_MAX_SIDE + 4}) {
        SCOPED_TRACE(side);
        TArray<uint8_t> file = OneLevelFile(GR_FORMAT_DXT1, {side, 4});
        void** slots;
        unsigned format, levels;
        Coord2u dims;
        bool loaded = GrImageLoad(file.Ptr(), file.Count(), &slots, nullptr, &format, &dims, &levels);
        std::vector<std::string> errors = log.Errors();
        if (side == IMG_FILE_MAX_SIDE) {
            EXPECT_TRUE(loaded);
            EXPECT_TRUE(errors.empty());
            GrImageFree(slots);
            continue;
        }
        EXPECT_FALSE(loaded);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("GrImageLoad(): 16388 x 4 pixels: the sides may be 1 to 16384"), std::string::npos)
            << errors[0];
    }
}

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
