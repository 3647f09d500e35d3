#include "Engine/Gr/Img/ImgMip.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/Img/ImgAlpha.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgDxt.h"
#include "Engine/Gr/Img/ImgVec.h"

#include <stdint.h>
#include <string.h>
#include <type_traits>

using MipHash = THash<CImgMip, ImgMipKey>;

static MipHash& MipTable() {
    static MipHash s_mipHash(&CImgMip::m_hashLink);
    return s_mipHash;
}

CImgMip::CImgMip(unsigned format) : ImgMipKey{format} {
    MipTable().Add(this);
}

enum MipRule { MIP_PLAIN, MIP_WEIGHTED, MIP_ONE_BIT };

// A pixel's channels: colours first, then the alpha when there is one.
struct MipChannel {
    unsigned shift;
    unsigned bits;
};

// Channel c is bits W<c> wide from bit S<c>.
template <unsigned BYTES_, unsigned COLORS_, bool ALPHA_, MipRule RULE_, unsigned S0, unsigned W0, unsigned S1 = 0,
          unsigned W1 = 0, unsigned S2 = 0, unsigned W2 = 0, unsigned S3 = 0, unsigned W3 = 0>
struct MipDesc {
    static constexpr unsigned BYTES = BYTES_;
    static constexpr unsigned COLORS = COLORS_;
    static constexpr unsigned CHANNELS = COLORS_ + (ALPHA_ ? 1 : 0);
    static constexpr MipRule RULE = RULE_;
    static constexpr MipChannel CHANNEL[4] = {{S0, W0}, {S1, W1}, {S2, W2}, {S3, W3}};
};

using MipDescArgb8888 = MipDesc<4, 3, true, MIP_WEIGHTED, 0, 8, 8, 8, 16, 8, 24, 8>;
using MipDescArgb4444 = MipDesc<2, 3, true, MIP_WEIGHTED, 0, 4, 4, 4, 8, 4, 12, 4>;
using MipDescArgb1555 = MipDesc<2, 3, true, MIP_ONE_BIT, 0, 5, 5, 5, 10, 5, 15, 1>;
using MipDescRgb888 = MipDesc<3, 3, false, MIP_PLAIN, 0, 8, 8, 8, 16, 8>;
using MipDescRgb565 = MipDesc<2, 3, false, MIP_PLAIN, 0, 5, 5, 6, 11, 5>;
using MipDescRgb555 = MipDesc<2, 3, false, MIP_PLAIN, 0, 5, 5, 5, 10, 5>;
using MipDescAl88 = MipDesc<2, 1, true, MIP_WEIGHTED, 0, 8, 8, 8>;
using MipDescAl44 = MipDesc<1, 1, true, MIP_WEIGHTED, 0, 4, 4, 4>;
using MipDesc8 = MipDesc<1, 1, false, MIP_PLAIN, 0, 8>;
// The block formats filter their decoded ARGB 8888 texels.
using MipDescDxtWeighted = MipDescArgb8888;
using MipDescDxtOneBit = MipDesc<4, 3, true, MIP_ONE_BIT, 0, 8, 8, 8, 16, 8, 24, 8>;
using MipDescDxtPlain = MipDesc<4, 4, false, MIP_PLAIN, 0, 8, 8, 8, 16, 8, 24, 8>;

template <class D>
static uint32_t MipGet(uint32_t pixel, unsigned c) {
    return (pixel >> D::CHANNEL[c].shift) & ((1u << D::CHANNEL[c].bits) - 1);
}

// The N pixels of a group. The equal-alpha path takes it by value, in registers; the mixed
// path by reference, as its vectorised reads of a group passed in registers stall on the
// stores that spill it.
template <unsigned N>
struct MipGroup {
    uint32_t v[N];
};

// The bits of the channels FIRST, FIRST + 2, ... moved down by the shift of channel FIRST
// (their lowest bits when LOWEST). Channels two apart leave a gap of at least two bits, room
// for the carries of four summed pixels.
template <class D, unsigned FIRST, bool LOWEST = false>
static constexpr uint32_t MipLaneMask() {
    uint32_t mask = 0;
    for (unsigned c = FIRST; c < D::CHANNELS; c += 2)
        mask |= (LOWEST ? 1u : (1u << D::CHANNEL[c].bits) - 1) << (D::CHANNEL[c].shift - D::CHANNEL[FIRST].shift);
    return mask;
}

