#include "Engine/Gr/GrImage.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/GrTextureTestFiles.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgMtex.h"
#include "Engine/Gr/Img/ImgTestLog.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <string.h>
#include <filesystem>
#include <functional>
#include <string>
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

namespace {

// An image of format whose every level is filled from pixel (an ARGB 8888 rule of x, y and
// level), through a conversion from ARGB 8888.
void** PatternImage(unsigned format, Coord2u dims, unsigned levels,
                    const std::function<uint32_t(unsigned, unsigned, unsigned)>& pixel, uint32_t** palette = nullptr) {
    if (!levels)
        levels = GrImageGetLevelCount(dims);
    void** argb = GrImageCreate(GR_FORMAT_ARGB_8888, dims, levels, nullptr);
    for (unsigned l = 0; l < levels; ++l) {
        unsigned w = dims.x >> l ? dims.x >> l : 1, h = dims.y >> l ? dims.y >> l : 1;
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
                ((uint32_t*)argb[l])[y * w + x] = pixel(x, y, l);
    }
    if (format == GR_FORMAT_ARGB_8888)
        return argb;
    void** image = GrImageCreate(format, dims, levels, palette);
    EXPECT_TRUE(GrImageBlt(image, palette ? *palette : nullptr, format, argb, nullptr, GR_FORMAT_ARGB_8888, dims,
                           levels, 0));
    GrImageFree(argb);
    return image;
}

// Level l of an image in ARGB 8888.
std::vector<uint32_t> Pixels(void* const* slots, const uint32_t* palette, unsigned format, Coord2u dims,
                             unsigned l) {
    Coord2u ld = {dims.x >> l ? dims.x >> l : 1, dims.y >> l ? dims.y >> l : 1};
    void** argb = GrImageCreate(GR_FORMAT_ARGB_8888, ld, 1, nullptr);
    const void* level = slots[l];
    EXPECT_TRUE(GrImageBlt(argb, nullptr, GR_FORMAT_ARGB_8888, &level, palette, format, ld, 1, 0));
    std::vector<uint32_t> out((uint32_t*)argb[0], (uint32_t*)argb[0] + ld.x * ld.y);
    GrImageFree(argb);
    return out;
}

uint32_t Opaque(unsigned x, unsigned y, unsigned level) {
    return 0xFF000000u | (x * 37 + level * 50) << 16 | (y * 23) << 8 | ((x ^ y) * 11 & 0xFF);
}

// A P 8 image of dims whose pixel x takes entry x % 4; entry 2 gets alpha.
void** PalettedImage(Coord2u dims, uint8_t alpha, uint32_t** palette) {
    void** image = GrImageCreate(GR_FORMAT_P_8, dims, 1, palette);
    for (unsigned i = 0; i < 256; ++i)
        (*palette)[i] = 0xFF000000u | i * 0x010203u;
    (*palette)[2] = (uint32_t)alpha << 24 | 0x00405060;
    for (unsigned y = 0; y < dims.y; ++y)
        for (unsigned x = 0; x < dims.x; ++x)
            ((uint8_t*)image[0])[y * dims.x + x] = (uint8_t)(x % 4);
    return image;
}

class GrImageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        IoInit();
        m_folder = TestMakeTempFolder("GrImage");
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::u16string Path(const std::string& name) const { return GrTestWide((m_folder / name).string()); }
    // Through the file layer, which has the writes it took in hand.
    std::string Read(const std::string& name) const {
        HFile file = FileOpenPath(Path(name).c_str(), FILE_OPEN_READ, nullptr);
        if (!file)
            return std::string();
        uint32_t bytes = 0;
        void* data = FileReadAll(file, &bytes);
        std::string out(data ? (const char*)data : "", data ? bytes : 0);
        if (data)
            FileReleaseData(file, data);
        HandleClose(file);
        return out;
    }
    std::filesystem::path m_folder;
};

}  // namespace

