#include "Engine/Gr/GrTextureAccess.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureCube.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgBltRect.h"
#include "Engine/Gr/Img/ImgFmt.h"

#include <string.h>

#define GRTA_CHECK(expr, text) ((expr) ? (void)0 : AssertFail(text, ASSERT_FILE, __LINE__))

// Attempts 1, 2, ... of each format; 27 ends a chain.
static const uint8_t s_fallback[GR_FORMATS][10] = {
    {2, 24, 27},                             // ARGB 8888
    {5, 6, 3, 2, 4, 0, 25, 24, 27},          // XRGB 8888
    {0, 24, 27},                             // ARGB 4444
    {2, 0, 24, 27},                          // ARGB 1555
    {0, 5, 6, 3, 2, 25, 24, 27},             // RGB 888
    {6, 3, 2, 4, 1, 0, 25, 24, 27},          // RGB 565
    {3, 5, 2, 4, 1, 0, 25, 24, 27},          // RGB 555
    {5, 6, 3, 2, 4, 1, 0, 25, 24, 27},       // R 32F
    {8, 2, 0, 24, 27},                       // AL 88
    {8, 2, 0, 24, 27},                       // AL 44
    {8, 2, 0, 24, 27},                       // AL 8
    {8, 5, 6, 3, 2, 4, 1, 0, 25, 24},        // L 8, ended by the array's end
    {2, 0, 24, 27},                          // A 8
    {3, 2, 0, 24, 27},                       // P 8
    {26, 27},                                // VU 88
    {17, 3, 2, 0, 24, 27},                   // DXT1
    {2, 0, 24, 27},                          // DXT2
    {2, 0, 24, 27},                          // DXT3
    {2, 0, 24, 27},                          // DXT4
    {2, 0, 24, 27},                          // DXT5
    {19, 2, 0, 24, 27},                      // DXTA
    {5, 6, 3, 2, 4, 1, 0, 25, 24, 27},       // DXTL
    {5, 6, 3, 2, 4, 1, 0, 24, 27},           // DXTN
    {5, 6, 3, 2, 4, 1, 0, 25, 24, 27},       // INTZ
    {2, 0, 24, 27},                          // ABGR 8888
    {5, 6, 3, 2, 4, 1, 0, 25, 24, 27},       // BGR 888
    {27},                                    // UV 88
};

