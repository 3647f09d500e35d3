#include "Engine/Gr/Img/ImgBmp.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Array.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"

#include <string.h>

constexpr unsigned BMP_FILE_HEADER_BYTES = 14;
constexpr unsigned BMP_INFO_HEADER_BYTES = 40;
constexpr unsigned BMP_MASK_BYTES = 12;
constexpr unsigned BMP_RLE_OFFSET = BMP_FILE_HEADER_BYTES + BMP_INFO_HEADER_BYTES + IMG_PALETTE_BYTES;
// An RLE8 code of two bytes gives 255 pixels at most: 128 pixels a byte bounds what codes can
// fill. Pixels left to the escapes (end of line, end of image, moves) do not count.
constexpr uint64_t BMP_RLE8_MAX_PIXELS_PER_BYTE = 128;

enum : uint32_t {
    BMP_COMPRESSION_NONE = 0,
    BMP_COMPRESSION_RLE8 = 1,
    BMP_COMPRESSION_BIT_FIELDS = 3,
};

struct BmpInfo {
    uint32_t headerSize;
    uint32_t pixelOffset;
    uint32_t compression;  // 0 for headers too short to have one
    uint32_t bits;
    uint32_t colorsUsed;
    uint32_t width;
    uint32_t height;
    uint32_t maskBytes;  // the masks between a 40-byte header and the palette
    uint64_t rowBytes;
    unsigned format;
};

static uint32_t Read16(const uint8_t* p) {
    return p[0] | (uint32_t)p[1] << 8;
}