// Without a palette output a paletted file arrives in RGB 888 when its palette is opaque,
// else in ARGB 8888, the pixels those of the palette. BMP palette entries hold no alpha (the
// fourth byte is reserved), so the translucent palette comes in a TGA colour map.
TEST(GrImage, PalettedFilesLoadFlatByTheirPalettesAlpha) {
    const Coord2u dims = {8, 4};
    const struct {
        const char16_t* name;
        uint8_t alpha;
        unsigned format;
    } cases[] = {
        {u"a.bmp", 0xFF, GR_FORMAT_RGB_888},
        {u"a.rle", 0xFF, GR_FORMAT_RGB_888},
        {u"a.bmp", 0x80, GR_FORMAT_RGB_888},
        {u"a.tga", 0xFF, GR_FORMAT_RGB_888},
        {u"a.tga", 0x80, GR_FORMAT_ARGB_8888},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (char)c.name[2] << (char)c.name[3] << (char)c.name[4] << " alpha "
                                        << (int)c.alpha);
        uint32_t* palette = nullptr;
        void** image = PalettedImage(dims, c.alpha, &palette);
        TArray<uint8_t> file;
        ASSERT_TRUE(GrImageSaveToMemory(&file, c.name, image, palette, GR_FORMAT_P_8, dims, 1));

        void** slots = nullptr;
        uint32_t* loadedPalette = nullptr;
        unsigned format = 0, levels = 0;
        Coord2u loadedDims;
        ASSERT_TRUE(GrImageLoad(file.Ptr(), file.Count(), &slots, nullptr, &format, &loadedDims, &levels));
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(levels, 1u);
        std::vector<uint32_t> pixels = Pixels(slots, nullptr, format, dims, 0);
        for (unsigned i = 0; i < pixels.size(); ++i) {
            uint32_t want = palette[i % dims.x % 4];
            if (c.format == GR_FORMAT_RGB_888)
                want |= 0xFF000000u;
            ASSERT_EQ(pixels[i], want) << i;
        }
        GrImageFree(slots);

        // With a palette output the image stays paletted.
        ASSERT_TRUE(GrImageLoad(file.Ptr(), file.Count(), &slots, &loadedPalette, &format, &loadedDims, &levels));
        EXPECT_EQ(format, (unsigned)GR_FORMAT_P_8);
        ASSERT_NE(loadedPalette, nullptr);
        GrImageFree(slots);
        GrImageFree(image);
    }
}

// Every writer's file that a reader reads comes back as it went out (JPEG and raw bytes have
// no reader). Each case has a file of its own: what is at stake is the round trip by the
// extension (of either case), not a rewrite of a file just written.
TEST_F(GrImageFileTest, RoundTripsByExtension) {
    const Coord2u dims = {16, 8};
    const struct {
        const char* name;
        unsigned format;
        unsigned levels;  // written
        unsigned loadedFormat;
        unsigned loadedLevels;
    } cases[] = {
        {"a.mtex", GR_FORMAT_DXT1, 0, GR_FORMAT_DXT1, 5},
        {"a.mttx", GR_FORMAT_DXT5, 3, GR_FORMAT_DXT5, 3},
        {"a.dds", GR_FORMAT_ARGB_8888, 0, GR_FORMAT_ARGB_8888, 5},
        {"b.dds", GR_FORMAT_DXT5, 2, GR_FORMAT_DXT5, 2},
        {"a.bmp", GR_FORMAT_RGB_888, 1, GR_FORMAT_RGB_888, 1},
        {"b.Bmp", GR_FORMAT_RGB_565, 1, GR_FORMAT_RGB_565, 1},
        {"a.rle", GR_FORMAT_P_8, 1, GR_FORMAT_P_8, 1},
        {"a.tga", GR_FORMAT_ARGB_8888, 1, GR_FORMAT_ARGB_8888, 1},
        {"a.pcx", GR_FORMAT_RGB_888, 1, GR_FORMAT_RGB_888, 1},
        {"a.dcx", GR_FORMAT_RGB_888, 1, GR_FORMAT_RGB_888, 1},
        {"a.psd", GR_FORMAT_RGB_888, 1, GR_FORMAT_RGB_888, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " format " << c.format);
        uint32_t* palette = nullptr;
        void** image = c.format == GR_FORMAT_P_8 ? PalettedImage(dims, 0xFF, &palette)
                                                 : PatternImage(c.format, dims, 0, Opaque);
        std::u16string path = Path(c.name);
        ASSERT_TRUE(GrImageSaveToFile(path.c_str(), image, palette, c.format, dims, c.levels));

        void** slots = nullptr;
        uint32_t* loadedPalette = nullptr;
        unsigned format = 0, levels = 0;
        Coord2u loadedDims;
        ASSERT_TRUE(GrImageLoadFile(path.c_str(), &slots, &loadedPalette, &format, &loadedDims, &levels));
        EXPECT_EQ(format, c.loadedFormat);
        EXPECT_EQ(loadedDims.x, dims.x);
        EXPECT_EQ(loadedDims.y, dims.y);
        ASSERT_EQ(levels, c.loadedLevels);
        for (unsigned l = 0; l < levels; ++l) {
            std::vector<uint32_t> want = Pixels(image, palette, c.format, dims, l);
            std::vector<uint32_t> got = Pixels(slots, loadedPalette, format, dims, l);
            EXPECT_EQ(got, want) << "level " << l;
        }
        GrImageFree(slots);
        GrImageFree(image);
    }
}

