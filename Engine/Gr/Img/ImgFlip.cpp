#include "Engine/Gr/Img/ImgFlip.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgBlt.h"

#include <string.h>

using FlipHash = THash<CImgFlip, ImgFlipKey>;

static FlipHash& FlipTable() {
    static FlipHash s_flipHash(&CImgFlip::m_hashLink);
    return s_flipHash;
}

unsigned ImgFlipKey::GetHash() const {
    unsigned high = m_flipKind < 8 ? 0 : MathHighBitPos(m_flipKind);
    return ((m_flipY + m_flipX) ^ (m_flipKind << 2)) ^ high;
}

CImgFlip::CImgFlip(unsigned flipKind, unsigned flipX, unsigned flipY) : ImgFlipKey{flipKind, flipX, flipY} {
    FlipTable().Add(this);
}

// Exchanges two ranges four bytes at a time, then byte by byte.
static void FlipSwapBytes(uint8_t* a, uint8_t* b, size_t bytes) {
    size_t i = 0;
    for (; i + 4 <= bytes; i += 4) {
        uint32_t t = MemLoad32(a + i);
        MemStore32(a + i, MemLoad32(b + i));
        MemStore32(b + i, t);
    }
    for (; i < bytes; ++i) {
        uint8_t t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

static void FlipSwapPixel(uint8_t* a, uint8_t* b, unsigned pixelBytes) {
    for (unsigned i = 0; i < pixelBytes; ++i) {
        uint8_t t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

// Pixel i of row a with pixel w - 1 - i of row b, for i below count.
static void FlipSwapMirrored(uint8_t* a, uint8_t* b, unsigned w, unsigned count, unsigned pixelBytes) {
    for (unsigned i = 0; i < count; ++i)
        FlipSwapPixel(a + (size_t)i * pixelBytes, b + (size_t)(w - 1 - i) * pixelBytes, pixelBytes);
}

class CFlipPixels : public CImgFlip {
public:
    CFlipPixels(unsigned bitCount, unsigned flipX, unsigned flipY) : CImgFlip(bitCount, flipX, flipY) {}

    void Flip(void* bits, const Coord2u* dims, unsigned pitch) const override {
        unsigned pixelBytes = m_flipKind / 8;
        unsigned w = dims->x;
        unsigned h = dims->y;
        uint8_t* base = (uint8_t*)bits;
        auto row = [&](unsigned j) { return base + (size_t)j * pitch; };
        if (!m_flipY) {
            for (unsigned j = 0; j < h; ++j)
                FlipSwapMirrored(row(j), row(j), w, w / 2, pixelBytes);
            return;
        }
        for (unsigned j = 0; j < h / 2; ++j) {
            if (m_flipX)
                FlipSwapMirrored(row(j), row(h - 1 - j), w, w, pixelBytes);
            else
                FlipSwapBytes(row(j), row(h - 1 - j), (size_t)w * pixelBytes);
        }
        if (m_flipX && (h & 1))
            FlipSwapMirrored(row(h / 2), row(h / 2), w, w / 2, pixelBytes);
    }
};

// Colour index word: one byte per row, 2 bits per column from the low bits.
static uint32_t FlipColorIndices(uint32_t x, unsigned flipX, unsigned flipY) {
    if (flipX) {
        x = ((x & 0x33333333u) << 2) | ((x >> 2) & 0x33333333u);
        x = ((x & 0x0F0F0F0Fu) << 4) | ((x >> 4) & 0x0F0F0F0Fu);
    }
    if (flipY)
        x = __builtin_bswap32(x);
    return x;
}

// Explicit alpha: four 16-bit row words, 4 bits per column.
static uint64_t FlipExplicitAlpha(uint64_t v, unsigned flipX, unsigned flipY) {
    if (flipX) {
        v = ((v & 0x0F0F0F0F0F0F0F0Full) << 4) | ((v >> 4) & 0x0F0F0F0F0F0F0F0Full);
        v = ((v & 0x00FF00FF00FF00FFull) << 8) | ((v >> 8) & 0x00FF00FF00FF00FFull);
    }
    if (flipY) {
        v = ((v & 0x0000FFFF0000FFFFull) << 16) | ((v >> 16) & 0x0000FFFF0000FFFFull);
        v = (v << 32) | (v >> 32);
    }
    return v;
}

// Interpolated alpha indices: 48 bits, a 12-bit row per pixel row, 3 bits per column.
static uint64_t FlipInterpIndices(uint64_t v, unsigned flipX, unsigned flipY) {
    if (flipX) {
        v = ((v & 0x007007007007ull) << 9) | ((v & 0xE00E00E00E00ull) >> 9) | ((v & 0x038038038038ull) << 3) |
            ((v & 0x1C01C01C01C0ull) >> 3);
    }
    if (flipY) {
        v = ((v & 0x000000000FFFull) << 36) | ((v & 0x000000FFF000ull) << 12) | ((v & 0x000FFF000000ull) >> 12) |
            ((v & 0xFFF000000000ull) >> 36);
    }
    return v;
}

static void FlipColorHalf(uint8_t* half, unsigned flipX, unsigned flipY) {
    MemStore32(half + 4, FlipColorIndices(MemLoad32(half + 4), flipX, flipY));
}

static void FlipExplicitHalf(uint8_t* half, unsigned flipX, unsigned flipY) {
    MemStore64(half, FlipExplicitAlpha(MemLoad64(half), flipX, flipY));
}

static void FlipInterpHalf(uint8_t* half, unsigned flipX, unsigned flipY) {
    uint64_t v = MemLoad64(half);
    uint64_t indices = FlipInterpIndices(v >> 16, flipX, flipY);
    MemStore64(half, (v & 0xFFFF) | indices << 16);
}

static unsigned FlipBlockBytes(unsigned flipKind) {
    return flipKind == IMG_FLIP_KIND_DXT1 || flipKind == IMG_FLIP_KIND_DXTA ? 8 : 16;
}

static void FlipBlock(uint8_t* block, unsigned flipKind, unsigned flipX, unsigned flipY) {
    switch (flipKind) {
        case IMG_FLIP_KIND_DXT1:
            FlipColorHalf(block, flipX, flipY);
            break;
        case IMG_FLIP_KIND_DXT3:
            FlipExplicitHalf(block, flipX, flipY);
            FlipColorHalf(block + 8, flipX, flipY);
            break;
        case IMG_FLIP_KIND_DXT5:
            FlipInterpHalf(block, flipX, flipY);
            FlipColorHalf(block + 8, flipX, flipY);
            break;
        case IMG_FLIP_KIND_DXTA:
            FlipInterpHalf(block, flipX, flipY);
            break;
        default:
            ASSERT_SWITCH(flipKind);
    }
}

class CFlipBlocks : public CImgFlip {
public:
    CFlipBlocks(unsigned flipKind, unsigned flipX, unsigned flipY) : CImgFlip(flipKind, flipX, flipY) {}

    void Flip(void* bits, const Coord2u* levelDims, unsigned pitch) const override {
        const Coord2u& dims = *levelDims;
        unsigned blockBytes = FlipBlockBytes(m_flipKind);
        unsigned bw;
        unsigned bh;
        if (!m_flipY) {
            bw = pitch / blockBytes;
            bh = (dims.y + DXT_BLOCK_CY - 1) / DXT_BLOCK_CY;
        } else {
            // Turning upside down needs whole block rows only; a narrow level (2 x 8) works
            // on the partly filled blocks of each row.
            if (m_flipX)
                ASSERT(!(dims.x % DXT_BLOCK_CX));
            ASSERT(!(dims.y % DXT_BLOCK_CY));
            bw = (dims.x + DXT_BLOCK_CX - 1) / DXT_BLOCK_CX;
            bh = dims.y / DXT_BLOCK_CY;
        }
        uint8_t* base = (uint8_t*)bits;
        auto at = [&](unsigned bx, unsigned by) { return base + (size_t)by * pitch + (size_t)bx * blockBytes; };
        // The block mapping is its own inverse: each pair is visited from its first member.
        for (unsigned by = 0; by < bh; ++by) {
            unsigned ty = m_flipY ? bh - 1 - by : by;
            for (unsigned bx = 0; bx < bw; ++bx) {
                unsigned tx = m_flipX ? bw - 1 - bx : bx;
                uint64_t self = (uint64_t)by * bw + bx;
                uint64_t target = (uint64_t)ty * bw + tx;
                if (target < self)
                    continue;
                uint8_t* a = at(bx, by);
                uint8_t* b = at(tx, ty);
                if (a != b) {
                    FlipSwapBytes(a, b, blockBytes);
                    FlipBlock(b, m_flipKind, m_flipX, m_flipY);
                }
                FlipBlock(a, m_flipKind, m_flipX, m_flipY);
            }
        }
    }
};

// Moves the fields of width bits, field 4r + c at bit width x (4r + c), within a w x h level.
static uint64_t FlipFieldsInBlock(uint64_t v, unsigned width, unsigned w, unsigned h, unsigned flipX, unsigned flipY) {
    uint64_t mask = (1ull << width) - 1;
    uint64_t out = v;
    for (unsigned r = 0; r < h; ++r) {
        for (unsigned c = 0; c < w; ++c) {
            unsigned from = width * (r * DXT_BLOCK_CX + c);
            unsigned tc = flipX ? w - 1 - c : c;
            unsigned tr = flipY ? h - 1 - r : r;
            unsigned to = width * (tr * DXT_BLOCK_CX + tc);
            out = (out & ~(mask << to)) | ((v >> from) & mask) << to;
        }
    }
    return out;
}

// Sides up to a whole block: a side of 4 mirrors the whole block that way.
static void FlipInBlock(uint8_t* block, unsigned flipKind, unsigned w, unsigned h, unsigned flipX, unsigned flipY) {
    if ((!flipX || w == 1) && (!flipY || h == 1))
        return;
    uint8_t* color = nullptr;
    uint8_t* interp = nullptr;
    uint8_t* explicitAlpha = nullptr;
    switch (flipKind) {
        case IMG_FLIP_KIND_DXT1:
            color = block;
            break;
        case IMG_FLIP_KIND_DXT3:
            explicitAlpha = block;
            color = block + 8;
            break;
        case IMG_FLIP_KIND_DXT5:
            interp = block;
            color = block + 8;
            break;
        case IMG_FLIP_KIND_DXTA:
            interp = block;
            break;
        default:
            ASSERT_SWITCH(flipKind);
    }
    if (color)
        MemStore32(color + 4, (uint32_t)FlipFieldsInBlock(MemLoad32(color + 4), 2, w, h, flipX, flipY));
    if (explicitAlpha)
        MemStore64(explicitAlpha, FlipFieldsInBlock(MemLoad64(explicitAlpha), 4, w, h, flipX, flipY));
    if (interp) {
        uint64_t v = MemLoad64(interp);
        MemStore64(interp, (v & 0xFFFF) | FlipFieldsInBlock(v >> 16, 3, w, h, flipX, flipY) << 16);
    }
}

static void FlipBlockChecked(void* block, unsigned flipKind, const Coord2u* levelDims, unsigned flipX,
                             unsigned flipY) {
    const Coord2u& dims = *levelDims;
    ASSERT(dims.x);
    ASSERT(dims.y);
    ASSERT(dims.x < DXT_BLOCK_CX);
    ASSERT(dims.y < DXT_BLOCK_CY);
    FlipInBlock((uint8_t*)block, flipKind, dims.x, dims.y, flipX, flipY);
}

void ImgFlipBlockDxt1(void* block, const Coord2u* dims, unsigned flipX, unsigned flipY) {
    FlipBlockChecked(block, IMG_FLIP_KIND_DXT1, dims, flipX, flipY);
}

void ImgFlipBlockDxt3(void* block, const Coord2u* dims, unsigned flipX, unsigned flipY) {
    FlipBlockChecked(block, IMG_FLIP_KIND_DXT3, dims, flipX, flipY);
}

void ImgFlipBlockDxt5(void* block, const Coord2u* dims, unsigned flipX, unsigned flipY) {
    FlipBlockChecked(block, IMG_FLIP_KIND_DXT5, dims, flipX, flipY);
}

void ImgFlipBlockDxta(void* block, const Coord2u* dims, unsigned flipX, unsigned flipY) {
    FlipBlockChecked(block, IMG_FLIP_KIND_DXTA, dims, flipX, flipY);
}

// Filled on first use: static objects in a library that nothing else names would be
// dropped by the linker. The first call is serialised by the language.
static const FlipHash& FlipRegistry() {
    static const bool s_filled = [] {
        FlipTable();
        static CFlipPixels s_8y(8, 0, 1), s_16y(16, 0, 1), s_24y(24, 0, 1), s_32y(32, 0, 1);
        static CFlipBlocks s_dxt1y(0, 0, 1), s_dxt3y(1, 0, 1), s_dxt5y(2, 0, 1), s_dxtay(3, 0, 1);
        static CFlipPixels s_8xy(8, 1, 1), s_16xy(16, 1, 1), s_24xy(24, 1, 1), s_32xy(32, 1, 1);
        static CFlipBlocks s_dxt1xy(0, 1, 1), s_dxt3xy(1, 1, 1), s_dxt5xy(2, 1, 1), s_dxtaxy(3, 1, 1);
        static CFlipPixels s_8x(8, 1, 0), s_16x(16, 1, 0), s_24x(24, 1, 0), s_32x(32, 1, 0);
        static CFlipBlocks s_dxt1x(0, 1, 0), s_dxt3x(1, 1, 0), s_dxt5x(2, 1, 0), s_dxtax(3, 1, 0);
        return true;
    }();
    (void)s_filled;
    return FlipTable();
}

const CImgFlip* ImgFlipFind(const ImgFlipKey& key) {
    return FlipRegistry().Find(key);
}

static unsigned FlipGetKind(unsigned format) {
    switch (format) {
        case GR_FORMAT_DXT1:
            return IMG_FLIP_KIND_DXT1;
        case GR_FORMAT_DXT2:
        case GR_FORMAT_DXT3:
            return IMG_FLIP_KIND_DXT3;
        case GR_FORMAT_DXT4:
        case GR_FORMAT_DXT5:
        case GR_FORMAT_DXTL:
            return IMG_FLIP_KIND_DXT5;
        case GR_FORMAT_DXTA:
            return IMG_FLIP_KIND_DXTA;
        default:
            ASSERT_SWITCH(format);
    }
    return 0;
}

static void FlipHalve(Coord2u* dims) {
    dims->x = dims->x > 1 ? dims->x >> 1 : 1;
    dims->y = dims->y > 1 ? dims->y >> 1 : 1;
}

void ImgFlipLevels(void* const* bits, unsigned format, unsigned width, unsigned height, unsigned levels,
                   unsigned flipX, unsigned flipY) {
    if (!flipX && !flipY)
        return;
    Coord2u blockSize;
    ImgFmtGetBlockSize(&blockSize, format);
    unsigned bitCount = ImgFmtGetBitCount(format);
    bool compressed = ImgFmtClassify(format) & IMG_FMT_COMPRESSED;
    unsigned flipKind = compressed ? FlipGetKind(format) : bitCount;
    const CImgFlip* fullFlip = ImgFlipFind(ImgFlipKey{flipKind, flipX, flipY});
    ASSERT(fullFlip);

    Coord2u dims = {width, height};
    unsigned level = 0;
    for (; level < levels; ++level, FlipHalve(&dims)) {
        if ((flipX && dims.x % blockSize.x) || (flipY && dims.y % blockSize.y))
            break;
        unsigned pitch = (unsigned)(MathNextMultiplePow2(dims.x, blockSize.x) * bitCount * blockSize.y / 8);
        fullFlip->Flip(bits[level], &dims, pitch);
    }

    // Sides of exactly one block go the same way as smaller ones: 4 x 2 and 2 x 4 levels,
    // which every non-square chain reaches, stay lossless.
    for (; level < levels && dims.x <= DXT_BLOCK_CX && dims.y <= DXT_BLOCK_CY; ++level, FlipHalve(&dims))
        FlipInBlock((uint8_t*)bits[level], flipKind, dims.x, dims.y, flipX, flipY);

    if (level == levels)
        return;
    const CImgFlip* bufferedFlip = ImgFlipFind(ImgFlipKey{32, flipX, flipY});
    ASSERT(bufferedFlip);
    uint32_t* buffer = (uint32_t*)MEM_ALLOC((size_t)dims.x * dims.y * 4, 0);
    void* bufferBits[1] = {buffer};
    for (; level < levels; ++level, FlipHalve(&dims)) {
        void* levelBits[1] = {bits[level]};
        ImgBltLevels(bufferBits, nullptr, GR_FORMAT_ARGB_8888, nullptr, levelBits, nullptr, format, nullptr, dims, 1,
                     0, nullptr);
        bufferedFlip->Flip(buffer, &dims, dims.x * 4);
        ImgBltLevels(levelBits, nullptr, format, nullptr, bufferBits, nullptr, GR_FORMAT_ARGB_8888, nullptr, dims, 1,
                     0, nullptr);
    }
    MemFree(buffer);
}
