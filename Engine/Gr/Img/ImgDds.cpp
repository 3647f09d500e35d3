#include "Engine/Gr/Img/ImgDds.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"

#include <string.h>

constexpr size_t DDS_MIN_FILE_BYTES = 128;
constexpr uint32_t DDS_HEADER_BYTES = 124;
// An older writer's header, one field short; its pixels start at 124.
constexpr uint32_t DDS_SHORT_HEADER_BYTES = 120;
constexpr uint32_t DDS_PIXEL_FORMAT_BYTES = 32;

enum : uint32_t {
    DDS_OFS_HEADER_SIZE = 4,
    DDS_OFS_FLAGS = 8,
    DDS_OFS_HEIGHT = 12,
    DDS_OFS_WIDTH = 16,
    DDS_OFS_PITCH = 20,
    DDS_OFS_MIP_COUNT = 28,
    DDS_OFS_PF_SIZE = 76,
    DDS_OFS_PF_FLAGS = 80,
    DDS_OFS_FOURCC = 84,
    DDS_OFS_BIT_COUNT = 88,
    DDS_OFS_RED_MASK = 92,
    DDS_OFS_GREEN_MASK = 96,
    DDS_OFS_BLUE_MASK = 100,
    DDS_OFS_ALPHA_MASK = 104,
    DDS_OFS_CAPS = 108,
    DDS_OFS_CAPS2 = 112,
};

enum : uint32_t {
    DDS_FLAG_CAPS = 0x1,
    DDS_FLAG_REQUIRED = 0x1006,  // height, width, pixel format
    DDS_FLAG_PITCH = 0x8,
    DDS_FLAG_MIP_COUNT = 0x20000,
    DDS_FLAG_LINEAR_SIZE = 0x80000,

    DDS_PF_ALPHA_PIXELS = 0x1,
    DDS_PF_ALPHA = 0x2,
    DDS_PF_FOURCC = 0x4,
    DDS_PF_RGB = 0x40,
    DDS_PF_LUMINANCE = 0x20000,
    DDS_PF_SIGNED = 0x80000,

    DDS_CAPS_TEXTURE = 0x1000,
    DDS_CAPS_MIPMAP = 0x400008,
    DDS_CAPS2_CUBE = 0x200,
    DDS_CAPS2_ALL_FACES = 0xFC00,
    DDS_CAPS2_VOLUME = 0x200000,
};

// GR_FORMAT_DXT1 onwards.
static const char s_fourCCs[][4] = {
    {'D', 'X', 'T', '1'}, {'D', 'X', 'T', '2'}, {'D', 'X', 'T', '3'}, {'D', 'X', 'T', '4'},
    {'D', 'X', 'T', '5'}, {'D', 'X', 'T', 'A'}, {'D', 'X', 'T', 'L'}, {'D', 'X', 'T', 'N'},
};
constexpr unsigned DDS_FOURCCS = sizeof(s_fourCCs) / sizeof(s_fourCCs[0]);

static uint64_t DdsChainBytes(unsigned format, const Coord2u& dims, unsigned levels) {
    uint64_t total = 0;
    for (unsigned l = 0; l < levels; ++l)
        total += ImgCalcFormatLevelSize(format, dims, l);
    return total;
}

// The masks alone do not name a format: XRGB 8888 and RGB 888 share theirs, and the lowest
// match would read a 24-bit file as 32-bit pixels. The bit count decides.
static unsigned DdsFindFormat(const ImgFmtMasks& masks, unsigned luminance, uint32_t bitCount) {
    uint32_t wanted = luminance ? IMG_FMT_PACKED_LUMINANCE : IMG_FMT_PACKED_COLOR;
    for (unsigned format = 0; format < GR_FORMATS; ++format) {
        if (!(ImgFmtClassify(format) & wanted) || ImgFmtGetBitCount(format) != bitCount)
            continue;
        ImgFmtMasks own;
        ImgFmtGetMasks(&own, format);
        if (own.blue == masks.blue && own.green == masks.green && own.red == masks.red && own.alpha == masks.alpha)
            return format;
    }
    return GR_FORMATS;
}