// The extension is the text after the last "."; a name without one is taken whole. Failures
// leave no file behind.
TEST_F(GrImageFileTest, SaveToFileChoosesByExtensionAndReportsFailures) {
    void** image = PatternImage(GR_FORMAT_RGB_888, {8, 8}, 1, Opaque);
    const Coord2u dims = {8, 8};
    void** xrgb = PatternImage(GR_FORMAT_XRGB_8888, dims, 1, Opaque);
    ASSERT_TRUE(GrImageSaveToFile(Path("shot.JPG").c_str(), xrgb, nullptr, GR_FORMAT_XRGB_8888, dims, 1));
    GrImageFree(xrgb);
    std::string jpeg = Read("shot.JPG");
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ((uint8_t)jpeg[0], 0xFF);
    EXPECT_EQ((uint8_t)jpeg[1], 0xD8);

    // A file named just tga is a TGA file, also in a folder whose name holds a ".".
    ASSERT_TRUE(GrImageSaveToFile(Path("tga").c_str(), image, nullptr, GR_FORMAT_RGB_888, dims, 1));
    TArray<uint8_t> tga;
    ASSERT_TRUE(GrImageSaveToMemory(&tga, u"x.tga", image, nullptr, GR_FORMAT_RGB_888, dims, 1));
    EXPECT_EQ(Read("tga"), std::string((const char*)tga.Ptr(), tga.Count()));

    for (const char* name : {"picture", "picture.gif", "picture.", "tga.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(GrImageSaveToFile(Path(name).c_str(), image, nullptr, GR_FORMAT_RGB_888, dims, 1));
        EXPECT_FALSE(std::filesystem::exists(m_folder / name));
    }
    // A "." in a folder's name is not the file's extension.
    std::filesystem::create_directory(m_folder / "shots.tga");
    EXPECT_FALSE(GrImageSaveToFile(Path("shots.tga/picture").c_str(), image, nullptr, GR_FORMAT_RGB_888, dims, 1));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "shots.tga" / "picture"));
    EXPECT_TRUE(GrImageSaveToFile(Path("shots.tga/bmp").c_str(), image, nullptr, GR_FORMAT_RGB_888, dims, 1));
    EXPECT_EQ(Read("shots.tga/bmp").substr(0, 2), "BM");
    // A folder that is not there: the file cannot be opened.
    EXPECT_FALSE(GrImageSaveToFile(Path("missing/a.bmp").c_str(), image, nullptr, GR_FORMAT_RGB_888, dims, 1));

    // By extension into a byte array of the caller's growth step; an unknown extension writes nothing.
    TArray<uint8_t> bytes(16);
    EXPECT_TRUE(GrImageSaveByExtension(u"TGA", image, nullptr, GR_FORMAT_RGB_888, dims, 1, &bytes));
    ASSERT_EQ(bytes.Count(), tga.Count());
    EXPECT_EQ(memcmp(bytes.Ptr(), tga.Ptr(), tga.Count()), 0);
    EXPECT_EQ(bytes.GrowthStep(), 16u);
    TArray<uint8_t> none;
    EXPECT_FALSE(GrImageSaveByExtension(u"a.gif", image, nullptr, GR_FORMAT_RGB_888, dims, 1, &none));
    EXPECT_EQ(none.Count(), 0u);
    GrImageFree(image);
}

TEST_F(GrImageFileTest, LoadFileOfNoOrUnknownFileGivesEmptyOutputs) {
    TestWriteFile(m_folder / "junk.bmp", std::string(64, 'j'));
    TestWriteFile(m_folder / "empty.dds", "");
    for (const char* name : {"absent.dds", "junk.bmp", "empty.dds"}) {
        SCOPED_TRACE(name);
        void** slots = (void**)&slots;
        uint32_t* palette = (uint32_t*)&palette;
        unsigned format = 0, levels = 9;
        Coord2u dims = {5, 5};
        EXPECT_FALSE(GrImageLoadFile(Path(name).c_str(), &slots, &palette, &format, &dims, &levels));
        EXPECT_EQ(slots, nullptr);
        EXPECT_EQ(palette, nullptr);
        EXPECT_EQ(format, (unsigned)GR_FORMATS);
        EXPECT_EQ(dims.x | dims.y, 0u);
        EXPECT_EQ(levels, 0u);
    }
}