static uint32_t Read32(const uint8_t* p) {
    return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void Write16(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

static void Write32(uint8_t* p, uint32_t v) {
    Write16(p, v);
    Write16(p + 2, v >> 16);
}

static uint64_t RowBytes(uint64_t bits, uint64_t width) {
    return (bits * width / 8 + 3) & ~(uint64_t)3;
}

static bool BmpParse(const uint8_t* p, size_t bytes, BmpInfo* info) {
    if (bytes < 30)
        return false;
    uint64_t h = Read32(p + 14);
    // The whole info header must be there: the fields below are read from it.
    if (h < 16 || h > bytes || BMP_FILE_HEADER_BYTES + h > bytes)
        return false;
    if (p[0] != 'B' || p[1] != 'M' || Read32(p + 2) != bytes || Read32(p + 6))
        return false;
    uint64_t pixelOffset = Read32(p + 10);
    if (pixelOffset < h + BMP_FILE_HEADER_BYTES || Read16(p + 26) != 1)
        return false;
    uint32_t bits = Read16(p + 28);
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    auto field = [&](unsigned offset) -> uint32_t {
        return offset + 4 <= BMP_FILE_HEADER_BYTES + h ? Read32(p + offset) : 0;
    };
    info->headerSize = (uint32_t)h;
    info->pixelOffset = (uint32_t)pixelOffset;
    info->bits = bits;
    info->width = Read32(p + 18);
    info->height = Read32(p + 22);
    info->colorsUsed = field(46);
    info->compression = h >= BMP_INFO_HEADER_BYTES ? field(30) : BMP_COMPRESSION_NONE;
    uint32_t imageSize = field(34);
    // Nothing can be made of an empty image; a negative height is a top-down file.
    if (!info->width || !info->height || info->height >= 0x80000000u)
        return false;

    uint32_t comp = info->compression;
    if (comp != BMP_COMPRESSION_NONE && !(comp == BMP_COMPRESSION_RLE8 && bits == 8) &&
        comp != BMP_COMPRESSION_BIT_FIELDS)
        return false;
    unsigned format = GR_FORMATS;
    if (comp == BMP_COMPRESSION_BIT_FIELDS && bytes >= 66) {
        ImgFmtMasks masks = {Read32(p + 62), Read32(p + 58), Read32(p + 54), h >= 56 ? Read32(p + 66) : 0};
        if (bits == 8 && info->colorsUsed && !masks.blue && !masks.green && !masks.red && !masks.alpha) {
            format = GR_FORMAT_P_8;
        } else {
            format = ImgFmtFindByMasks(masks, 0);
            if (format == GR_FORMATS || ImgFmtGetBitCount(format) > bits)
                return false;
        }
    } else {
        format = bits == 8 ? GR_FORMAT_P_8 : bits == 16 ? GR_FORMAT_RGB_555 : GR_FORMAT_RGB_888;
    }

    info->maskBytes = h == BMP_INFO_HEADER_BYTES && comp == BMP_COMPRESSION_BIT_FIELDS ? BMP_MASK_BYTES : 0;
    if (ImgFmtClassify(format) & IMG_FMT_PALETTED) {
        uint64_t paletteStart = BMP_FILE_HEADER_BYTES + h + info->maskBytes;
        if (h < BMP_INFO_HEADER_BYTES || pixelOffset < paletteStart ||
            pixelOffset - paletteStart < 4 * (uint64_t)info->colorsUsed)
            return false;
    }
    if (pixelOffset + imageSize > bytes)
        return false;
    info->rowBytes = RowBytes(bits, info->width);
    info->format = format;
    Coord2u dims = {info->width, info->height};
    uint64_t held = bytes - pixelOffset;
    if (comp == BMP_COMPRESSION_RLE8)
        return ImgCalcFileImageFits("ImgBmpProbe", dims, (uint64_t)dims.x * dims.y,
                                    held * BMP_RLE8_MAX_PIXELS_PER_BYTE);
    uint64_t pixelBytes = info->height * info->rowBytes;
    if (imageSize && pixelBytes > imageSize)
        return false;
    // An image size of 0 promises nothing: the rows must still be in the file.
    return ImgCalcFileImageFits("ImgBmpProbe", dims, pixelBytes, held);
}

bool ImgBmpProbe(const void* data, size_t bytes, unsigned* format, Coord2u* dims, unsigned* levels) {
    BmpInfo info;
    if (!data || !BmpParse((const uint8_t*)data, bytes, &info))
        return false;
    *format = info.format;
    *dims = {info.width, info.height};
    *levels = 1;
    return true;
}

bool ImgBmpLoad(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                void* const* levelSlots, const uint32_t* palette) {
    ASSERT(levels == 1);
    const uint8_t* p = (const uint8_t*)data;
    BmpInfo info;
    if (!BmpParse(p, bytes, &info) || info.format != format || info.width != dims.x || info.height != dims.y)
        return false;
    if (palette) {
        uint32_t* out = (uint32_t*)palette;
        uint64_t paletteStart = BMP_FILE_HEADER_BYTES + info.headerSize + info.maskBytes;
        uint64_t entries = info.pixelOffset > paletteStart ? (info.pixelOffset - paletteStart) / 4 : 0;
        if (entries > IMG_PALETTE_ENTRIES)
            entries = IMG_PALETTE_ENTRIES;
        const uint8_t* entry = p + paletteStart;
        for (unsigned i = 0; i < IMG_PALETTE_ENTRIES; ++i, entry += 4)
            out[i] = i < entries ? 0xFF000000u | (uint32_t)entry[2] << 16 | (uint32_t)entry[1] << 8 | entry[0]
                                 : 0xFF000000u;
    }
    unsigned sourceBpp = info.bits / 8;
    unsigned destBpp = ImgFmtGetBitCount(format) / 8;
    uint8_t* dest = (uint8_t*)levelSlots[0];
    if (info.compression == BMP_COMPRESSION_RLE8) {
        ASSERT(sourceBpp == 1);
        ASSERT(destBpp == 1);
        ImgBmpDecodeRle8(dest, dims, p + info.pixelOffset, bytes - info.pixelOffset);
        return true;
    }
    size_t destPitch = (size_t)dims.x * destBpp;
    const uint8_t* row = p + info.pixelOffset;
    for (uint32_t y = dims.y; y-- > 0; row += info.rowBytes) {
        uint8_t* out = dest + y * destPitch;
        if (sourceBpp == destBpp) {
            memcpy(out, row, destPitch);
        } else {
            const uint8_t* in = row;
            for (uint32_t x = 0; x < dims.x; ++x, in += sourceBpp, out += destBpp)
                memcpy(out, in, destBpp);
        }
    }
    return true;
}

void ImgBmpDecodeRle8(uint8_t* dest, const Coord2u& dims, const uint8_t* codes, size_t bytes) {
    const uint64_t w = dims.x;
    const uint64_t total = w * dims.y;
    size_t read = 0;
    auto next = [&]() -> uint8_t { return read < bytes ? codes[read++] : 0; };
    // Pixels count in file order, bottom row first; the image's rows go top-down.
    auto at = [&](uint64_t pos) { return dest + (dims.y - 1 - pos / w) * w + pos % w; };
    auto fill = [&](uint64_t from, uint64_t to, uint8_t value) {
        while (from < to) {
            uint64_t rowEnd = (from / w + 1) * w;
            uint64_t end = rowEnd < to ? rowEnd : to;
            memset(at(from), value, (size_t)(end - from));
            from = end;
        }
    };
    uint64_t pos = 0;
    uint64_t rowEnd = w;  // end of the open row; pixels past it are dropped
    auto put = [&](uint8_t value) {
        if (pos < rowEnd)
            *at(pos++) = value;
    };
    while (pos < total) {
        uint8_t n = next();
        uint8_t v = next();
        if (n) {
            for (unsigned i = 0; i < n; ++i)
                put(v);
        } else if (v == 0) {
            fill(pos, rowEnd, 255);
            pos = rowEnd;
            rowEnd += w;
        } else if (v == 1) {
            fill(pos, total, 255);
            return;
        } else if (v == 2) {
            uint64_t dx = next();
            uint64_t dy = next();
            uint64_t count = dy * w + dx;
            // The move stays inside the image.
            if (count > total - pos)
                count = total - pos;
            if (count) {
                fill(pos, pos + count, 0);
                pos += count;
                rowEnd = (pos / w + 1) * w;
            }
        } else {
            for (unsigned i = 0; i < v; ++i)
                put(next());
            if (v & 1)
                next();
        }
    }
}

size_t ImgBmpEncodeRle8(uint8_t* out, uint8_t* outEnd, const uint8_t* image, const Coord2u& dims) {
    size_t written = 0;
    size_t room = out < outEnd ? (size_t)(outEnd - out) : 0;
    auto emit = [&](uint8_t byte) {
        if (written < room)
            out[written] = byte;
        ++written;
    };
    const uint32_t w = dims.x;
    for (uint32_t y = dims.y; y-- > 0;) {
        const uint8_t* line = image + (size_t)y * w;
        uint32_t literalStart = 0, literalCount = 0;
        auto flush = [&]() {
            if (literalCount <= 2) {
                for (uint32_t i = 0; i < literalCount; ++i) {
                    emit(1);
                    emit(line[literalStart + i]);
                }
            } else {
                emit(0);
                emit((uint8_t)literalCount);
                for (uint32_t i = 0; i < literalCount; ++i)
                    emit(line[literalStart + i]);
                if (literalCount & 1)
                    emit(0);
            }
            literalCount = 0;
        };
        for (uint32_t x = 0; x < w;) {
            uint32_t run = 1;
            while (x + run < w && run < 255 && line[x + run] == line[x])
                ++run;
            if (run >= 4) {
                flush();
                emit((uint8_t)run);
                emit(line[x]);
                x += run;
            } else {
                if (!literalCount)
                    literalStart = x;
                ++x;
                if (++literalCount == 254)
                    flush();
            }
        }
        flush();
        emit(0);
        emit(y ? 0 : 1);
    }
    return written;
}

bool ImgBmpEncode(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                  unsigned levels, bool rle, TArray<uint8_t>* fileData) {
    if (levels != 1)
        return false;
    bool bitFields = false;
    switch (format) {
        case GR_FORMAT_XRGB_8888:
        case GR_FORMAT_RGB_565:
        case GR_FORMAT_BGR_888:
            bitFields = true;
            break;
        case GR_FORMAT_RGB_888:
        case GR_FORMAT_RGB_555:
        case GR_FORMAT_P_8:
            break;
        default:
            return false;
    }
    bool paletted = format == GR_FORMAT_P_8;
    rle = rle && paletted;
    unsigned bits = ImgFmtGetBitCount(format);
    unsigned headerBytes = BMP_FILE_HEADER_BYTES + BMP_INFO_HEADER_BYTES + (bitFields ? BMP_MASK_BYTES : 0) +
                           (paletted ? IMG_PALETTE_BYTES : 0);
    uint32_t pixelOffset = (headerBytes + 3) & ~3u;
    uint64_t rowBytes = RowBytes(bits, dims.x);
    uint64_t total = pixelOffset + rowBytes * dims.y;
    if (total >= MAX_ALLOC)
        return false;
    fileData->SetCountZero((unsigned)total);
    uint8_t* file = fileData->Ptr();
    file[0] = 'B';
    file[1] = 'M';
    Write32(file + 14, BMP_INFO_HEADER_BYTES);
    Write32(file + 18, dims.x);
    Write32(file + 22, dims.y);
    Write16(file + 26, 1);
    Write16(file + 28, bits);
    if (paletted) {
        Write32(file + 46, IMG_PALETTE_ENTRIES);
        Write32(file + 50, IMG_PALETTE_ENTRIES);
        uint8_t* entry = file + BMP_FILE_HEADER_BYTES + BMP_INFO_HEADER_BYTES;
        for (unsigned i = 0; i < IMG_PALETTE_ENTRIES; ++i, entry += 4) {
            entry[0] = (uint8_t)palette[i];
            entry[1] = (uint8_t)(palette[i] >> 8);
            entry[2] = (uint8_t)(palette[i] >> 16);
        }
    }
    if (bitFields) {
        ImgFmtMasks masks;
        ImgFmtGetMasks(&masks, format);
        Write32(file + 54, masks.red);
        Write32(file + 58, masks.green);
        Write32(file + 62, masks.blue);
    }
    const uint8_t* image = (const uint8_t*)levelSlots[0];
    uint32_t compression = bitFields ? BMP_COMPRESSION_BIT_FIELDS : BMP_COMPRESSION_NONE;
    bool encoded = false;
    if (rle) {
        size_t size = ImgBmpEncodeRle8(file + BMP_RLE_OFFSET, file + total, image, dims);
        if (BMP_RLE_OFFSET + size < total) {
            fileData->SetCount((unsigned)(BMP_RLE_OFFSET + size));
            file = fileData->Ptr();
            pixelOffset = BMP_RLE_OFFSET;
            compression = BMP_COMPRESSION_RLE8;
            encoded = true;
        } else {
            memset(file + BMP_RLE_OFFSET, 0, (size_t)(total - BMP_RLE_OFFSET));
        }
    }
    if (!encoded) {
        size_t pitch = (size_t)dims.x * (bits / 8);
        uint8_t* row = file + pixelOffset;
        for (uint32_t y = dims.y; y-- > 0; row += rowBytes)
            memcpy(row, image + y * pitch, pitch);
    }
    uint32_t fileSize = fileData->Count();
    Write32(file + 2, fileSize);
    Write32(file + 10, pixelOffset);
    Write32(file + 30, compression);
    Write32(file + 34, fileSize - pixelOffset);
    return true;
}

bool ImgBmpSave(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                unsigned levels, TArray<uint8_t>* fileData) {
    return ImgBmpEncode(levelSlots, palette, format, dims, levels, false, fileData);
}

bool ImgBmpSaveRle(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                   unsigned levels, TArray<uint8_t>* fileData) {
    return ImgBmpEncode(levelSlots, palette, format, dims, levels, true, fileData);
}
