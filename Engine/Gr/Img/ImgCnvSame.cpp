#include "Engine/Gr/Img/ImgCnvSame.h"

#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgBlt.h"

// A format onto itself, row by row (row of blocks by row of blocks).
class CCnvSameCopy : public CImgBlt {
public:
    CCnvSameCopy(unsigned format, unsigned flags) : CImgBlt(format, format, flags) {}

    void Convert(void* destBits, const uint32_t*, const uint8_t*, unsigned destPitch, const void* sourceBits,
                 const uint32_t*, unsigned sourcePitch, const Coord2u* dims) const override {
        Coord2u blockSize;
        ImgFmtGetBlockSize(&blockSize, m_destFormat);
        size_t blockBytes = (size_t)ImgFmtGetBitCount(m_destFormat) * blockSize.x * blockSize.y / 8;
        size_t rowBytes = (size_t)((dims->x + blockSize.x - 1) / blockSize.x) * blockBytes;
        unsigned rows = (dims->y + blockSize.y - 1) / blockSize.y;
        if (destPitch == rowBytes && sourcePitch == rowBytes) {
            MemCopy(destBits, sourceBits, rowBytes * rows);
            return;
        }
        uint8_t* dest = (uint8_t*)destBits;
        const uint8_t* source = (const uint8_t*)sourceBits;
        for (unsigned y = 0; y < rows; ++y, dest += destPitch, source += sourcePitch)
            MemCopy(dest, source, rowBytes);
    }
};

void ImgCnvSameRegister() {
    static CCnvSameCopy s_copies[] = {
        {GR_FORMAT_RGB_888, 0},    {GR_FORMAT_RGB_888, GR_BLT_BLEND},
        {GR_FORMAT_ARGB_4444, 0},  {GR_FORMAT_ARGB_1555, 0},
        {GR_FORMAT_RGB_565, 0},    {GR_FORMAT_RGB_565, GR_BLT_BLEND},
        {GR_FORMAT_RGB_555, 0},    {GR_FORMAT_RGB_555, GR_BLT_BLEND},
        {GR_FORMAT_AL_88, 0},      {GR_FORMAT_VU_88, 0},
        {GR_FORMAT_VU_88, GR_BLT_BLEND},
        {GR_FORMAT_AL_44, 0},      {GR_FORMAT_AL_8, 0},
        {GR_FORMAT_L_8, 0},        {GR_FORMAT_L_8, GR_BLT_BLEND},
        {GR_FORMAT_A_8, 0},        {GR_FORMAT_P_8, 0},
        {GR_FORMAT_DXT1, 0},       {GR_FORMAT_DXTA, 0},
        {GR_FORMAT_DXTA, GR_BLT_BLEND},
        {GR_FORMAT_DXT2, 0},       {GR_FORMAT_DXT3, 0},
        {GR_FORMAT_DXT4, 0},       {GR_FORMAT_DXT5, 0},
        {GR_FORMAT_DXTN, 0},       {GR_FORMAT_DXTL, 0},
        {GR_FORMAT_DXTL, GR_BLT_BLEND},
    };
    (void)s_copies;
}
