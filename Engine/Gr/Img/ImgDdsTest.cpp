#include "Engine/Gr/Img/ImgDds.h"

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

uint32_t Get32(const Bytes& b, size_t at) {
    uint32_t v;
    memcpy(&v, b.data() + at, 4);
    return v;
}

void Put32(Bytes* b, size_t at, uint32_t v) {
    memcpy(b->data() + at, &v, 4);
}

void** RandomImage(unsigned format, const Coord2u& dims, unsigned levels, unsigned seed) {
    void** image = ImgMemAlloc(format, dims, levels, nullptr);
    std::mt19937 rng(seed);
    for (unsigned l = 0; l < levels; ++l) {
        uint8_t* bits = (uint8_t*)image[l];
        for (uint64_t i = 0; i < ImgCalcFormatLevelSize(format, dims, l); ++i)
            bits[i] = (uint8_t)rng();
    }
    return image;
}

Bytes Save(void** image, unsigned format, const Coord2u& dims, unsigned levels) {
    TArray<uint8_t> file(65536);
    EXPECT_TRUE(ImgDdsSave((const void* const*)image, nullptr, format, dims, levels, &file));
    return Bytes(file.Ptr(), file.Ptr() + file.Count());
}

std::vector<uint32_t> ToArgb(const void* bits, unsigned format, const Coord2u& dims) {
    std::vector<uint32_t> argb((size_t)dims.x * dims.y);
    void* dest = argb.data();
    EXPECT_TRUE(ImgBltLevels(&dest, nullptr, GR_FORMAT_ARGB_8888, nullptr, &bits, nullptr, format, nullptr, dims, 1,
                             0, nullptr));
    return argb;
}

unsigned MaxChannelDiff(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    unsigned worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (unsigned s = 0; s < 32; s += 8) {
            int d = (int)((a[i] >> s) & 0xFF) - (int)((b[i] >> s) & 0xFF);
            worst = std::max(worst, (unsigned)std::abs(d));
        }
    }
    return worst;
}

// A plain file of the format with data for stored levels and a header that declares declared.
Bytes MakeFile(unsigned format, const Coord2u& dims, unsigned declared, unsigned stored) {
    void** image = RandomImage(format, dims, stored, 7);
    Bytes file = Save(image, format, dims, stored);
    MemFree(image);
    if (declared > 1) {
        Put32(&file, 8, Get32(file, 8) | 0x20000);
        Put32(&file, 28, declared);
    }
    return file;
}

}  // namespace

// Pillow reads what we write; DXT colours may differ by the rounding of the interpolated
// entries, by at most 1. The blocks are made four-colour blocks (first end point above the
// second): the three-colour blocks of DXT2 to DXT5 are where decoders are known to part ways.
static void MakeFourColorBlocks(void* bits, unsigned format, const Coord2u& dims) {
    unsigned blockBytes = format == GR_FORMAT_DXT1 ? 8 : 16;
    unsigned offset = format == GR_FORMAT_DXT1 ? 0 : 8;
    uint8_t* b = (uint8_t*)bits;
    for (uint64_t at = 0; at < ImgCalcFormatLevelSize(format, dims, 0); at += blockBytes) {
        uint16_t c[2];
        memcpy(c, b + at + offset, 4);
        if (c[0] < c[1])
            std::swap(c[0], c[1]);
        if (c[0] == c[1])
            c[0] == 0xFFFF ? --c[1] : ++c[0];
        memcpy(b + at + offset, c, 4);
    }
}

TEST(ImgDds, PillowDecodesOurFiles) {
    struct Case {
        unsigned format;
        unsigned tolerance;
    };
    const Case cases[] = {
        {GR_FORMAT_ARGB_8888, 0}, {GR_FORMAT_RGB_888, 0}, {GR_FORMAT_L_8, 0}, {GR_FORMAT_AL_88, 0},
        {GR_FORMAT_DXT1, 1},      {GR_FORMAT_DXT3, 1},    {GR_FORMAT_DXT5, 1},
    };
    std::filesystem::path folder = TestMakeTempFolder("ImgDds");
    const Coord2u dims = {24, 12};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        void** image = RandomImage(c.format, dims, 1, c.format);
        if (ImgFmtClassify(c.format) & IMG_FMT_COMPRESSED)
            MakeFourColorBlocks(image[0], c.format, dims);
        Bytes file = Save(image, c.format, dims, 1);
        std::filesystem::path path = folder / "ours.dds";
        TestWriteFile(path, std::string(file.begin(), file.end()));
        std::vector<uint32_t> theirs;
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(TestPillowDecode(path, &theirs, &width, &height));
        ASSERT_EQ(width, dims.x);
        ASSERT_EQ(height, dims.y);
        EXPECT_LE(MaxChannelDiff(ToArgb(image[0], c.format, dims), theirs), c.tolerance);
        MemFree(image);
    }
    std::filesystem::remove_all(folder);
}