// Every channel rounded to the average of its N values, the channels summed in place under
// two masks, alternate channels apart.
template <class D, unsigned N>
static uint32_t MipAverage(MipGroup<N> group) {
    constexpr unsigned SHIFT = N == 4 ? 2 : 1;
    constexpr uint32_t EVEN = MipLaneMask<D, 0>(), ODD = MipLaneMask<D, 1>();
    constexpr unsigned ODD_SHIFT = D::CHANNEL[1].shift;
    uint32_t even = (N / 2) * MipLaneMask<D, 0, true>();
    uint32_t odd = (N / 2) * MipLaneMask<D, 1, true>();
    for (unsigned k = 0; k < N; ++k) {
        even += group.v[k] & EVEN;
        odd += group.v[k] >> ODD_SHIFT & ODD;
    }
    return (even >> SHIFT & EVEN) | (odd >> SHIFT & ODD) << ODD_SHIFT;
}

// floor(w / d) for w * d < 2^32 as w * ceil(2^32 / d) / 2^32: the excess over w / d is
// w * (ceil(2^32 / d) * d - 2^32) / (d * 2^32) < w * d / (d * 2^32) < 1 / d, too small to
// reach the next integer. The weighted rule divides sums below 4 x 255 x 255 by at most 4 x 255.
constexpr unsigned MIP_DIVISORS = 4 * 255 + 1;

struct MipReciprocals {
    uint64_t m_value[MIP_DIVISORS];

    constexpr MipReciprocals() : m_value() {
        for (unsigned d = 1; d < MIP_DIVISORS; ++d)
            m_value[d] = ((1ull << 32) + d - 1) / d;
    }
};

static constexpr MipReciprocals s_mipReciprocals;

static uint32_t MipDivide(uint32_t dividend, uint32_t divisor) {
    return (uint32_t)(dividend * s_mipReciprocals.m_value[divisor] >> 32);
}

// The weighted rule on ARGB 8888: the three colour bytes spread into 21-bit lanes of one
// word, so that one multiplication weighs all three; a lane sums below 4 x 255 x 255 < 2^21.
struct MipWeights {
    uint32_t alphaSum;
    uint64_t weighted;
};

static void MipWeigh8888(MipWeights* weights, uint32_t pixel) {
    uint64_t spread = (pixel & 0xFF) | (uint64_t)(pixel & 0xFF00) << 13 | (uint64_t)(pixel & 0xFF0000) << 26;
    weights->alphaSum += pixel >> 24;
    weights->weighted += spread * (pixel >> 24);
}

static uint32_t MipWeighted8888(const MipWeights& weights, unsigned shift) {
    constexpr uint64_t LANE = (1u << 21) - 1;
    uint32_t sum = weights.alphaSum;
    return MipDivide((uint32_t)(weights.weighted & LANE), sum) |
           MipDivide((uint32_t)(weights.weighted >> 21 & LANE), sum) << 8 |
           MipDivide((uint32_t)(weights.weighted >> 42), sum) << 16 | (sum >> shift) << 24;
}

// A group whose alphas are not all equal.
template <class D, unsigned N>
static uint32_t MipCombineMixed(const MipGroup<N>& group) {
    const uint32_t* v = group.v;
    constexpr unsigned SHIFT = N == 4 ? 2 : 1;
    constexpr unsigned A = D::COLORS;
    static_assert(D::CHANNEL[A].bits <= 8 && D::CHANNEL[0].bits <= 8, "sums outgrow the reciprocals");
    uint32_t alpha[N];
    for (unsigned k = 0; k < N; ++k)
        alpha[k] = MipGet<D>(v[k], A);
    uint32_t out = 0;
    if constexpr (D::RULE == MIP_WEIGHTED && D::BYTES == 4) {
        static_assert(D::CHANNEL[A].shift == 24 && D::CHANNEL[A].bits == 8, "the lanes assume ARGB 8888");
        MipWeights weights = {};
        for (unsigned k = 0; k < N; ++k)
            MipWeigh8888(&weights, v[k]);
        return MipWeighted8888(weights, SHIFT);
    } else if constexpr (D::RULE == MIP_WEIGHTED) {
        uint32_t sum = 0;
        for (unsigned k = 0; k < N; ++k)
            sum += alpha[k];
        for (unsigned c = 0; c < D::COLORS; ++c) {
            uint32_t weighted = 0;
            for (unsigned k = 0; k < N; ++k)
                weighted += MipGet<D>(v[k], c) * alpha[k];
            out |= MipDivide(weighted, sum) << D::CHANNEL[c].shift;
        }
        return out | (sum >> SHIFT) << D::CHANNEL[A].shift;
    } else {
        constexpr uint32_t FULL = (1u << D::CHANNEL[A].bits) - 1;
        unsigned opaque = 0;
        uint32_t sums[D::COLORS] = {};
        for (unsigned k = 0; k < N; ++k) {
            if (alpha[k] != FULL)
                continue;
            if (N == 2)
                return v[k];
            ++opaque;
            for (unsigned c = 0; c < D::COLORS; ++c)
                sums[c] += MipGet<D>(v[k], c);
        }
        for (unsigned c = 0; c < D::COLORS; ++c)
            out |= MipDivide(sums[c], opaque) << D::CHANNEL[c].shift;
        return out | (opaque >= 2 ? FULL << D::CHANNEL[A].shift : 0);
    }
}

