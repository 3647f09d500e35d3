#include "Engine/Gr/Img/ImgBltRect.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgMip.h"
#include "Engine/Gr/Img/ImgPal.h"

// A start edge in blocks of the current level: whole + num / den.
struct BltEdge {
    uint32_t whole;
    uint32_t num;
    uint32_t den;

    void Halve() {
        if (whole & 1) {
            num += den;
            den *= 2;
        } else if (num) {
            den *= 2;
        }
        whole >>= 1;
    }
};

// Whether the two start fractions name the same pixel offset on one axis.
static bool BltFractionsAgree(const BltEdge& dest, const BltEdge& source, unsigned destLog, unsigned sourceLog,
                              bool blocked) {
    uint64_t modulus = (uint64_t)source.den * dest.den;
    if ((((uint64_t)source.num << sourceLog) * dest.den) % modulus !=
        (((uint64_t)dest.num << destLog) * source.den) % modulus)
        return false;
    if (!blocked)
        return true;
    unsigned sourceShift = sourceLog > destLog ? sourceLog - destLog : 0;
    unsigned destShift = destLog > sourceLog ? destLog - sourceLog : 0;
    return (((uint64_t)source.num * dest.den) << sourceShift) % modulus ==
           (((uint64_t)dest.num * source.den) << destShift) % modulus;
}

// The first whole block of each side, the side with the wider block moved up to the other.
static void BltLineUp(const BltEdge& dest, const BltEdge& source, unsigned destLog, unsigned sourceLog,
                      uint32_t* destStart, uint32_t* sourceStart) {
    *destStart = dest.whole + (dest.num != 0);
    *sourceStart = source.whole + (source.num != 0);
    uint32_t rest = dest.num ? dest.den - dest.num : 0;
    uint32_t sourceRest = source.num ? source.den - source.num : 0;
    uint32_t denominator = source.den * dest.den;
    if (sourceLog < destLog)
        *sourceStart += (((source.den * rest) << (destLog - sourceLog)) - dest.den * sourceRest) / denominator;
    else if (destLog < sourceLog)
        *destStart += (((dest.den * sourceRest) << (sourceLog - destLog)) - source.den * rest) / denominator;
}

static void BltRegenerateIfAny(void* const* destBits, unsigned destFormat, const Coord2u& destDims,
                               const unsigned* destPitches, const Coord2u& blockSize, unsigned blockBytes,
                               const ImgRect& rect, unsigned level) {
    if (rect.x1 > rect.x0 && rect.y1 > rect.y0)
        ImgBltRegenerateRect(destBits, destFormat, destDims, destPitches, blockSize, blockBytes, rect, level);
}

