#include "Engine/Gr/Img/ImgBlt.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgAlpha.h"
#include "Engine/Gr/Img/ImgCnv.h"
#include "Engine/Gr/Img/ImgCnvBlend.h"
#include "Engine/Gr/Img/ImgCnvBlendBlock.h"
#include "Engine/Gr/Img/ImgCnvDirect.h"
#include "Engine/Gr/Img/ImgCnvDirectDxt.h"
#include "Engine/Gr/Img/ImgCnvDxt.h"
#include "Engine/Gr/Img/ImgCnvSame.h"
#include "Engine/Gr/Img/ImgPal.h"
#include "Engine/Gr/Img/ImgPrec.h"

using BltHash = THash<CImgBlt, ImgBltKey>;

static BltHash& BltTable() {
    static BltHash s_bltHash(&CImgBlt::m_hashLink);
    return s_bltHash;
}

CImgBlt::CImgBlt(unsigned destFormat, unsigned sourceFormat, unsigned flags)
    : ImgBltKey{destFormat, sourceFormat, flags} {
    BltTable().Add(this);
}

// Filled on first use rather than by static objects, which the linker would drop from the
// library; the language serialises the first call, so blits may start on any thread. The
// table exists before the converters, so they leave it before it is destroyed at exit.
static const BltHash& BltRegistry() {
    static const bool s_filled = [] {
        ImgPrecValidate();
        ImgAlphaValidate();
        BltTable();
        ImgCnvRegister();
        ImgCnvDxtRegister();
        ImgCnvSameRegister();
        ImgCnvDirectRegister();
        ImgCnvDirectDxtRegister();
        ImgCnvBlendRegister();
        ImgCnvBlendBlockRegister();
        return true;
    }();
    (void)s_filled;
    return BltTable();
}

const CImgBlt* ImgBltFind(unsigned destFormat, unsigned sourceFormat, unsigned flags) {
    return BltRegistry().Find(ImgBltKey{destFormat, sourceFormat, flags});
}

const CImgBlt* ImgBltGetFirst() {
    return BltRegistry().Head();
}

const CImgBlt* ImgBltGetNext(const CImgBlt* blt) {
    return BltRegistry().Next(blt);
}

void ImgBltFindPasses(unsigned destFormat, unsigned sourceFormat, unsigned bltFlags, bool samePalette,
                      const CImgBlt** passOne, const CImgBlt** passTwo) {
    *passTwo = nullptr;
    if (destFormat != sourceFormat || (bltFlags & GR_BLT_BLEND) || samePalette) {
        *passOne = ImgBltFind(destFormat, sourceFormat, bltFlags);
        if (*passOne)
            return;
    }
    // Only the pass that writes the destination sees the flags.
    *passOne = ImgBltFind(GR_FORMAT_ARGB_8888, sourceFormat, 0);
    *passTwo = ImgBltFind(destFormat, GR_FORMAT_ARGB_8888, bltFlags);
    ASSERT(*passOne);
    ASSERT(*passTwo);
}

bool ImgBltResolvePalettes(unsigned destFormat, const uint32_t** destPaletteInOut, unsigned sourceFormat,
                           const uint32_t** sourcePaletteInOut) {
    const uint32_t* destPalette = *destPaletteInOut;
    const uint32_t* sourcePalette = *sourcePaletteInOut;
    bool destPaletted = ImgFmtClassify(destFormat) & IMG_FMT_PALETTED;
    if (!destPaletted)
        destPalette = nullptr;
    else
        ASSERT(destPalette);
    if (!(ImgFmtClassify(sourceFormat) & IMG_FMT_PALETTED))
        sourcePalette = nullptr;
    else
        ASSERT(sourcePalette);
    *destPaletteInOut = destPalette;
    *sourcePaletteInOut = sourcePalette;
    return destPaletted;
}

void ImgBltCalcPitches(unsigned format, unsigned width, unsigned levels, unsigned* pitches) {
    Coord2u blockSize;
    ImgFmtGetBlockSize(&blockSize, format);
    uint64_t bits = ImgFmtGetBitCount(format);
    for (unsigned level = 0; level < levels; ++level) {
        pitches[level] = (unsigned)(MathNextMultiplePow2(width, blockSize.x) * blockSize.y * bits / 8);
        width = width > 1 ? width >> 1 : 1;
    }
}

bool ImgBltLevels(void* const* destBits, const uint32_t* destPalette, unsigned destFormat, const unsigned* destPitches,
                  const void* const* sourceBits, const uint32_t* sourcePalette, unsigned sourceFormat,
                  const unsigned* sourcePitches, const Coord2u& dims, unsigned levels, unsigned bltFlags,
                  unsigned* passes) {
    bool destPaletted = ImgBltResolvePalettes(destFormat, &destPalette, sourceFormat, &sourcePalette);
    ASSERT(levels < MAX_LEVEL_COUNT);

    unsigned destPitchArray[MAX_LEVEL_COUNT];
    unsigned sourcePitchArray[MAX_LEVEL_COUNT];
    if (!destPitches) {
        ImgBltCalcPitches(destFormat, dims.x, levels, destPitchArray);
        destPitches = destPitchArray;
    }
    if (!sourcePitches) {
        ImgBltCalcPitches(sourceFormat, dims.x, levels, sourcePitchArray);
        sourcePitches = sourcePitchArray;
    }

    const CImgBlt* passOne;
    const CImgBlt* passTwo;
    ImgBltFindPasses(destFormat, sourceFormat, bltFlags, destPalette == sourcePalette, &passOne, &passTwo);

    // ARGB 8888 of level 0, reused by every level; the size comes from the image's header.
    uint8_t* temp = nullptr;
    if (passTwo) {
        uint64_t tempBytes = (uint64_t)dims.x * dims.y * 4;
        if (tempBytes >= MAX_ALLOC)
            return false;
        if (tempBytes)
            temp = (uint8_t*)MEM_ALLOC((size_t)tempBytes, 0);
    }
    uint8_t* inverse = destPaletted ? ImgPalCreateInverse(destPalette) : nullptr;

    Coord2u levelDims = dims;
    for (unsigned level = 0; level < levels; ++level) {
        ASSERT(destBits[level]);
        ASSERT(sourceBits[level]);
        if (!passTwo) {
            passOne->Convert(destBits[level], destPalette, inverse, destPitches[level], sourceBits[level], sourcePalette,
                             sourcePitches[level], &levelDims);
        } else {
            unsigned tempPitch = levelDims.x * 4;
            passOne->Convert(temp, nullptr, nullptr, tempPitch, sourceBits[level], sourcePalette, sourcePitches[level],
                             &levelDims);
            passTwo->Convert(destBits[level], destPalette, inverse, destPitches[level], temp, nullptr, tempPitch,
                             &levelDims);
        }
        levelDims.x = levelDims.x > 1 ? levelDims.x >> 1 : 1;
        levelDims.y = levelDims.y > 1 ? levelDims.y >> 1 : 1;
    }

    if (inverse)
        ImgPalFreeInverse(inverse);
    if (passes)
        *passes = passTwo ? 2 : 1;
    MemFree(temp);
    return true;
}
