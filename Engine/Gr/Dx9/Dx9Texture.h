#pragma once
// The Direct3D 9 texture objects of a context. Only the hooks of the device's life and of
// the command dispatch exist so far; no texture object is made yet, so creation and
// updates have nothing to act on.

#include <stdint.h>

struct Dx9Context;

// Before a reset the default-pool textures go; when destroying, every object.
void Dx9ReleaseTextures(Dx9Context* context, bool destroying);
// After a reset: probes the formats again and re-creates what lost its texture.
void Dx9RecreateTextures(Dx9Context* context);
// Metric 13.
void Dx9SetTextureLevelSkip(Dx9Context* context, uint32_t skip);
uint32_t Dx9GetTextureLevelSkip(const Dx9Context* context);
// At every present, with the bytes of the render targets.
void Dx9BalanceTextureMemory(Dx9Context* context, uint32_t targetBytes);
// DDI_CMD_FREE_ID of a texture, and an update while the device is lost.
void Dx9TextureFreeId(Dx9Context* context, uint32_t textureId);
// DDI_CMD_CREATE_TEXTURES and DDI_CMD_UPDATE_TEXTURE (records as the stream holds them).
void Dx9CreateTextures(Dx9Context* context, const void* record);
void Dx9UpdateTexture(Dx9Context* context, const void* record);
