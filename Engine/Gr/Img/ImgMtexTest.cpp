#include "Engine/Gr/Img/ImgMtex.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgDxt.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgTestLog.h"
#include "Tests/Support/TestSupport.h"

#include <random>
#include <string.h>
#include <string>
#include <vector>

namespace {

const unsigned DXT_FORMATS[] = {GR_FORMAT_DXT1, GR_FORMAT_DXT2, GR_FORMAT_DXT3, GR_FORMAT_DXT4,
                                GR_FORMAT_DXT5, GR_FORMAT_DXTA, GR_FORMAT_DXTL, GR_FORMAT_DXTN};

using Bytes = std::vector<uint8_t>;

unsigned BlockBytes(unsigned format) {
    return format == GR_FORMAT_DXT1 || format == GR_FORMAT_DXTA ? 8 : 16;
}

unsigned ColorOffset(unsigned format) {
    return format == GR_FORMAT_DXT1 ? 0 : 8;
}

bool HasColor(unsigned format) {
    return format != GR_FORMAT_DXTA;
}

// An image in image memory, freed with it.
struct Image {
    unsigned format;
    Coord2u dims;
    unsigned levels;
    void** slots;

    Image(unsigned f, Coord2u d, unsigned l) : format(f), dims(d), levels(l) {
        slots = ImgMemAlloc(format, dims, levels, nullptr);
    }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image() { MemFree(slots); }

