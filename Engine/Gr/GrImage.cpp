#include "Engine/Gr/GrImage.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"
#include "Base/Services/Riff.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgBmp.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgDds.h"
#include "Engine/Gr/Img/ImgFlip.h"
#include "Engine/Gr/Img/ImgJpeg.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgMtex.h"
#include "Engine/Gr/Img/ImgPal.h"
#include "Engine/Gr/Img/ImgPcx.h"
#include "Engine/Gr/Img/ImgPsd.h"
#include "Engine/Gr/Img/ImgScale.h"
#include "Engine/Gr/Img/ImgTga.h"
#include "Engine/Model/MdlDecomp.h"
#include "Engine/Model/MdlTex.h"

#include <string.h>

using ImgProbe = bool (*)(const void* data, size_t bytes, unsigned* format, Coord2u* dims, unsigned* levels);
using ImgLoader = bool (*)(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                           void* const* levelSlots, const uint32_t* palette);
using ImgWriter = bool (*)(const void* const* levelSlots, const uint32_t* palette, unsigned format,
                           const Coord2u& dims, unsigned levels, TArray<uint8_t>* fileData);

// Writers append whole files: large steps keep the copies few.
constexpr unsigned GR_IMAGE_FILE_GROWTH_STEP = 65536;
// The buffer of a file written to disk lives for one call.
constexpr unsigned GR_IMAGE_WRITE_GROWTH_STEP = 256;

// User-interface pictures: the archive streams of a model's file id, and the image chunk of
// a container file with its header {1, any, 1, offset of the image from the chunk's start}.
enum : unsigned {
    GR_UI_STREAM_FIRST = 1,
    GR_UI_STREAM_SECOND = 12,
};
constexpr uint32_t GR_UI_CHUNK_IMAGE = 4003;
constexpr uint32_t GR_UI_CHUNK_HEADER_BYTES = 16;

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

bool GrImageLoadFile(const char16_t* fileName, void*** levelSlots, uint32_t** palette, unsigned* format,
                     Coord2u* dims, unsigned* levelCount) {
    ASSERT(fileName);
    HFile file = FileOpenPath(fileName, FILE_OPEN_READ | FILE_OPEN_READ_ONLY, nullptr);
    if (!file)
        return GrImageLoad(nullptr, 0, levelSlots, palette, format, dims, levelCount);
    uint32_t bytes = 0;
    void* data = FileReadAll(file, &bytes);
    bool loaded = GrImageLoad(bytes ? data : nullptr, bytes, levelSlots, palette, format, dims, levelCount);
    if (data)
        FileReleaseData(file, data);
    HandleClose(file);
    return loaded;
}

