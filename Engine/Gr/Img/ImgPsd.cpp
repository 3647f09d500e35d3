#include "Engine/Gr/Img/ImgPsd.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"

#include <string.h>

constexpr size_t PSD_MIN_FILE_BYTES = 26;
constexpr unsigned PSD_PALETTE_BYTES = 3 * IMG_PALETTE_ENTRIES;
// Header, the three section lengths and the compression.
constexpr size_t PSD_SAVE_HEADER_BYTES = 40;
constexpr unsigned PSD_MAX_PLANES = 4;

enum : unsigned {
    PSD_MODE_GREY = 1,
    PSD_MODE_INDEXED = 2,
    PSD_MODE_RGB = 3,
};

enum : unsigned {
    PSD_RAW = 0,
    PSD_RLE = 1,
};

// The byte of the pixel each plane goes to: red, green, blue, alpha.
static const unsigned s_planeBytes[PSD_MAX_PLANES] = {2, 1, 0, 3};

static uint16_t Load16(const uint8_t* p) {
    return (uint16_t)(p[0] << 8 | p[1]);
}

static uint32_t Load32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

static void Store16(uint8_t* p, unsigned v) {
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
}

static void Store32(uint8_t* p, uint32_t v) {
    Store16(p, v >> 16);
    Store16(p + 2, v);
}

// What the loader needs of a file, found by walking its sections.
struct PsdInfo {
    unsigned format;
    Coord2u dims;
    unsigned channels;
    unsigned compression;
    size_t colorData;  // offset of the colour mode data
    uint32_t colorDataBytes;
    size_t imageData;  // offset of the merged image, after its compression
};

// A packed pair gives 128 bytes of a row at most.
constexpr uint64_t PSD_RLE_MAX_BYTES_PER_BYTE = 64;

static bool PsdParse(const uint8_t* file, size_t bytes, PsdInfo* info) {
    if (!file || bytes < PSD_MIN_FILE_BYTES || memcmp(file, "8BPS", 4) || Load16(file + 4) != 1 ||
        Load16(file + 22) != 8)
        return false;
    info->channels = Load16(file + 12);
    switch (Load16(file + 24)) {
        case PSD_MODE_GREY:
            info->format = GR_FORMAT_L_8;
            break;
        case PSD_MODE_INDEXED:
            if (info->channels != 1)
                return false;
            info->format = GR_FORMAT_P_8;
            break;
        case PSD_MODE_RGB:
            if (info->channels < 3)
                return false;
            info->format = info->channels == 3 ? GR_FORMAT_RGB_888 : GR_FORMAT_ARGB_8888;
            break;
        default:
            return false;
    }
    info->dims = {Load32(file + 18), Load32(file + 14)};
    // No image can be made of dims of 0.
    if (!info->dims.x || !info->dims.y)
        return false;

    // The colour mode data, the image resources and the layers are skipped by their lengths.
    size_t at = PSD_MIN_FILE_BYTES;
    for (unsigned section = 0; section < 3; ++section) {
        if (bytes - at < 4)
            return false;
        uint32_t length = Load32(file + at);
        at += 4;
        if (length > bytes - at)
            return false;
        if (!section) {
            info->colorData = at;
            info->colorDataBytes = length;
        }
        at += length;
    }
    if (bytes - at < 2)
        return false;
    info->compression = Load16(file + at);
    at += 2;
    info->imageData = at;

    // Only the planes read count: raw ones must all be there; packed ones follow their
    // row-count table of every channel.
    uint64_t planes = info->channels < PSD_MAX_PLANES ? info->channels : PSD_MAX_PLANES;
    uint64_t needed = (uint64_t)info->dims.x * info->dims.y * planes;
    uint64_t held = bytes - at;
    if (info->compression == PSD_RLE) {
        uint64_t table = (uint64_t)info->channels * info->dims.y * 2;
        held = table > held ? 0 : (held - table) * PSD_RLE_MAX_BYTES_PER_BYTE;
    } else if (info->compression != PSD_RAW) {
        return false;
    }
    return ImgCalcFileImageFits("ImgPsdProbe", info->dims, needed, held);
}

bool ImgPsdProbe(const void* data, size_t bytes, unsigned* format, Coord2u* dims, unsigned* levels) {
    PsdInfo info;
    if (!PsdParse((const uint8_t*)data, bytes, &info))
        return false;
    *format = info.format;
    *dims = info.dims;
    *levels = 1;
    return true;
}

