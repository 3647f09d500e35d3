#include "Engine/Gr/Img/ImgPsd.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgTestLog.h"
#include "Engine/Gr/Img/ImgTestPillow.h"
#include "Tests/Support/TestSupport.h"

#include <random>
#include <string.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes* b, unsigned v) {
    b->push_back((uint8_t)(v >> 8));
    b->push_back((uint8_t)v);
}

void Put32(Bytes* b, uint32_t v) {
    Put16(b, v >> 16);
    Put16(b, v);
}

// An RGB file of the given channels whose planes are run-length rows: each row one run of
// its plane's value k * 40 + y, then literals x, with a no-operation header between.
Bytes MakeRleFile(unsigned channels, uint32_t width, uint32_t height) {
    Bytes f = {'8', 'B', 'P', 'S'};
    Put16(&f, 1);
    f.resize(f.size() + 6);
    Put16(&f, channels);
    Put32(&f, height);
    Put32(&f, width);
    Put16(&f, 8);
    Put16(&f, 3);
    Put32(&f, 0);
    Put32(&f, 0);
    Put32(&f, 0);
    Put16(&f, 1);
    std::vector<Bytes> rows;
    for (unsigned k = 0; k < channels; ++k) {
        for (uint32_t y = 0; y < height; ++y) {
            Bytes r = {(uint8_t)(257 - 2), (uint8_t)(k * 40 + y), 128, (uint8_t)(width - 3)};
            for (uint32_t x = 2; x < width; ++x)
                r.push_back((uint8_t)x);
            rows.push_back(r);
        }
    }
    for (const Bytes& r : rows)
        Put16(&f, (unsigned)r.size());
    for (const Bytes& r : rows)
        f.insert(f.end(), r.begin(), r.end());
    return f;
}

std::vector<uint32_t> ToArgb(const void* bits, const uint32_t* palette, unsigned format, const Coord2u& dims) {
    std::vector<uint32_t> argb((size_t)dims.x * dims.y);
    void* dest = argb.data();
    EXPECT_TRUE(ImgBltLevels(&dest, nullptr, GR_FORMAT_ARGB_8888, nullptr, &bits, palette, format, nullptr, dims, 1,
                             0, nullptr));
    return argb;
}

}  // namespace

