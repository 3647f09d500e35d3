#include "Engine/Gr/Dx9/Dx9Texture.h"

#include "Engine/Gr/Dx9/Dx9Context.h"

void Dx9ReleaseTextures(Dx9Context* context, bool destroying) {
    if (destroying)
        context->texFormatsProbed = 0;
}

void Dx9RecreateTextures(Dx9Context* context) {
    context->texFormatsProbed = 1;
}

void Dx9SetTextureLevelSkip(Dx9Context* context, uint32_t skip) {
    context->texLevelSkip = skip;
}

uint32_t Dx9GetTextureLevelSkip(const Dx9Context* context) {
    return context->texLevelSkip;
}

void Dx9BalanceTextureMemory(Dx9Context*, uint32_t) {}

void Dx9TextureFreeId(Dx9Context*, uint32_t) {}

void Dx9CreateTextures(Dx9Context*, const void*) {}

void Dx9UpdateTexture(Dx9Context*, const void*) {}