bool ImgPsdLoad(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                void* const* levelSlots, const uint32_t* palette) {
    ASSERT(levels == 1);
    const uint8_t* file = (const uint8_t*)data;
    PsdInfo info;
    if (!PsdParse(file, bytes, &info) || info.format != format || info.dims.x != dims.x || info.dims.y != dims.y)
        return false;
    unsigned channels = info.channels;
    if (format == GR_FORMAT_L_8 && channels != 1)
        return false;
    if (format == GR_FORMAT_P_8) {
        if (info.colorDataBytes != PSD_PALETTE_BYTES)
            return false;
        if (palette) {
            uint32_t* entries = (uint32_t*)palette;
            const uint8_t* p = file + info.colorData;
            for (unsigned i = 0; i < IMG_PALETTE_ENTRIES; ++i)
                entries[i] = 0xFF000000 | (uint32_t)p[i] << 16 | p[256 + i] << 8 | p[512 + i];
        }
    }
    unsigned compression = info.compression;
    size_t at = info.imageData;

    unsigned planes = channels < PSD_MAX_PLANES ? channels : PSD_MAX_PLANES;
    unsigned stride = ImgFmtGetBitCount(format) / 8;
    uint8_t* pixels = (uint8_t*)levelSlots[0];
    uint64_t planeBytes = (uint64_t)dims.x * dims.y;
    if (compression == PSD_RAW) {
        if (planeBytes * planes > bytes - at)
            return false;
        for (unsigned k = 0; k < planes; ++k) {
            const uint8_t* plane = file + at + k * planeBytes;
            uint8_t* dest = pixels + (planes == 1 ? 0 : s_planeBytes[k]);
            for (uint64_t i = 0; i < planeBytes; ++i)
                dest[i * stride] = plane[i];
        }
        return true;
    }
    if (compression != PSD_RLE)
        return false;

    // Row byte counts of every channel, then the packed rows.
    uint64_t rows = (uint64_t)channels * dims.y;
    if (rows * 2 > bytes - at)
        return false;
    const uint8_t* counts = file + at;
    at += rows * 2;
    for (unsigned k = 0; k < planes; ++k) {
        uint8_t* dest = pixels + (planes == 1 ? 0 : s_planeBytes[k]);
        for (uint32_t y = 0; y < dims.y; ++y) {
            size_t rowBytes = Load16(counts + 2 * ((uint64_t)k * dims.y + y));
            if (rowBytes > bytes - at)
                return false;
            const uint8_t* packed = file + at;
            const uint8_t* end = packed + rowBytes;
            at += rowBytes;
            uint8_t* out = dest + (uint64_t)y * dims.x * stride;
            uint32_t x = 0;
            // Every packet is clipped to the row and to the row's bytes.
            while (packed < end) {
                unsigned h = *packed++;
                if (h < 128) {
                    unsigned n = h + 1;
                    if ((size_t)(end - packed) < n || dims.x - x < n)
                        return false;
                    for (unsigned i = 0; i < n; ++i)
                        out[(size_t)(x + i) * stride] = packed[i];
                    packed += n;
                    x += n;
                } else if (h > 128) {
                    unsigned n = 257 - h;
                    if (packed == end || dims.x - x < n)
                        return false;
                    for (unsigned i = 0; i < n; ++i)
                        out[(size_t)(x + i) * stride] = *packed;
                    ++packed;
                    x += n;
                }
            }
            if (x != dims.x)
                return false;
        }
    }
    return true;
}

bool ImgPsdSave(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                unsigned levels, TArray<uint8_t>* fileData) {
    if ((format != GR_FORMAT_ARGB_8888 && format != GR_FORMAT_RGB_888 && format != GR_FORMAT_L_8 &&
         format != GR_FORMAT_P_8) ||
        levels != 1 || (format == GR_FORMAT_P_8 && !palette))
        return false;
    unsigned channels = ImgFmtGetBitCount(format) / 8;
    uint64_t planeBytes = (uint64_t)dims.x * dims.y;
    size_t header = PSD_SAVE_HEADER_BYTES + (format == GR_FORMAT_P_8 ? PSD_PALETTE_BYTES : 0);
    uint64_t total = header + planeBytes * channels;
    if (total >= MAX_ALLOC)
        return false;
    fileData->SetCount((unsigned)total);
    uint8_t* file = fileData->Ptr();
    MemZero(file, header);
    memcpy(file, "8BPS", 4);
    Store16(file + 4, 1);
    Store16(file + 12, channels);
    Store32(file + 14, dims.y);
    Store32(file + 18, dims.x);
    Store16(file + 22, 8);
    Store16(file + 24, format == GR_FORMAT_P_8 ? PSD_MODE_INDEXED : format == GR_FORMAT_L_8 ? PSD_MODE_GREY : PSD_MODE_RGB);
    size_t at = 26;
    if (format == GR_FORMAT_P_8) {
        Store32(file + at, PSD_PALETTE_BYTES);
        at += 4;
        for (unsigned i = 0; i < IMG_PALETTE_ENTRIES; ++i) {
            file[at + i] = (uint8_t)(palette[i] >> 16);
            file[at + 256 + i] = (uint8_t)(palette[i] >> 8);
            file[at + 512 + i] = (uint8_t)palette[i];
        }
        at += PSD_PALETTE_BYTES;
    } else {
        at += 4;
    }
    // Resources and layers of length 0, raw compression: all zero already.
    at += 4 + 4 + 2;
    const uint8_t* pixels = (const uint8_t*)levelSlots[0];
    for (unsigned k = 0; k < channels; ++k) {
        const uint8_t* source = pixels + (channels == 1 ? 0 : s_planeBytes[k]);
        uint8_t* plane = file + at + k * planeBytes;
        for (uint64_t i = 0; i < planeBytes; ++i)
            plane[i] = source[i * channels];
    }
    return true;
}

bool ImgRawSave(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                unsigned levels, TArray<uint8_t>* fileData) {
    (void)palette;
    if (format >= GR_FORMATS || (ImgFmtClassify(format) & IMG_FMT_PALETTED) || levels != 1)
        return false;
    uint64_t size = (uint64_t)dims.x * dims.y * ImgFmtGetBitCount(format) / 8;
    if (size >= MAX_ALLOC)
        return false;
    fileData->SetCount((unsigned)size);
    if (size)
        MemCopy(fileData->Ptr(), levelSlots[0], (size_t)size);
    return true;
}
