#include "Engine/Gr/GrFvf.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <bit>

// Bytes of the elements of each index's bits, one table per bit field of the word.
// Position, group, normal, diffuse: 12, 4, 12, 4.
static constexpr uint8_t s_lowSize[16] = {0, 12, 4, 16, 12, 24, 16, 28, 4, 16, 8, 20, 16, 28, 20, 32};
// Tangent, bitangent, tangent frame: 12 each.
static constexpr uint8_t s_frameSize[8] = {0, 12, 12, 24, 12, 24, 24, 36};
// Four texture sets of 8 bytes, used for bits 8-11 and 12-15.
static constexpr uint8_t s_texSize[16] = {0, 8, 8, 16, 8, 16, 16, 24, 8, 16, 16, 24, 16, 24, 24, 32};

static constexpr bool TablesFollowTheRule() {
    for (unsigned i = 0; i < 16; ++i) {
        unsigned low = 12 * (i & 1) + 4 * ((i >> 1) & 1) + 12 * ((i >> 2) & 1) + 4 * ((i >> 3) & 1);
        if (s_lowSize[i] != low || s_texSize[i] != 8 * std::popcount(i))
            return false;
        if (i < 8 && s_frameSize[i] != 12 * std::popcount(i))
            return false;
    }
    return true;
}
static_assert(TablesFollowTheRule());

uint32_t GrFvfGetVertexSize(uint32_t fvf) {
    return s_lowSize[fvf & 0xF] + s_frameSize[(fvf >> 4) & 0x7] + s_texSize[(fvf >> 8) & 0xF] +
           s_texSize[(fvf >> 12) & 0xF];
}

uint32_t GrFvfGetElementOffset(uint32_t fvf, uint32_t element) {
    ASSERT(std::has_single_bit(element) && element != 0x80 && element <= 0x8000);
    if (element >= GR_FVF_TEXCOORD0)
        return s_lowSize[fvf & 0xF] + s_frameSize[(fvf >> 4) & 0x7] + 8 * std::countr_zero(element >> 8);
    return GrFvfGetVertexSize(fvf & (element - 1));
}

void GrFvfBuild(uint32_t hasNormal, uint32_t texCoordCount, uint32_t groupCount, uint32_t* outFvf, uint32_t* outSize) {
    ASSERT(texCoordCount <= GR_FVF_TEXCOORD_SETS);
    uint32_t fvf = GR_FVF_POSITION | GR_FVF_TEXCOORDS(texCoordCount);
    if (hasNormal)
        fvf |= GR_FVF_NORMAL;
    if (groupCount > 1)
        fvf |= GR_FVF_GROUP;
    *outFvf = fvf;
    *outSize = GrFvfGetVertexSize(fvf);
}