// Pillow 9.4 writes its L and LA files with the three colour masks and bit counts of 24 and
// 32 over one- and two-byte pixels; those headers are malformed and not read.
// Pillow's files read as the formats their masks and bit counts name: its 24-bit RGB as
// RGB 888, not as XRGB 8888, which has the same masks.
TEST(ImgDds, ReadsPillowFiles) {
    struct Case {
        const char* mode;
        unsigned format;
        uint32_t keep;  // the channels the mode keeps; luminance modes are fed grey pixels
        bool grey;
    };
    const Case cases[] = {
        {"RGB", GR_FORMAT_RGB_888, 0x00FFFFFF, false},
        {"RGBA", GR_FORMAT_ARGB_8888, 0xFFFFFFFF, false},
    };
    std::filesystem::path folder = TestMakeTempFolder("ImgDds");
    const uint32_t width = 9, height = 5;
    std::mt19937 rng(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::vector<uint32_t> source(width * height);
        for (uint32_t& p : source) {
            p = rng();
            if (c.grey)
                p = (p & 0xFF0000FF) | (p & 0xFF) << 8 | (p & 0xFF) << 16;
        }
        std::filesystem::path path = folder / "theirs.dds";
        ASSERT_TRUE(TestPillowSave(path, source, width, height, c.mode));
        std::string file = TestReadFile(path.string());
        void** slots = nullptr;
        unsigned format = 0, levels = 0;
        Coord2u dims = {0, 0};
        ASSERT_TRUE(GrImageLoad(file.data(), file.size(), &slots, nullptr, &format, &dims, &levels));
        EXPECT_EQ(format, c.format);
        ASSERT_EQ(dims.x, width);
        ASSERT_EQ(dims.y, height);
        EXPECT_EQ(levels, 1u);
        std::vector<uint32_t> ours = ToArgb(slots[0], format, dims);
        for (size_t i = 0; i < source.size(); ++i)
            ASSERT_EQ(ours[i], (source[i] & c.keep) | (~c.keep & 0xFF000000)) << i;
        GrImageFree(slots);
    }
    std::filesystem::remove_all(folder);
}

// Every format we write reads back bit for bit with all its levels, except those whose
// description the reader has no entry for.
TEST(ImgDds, RoundTripsEveryFormatItWrites) {
    const Coord2u dims = {20, 6};
    for (unsigned format = 0; format < GR_FORMATS; ++format) {
        SCOPED_TRACE(format);
        unsigned levels = ImgCalcLevelCount(dims);
        void** image = RandomImage(format, dims, levels, format);
        TArray<uint8_t> file(65536);
        bool saved = ImgDdsSave((const void* const*)image, nullptr, format, dims, levels, &file);
        EXPECT_EQ(saved, format != GR_FORMAT_P_8);
        unsigned format2 = 0, levels2 = 0, kind = 9;
        Coord2u dims2 = {0, 0};
        bool read = saved && ImgDdsProbe(file.Ptr(), file.Count(), &format2, &dims2, &levels2, &kind);
        // R 32F and INTZ are not packed formats; UV 88 is written with its own masks, the
        // reader's signed entry is VU 88's.
        bool readable = saved && format != GR_FORMAT_R_32F && format != GR_FORMAT_INTZ && format != GR_FORMAT_UV_88;
        EXPECT_EQ(read, readable);
        if (read) {
            EXPECT_EQ(format2, format);
            EXPECT_EQ(dims2.x, dims.x);
            EXPECT_EQ(dims2.y, dims.y);
            EXPECT_EQ(levels2, levels);
            EXPECT_EQ(kind, (unsigned)IMG_DDS_PLAIN);
            void** again = ImgMemAlloc(format, dims, levels, nullptr);
            ASSERT_TRUE(ImgDdsLoad(file.Ptr(), file.Count(), format2, dims2, levels2, again, nullptr));
            for (unsigned l = 0; l < levels; ++l)
                EXPECT_EQ(memcmp(again[l], image[l], (size_t)ImgCalcFormatLevelSize(format, dims, l)), 0) << l;
            MemFree(again);
        }
        MemFree(image);
    }
}