static unsigned DdsReadFormat(const uint8_t* file) {
    uint32_t flags = MemLoad32(file + DDS_OFS_PF_FLAGS);
    uint32_t fourCC = MemLoad32(file + DDS_OFS_FOURCC);
    uint32_t bitCount = MemLoad32(file + DDS_OFS_BIT_COUNT);
    uint32_t red = MemLoad32(file + DDS_OFS_RED_MASK);
    uint32_t green = MemLoad32(file + DDS_OFS_GREEN_MASK);
    uint32_t blue = MemLoad32(file + DDS_OFS_BLUE_MASK);
    uint32_t alpha = (flags & DDS_PF_ALPHA_PIXELS) ? MemLoad32(file + DDS_OFS_ALPHA_MASK) : 0;
    if (!(flags & DDS_PF_FOURCC) != !fourCC)
        return GR_FORMATS;
    if (flags & DDS_PF_FOURCC) {
        for (unsigned i = 0; i < DDS_FOURCCS; ++i) {
            if (!memcmp(file + DDS_OFS_FOURCC, s_fourCCs[i], 4))
                return GR_FORMAT_DXT1 + i;
        }
        return GR_FORMATS;
    }
    if (flags & DDS_PF_SIGNED)
        return bitCount == 16 && red == 0xFF && green == 0xFF00 ? GR_FORMAT_VU_88 : GR_FORMATS;
    if (flags & DDS_PF_ALPHA)
        return DdsFindFormat({0, 0, 0, MemLoad32(file + DDS_OFS_ALPHA_MASK)}, 0, bitCount);
    if (flags & DDS_PF_LUMINANCE)
        return DdsFindFormat({0, 0, red, alpha}, 1, bitCount);
    return DdsFindFormat({blue, green, red, alpha}, 0, bitCount);
}

// The header's description and where the pixels start.
struct DdsInfo {
    unsigned format;
    Coord2u dims;
    unsigned declared;
    unsigned kind;
    size_t pixelOffset;
};

static bool DdsReadHeader(const uint8_t* file, size_t bytes, DdsInfo* info) {
    if (bytes < DDS_MIN_FILE_BYTES || memcmp(file, "DDS ", 4))
        return false;
    uint32_t headerSize = MemLoad32(file + DDS_OFS_HEADER_SIZE);
    if (headerSize < DDS_HEADER_BYTES && headerSize != DDS_SHORT_HEADER_BYTES)
        return false;
    // Compared in 64 bits: a header size near 4 GB would otherwise wrap past the data.
    if (4 + (uint64_t)headerSize > bytes)
        return false;
    uint32_t flags = MemLoad32(file + DDS_OFS_FLAGS);
    uint32_t mipCount = MemLoad32(file + DDS_OFS_MIP_COUNT);
    if ((flags & DDS_FLAG_REQUIRED) != DDS_FLAG_REQUIRED || ((flags & DDS_FLAG_MIP_COUNT) && !mipCount))
        return false;
    if (MemLoad32(file + DDS_OFS_PF_SIZE) != DDS_PIXEL_FORMAT_BYTES)
        return false;
    uint32_t caps2 = MemLoad32(file + DDS_OFS_CAPS2);
    if ((caps2 & DDS_CAPS2_CUBE) && (caps2 & DDS_CAPS2_ALL_FACES) != DDS_CAPS2_ALL_FACES)
        return false;
    info->kind = (caps2 & DDS_CAPS2_CUBE) ? IMG_DDS_CUBE : (caps2 & DDS_CAPS2_VOLUME) ? IMG_DDS_VOLUME : IMG_DDS_PLAIN;
    info->format = DdsReadFormat(file);
    if (info->format == GR_FORMATS)
        return false;
    info->dims = {MemLoad32(file + DDS_OFS_WIDTH), MemLoad32(file + DDS_OFS_HEIGHT)};
    // No image can be made of dims of 0.
    if (!info->dims.x || !info->dims.y)
        return false;
    info->declared = (flags & DDS_FLAG_MIP_COUNT) ? mipCount : 1;
    info->pixelOffset = 4 + (size_t)headerSize;
    return true;
}