    size_t LevelBytes(unsigned level) const { return (size_t)ImgCalcFormatLevelSize(format, dims, level); }
    uint8_t* Block(unsigned level, unsigned block) { return (uint8_t*)slots[level] + (size_t)block * BlockBytes(format); }
    unsigned Blocks(unsigned level) const { return (unsigned)(LevelBytes(level) / BlockBytes(format)); }
};

void FillRandom(Image* image, std::mt19937& random) {
    for (unsigned l = 0; l < image->levels; ++l) {
        uint8_t* p = (uint8_t*)image->slots[l];
        for (size_t i = 0; i < image->LevelBytes(l); ++i)
            p[i] = (uint8_t)random();
    }
}

bool SameLevels(const Image& a, const Image& b, unsigned levels) {
    for (unsigned l = 0; l < levels; ++l) {
        if (memcmp(a.slots[l], b.slots[l], a.LevelBytes(l)))
            return false;
    }
    return true;
}

Bytes Save(const Image& image, bool terrain = false) {
    TArray<uint8_t> file(65536);
    bool saved = terrain ? ImgMttxSave((const void* const*)image.slots, nullptr, image.format, image.dims,
                                       image.levels, &file)
                         : ImgMtexSave((const void* const*)image.slots, nullptr, image.format, image.dims,
                                       image.levels, &file);
    EXPECT_TRUE(saved);
    return Bytes(file.Ptr(), file.Ptr() + file.Count());
}

// Probes and loads a file into a new image of the probed description; false when either fails.
bool Load(const Bytes& file, std::unique_ptr<Image>* out) {
    unsigned format = 0, levels = 0;
    Coord2u dims = {0, 0};
    if (!ImgMtexProbe(file.data(), file.size(), &format, &dims, &levels))
        return false;
    *out = std::make_unique<Image>(format, dims, levels);
    return ImgMtexLoad(file.data(), file.size(), format, dims, levels, (*out)->slots, nullptr);
}

// Checks a save and load that gives the image back exactly.
void ExpectRoundTrip(const Image& image, bool terrain = false) {
    Bytes file = Save(image, terrain);
    std::unique_ptr<Image> loaded;
    ASSERT_TRUE(Load(file, &loaded));
    EXPECT_EQ(loaded->format, image.format);
    EXPECT_EQ(loaded->dims.x, image.dims.x);
    EXPECT_EQ(loaded->dims.y, image.dims.y);
    ASSERT_EQ(loaded->levels, image.levels);
    EXPECT_TRUE(SameLevels(image, *loaded, image.levels)) << image.format << " " << image.dims.x << "x" << image.dims.y;
}

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

void Store32(uint8_t* p, uint32_t v) {
    memcpy(p, &v, 4);
}

// A file made by hand: header, then records of (methods, payload).
struct Record {
    uint32_t methods;
    Bytes payload;
    uint32_t bytes = 0;  // 0: the real size
};

Bytes MakeFile(const char* magic, const char* fourCC, uint16_t width, uint16_t height, const std::vector<Record>& records) {
    Bytes file(12);
    memcpy(file.data(), magic, 4);
    memcpy(file.data() + 4, fourCC, 4);
    memcpy(file.data() + 8, &width, 2);
    memcpy(file.data() + 10, &height, 2);
    for (const Record& r : records) {
        size_t at = file.size();
        file.resize(at + 8);
        Store32(&file[at], r.bytes ? r.bytes : (uint32_t)(8 + r.payload.size()));
        Store32(&file[at + 4], r.methods);
        file.insert(file.end(), r.payload.begin(), r.payload.end());
    }
    return file;
}

uint32_t SolidColorOf(const uint8_t* half) {
    uint32_t pixels[16];
    ImgDxtDecodeBlock(pixels, half, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
    return pixels[0];
}

// The colour the loader's solid block settles on, starting from a mode.
uint32_t SolidFixedPoint(uint32_t color, bool threeColor) {
    for (;;) {
        uint8_t half[8];
        ImgDxtEncodeSolidBlock(half, color, threeColor);
        uint32_t next = SolidColorOf(half);
        if (next == color)
            return color;
        color = next;
    }
}

} // namespace

TEST(ImgMtex, ProbeRecognisesOnlyWellFormedHeadersAndRecords) {
    // Raw planes of one block of DXT1, of four, and of one block of two halves.
    const Bytes payload(8, 0), payload4(32, 0), payload16(16, 0);
    struct Case {
        const char* name;
        Bytes file;
        bool recognised;
        unsigned levels;
    };
    Bytes exact = MakeFile("MTEX", "DXT1", 4, 4, {{0, payload}});
    Bytes shortRecord = MakeFile("MTEX", "DXT1", 8, 8, {{0, payload4}});  // the chain would have 4 levels
    Bytes trailing = MakeFile("MTEX", "DXT1", 2, 1, {{0, payload}, {0, payload}, {0, payload}});
    Bytes truncatedHead = MakeFile("MTEX", "DXT1", 8, 8, {{0, payload4}});
    truncatedHead.resize(truncatedHead.size() + 4);
    const Case cases[] = {
        {"exact end", exact, true, 1},
        {"fewer records than the chain", shortRecord, true, 1},
        {"records after the chain ignored", trailing, true, 2},
        {"MTTX", MakeFile("MTTX", "DXTN", 4, 4, {{0, payload16}}), true, 1},
        {"every fourCC", MakeFile("MTEX", "DXTL", 4, 4, {{0x1F, payload}}), true, 1},
        {"19 bytes", Bytes(exact.begin(), exact.end() - 1), false, 0},
        {"magic", MakeFile("MTEZ", "DXT1", 4, 4, {{0, payload}}), false, 0},
        {"fourCC", MakeFile("MTEX", "DXT6", 4, 4, {{0, payload}}), false, 0},
        {"zero width", MakeFile("MTEX", "DXT1", 0, 4, {{0, payload}}), false, 0},
        {"zero height", MakeFile("MTEX", "DXT1", 4, 0, {{0, payload}}), false, 0},
        {"zero dims", MakeFile("MTEX", "DXT1", 0, 0, {{0, payload}}), false, 0},
        {"record of 8 bytes", MakeFile("MTEX", "DXT1", 4, 4, {{0, payload, 8}}), false, 0},
        {"record past the end", MakeFile("MTEX", "DXT1", 4, 4, {{0, payload, 17}}), false, 0},
        {"methods of 32", MakeFile("MTEX", "DXT1", 4, 4, {{32, payload}}), false, 0},
        {"head cut short", truncatedHead, false, 0},
    };
    for (const Case& c : cases) {
        unsigned format = 0, levels = 0;
        Coord2u dims = {0, 0};
        bool recognised = ImgMtexProbe(c.file.data(), c.file.size(), &format, &dims, &levels);
        EXPECT_EQ(recognised, c.recognised) << c.name;
        if (recognised && c.recognised) {
            EXPECT_EQ(levels, c.levels) << c.name;
        }
    }
    unsigned format = 0, levels = 0;
    Coord2u dims = {0, 0};
    Bytes dxtl = MakeFile("MTEX", "DXTL", 300, 7, {{0, Bytes(75 * 2 * 16, 0)}});
    ASSERT_TRUE(ImgMtexProbe(dxtl.data(), dxtl.size(), &format, &dims, &levels));
    EXPECT_EQ(format, (unsigned)GR_FORMAT_DXTL);
    EXPECT_EQ(dims.x, 300u);
    EXPECT_EQ(dims.y, 7u);
}

TEST(ImgMtex, RawLevelsRoundTripExactly) {
    std::mt19937 random(1);
    const Coord2u sizes[] = {{1, 1}, {2, 3}, {4, 4}, {13, 7}, {64, 64}, {256, 256}, {300, 20}};
    for (unsigned format : DXT_FORMATS) {
        for (Coord2u dims : sizes) {
            Image image(format, dims, ImgCalcLevelCount(dims));
            // A chain from ImgCalcLevelCount can end in a second 1 x 1 level, which no record stands for.
            unsigned records = 0;
            while ((dims.x >> records) | (dims.y >> records))
                ++records;
            image.levels = records;
            FillRandom(&image, random);
            ExpectRoundTrip(image);
            // Terrain levels leave their random borders out.
            bool terrain = dims.x == 256 && dims.y == 256 && (format == GR_FORMAT_DXT2 || format == GR_FORMAT_DXT3);
            if (!terrain)
                ExpectRoundTrip(image, true);
        }
    }
}

TEST(ImgMtex, UnpackedSizeIsTheLimit) {
    // Random blocks pack to nothing: every record is its head and the raw level.
    std::mt19937 random(2);
    Image image(GR_FORMAT_DXT5, {64, 32}, 7);
    FillRandom(&image, random);
    Bytes file = Save(image);
    size_t expected = 12;
    for (unsigned l = 0; l < image.levels; ++l)
        expected += 8 + image.LevelBytes(l);
    EXPECT_EQ(file.size(), expected);
    EXPECT_EQ(Load32(&file[12 + 4]), 0u);
}

TEST(ImgMtex, TransparentLevelIsRunsOnly) {
    struct Case {
        uint16_t width;
        uint32_t stream;  // the one word of the method stream
    };
    const Case cases[] = {
        {64, 0x06000000},  // 16 blocks: "00" "0001" (17 - 16), class "1"
        {76, 0x78000000},  // 19 blocks: "01" "1" for 18, then "1" "1" for 1
    };
    for (const Case& c : cases) {
        Image image(GR_FORMAT_DXT1, {c.width, 4}, 1);
        std::mt19937 random(3);
        for (unsigned b = 0; b < image.Blocks(0); ++b) {
            uint16_t e0 = (uint16_t)random(), e1 = (uint16_t)random();
            Store32(image.Block(0, b), e0 < e1 ? e0 | (uint32_t)e1 << 16 : e1 | (uint32_t)e0 << 16);
            Store32(image.Block(0, b) + 4, 0xFFFFFFFF);
        }
        Bytes file = Save(image);
        ASSERT_EQ(file.size(), 12u + 12u) << c.width;
        EXPECT_EQ(Load32(&file[12]), 12u);
        EXPECT_EQ(Load32(&file[16]), (uint32_t)MTEX_METHOD_TRANSPARENT);
        EXPECT_EQ(Load32(&file[20]), c.stream);
        std::unique_ptr<Image> loaded;
        ASSERT_TRUE(Load(file, &loaded));
        for (unsigned b = 0; b < image.Blocks(0); ++b) {
            EXPECT_EQ(Load32(loaded->Block(0, b)), 0xFFFFFFFEu);
            EXPECT_EQ(Load32(loaded->Block(0, b) + 4), 0xFFFFFFFFu);
        }
    }
}

TEST(ImgMtex, MethodsAreUsedOnlyWhenTheyShrinkTheLevel) {
    // One transparent block among 400 costs 75 bits of runs and saves 64: stored raw.
    std::mt19937 random(4);
    Image image(GR_FORMAT_DXT1, {80, 80}, 1);
    FillRandom(&image, random);
    Store32(image.Block(0, 0), 0xFFFF0000);
    Store32(image.Block(0, 0) + 4, 0xFFFFFFFF);
    Bytes file = Save(image);
    EXPECT_EQ(Load32(&file[16]), 0u);
    ASSERT_EQ(file.size(), 12u + 8 + 400 * 8);
    // The raw planes: every end point word, then every index word.
    for (unsigned b = 0; b < 400; ++b) {
        EXPECT_EQ(Load32(&file[20 + 4 * b]), Load32(image.Block(0, b)));
        EXPECT_EQ(Load32(&file[20 + 1600 + 4 * b]), Load32(image.Block(0, b) + 4));
    }
    // Two of them side by side are one run: used.
    Store32(image.Block(0, 1), 0xFFFF0000);
    Store32(image.Block(0, 1) + 4, 0xFFFFFFFF);
    file = Save(image);
    EXPECT_EQ(Load32(&file[16]), (uint32_t)MTEX_METHOD_TRANSPARENT);

    // Explicit alphas alternating 0 and 15 are not one alpha.
    Image dxt3(GR_FORMAT_DXT3, {4, 4}, 1);
    FillRandom(&dxt3, random);
    memset(dxt3.Block(0, 0), 0xF0, 8);
    file = Save(dxt3);
    EXPECT_EQ(Load32(&file[16]), 0u);
    EXPECT_EQ(file.size(), 12u + 8 + 16);
}

TEST(ImgMtex, CanonicalSpecialBlocksRoundTripExactly) {
    std::mt19937 random(5);
    for (unsigned format : DXT_FORMATS) {
        bool dxt1 = format == GR_FORMAT_DXT1;
        uint32_t solid = SolidFixedPoint(0xFF3C7A19, dxt1);
        uint8_t solidHalf[8];
        ImgDxtEncodeSolidBlock(solidHalf, solid, dxt1);
        unsigned alpha = 1 + random() % 254;
        Image image(format, {96, 60}, 3);
        FillRandom(&image, random);
        for (unsigned l = 0; l < image.levels; ++l) {
            for (unsigned b = 0; b < image.Blocks(l); ++b) {
                uint8_t* block = image.Block(l, b);
                unsigned kind = (b / 7 + b % 3) % 5;  // stretches of each kind, mixed with raw blocks
                if (kind == 1 && dxt1) {
                    Store32(block, 0xFFFFFFFE);
                    Store32(block + 4, 0xFFFFFFFF);
                }
                if (kind == 1 && (format == GR_FORMAT_DXT2 || format == GR_FORMAT_DXT3))
                    memset(block, b % 2 ? 0 : 0x99, 8);
                bool interp = format == GR_FORMAT_DXT4 || format == GR_FORMAT_DXT5 || format == GR_FORMAT_DXTA ||
                              format == GR_FORMAT_DXTL;
                if (kind == 1 && interp) {
                    if (b % 2)
                        memset(block, 0, 8);
                    else
                        ImgDxtEncodeSolidAlpha(block, alpha);
                }
                if (kind == 2 && HasColor(format))
                    memcpy(block + ColorOffset(format), solidHalf, 8);
            }
        }
        Bytes file = Save(image);
        size_t raw = 12;
        for (unsigned l = 0; l < image.levels; ++l)
            raw += 8 + image.LevelBytes(l);
        EXPECT_LT(file.size(), raw) << format;
        ExpectRoundTrip(image);
    }
}

TEST(ImgMtex, SolidColourSettlesWhereTheLoaderLeadsIt) {
    // Index 2 of a four-colour block whose colour the solid block does not hold.
    uint32_t endpoints = 0, mode = 0;
    for (uint32_t e0 = 0xFFFF; e0 && !endpoints; --e0) {
        uint8_t block[8], half[8];
        Store32(block, e0);
        Store32(block + 4, 0xAAAAAAAA);
        mode = SolidColorOf(block);
        ImgDxtEncodeSolidBlock(half, mode, false);
        if (SolidColorOf(half) != mode)
            endpoints = e0;
    }
    ASSERT_NE(endpoints, 0u);
    uint32_t settled = SolidFixedPoint(mode, false);
    ASSERT_NE(settled, mode);
    uint8_t settledHalf[8];
    ImgDxtEncodeSolidBlock(settledHalf, settled, false);

    std::mt19937 random(6);
    Image image(GR_FORMAT_DXT5, {32, 32}, 1);
    FillRandom(&image, random);
    for (unsigned b = 0; b < 64; b += 2) {
        Store32(image.Block(0, b) + 8, endpoints);
        Store32(image.Block(0, b) + 12, 0xAAAAAAAA);
    }
    Bytes file = Save(image);
    EXPECT_EQ(Load32(&file[16]), (uint32_t)MTEX_METHOD_SOLID_COLOR);
    // The 24-bit header, red first, opens the stream.
    EXPECT_EQ(Load32(&file[20]) >> 8, settled & 0xFFFFFF);
    std::unique_ptr<Image> loaded;
    ASSERT_TRUE(Load(file, &loaded));
    for (unsigned b = 0; b < 64; ++b) {
        if (b % 2 == 0)
            EXPECT_EQ(memcmp(loaded->Block(0, b) + 8, settledHalf, 8), 0) << b;
        else
            EXPECT_EQ(memcmp(loaded->Block(0, b), image.Block(0, b), 16), 0) << b;
    }
}

namespace {

bool IsBorder(unsigned position) {
    return (0xC0000003u >> (position % 32)) & 1;
}

// A 256 x 256 level whose border blocks mirror the blocks inside.
void MirrorBorders(Image* image) {
    for (unsigned y = 0; y < 64; ++y) {
        for (unsigned x = 0; x < 64; ++x) {
            bool mx = IsBorder(x), my = IsBorder(y);
            if (!mx && !my)
                continue;
            const uint8_t* source = image->Block(0, (my ? y ^ 3 : y) * 64 + (mx ? x ^ 3 : x));
            uint8_t* dest = image->Block(0, y * 64 + x);
            for (unsigned row = 0; row < 4; ++row) {
                unsigned from = my ? 3 - row : row;
                for (unsigned col = 0; col < 4; ++col) {
                    unsigned c = mx ? 3 - col : col;
                    unsigned i = from * 4 + c, o = row * 4 + col;
                    unsigned alpha = (source[i / 2] >> (4 * (i % 2))) & 15;
                    dest[o / 2] = (uint8_t)((dest[o / 2] & ~(15 << (4 * (o % 2)))) | alpha << (4 * (o % 2)));
                    unsigned index = (source[12 + from] >> (2 * c)) & 3;
                    dest[12 + row] = (uint8_t)((dest[12 + row] & ~(3 << (2 * col))) | index << (2 * col));
                }
            }
            memcpy(dest + 8, source + 8, 4);
        }
    }
}

} // namespace

TEST(ImgMtex, TerrainBordersAreMirroredNotStored) {
    std::mt19937 random(7);
    for (unsigned format : {GR_FORMAT_DXT2, GR_FORMAT_DXT3}) {
        Image image(format, {256, 256}, 2);
        FillRandom(&image, random);
        MirrorBorders(&image);
        Bytes mttx = Save(image, true);
        EXPECT_EQ(Load32(&mttx[16]), (uint32_t)MTEX_METHOD_TERRAIN_BORDERS);
        EXPECT_EQ(Load32(&mttx[12]), 8u + (4096 - 960) * 16);
        ExpectRoundTrip(image, true);

        // The loader goes by the bit, not the magic.
        memcpy(mttx.data(), "MTEX", 4);
        std::unique_ptr<Image> loaded;
        ASSERT_TRUE(Load(mttx, &loaded));
        EXPECT_TRUE(SameLevels(image, *loaded, 2));
    }
    struct Case {
        unsigned format;
        Coord2u dims;
    };
    const Case none[] = {{GR_FORMAT_DXT3, {128, 128}}, {GR_FORMAT_DXT5, {256, 256}}, {GR_FORMAT_DXT3, {256, 128}}};
    for (const Case& c : none) {
        Image image(c.format, c.dims, 1);
        FillRandom(&image, random);
        Bytes file = Save(image, true);
        EXPECT_EQ(Load32(&file[16]), 0u) << c.format;
        ExpectRoundTrip(image, true);
    }
}

TEST(ImgMtex, MethodBitsOfOtherFormatsAreIgnored) {
    std::mt19937 random(8);
    Image image(GR_FORMAT_DXT5, {16, 8}, 1);
    FillRandom(&image, random);
    Bytes file = Save(image);
    ASSERT_EQ(Load32(&file[16]), 0u);
    Store32(&file[16], MTEX_METHOD_EXPLICIT_ALPHA | MTEX_METHOD_TRANSPARENT | MTEX_METHOD_TERRAIN_BORDERS);
    std::unique_ptr<Image> loaded;
    ASSERT_TRUE(Load(file, &loaded));
    EXPECT_TRUE(SameLevels(image, *loaded, 1));
}

TEST(ImgMtex, CutPayloadsFailTheLoad) {
    std::mt19937 random(9);
    // Raw planes one word short.
    Image image(GR_FORMAT_DXT3, {16, 16}, 2);
    FillRandom(&image, random);
    Bytes file = Save(image);
    Bytes cut = file;
    Store32(&cut[12], Load32(&cut[12]) - 4);
    cut.erase(cut.begin() + 12 + Load32(&cut[12]), cut.begin() + 12 + Load32(&cut[12]) + 4);
    std::unique_ptr<Image> loaded;
    EXPECT_FALSE(Load(cut, &loaded));

    // A method stream that stops after two of its words: the rest would read as runs of class 0.
    Image clear(GR_FORMAT_DXT1, {512, 512}, 1);
    for (unsigned b = 0; b < clear.Blocks(0); ++b) {
        Store32(clear.Block(0, b), 0xFFFFFFFE);
        Store32(clear.Block(0, b) + 4, b % 5 ? 0xFFFFFFFF : 0);
    }
    file = Save(clear);
    ASSERT_TRUE(Load32(&file[16]) & MTEX_METHOD_TRANSPARENT);
    ASSERT_TRUE(Load(file, &loaded));
    cut = Bytes(file.begin(), file.begin() + 20 + 8);
    Store32(&cut[12], 16);
    EXPECT_FALSE(Load(cut, &loaded));
    // Methods set on a payload shorter than a word.
    cut = MakeFile("MTEX", "DXT1", 4, 4, {{MTEX_METHOD_TRANSPARENT, {0xFF, 0xFF}}});
    EXPECT_FALSE(Load(cut, &loaded));

    // Bytes beyond the last whole word are not missing data.
    Image small(GR_FORMAT_DXT1, {4, 4}, 1);
    FillRandom(&small, random);
    file = Save(small);
    file.insert(file.end(), {1, 2, 3});
    Store32(&file[12], Load32(&file[12]) + 3);
    ASSERT_TRUE(Load(file, &loaded));
    EXPECT_TRUE(SameLevels(small, *loaded, 1));
}

namespace {

// A level of DXT1 blocks whose pixels are all transparent: runs of the transparent method only.
void FillTransparent(Image* image) {
    for (unsigned b = 0; b < image->Blocks(0); ++b) {
        Store32(image->Block(0, b), 0xFFFFFFFE);
        Store32(image->Block(0, b) + 4, 0xFFFFFFFF);
    }
}

// Blocks of alpha 0 in one colour: runs of an alpha method and of the solid colour only.
void FillClearSolid(Image* image) {
    for (unsigned b = 0; b < image->Blocks(0); ++b) {
        uint8_t* block = image->Block(0, b);
        memset(block, 0, ColorOffset(image->format));
        Store32(block + ColorOffset(image->format), 0xF800F800);
        Store32(block + ColorOffset(image->format) + 4, 0);
    }
}

Bytes Claim(Bytes file, uint16_t width, uint16_t height) {
    memcpy(&file[8], &width, 2);
    memcpy(&file[10], &height, 2);
    return file;
}

} // namespace

// The header's dims are a claim: every record must be long enough to code its level at the
// format's largest expansion (runs of 18 at their shortest codes for what a set method gives,
// raw words for the rest, nothing for the terrain borders), else the probe refuses the file
// with a logged error before image memory is allocated for the claim.
TEST(ImgMtex, ProbeBoundsTheClaimByWhatTheRecordsCanCode) {
    std::mt19937 random(10);
    // 576 blocks are 32 runs of 18, 96 bits; 181 blocks end with a lone block, 32 bits.
    Image runs(GR_FORMAT_DXT1, {2304, 4}, 1), lone(GR_FORMAT_DXT1, {724, 4}, 1);
    FillTransparent(&runs);
    FillTransparent(&lone);
    const Bytes runsFile = Save(runs), loneFile = Save(lone);
    ASSERT_EQ(Load32(&runsFile[12]), 8u + 12);
    ASSERT_EQ(Load32(&loneFile[12]), 8u + 4);
    // A 4096 x 4096 image of 22 KB.
    Image large(GR_FORMAT_DXT1, {4096, 4096}, 1);
    FillTransparent(&large);
    const Bytes largeFile = Save(large);
    // DXTN's first halves have no method: raw whatever the methods.
    Image dxtn(GR_FORMAT_DXTN, {8, 4}, 1);
    FillRandom(&dxtn, random);
    FillClearSolid(&dxtn);
    const Bytes dxtnFile = Save(dxtn);
    ASSERT_EQ(Load32(&dxtnFile[16]), (uint32_t)MTEX_METHOD_SOLID_COLOR);
    // Terrain with every block raw: the borders cost nothing, exactly 960 blocks of 4096.
    Image terrain(GR_FORMAT_DXT3, {256, 256}, 1);
    FillRandom(&terrain, random);
    const Bytes terrainFile = Save(terrain, true);
    ASSERT_EQ(Load32(&terrainFile[12]), 8u + (4096 - 960) * 16);
    Bytes terrainShort(terrainFile.begin(), terrainFile.end() - 4);
    Store32(&terrainShort[12], Load32(&terrainShort[12]) - 4);
    Bytes terrainPlain = terrainFile;
    Store32(&terrainPlain[16], 0);

    struct Case {
        const char* name;
        Bytes file;
        const char* refusal;  // the dims of the error, or null when the file loads
    };
    const Case cases[] = {
        {"runs of 18 at the bound", runsFile, nullptr},
        {"runs of 18, a block over", Claim(runsFile, 2308, 4), "2308 x 4"},
        {"a lone block at the end", loneFile, nullptr},
        {"a lone block, a block over", Claim(loneFile, 728, 4), "728 x 4"},
        {"transparent 4096 x 4096", largeFile, nullptr},
        {"transparent claiming 8192 x 8192", Claim(largeFile, 8192, 8192), "8192 x 8192"},
        {"DXTN at the bound", dxtnFile, nullptr},
        {"DXTN a block over", Claim(dxtnFile, 12, 4), "12 x 4"},
        {"terrain at the bound", terrainFile, nullptr},
        {"terrain a word short", terrainShort, "256 x 256"},
        {"terrain without its bit", terrainPlain, "256 x 256"},
        {"a lower level short", MakeFile("MTEX", "DXT1", 8, 8, {{0, Bytes(32, 0)}, {0, Bytes(4, 0)}}), "4 x 4"},
        {"20 bytes claiming 16384 x 16384 DXT5",
         MakeFile("MTEX", "DXT5", 16384, 16384, {{MTEX_METHOD_INTERP_ALPHA | MTEX_METHOD_SOLID_COLOR, Bytes(8, 0)}}),
         "16384 x 16384"},
        {"20 bytes claiming 65535 x 65535 DXT1",
         MakeFile("MTEX", "DXT1", 65535, 65535, {{MTEX_METHOD_TRANSPARENT | MTEX_METHOD_SOLID_COLOR, Bytes(8, 0)}}),
         "65535 x 65535"},
    };
    ImgTestLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Image> loaded;
        bool ok = Load(c.file, &loaded);
        std::vector<std::string> errors = log.Errors();
        if (!c.refusal) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(errors.empty());
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_FALSE(loaded);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(std::string("ImgMtexProbe(): ") + c.refusal + " pixels: more than the file holds"),
                  std::string::npos)
            << errors[0];

