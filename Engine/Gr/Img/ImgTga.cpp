#include "Engine/Gr/Img/ImgTga.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Array.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgPal.h"

#include <string.h>

constexpr unsigned TGA_HEADER_BYTES = 18;
constexpr unsigned TGA_FOOTER_BYTES = 26;
constexpr char TGA_SIGNATURE[] = "TRUEVISION-XFILE.";  // with its zero byte: 18 bytes
constexpr unsigned TGA_SIGNATURE_BYTES = sizeof(TGA_SIGNATURE);
constexpr unsigned TGA_MAX_PACKET = 128;

enum : unsigned {
    TGA_TYPE_COLOR_MAPPED = 1,
    TGA_TYPE_TRUE_COLOR = 2,
    TGA_TYPE_GREY = 3,
    TGA_TYPE_RLE = 8,
};

enum : unsigned {
    TGA_DESC_ALPHA_BITS = 0x0F,
    TGA_DESC_RIGHT_TO_LEFT = 0x10,
    TGA_DESC_TOP_TO_BOTTOM = 0x20,
};

struct TgaInfo {
    unsigned format;
    unsigned bytesPerPixel;
    unsigned descriptor;
    bool rle;
    Coord2u dims;
    unsigned firstEntry, mapLength, entryBits;  // length 0 without a colour map
    size_t colorMap;                            // offset of the colour map
    size_t pixels;                              // offset of the pixel data
    size_t pixelsEnd;
};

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

static bool TgaParse(const uint8_t* p, size_t bytes, TgaInfo* info) {
    if (bytes < TGA_HEADER_BYTES)
        return false;
    bool hasMap = p[1] & 1;
    unsigned type = p[2] & 7;
    unsigned depth = p[16];
    unsigned alphaBits = p[17] & TGA_DESC_ALPHA_BITS;
    if (alphaBits > depth || alphaBits > 8 || ((depth == 15 || depth == 16 || depth == 24) && alphaBits > 1))
        return false;
    unsigned format;
    if (type == TGA_TYPE_COLOR_MAPPED) {
        if (!hasMap || depth != 8)
            return false;
        format = GR_FORMAT_P_8;
    } else if (type == TGA_TYPE_TRUE_COLOR || type == TGA_TYPE_GREY) {
        if (type == TGA_TYPE_GREY && depth != 8)
            return false;
        switch (depth) {
            case 8:
                format = alphaBits == 8 ? GR_FORMAT_A_8 : GR_FORMAT_L_8;
                break;
            case 15:
                format = GR_FORMAT_RGB_555;
                break;
            case 16:
                format = alphaBits ? GR_FORMAT_ARGB_1555 : GR_FORMAT_RGB_555;
                break;
            case 24:
                format = GR_FORMAT_RGB_888;
                break;
            case 32:
                format = GR_FORMAT_ARGB_8888;
                break;
            default:
                return false;
        }
    } else {
        return false;
    }
    info->firstEntry = info->mapLength = info->entryBits = 0;
    uint64_t mapBytes = 0;
    if (hasMap) {
        info->firstEntry = Read16(p + 3);
        info->mapLength = Read16(p + 5);
        info->entryBits = p[7];
        if (!info->mapLength || info->firstEntry + info->mapLength > IMG_PALETTE_ENTRIES)
            return false;
        if (info->entryBits != 15 && info->entryBits != 16 && info->entryBits != 24 && info->entryBits != 32)
            return false;
        mapBytes = (uint64_t)info->mapLength * ((info->entryBits + 7) / 8);
    }
    info->dims = {Read16(p + 12), Read16(p + 14)};
    // Nothing can be made of an empty image.
    if (!info->dims.x || !info->dims.y)
        return false;
    info->format = format;
    info->bytesPerPixel = (depth + 7) / 8;
    info->descriptor = p[17];
    info->rle = p[2] & TGA_TYPE_RLE;
    info->colorMap = TGA_HEADER_BYTES + p[0];
    info->pixels = info->colorMap + (size_t)mapBytes;
    if (info->pixels > bytes)
        return false;
    info->pixelsEnd = bytes;
    if (bytes > TGA_FOOTER_BYTES && !memcmp(p + bytes - TGA_SIGNATURE_BYTES, TGA_SIGNATURE, TGA_SIGNATURE_BYTES)) {
        size_t footer = bytes - TGA_FOOTER_BYTES;
        if (info->pixels > footer)
            return false;
        info->pixelsEnd = footer;
        for (uint32_t offset : {Read32(p + footer), Read32(p + footer + 4)}) {
            if (!offset)
                continue;
            if (offset < info->pixels || offset > bytes)
                return false;
            if (offset < info->pixelsEnd)
                info->pixelsEnd = offset;
        }
    }
    // Raw pixels must all lie in the pixel area; a run packet of 1 + bpp bytes gives 128
    // pixels at most.
    uint64_t area = info->pixelsEnd - info->pixels;
    uint64_t pixels = (uint64_t)info->dims.x * info->dims.y;
    if (info->rle)
        return ImgCalcFileImageFits("ImgTgaProbe", info->dims, pixels,
                                    area / (1 + info->bytesPerPixel) * TGA_MAX_PACKET);
    return ImgCalcFileImageFits("ImgTgaProbe", info->dims, pixels * info->bytesPerPixel, area);
}