// Missing levels come from the level above, scaled: a flat image stays flat down to 1 x 1,
// in its own format.
TEST(GrImage, BuildMipsFillsTheChain) {
    const struct {
        unsigned format;
        Coord2u dims;
        unsigned provided, wanted, levels;
    } cases[] = {
        {GR_FORMAT_RGB_565, {64, 16}, 1, 0, 7},
        {GR_FORMAT_RGB_565, {64, 16}, 1, 20, 7},
        {GR_FORMAT_ARGB_8888, {16, 16}, 2, 4, 4},
        {GR_FORMAT_DXT1, {32, 8}, 1, 0, 6},
        {GR_FORMAT_L_8, {4, 32}, 3, 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.dims.x << " x " << c.dims.y);
        void** image = PatternImage(c.format, c.dims, 0, [&](unsigned, unsigned, unsigned level) {
            return level < c.provided ? 0xFFFFFFFFu : 0xFF000000u;  // white where provided, black below
        });
        GrImageBuildMips(image, nullptr, c.format, c.dims, c.provided, c.wanted, 0.5f);
        for (unsigned l = 0; l < GrImageGetLevelCount(c.dims); ++l) {
            std::vector<uint32_t> pixels = Pixels(image, nullptr, c.format, c.dims, l);
            uint32_t want = l < c.levels ? 0xFFFFFFFFu : 0xFF000000u;
            for (uint32_t p : pixels)
                ASSERT_EQ(p, want) << "level " << l;
        }
        if (c.levels == GrImageGetLevelCount(c.dims)) {
            EXPECT_EQ(Pixels(image, nullptr, c.format, c.dims, c.levels - 1).size(), 1u);  // ends at 1 x 1
        }
        GrImageFree(image);
    }

    // Levels already provided are left as they are.
    void** image = PatternImage(GR_FORMAT_ARGB_8888, {4, 4}, 0, Opaque);
    std::vector<uint32_t> before = Pixels(image, nullptr, GR_FORMAT_ARGB_8888, {4, 4}, 2);
    GrImageBuildMips(image, nullptr, GR_FORMAT_ARGB_8888, {4, 4}, 3, 0, 0.5f);
    EXPECT_EQ(Pixels(image, nullptr, GR_FORMAT_ARGB_8888, {4, 4}, 2), before);
    GrImageFree(image);
}

// Each level of a 64 x 16 chain is the average of the level above: a two-colour level 0 gives
// its mean at 1 x 1.
TEST(GrImage, BuildMipsScalesFromTheLevelAbove) {
    const Coord2u dims = {64, 16};
    void** image = PatternImage(GR_FORMAT_RGB_565, dims, 0, [](unsigned x, unsigned, unsigned) {
        return x < 32 ? 0xFFFF0000u : 0xFF0000FFu;
    });
    GrImageBuildMips(image, nullptr, GR_FORMAT_RGB_565, dims, 1, 0, 0.0f);
    std::vector<uint32_t> level1 = Pixels(image, nullptr, GR_FORMAT_RGB_565, dims, 1);
    ASSERT_EQ(level1.size(), 32u * 8u);
    EXPECT_EQ(level1[0], 0xFFFF0000u);
    EXPECT_EQ(level1[31], 0xFF0000FFu);
    std::vector<uint32_t> last = Pixels(image, nullptr, GR_FORMAT_RGB_565, dims, 6);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_NEAR((int)(last[0] >> 16 & 0xFF), 128, 12);
    EXPECT_NEAR((int)(last[0] & 0xFF), 128, 12);
    EXPECT_EQ(last[0] >> 8 & 0xFF, 0u);
    GrImageFree(image);
}