// Our files and run-length files decode as Pillow decodes them. Pillow 9.4 misreads the
// row-count table of an RGB file of more than three channels, so the five-channel file is
// checked against its known planes: the first four are read, the fifth ignored.
TEST(ImgPsd, MatchesPillow) {
    struct Case {
        const char* name;
        unsigned format;  // saved by us, or GR_FORMATS for the run-length file
        unsigned channels;
    };
    const Case cases[] = {
        {"ARGB 8888", GR_FORMAT_ARGB_8888, 4}, {"RGB 888", GR_FORMAT_RGB_888, 3},
        {"L 8", GR_FORMAT_L_8, 1},             {"P 8", GR_FORMAT_P_8, 1},
        {"RLE 3", GR_FORMATS, 3},              {"RLE 5", GR_FORMATS, 5},
    };
    std::filesystem::path folder = TestMakeTempFolder("ImgPsd");
    const Coord2u dims = {11, 7};
    std::mt19937 rng(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file;
        if (c.format != GR_FORMATS) {
            uint32_t* palette = nullptr;
            void** image = ImgMemAlloc(c.format, dims, 1, &palette);
            for (unsigned i = 0; i < dims.x * dims.y * ImgFmtGetBitCount(c.format) / 8; ++i)
                ((uint8_t*)image[0])[i] = (uint8_t)rng();
            if (palette)
                for (unsigned i = 0; i < 256; ++i)
                    palette[i] = 0xFF000000 | (rng() & 0xFFFFFF);
            TArray<uint8_t> out(65536);
            ASSERT_TRUE(GrImageSaveToMemory(&out, u"a.psd", (const void* const*)image, palette, c.format, dims, 1));
            size_t expected = (c.format == GR_FORMAT_P_8 ? 808 : 40) + dims.x * dims.y * c.channels;
            EXPECT_EQ(out.Count(), expected);
            file.assign(out.Ptr(), out.Ptr() + out.Count());
            // Round trip through our reader, palette and alpha included.
            uint32_t* palette2 = nullptr;
            void** slots = nullptr;
            unsigned format = 0, levels = 0;
            Coord2u dims2 = {0, 0};
            ASSERT_TRUE(GrImageLoad(file.data(), file.size(), &slots, &palette2, &format, &dims2, &levels));
            EXPECT_EQ(format, c.format);
            EXPECT_EQ(memcmp(slots[0], image[0], expected - (c.format == GR_FORMAT_P_8 ? 808 : 40)), 0);
            if (palette) {
                EXPECT_EQ(memcmp(palette, palette2, 1024), 0);
            }
            GrImageFree(slots);
            MemFree(image);
        } else {
            file = MakeRleFile(c.channels, dims.x, dims.y);
        }
        std::vector<uint32_t> theirs;
        if (c.channels == 5) {
            for (uint32_t y = 0; y < dims.y; ++y) {
                for (uint32_t x = 0; x < dims.x; ++x) {
                    uint32_t v[4];
                    for (unsigned k = 0; k < 4; ++k)
                        v[k] = x < 2 ? k * 40 + y : x;
                    theirs.push_back(v[3] << 24 | v[0] << 16 | v[1] << 8 | v[2]);
                }
            }
        } else {
            std::filesystem::path path = folder / "a.psd";
            TestWriteFile(path, std::string(file.begin(), file.end()));
            uint32_t width = 0, height = 0;
            ASSERT_TRUE(TestPillowDecode(path, &theirs, &width, &height));
        }
        void** slots = nullptr;
        uint32_t* palette = nullptr;
        unsigned format = 0, levels = 0;
        Coord2u dims2 = {0, 0};
        ASSERT_TRUE(GrImageLoad(file.data(), file.size(), &slots, &palette, &format, &dims2, &levels));
        if (c.channels == 5) {
            EXPECT_EQ(format, (unsigned)GR_FORMAT_ARGB_8888);
        }
        std::vector<uint32_t> ours = ToArgb(slots[0], palette, format, dims);
        GrImageFree(slots);
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_EQ(ours[i], theirs[i]) << i;
    }
    std::filesystem::remove_all(folder);
}

// Every cut and every corrupted length or packet fails the load or stays inside.
TEST(ImgPsd, MalformedFilesFail) {
    const Coord2u dims = {6, 3};
    Bytes good = MakeRleFile(3, dims.x, dims.y);
    void** image = ImgMemAlloc(GR_FORMAT_RGB_888, dims, 1, nullptr);
    for (size_t size = 26; size < good.size(); ++size)
        EXPECT_FALSE(ImgPsdLoad(good.data(), size, GR_FORMAT_RGB_888, dims, 1, image, nullptr)) << size;
    EXPECT_TRUE(ImgPsdLoad(good.data(), good.size(), GR_FORMAT_RGB_888, dims, 1, image, nullptr));
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    };
    const size_t rows = 40 + 2 * 3 * 3;
    const Case cases[] = {
        {"colour data length", 26, 0x80},    {"resources length", 30, 0x7F}, {"compression 2", 39, 2},
        {"row count short", 41, 3},          {"row count long", 41, 5},      {"run past the row", rows, 0x81},
        {"literals past the row", rows + 3, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = good;
        file[c.at] = c.value;
        EXPECT_FALSE(ImgPsdLoad(file.data(), file.size(), GR_FORMAT_RGB_888, dims, 1, image, nullptr));
    }
    MemFree(image);

    unsigned format = 0, levels = 0;
    Coord2u dims2 = {0, 0};
    Bytes two = MakeRleFile(2, 4, 4);
    EXPECT_FALSE(ImgPsdProbe(two.data(), two.size(), &format, &dims2, &levels));
}

