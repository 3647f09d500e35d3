#include "Engine/Gr/Img/ImgFmt.h"

#include "Tests/Support/TestSupport.h"

#include <random>
#include <string>
#include <vector>

namespace {

// The members of each class flag, as the catalogue lists them per flag.
struct FlagMembers {
    uint32_t flag;
    std::vector<unsigned> formats;
};

const FlagMembers FLAG_MEMBERS[] = {
    {IMG_FMT_COMPRESSED,
     {GR_FORMAT_DXT1, GR_FORMAT_DXT2, GR_FORMAT_DXT3, GR_FORMAT_DXT4, GR_FORMAT_DXT5, GR_FORMAT_DXTA, GR_FORMAT_DXTL,
      GR_FORMAT_DXTN}},
    {IMG_FMT_PACKED_COLOR,
     {GR_FORMAT_ARGB_8888, GR_FORMAT_XRGB_8888, GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_1555, GR_FORMAT_RGB_888,
      GR_FORMAT_RGB_565, GR_FORMAT_RGB_555, GR_FORMAT_A_8, GR_FORMAT_ABGR_8888, GR_FORMAT_BGR_888}},
    {IMG_FMT_PACKED_LUMINANCE, {GR_FORMAT_AL_88, GR_FORMAT_AL_44, GR_FORMAT_AL_8, GR_FORMAT_L_8}},
    {IMG_FMT_PALETTED, {GR_FORMAT_P_8}},
    {IMG_FMT_COLOR,
     {GR_FORMAT_ARGB_8888, GR_FORMAT_XRGB_8888, GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_1555, GR_FORMAT_RGB_888,
      GR_FORMAT_RGB_565, GR_FORMAT_RGB_555, GR_FORMAT_P_8, GR_FORMAT_DXT1, GR_FORMAT_DXT2, GR_FORMAT_DXT3,
      GR_FORMAT_DXT4, GR_FORMAT_DXT5, GR_FORMAT_DXTL, GR_FORMAT_ABGR_8888, GR_FORMAT_BGR_888}},
    {IMG_FMT_ALPHA,
     {GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_1555, GR_FORMAT_AL_88, GR_FORMAT_AL_44, GR_FORMAT_AL_8,
      GR_FORMAT_A_8, GR_FORMAT_P_8, GR_FORMAT_DXT1, GR_FORMAT_DXT2, GR_FORMAT_DXT3, GR_FORMAT_DXT4, GR_FORMAT_DXT5,
      GR_FORMAT_DXTA, GR_FORMAT_ABGR_8888}},
    {IMG_FMT_ALPHA_1BIT, {GR_FORMAT_ARGB_1555, GR_FORMAT_P_8, GR_FORMAT_DXT1}},
    {IMG_FMT_ALPHA_MULTIBIT,
     {GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_4444, GR_FORMAT_AL_88, GR_FORMAT_AL_44, GR_FORMAT_AL_8, GR_FORMAT_A_8,
      GR_FORMAT_DXT2, GR_FORMAT_DXT3, GR_FORMAT_DXT4, GR_FORMAT_DXT5, GR_FORMAT_DXTA, GR_FORMAT_ABGR_8888}},
    {IMG_FMT_LUMINANCE,
     {GR_FORMAT_R_32F, GR_FORMAT_AL_88, GR_FORMAT_AL_44, GR_FORMAT_AL_8, GR_FORMAT_L_8, GR_FORMAT_INTZ}},
    {IMG_FMT_NORMAL_MAP, {GR_FORMAT_DXTN}},
    {IMG_FMT_SIGNED, {GR_FORMAT_VU_88, GR_FORMAT_UV_88}},
    {IMG_FMT_REVERSED, {GR_FORMAT_ABGR_8888, GR_FORMAT_BGR_888}},
};

bool IsPacked(unsigned format) {
    return ImgFmtClassify(format) & (IMG_FMT_PACKED_COLOR | IMG_FMT_PACKED_LUMINANCE);
}

// Reference pixel conversion through the channel masks, with the reduction written as
// ((c + 1) (2^w - 1) + 128) >> 8, the closed form of the rounding rule.
unsigned MaskShift(uint32_t mask) {
    unsigned shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

unsigned MaskWidth(uint32_t mask) {
    return (unsigned)__builtin_popcount(mask);
}

uint32_t RefExpand(uint32_t value, uint32_t mask) {
    unsigned w = MaskWidth(mask);
    uint32_t field = (value & mask) >> MaskShift(mask);
    if (w == 0)
        return 255;
    if (w == 1)
        return field ? 255 : 0;
    if (w == 8)
        return field;
    return (field << (8 - w)) | (field >> (2 * w - 8));
}

uint32_t RefReduce(uint32_t channel, uint32_t mask) {
    unsigned w = MaskWidth(mask);
    if (w == 0)
        return 0;
    uint32_t field;
    if (w == 1)
        field = channel >= 128;
    else if (w == 8)
        field = channel;
    else
        field = ((channel + 1) * ((1u << w) - 1) + 128) >> 8;
    return field << MaskShift(mask);
}

uint32_t RefConvertPixel(unsigned destFormat, unsigned sourceFormat, uint32_t value) {
    ImgFmtMasks sm, dm;
    ImgFmtGetMasks(&sm, sourceFormat);
    ImgFmtGetMasks(&dm, destFormat);
    uint32_t b = RefExpand(value, sm.blue), g = RefExpand(value, sm.green), r = RefExpand(value, sm.red);
    uint32_t a = RefExpand(value, sm.alpha);
    if (sourceFormat == GR_FORMAT_AL_8) {
        // One byte serves as luminance and alpha alike.
        r = value & 0xFF;
        a = r;
        g = b = 255;
    }
    bool sourceLum = ImgFmtClassify(sourceFormat) & IMG_FMT_PACKED_LUMINANCE;
    bool destLum = ImgFmtClassify(destFormat) & IMG_FMT_PACKED_LUMINANCE;
    if (sourceLum && !destLum) {
        g = b = r;
    } else if (destLum && !sourceLum) {
        r = g = b = (r + g + b) / 3;
    }
    if (destFormat == GR_FORMAT_AL_8)
        return r;
    return RefReduce(b, dm.blue) | RefReduce(g, dm.green) | RefReduce(r, dm.red) | RefReduce(a, dm.alpha);
}

std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text; ++text)
        out += (char)*text;
    return out;
}

} // namespace