bool ImgTgaProbe(const void* data, size_t bytes, unsigned* format, Coord2u* dims, unsigned* levels) {
    TgaInfo info;
    if (!data || !TgaParse((const uint8_t*)data, bytes, &info))
        return false;
    *format = info.format;
    *dims = info.dims;
    *levels = 1;
    return true;
}

void ImgTgaLoadColorMap(uint32_t* palette, const uint8_t* colorMap, unsigned firstEntry, unsigned length,
                        unsigned entryBits) {
    auto expand5 = [](uint32_t v) { return (v << 3) | (v >> 2); };
    unsigned entryBytes = (entryBits + 7) / 8;
    for (unsigned i = 0; i < IMG_PALETTE_ENTRIES; ++i) {
        if (i < firstEntry || i >= firstEntry + length) {
            palette[i] = 0xFF000000u;
            continue;
        }
        const uint8_t* e = colorMap + (size_t)(i - firstEntry) * entryBytes;
        switch (entryBits) {
            case 15:
            case 16: {
                uint32_t v = Read16(e);
                uint32_t alpha = entryBits == 15 || (v & 0x8000) ? 0xFF000000u : 0;
                palette[i] = alpha | expand5((v >> 10) & 31) << 16 | expand5((v >> 5) & 31) << 8 | expand5(v & 31);
                break;
            }
            case 24:
                palette[i] = 0xFF000000u | (uint32_t)e[2] << 16 | (uint32_t)e[1] << 8 | e[0];
                break;
            case 32:
                palette[i] = (uint32_t)e[3] << 24 | (uint32_t)e[2] << 16 | (uint32_t)e[1] << 8 | e[0];
                break;
            default:
                ASSERT_SWITCH(entryBits);
        }
    }
}

bool ImgTgaLoad(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                void* const* levelSlots, const uint32_t* palette) {
    ASSERT(levels == 1);
    const uint8_t* p = (const uint8_t*)data;
    TgaInfo info;
    if (!TgaParse(p, bytes, &info) || info.format != format || info.dims.x != dims.x || info.dims.y != dims.y)
        return false;
    if (palette && info.mapLength)
        ImgTgaLoadColorMap((uint32_t*)palette, p + info.colorMap, info.firstEntry, info.mapLength, info.entryBits);
    const unsigned bpp = info.bytesPerPixel;
    const uint64_t total = (uint64_t)dims.x * dims.y;
    const size_t pitch = (size_t)dims.x * bpp;
    uint8_t* dest = (uint8_t*)levelSlots[0];
    bool topDown = info.descriptor & TGA_DESC_TOP_TO_BOTTOM;
    bool mirrored = info.descriptor & TGA_DESC_RIGHT_TO_LEFT;
    auto at = [&](uint64_t i) {
        uint32_t row = (uint32_t)(i / dims.x), x = (uint32_t)(i % dims.x);
        return dest + (topDown ? row : dims.y - 1 - row) * pitch + (size_t)(mirrored ? dims.x - 1 - x : x) * bpp;
    };
    const uint8_t* in = p + info.pixels;
    const uint8_t* end = p + info.pixelsEnd;
    if (!info.rle) {
        for (uint64_t i = 0; i < total; ++i, in += bpp)
            memcpy(at(i), in, bpp);
        return true;
    }
    // Packets are clipped to the pixel area and to the image; what they leave is 0.
    uint64_t i = 0;
    while (i < total && in < end) {
        unsigned header = *in++;
        uint64_t count = (header & 127) + 1;
        if (count > total - i)
            count = total - i;
        if (header & 128) {
            if ((size_t)(end - in) < bpp)
                break;
            for (uint64_t k = 0; k < count; ++k)
                memcpy(at(i++), in, bpp);
            in += bpp;
        } else {
            for (uint64_t k = 0; k < count && (size_t)(end - in) >= bpp; ++k, in += bpp)
                memcpy(at(i++), in, bpp);
            if ((size_t)(end - in) < bpp)
                break;
        }
    }
    // The rest of the open row pixel by pixel, then the rows after it, which lie together in
    // the image whichever way up it is stored.
    for (; i < total && i % dims.x; ++i)
        memset(at(i), 0, bpp);
    if (i < total) {
        uint32_t row = (uint32_t)(i / dims.x);
        memset(dest + (size_t)(topDown ? row : 0) * pitch, 0, (size_t)(dims.y - row) * pitch);
    }
    return true;
}