// A grey file of width x height, with rows packed rows, each one packet of two bytes: a run of
// the width (up to 128, the densest packing there is), or one literal for a width of 1.
Bytes MakeDenseRleFile(uint32_t width, uint32_t height, unsigned rows) {
    Bytes f = MakeRleFile(1, 1, 1);
    f.resize(40);
    f[25] = 1;  // grey
    for (unsigned i = 0; i < 4; ++i) {
        f[14 + i] = (uint8_t)(height >> (24 - 8 * i));
        f[18 + i] = (uint8_t)(width >> (24 - 8 * i));
    }
    for (unsigned y = 0; y < rows; ++y)
        Put16(&f, 2);
    for (unsigned y = 0; y < rows; ++y)
        f.insert(f.end(), {(uint8_t)(width == 1 ? 0 : width <= 128 ? 257 - width : 129), (uint8_t)y});
    return f;
}

// A header claims any size: raw planes must all be there, a packed pair gives 128 bytes at
// most, and no side may pass the largest the program takes.
TEST(ImgPsd, ProbeBoundsTheImageByWhatTheFileHolds) {
    uint8_t grey[6 * 4] = {};
    TArray<uint8_t> saved;
    const void* slot = grey;
    ASSERT_TRUE(ImgPsdSave(&slot, nullptr, GR_FORMAT_L_8, {6, 4}, 1, &saved));
    const Bytes raw(saved.Ptr(), saved.Ptr() + saved.Count());
    struct Case {
        const char* name;
        Bytes file;
        const char* refusal;  // part of the logged error, or null when the file loads
    };
    const Case cases[] = {
        {"raw", raw, nullptr},
        {"raw a byte short", Bytes(raw.begin(), raw.end() - 1), "more than the file holds"},
        {"packed at the bound", MakeDenseRleFile(128, 3, 3), nullptr},
        {"packed one pixel over", MakeDenseRleFile(129, 3, 3), "more than the file holds"},
        {"packed of 4096 x 4096", MakeDenseRleFile(4096, 4096, 3), "more than the file holds"},
        {"packed at the longest side", MakeDenseRleFile(1, IMG_FILE_MAX_SIDE, IMG_FILE_MAX_SIDE), nullptr},
        {"packed past the longest side", MakeDenseRleFile(1, IMG_FILE_MAX_SIDE + 1, IMG_FILE_MAX_SIDE + 1),
         "the sides may be 1 to 16384"},
        {"packed claiming 40000 x 40000", MakeDenseRleFile(40000, 40000, 0), "the sides may be 1 to 16384"},
    };
    ImgTestLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned format = 0, levels = 0;
        Coord2u dims = {0, 0};
        bool probed = ImgPsdProbe(c.file.data(), c.file.size(), &format, &dims, &levels);
        std::vector<std::string> errors = log.Errors();
        if (!c.refusal) {
            ASSERT_TRUE(probed);
            EXPECT_TRUE(errors.empty());
            void** image = ImgMemAlloc(format, dims, 1, nullptr);
            EXPECT_TRUE(ImgPsdLoad(c.file.data(), c.file.size(), format, dims, 1, image, nullptr));
            MemFree(image);
            continue;
        }
        EXPECT_FALSE(probed);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("ImgPsdProbe()"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.refusal), std::string::npos) << errors[0];
    }
}

TEST(ImgPsd, WritersRefuse) {
    uint8_t pixels[64] = {};
    const void* slots[2] = {pixels, pixels};
    TArray<uint8_t> file(65536);
    EXPECT_FALSE(ImgPsdSave(slots, nullptr, GR_FORMAT_RGB_565, {4, 4}, 1, &file));
    EXPECT_FALSE(ImgPsdSave(slots, nullptr, GR_FORMAT_L_8, {4, 4}, 2, &file));
    EXPECT_FALSE(ImgRawSave(slots, nullptr, GR_FORMAT_RGB_565, {4, 4}, 2, &file));
    EXPECT_EQ(file.Count(), 0u);
    ASSERT_TRUE(ImgRawSave(slots, nullptr, GR_FORMAT_RGB_565, {5, 3}, 1, &file));
    EXPECT_EQ(file.Count(), 30u);
}