TEST(ImgDds, SavedHeaders) {
    struct Case {
        unsigned format;
        unsigned levels;
        uint32_t flags, pfFlags, bits, red, green, blue, alpha, caps, pitch;
    };
    const Coord2u dims = {8, 4};
    const Case cases[] = {
        {GR_FORMAT_ARGB_8888, 1, 0x1007 | 0x8, 0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x1000, 32},
        {GR_FORMAT_ARGB_8888, 4, 0x1007 | 0x8 | 0x20000, 0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x401008, 32},
        {GR_FORMAT_A_8, 1, 0x1007 | 0x8, 0x2, 8, 0, 0, 0, 0xFF, 0x1000, 8},
        {GR_FORMAT_AL_88, 1, 0x1007 | 0x8, 0x20001, 16, 0xFF, 0, 0, 0xFF00, 0x1000, 16},
        {GR_FORMAT_VU_88, 1, 0x1007 | 0x8, 0x80000, 16, 0xFF, 0xFF00, 0, 0, 0x1000, 16},
        {GR_FORMAT_DXT5, 1, 0x1007 | 0x80000, 0x4, 8, 0, 0, 0, 0, 0x1000, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        void** image = RandomImage(c.format, dims, c.levels, 1);
        Bytes file = Save(image, c.format, dims, c.levels);
        MemFree(image);
        uint64_t data = 0;
        for (unsigned l = 0; l < c.levels; ++l)
            data += ImgCalcFormatLevelSize(c.format, dims, l);
        ASSERT_EQ(file.size(), 128 + data);
        EXPECT_EQ(memcmp(file.data(), "DDS ", 4), 0);
        EXPECT_EQ(Get32(file, 4), 124u);
        EXPECT_EQ(Get32(file, 8), c.flags);
        EXPECT_EQ(Get32(file, 12), dims.y);
        EXPECT_EQ(Get32(file, 16), dims.x);
        EXPECT_EQ(Get32(file, 20), c.pitch);
        EXPECT_EQ(Get32(file, 28), c.levels > 1 ? c.levels : 0);
        EXPECT_EQ(Get32(file, 76), 32u);
        EXPECT_EQ(Get32(file, 80), c.pfFlags);
        EXPECT_EQ(memcmp(file.data() + 84, c.format == GR_FORMAT_DXT5 ? "DXT5" : "\0\0\0\0", 4), 0);
        EXPECT_EQ(Get32(file, 88), c.bits);
        EXPECT_EQ(Get32(file, 92), c.red);
        EXPECT_EQ(Get32(file, 96), c.green);
        EXPECT_EQ(Get32(file, 100), c.blue);
        EXPECT_EQ(Get32(file, 104), c.alpha);
        EXPECT_EQ(Get32(file, 108), c.caps);
        EXPECT_EQ(Get32(file, 112), 0u);
    }
}

TEST(ImgDds, ProbeLevelsAndMalformedHeaders) {
    const Coord2u dims = {64, 64};
    Bytes good = MakeFile(GR_FORMAT_DXT5, dims, 10, 4);
    struct Case {
        const char* name;
        size_t at;      // 32-bit field to set, or 0
        uint32_t value;
        size_t cut;     // bytes to drop from the end
        unsigned levels;  // 0: not recognised
    };
    const Case cases[] = {
        {"declares 10, holds 4", 0, 0, 0, 4},
        {"one byte short of 4", 0, 0, 1, 3},
        {"not even level 0", 0, 0, good.size() - 128 - 1024 + 1, 0},
        {"no mip count flag", 8, 0x1007, 0, 1},
        {"mip count flag with 0", 28, 0, 0, 0},
        {"header size 123", 4, 123, 0, 0},
        {"header size wraps", 4, 0xFFFFFFFC, 0, 0},
        {"header size past the data", 4, 0x7FFFFFF0, 0, 0},
        {"pixel format size", 76, 31, 0, 0},
        {"fourCC without its flag", 80, 0, 0, 0},
        {"unknown fourCC", 84, 0x31545844 + 0x100, 0, 0},
        {"width 0", 16, 0, 0, 0},
        {"cube with five faces", 112, 0x200 | 0x7C00, 0, 0},
        {"without the required flags", 8, 0x20006, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = good;
        if (c.at)
            Put32(&file, c.at, c.value);
        file.resize(file.size() - c.cut);
        unsigned format = 0, levels = 0, kind = 0;
        Coord2u dims2 = {0, 0};
        bool known = ImgDdsProbe(file.data(), file.size(), &format, &dims2, &levels, &kind);
        EXPECT_EQ(known, c.levels != 0);
        if (known) {
            EXPECT_EQ(levels, c.levels);
        }
        void** slots = nullptr;
        EXPECT_EQ(GrImageLoad(file.data(), file.size(), &slots, nullptr, &format, &dims2, &levels), known);
        GrImageFree(slots);
    }
    EXPECT_FALSE(ImgDdsProbe(good.data(), 127, nullptr, nullptr, nullptr, nullptr));
}

// Pixels are stored as they are used: a header's dims are refused, with a logged error, when
// the data does not hold level 0 (of all six faces of a cube map) or a side passes the
// longest the program takes; level 0 alone, to its last byte, loads.
TEST(ImgDds, ProbeRefusesClaimsBeyondTheData) {
    const Bytes tiny = MakeFile(GR_FORMAT_DXT1, {4, 4}, 1, 1);
    const Bytes longest = MakeFile(GR_FORMAT_DXT1, {IMG_FILE_MAX_SIDE, 4}, 1, 1);
    Bytes cube = MakeFile(GR_FORMAT_L_8, {4, 4}, 1, 1);
    Put32(&cube, 112, 0x200 | 0xFC00);
    cube.resize(128 + 6 * 16);
    struct Case {
        const char* name;
        Bytes file;
        uint32_t width, height;  // written over the file's, 0 keeps them
        size_t cut;              // bytes to drop from the end
        const char* refusal;     // part of the logged error, or null when the file loads
    };
    const Case cases[] = {
        {"level 0 to its last byte", tiny, 0, 0, 0, nullptr},
        {"level 0 a byte short", tiny, 0, 0, 1, "ImgDdsProbe(): 4 x 4 pixels: more than the file holds"},
        {"136 bytes claiming 16384 x 16384", tiny, 16384, 16384, 0,
         "ImgDdsProbe(): 16384 x 16384 pixels: more than the file holds"},
        {"the longest side", longest, 0, 0, 0, nullptr},
        {"past the longest side", longest, IMG_FILE_MAX_SIDE + 4, 4, 0,
         "ImgDdsProbe(): 16388 x 4 pixels: the sides may be 1 to 16384"},
        {"sides of 32 bits", tiny, 0xFFFFFFFF, 0xFFFFFFFF, 0, "the sides may be 1 to 16384"},
        {"a cube's six faces", cube, 0, 0, 0, nullptr},
        {"a cube a byte short", cube, 0, 0, 1, "ImgDdsProbe(): 4 x 4 pixels: more than the file holds"},
    };
    ImgTestLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = c.file;
        if (c.width) {
            Put32(&file, 16, c.width);
            Put32(&file, 12, c.height);
        }
        file.resize(file.size() - c.cut);
        unsigned format = 0, levels = 0, kind = 0;
        Coord2u dims = {0, 0};
        bool known = ImgDdsProbe(file.data(), file.size(), &format, &dims, &levels, &kind);
        std::vector<std::string> errors = log.Errors();
        void** slots = nullptr;
        bool loaded = GrImageLoad(file.data(), file.size(), &slots, nullptr, &format, &dims, &levels);
        GrImageFree(slots);
        log.Errors();
        if (!c.refusal) {
            EXPECT_TRUE(known);
            EXPECT_TRUE(loaded);
            EXPECT_EQ(levels, 1u);
            EXPECT_TRUE(errors.empty());
            continue;
        }
        EXPECT_FALSE(known);
        EXPECT_FALSE(loaded);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.refusal), std::string::npos) << errors[0];
    }
}

