#pragma once
// The pixel-format catalogue: class flags, bit counts, block sizes, channel masks and names
// of the 27 formats, and the conversion of one packed pixel between two packed formats.

#include <stdint.h>

// Dimensions and positions.
struct Coord2u {
    uint32_t x, y;
};

enum : unsigned {
    GR_FORMAT_ARGB_8888 = 0,
    GR_FORMAT_XRGB_8888 = 1,
    GR_FORMAT_ARGB_4444 = 2,
    GR_FORMAT_ARGB_1555 = 3,
    GR_FORMAT_RGB_888 = 4,
    GR_FORMAT_RGB_565 = 5,
    GR_FORMAT_RGB_555 = 6,
    GR_FORMAT_R_32F = 7,
    GR_FORMAT_AL_88 = 8,
    GR_FORMAT_AL_44 = 9,
    GR_FORMAT_AL_8 = 10,
    GR_FORMAT_L_8 = 11,
    GR_FORMAT_A_8 = 12,
    GR_FORMAT_P_8 = 13,
    GR_FORMAT_VU_88 = 14,
    GR_FORMAT_DXT1 = 15,
    GR_FORMAT_DXT2 = 16,
    GR_FORMAT_DXT3 = 17,
    GR_FORMAT_DXT4 = 18,
    GR_FORMAT_DXT5 = 19,
    GR_FORMAT_DXTA = 20,
    GR_FORMAT_DXTL = 21,
    GR_FORMAT_DXTN = 22,
    GR_FORMAT_INTZ = 23,
    GR_FORMAT_ABGR_8888 = 24,
    GR_FORMAT_BGR_888 = 25,
    GR_FORMAT_UV_88 = 26,
    GR_FORMATS = 27,
};

// Class flags.
enum : uint32_t {
    IMG_FMT_COMPRESSED = 0x1,
    IMG_FMT_PACKED_COLOR = 0x2,
    IMG_FMT_PACKED_LUMINANCE = 0x4,
    IMG_FMT_PALETTED = 0x8,
    IMG_FMT_COLOR = 0x10,
    IMG_FMT_ALPHA = 0x20,
    IMG_FMT_ALPHA_1BIT = 0x40,
    IMG_FMT_ALPHA_MULTIBIT = 0x80,
    IMG_FMT_LUMINANCE = 0x100,
    IMG_FMT_NORMAL_MAP = 0x200,
    IMG_FMT_SIGNED = 0x400,
    IMG_FMT_REVERSED = 0x800,
};

constexpr unsigned DXT_BLOCK_CX = 4;
constexpr unsigned DXT_BLOCK_CY = 4;

// Masks in the order blue, green, red, alpha, as image file headers give them.
struct ImgFmtMasks {
    uint32_t blue, green, red, alpha;
};

uint32_t ImgFmtClassify(unsigned format);
unsigned ImgFmtGetBitCount(unsigned format);
unsigned ImgFmtGetAlphaBitCount(unsigned format);
// {4, 4} for the block formats, else {1, 1}.
Coord2u* ImgFmtGetBlockSize(Coord2u* out, unsigned format);
const char16_t* ImgFmtGetName(unsigned format);
ImgFmtMasks* ImgFmtGetMasks(ImgFmtMasks* out, unsigned format);
// The lowest packed colour (flag 0) or packed luminance (flag not 0) format with these
// masks; GR_FORMATS when there is none.
unsigned ImgFmtFindByMasks(const ImgFmtMasks& masks, unsigned flag);
// One pixel between two packed formats.
uint32_t ImgFmtConvertPixel(unsigned destFormat, unsigned sourceFormat, uint32_t value);