bool ImgDdsProbe(const void* data, size_t bytes, unsigned* format, Coord2u* dims, unsigned* levels, unsigned* kind) {
    DdsInfo info;
    if (!data || !DdsReadHeader((const uint8_t*)data, bytes, &info))
        return false;
    uint64_t available = bytes - info.pixelOffset;
    // A cube map's levels must fit six times over: the cube load reads every face.
    uint64_t faces = info.kind == IMG_DDS_CUBE ? IMG_MEM_FACES : 1;
    // Pixels are stored as they are used, so level 0 of every face must be there in full;
    // the product is formed only below what the data holds, where it cannot wrap.
    uint64_t first = ImgCalcFormatLevelSize(info.format, info.dims, 0);
    if (!ImgCalcFileImageFits("ImgDdsProbe", info.dims, first > available ? first : first * faces, available))
        return false;
    unsigned full = ImgCalcLevelCount(info.dims);
    unsigned n = info.declared < full ? info.declared : full;
    // Sizes are checked one by one against what is there, so the sum cannot wrap.
    while (n) {
        uint64_t chain = 0;
        bool over = false;
        for (unsigned l = 0; l < n && !over; ++l) {
            uint64_t size = ImgCalcFormatLevelSize(info.format, info.dims, l);
            if (size > available || chain + size > available)
                over = true;
            chain += size;
        }
        if (!over && chain <= available / faces)
            break;
        --n;
    }
    if (!n)
        return false;
    *format = info.format;
    *dims = info.dims;
    *levels = n;
    *kind = info.kind;
    return true;
}

static bool DdsCopyLevels(const uint8_t* source, unsigned format, const Coord2u& dims, unsigned levels,
                          void* const* levelSlots) {
    for (unsigned l = 0; l < levels; ++l) {
        size_t size = (size_t)ImgCalcFormatLevelSize(format, dims, l);
        MemCopy(levelSlots[l], source, size);
        source += size;
    }
    return true;
}

static bool DdsCheckLoad(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                         unsigned faces, DdsInfo* info) {
    if (!data || !DdsReadHeader((const uint8_t*)data, bytes, info) || info->format != format ||
        info->dims.x != dims.x || info->dims.y != dims.y || !levels || levels > ImgCalcLevelCount(dims))
        return false;
    uint64_t available = bytes - info->pixelOffset;
    uint64_t chain = DdsChainBytes(format, dims, levels);
    return chain <= available / faces;
}

bool ImgDdsLoad(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                void* const* levelSlots, const uint32_t* palette) {
    ASSERT(!palette);
    DdsInfo info;
    if (!DdsCheckLoad(data, bytes, format, dims, levels, 1, &info))
        return false;
    return DdsCopyLevels((const uint8_t*)data + info.pixelOffset, format, dims, levels, levelSlots);
}

bool ImgDdsLoadCube(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                    void* const* const* faceSlots) {
    DdsInfo info;
    if (!DdsCheckLoad(data, bytes, format, dims, levels, IMG_MEM_FACES, &info) || info.kind != IMG_DDS_CUBE)
        return false;
    // Each face holds every level the header declares; when six of those chains are not
    // there, the faces are taken to hold the levels loaded.
    unsigned full = ImgCalcLevelCount(dims);
    unsigned stored = info.declared < full ? info.declared : full;
    uint64_t faceBytes = DdsChainBytes(format, dims, stored);
    if (faceBytes > (bytes - info.pixelOffset) / IMG_MEM_FACES)
        faceBytes = DdsChainBytes(format, dims, levels);
    const uint8_t* source = (const uint8_t*)data + info.pixelOffset;
    for (unsigned f = 0; f < IMG_MEM_FACES; ++f)
        DdsCopyLevels(source + f * (size_t)faceBytes, format, dims, levels, faceSlots[f]);
    return true;
}

