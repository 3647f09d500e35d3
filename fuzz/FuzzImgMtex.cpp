// Texture files as the archive and the file server give them: ImgMtexProbe and ImgMtexLoad
// must answer without stopping or reading outside the data. A level that loads must save
// again into a file that probes to the same image and loads, with every alpha as it was:
// the packing may rewrite a block's bits, never what its alpha decodes to.
// Input: the file.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgDxt.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgMtex.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Larger images are skipped: they take time, not new paths.
constexpr uint64_t FUZZ_IMAGE_CAP = 4 << 20;

static void Check(bool condition) {
    if (!condition)
        abort();
}

static uint64_t ChainBytes(unsigned format, const Coord2u& dims, unsigned levels) {
    uint64_t bytes = 0;
    for (unsigned l = 0; l < levels; ++l)
        bytes += ImgCalcFormatLevelSize(format, dims, l);
    return bytes;
}

// The alpha of each pixel as the block's format decodes it.
static void DecodeAlphas(uint32_t alphas[DXT_BLOCK_PIXELS], const uint8_t* block, unsigned format) {
    switch (format) {
        case GR_FORMAT_DXT1:
            ImgDxtDecodeBlock(alphas, block, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
            break;
        case GR_FORMAT_DXT4:
        case GR_FORMAT_DXT5:
        case GR_FORMAT_DXTA:
        case GR_FORMAT_DXTL:
            memset(alphas, 0, DXT_BLOCK_PIXELS * 4);
            ImgDxtDecodeInterpAlpha(alphas, block);
            break;
        default:
            // DXT2, DXT3 and DXTN keep the first half bit for bit.
            memcpy(alphas, block, DXT_HALF_BYTES);
            memset((uint8_t*)alphas + DXT_HALF_BYTES, 0, DXT_BLOCK_PIXELS * 4 - DXT_HALF_BYTES);
            return;
    }
    for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i)
        alphas[i] >>= 24;
}

static void CheckResave(void** image, unsigned format, const Coord2u& dims, unsigned levels) {
    TArray<uint8_t> file(65536);
    // As MTEX: MTTX would replace the tile borders of a terrain level by mirror images.
    Check(ImgMtexEncode((const void* const*)image, format, dims, levels, "MTEX", &file));
    Check(file.Count() <= 12 + ChainBytes(format, dims, levels) + 8 * levels);
    unsigned format2 = 0, levels2 = 0;
    Coord2u dims2 = {0, 0};
    Check(ImgMtexProbe(file.Ptr(), file.Count(), &format2, &dims2, &levels2));
    Check(format2 == format && dims2.x == dims.x && dims2.y == dims.y && levels2 == levels);
    void** again = ImgMemAlloc(format, dims, levels, nullptr);
    Check(ImgMtexLoad(file.Ptr(), file.Count(), format, dims, levels, again, nullptr));

    unsigned blockBytes = format == GR_FORMAT_DXT1 || format == GR_FORMAT_DXTA ? 8 : 16;
    for (unsigned l = 0; l < levels; ++l) {
        uint64_t blocks = ImgCalcFormatLevelSize(format, dims, l) / blockBytes;
        for (uint64_t b = 0; b < blocks; ++b) {
            uint32_t before[DXT_BLOCK_PIXELS], after[DXT_BLOCK_PIXELS];
            DecodeAlphas(before, (const uint8_t*)image[l] + b * blockBytes, format);
            DecodeAlphas(after, (const uint8_t*)again[l] + b * blockBytes, format);
            Check(!memcmp(before, after, sizeof(before)));
        }
    }
    MemFree(again);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned format = 0, levels = 0;
    Coord2u dims = {0, 0};
    if (!ImgMtexProbe(data, size, &format, &dims, &levels))
        return 0;
    Check(format >= GR_FORMAT_DXT1 && format <= GR_FORMAT_DXTN);
    Check(dims.x && dims.y && dims.x < 65536 && dims.y < 65536);
    Check(levels >= 1 && levels <= ImgCalcLevelCount(dims));
    if (ChainBytes(format, dims, levels) > FUZZ_IMAGE_CAP)
        return 0;

    // A full chain, as the graphics device allocates it.
    void** image = ImgMemAlloc(format, dims, 0, nullptr);
    for (unsigned l = 0; l < levels; ++l)
        memset(image[l], 0, (size_t)ImgCalcFormatLevelSize(format, dims, l));
    if (ImgMtexLoad(data, size, format, dims, levels, image, nullptr))
        CheckResave(image, format, dims, levels);
    MemFree(image);
    return 0;
}