// One output pixel from N = 2 or 4 pixels. Equal alphas average to themselves, so every
// rule then averages all channels.
template <class D, unsigned N>
static uint32_t MipCombine(MipGroup<N> group) {
    if constexpr (D::RULE != MIP_PLAIN) {
        constexpr uint32_t ALPHA = ((1u << D::CHANNEL[D::COLORS].bits) - 1) << D::CHANNEL[D::COLORS].shift;
        uint32_t differ = 0;
        for (unsigned k = 1; k < N; ++k)
            differ |= group.v[k] ^ group.v[0];
        if (differ & ALPHA)
            return MipCombineMixed<D, N>(group);
    }
    return MipAverage<D, N>(group);
}

template <unsigned BYTES>
static uint32_t MipLoad(const uint8_t* p) {
    if constexpr (BYTES == 3) {
        return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
    } else if constexpr (BYTES == 2) {
        uint16_t v;
        memcpy(&v, p, 2);
        return v;
    } else if constexpr (BYTES == 1) {
        return *p;
    } else {
        uint32_t v;
        memcpy(&v, p, 4);
        return v;
    }
}

template <unsigned BYTES>
static void MipStore(uint8_t* p, uint32_t v) {
    if constexpr (BYTES == 3) {
        p[0] = (uint8_t)v;
        p[1] = (uint8_t)(v >> 8);
        p[2] = (uint8_t)(v >> 16);
    } else if constexpr (BYTES == 2) {
        uint16_t w = (uint16_t)v;
        memcpy(p, &w, 2);
    } else if constexpr (BYTES == 1) {
        *p = (uint8_t)v;
    } else {
        memcpy(p, &v, 4);
    }
}

// A row of ARGB 8888 2 x 2 groups, the bulk of most chains: each row pair of a group read as
// one 64-bit word, and its equal-alpha average taken on both pixels of the word at once.
static void MipShrinkRowXY8888(uint8_t* dest, const uint8_t* source, const uint8_t* below, unsigned width,
                               ImgVecMipFunc vec) {
    constexpr uint64_t MASK = 0x00FF00FF00FF00FF;
    unsigned x = 0;
    if (vec) {
        x = vec(dest, source, below, width);
        dest += 4 * x;
        source += 8 * x;
        below += 8 * x;
    }
    for (; x < width; ++x, dest += 4, source += 8, below += 8) {
        uint64_t top, bottom;
        memcpy(&top, source, 8);
        memcpy(&bottom, below, 8);
        uint64_t across = top ^ bottom;
        uint32_t differ = (uint32_t)across | (uint32_t)(across >> 32) | ((uint32_t)top ^ (uint32_t)(top >> 32));
        uint32_t out;
        if (differ >> 24) {
            MipWeights weights = {};
            MipWeigh8888(&weights, (uint32_t)top);
            MipWeigh8888(&weights, (uint32_t)(top >> 32));
            MipWeigh8888(&weights, (uint32_t)bottom);
            MipWeigh8888(&weights, (uint32_t)(bottom >> 32));
            out = MipWeighted8888(weights, 2);
        } else {
            uint64_t even = (top & MASK) + (bottom & MASK);
            uint64_t odd = (top >> 8 & MASK) + (bottom >> 8 & MASK);
            uint32_t evenSum = (uint32_t)even + (uint32_t)(even >> 32) + 0x00020002;
            uint32_t oddSum = (uint32_t)odd + (uint32_t)(odd >> 32) + 0x00020002;
            out = (evenSum >> 2 & 0x00FF00FF) | (oddSum << 6 & 0xFF00FF00);
        }
        memcpy(dest, &out, 4);
    }
}