TEST(ImgFmt, ClassFlagsMatchTheFlagMembership) {
    for (unsigned format = 0; format < GR_FORMATS; ++format) {
        uint32_t expected = 0;
        for (const FlagMembers& members : FLAG_MEMBERS) {
            for (unsigned member : members.formats) {
                if (member == format)
                    expected |= members.flag;
            }
        }
        EXPECT_EQ(ImgFmtClassify(format), expected) << format;
    }
}

TEST(ImgFmt, CountsNamesAndBlockSizes) {
    struct Case {
        unsigned format;
        unsigned bits, alphaBits;
        const char* name;
        Coord2u block;
    };
    const Case cases[] = {
        {GR_FORMAT_ARGB_8888, 32, 8, "ARGB 8888", {1, 1}}, {GR_FORMAT_XRGB_8888, 32, 8, "XRGB 8888", {1, 1}},
        {GR_FORMAT_RGB_888, 24, 0, "RGB 888", {1, 1}},     {GR_FORMAT_ARGB_1555, 16, 1, "ARGB 1555", {1, 1}},
        {GR_FORMAT_R_32F, 32, 0, "R 32F", {1, 1}},         {GR_FORMAT_AL_44, 8, 4, "AL 44", {1, 1}},
        {GR_FORMAT_P_8, 8, 1, "P 8", {1, 1}},              {GR_FORMAT_DXT1, 4, 1, "DXT1", {4, 4}},
        {GR_FORMAT_DXTA, 4, 4, "DXTA", {4, 4}},            {GR_FORMAT_DXTN, 8, 0, "DXTN", {4, 4}},
        {GR_FORMAT_INTZ, 32, 0, "INTZ", {1, 1}},           {GR_FORMAT_BGR_888, 24, 0, "BGR 888", {1, 1}},
        {GR_FORMAT_UV_88, 16, 0, "UV 88", {1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImgFmtGetBitCount(c.format), c.bits) << c.name;
        EXPECT_EQ(ImgFmtGetAlphaBitCount(c.format), c.alphaBits) << c.name;
        EXPECT_EQ(Narrow(ImgFmtGetName(c.format)), c.name);
        Coord2u block = {0, 0};
        EXPECT_EQ(ImgFmtGetBlockSize(&block, c.format), &block);
        EXPECT_EQ(block.x, c.block.x) << c.name;
        EXPECT_EQ(block.y, c.block.y) << c.name;
    }
}

TEST(ImgFmt, Masks) {
    struct Case {
        unsigned format;
        ImgFmtMasks masks;
    };
    const Case cases[] = {
        {GR_FORMAT_ARGB_8888, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
        {GR_FORMAT_RGB_565, {0x1F, 0x7E0, 0xF800, 0}},
        {GR_FORMAT_ARGB_1555, {0x1F, 0x3E0, 0x7C00, 0x8000}},
        {GR_FORMAT_ARGB_4444, {0xF, 0xF0, 0xF00, 0xF000}},
        {GR_FORMAT_ABGR_8888, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
        {GR_FORMAT_BGR_888, {0xFF0000, 0xFF00, 0xFF, 0}},
        {GR_FORMAT_AL_88, {0, 0, 0xFF, 0xFF00}},
        {GR_FORMAT_AL_44, {0, 0, 0xF, 0xF0}},
        {GR_FORMAT_AL_8, {0, 0, 0xFF, 0xFF}},
        {GR_FORMAT_A_8, {0, 0, 0, 0xFF}},
        {GR_FORMAT_VU_88, {0, 0xFF00, 0xFF, 0}},
        {GR_FORMAT_UV_88, {0xFF, 0xFF00, 0, 0}},
        {GR_FORMAT_P_8, {0, 0, 0, 0}},
        {GR_FORMAT_DXT5, {0, 0, 0, 0}},
        // A field of the whole word, and depth below stencil.
        {GR_FORMAT_R_32F, {0, 0, 0xFFFFFFFF, 0}},
        {GR_FORMAT_INTZ, {0xFFFFFF, 0xFF000000, 0, 0}},
    };
    for (const Case& c : cases) {
        ImgFmtMasks masks;
        EXPECT_EQ(ImgFmtGetMasks(&masks, c.format), &masks);
        EXPECT_EQ(masks.blue, c.masks.blue) << c.format;
        EXPECT_EQ(masks.green, c.masks.green) << c.format;
        EXPECT_EQ(masks.red, c.masks.red) << c.format;
        EXPECT_EQ(masks.alpha, c.masks.alpha) << c.format;
    }
}

TEST(ImgFmt, FindByMasksTakesTheLowestId) {
    struct Case {
        ImgFmtMasks masks;
        unsigned flag;
        unsigned expected;
    };
    const Case cases[] = {
        {{0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 0, GR_FORMAT_ARGB_8888},
        {{0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0, GR_FORMAT_ABGR_8888},
        {{0xFF, 0xFF00, 0xFF0000, 0}, 0, GR_FORMAT_XRGB_8888},
        {{0x1F, 0x7E0, 0xF800, 0}, 0, GR_FORMAT_RGB_565},
        {{0, 0, 0xFF, 0xFF}, 1, GR_FORMAT_AL_8},
        {{0, 0, 0xFF, 0}, 1, GR_FORMAT_L_8},
        // The luminance masks are not looked for among the colour formats, nor the other way.
        {{0, 0, 0xFF, 0xFF}, 0, GR_FORMATS},
        {{0, 0, 0, 0xFF}, 1, GR_FORMATS},
        {{0, 0, 0, 0xFF}, 0, GR_FORMAT_A_8},
        {{0x1, 0x2, 0x4, 0x8}, 0, GR_FORMATS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImgFmtFindByMasks(c.masks, c.flag), c.expected);
}

TEST(ImgFmt, ConvertPixelKnownValues) {
    struct Case {
        unsigned dest, source;
        uint32_t value, expected;
    };
    const Case cases[] = {
        {GR_FORMAT_RGB_565, GR_FORMAT_ARGB_8888, 0x80FF8040, 0xFC08},
        {GR_FORMAT_L_8, GR_FORMAT_ARGB_8888, 0xFF102030, 0x20},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_AL_8, 0x7F, 0x7F7F7F7F},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_4444, 0xF08F, 0xFF0088FF},
        {GR_FORMAT_ARGB_1555, GR_FORMAT_ARGB_8888, 0x7FFFFFFF, 0x7FFF},
        {GR_FORMAT_ARGB_1555, GR_FORMAT_ARGB_8888, 0x80000000, 0x8000},
        {GR_FORMAT_ABGR_8888, GR_FORMAT_ARGB_8888, 0x11223344, 0x11443322},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_RGB_888, 0xAB123456, 0xFF123456},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_A_8, 0x42, 0x42FFFFFF},
        {GR_FORMAT_AL_88, GR_FORMAT_AL_44, 0x5A, 0x55AA},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImgFmtConvertPixel(c.dest, c.source, c.value), c.expected) << std::hex << c.value;
}

TEST(ImgFmt, ConvertPixelAgreesWithTheMaskReferenceForEveryPackedPair) {
    std::mt19937 random(7);
    for (unsigned source = 0; source < GR_FORMATS; ++source) {
        if (!IsPacked(source))
            continue;
        uint32_t width = ImgFmtGetBitCount(source);
        uint32_t valueMask = width == 32 ? 0xFFFFFFFF : (1u << width) - 1;
        for (unsigned dest = 0; dest < GR_FORMATS; ++dest) {
            if (!IsPacked(dest))
                continue;
            for (int i = 0; i < 300; ++i) {
                uint32_t value = random() & valueMask;
                ASSERT_EQ(ImgFmtConvertPixel(dest, source, value), RefConvertPixel(dest, source, value))
                    << "dest " << dest << " source " << source << " value " << std::hex << value;
            }
        }
    }
}

TEST(ImgFmtDeathTest, BadIdsAndUnpackedFormatsStop) {
    Coord2u block;
    ImgFmtMasks masks;
    EXPECT_ASSERT(ImgFmtClassify(GR_FORMATS), "format < GR_FORMATS");
    EXPECT_ASSERT(ImgFmtGetBitCount(GR_FORMATS), "format < GR_FORMATS");
    EXPECT_ASSERT(ImgFmtGetAlphaBitCount(GR_FORMATS), "format < GR_FORMATS");
    EXPECT_ASSERT(ImgFmtGetBlockSize(&block, GR_FORMATS), "format < GR_FORMATS");
    EXPECT_ASSERT(ImgFmtGetName(GR_FORMATS), "format < GR_FORMATS");
    EXPECT_ASSERT(ImgFmtGetMasks(&masks, GR_FORMATS), "format < GR_FORMATS");
    EXPECT_ASSERT(ImgFmtConvertPixel(GR_FORMATS, 0, 0), "destFormat < GR_FORMATS");
    EXPECT_ASSERT(ImgFmtConvertPixel(0, GR_FORMATS, 0), "sourceFormat < GR_FORMATS");
    EXPECT_ASSERT(ImgFmtConvertPixel(GR_FORMAT_DXT1, 0, 0),
                  "s_flags[destFormat] & (IMG_FMT_PACKED_COLOR | IMG_FMT_PACKED_LUMINANCE)");
    EXPECT_ASSERT(ImgFmtConvertPixel(0, GR_FORMAT_P_8, 0),
                  "s_flags[sourceFormat] & (IMG_FMT_PACKED_COLOR | IMG_FMT_PACKED_LUMINANCE)");
}