TEST(GrImage, FlipMirrorsEveryLevelByFlags) {
    const Coord2u dims = {4, 2};
    const struct {
        unsigned flags, levels;
        bool mirrorX, mirrorY;
        unsigned flippedLevels;
    } cases[] = {
        {0, 0, false, false, 3}, {1, 0, true, false, 3}, {2, 0, false, true, 3},
        {3, 0, true, true, 3},   {1, 1, true, false, 1}, {3, 9, true, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " levels " << c.levels);
        void** image = PatternImage(GR_FORMAT_ARGB_8888, dims, 0, Opaque);
        GrImageFlip(image, GR_FORMAT_ARGB_8888, dims, c.levels, c.flags);
        for (unsigned l = 0; l < 3; ++l) {
            unsigned w = dims.x >> l ? dims.x >> l : 1, h = dims.y >> l ? dims.y >> l : 1;
            bool flipped = l < c.flippedLevels;
            std::vector<uint32_t> pixels = Pixels(image, nullptr, GR_FORMAT_ARGB_8888, dims, l);
            for (unsigned y = 0; y < h; ++y)
                for (unsigned x = 0; x < w; ++x) {
                    unsigned sx = flipped && c.mirrorX ? w - 1 - x : x;
                    unsigned sy = flipped && c.mirrorY ? h - 1 - y : y;
                    ASSERT_EQ(pixels[y * w + x], Opaque(sx, sy, l)) << "level " << l << " at " << x << ", " << y;
                }
        }
        GrImageFree(image);
    }
}

// The rectangle lands at its position in every level both chains have (here four of the
// destination's five); the rest of the destination is untouched.
TEST(GrImage, BltRectConvertsIntoEveryLevel) {
    const Coord2u destDims = {16, 8}, sourceDims = {8, 8};
    auto black = [](unsigned, unsigned, unsigned) { return 0xFF000000u; };
    void** dest = PatternImage(GR_FORMAT_RGB_888, destDims, 0, black);
    void** source = PatternImage(GR_FORMAT_ARGB_8888, sourceDims, 0, [](unsigned, unsigned, unsigned) {
        return 0xFF3366FFu;
    });
    ASSERT_TRUE(GrImageBltRect(dest, nullptr, GR_FORMAT_RGB_888, {8, 0}, destDims, source, nullptr,
                               GR_FORMAT_ARGB_8888, {0, 0, 8, 8}, sourceDims, 0, 0));
    for (unsigned l = 0; l < 5; ++l) {
        unsigned w = destDims.x >> l, h = destDims.y >> l ? destDims.y >> l : 1;
        std::vector<uint32_t> pixels = Pixels(dest, nullptr, GR_FORMAT_RGB_888, destDims, l);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                bool inside = l < 4 && x >= w / 2;
                ASSERT_EQ(pixels[y * w + x], inside ? 0xFF3366FFu : 0xFF000000u)
                    << "level " << l << " at " << x << ", " << y;
            }
    }
    // At most the levels asked for.
    void** again = PatternImage(GR_FORMAT_RGB_888, destDims, 0, black);
    ASSERT_TRUE(GrImageBltRect(again, nullptr, GR_FORMAT_RGB_888, {8, 0}, destDims, source, nullptr,
                               GR_FORMAT_ARGB_8888, {0, 0, 8, 8}, sourceDims, 2, 0));
    EXPECT_EQ(Pixels(again, nullptr, GR_FORMAT_RGB_888, destDims, 1)[7], 0xFF3366FFu);
    EXPECT_EQ(Pixels(again, nullptr, GR_FORMAT_RGB_888, destDims, 2)[3], 0xFF000000u);
    GrImageFree(again);
    GrImageFree(source);
    GrImageFree(dest);
}

namespace {

// A DDS file of dims in RGB 565 whose face f holds the value f + 1 in every pixel; with
// cube false it is a plain image.
std::vector<uint8_t> DdsFile(Coord2u dims, bool cube) {
    unsigned levels = GrImageGetLevelCount(dims);
    void** image = GrImageCreate(GR_FORMAT_RGB_565, dims, levels, nullptr);
    uint64_t face = 0;
    for (unsigned l = 0; l < levels; ++l) {
        uint64_t bytes = ImgCalcFormatLevelSize(GR_FORMAT_RGB_565, dims, l);
        for (uint64_t i = 0; i < bytes / 2; ++i)
            ((uint16_t*)image[l])[i] = 1;
        face += bytes;
    }
    TArray<uint8_t> file;
    EXPECT_TRUE(GrImageSaveToMemory(&file, u"c.dds", image, nullptr, GR_FORMAT_RGB_565, dims, levels));
    GrImageFree(image);
    std::vector<uint8_t> out(file.Ptr(), file.Ptr() + file.Count());
    if (cube) {
        PutLe(&out, 112, 0x200 | 0xFC00, 4);  // a cube map with all six faces
        for (unsigned f = 1; f < 6; ++f)
            for (uint64_t i = 0; i < face / 2; ++i) {
                out.push_back((uint8_t)(f + 1));
                out.push_back(0);
            }
    }
    return out;
}

}  // namespace

