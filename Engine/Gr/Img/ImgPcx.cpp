#include "Engine/Gr/Img/ImgPcx.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Array.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"

#include <string.h>

constexpr unsigned PCX_HEADER_BYTES = 128;
constexpr unsigned PCX_PALETTE_BYTES = 769;  // the marker and 256 entries of red, green, blue
constexpr uint8_t PCX_MANUFACTURER = 10;
constexpr uint8_t PCX_RUN = 0xC0;
constexpr unsigned PCX_RUN_MAX = 63;
constexpr uint8_t SIGNATURE2 = 12;  // the marker before the palette at the end

constexpr uint32_t DCX_MAGIC = 987654321;
constexpr unsigned DCX_PAGES_MAX = 1024;

enum : unsigned {
    PCX_PALETTE_INFO_COLOR = 1,
    PCX_PALETTE_INFO_GREY = 2,
};

struct PcxInfo {
    uint32_t width;
    uint32_t height;
    uint32_t lineBytes;  // the width, or one more for an odd width padded to an even count
    unsigned planes;
    unsigned format;
    size_t codesEnd;  // where the palette starts, or the end of the data
};

struct PcxFooter {
    uint8_t signature2;
    uint8_t entries[IMG_PALETTE_ENTRIES][3];
};
static_assert(sizeof(PcxFooter) == PCX_PALETTE_BYTES);

static uint32_t Read16(const uint8_t* p) {
    return p[0] | (uint32_t)p[1] << 8;
}

static uint32_t Read32(const uint8_t* p) {
    return Read16(p) | Read16(p + 2) << 16;
}