        // The graphics device's entry refuses it the same way, with nothing allocated.
        void** slots;
        unsigned format, levels;
        Coord2u dims;
        EXPECT_FALSE(GrImageLoad(c.file.data(), c.file.size(), &slots, nullptr, &format, &dims, &levels));
        EXPECT_EQ(slots, nullptr);
        errors = log.Errors();
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors[0].find("ImgMtexProbe()"), std::string::npos) << errors[0];
    }
    std::unique_ptr<Image> loaded;
    ASSERT_TRUE(Load(largeFile, &loaded));
    EXPECT_TRUE(SameLevels(large, *loaded, 1));
}

TEST(ImgMtex, SaveRefusesWhatTheFormatCannotHold) {
    struct Case {
        unsigned format;
        Coord2u dims;
        unsigned levels;
    };
    const Case cases[] = {
        {GR_FORMAT_ARGB_8888, {4, 4}, 1}, {GR_FORMAT_DXT1, {65536, 4}, 1}, {GR_FORMAT_DXT1, {4, 65536}, 1},
        {GR_FORMAT_DXT1, {4, 4}, 0},      {GR_FORMAT_DXT1, {0, 4}, 1},
    };
    uint8_t bits[64] = {};
    const void* slots[2] = {bits, nullptr};
    for (const Case& c : cases) {
        TArray<uint8_t> file(65536);
        file.SetCount(3);
        EXPECT_FALSE(ImgMtexEncode(slots, c.format, c.dims, c.levels, "MTEX", &file)) << c.format;
        EXPECT_EQ(file.Count(), 3u);
    }
}

TEST(ImgMtexDeathTest, APaletteStops) {
    Image image(GR_FORMAT_DXT1, {4, 4}, 1);
    memset(image.slots[0], 0, 8);
    Bytes file = Save(image);
    uint32_t palette[256] = {};
    EXPECT_ASSERT(ImgMtexLoad(file.data(), file.size(), GR_FORMAT_DXT1, {4, 4}, 1, image.slots, palette), "!palette");
}