bool ImgBltRect(void* const* destBits, const uint32_t* destPalette, unsigned destFormat, const Coord2u& destPos,
                const Coord2u& destDims, const unsigned* destPitches, const void* const* sourceBits,
                const uint32_t* sourcePalette, unsigned sourceFormat, const ImgRect& sourceRect,
                const Coord2u& sourceDims, const unsigned* sourcePitches, unsigned levels, unsigned bltFlags,
                unsigned* passes) {
    bool destPaletted = ImgBltResolvePalettes(destFormat, &destPalette, sourceFormat, &sourcePalette);

    ASSERT(MathIsPow2(destDims.x));
    ASSERT(MathIsPow2(destDims.y));
    ASSERT(MathIsPow2(sourceDims.x));
    ASSERT(MathIsPow2(sourceDims.y));
    ASSERT(destPos.x <= destDims.x);
    ASSERT(destPos.y <= destDims.y);
    ASSERT(sourceRect.x0 <= sourceDims.x);
    ASSERT(sourceRect.y0 <= sourceDims.y);
    ASSERT(sourceRect.x1 >= sourceRect.x0);
    ASSERT(sourceRect.y1 >= sourceRect.y0);
    ASSERT(!(bltFlags & GR_BLT_PRESERVE_DEST_RGB) || !(bltFlags & GR_BLT_PRESERVE_DEST_ALPHA));
    ASSERT(!(bltFlags & GR_BLT_PRESERVE_DEST_RGB) || (ImgFmtClassify(destFormat) & IMG_FMT_COLOR));
    ASSERT(!(bltFlags & GR_BLT_PRESERVE_DEST_ALPHA) || (ImgFmtClassify(destFormat) & IMG_FMT_ALPHA));

    Coord2u destBlock, sourceBlock;
    ImgFmtGetBlockSize(&destBlock, destFormat);
    ImgFmtGetBlockSize(&sourceBlock, sourceFormat);
    unsigned destLogX = MathHighBitPos(destBlock.x), destLogY = MathHighBitPos(destBlock.y);
    unsigned sourceLogX = MathHighBitPos(sourceBlock.x), sourceLogY = MathHighBitPos(sourceBlock.y);
    unsigned destBlockBytes = ImgFmtGetBitCount(destFormat) * destBlock.x * destBlock.y / 8;
    unsigned sourceBlockBytes = ImgFmtGetBitCount(sourceFormat) * sourceBlock.x * sourceBlock.y / 8;
    unsigned destBlockMaskX = destBlock.x - 1, destBlockMaskY = destBlock.y - 1;
    unsigned sourceBlockMaskX = sourceBlock.x - 1, sourceBlockMaskY = sourceBlock.y - 1;
    ASSERT(!(destDims.x & destBlockMaskX));
    ASSERT(!(destDims.y & destBlockMaskY));
    ASSERT(!(sourceDims.x & sourceBlockMaskX));
    ASSERT(!(sourceDims.y & sourceBlockMaskY));

    uint32_t w = sourceRect.x1 - sourceRect.x0;
    uint32_t h = sourceRect.y1 - sourceRect.y0;
    if (w > destDims.x - destPos.x)
        w = destDims.x - destPos.x;
    if (h > destDims.y - destPos.y)
        h = destDims.y - destPos.y;
    ImgRect destRect = {destPos.x, destPos.y, destPos.x + w, destPos.y + h};

    ASSERT(levels);
    ASSERT(!(destRect.x0 & destBlockMaskX));
    ASSERT(!(destRect.y0 & destBlockMaskY));
    ASSERT(!(destRect.x1 & destBlockMaskX));
    ASSERT(!(destRect.y1 & destBlockMaskY));
    ASSERT(!(sourceRect.x0 & sourceBlockMaskX));
    ASSERT(!(sourceRect.y0 & sourceBlockMaskY));
    ASSERT(!(sourceRect.x1 & sourceBlockMaskX));
    ASSERT(!(sourceRect.y1 & sourceBlockMaskY));
    // Checked before anything is allocated, so that a stop leaks nothing.
    ASSERT(levels < MAX_LEVEL_COUNT);

    const CImgBlt* passOne;
    const CImgBlt* passTwo;
    ImgBltFindPasses(destFormat, sourceFormat, bltFlags, destPalette == sourcePalette, &passOne, &passTwo);
    uint8_t* temp = nullptr;
    if (passTwo) {
        uint64_t tempBytes = (uint64_t)w * h * 4;
        if (tempBytes >= MAX_ALLOC)
            return false;
        if (tempBytes)
            temp = (uint8_t*)MEM_ALLOC((size_t)tempBytes, 0);
    }

    unsigned destPitchArray[MAX_LEVEL_COUNT];
    unsigned sourcePitchArray[MAX_LEVEL_COUNT];
    if (!destPitches) {
        ImgBltCalcPitches(destFormat, destDims.x, levels, destPitchArray);
        destPitches = destPitchArray;
    }
    if (!sourcePitches) {
        ImgBltCalcPitches(sourceFormat, sourceDims.x, levels, sourcePitchArray);
        sourcePitches = sourcePitchArray;
    }
    uint8_t* inverse = destPaletted ? ImgPalCreateInverse(destPalette) : nullptr;

    BltEdge x0 = {destRect.x0 >> destLogX, 0, 1};
    BltEdge y0 = {destRect.y0 >> destLogY, 0, 1};
    BltEdge sx0 = {sourceRect.x0 >> sourceLogX, 0, 1};
    BltEdge sy0 = {sourceRect.y0 >> sourceLogY, 0, 1};
    uint32_t x1f = destRect.x1 >> destLogX, x1c = x1f;
    uint32_t y1f = destRect.y1 >> destLogY, y1c = y1f;
    bool blockedX = destBlock.x > 1 || sourceBlock.x > 1;
    bool blockedY = destBlock.y > 1 || sourceBlock.y > 1;

    unsigned level = 0;
    for (; level < levels; ++level) {
        uint32_t dX0, dY0, sX0, sY0;
        BltLineUp(x0, sx0, destLogX, sourceLogX, &dX0, &sX0);
        BltLineUp(y0, sy0, destLogY, sourceLogY, &dY0, &sY0);
        if (dX0 >= x1f || dY0 >= y1f) {
            ASSERT(level);
            break;
        }
        ASSERT(destBits[level]);
        ASSERT(sourceBits[level]);
        uint8_t* dest = (uint8_t*)destBits[level] + (size_t)dY0 * destPitches[level] + (size_t)dX0 * destBlockBytes;
        const uint8_t* source =
            (const uint8_t*)sourceBits[level] + (size_t)sY0 * sourcePitches[level] + (size_t)sX0 * sourceBlockBytes;
        Coord2u dims = {(x1f - dX0) * destBlock.x, (y1f - dY0) * destBlock.y};
        if (!passTwo) {
            passOne->Convert(dest, destPalette, inverse, destPitches[level], source, sourcePalette,
                             sourcePitches[level], &dims);
        } else {
            unsigned tempPitch = dims.x * 4;
            passOne->Convert(temp, nullptr, nullptr, tempPitch, source, sourcePalette, sourcePitches[level], &dims);
            passTwo->Convert(dest, destPalette, inverse, destPitches[level], temp, nullptr, tempPitch, &dims);
        }

        // The blocks that the rectangle covers only in part.
        if (level) {
            const ImgRect around[] = {
                {x0.whole, y0.whole, x1c, dY0},
                {x0.whole, y1f, x1c, y1c},
                {x0.whole, dY0, dX0, y1f},
                {x1f, dY0, x1c, y1f},
            };
            for (const ImgRect& rect : around)
                BltRegenerateIfAny(destBits, destFormat, destDims, destPitches, destBlock, destBlockBytes, rect, level);
        }

        if (level + 1 == levels) {
            ++level;
            break;
        }
        x0.Halve();
        y0.Halve();
        sx0.Halve();
        sy0.Halve();
        x1f >>= 1;
        y1f >>= 1;
        x1c = (x1c + 1) >> 1;
        y1c = (y1c + 1) >> 1;
        if (!(x1f > x0.whole && y1f > y0.whole && BltFractionsAgree(x0, sx0, destLogX, sourceLogX, blockedX) &&
              BltFractionsAgree(y0, sy0, destLogY, sourceLogY, blockedY))) {
            ++level;
            break;
        }
    }

    // The levels that no longer line up with the source follow the destination's own.
    uint32_t rx0 = x0.whole, ry0 = y0.whole;
    for (; level < levels; ++level) {
        ImgBltRegenerateRect(destBits, destFormat, destDims, destPitches, destBlock, destBlockBytes,
                             ImgRect{rx0, ry0, x1c, y1c}, level);
        rx0 >>= 1;
        ry0 >>= 1;
        x1c = (x1c + 1) >> 1;
        y1c = (y1c + 1) >> 1;
    }

    if (inverse)
        ImgPalFreeInverse(inverse);
    if (passes)
        *passes = passTwo ? 2 : 1;
    MemFree(temp);
    return true;
}