// The transparent DXT1 block a texture without pixels is drawn from.
static const uint8_t s_transparentBlock[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

uint32_t IGrTextureGetFallbackFormat(uint32_t format, uint32_t attempt) {
    if (format >= GR_FORMATS)
        return GR_FORMATS;
    if (!attempt)
        return format;
    for (uint32_t i = 0; i < sizeof(s_fallback[0]); ++i) {
        if (s_fallback[format][i] == GR_FORMATS)
            return GR_FORMATS;
        if (i + 1 == attempt)
            return s_fallback[format][i];
    }
    return GR_FORMATS;
}

static CGrIdObject* GetTexture(uint32_t textureId) {
    return IGrIdGetObject(DDI_ID_TEXTURE, textureId);
}

// Two-dimensional data, or null for a cube texture.
static CIGrTexture2dData* As2d(CGrIdObject* object) {
    return dynamic_cast<CIGrTexture2dData*>(object);
}

static CIGrTextureCubeData* AsCube(CGrIdObject* object) {
    return dynamic_cast<CIGrTextureCubeData*>(object);
}

static CIGrTextureData* AsData(CGrIdObject* object) {
    CIGrTextureData* data = dynamic_cast<CIGrTextureData*>(object);
    ASSERT(data);
    return data;
}

// The placeholder over a whole level of dest: the transparent block converted, at most 4 x 4,
// repeated so that no byte of the driver's memory is left as it was.
static void BltPlaceholder(void* dest, uint32_t destFormat, uint32_t destPitch, const Coord2u& dims) {
    const void* source = s_transparentBlock;
    Coord2u tile = {dims.x < 4 ? dims.x : 4, dims.y < 4 ? dims.y : 4};
    Coord2u block;
    ImgFmtGetBlockSize(&block, destFormat);
    uint64_t blockBytes = (uint64_t)ImgFmtGetBitCount(destFormat) * block.x * block.y / 8;
    unsigned pitch = destPitch;
    if (!IGrTextureCanBlt(destFormat, GR_FORMAT_DXT1, 0)) {
        // A format the block does not convert into: zeros stand in for it.
        unsigned rowBytes;
        ImgBltCalcPitches(destFormat, dims.x, 1, &rowBytes);
        for (uint32_t row = 0; row < (dims.y + block.y - 1) / block.y; ++row)
            memset((uint8_t*)dest + (size_t)row * destPitch, 0, rowBytes);
        return;
    }
    for (uint32_t y = 0; y < dims.y; y += 4) {
        for (uint32_t x = 0; x < dims.x; x += 4) {
            void* at = (uint8_t*)dest + (size_t)(y / block.y) * destPitch + (size_t)((x / block.x) * blockBytes);
            ImgBltLevels(&at, nullptr, destFormat, &pitch, &source, nullptr, GR_FORMAT_DXT1, nullptr, tile, 1, 0,
                         nullptr);
        }
    }
}

void IGrTextureTransferDone(uint32_t textureId) {
    // Cube textures keep their memory copy.
    if (CIGrTexture2dData* data = As2d(GetTexture(textureId)))
        data->ReleaseBits();
}

bool IGrTextureCanBlt(uint32_t destFormat, uint32_t sourceFormat, uint32_t bltFlags) {
    if (ImgBltFind(destFormat, sourceFormat, bltFlags))
        return true;
    return ImgBltFind(GR_FORMAT_ARGB_8888, sourceFormat, 0) && ImgBltFind(destFormat, GR_FORMAT_ARGB_8888, bltFlags);
}

// One level in its own format: rows (of blocks) copied as they are.
static void CopyLevel(void* dest, uint32_t destPitch, const void* source, uint32_t format, const Coord2u& dims) {
    Coord2u block;
    ImgFmtGetBlockSize(&block, format);
    unsigned rowBytes;
    ImgBltCalcPitches(format, dims.x, 1, &rowBytes);
    uint32_t rows = (dims.y + block.y - 1) / block.y;
    for (uint32_t row = 0; row < rows; ++row)
        memcpy((uint8_t*)dest + (size_t)row * destPitch, (const uint8_t*)source + (size_t)row * rowBytes, rowBytes);
}

// One level of bits (format, dims) into the driver's memory, copied or converted. No pixels
// yet, a pair of formats the image library cannot convert, or a conversion without room for
// its temporary: the driver's memory gets the placeholder.
static void BltLevel(const char* caller, void* dest, uint32_t destFormat, uint32_t destPitch, void* bits,
                     uint32_t format, const Coord2u& dims) {
    if (bits && format == destFormat) {
        CopyLevel(dest, destPitch, bits, format, dims);
        return;
    }
    unsigned pitch = destPitch;
    unsigned passes = 1;
    if (!bits || !IGrTextureCanBlt(destFormat, format, 0) ||
        !ImgBltLevels(&dest, nullptr, destFormat, &pitch, (const void* const*)&bits, nullptr, format, nullptr, dims, 1,
                      0, &passes)) {
        BltPlaceholder(dest, destFormat, destPitch, dims);
        return;
    }
    if (passes > 1)
        LogWrite(LOG_TYPE_DEBUG, "%s(): slow blit from format %u to %u", caller, format, destFormat);
}

void DdiTextureBlt(uint32_t textureId, void* dest, uint32_t destFormat, uint32_t destPitch, uint32_t level) {
    CIGrTexture2dData* data = As2d(GetTexture(textureId));
    GRTA_CHECK(data, "data.GetType() == DDI_TEXTURE_2D");
    void* bits = nullptr;
    uint32_t format = GR_FORMATS;
    Coord2u dims;
    data->GetLevel(level, &bits, &format, &dims);
    BltLevel("DdiTextureBlt", dest, destFormat, destPitch, bits, format, dims);
}

void IGrTextureBltRect(uint32_t textureId, void* const* dest, uint32_t destFormat, const uint32_t destPos[2],
                       const uint32_t destDims[2], const uint32_t* destPitches, const uint32_t sourceRect[4],
                       uint32_t levels) {
    if (!IGrTextureExists(textureId))
        return;
    CIGrTexture2dData* data = As2d(GetTexture(textureId));
    GRTA_CHECK(data, "data.GetType() == DDI_TEXTURE_2D");
    GRTA_CHECK(!(data->m_flags & DDI_TEXTURE_RENDER_TARGET), "!(m_flags & DDI_TEXTURE_RENDER_TARGET)");
    data->ReloadIfReleased(true);
    if (!data->m_bits)
        return;
    GRTA_CHECK(levels <= data->m_levels, "levels <= m_levels");
    if (!IGrTextureCanBlt(destFormat, data->m_format, 0))
        return;
    ImgRect rect = {sourceRect[0], sourceRect[1], sourceRect[2], sourceRect[3]};
    unsigned passes = 1;
    ImgBltRect(dest, nullptr, destFormat, Coord2u{destPos[0], destPos[1]}, Coord2u{destDims[0], destDims[1]},
               destPitches, (const void* const*)data->m_bits, nullptr, data->m_format, rect,
               Coord2u{data->m_dims[0], data->m_dims[1]}, nullptr, levels, 0, &passes);
    if (passes > 1)
        LogWrite(LOG_TYPE_DEBUG, "IGrTextureBltRect(): slow blit from format %u to %u", data->m_format, destFormat);
}

void DdiTextureCubeBlt(uint32_t textureId, uint32_t face, void* dest, uint32_t destFormat, uint32_t destPitch,
                       uint32_t level) {
    CIGrTextureCubeData* data = AsCube(GetTexture(textureId));
    GRTA_CHECK(data, "data.GetType() == DDI_TEXTURE_CUBE");
    GRTA_CHECK(!data->IsRenderTarget(), "!(m_flags & DDI_TEXTURE_RENDER_TARGET)");
    GRTA_CHECK(face < 6, "face < 6");
    void* bits = nullptr;
    uint32_t format = GR_FORMATS;
    Coord2u dims;
    data->GetFaceLevel(face, level, &bits, &format, &dims);
    BltLevel("DdiTextureCubeBlt", dest, destFormat, destPitch, bits, format, dims);
}

void IGrTextureGetDesc(uint32_t textureId, uint32_t dims[2], uint32_t* levels, uint32_t* flags) {
    AsData(GetTexture(textureId))->GetInfo(dims, levels, flags);
}

uint32_t IGrTextureGetFormat(uint32_t textureId, uint32_t attempt, uint32_t* format, uint32_t* bitsPerPixel) {
    CIGrTextureData* data = AsData(GetTexture(textureId));
    *format = IGrTextureGetFallbackFormat(data->GetFormat(), attempt);
    if (*format == GR_FORMATS) {
        *bitsPerPixel = 0;
        return 0;
    }
    *bitsPerPixel = ImgFmtGetBitCount(*format);
    return 1;
}

uint32_t IGrTextureIdGetType(uint32_t textureId) {
    return AsData(GetTexture(textureId))->GetType();
}
