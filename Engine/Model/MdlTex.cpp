#include "Engine/Model/MdlTex.h"

// Colours 0xFFFF and 0xFFFF, every index 2: white in either block mode.
static const uint16_t s_whiteBlock[4] = {0xFFFF, 0xFFFF, 0xAAAA, 0xAAAA};

HGrTexture MdlTexCreateWhiteCompressed(uint32_t flags) {
    void* levels[3] = {(void*)s_whiteBlock, (void*)s_whiteBlock, (void*)s_whiteBlock};
    return GrTextureCreate(levels, GR_FORMAT_DXT1, {4, 4}, 3, flags & ~GR_TEXTURE_TRANSFER_OWNERSHIP);
}
