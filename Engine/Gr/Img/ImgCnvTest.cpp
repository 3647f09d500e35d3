#include "Engine/Gr/Img/ImgCnv.h"

#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgPal.h"
#include "Engine/Gr/Img/ImgTestRef.h"
#include "Tests/Support/TestSupport.h"

#include <math.h>
#include <random>
#include <set>
#include <string.h>
#include <tuple>
#include <vector>

namespace {

// Per-pixel reference of the hub converters, from the rules of each format.

struct Context {
    const uint32_t* sourcePalette;
    const uint8_t* destInverse;
};

// One source pixel (its bytes, little-endian) to the bytes of one destination pixel.
using RefFunc = uint64_t (*)(uint64_t source, const Context& context);

uint64_t RefCopy(uint64_t s, const Context&) {
    return s;
}

uint64_t RefFrom4444(uint64_t s, const Context&) {
    return ImgRefArgb(((s >> 12) & 15) * 17, ((s >> 8) & 15) * 17, ((s >> 4) & 15) * 17, (s & 15) * 17);
}

uint64_t RefFrom1555(uint64_t s, const Context&) {
    return ImgRefArgb(s & 0x8000 ? 255 : 0, ImgRefUp((s >> 10) & 31, 5), ImgRefUp((s >> 5) & 31, 5), ImgRefUp(s & 31, 5));
}

uint64_t RefFrom888(uint64_t s, const Context&) {
    return ImgRefArgb(255, (s >> 16) & 255, (s >> 8) & 255, s & 255);
}

uint64_t RefFrom565(uint64_t s, const Context&) {
    return ImgRefArgb(255, ImgRefUp((s >> 11) & 31, 5), ImgRefUp((s >> 5) & 63, 6), ImgRefUp(s & 31, 5));
}

uint64_t RefFrom555(uint64_t s, const Context&) {
    return ImgRefArgb(255, ImgRefUp((s >> 10) & 31, 5), ImgRefUp((s >> 5) & 31, 5), ImgRefUp(s & 31, 5));
}

uint64_t RefFromAl88(uint64_t s, const Context&) {
    uint32_t l = s & 255;
    return ImgRefArgb((s >> 8) & 255, l, l, l);
}

uint64_t RefFromAl44(uint64_t s, const Context&) {
    uint32_t l = (s & 15) * 17;
    return ImgRefArgb(((s >> 4) & 15) * 17, l, l, l);
}

uint64_t RefFromAl8(uint64_t s, const Context&) {
    return ImgRefArgb(s & 255, s & 255, s & 255, s & 255);
}

uint64_t RefFromL8(uint64_t s, const Context&) {
    return ImgRefArgb(255, s & 255, s & 255, s & 255);
}

uint64_t RefFromA8(uint64_t s, const Context&) {
    return ImgRefArgb(s & 255, 255, 255, 255);
}

uint64_t RefFromR32f(uint64_t s, const Context&) {
    uint32_t bits = (uint32_t)s;
    float f;
    memcpy(&f, &bits, sizeof(f));
    float scaled = 255.0f * f;
    uint32_t v;
    if (isnan(scaled) || scaled <= 0)
        v = 0;
    else if (scaled >= 255)
        v = 255;
    else
        v = (uint32_t)floorf(scaled);
    return ImgRefArgb(255, v, v, v);
}

uint64_t RefFromP8(uint64_t s, const Context& context) {
    return context.sourcePalette[s & 255];
}

uint64_t RefFromVu88(uint64_t s, const Context&) {
    int u = (int8_t)(s & 255), v = (int8_t)((s >> 8) & 255);
    return ImgRefArgb(255, (uint32_t)(u + 128), (uint32_t)(v + 128), 255);
}

uint32_t A(uint64_t s) {
    return (s >> 24) & 255;
}
uint32_t R(uint64_t s) {
    return (s >> 16) & 255;
}
uint32_t G(uint64_t s) {
    return (s >> 8) & 255;
}
uint32_t B(uint64_t s) {
    return s & 255;
}

uint64_t RefTo4444(uint64_t s, const Context&) {
    return ImgRefDn(A(s), 4) << 12 | ImgRefDn(R(s), 4) << 8 | ImgRefDn(G(s), 4) << 4 | ImgRefDn(B(s), 4);
}

uint64_t RefTo1555(uint64_t s, const Context&) {
    return (A(s) >= 128 ? 0x8000 : 0) | ImgRefDn(R(s), 5) << 10 | ImgRefDn(G(s), 5) << 5 | ImgRefDn(B(s), 5);
}

uint64_t RefTo888(uint64_t s, const Context&) {
    return s & 0xFFFFFF;
}

uint64_t RefTo565(uint64_t s, const Context&) {
    return ImgRefDn(R(s), 5) << 11 | ImgRefDn(G(s), 6) << 5 | ImgRefDn(B(s), 5);
}

uint64_t RefTo555(uint64_t s, const Context&) {
    return ImgRefDn(R(s), 5) << 10 | ImgRefDn(G(s), 5) << 5 | ImgRefDn(B(s), 5);
}

uint64_t RefToAl88(uint64_t s, const Context&) {
    return A(s) << 8 | ImgRefLum((uint32_t)s);
}

uint64_t RefToAl44(uint64_t s, const Context&) {
    return ImgRefDn(A(s), 4) << 4 | ImgRefDn(ImgRefLum((uint32_t)s), 4);
}

uint64_t RefToL8(uint64_t s, const Context&) {
    return ImgRefLum((uint32_t)s);
}

uint64_t RefToA8(uint64_t s, const Context&) {
    return A(s);
}

uint64_t RefToP8(uint64_t s, const Context& context) {
    if (A(s) < 128)
        return context.destInverse[65536];
    return context.destInverse[ImgRefDn(R(s), 5) << 11 | ImgRefDn(G(s), 6) << 5 | ImgRefDn(B(s), 5)];
}

uint64_t RefToVu88(uint64_t s, const Context&) {
    uint8_t u = (uint8_t)(int8_t)((int)R(s) - 128), v = (uint8_t)(int8_t)((int)G(s) - 128);
    return (uint64_t)v << 8 | u;
}

struct Registration {
    unsigned dest, source;
    RefFunc ref;
};

const Registration REGISTRATIONS[] = {
    {GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_8888, RefCopy},
    {GR_FORMAT_XRGB_8888, GR_FORMAT_XRGB_8888, RefCopy},
    {GR_FORMAT_R_32F, GR_FORMAT_R_32F, RefCopy},
    {GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_4444, RefFrom4444},
    {GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_1555, RefFrom1555},
    {GR_FORMAT_ARGB_8888, GR_FORMAT_RGB_888, RefFrom888},
    {GR_FORMAT_ARGB_8888, GR_FORMAT_RGB_565, RefFrom565},
    {GR_FORMAT_ARGB_8888, GR_FORMAT_RGB_555, RefFrom555},
    {GR_FORMAT_ARGB_8888, GR_FORMAT_AL_88, RefFromAl88},
    {GR_FORMAT_ARGB_8888, GR_FORMAT_AL_44, RefFromAl44},
    {GR_FORMAT_ARGB_8888, GR_FORMAT_AL_8, RefFromAl8},
    {GR_FORMAT_ARGB_8888, GR_FORMAT_L_8, RefFromL8},
    {GR_FORMAT_ARGB_8888, GR_FORMAT_A_8, RefFromA8},
    {GR_FORMAT_ARGB_8888, GR_FORMAT_R_32F, RefFromR32f},
    {GR_FORMAT_ARGB_8888, GR_FORMAT_P_8, RefFromP8},
    {GR_FORMAT_ARGB_8888, GR_FORMAT_VU_88, RefFromVu88},
    {GR_FORMAT_XRGB_8888, GR_FORMAT_ARGB_8888, RefCopy},
    {GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_8888, RefTo4444},
    {GR_FORMAT_ARGB_1555, GR_FORMAT_ARGB_8888, RefTo1555},
    {GR_FORMAT_RGB_888, GR_FORMAT_ARGB_8888, RefTo888},
    {GR_FORMAT_RGB_565, GR_FORMAT_ARGB_8888, RefTo565},
    {GR_FORMAT_RGB_555, GR_FORMAT_ARGB_8888, RefTo555},
    {GR_FORMAT_AL_88, GR_FORMAT_ARGB_8888, RefToAl88},
    {GR_FORMAT_AL_44, GR_FORMAT_ARGB_8888, RefToAl44},
    {GR_FORMAT_AL_8, GR_FORMAT_ARGB_8888, RefToL8},
    {GR_FORMAT_L_8, GR_FORMAT_ARGB_8888, RefToL8},
    {GR_FORMAT_A_8, GR_FORMAT_ARGB_8888, RefToA8},
    {GR_FORMAT_P_8, GR_FORMAT_ARGB_8888, RefToP8},
    {GR_FORMAT_VU_88, GR_FORMAT_ARGB_8888, RefToVu88},
};

unsigned PixelBytes(unsigned format) {
    return ImgFmtGetBitCount(format) / 8;
}

uint64_t ReadPixel(const uint8_t* p, unsigned bytes) {
    uint64_t v = 0;
    for (unsigned i = 0; i < bytes; ++i)
        v |= (uint64_t)p[i] << (8 * i);
    return v;
}

void WritePixel(uint8_t* p, unsigned bytes, uint64_t v) {
    for (unsigned i = 0; i < bytes; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}

// Random source pixels; R 32F gets mostly values in 0..1 and some beyond.
uint64_t RandomPixel(std::mt19937& random, unsigned format) {
    if (format == GR_FORMAT_R_32F) {
        static const float specials[] = {0.0f, 1.0f, 0.5f, -0.25f, 1.5f, -0.0f, INFINITY, -INFINITY, NAN, 1e-30f};
        float f = random() % 4 ? std::uniform_real_distribution<float>(0.0f, 1.0f)(random)
                               : specials[random() % (sizeof(specials) / sizeof(specials[0]))];
        uint32_t bits;
        memcpy(&bits, &f, sizeof(bits));
        return bits;
    }
    return (uint64_t)random() | (uint64_t)random() << 32;
}

// Pixel i of a source that covers the format's values: every value of a 16-bit or smaller
// pixel; for wider pixels each byte runs through all 256 values against every alpha.
uint64_t CoveringPixel(unsigned format, unsigned i) {
    switch (format) {
        case GR_FORMAT_R_32F: {
            // Around every k / 255, where the floor changes, and beyond the range.
            static const float specials[] = {-1.0f, -0.0f, 1.0f, 1.0001f, 2.0f, INFINITY, -INFINITY, NAN};
            unsigned k = i % 264;
            float f = k < 256 ? (float)k / 255.0f : specials[k - 256];
            if (k < 256 && i / 264 % 3 == 1)
                f = nextafterf(f, 2.0f);
            if (k < 256 && i / 264 % 3 == 2)
                f = nextafterf(f, -2.0f);
            uint32_t bits;
            memcpy(&bits, &f, sizeof(bits));
            return bits;
        }
        case GR_FORMAT_RGB_888:
            return (i & 255) | ((i * 7 + (i >> 8)) & 255) << 8 | (uint64_t)((i >> 8) & 255) << 16;
        default:
            if (ImgFmtGetBitCount(format) <= 16)
                return i;
            return (uint64_t)(i >> 8 & 255) << 24 | (uint64_t)(i & 255) << 16 | ((i * 7 + 1) & 255) << 8 |
                   ((i * 13 + (i >> 8)) & 255);
    }
}

struct Images {
    std::vector<uint8_t> dest, source;
    unsigned destPitch, sourcePitch;
};

// A rectangle with pitches wider than its rows, the destination pre-filled with 0xCD.
Images MakeImages(std::mt19937& random, const Registration& reg, Coord2u dims) {
    Images images;
    unsigned sb = PixelBytes(reg.source), db = PixelBytes(reg.dest);
    images.sourcePitch = dims.x * sb + 5;
    images.destPitch = dims.x * db + 3;
    images.source.resize((size_t)images.sourcePitch * dims.y + 1);
    images.dest.assign((size_t)images.destPitch * dims.y + 1, 0xCD);
    for (uint8_t& b : images.source)
        b = (uint8_t)random();
    for (unsigned y = 0; y < dims.y; ++y) {
        for (unsigned x = 0; x < dims.x; ++x)
            WritePixel(&images.source[y * images.sourcePitch + x * sb], sb, RandomPixel(random, reg.source));
    }
    return images;
}

std::vector<uint32_t> RandomPalette(std::mt19937& random) {
    std::vector<uint32_t> palette(256);
    for (uint32_t& c : palette)
        c = (uint32_t)random();
    return palette;
}

} // namespace

TEST(ImgCnv, TheRegistryHoldsExactlyTheHubConverters) {
    std::set<std::tuple<unsigned, unsigned, unsigned>> expected, found;
    for (const Registration& reg : REGISTRATIONS)
        expected.insert({reg.dest, reg.source, 0});
    unsigned count = 0;
    for (const CImgBlt* blt = ImgBltGetFirst(); blt; blt = ImgBltGetNext(blt)) {
        // The block formats' converters and the blends are modules of their own.
        if ((ImgFmtClassify(blt->m_destFormat) | ImgFmtClassify(blt->m_sourceFormat)) & IMG_FMT_COMPRESSED)
            continue;
        if (blt->m_flags & GR_BLT_BLEND)
            continue;
        // So are the same-format copies and the direct conversions, which pass by ARGB 8888
        // or involve formats the hub does not serve.
        unsigned dest = blt->m_destFormat, source = blt->m_sourceFormat;
        bool hubCopy = dest == source && (dest == GR_FORMAT_XRGB_8888 || dest == GR_FORMAT_R_32F);
        bool hubPair = dest == GR_FORMAT_ARGB_8888 || source == GR_FORMAT_ARGB_8888;
        bool direct = source == GR_FORMAT_XRGB_8888 || dest == GR_FORMAT_ABGR_8888 || source == GR_FORMAT_ABGR_8888 ||
                      dest == GR_FORMAT_BGR_888;
        if (!hubCopy && (!hubPair || direct))
            continue;
        ++count;
        found.insert({blt->m_destFormat, blt->m_sourceFormat, blt->m_flags});
        EXPECT_EQ(ImgBltFind(blt->m_destFormat, blt->m_sourceFormat, blt->m_flags), blt);
    }
    EXPECT_EQ(count, found.size()) << "a triple registered twice";
    EXPECT_EQ(found, expected);
}

TEST(ImgCnv, EveryConverterAgreesWithThePerPixelReference) {
    std::mt19937 random(1);
    std::vector<uint8_t> inverse(IMG_PAL_INVERSE_BYTES);
    for (const Registration& reg : REGISTRATIONS) {
        const CImgBlt* blt = ImgBltFind(reg.dest, reg.source, 0);
        ASSERT_NE(blt, nullptr) << reg.dest << " from " << reg.source;
        const Coord2u sizes[] = {{13, 7}, {1, 1}, {64, 3}};
        for (Coord2u dims : sizes) {
            Images images = MakeImages(random, reg, dims);
            std::vector<uint32_t> palette = RandomPalette(random);
            std::vector<uint32_t> destPalette = RandomPalette(random);
            // Any table serves as the inverse palette: the encoder only indexes it.
            for (uint8_t& b : inverse)
                b = (uint8_t)random();
            Context context = {palette.data(), inverse.data()};
            bool destPaletted = reg.dest == GR_FORMAT_P_8;
            bool sourcePaletted = reg.source == GR_FORMAT_P_8;
            blt->Convert(images.dest.data(), destPaletted ? destPalette.data() : nullptr,
                         destPaletted ? inverse.data() : nullptr, images.destPitch, images.source.data(),
                         sourcePaletted ? palette.data() : nullptr, images.sourcePitch, &dims);

            unsigned sb = PixelBytes(reg.source), db = PixelBytes(reg.dest);
            for (unsigned y = 0; y < dims.y; ++y) {
                const uint8_t* destRow = &images.dest[y * images.destPitch];
                for (unsigned x = 0; x < dims.x; ++x) {
                    uint64_t s = ReadPixel(&images.source[y * images.sourcePitch + x * sb], sb);
                    ASSERT_EQ(ReadPixel(destRow + x * db, db), reg.ref(s, context))
                        << ImgFmtGetBitCount(reg.dest) << "-bit " << reg.dest << " from " << reg.source << " pixel "
                        << x << "," << y << " source " << std::hex << s;
                }
                for (unsigned i = dims.x * db; i < images.destPitch; ++i)
                    ASSERT_EQ(destRow[i], 0xCD) << "row padding written, " << reg.dest << " from " << reg.source;
            }
            ASSERT_EQ(images.dest.back(), 0xCD);
        }
    }
}

TEST(ImgCnv, EveryConverterAgreesOnEveryValueOfItsFields) {
    std::mt19937 random(4);
    const Coord2u dims = {256, 256};
    std::vector<uint8_t> inverse(IMG_PAL_INVERSE_BYTES);
    for (uint8_t& b : inverse)
        b = (uint8_t)random();
    std::vector<uint32_t> palette = RandomPalette(random);
    Context context = {palette.data(), inverse.data()};
    for (const Registration& reg : REGISTRATIONS) {
        unsigned sb = PixelBytes(reg.source), db = PixelBytes(reg.dest);
        std::vector<uint8_t> source((size_t)dims.x * dims.y * sb), dest((size_t)dims.x * dims.y * db);
        for (unsigned i = 0; i < dims.x * dims.y; ++i)
            WritePixel(&source[i * sb], sb, CoveringPixel(reg.source, i));
        ImgBltFind(reg.dest, reg.source, 0)
            ->Convert(dest.data(), palette.data(), inverse.data(), dims.x * db, source.data(), palette.data(),
                      dims.x * sb, &dims);
        for (unsigned i = 0; i < dims.x * dims.y; ++i) {
            uint64_t s = ReadPixel(&source[i * sb], sb);
            ASSERT_EQ(ReadPixel(&dest[i * db], db), reg.ref(s, context))
                << reg.dest << " from " << reg.source << " source " << std::hex << s;
        }
    }
}

TEST(ImgCnv, LuminanceOfEveryColour) {
    const unsigned formats[] = {GR_FORMAT_L_8, GR_FORMAT_AL_8, GR_FORMAT_AL_88, GR_FORMAT_AL_44};
    const Coord2u dims = {4096, 4096};
    std::vector<uint32_t> source((size_t)dims.x * dims.y);
    for (uint32_t i = 0; i < source.size(); ++i)
        source[i] = (i * 0x01000000u) ^ (i << 4 & 0xFF000000) ^ i;  // every colour, alphas mixed
    Context context = {nullptr, nullptr};
    for (unsigned format : formats) {
        const Registration* reg = nullptr;
        for (const Registration& r : REGISTRATIONS) {
            if (r.dest == format && r.source == GR_FORMAT_ARGB_8888)
                reg = &r;
        }
        ASSERT_NE(reg, nullptr);
        unsigned db = PixelBytes(format);
        std::vector<uint8_t> dest(source.size() * db);
        ImgBltFind(format, GR_FORMAT_ARGB_8888, 0)
            ->Convert(dest.data(), nullptr, nullptr, dims.x * db, source.data(), nullptr, dims.x * 4, &dims);
        for (size_t i = 0; i < source.size(); ++i)
            ASSERT_EQ(ReadPixel(&dest[i * db], db), reg->ref(source[i], context)) << format << " " << std::hex << source[i];
    }
}

TEST(ImgCnv, EmptyRectanglesWriteNothing) {
    std::mt19937 random(2);
    for (const Registration& reg : REGISTRATIONS) {
        const CImgBlt* blt = ImgBltFind(reg.dest, reg.source, 0);
        for (Coord2u dims : {Coord2u{0, 4}, Coord2u{4, 0}}) {
            Images images = MakeImages(random, reg, {4, 4});
            std::vector<uint32_t> palette = RandomPalette(random);
            std::vector<uint8_t> inverse(IMG_PAL_INVERSE_BYTES, 0);
            blt->Convert(images.dest.data(), palette.data(), inverse.data(), images.destPitch, images.source.data(),
                         palette.data(), images.sourcePitch, &dims);
            for (uint8_t b : images.dest)
                ASSERT_EQ(b, 0xCD) << reg.dest << " from " << reg.source;
        }
    }
}

TEST(ImgCnv, KnownValues) {
    struct Case {
        unsigned dest, source;
        uint64_t value, expected;
    };
    const Case cases[] = {
        {GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_4444, 0xF0F0, 0xFF00FF00},
        {GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_8888, 0x80FF7F08, 0x8F81},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_1555, 0x7FFF, 0x00FFFFFF},
        {GR_FORMAT_ARGB_1555, GR_FORMAT_ARGB_8888, 0x7F000000, 0x0000},
        {GR_FORMAT_ARGB_1555, GR_FORMAT_ARGB_8888, 0x80000000, 0x8000},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_RGB_565, 0xFFFF, 0xFFFFFFFF},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_RGB_565, 0x0000, 0xFF000000},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_RGB_565, 0x07E0, 0xFF00FF00},
        {GR_FORMAT_L_8, GR_FORMAT_ARGB_8888, 0xFFFF0000, 56},
        {GR_FORMAT_L_8, GR_FORMAT_ARGB_8888, 0xFF00FF00, 181},
        {GR_FORMAT_L_8, GR_FORMAT_ARGB_8888, 0xFF0000FF, 18},
        {GR_FORMAT_L_8, GR_FORMAT_ARGB_8888, 0xFFFFFFFF, 255},
        {GR_FORMAT_AL_8, GR_FORMAT_ARGB_8888, 0x12FFFFFF, 255},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_A_8, 0x42, 0x42FFFFFF},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_VU_88, 0x807F, 0xFFFF00FF},
        {GR_FORMAT_VU_88, GR_FORMAT_ARGB_8888, 0xFF00FF00, 0x7F80},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_R_32F, 0x00000000, 0xFF000000},  // 0.0
        {GR_FORMAT_ARGB_8888, GR_FORMAT_R_32F, 0x3F800000, 0xFFFFFFFF},  // 1.0
        {GR_FORMAT_ARGB_8888, GR_FORMAT_R_32F, 0x3F000000, 0xFF7F7F7F},  // 0.5
        {GR_FORMAT_ARGB_8888, GR_FORMAT_AL_44, 0x5A, 0x55AAAAAA},
        {GR_FORMAT_RGB_555, GR_FORMAT_ARGB_8888, 0xFFFFFFFF, 0x7FFF},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_RGB_555, 0x8000, 0xFF000000},
    };
    for (const Case& c : cases) {
        const CImgBlt* blt = ImgBltFind(c.dest, c.source, 0);
        ASSERT_NE(blt, nullptr);
        uint8_t source[8] = {}, dest[8] = {};
        WritePixel(source, PixelBytes(c.source), c.value);
        Coord2u dims = {1, 1};
        blt->Convert(dest, nullptr, nullptr, 8, source, nullptr, 8, &dims);
        EXPECT_EQ(ReadPixel(dest, PixelBytes(c.dest)), c.expected) << c.dest << " from " << c.source << " "
                                                                    << std::hex << c.value;
    }
}

