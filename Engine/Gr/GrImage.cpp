#include "Engine/Gr/GrImage.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgBmp.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgDds.h"
#include "Engine/Gr/Img/ImgJpeg.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgMtex.h"
#include "Engine/Gr/Img/ImgPal.h"
#include "Engine/Gr/Img/ImgPcx.h"
#include "Engine/Gr/Img/ImgPsd.h"
#include "Engine/Gr/Img/ImgScale.h"
#include "Engine/Gr/Img/ImgTga.h"

#include <string.h>

using ImgProbe = bool (*)(const void* data, size_t bytes, unsigned* format, Coord2u* dims, unsigned* levels);
using ImgLoader = bool (*)(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                           void* const* levelSlots, const uint32_t* palette);
using ImgWriter = bool (*)(const void* const* levelSlots, const uint32_t* palette, unsigned format,
                           const Coord2u& dims, unsigned levels, TArray<uint8_t>* fileData);

// Writers append whole files: large steps keep the copies few.
constexpr unsigned GR_IMAGE_FILE_GROWTH_STEP = 65536;

// The surface kind does not matter here: a cube map loads as its first face.
static bool GrImageProbeDds(const void* data, size_t bytes, unsigned* format, Coord2u* dims, unsigned* levels) {
    unsigned kind;
    return ImgDdsProbe(data, bytes, format, dims, levels, &kind);
}

struct GrImageReader {
    ImgProbe probe;
    ImgLoader load;
};

// In the order they are tried.
static const GrImageReader s_readers[] = {
    {ImgMtexProbe, ImgMtexLoad},
    {GrImageProbeDds, ImgDdsLoad},
    {ImgBmpProbe, ImgBmpLoad},
    {ImgDcxProbe, ImgDcxLoad},
    {ImgPcxProbe, ImgPcxLoad},
    {ImgPsdProbe, ImgPsdLoad},
    {ImgTgaProbe, ImgTgaLoad},
};

struct GrImageWriter {
    const char16_t* extension;
    ImgWriter save;
};

static const GrImageWriter s_writers[] = {
    {u"mtex", ImgMtexSave},
    {u"mttx", ImgMttxSave},
    {u"bmp", ImgBmpSave},
    {u"dcx", ImgDcxSave},
    {u"dds", ImgDdsSave},
    {u"jpg", ImgJpegSave},
    {u"pcx", ImgPcxSave},
    {u"psd", ImgPsdSave},
    {u"raw", ImgRawSave},
    {u"rle", ImgBmpSaveRle},
    {u"tga", ImgTgaSave},
};

bool GrImageLoad(const void* data, size_t bytes, void*** levelSlots, uint32_t** palette, unsigned* format,
                 Coord2u* dims, unsigned* levelCount) {
    if (levelSlots)
        *levelSlots = nullptr;
    if (palette)
        *palette = nullptr;
    *format = GR_FORMATS;
    *dims = {0, 0};
    *levelCount = 0;
    if (!data)
        return false;

    const GrImageReader* reader = nullptr;
    unsigned levels = 0;
    for (const GrImageReader& r : s_readers) {
        if (r.probe(data, bytes, format, dims, &levels)) {
            reader = &r;
            break;
        }
    }
    // The file readers bound their images by what the files hold; every reader's, the
    // texture files' included, meets the longest side before anything is allocated.
    if (!reader || !ImgCalcFileImageFits("GrImageLoad", *dims, 0, 0)) {
        *format = GR_FORMATS;
        *dims = {0, 0};
        return false;
    }
    if (levelSlots) {
        bool paletted = ImgFmtClassify(*format) & IMG_FMT_PALETTED;
        uint32_t* imagePalette = nullptr;
        void** image = ImgMemAlloc(*format, *dims, 0, paletted ? &imagePalette : nullptr);
        if (!image || !reader->load(data, bytes, *format, *dims, levels, image, imagePalette)) {
            MemFree(image);
            *format = GR_FORMATS;
            *dims = {0, 0};
            return false;
        }
        if (paletted && !palette) {
            unsigned flat = ImgPalHasAlpha(imagePalette) ? GR_FORMAT_ARGB_8888 : GR_FORMAT_RGB_888;
            void** converted = ImgMemAlloc(flat, *dims, 0, nullptr);
            if (!converted || !ImgBltLevels(converted, nullptr, flat, nullptr, image, imagePalette, *format, nullptr,
                                            *dims, levels, 0, nullptr)) {
                MemFree(converted);
                MemFree(image);
                *format = GR_FORMATS;
                *dims = {0, 0};
                return false;
            }
            MemFree(image);
            image = converted;
            *format = flat;
        } else if (palette) {
            *palette = imagePalette;
        }
        *levelSlots = image;
    }
    *levelCount = levels;
    return true;
}

