#include "Engine/Gr/Img/ImgAdj.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/Img/ImgCnvDxt.h"
#include "Engine/Gr/Img/ImgDxt.h"
#include "Engine/Gr/Img/ImgPrec.h"

#include <math.h>
#include <string.h>

using AdjHash = THash<CImgAdj, ImgAdjKey>;

static AdjHash& AdjTable() {
    static AdjHash s_adjHash(&CImgAdj::m_hashLink);
    return s_adjHash;
}

CImgAdj::CImgAdj(unsigned format) : ImgAdjKey{format} {
    AdjTable().Add(this);
}

static const ImgAdjMatrix s_greyBasis = {{
    {0.707107f, 0.0f, -0.707107f, 0.0f},
    {-0.408248f, 0.816497f, -0.408248f, 0.0f},
    {0.57735f, 0.57735f, 0.57735f, 0.0f},
}};

static const ImgAdjMatrix s_greyBasisInverse = {{
    {0.707107f, -0.408248f, 0.57735f, 0.0f},
    {0.0f, 0.816497f, 0.57735f, 0.0f},
    {-0.707107f, -0.408248f, 0.57735f, 0.0f},
}};

void ImgAdjMatrixInit(ImgAdjMatrix* matrix) {
    *matrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
}

void ImgAdjMatrixConcat(const ImgAdjMatrix& adjustment, ImgAdjMatrix* matrix) {
    ImgAdjMatrix out;
    for (unsigned k = 0; k < 3; ++k) {
        for (unsigned j = 0; j < 4; ++j) {
            float sum = j == 3 ? adjustment.m[k][3] : 0.0f;
            for (unsigned i = 0; i < 3; ++i)
                sum += adjustment.m[k][i] * matrix->m[i][j];
            out.m[k][j] = sum;
        }
    }
    *matrix = out;
}

void ImgAdjMatrixContrastRgb(float brightness0, float brightness1, float brightness2, float contrast,
                             ImgAdjMatrix* matrix) {
    const float brightness[3] = {brightness0, brightness1, brightness2};
    ImgAdjMatrix adjustment = {};
    for (unsigned k = 0; k < 3; ++k) {
        adjustment.m[k][k] = contrast;
        adjustment.m[k][3] = (2 * brightness[k] + 1 - contrast) * 128;
    }
    ImgAdjMatrixConcat(adjustment, matrix);
}

void ImgAdjMatrixContrast(float brightness, float contrast, ImgAdjMatrix* matrix) {
    ImgAdjMatrixContrastRgb(brightness, brightness, brightness, contrast, matrix);
}

void ImgAdjMatrixScale(float scale0, float scale1, float scale2, ImgAdjMatrix* matrix) {
    const ImgAdjMatrix adjustment = {{{scale0, 0, 0, 0}, {0, scale1, 0, 0}, {0, 0, scale2, 0}}};
    ImgAdjMatrixConcat(adjustment, matrix);
}

void ImgAdjMatrixHueSaturation(float angle, float saturation, float value, ImgAdjMatrix* matrix) {
    float c = saturation * cosf(angle);
    float s = saturation * sinf(angle);
    const ImgAdjMatrix rotation = {{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, value, 0}}};
    ImgAdjMatrixConcat(s_greyBasis, matrix);
    ImgAdjMatrixConcat(rotation, matrix);
    ImgAdjMatrixConcat(s_greyBasisInverse, matrix);
}

void ImgAdjToFixed(const ImgAdjMatrix& matrix, ImgAdjFixedMatrix* fixed) {
    for (unsigned k = 0; k < 3; ++k)
        for (unsigned j = 0; j < 4; ++j)
            fixed->m[k][j] = (int32_t)(matrix.m[k][j] * 65536.0f);
}

// 64-bit sums: a 16.16 weight times 255, plus two more such terms and the offset, overflows
// 32 bits once the weights pass about 2.8 (contrasts and scales of 3 and more).
static unsigned AdjChannel(int64_t t) {
    if (t < 0)
        t = 0;
    if (t > 0xFFFFFF)
        t = 0xFFFFFF;
    return (unsigned)(t >> 16);
}