void ImgBltRegenerateRect(void* const* destBits, unsigned destFormat, const Coord2u& destDims,
                          const unsigned* destPitches, const Coord2u& blockSize, unsigned blockBytes,
                          const ImgRect& rect, unsigned level) {
    ASSERT(MathIsPow2(destDims.x));
    ASSERT(MathIsPow2(destDims.y));
    ASSERT(rect.x1 > rect.x0);
    ASSERT(rect.y1 > rect.y0);
    ASSERT(level);

    uint8_t* above = (uint8_t*)destBits[level - 1] +
                     2 * ((size_t)rect.y0 * destPitches[level - 1] + (size_t)rect.x0 * blockBytes);
    uint64_t w = (uint64_t)(rect.x1 - rect.x0) * blockSize.x * 2;
    uint64_t h = (uint64_t)(rect.y1 - rect.y0) * blockSize.y * 2;
    if (w << (level - 1) > destDims.x)
        w = destDims.x >> (level - 1) ? destDims.x >> (level - 1) : 1;
    if (h << (level - 1) > destDims.y)
        h = destDims.y >> (level - 1) ? destDims.y >> (level - 1) : 1;
    uint8_t* rebuild = (uint8_t*)destBits[level] + (size_t)rect.y0 * destPitches[level] + (size_t)rect.x0 * blockBytes;

    void* chain[2] = {above, rebuild};
    const unsigned pitches[2] = {destPitches[level - 1], destPitches[level]};
    Coord2u dims = {(uint32_t)w, (uint32_t)h};
    ImgMipGenerate(chain, destFormat, &dims, pitches, 1, 2);
}
