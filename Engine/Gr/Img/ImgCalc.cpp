#include "Engine/Gr/Img/ImgCalc.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"

unsigned ImgCalcLevelCount(const Coord2u& dims) {
    ASSERT(dims.x);
    ASSERT(dims.y);
    uint32_t m = dims.x > dims.y ? dims.x : dims.y;
    unsigned h = MathHighBitPos(m);
    unsigned count = h + 1;
    if (!MathIsPow2(m) && ((m >> (h - 1)) & 1))
        ++count;
    return count;
}

uint64_t ImgCalcLevelSize(unsigned bitCount, const Coord2u& blockSize, const Coord2u& dims, unsigned level) {
    uint32_t w = level < 32 ? dims.x >> level : 0;
    uint32_t h = level < 32 ? dims.y >> level : 0;
    uint64_t width = MathNextMultiplePow2(w ? w : 1, blockSize.x);
    uint64_t height = MathNextMultiplePow2(h ? h : 1, blockSize.y);
    // Two 32-bit sides can pass 64 bits: such a size only has to stay beyond MAX_ALLOC.
    uint64_t rowBits = width * bitCount;
    if (rowBits && height > UINT64_MAX / rowBits)
        return UINT64_MAX;
    return rowBits * height / 8;
}

uint64_t ImgCalcFormatLevelSize(unsigned format, const Coord2u& dims, unsigned level) {
    Coord2u blockSize;
    ImgFmtGetBlockSize(&blockSize, format);
    return ImgCalcLevelSize(ImgFmtGetBitCount(format), blockSize, dims, level);
}

bool ImgCalcFileImageFits(const char* reader, const Coord2u& dims, uint64_t needed, uint64_t held) {
    if (!dims.x || !dims.y || dims.x > IMG_FILE_MAX_SIDE || dims.y > IMG_FILE_MAX_SIDE) {
        LogWrite(LOG_TYPE_ERROR, "%s(): %u x %u pixels: the sides may be 1 to %u", reader, dims.x, dims.y,
                 IMG_FILE_MAX_SIDE);
        return false;
    }
    return ImgCalcFileDataHolds(reader, dims, needed, held);
}

bool ImgCalcFileDataHolds(const char* reader, const Coord2u& dims, uint64_t needed, uint64_t held) {
    if (needed > held) {
        LogWrite(LOG_TYPE_ERROR, "%s(): %u x %u pixels: more than the file holds", reader, dims.x, dims.y);
        return false;
    }
    return true;
}
