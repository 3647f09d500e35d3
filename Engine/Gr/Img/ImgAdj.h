#pragma once
// Recolouring images in place with a 3 x 4 affine colour matrix. Row 0 gives blue, row 1
// green, row 2 red; each row weighs the input blue, green and red and adds an offset in
// pixel units (0 to 255). Alpha is never touched. Callers start from identity, concatenate
// adjustments and apply the result to the levels of an image.

#include "Base/Rtl/Hash.h"
#include "Engine/Gr/Img/ImgFmt.h"

#include <stdint.h>

struct ImgAdjMatrix {
    float m[3][4];
};

// The matrix in 16.16 fixed point, each entry truncated toward zero.
struct ImgAdjFixedMatrix {
    int32_t m[3][4];
};

// One adjuster per format; it enters the registry when constructed.
struct ImgAdjKey {
    unsigned m_format;

    unsigned GetHash() const { return m_format; }
    bool operator==(const ImgAdjKey& other) const { return m_format == other.m_format; }
};

class CImgAdj : public ImgAdjKey {
public:
    explicit CImgAdj(unsigned format);
    CImgAdj(const CImgAdj&) = delete;
    CImgAdj& operator=(const CImgAdj&) = delete;
    virtual ~CImgAdj() = default;

    // Every pixel (every block) of one level of dims.x by dims.y pixels, packed.
    virtual void Adjust(void* levelBits, const Coord2u& dims, const ImgAdjFixedMatrix& fixed) const = 0;

    THashLink m_hashLink;
};

void ImgAdjMatrixInit(ImgAdjMatrix* matrix);
// matrix := adjustment after matrix.
void ImgAdjMatrixConcat(const ImgAdjMatrix& adjustment, ImgAdjMatrix* matrix);
// out = contrast x (in - 128) + 128 + 256 x brightness, per row (blue, green, red).
void ImgAdjMatrixContrastRgb(float brightness0, float brightness1, float brightness2, float contrast,
                             ImgAdjMatrix* matrix);
void ImgAdjMatrixContrast(float brightness, float contrast, ImgAdjMatrix* matrix);
void ImgAdjMatrixScale(float scale0, float scale1, float scale2, ImgAdjMatrix* matrix);
// Turns the chroma by angle (radians) about the grey axis, scales it by saturation and the
// grey component by value.
void ImgAdjMatrixHueSaturation(float angle, float saturation, float value, ImgAdjMatrix* matrix);

// bits: the level slot array; dims: level 0.
void ImgAdjColor(void* const* bits, unsigned format, const Coord2u& dims, unsigned levels, const ImgAdjMatrix* matrix);

// Internal steps, shared with the tests.
void ImgAdjToFixed(const ImgAdjMatrix& matrix, ImgAdjFixedMatrix* fixed);
// Channels k = 0 blue, 1 green, 2 red of one pixel, each 0 to 255.
void ImgAdjTransform(const ImgAdjFixedMatrix& fixed, const unsigned in[3], unsigned out[3]);