bool GrImageLoadCube(const void* data, size_t bytes, void**** faceSlots, unsigned* format, Coord2u* dims,
                     unsigned* levelCount) {
    if (faceSlots)
        *faceSlots = nullptr;
    *format = GR_FORMATS;
    *dims = {0, 0};
    *levelCount = 0;
    unsigned cubeFormat, levels, kind;
    Coord2u cubeDims;
    if (!data || !bytes || !ImgDdsProbe(data, bytes, &cubeFormat, &cubeDims, &levels, &kind) || kind != IMG_DDS_CUBE)
        return false;
    if (faceSlots) {
        void*** faces = ImgMemAllocUnpaletted(cubeFormat, cubeDims, levels);
        if (!faces || !ImgDdsLoadCube(data, bytes, cubeFormat, cubeDims, levels, faces)) {
            MemFree(faces);
            return false;
        }
        *faceSlots = faces;
    }
    *format = cubeFormat;
    *dims = cubeDims;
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

bool GrImageBltRect(void* const* destSlots, const uint32_t* destPalette, unsigned destFormat, const Coord2u& destPos,
                    const Coord2u& destDims, const void* const* sourceSlots, const uint32_t* sourcePalette,
                    unsigned sourceFormat, const ImgRect& sourceRect, const Coord2u& sourceDims, unsigned levels,
                    unsigned bltFlags) {
    ASSERT(destPalette || !(ImgFmtClassify(destFormat) & IMG_FMT_PALETTED));
    ASSERT(sourcePalette || !(ImgFmtClassify(sourceFormat) & IMG_FMT_PALETTED));
    Coord2u destBlock;
    ImgFmtGetBlockSize(&destBlock, destFormat);
    ASSERT(!((destPos.x | destDims.x) & (destBlock.x - 1)));
    ASSERT(!((destPos.y | destDims.y) & (destBlock.y - 1)));
    ASSERT(!((sourceRect.x0 | sourceRect.x1 | sourceDims.x) & (destBlock.x - 1)));
    ASSERT(!((sourceRect.y0 | sourceRect.y1 | sourceDims.y) & (destBlock.y - 1)));
    ASSERT(MathIsPow2(destDims.x));
    ASSERT(MathIsPow2(destDims.y));
    ASSERT(MathIsPow2(sourceDims.x));
    ASSERT(MathIsPow2(sourceDims.y));
    unsigned full = ImgCalcLevelCount(destDims);
    unsigned sourceFull = ImgCalcLevelCount(sourceDims);
    if (sourceFull < full)
        full = sourceFull;
    if (!levels || levels > full)
        levels = full;
    unsigned passes = 0;
    bool done = ImgBltRect(destSlots, destPalette, destFormat, destPos, destDims, nullptr, sourceSlots, sourcePalette,
                           sourceFormat, sourceRect, sourceDims, nullptr, levels, bltFlags, &passes);
    if (done && passes == 2)
        LogWrite(LOG_TYPE_PERF, "GrImageBlt(): format %u to format %u takes two passes", sourceFormat, destFormat);
    return done;
}

void GrImageFlip(void* const* levelSlots, unsigned format, const Coord2u& dims, unsigned levels, unsigned flags) {
    unsigned full = ImgCalcLevelCount(dims);
    if (!levels || levels > full)
        levels = full;
    ImgFlipLevels(levelSlots, format, dims.x, dims.y, levels, flags & 1, (flags >> 1) & 1);
}

static Coord2u LevelDims(const Coord2u& dims, unsigned level) {
    Coord2u out = {dims.x >> level, dims.y >> level};
    return {out.x ? out.x : 1, out.y ? out.y : 1};
}

void GrImageBuildMips(void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                      unsigned levelsProvided, unsigned levelsWanted, float sharpness) {
    ASSERT(format < GR_FORMATS);
    ASSERT(levelsProvided);
    ASSERT(palette || !(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    unsigned full = ImgCalcLevelCount(dims);
    if (!levelsWanted || levelsWanted > full)
        levelsWanted = full;
    if (levelsProvided >= levelsWanted)
        return;
    void** work = nullptr;
    void* const* argb = levelSlots;
    if (format != GR_FORMAT_ARGB_8888) {
        work = ImgMemAlloc(GR_FORMAT_ARGB_8888, dims, levelsWanted, nullptr);
        ASSERT(work);
        ImgBltLevels(work, nullptr, GR_FORMAT_ARGB_8888, nullptr, levelSlots, palette, format, nullptr, dims,
                     levelsProvided, 0, nullptr);
        argb = work;
    }
    for (unsigned level = levelsProvided; level < levelsWanted; ++level)
        ImgScaleBicubic((uint32_t*)argb[level], LevelDims(dims, level), (const uint32_t*)argb[level - 1],
                        LevelDims(dims, level - 1), sharpness);
    if (work) {
        ImgBltLevels(levelSlots + levelsProvided, palette, format, nullptr, work + levelsProvided, nullptr,
                     GR_FORMAT_ARGB_8888, nullptr, LevelDims(dims, levelsProvided), levelsWanted - levelsProvided, 0,
                     nullptr);
        MemFree(work);
    }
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

// The extension is looked for in the last part of a path only: a "." in a folder's name is
// no extension of the file.
static const GrImageWriter* FindWriter(const char16_t* fileName) {
    const char16_t* extension = fileName;
    for (const char16_t* c = fileName; *c; ++c) {
        if (*c == u'.' || *c == u'/' || *c == u'\\')
            extension = c + 1;
    }
    for (const GrImageWriter& writer : s_writers) {
        if (!StrCmpI(extension, writer.extension))
            return &writer;
    }
    return nullptr;
}

static unsigned WriterLevels(const Coord2u& dims, unsigned levels) {
    unsigned full = ImgCalcLevelCount(dims);
    return !levels || levels > full ? full : levels;
}

bool GrImageSaveByExtension(const char16_t* fileName, const void* const* levelSlots, const uint32_t* palette,
                            unsigned format, const Coord2u& dims, unsigned levels, TArray<uint8_t>* fileData) {
    ASSERT(palette || !(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    const GrImageWriter* writer = FindWriter(fileName);
    return writer && writer->save(levelSlots, palette, format, dims, WriterLevels(dims, levels), fileData);
}

bool GrImageSaveToMemory(TArray<uint8_t>* fileData, const char16_t* fileName, const void* const* levelSlots,
                         const uint32_t* palette, unsigned format, const Coord2u& dims, unsigned levels) {
    ASSERT(fileData);
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED) || palette);
    const GrImageWriter* writer = FindWriter(fileName);
    if (!writer)
        return false;
    fileData->SetCount(0);
    fileData->SetGrowthStep(GR_IMAGE_FILE_GROWTH_STEP);
    return writer->save(levelSlots, palette, format, dims, WriterLevels(dims, levels), fileData);
}

bool GrImageSaveToFile(const char16_t* fileName, const void* const* levelSlots, const uint32_t* palette,
                       unsigned format, const Coord2u& dims, unsigned levels) {
    TArray<uint8_t> fileData(GR_IMAGE_WRITE_GROWTH_STEP);
    if (!GrImageSaveByExtension(fileName, levelSlots, palette, format, dims, levels, &fileData))
        return false;
    HFile file = FileOpenPath(fileName, FILE_OPEN_WRITE, nullptr);
    if (!file)
        return false;
    bool written = FileWrite(file, fileData.Ptr(), fileData.Count());
    HandleClose(file);
    return written;
}

int GrImageBloatTexture(size_t bytes, const void* data, TArray<uint8_t>* out, void** state) {
    if (bytes <= 3 || memcmp(data, "MTEX", 4))
        return 0;
    return ImgTextureBloat(data, bytes, out, state);
}

HGrTexture IGrTextureLoadUiContainer(const void* data, uint32_t bytes, uint32_t flags) {
    unsigned type = data ? RiffDataGetType(bytes, data) : RIFF_TYPE_INVALID;
    if (type != 2 && type != 5)
        return nullptr;
    HRiff riff = RiffOpen(RIFF_CREATE_BORROW, bytes, data);
    if (!riff)
        return nullptr;
    HGrTexture texture = nullptr;
    uint32_t length = 0;
    if (const uint8_t* chunk = (const uint8_t*)RiffReadChunk(riff, GR_UI_CHUNK_IMAGE, &length)) {
        uint32_t header[4] = {};
        if (length >= GR_UI_CHUNK_HEADER_BYTES)
            memcpy(header, chunk, sizeof(header));
        if (length >= GR_UI_CHUNK_HEADER_BYTES && header[0] == 1 && header[2] == 1 &&
            header[3] >= GR_UI_CHUNK_HEADER_BYTES && header[3] <= length) {
            void** bits;
            unsigned format, levels;
            Coord2u dims;
            bool loaded = GrImageLoad(chunk + header[3], length - header[3], &bits, nullptr, &format, &dims, &levels);
            // Pictures come from outside: one no texture can hold stands in like one that did not decode.
            if (loaded && IGrTextureFileCheckImage(format, dims) != GR_TEXTURE_FILE_OK) {
                LogWrite(LOG_TYPE_ERROR, "GrTextureLoadUiFile(): a %u x %u picture of format %u cannot be a texture",
                         dims.x, dims.y, format);
                GrImageFree(bits);
                loaded = false;
            }
            if (loaded)
                texture = GrTextureCreate(bits, format, dims, levels, flags | GR_TEXTURE_TRANSFER_OWNERSHIP);
            else
                texture = MdlTexCreateWhiteCompressed(flags | GR_TEXTURE_ENABLE_MODIFICATION);
        }
        RiffReleaseChunk(riff, GR_UI_CHUNK_IMAGE);
    }
    HandleClose(riff);
    return texture;
}

void GrTextureLoadUiFile(const char16_t* name, HGrTexture* first, uint32_t firstFlags, HGrTexture* second,
                         uint32_t secondFlags) {
    ASSERT(name);
    if (first)
        *first = nullptr;
    if (second)
        *second = nullptr;
    if (uint32_t fileId = ExtractArchiveFileId(name, nullptr)) {
        if (!FileArchiveHasFile(nullptr, fileId, 0) && !IMdlDecompUnpackUiImpostor(fileId))
            return;
        const struct {
            HGrTexture* out;
            unsigned stream;
            uint32_t flags;
        } outputs[] = {{first, GR_UI_STREAM_FIRST, firstFlags}, {second, GR_UI_STREAM_SECOND, secondFlags}};
        for (const auto& output : outputs) {
            if (!output.out)
                continue;
            char16_t path[FILE_ID_MAX_PATH] = {};
            MakeArchiveFileStreamPath(path, fileId, output.stream);
            if (FileArchiveHasPath(path))
                *output.out = GrTextureCreateFromFile(path, output.flags);
        }
        return;
    }
    if (!first)
        return;
    HFile file = FileOpenPath(name, FILE_OPEN_READ | FILE_OPEN_READ_ONLY, nullptr);
    if (!file)
        return;
    uint32_t bytes = 0;
    void* data = FileReadAll(file, &bytes);
    if (data) {
        *first = IGrTextureLoadUiContainer(data, bytes, firstFlags);
        FileReleaseData(file, data);
    }
    HandleClose(file);
}
