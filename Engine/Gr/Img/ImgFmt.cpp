#include "Engine/Gr/Img/ImgFmt.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/Img/ImgPrec.h"

struct FmtBitCounts {
    uint32_t bits;
    uint32_t alphaBits;
    uint32_t luminanceBits;
};

// Field widths in the order blue, green, red, alpha.
struct FmtChannelBits {
    uint8_t blue, green, red, alpha;
};

static const uint32_t s_flags[GR_FORMATS] = {
    0xB2, 0x12, 0xB2, 0x72, 0x12, 0x12, 0x12, 0x100, 0x1A4, 0x1A4, 0x1A4, 0x104, 0xA2, 0x78,
    0x400, 0x71, 0xB1, 0xB1, 0xB1, 0xB1, 0xA1, 0x11, 0x201, 0x100, 0x8B2, 0x812, 0x400,
};

static const FmtBitCounts s_bitCounts[GR_FORMATS] = {
    {32, 8, 0}, {32, 8, 0}, {16, 4, 0}, {16, 1, 0}, {24, 0, 0}, {16, 0, 0}, {16, 0, 0},
    {32, 0, 0}, {16, 8, 8}, {8, 4, 4},  {8, 8, 8},  {8, 0, 8},  {8, 8, 0},  {8, 1, 0},
    {16, 0, 0}, {4, 1, 0},  {8, 4, 0},  {8, 4, 0},  {8, 4, 0},  {8, 4, 0},  {4, 4, 0},
    {8, 0, 0},  {8, 0, 0},  {32, 0, 0}, {32, 8, 0}, {24, 0, 0}, {16, 0, 0},
};