// An older writer's 120-byte header: the pixels start at 124.
TEST(ImgDds, ShortHeader) {
    const Coord2u dims = {4, 4};
    void** image = RandomImage(GR_FORMAT_ARGB_8888, dims, 1, 5);
    Bytes file = Save(image, GR_FORMAT_ARGB_8888, dims, 1);
    Put32(&file, 4, 120);
    file.erase(file.begin() + 124, file.begin() + 128);
    file.resize(128 + 64);  // the four bytes back at the end, so the minimum size still holds
    unsigned format = 0, levels = 0;
    Coord2u dims2 = {0, 0};
    void** slots = nullptr;
    ASSERT_TRUE(GrImageLoad(file.data(), file.size(), &slots, nullptr, &format, &dims2, &levels));
    EXPECT_EQ(memcmp(slots[0], image[0], 64), 0);
    GrImageFree(slots);
    MemFree(image);
}

// A cube map needs all six faces in the data, not only the one the size check once covered.
TEST(ImgDds, CubeMaps) {
    const Coord2u dims = {8, 8};
    const unsigned levels = ImgCalcLevelCount(dims);
    const unsigned format = GR_FORMAT_RGB_565;
    uint64_t face = 0;
    for (unsigned l = 0; l < levels; ++l)
        face += ImgCalcFormatLevelSize(format, dims, l);
    Bytes file = MakeFile(format, dims, levels, levels);
    Put32(&file, 112, 0x200 | 0xFC00);
    std::mt19937 rng(11);
    for (unsigned f = 1; f < 6; ++f)
        for (uint64_t i = 0; i < face; ++i)
            file.push_back((uint8_t)rng());

    unsigned format2 = 0, levels2 = 0, kind = 0;
    Coord2u dims2 = {0, 0};
    ASSERT_TRUE(ImgDdsProbe(file.data(), file.size(), &format2, &dims2, &levels2, &kind));
    EXPECT_EQ(kind, (unsigned)IMG_DDS_CUBE);
    EXPECT_EQ(levels2, levels);
    void*** faces = ImgMemAllocUnpaletted(format, dims, levels);
    ASSERT_TRUE(ImgDdsLoadCube(file.data(), file.size(), format, dims, levels, faces));
    const uint8_t* source = file.data() + 128;
    for (unsigned f = 0; f < 6; ++f) {
        for (unsigned l = 0; l < levels; ++l) {
            size_t size = (size_t)ImgCalcFormatLevelSize(format, dims, l);
            EXPECT_EQ(memcmp(faces[f][l], source, size), 0) << f << " " << l;
            source += size;
        }
    }
    MemFree(faces);

    void** slots = nullptr;
    ASSERT_TRUE(GrImageLoad(file.data(), file.size(), &slots, nullptr, &format2, &dims2, &levels2));
    EXPECT_EQ(memcmp(slots[0], file.data() + 128, (size_t)ImgCalcFormatLevelSize(format, dims, 0)), 0);
    GrImageFree(slots);

    // One face short: the last level of every face no longer fits six times, then no level.
    Bytes cut = file;
    cut.resize(cut.size() - face);
    ASSERT_TRUE(ImgDdsProbe(cut.data(), cut.size(), &format2, &dims2, &levels2, &kind));
    EXPECT_LT(levels2, levels);
    cut.resize(128 + face);
    EXPECT_FALSE(ImgDdsProbe(cut.data(), cut.size(), &format2, &dims2, &levels2, &kind));
    faces = ImgMemAllocUnpaletted(format, dims, levels);
    EXPECT_FALSE(ImgDdsLoadCube(cut.data(), cut.size(), format, dims, 1, faces));
    MemFree(faces);
}

TEST(ImgDds, EveryTruncationFailsOrLoadsInside) {
    Bytes good = MakeFile(GR_FORMAT_DXT1, {16, 8}, 5, 5);
    for (size_t size = 0; size <= good.size(); ++size) {
        Bytes file(good.begin(), good.begin() + size);
        void** slots = nullptr;
        unsigned format = 0, levels = 0;
        Coord2u dims = {0, 0};
        if (GrImageLoad(file.data(), file.size(), &slots, nullptr, &format, &dims, &levels)) {
            EXPECT_GE(size, 128u + 64);
        }
        GrImageFree(slots);
    }
}

TEST(ImgDds, LoadAssertsWithoutPalette) {
    TestSupportUseSafeDeathTests();
    Bytes file = MakeFile(GR_FORMAT_L_8, {4, 4}, 1, 1);
    void** image = ImgMemAlloc(GR_FORMAT_L_8, {4, 4}, 1, nullptr);
    uint32_t palette[256] = {};
    EXPECT_ASSERT(ImgDdsLoad(file.data(), file.size(), GR_FORMAT_L_8, {4, 4}, 1, image, palette), "!palette");
    MemFree(image);
}