// Pixel groups of the level above: two columns (X), two rows (Y) or both (XY).
template <class D, bool HALVE_X, bool HALVE_Y>
static void MipShrinkPixels(void* destBits, unsigned destPitch, const Coord2u* destDims, const void* sourceBits,
                            unsigned sourcePitch) {
    constexpr unsigned N = HALVE_X && HALVE_Y ? 4 : 2;
    constexpr unsigned STEP_X = HALVE_X ? 2 * D::BYTES : D::BYTES;
    unsigned width = destDims->x;
    if (!destPitch)
        destPitch = width * D::BYTES;
    if (!sourcePitch)
        sourcePitch = (HALVE_X ? 2 * width : width) * D::BYTES;
    uint8_t* destRow = (uint8_t*)destBits;
    const uint8_t* sourceRow = (const uint8_t*)sourceBits;
    [[maybe_unused]] ImgVecMipFunc vec = nullptr;
    if constexpr (std::is_same_v<D, MipDescArgb8888> && HALVE_X && HALVE_Y)
        vec = ImgVecFindMipXY8888();
    for (unsigned y = 0; y < destDims->y; ++y) {
        uint8_t* dest = destRow;
        const uint8_t* source = sourceRow;
        const uint8_t* below = sourceRow + sourcePitch;
        if constexpr (std::is_same_v<D, MipDescArgb8888> && HALVE_X && HALVE_Y) {
            MipShrinkRowXY8888(dest, source, below, width, vec);
        } else {
            for (unsigned x = 0; x < width; ++x, dest += D::BYTES, source += STEP_X, below += STEP_X) {
                MipGroup<N> group;
                group.v[0] = MipLoad<D::BYTES>(source);
                if constexpr (HALVE_X && HALVE_Y) {
                    group.v[1] = MipLoad<D::BYTES>(source + D::BYTES);
                    group.v[2] = MipLoad<D::BYTES>(below);
                    group.v[3] = MipLoad<D::BYTES>(below + D::BYTES);
                } else if constexpr (HALVE_X) {
                    group.v[1] = MipLoad<D::BYTES>(source + D::BYTES);
                } else {
                    group.v[1] = MipLoad<D::BYTES>(below);
                }
                MipStore<D::BYTES>(dest, MipCombine<D, N>(group));
            }
        }
        destRow += destPitch;
        sourceRow += (size_t)(HALVE_Y ? 2 : 1) * sourcePitch;
    }
}

template <class D>
class TImgMipPixel : public CImgMip {
public:
    explicit TImgMipPixel(unsigned format) : CImgMip(format) {}

    void ShrinkXY(void* destBits, unsigned destPitch, const Coord2u* destDims, const void* sourceBits,
                  unsigned sourcePitch) const override {
        MipShrinkPixels<D, true, true>(destBits, destPitch, destDims, sourceBits, sourcePitch);
    }
    void ShrinkX(void* destBits, unsigned destPitch, const Coord2u* destDims, const void* sourceBits,
                 unsigned sourcePitch) const override {
        MipShrinkPixels<D, true, false>(destBits, destPitch, destDims, sourceBits, sourcePitch);
    }
    void ShrinkY(void* destBits, unsigned destPitch, const Coord2u* destDims, const void* sourceBits,
                 unsigned sourcePitch) const override {
        MipShrinkPixels<D, false, true>(destBits, destPitch, destDims, sourceBits, sourcePitch);
    }
};

class CImgMipArgb8888 : public TImgMipPixel<MipDescArgb8888> {
    using TImgMipPixel::TImgMipPixel;
};
class CImgMipArgb4444 : public TImgMipPixel<MipDescArgb4444> {
    using TImgMipPixel::TImgMipPixel;
};
class CImgMipArgb1555 : public TImgMipPixel<MipDescArgb1555> {
    using TImgMipPixel::TImgMipPixel;
};
class CImgMipRgb888 : public TImgMipPixel<MipDescRgb888> {
    using TImgMipPixel::TImgMipPixel;
};
class CImgMipRgb565 : public TImgMipPixel<MipDescRgb565> {
    using TImgMipPixel::TImgMipPixel;
};
class CImgMipRgb555 : public TImgMipPixel<MipDescRgb555> {
    using TImgMipPixel::TImgMipPixel;
};
class CImgMipAl88 : public TImgMipPixel<MipDescAl88> {
    using TImgMipPixel::TImgMipPixel;
};
class CImgMipAl44 : public TImgMipPixel<MipDescAl44> {
    using TImgMipPixel::TImgMipPixel;
};
class CImgMip8 : public TImgMipPixel<MipDesc8> {
    using TImgMipPixel::TImgMipPixel;
};