size_t ImgTgaEncodeRle(uint8_t* out, uint8_t* outEnd, const uint8_t* lastRow, unsigned bytesPerPixel,
                       const Coord2u& dims) {
    const unsigned bpp = bytesPerPixel;
    const size_t pitch = (size_t)dims.x * bpp;
    const uint64_t total = (uint64_t)dims.x * dims.y;
    size_t room = out < outEnd ? (size_t)(outEnd - out) : 0;
    size_t written = 0;
    auto pixel = [&](uint64_t i) { return lastRow - (size_t)(i / dims.x) * pitch + (size_t)(i % dims.x) * bpp; };
    auto emit = [&](const uint8_t* source, unsigned n) {
        for (unsigned k = 0; k < n; ++k, ++written)
            if (written < room)
                out[written] = source[k];
    };
    size_t rawHeader = 0;  // where the open raw packet's header is
    unsigned rawCount = 0;
    for (uint64_t i = 0; i < total;) {
        // Packets end with their row: the format wants it so, and other readers refuse
        // packets that run on.
        uint64_t rowEnd = (i / dims.x + 1) * dims.x;
        if (i % dims.x == 0)
            rawCount = 0;
        const uint8_t* first = pixel(i);
        unsigned run = 1;
        while (run < TGA_MAX_PACKET && i + run < rowEnd && !memcmp(pixel(i + run), first, bpp))
            ++run;
        if (run >= 2) {
            uint8_t header = (uint8_t)(128 + run - 1);
            emit(&header, 1);
            emit(first, bpp);
            rawCount = 0;
            i += run;
            continue;
        }
        if (rawCount && rawCount < TGA_MAX_PACKET) {
            if (rawHeader < room)
                out[rawHeader] = (uint8_t)rawCount;
            ++rawCount;
        } else {
            rawHeader = written;
            uint8_t header = 0;
            emit(&header, 1);
            rawCount = 1;
        }
        emit(first, bpp);
        ++i;
    }
    return written;
}

bool ImgTgaSave(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                unsigned levels, TArray<uint8_t>* fileData) {
    if (levels != 1)
        return false;
    unsigned type;
    switch (format) {
        case GR_FORMAT_ARGB_8888:
        case GR_FORMAT_ARGB_1555:
        case GR_FORMAT_RGB_888:
        case GR_FORMAT_RGB_555:
            type = TGA_TYPE_TRUE_COLOR;
            break;
        case GR_FORMAT_L_8:
        case GR_FORMAT_A_8:
            type = TGA_TYPE_GREY;
            break;
        case GR_FORMAT_P_8:
            type = TGA_TYPE_COLOR_MAPPED;
            break;
        default:
            return false;
    }
    // The header holds 16-bit sides.
    if (dims.x > 0xFFFF || dims.y > 0xFFFF)
        return false;
    bool paletted = type == TGA_TYPE_COLOR_MAPPED;
    bool mapAlpha = paletted && ImgPalHasAlpha(palette);
    unsigned entryBytes = mapAlpha ? 4 : 3;
    unsigned bits = ImgFmtGetBitCount(format);
    unsigned bpp = bits / 8;
    size_t mapBytes = paletted ? IMG_PALETTE_ENTRIES * entryBytes : 0;
    uint64_t rawBytes = (uint64_t)dims.x * dims.y * bpp;
    uint64_t total = TGA_HEADER_BYTES + mapBytes + rawBytes + TGA_FOOTER_BYTES;
    if (total >= MAX_ALLOC)
        return false;
    fileData->SetCountZero((unsigned)total);
    uint8_t* file = fileData->Ptr();
    file[1] = paletted;
    if (paletted) {
        Write16(file + 5, IMG_PALETTE_ENTRIES);
        file[7] = (uint8_t)(entryBytes * 8);
        uint8_t* e = file + TGA_HEADER_BYTES;
        for (unsigned i = 0; i < IMG_PALETTE_ENTRIES; ++i, e += entryBytes) {
            e[0] = (uint8_t)palette[i];
            e[1] = (uint8_t)(palette[i] >> 8);
            e[2] = (uint8_t)(palette[i] >> 16);
            if (mapAlpha)
                e[3] = (uint8_t)(palette[i] >> 24);
        }
    }
    Write16(file + 12, dims.x);
    Write16(file + 14, dims.y);
    file[16] = (uint8_t)bits;
    file[17] = (uint8_t)(paletted ? 8 : ImgFmtGetAlphaBitCount(format));

    const uint8_t* image = (const uint8_t*)levelSlots[0];
    const size_t pitch = (size_t)dims.x * bpp;
    const uint8_t* lastRow = image + (dims.y - 1) * pitch;
    uint8_t* pixels = file + TGA_HEADER_BYTES + mapBytes;
    size_t encoded = ImgTgaEncodeRle(pixels, file + total, lastRow, bpp, dims);
    size_t pixelBytes;
    if (encoded < rawBytes) {
        type |= TGA_TYPE_RLE;
        pixelBytes = encoded;
    } else {
        for (uint32_t y = 0; y < dims.y; ++y)
            memcpy(pixels + y * pitch, lastRow - y * pitch, pitch);
        pixelBytes = (size_t)rawBytes;
    }
    file[2] = (uint8_t)type;
    uint8_t* footer = pixels + pixelBytes;
    memset(footer, 0, 8);
    memcpy(footer + 8, TGA_SIGNATURE, TGA_SIGNATURE_BYTES);
    fileData->SetCount((unsigned)(footer + TGA_FOOTER_BYTES - file));
    return true;
}