TEST(ImgCnv, PalettedEncodingUsesTheTransparentEntryBelowAlpha128) {
    std::vector<uint8_t> inverse(IMG_PAL_INVERSE_BYTES, 1);
    inverse[IMG_PAL_TRANSPARENT] = 77;
    inverse[0xFFFF] = 9;
    std::vector<uint32_t> palette(256, 0xFFFFFFFF);
    const uint32_t source[] = {0x7FFFFFFF, 0x00123456, 0x80FFFFFF, 0xFFFFFFFF};
    uint8_t dest[4] = {};
    Coord2u dims = {4, 1};
    ImgBltFind(GR_FORMAT_P_8, GR_FORMAT_ARGB_8888, 0)
        ->Convert(dest, palette.data(), inverse.data(), 4, source, nullptr, 16, &dims);
    EXPECT_EQ(dest[0], 77);
    EXPECT_EQ(dest[1], 77);
    EXPECT_EQ(dest[2], 9);
    EXPECT_EQ(dest[3], 9);
}

TEST(ImgCnv, CopiesTouchOnlyTheRowsOfTheRectangle) {
    for (unsigned format : {GR_FORMAT_ARGB_8888, GR_FORMAT_XRGB_8888, GR_FORMAT_R_32F}) {
        const CImgBlt* blt = ImgBltFind(format, format, 0);
        std::vector<uint32_t> source(5 * 3), dest(7 * 3, 0xCDCDCDCD);
        for (unsigned i = 0; i < source.size(); ++i)
            source[i] = 0x01020304 * (i + 1);
        Coord2u dims = {4, 3};
        blt->Convert(dest.data(), nullptr, nullptr, 7 * 4, source.data(), nullptr, 5 * 4, &dims);
        for (unsigned y = 0; y < 3; ++y) {
            for (unsigned x = 0; x < 7; ++x)
                EXPECT_EQ(dest[y * 7 + x], x < 4 ? source[y * 5 + x] : 0xCDCDCDCD) << format << " " << x << "," << y;
        }
        // Tight pitches: one copy of the whole rectangle.
        std::vector<uint32_t> tight(4 * 3, 0);
        blt->Convert(tight.data(), nullptr, nullptr, 16, dest.data(), nullptr, 7 * 4, &dims);
        std::vector<uint32_t> again(4 * 3, 0);
        blt->Convert(again.data(), nullptr, nullptr, 16, tight.data(), nullptr, 16, &dims);
        EXPECT_EQ(again, tight);
    }
}