// How a block format is decoded for filtering and encoded again.
struct MipDxtCoding {
    unsigned decodeAlphaEnc;
    unsigned decodeVariant;
    bool unpremultiply;
    unsigned encodeAlphaEnc;
    unsigned encodeVariant;
    unsigned blockBytes;
};

// Output block (bx, by) takes its parts (quarters or halves) from the source blocks in
// order; a part that starts outside the new level repeats the part decoded before it.
template <class D, bool HALVE_X, bool HALVE_Y>
static void MipShrinkBlocks(const MipDxtCoding& coding, void* destBits, unsigned destPitch, const Coord2u* destDims,
                            const void* sourceBits, unsigned sourcePitch) {
    constexpr unsigned PARTS = HALVE_X && HALVE_Y ? 4 : 2;
    constexpr unsigned N = HALVE_X && HALVE_Y ? 4 : 2;
    // Output pixels of one part.
    constexpr unsigned PART_CX = HALVE_X ? 2 : 4;
    constexpr unsigned PART_CY = HALVE_Y ? 2 : 4;
    unsigned blocksX = (destDims->x + 3) / 4;
    unsigned blocksY = (destDims->y + 3) / 4;
    unsigned sourceBlocksX = HALVE_X ? (2 * destDims->x + 3) / 4 : blocksX;
    if (!destPitch)
        destPitch = blocksX * coding.blockBytes;
    if (!sourcePitch)
        sourcePitch = sourceBlocksX * coding.blockBytes;
    for (unsigned by = 0; by < blocksY; ++by) {
        uint8_t* dest = (uint8_t*)destBits + (size_t)by * destPitch;
        for (unsigned bx = 0; bx < blocksX; ++bx, dest += coding.blockBytes) {
            uint32_t out[DXT_BLOCK_PIXELS];
            uint32_t part[PART_CX * PART_CY] = {};
            for (unsigned p = 0; p < PARTS; ++p) {
                unsigned px = HALVE_X ? p & 1 : 0;
                unsigned py = HALVE_X && HALVE_Y ? p >> 1 : (HALVE_Y ? p : 0);
                unsigned originX = 4 * bx + px * PART_CX;
                unsigned originY = 4 * by + py * PART_CY;
                if (!p || (originX < destDims->x && originY < destDims->y)) {
                    unsigned sx = HALVE_X ? 2 * bx + px : bx;
                    unsigned sy = HALVE_Y ? 2 * by + py : by;
                    const uint8_t* block =
                        (const uint8_t*)sourceBits + (size_t)sy * sourcePitch + (size_t)sx * coding.blockBytes;
                    uint32_t texels[DXT_BLOCK_PIXELS];
                    ImgDxtDecodeBlock(texels, block, coding.decodeAlphaEnc, coding.decodeVariant);
                    if (coding.unpremultiply) {
                        for (uint32_t& texel : texels)
                            texel = ImgUnpremultiply(texel);
                    }
                    for (unsigned j = 0; j < PART_CY; ++j) {
                        for (unsigned i = 0; i < PART_CX; ++i) {
                            unsigned tx = HALVE_X ? 2 * i : i;
                            unsigned ty = HALVE_Y ? 2 * j : j;
                            MipGroup<N> group;
                            group.v[0] = texels[ty * 4 + tx];
                            if constexpr (HALVE_X && HALVE_Y) {
                                group.v[1] = texels[ty * 4 + tx + 1];
                                group.v[2] = texels[(ty + 1) * 4 + tx];
                                group.v[3] = texels[(ty + 1) * 4 + tx + 1];
                            } else if constexpr (HALVE_X) {
                                group.v[1] = texels[ty * 4 + tx + 1];
                            } else {
                                group.v[1] = texels[(ty + 1) * 4 + tx];
                            }
                            part[j * PART_CX + i] = MipCombine<D, N>(group);
                        }
                    }
                }
                for (unsigned j = 0; j < PART_CY; ++j) {
                    for (unsigned i = 0; i < PART_CX; ++i)
                        out[(py * PART_CY + j) * 4 + px * PART_CX + i] = part[j * PART_CX + i];
                }
            }
            uint32_t words[2 * DXT_HALF_WORDS];
            unsigned wordCount = 0;
            ImgDxtEncodeBlock(words, &wordCount, out, coding.encodeAlphaEnc, coding.encodeVariant);
            memcpy(dest, words, wordCount * sizeof(uint32_t));
        }
    }
}