bool ImgDdsSave(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                unsigned levels, TArray<uint8_t>* fileData) {
    (void)palette;
    if (format >= GR_FORMATS || !levels || !dims.x || !dims.y)
        return false;
    uint32_t cls = ImgFmtClassify(format);
    if (cls & IMG_FMT_PALETTED)
        return false;
    uint64_t total = DDS_MIN_FILE_BYTES + DdsChainBytes(format, dims, levels);
    if (total >= MAX_ALLOC)
        return false;
    fileData->SetCount((unsigned)total);
    uint8_t* file = fileData->Ptr();
    MemZero(file, DDS_MIN_FILE_BYTES);
    memcpy(file, "DDS ", 4);

    bool compressed = cls & IMG_FMT_COMPRESSED;
    unsigned bits = ImgFmtGetBitCount(format);
    uint32_t flags = DDS_FLAG_REQUIRED | DDS_FLAG_CAPS | (compressed ? DDS_FLAG_LINEAR_SIZE : DDS_FLAG_PITCH);
    uint32_t caps = DDS_CAPS_TEXTURE;
    if (levels > 1) {
        flags |= DDS_FLAG_MIP_COUNT;
        caps |= DDS_CAPS_MIPMAP;
        MemStore32(file + DDS_OFS_MIP_COUNT, levels);
    }
    MemStore32(file + DDS_OFS_HEADER_SIZE, DDS_HEADER_BYTES);
    MemStore32(file + DDS_OFS_FLAGS, flags);
    MemStore32(file + DDS_OFS_HEIGHT, dims.y);
    MemStore32(file + DDS_OFS_WIDTH, dims.x);
    uint64_t pitch = compressed ? ImgCalcFormatLevelSize(format, dims, 0) : (uint64_t)dims.x * bits / 8;
    MemStore32(file + DDS_OFS_PITCH, (uint32_t)pitch);
    MemStore32(file + DDS_OFS_PF_SIZE, DDS_PIXEL_FORMAT_BYTES);

    uint32_t pfFlags;
    if (compressed) {
        pfFlags = DDS_PF_FOURCC;
        memcpy(file + DDS_OFS_FOURCC, s_fourCCs[format - GR_FORMAT_DXT1], 4);
    } else if (cls & IMG_FMT_SIGNED) {
        pfFlags = DDS_PF_SIGNED;
    } else if ((cls & IMG_FMT_ALPHA) && !(cls & (IMG_FMT_COLOR | IMG_FMT_LUMINANCE))) {
        pfFlags = DDS_PF_ALPHA;
    } else {
        pfFlags = 0;
        if (cls & IMG_FMT_COLOR)
            pfFlags |= DDS_PF_RGB;
        if (cls & IMG_FMT_LUMINANCE)
            pfFlags |= DDS_PF_LUMINANCE;
        if (cls & IMG_FMT_ALPHA)
            pfFlags |= DDS_PF_ALPHA_PIXELS;
    }
    MemStore32(file + DDS_OFS_PF_FLAGS, pfFlags);
    MemStore32(file + DDS_OFS_BIT_COUNT, bits);
    ImgFmtMasks masks;
    ImgFmtGetMasks(&masks, format);
    MemStore32(file + DDS_OFS_RED_MASK, masks.red);
    MemStore32(file + DDS_OFS_GREEN_MASK, masks.green);
    MemStore32(file + DDS_OFS_BLUE_MASK, masks.blue);
    MemStore32(file + DDS_OFS_ALPHA_MASK, masks.alpha);
    MemStore32(file + DDS_OFS_CAPS, caps);

    uint8_t* dest = file + DDS_MIN_FILE_BYTES;
    for (unsigned l = 0; l < levels; ++l) {
        size_t size = (size_t)ImgCalcFormatLevelSize(format, dims, l);
        MemCopy(dest, levelSlots[l], size);
        dest += size;
    }
    return true;
}