void ImgAdjTransform(const ImgAdjFixedMatrix& fixed, const unsigned in[3], unsigned out[3]) {
    for (unsigned k = 0; k < 3; ++k) {
        int64_t t = (int64_t)fixed.m[k][0] * in[0] + (int64_t)fixed.m[k][1] * in[1] + (int64_t)fixed.m[k][2] * in[2] +
                    fixed.m[k][3];
        out[k] = AdjChannel(t);
    }
}

// Grey L as b = g = r = L; the new grey weighs the three results (weights total 65793, so
// 255 stays 255).
static unsigned AdjLuminance(const ImgAdjFixedMatrix& fixed, unsigned luminance) {
    unsigned out[3];
    for (unsigned k = 0; k < 3; ++k) {
        int64_t weight = (int64_t)fixed.m[k][0] + fixed.m[k][1] + fixed.m[k][2];
        out[k] = AdjChannel(weight * luminance + fixed.m[k][3]);
    }
    return (out[2] * 14443 + out[1] * 46649 + out[0] * 4701) >> 16;
}

struct AdjField {
    unsigned shift;
    unsigned width;
};

// Fields of 4 to 8 bits in words of 2 or 4 bytes; bits in keepMask keep their value, the
// others outside the fields become 0.
class CAdjPacked : public CImgAdj {
public:
    CAdjPacked(unsigned format, unsigned pixelBytes, AdjField blue, AdjField green, AdjField red, uint32_t keepMask)
        : CImgAdj(format), m_pixelBytes(pixelBytes), m_fields{blue, green, red}, m_keepMask(keepMask) {}

    void Adjust(void* levelBits, const Coord2u& dims, const ImgAdjFixedMatrix& fixed) const override {
        uint8_t* pixel = (uint8_t*)levelBits;
        uint64_t count = (uint64_t)dims.x * dims.y;
        for (uint64_t i = 0; i < count; ++i, pixel += m_pixelBytes) {
            uint32_t value = 0;
            memcpy(&value, pixel, m_pixelBytes);
            unsigned in[3];
            for (unsigned k = 0; k < 3; ++k) {
                const AdjField& f = m_fields[k];
                uint32_t field = (value >> f.shift) & ((1u << f.width) - 1);
                in[k] = f.width == 8 ? field : EQ_UP(8, f.width, field);
            }
            unsigned out[3];
            ImgAdjTransform(fixed, in, out);
            uint32_t result = value & m_keepMask;
            for (unsigned k = 0; k < 3; ++k) {
                const AdjField& f = m_fields[k];
                result |= (f.width == 8 ? out[k] : EQ_DN(f.width, 8, out[k])) << f.shift;
            }
            memcpy(pixel, &result, m_pixelBytes);
        }
    }

private:
    unsigned m_pixelBytes;
    AdjField m_fields[3];
    uint32_t m_keepMask;
};

class CAdjRgb888 : public CImgAdj {
public:
    CAdjRgb888() : CImgAdj(GR_FORMAT_RGB_888) {}

    void Adjust(void* levelBits, const Coord2u& dims, const ImgAdjFixedMatrix& fixed) const override {
        uint8_t* pixel = (uint8_t*)levelBits;
        uint64_t count = (uint64_t)dims.x * dims.y;
        for (uint64_t i = 0; i < count; ++i, pixel += 3) {
            const unsigned in[3] = {pixel[0], pixel[1], pixel[2]};
            unsigned out[3];
            ImgAdjTransform(fixed, in, out);
            for (unsigned k = 0; k < 3; ++k)
                pixel[k] = (uint8_t)out[k];
        }
    }
};

// The grey in the low byte (AL 88 keeps the alpha byte above it) or in the low nibble.
class CAdjLuminance : public CImgAdj {
public:
    CAdjLuminance(unsigned format, unsigned pixelBytes, unsigned width)
        : CImgAdj(format), m_pixelBytes(pixelBytes), m_width(width) {}

