#include "Engine/Gr/Img/ImgSample.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"

constexpr unsigned SAMPLE_BLOCK_BYTES = 16;

unsigned ImgSampleAlpha(const void* bits, unsigned format, const Coord2u& dims, const Vec2& uv) {
    ASSERT(bits);
    ASSERT(format == GR_FORMAT_DXT5);
    ASSERT(dims.x && dims.y);
    ASSERT(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1);

    unsigned x = (unsigned)MathFloorToInt((float)(dims.x - 1) * uv.x);
    unsigned y = (unsigned)MathFloorToInt((float)(dims.y - 1) * uv.y);
    // A row of blocks holds the width rounded up to whole blocks.
    uint64_t blocksPerRow = (dims.x + (uint64_t)DXT_BLOCK_CX - 1) / DXT_BLOCK_CX;
    uint64_t blockIndex = (y / DXT_BLOCK_CY) * blocksPerRow + x / DXT_BLOCK_CX;
    const uint8_t* block = (const uint8_t*)bits + blockIndex * SAMPLE_BLOCK_BYTES;

    unsigned texel = (x % DXT_BLOCK_CX) + DXT_BLOCK_CX * (y % DXT_BLOCK_CY);
    uint64_t indices = 0;
    for (unsigned i = 0; i < 6; ++i)
        indices |= (uint64_t)block[2 + i] << (8 * i);
    unsigned code = (unsigned)(indices >> (3 * texel)) & 7;

    unsigned a0 = block[0], a1 = block[1];
    if (code == 0)
        return a0;
    if (code == 1)
        return a1;
    if (a0 > a1)
        return ((8 - code) * a0 + (code - 1) * a1 + 3) / 7;
    if (code == 6)
        return 0;
    if (code == 7)
        return 255;
    // Rounded with +3 like the sevenths, unlike the block decoder's +2.
    return ((6 - code) * a0 + (code - 1) * a1 + 3) / 5;
}