void** GrImageCreate(unsigned format, const Coord2u& dims, unsigned levels, uint32_t** palette) {
    return ImgMemAlloc(format, dims, levels, palette);
}

void GrImageFree(void** levelSlots) {
    MemFree(levelSlots);
}

unsigned GrImageGetLevelCount(const Coord2u& dims) {
    return ImgCalcLevelCount(dims);
}

bool GrImageBlt(void* const* destSlots, const uint32_t* destPalette, unsigned destFormat,
                const void* const* sourceSlots, const uint32_t* sourcePalette, unsigned sourceFormat,
                const Coord2u& dims, unsigned levels, unsigned bltFlags) {
    ASSERT(destFormat < GR_FORMATS);
    ASSERT(sourceFormat < GR_FORMATS);
    ASSERT(!(ImgFmtClassify(destFormat) & IMG_FMT_PALETTED) || destPalette);
    ASSERT(!(ImgFmtClassify(sourceFormat) & IMG_FMT_PALETTED) || sourcePalette);
    unsigned full = ImgCalcLevelCount(dims);
    if (!levels || levels > full)
        levels = full;
    unsigned passes = 0;
    bool done = ImgBltLevels(destSlots, destPalette, destFormat, nullptr, sourceSlots, sourcePalette, sourceFormat,
                             nullptr, dims, levels, bltFlags, &passes);
    if (done && passes == 2)
        LogWrite(LOG_TYPE_PERF, "GrImageBlt(): format %u to format %u takes two passes", sourceFormat, destFormat);
    return done;
}

void GrImageScale(void* destBits, const uint32_t* destPalette, unsigned destFormat, const Coord2u& destDims,
                  const void* sourceBits, const uint32_t* sourcePalette, unsigned sourceFormat,
                  const Coord2u& sourceDims, float sharpness) {
    ASSERT(destDims.x);
    ASSERT(destDims.y);
    ASSERT(sourceDims.x);
    ASSERT(sourceDims.y);
    ASSERT(destFormat < GR_FORMATS);
    ASSERT(sourceFormat < GR_FORMATS);
    void** source = nullptr;
    const uint32_t* sourceArgb = (const uint32_t*)sourceBits;
    if (sourceFormat != GR_FORMAT_ARGB_8888) {
        source = ImgMemAlloc(GR_FORMAT_ARGB_8888, sourceDims, 1, nullptr);
        ASSERT(source);
        const void* sourceSlot = sourceBits;
        ImgBltLevels(source, nullptr, GR_FORMAT_ARGB_8888, nullptr, &sourceSlot, sourcePalette, sourceFormat,
                     nullptr, sourceDims, 1, 0, nullptr);
        sourceArgb = (const uint32_t*)source[0];
    }
    if (destFormat == GR_FORMAT_ARGB_8888) {
        ImgScaleBicubic((uint32_t*)destBits, destDims, sourceArgb, sourceDims, sharpness);
    } else {
        void** dest = ImgMemAlloc(GR_FORMAT_ARGB_8888, destDims, 1, nullptr);
        ASSERT(dest);
        ImgScaleBicubic((uint32_t*)dest[0], destDims, sourceArgb, sourceDims, sharpness);
        void* destSlot = destBits;
        ImgBltLevels(&destSlot, destPalette, destFormat, nullptr, dest, nullptr, GR_FORMAT_ARGB_8888, nullptr,
                     destDims, 1, 0, nullptr);
        MemFree(dest);
    }
    MemFree(source);
}

bool GrImageSaveToMemory(TArray<uint8_t>* fileData, const char16_t* fileName, const void* const* levelSlots,
                         const uint32_t* palette, unsigned format, const Coord2u& dims, unsigned levels) {
    ASSERT(fileData);
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED) || palette);
    unsigned full = ImgCalcLevelCount(dims);
    if (!levels || levels > full)
        levels = full;
    const char16_t* extension = fileName;
    for (const char16_t* c = fileName; *c; ++c) {
        if (*c == u'.')
            extension = c + 1;
    }
    for (const GrImageWriter& writer : s_writers) {
        if (!StrCmpI(extension, writer.extension)) {
            fileData->SetCount(0);
            fileData->SetGrowthStep(GR_IMAGE_FILE_GROWTH_STEP);
            return writer.save(levelSlots, palette, format, dims, levels, fileData);
        }
    }
    return false;
}

int GrImageBloatTexture(size_t bytes, const void* data, TArray<uint8_t>* out, void** state) {
    if (bytes <= 3 || memcmp(data, "MTEX", 4))
        return 0;
    return ImgTextureBloat(data, bytes, out, state);
}