static const FmtChannelBits s_channelBits[GR_FORMATS] = {
    {8, 8, 8, 8}, {8, 8, 8, 0}, {4, 4, 4, 4}, {5, 5, 5, 1},  {8, 8, 8, 0}, {5, 6, 5, 0},
    {5, 5, 5, 0}, {0, 0, 32, 0}, {0, 0, 8, 8}, {0, 0, 4, 4}, {0, 0, 8, 0}, {0, 0, 8, 0},
    {0, 0, 0, 8}, {0, 0, 0, 0}, {0, 0, 0, 0},  {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
    {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},  {0, 0, 0, 0}, {0, 0, 0, 0}, {24, 8, 0, 0},
    {8, 8, 8, 8}, {8, 8, 8, 0}, {8, 8, 0, 0},
};

static const char16_t* const s_names[GR_FORMATS] = {
    u"ARGB 8888", u"XRGB 8888", u"ARGB 4444", u"ARGB 1555", u"RGB 888", u"RGB 565", u"RGB 555",
    u"R 32F",     u"AL 88",     u"AL 44",     u"AL 8",      u"L 8",     u"A 8",     u"P 8",
    u"VU 88",     u"DXT1",      u"DXT2",      u"DXT3",      u"DXT4",    u"DXT5",    u"DXTA",
    u"DXTL",      u"DXTN",      u"INTZ",      u"ABGR 8888", u"BGR 888", u"UV 88",
};

uint32_t ImgFmtClassify(unsigned format) {
    ASSERT(format < GR_FORMATS);
    return s_flags[format];
}

unsigned ImgFmtGetBitCount(unsigned format) {
    ASSERT(format < GR_FORMATS);
    return s_bitCounts[format].bits;
}

unsigned ImgFmtGetAlphaBitCount(unsigned format) {
    ASSERT(format < GR_FORMATS);
    return s_bitCounts[format].alphaBits;
}

Coord2u* ImgFmtGetBlockSize(Coord2u* out, unsigned format) {
    ASSERT(format < GR_FORMATS);
    if (s_flags[format] & IMG_FMT_COMPRESSED)
        *out = {DXT_BLOCK_CX, DXT_BLOCK_CY};
    else
        *out = {1, 1};
    return out;
}

const char16_t* ImgFmtGetName(unsigned format) {
    ASSERT(format < GR_FORMATS);
    return s_names[format];
}

// Formed in 64 bits: R 32F has a field of the whole word.
static uint32_t FieldMask(unsigned width, unsigned shift) {
    return (uint32_t)((((uint64_t)1 << width) - 1) << shift);
}

ImgFmtMasks* ImgFmtGetMasks(ImgFmtMasks* out, unsigned format) {
    ASSERT(format < GR_FORMATS);
    if (format == GR_FORMAT_AL_8) {
        *out = {0, 0, 0xFF, 0xFF};
        return out;
    }
    if (format == GR_FORMAT_VU_88) {
        *out = {0, 0xFF00, 0xFF, 0};
        return out;
    }
    const FmtChannelBits& w = s_channelBits[format];
    if (s_flags[format] & IMG_FMT_REVERSED) {
        out->red = FieldMask(w.red, 0);
        out->green = FieldMask(w.green, w.red);
        out->blue = FieldMask(w.blue, w.red + w.green);
        out->alpha = FieldMask(w.alpha, w.red + w.green + w.blue);
    } else {
        out->blue = FieldMask(w.blue, 0);
        out->green = FieldMask(w.green, w.blue);
        out->red = FieldMask(w.red, w.blue + w.green);
        out->alpha = FieldMask(w.alpha, w.blue + w.green + w.red);
    }
    return out;
}

unsigned ImgFmtFindByMasks(const ImgFmtMasks& masks, unsigned flag) {
    uint32_t wanted = flag ? IMG_FMT_PACKED_LUMINANCE : IMG_FMT_PACKED_COLOR;
    for (unsigned format = 0; format < GR_FORMATS; ++format) {
        if (!(s_flags[format] & wanted))
            continue;
        ImgFmtMasks own;
        ImgFmtGetMasks(&own, format);
        if (own.blue == masks.blue && own.green == masks.green && own.red == masks.red && own.alpha == masks.alpha)
            return format;
    }
    return GR_FORMATS;
}

// Channels of the packed-pixel routines, in the order of FmtChannelBits.
enum : unsigned {
    CHANNEL_BLUE,
    CHANNEL_GREEN,
    CHANNEL_RED,
    CHANNEL_ALPHA,
    CHANNELS,
};

// The channels in the order their fields lie from bit 0 up.
static const unsigned* FieldOrder(unsigned format) {
    static const unsigned s_normal[CHANNELS] = {CHANNEL_BLUE, CHANNEL_GREEN, CHANNEL_RED, CHANNEL_ALPHA};
    static const unsigned s_reversed[CHANNELS] = {CHANNEL_RED, CHANNEL_GREEN, CHANNEL_BLUE, CHANNEL_ALPHA};
    return (s_flags[format] & IMG_FMT_REVERSED) ? s_reversed : s_normal;
}

static unsigned FieldWidth(unsigned format, unsigned channel) {
    const FmtChannelBits& w = s_channelBits[format];
    const uint8_t widths[CHANNELS] = {w.blue, w.green, w.red, w.alpha};
    return widths[channel];
}

static uint32_t FieldExpand(unsigned width, uint32_t field) {
    switch (width) {
        case 0: return 0xFF;
        case 1: return field ? 0xFF : 0;
        case 4: return g_imgPrecTable[IMG_PREC_4_TO_8 + field];
        case 5: return g_imgPrecTable[IMG_PREC_5_TO_8 + field];
        case 6: return g_imgPrecTable[IMG_PREC_6_TO_8 + field];
        case 8: return field;
        default: ASSERT_SWITCH(width);
    }
}

static uint32_t FieldReduce(unsigned width, uint32_t channel) {
    switch (width) {
        case 0: return 0;
        case 1: return channel >> 7;
        case 4: return g_imgPrecTable[IMG_PREC_8_TO_4 + channel];
        case 5: return g_imgPrecTable[IMG_PREC_8_TO_5 + channel];
        case 6: return g_imgPrecTable[IMG_PREC_8_TO_6 + channel];
        case 8: return channel;
        default: ASSERT_SWITCH(width);
    }
}

uint32_t ImgFmtConvertPixel(unsigned destFormat, unsigned sourceFormat, uint32_t value) {
    ASSERT(destFormat < GR_FORMATS);
    ASSERT(sourceFormat < GR_FORMATS);
    ASSERT(s_flags[destFormat] & (IMG_FMT_PACKED_COLOR | IMG_FMT_PACKED_LUMINANCE));
    ASSERT(s_flags[sourceFormat] & (IMG_FMT_PACKED_COLOR | IMG_FMT_PACKED_LUMINANCE));

    uint32_t channels[CHANNELS];
    const unsigned* order = FieldOrder(sourceFormat);
    unsigned shift = 0;
    for (unsigned i = 0; i < CHANNELS; ++i) {
        unsigned width = FieldWidth(sourceFormat, order[i]);
        uint32_t field = (value >> shift) & (((uint32_t)1 << width) - 1);
        channels[order[i]] = FieldExpand(width, field);
        shift += width;
    }

    if (sourceFormat == GR_FORMAT_AL_8)
        channels[CHANNEL_ALPHA] = channels[CHANNEL_RED];
    bool sourceLum = s_flags[sourceFormat] & IMG_FMT_PACKED_LUMINANCE;
    bool destLum = s_flags[destFormat] & IMG_FMT_PACKED_LUMINANCE;
    if (sourceLum && !destLum) {
        channels[CHANNEL_GREEN] = channels[CHANNEL_RED];
        channels[CHANNEL_BLUE] = channels[CHANNEL_RED];
    } else if (destLum && !sourceLum) {
        uint32_t grey = (channels[CHANNEL_RED] + channels[CHANNEL_GREEN] + channels[CHANNEL_BLUE]) / 3;
        channels[CHANNEL_RED] = channels[CHANNEL_GREEN] = channels[CHANNEL_BLUE] = grey;
    }

    uint32_t result = 0;
    order = FieldOrder(destFormat);
    shift = 0;
    for (unsigned i = 0; i < CHANNELS; ++i) {
        unsigned width = FieldWidth(destFormat, order[i]);
        result |= FieldReduce(width, channels[order[i]]) << shift;
        shift += width;
    }
    return result;
}