static void Write16(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

static void Write32(uint8_t* p, uint32_t v) {
    Write16(p, v);
    Write16(p + 2, v >> 16);
}

static Coord2u HalfDims(const Coord2u& dims) {
    return {dims.x > 1 ? dims.x / 2 : 1, dims.y > 1 ? dims.y / 2 : 1};
}

static bool PcxParse(const uint8_t* p, size_t bytes, PcxInfo* info) {
    if (!p || bytes < PCX_HEADER_BYTES)
        return false;
    if (p[0] != PCX_MANUFACTURER || p[1] <= 4 || p[2] != 1 || p[3] != 8 || p[64] != 0)
        return false;
    uint32_t xMin = Read16(p + 4), yMin = Read16(p + 6), xMax = Read16(p + 8), yMax = Read16(p + 10);
    if (xMin > xMax || yMin > yMax)
        return false;
    info->width = xMax - xMin + 1;
    info->height = yMax - yMin + 1;
    info->planes = p[65];
    // Writers of the format pad odd widths to an even line; any other padding is refused.
    info->lineBytes = Read16(p + 66);
    if (info->lineBytes != info->width && !(info->width % 2 && info->lineBytes == info->width + 1))
        return false;
    unsigned paletteInfo = Read16(p + 68);
    if (paletteInfo != PCX_PALETTE_INFO_COLOR && paletteInfo != PCX_PALETTE_INFO_GREY)
        return false;
    info->codesEnd = bytes;
    if (info->planes == 3) {
        info->format = GR_FORMAT_RGB_888;
    } else if (info->planes != 1) {
        return false;
    } else if (paletteInfo == PCX_PALETTE_INFO_GREY) {
        info->format = GR_FORMAT_L_8;
    } else {
        info->format = GR_FORMAT_P_8;
        if (bytes <= PCX_HEADER_BYTES + PCX_PALETTE_BYTES || p[bytes - PCX_PALETTE_BYTES] != SIGNATURE2)
            return false;
        info->codesEnd = bytes - PCX_PALETTE_BYTES;
    }
    // Every plane of a row takes a code byte at least, and a code pair gives 63 bytes at most.
    Coord2u dims = {info->width, info->height};
    uint64_t codes = info->codesEnd - PCX_HEADER_BYTES;
    uint64_t planeRows = (uint64_t)info->planes * info->height;
    return ImgCalcFileImageFits("ImgPcxProbe", dims, planeRows * info->lineBytes, (codes * PCX_RUN_MAX + 1) / 2) &&
           ImgCalcFileImageFits("ImgPcxProbe", dims, planeRows, codes);
}

bool ImgPcxProbe(const void* data, size_t bytes, unsigned* format, Coord2u* dims, unsigned* levels) {
    PcxInfo info;
    if (!PcxParse((const uint8_t*)data, bytes, &info))
        return false;
    *format = info.format;
    *dims = {info.width, info.height};
    *levels = 1;
    return true;
}

bool ImgPcxLoad(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                void* const* levelSlots, const uint32_t* palette) {
    ASSERT(levels == 1);
    const uint8_t* p = (const uint8_t*)data;
    PcxInfo info;
    if (!PcxParse(p, bytes, &info) || info.format != format || info.width != dims.x || info.height != dims.y)
        return false;
    if (format == GR_FORMAT_P_8 && palette) {
        const PcxFooter& footer = *(const PcxFooter*)(p + info.codesEnd);
        ASSERT(footer.signature2 == SIGNATURE2);
        uint32_t* out = (uint32_t*)palette;
        for (unsigned i = 0; i < IMG_PALETTE_ENTRIES; ++i) {
            const uint8_t* e = footer.entries[i];
            out[i] = 0xFF000000u | (uint32_t)e[0] << 16 | (uint32_t)e[1] << 8 | e[2];
        }
    }
    size_t read = PCX_HEADER_BYTES;
    auto next = [&]() -> uint8_t { return read < info.codesEnd ? p[read++] : 0; };
    const unsigned planes = info.planes;
    const uint32_t lineBytes = info.lineBytes;
    const size_t pitch = (size_t)dims.x * planes;
    uint8_t* row = (uint8_t*)levelSlots[0];
    for (uint32_t y = 0; y < dims.y; ++y, row += pitch) {
        // Codes that ran out decode as 0: the rows left are cleared whole.
        if (read >= info.codesEnd) {
            memset(row, 0, (size_t)(dims.y - y) * pitch);
            break;
        }
        for (unsigned plane = 0; plane < planes; ++plane) {
            uint8_t* out = row + (planes - 1 - plane);
            // A run left over at the end of a plane is dropped, not carried into the next; the
            // pad byte of an odd width is decoded with its plane and dropped.
            for (uint32_t x = 0; x < lineBytes;) {
                uint8_t b = next();
                unsigned count = 1;
                if (b >= PCX_RUN) {
                    count = b & PCX_RUN_MAX;
                    b = next();
                }
                for (; count && x < lineBytes; --count, ++x) {
                    if (x < dims.x)
                        out[(size_t)x * planes] = b;
                }
            }
        }
    }
    return true;
}

size_t ImgPcxEncodePlane(uint8_t* out, uint8_t* outEnd, const uint8_t* source, unsigned count, unsigned stride) {
    size_t written = 0;
    size_t room = out < outEnd ? (size_t)(outEnd - out) : 0;
    auto emit = [&](uint8_t byte) {
        if (written < room)
            out[written] = byte;
        ++written;
    };
    for (unsigned x = 0; x < count;) {
        uint8_t value = source[(size_t)x * stride];
        unsigned run = 1;
        while (x + run < count && run < PCX_RUN_MAX && source[(size_t)(x + run) * stride] == value)
            ++run;
        if (run > 1 || value >= PCX_RUN)
            emit((uint8_t)(PCX_RUN + run));
        emit(value);
        x += run;
    }
    return written;
}

bool ImgPcxSave(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                unsigned levels, TArray<uint8_t>* fileData) {
    if (levels != 1)
        return false;
    unsigned planes;
    switch (format) {
        case GR_FORMAT_RGB_888:
            planes = 3;
            break;
        case GR_FORMAT_L_8:
        case GR_FORMAT_P_8:
            planes = 1;
            break;
        default:
            return false;
    }
    // The header holds the sides in 16 bits; a file it cannot describe is not written.
    if (!dims.x || !dims.y || dims.x > 0xFFFF || dims.y > 0xFFFF)
        return false;
    bool eightBit = planes == 1;
    uint64_t total = PCX_HEADER_BYTES + 2 * (uint64_t)dims.x * dims.y * planes + (eightBit ? PCX_PALETTE_BYTES : 0);
    if (total >= MAX_ALLOC)
        return false;
    // The array may come with old bytes: the header is cleared, everything after it written.
    fileData->SetCount((unsigned)total);
    uint8_t* file = fileData->Ptr();
    memset(file, 0, PCX_HEADER_BYTES);
    uint8_t* end = file + total;
    file[0] = PCX_MANUFACTURER;
    file[1] = 5;
    file[2] = 1;
    file[3] = 8;
    Write16(file + 8, dims.x - 1);
    Write16(file + 10, dims.y - 1);
    Write16(file + 12, 72);
    Write16(file + 14, 72);
    file[65] = (uint8_t)planes;
    Write16(file + 66, dims.x);
    Write16(file + 68, format == GR_FORMAT_L_8 ? PCX_PALETTE_INFO_GREY : PCX_PALETTE_INFO_COLOR);

    uint8_t* out = file + PCX_HEADER_BYTES;
    const uint8_t* row = (const uint8_t*)levelSlots[0];
    const size_t pitch = (size_t)dims.x * planes;
    for (uint32_t y = 0; y < dims.y; ++y, row += pitch) {
        for (unsigned plane = 0; plane < planes; ++plane)
            out += ImgPcxEncodePlane(out, end, row + (planes - 1 - plane), dims.x, planes);
    }
    if (eightBit) {
        PcxFooter* footer = (PcxFooter*)out;
        footer->signature2 = SIGNATURE2;
        for (unsigned i = 0; i < IMG_PALETTE_ENTRIES; ++i) {
            uint32_t argb = format == GR_FORMAT_P_8 ? palette[i] : i * 0x010101u;
            footer->entries[i][0] = (uint8_t)(argb >> 16);
            footer->entries[i][1] = (uint8_t)(argb >> 8);
            footer->entries[i][2] = (uint8_t)argb;
        }
        memcpy(file + 16, footer->entries[240], 48);
        out += PCX_PALETTE_BYTES;
    }
    fileData->SetCount((unsigned)(out - file));
    return true;
}

// Offsets and sizes of the pages; false when the table or a page lies outside the data.
static bool DcxParse(const uint8_t* p, size_t bytes, uint32_t* offsets, unsigned* pages) {
    if (!p || bytes <= 11 || Read32(p) != DCX_MAGIC || !Read32(p + 4))
        return false;
    unsigned n = 0;
    for (; n < DCX_PAGES_MAX; ++n) {
        size_t at = 4 + 4 * (size_t)n;
        if (at + 4 > bytes)
            return false;
        uint32_t offset = Read32(p + at);
        if (!offset)
            break;
        if (n && offset <= offsets[n - 1])
            return false;
        offsets[n] = offset;
    }
    for (unsigned i = 0; i < n; ++i) {
        if (offsets[i] < 4 + 4 * (size_t)n || offsets[i] >= bytes)
            return false;
    }
    *pages = n;
    return true;
}

static size_t DcxPageBytes(const uint32_t* offsets, unsigned pages, unsigned page, size_t bytes) {
    return (page + 1 < pages ? offsets[page + 1] : bytes) - offsets[page];
}

bool ImgDcxProbe(const void* data, size_t bytes, unsigned* format, Coord2u* dims, unsigned* levels) {
    const uint8_t* p = (const uint8_t*)data;
    uint32_t offsets[DCX_PAGES_MAX];
    unsigned pages;
    if (!DcxParse(p, bytes, offsets, &pages))
        return false;
    unsigned format0 = GR_FORMATS;
    Coord2u want = {0, 0};
    for (unsigned i = 0; i < pages; ++i) {
        unsigned pageFormat, pageLevels;
        Coord2u pageDims;
        if (!ImgPcxProbe(p + offsets[i], DcxPageBytes(offsets, pages, i, bytes), &pageFormat, &pageDims,
                         &pageLevels) ||
            pageLevels != 1)
            return false;
        if (!i) {
            format0 = pageFormat;
            want = pageDims;
            // Pages past the chain of page 0 would load into levels nobody allocated.
            if (pages > ImgCalcLevelCount(want))
                return false;
        } else if (pageFormat != format0 || pageDims.x != want.x || pageDims.y != want.y) {
            return false;
        }
        want = HalfDims(want);
    }
    ImgPcxProbe(p + offsets[0], DcxPageBytes(offsets, pages, 0, bytes), format, dims, levels);
    *levels = pages;
    return true;
}

bool ImgDcxLoad(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                void* const* levelSlots, const uint32_t* palette) {
    const uint8_t* p = (const uint8_t*)data;
    uint32_t offsets[DCX_PAGES_MAX];
    unsigned pages;
    if (!DcxParse(p, bytes, offsets, &pages) || levels > pages)
        return false;
    Coord2u levelDims = dims;
    for (unsigned i = 0; i < levels; ++i) {
        if (!ImgPcxLoad(p + offsets[i], DcxPageBytes(offsets, pages, i, bytes), format, levelDims, 1,
                        levelSlots + i, i ? nullptr : palette))
            return false;
        levelDims = HalfDims(levelDims);
    }
    return true;
}

bool ImgDcxSave(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                unsigned levels, TArray<uint8_t>* fileData) {
    if (levels < 1 || levels > DCX_PAGES_MAX)
        return false;
    unsigned tableBytes = 4 + 4 * (levels + (levels < DCX_PAGES_MAX ? 1 : 0));
    fileData->SetCount(tableBytes);
    memset(fileData->Ptr(), 0, tableBytes);
    Write32(fileData->Ptr(), DCX_MAGIC);
    TArray<uint8_t> page;
    Coord2u levelDims = dims;
    for (unsigned i = 0; i < levels; ++i) {
        if (!ImgPcxSave(levelSlots + i, palette, format, levelDims, 1, &page))
            return false;
        uint64_t offset = fileData->Count();
        if (offset + page.Count() >= MAX_ALLOC)
            return false;
        fileData->SetCount((unsigned)offset + page.Count());
        memcpy(fileData->Ptr() + offset, page.Ptr(), page.Count());
        Write32(fileData->Ptr() + 4 + 4 * i, (uint32_t)offset);
        levelDims = HalfDims(levelDims);
    }
    return true;
}