template <class D>
class TImgMipDxt : public CImgMip {
public:
    TImgMipDxt(unsigned format, const MipDxtCoding& coding) : CImgMip(format), m_coding(coding) {}

    void ShrinkXY(void* destBits, unsigned destPitch, const Coord2u* destDims, const void* sourceBits,
                  unsigned sourcePitch) const override {
        MipShrinkBlocks<D, true, true>(m_coding, destBits, destPitch, destDims, sourceBits, sourcePitch);
    }
    void ShrinkX(void* destBits, unsigned destPitch, const Coord2u* destDims, const void* sourceBits,
                 unsigned sourcePitch) const override {
        MipShrinkBlocks<D, true, false>(m_coding, destBits, destPitch, destDims, sourceBits, sourcePitch);
    }
    void ShrinkY(void* destBits, unsigned destPitch, const Coord2u* destDims, const void* sourceBits,
                 unsigned sourcePitch) const override {
        MipShrinkBlocks<D, false, true>(m_coding, destBits, destPitch, destDims, sourceBits, sourcePitch);
    }

private:
    MipDxtCoding m_coding;
};

class CImgMipDxt1 : public TImgMipDxt<MipDescDxtOneBit> {
public:
    CImgMipDxt1() : TImgMipDxt(GR_FORMAT_DXT1, {DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN, false, DXT_ALPHA_1BIT,
                                                DXT_VARIANT_PLAIN, DXT_HALF_BYTES}) {}
};
class CImgMipDxt2 : public TImgMipDxt<MipDescDxtWeighted> {
public:
    CImgMipDxt2() : TImgMipDxt(GR_FORMAT_DXT2, {DXT_ALPHA_EXPLICIT, DXT_VARIANT_PLAIN, true, DXT_ALPHA_EXPLICIT,
                                                DXT_VARIANT_PREMULTIPLIED, 2 * DXT_HALF_BYTES}) {}
};
class CImgMipDxt3 : public TImgMipDxt<MipDescDxtWeighted> {
public:
    CImgMipDxt3() : TImgMipDxt(GR_FORMAT_DXT3, {DXT_ALPHA_EXPLICIT, DXT_VARIANT_PLAIN, false, DXT_ALPHA_EXPLICIT,
                                                DXT_VARIANT_PLAIN, 2 * DXT_HALF_BYTES}) {}
};
class CImgMipDxt4 : public TImgMipDxt<MipDescDxtWeighted> {
public:
    CImgMipDxt4() : TImgMipDxt(GR_FORMAT_DXT4, {DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN, true, DXT_ALPHA_INTERP,
                                                DXT_VARIANT_PREMULTIPLIED, 2 * DXT_HALF_BYTES}) {}
};
class CImgMipDxt5 : public TImgMipDxt<MipDescDxtWeighted> {
public:
    CImgMipDxt5() : TImgMipDxt(GR_FORMAT_DXT5, {DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN, false, DXT_ALPHA_INTERP,
                                                DXT_VARIANT_PLAIN, 2 * DXT_HALF_BYTES}) {}
};
class CImgMipDxta : public TImgMipDxt<MipDescDxtPlain> {
public:
    CImgMipDxta() : TImgMipDxt(GR_FORMAT_DXTA, {DXT_ALPHA_INTERP, DXT_VARIANT_ALPHA_ONLY, false, DXT_ALPHA_INTERP,
                                                DXT_VARIANT_ALPHA_ONLY, DXT_HALF_BYTES}) {}
};
// Filtered in the stored form: the colour half and the value in the alpha byte apart.
class CImgMipDxtl : public TImgMipDxt<MipDescDxtPlain> {
public:
    CImgMipDxtl() : TImgMipDxt(GR_FORMAT_DXTL, {DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN, false, DXT_ALPHA_INTERP,
                                                DXT_VARIANT_PLAIN, 2 * DXT_HALF_BYTES}) {}
};