    void Adjust(void* levelBits, const Coord2u& dims, const ImgAdjFixedMatrix& fixed) const override {
        uint8_t* pixel = (uint8_t*)levelBits;
        uint64_t count = (uint64_t)dims.x * dims.y;
        for (uint64_t i = 0; i < count; ++i, pixel += m_pixelBytes) {
            if (m_width == 8) {
                pixel[0] = (uint8_t)AdjLuminance(fixed, pixel[0]);
            } else {
                unsigned grey = AdjLuminance(fixed, EQ_UP(8, 4, pixel[0] & 0xF));
                pixel[0] = (uint8_t)((pixel[0] & 0xF0) | EQ_DN(4, 8, grey));
            }
        }
    }

private:
    unsigned m_pixelBytes;
    unsigned m_width;
};

static uint16_t AdjEndpoint(const ImgAdjFixedMatrix& fixed, uint16_t color) {
    const unsigned in[3] = {EQ_UP(8, 5, color & 0x1F), EQ_UP(8, 6, (color >> 5) & 0x3F), EQ_UP(8, 5, color >> 11)};
    unsigned out[3];
    ImgAdjTransform(fixed, in, out);
    return (uint16_t)(EQ_DN(5, 8, out[2]) << 11 | EQ_DN(6, 8, out[1]) << 5 | EQ_DN(5, 8, out[0]));
}

struct AdjColorHalf {
    uint16_t color0;
    uint16_t color1;
    uint32_t indices;
};

static uint64_t AdjBlockCount(const Coord2u& dims) {
    return (uint64_t)((dims.x + DXT_BLOCK_CX - 1ull) / DXT_BLOCK_CX) * ((dims.y + DXT_BLOCK_CY - 1ull) / DXT_BLOCK_CY);
}

// The end points of the colour half of each block; halfOffset is where it starts in the block.
class CAdjDxtEndpoints : public CImgAdj {
public:
    CAdjDxtEndpoints(unsigned format, unsigned blockBytes, bool keepsMode)
        : CImgAdj(format), m_blockBytes(blockBytes), m_keepsMode(keepsMode) {}

    void Adjust(void* levelBits, const Coord2u& dims, const ImgAdjFixedMatrix& fixed) const override {
        uint8_t* half = (uint8_t*)levelBits + (m_blockBytes - DXT_HALF_BYTES);
        uint64_t blocks = AdjBlockCount(dims);
        for (uint64_t b = 0; b < blocks; ++b, half += m_blockBytes) {
            AdjColorHalf h;
            memcpy(&h, half, sizeof(h));
            bool fourColor = h.color0 > h.color1;
            uint16_t e0 = AdjEndpoint(fixed, h.color0);
            uint16_t e1 = AdjEndpoint(fixed, h.color1);
            if (m_keepsMode && !fourColor) {
                // Three colours and transparent: the smaller end point stays first.
                if (e0 < e1) {
                    h = {e0, e1, h.indices};
                } else {
                    h = {e1, e0, h.indices ^ (~h.indices >> 1 & 0x55555555u)};
                }
            } else if (e0 > e1) {
                h = {e0, e1, h.indices};
            } else if (e0 < e1) {
                h = {e1, e0, h.indices ^ 0x55555555u};
            } else {
                h = {e0, e1, 0};
            }
            memcpy(half, &h, sizeof(h));
        }
    }

private:
    unsigned m_blockBytes;
    bool m_keepsMode;
};

class CAdjDxtl : public CImgAdj {
public:
    CAdjDxtl() : CImgAdj(GR_FORMAT_DXTL) {}