TEST(GrImage, LoadCubeTakesOnlyCubeMaps) {
    const Coord2u dims = {8, 8};
    std::vector<uint8_t> cube = DdsFile(dims, true);
    void*** faces = nullptr;
    unsigned format = 0, levels = 0;
    Coord2u loadedDims;
    ASSERT_TRUE(GrImageLoadCube(cube.data(), cube.size(), &faces, &format, &loadedDims, &levels));
    EXPECT_EQ(format, (unsigned)GR_FORMAT_RGB_565);
    EXPECT_EQ(loadedDims.x, 8u);
    EXPECT_EQ(levels, 4u);
    for (unsigned f = 0; f < 6; ++f)
        for (unsigned l = 0; l < levels; ++l)
            EXPECT_EQ(((uint16_t*)faces[f][l])[0], f + 1) << "face " << f << " level " << l;
    GrImageFree((void**)faces);

    // The description alone.
    ASSERT_TRUE(GrImageLoadCube(cube.data(), cube.size(), nullptr, &format, &loadedDims, &levels));
    EXPECT_EQ(levels, 4u);

    // A plain DDS, a cube a face short, other data and none: refused with empty outputs.
    std::vector<uint8_t> plain = DdsFile(dims, false);
    std::vector<uint8_t> cut(cube.begin(), cube.begin() + (cube.size() - 2 * 8 * 8 * 2));
    std::vector<uint8_t> tga;
    {
        void** image = PatternImage(GR_FORMAT_ARGB_8888, dims, 1, Opaque);
        TArray<uint8_t> file;
        EXPECT_TRUE(GrImageSaveToMemory(&file, u"a.tga", image, nullptr, GR_FORMAT_ARGB_8888, dims, 1));
        tga.assign(file.Ptr(), file.Ptr() + file.Count());
        GrImageFree(image);
    }
    ImgTestLog log;
    for (const std::vector<uint8_t>* data : {&plain, &cut, &tga}) {
        faces = (void***)&faces;
        EXPECT_FALSE(GrImageLoadCube(data->data(), data->size(), &faces, &format, &loadedDims, &levels));
        EXPECT_EQ(faces, nullptr);
        EXPECT_EQ(format, (unsigned)GR_FORMATS);
        EXPECT_EQ(loadedDims.x | loadedDims.y, 0u);
        EXPECT_EQ(levels, 0u);
    }
    EXPECT_FALSE(GrImageLoadCube(nullptr, 0, &faces, &format, &loadedDims, &levels));
    EXPECT_FALSE(GrImageLoadCube(cube.data(), 0, &faces, &format, &loadedDims, &levels));

    // A plain DDS still loads as a 2-D image.
    void** slots = nullptr;
    EXPECT_TRUE(GrImageLoad(plain.data(), plain.size(), &slots, nullptr, &format, &loadedDims, &levels));
    GrImageFree(slots);
}

TEST(GrImageDeathTest, MisuseStops) {
    void** image = GrImageCreate(GR_FORMAT_DXT1, {16, 16}, 0, nullptr);
    void** argb = GrImageCreate(GR_FORMAT_ARGB_8888, {16, 16}, 0, nullptr);
    EXPECT_ASSERT(GrImageBltRect(image, nullptr, GR_FORMAT_DXT1, {2, 0}, {16, 16}, argb, nullptr, GR_FORMAT_ARGB_8888,
                                {0, 0, 4, 4}, {16, 16}, 0, 0),
                  "!((destPos.x | destDims.x) & (destBlock.x - 1))");
    EXPECT_ASSERT(GrImageBltRect(argb, nullptr, GR_FORMAT_ARGB_8888, {0, 0}, {12, 16}, argb, nullptr,
                                GR_FORMAT_ARGB_8888, {0, 0, 4, 4}, {16, 16}, 0, 0),
                  "MathIsPow2(destDims.x)");
    EXPECT_ASSERT(GrImageBuildMips(image, nullptr, GR_FORMAT_DXT1, {16, 16}, 0, 0, 0.5f),
                  "levelsProvided");
    EXPECT_ASSERT(GrImageBuildMips(image, nullptr, GR_FORMATS, {16, 16}, 1, 0, 0.5f),
                  "format < GR_FORMATS");
    EXPECT_ASSERT(GrImageSaveByExtension(u"a.bmp", image, nullptr, GR_FORMAT_P_8, {16, 16}, 1, nullptr),
                  "palette || !(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
    GrImageFree(argb);
    GrImageFree(image);
}