// Filled on first use: static objects in a library that nothing else names would be
// dropped by the linker. The first call is serialised by the language.
static void MipRegister() {
    static CImgMipArgb8888 s_argb8888[] = {CImgMipArgb8888(GR_FORMAT_ARGB_8888), CImgMipArgb8888(GR_FORMAT_ABGR_8888),
                                           CImgMipArgb8888(GR_FORMAT_XRGB_8888)};
    static CImgMipArgb4444 s_argb4444(GR_FORMAT_ARGB_4444);
    static CImgMipArgb1555 s_argb1555(GR_FORMAT_ARGB_1555);
    static CImgMipRgb888 s_rgb888[] = {CImgMipRgb888(GR_FORMAT_RGB_888), CImgMipRgb888(GR_FORMAT_BGR_888)};
    static CImgMipRgb565 s_rgb565(GR_FORMAT_RGB_565);
    static CImgMipRgb555 s_rgb555(GR_FORMAT_RGB_555);
    static CImgMipAl88 s_al88(GR_FORMAT_AL_88);
    static CImgMipAl44 s_al44(GR_FORMAT_AL_44);
    static CImgMip8 s_8[] = {CImgMip8(GR_FORMAT_AL_8), CImgMip8(GR_FORMAT_L_8), CImgMip8(GR_FORMAT_A_8)};
    static CImgMipDxt1 s_dxt1;
    static CImgMipDxt2 s_dxt2;
    static CImgMipDxt3 s_dxt3;
    static CImgMipDxt4 s_dxt4;
    static CImgMipDxt5 s_dxt5;
    static CImgMipDxta s_dxta;
    static CImgMipDxtl s_dxtl;
    (void)s_argb8888;
    (void)s_rgb888;
    (void)s_8;
}

static const MipHash& MipRegistry() {
    static const bool s_filled = [] {
        MipTable();
        MipRegister();
        return true;
    }();
    (void)s_filled;
    return MipTable();
}

const CImgMip* ImgMipFind(unsigned format) {
    return MipRegistry().Find(ImgMipKey{format});
}

// Bytes from one row (of blocks) to the next in a packed level of that width.
static unsigned MipPackedPitch(unsigned format, unsigned width) {
    Coord2u blockSize;
    ImgFmtGetBlockSize(&blockSize, format);
    return (unsigned)((width + blockSize.x - 1) / blockSize.x * (uint64_t)blockSize.x * blockSize.y *
                      ImgFmtGetBitCount(format) / 8);
}

void ImgMipGenerate(void* const* bits, unsigned format, const Coord2u* dims, const unsigned* pitches,
                    unsigned levelsProvided, unsigned levelsRequested) {
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    ASSERT(levelsProvided);
    ASSERT(levelsProvided <= levelsRequested);
    const CImgMip* shrink = ImgMipFind(format);
    ASSERT(shrink);

    unsigned shift = levelsProvided - 1;
    Coord2u prevDims = {shift < 32 && dims->x >> shift ? dims->x >> shift : 1,
                        shift < 32 && dims->y >> shift ? dims->y >> shift : 1};
    // Odd sides make the packed row of the level above wider than twice the new one, so
    // the filters get the real pitches.
    unsigned prevPitch = pitches ? pitches[levelsProvided - 1] : MipPackedPitch(format, prevDims.x);
    for (unsigned level = levelsProvided; level < levelsRequested; ++level) {
        Coord2u nextDims = {prevDims.x > 1 ? prevDims.x >> 1 : 1, prevDims.y > 1 ? prevDims.y >> 1 : 1};
        unsigned pitch = pitches ? pitches[level] : MipPackedPitch(format, nextDims.x);
        if (nextDims.x < prevDims.x) {
            if (nextDims.y < prevDims.y)
                shrink->ShrinkXY(bits[level], pitch, &nextDims, bits[level - 1], prevPitch);
            else
                shrink->ShrinkX(bits[level], pitch, &nextDims, bits[level - 1], prevPitch);
        } else if (nextDims.y < prevDims.y) {
            shrink->ShrinkY(bits[level], pitch, &nextDims, bits[level - 1], prevPitch);
        } else {
            // A chain whose larger side is 1.5 times a power of two ends in two 1 x 1 levels.
            memcpy(bits[level], bits[level - 1], (size_t)ImgCalcFormatLevelSize(format, nextDims, 0));
        }
        prevDims = nextDims;
        prevPitch = pitch;
    }
}