    void Adjust(void* levelBits, const Coord2u& dims, const ImgAdjFixedMatrix& fixed) const override {
        unsigned alphaEnc;
        unsigned variant;
        ImgCnvDxtGetCoding(GR_FORMAT_DXTL, &alphaEnc, &variant);
        uint32_t* words = (uint32_t*)levelBits;
        uint64_t blocks = AdjBlockCount(dims);
        for (uint64_t b = 0; b < blocks; ++b) {
            uint32_t pixels[DXT_BLOCK_PIXELS];
            ImgDxtDecodeBlock(pixels, words, alphaEnc, variant);
            for (uint32_t& pixel : pixels) {
                const unsigned in[3] = {pixel & 0xFF, (pixel >> 8) & 0xFF, (pixel >> 16) & 0xFF};
                unsigned out[3];
                ImgAdjTransform(fixed, in, out);
                pixel = (pixel & 0xFF000000u) | out[2] << 16 | out[1] << 8 | out[0];
            }
            uint32_t encoded[2 * DXT_HALF_WORDS];
            unsigned wordCount;
            ImgDxtEncodeBlock(encoded, &wordCount, pixels, alphaEnc, variant);
            memcpy(words, encoded, wordCount * sizeof(uint32_t));
            words += wordCount;
        }
    }
};

// Filled on first use: static objects in a library that nothing else names would be
// dropped by the linker. The first call is serialised by the language.
static const AdjHash& AdjRegistry() {
    static const bool s_filled = [] {
        AdjTable();
        static CAdjPacked s_argb8888(GR_FORMAT_ARGB_8888, 4, {0, 8}, {8, 8}, {16, 8}, 0xFF000000u);
        static CAdjPacked s_xrgb8888(GR_FORMAT_XRGB_8888, 4, {0, 8}, {8, 8}, {16, 8}, 0xFF000000u);
        static CAdjPacked s_argb4444(GR_FORMAT_ARGB_4444, 2, {0, 4}, {4, 4}, {8, 4}, 0xF000u);
        static CAdjPacked s_argb1555(GR_FORMAT_ARGB_1555, 2, {0, 5}, {5, 5}, {10, 5}, 0x8000u);
        static CAdjRgb888 s_rgb888;
        static CAdjPacked s_rgb565(GR_FORMAT_RGB_565, 2, {0, 5}, {5, 6}, {11, 5}, 0);
        static CAdjPacked s_rgb555(GR_FORMAT_RGB_555, 2, {0, 5}, {5, 5}, {10, 5}, 0);
        static CAdjLuminance s_al88(GR_FORMAT_AL_88, 2, 8);
        static CAdjLuminance s_al44(GR_FORMAT_AL_44, 1, 4);
        static CAdjLuminance s_al8(GR_FORMAT_AL_8, 1, 8);
        static CAdjLuminance s_l8(GR_FORMAT_L_8, 1, 8);
        static CAdjDxtEndpoints s_dxt1(GR_FORMAT_DXT1, DXT_HALF_BYTES, true);
        static CAdjDxtEndpoints s_dxt2(GR_FORMAT_DXT2, 2 * DXT_HALF_BYTES, false);
        static CAdjDxtEndpoints s_dxt3(GR_FORMAT_DXT3, 2 * DXT_HALF_BYTES, false);
        static CAdjDxtEndpoints s_dxt4(GR_FORMAT_DXT4, 2 * DXT_HALF_BYTES, false);
        static CAdjDxtEndpoints s_dxt5(GR_FORMAT_DXT5, 2 * DXT_HALF_BYTES, false);
        static CAdjDxtl s_dxtl;
        return true;
    }();
    (void)s_filled;
    return AdjTable();
}

void ImgAdjColor(void* const* bits, unsigned format, const Coord2u& dims, unsigned levels, const ImgAdjMatrix* matrix) {
    ASSERT(ImgFmtClassify(format) & (IMG_FMT_COLOR | IMG_FMT_LUMINANCE));
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    ASSERT(levels);
    ASSERT(matrix);
    const CImgAdj* adj = AdjRegistry().Find(ImgAdjKey{format});
    ASSERT(adj);
    ImgAdjFixedMatrix fixed;
    ImgAdjToFixed(*matrix, &fixed);
    Coord2u level = dims;
    for (unsigned l = 0; l < levels; ++l) {
        adj->Adjust(bits[l], level, fixed);
        level.x = level.x > 1 ? level.x >> 1 : 1;
        level.y = level.y > 1 ? level.y >> 1 : 1;
    }
}
