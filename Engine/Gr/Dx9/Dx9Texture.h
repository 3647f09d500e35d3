#pragma once
// The Direct3D 9 texture objects of a context, one per texture id the device uses: the
// format chosen from the engine's candidates, creation and upload through the texture
// services, rectangle updates, sampler bindings, the surfaces of render targets and
// read-backs, survival of device resets, and the level of detail lowered and restored to
// keep a frame's textures within the adapter's video memory.

#include <stdint.h>

class IDirect3DSurface9;
struct Dx9Context;

constexpr uint32_t SHADER_MAX_STAGES = 7;
// The placeholder's and a texture's "no format".
constexpr uint32_t DX9_FORMAT_NONE = 27;
constexpr uint32_t DX9_FORMAT_COUNT = 27;
// The D3D format of a GR_FORMAT; 0 for one Direct3D cannot hold.
uint32_t Dx9TextureD3dFormat(uint32_t grFormat);

// Before a reset the default-pool textures go; when destroying, every object.
void Dx9ReleaseTextures(Dx9Context* context, bool destroying);
// After every create and reset: probes the formats again and re-creates what lost its
// texture, render targets first, then high priority, then the largest.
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

// For the draws: n <= SHADER_MAX_STAGES ids (DDI_INVALID_ID: none) at the given distance.
void Dx9BindTextures(Dx9Context* context, uint32_t count, const uint32_t* textureIds, float distance);
void Dx9UnbindTextures(Dx9Context* context);

// Level 0 of a texture as a surface with its size, for render targets, read-backs and
// copies; with DX9_SURFACE_READBACK a render target's surface is a lockable copy of its
// pixels, with DX9_SURFACE_RENDER_TARGET only render targets answer. A DDI_RESULT_*; the
// surface (a reference the caller releases) is null when there is none.
constexpr uint32_t DX9_SURFACE_READBACK = 1;
constexpr uint32_t DX9_SURFACE_RENDER_TARGET = 2;
uint32_t Dx9TextureGetSurface(Dx9Context* context, uint32_t textureId, uint32_t flags, IDirect3DSurface9** surface,
                              uint32_t size[2]);
// 1 and the size when the id has an object, else 0.
uint32_t Dx9TextureSize(const Dx9Context* context, uint32_t textureId, uint32_t size[2]);

// For tests: what the object of an id holds (false without one).
struct Dx9TextureInfo {
    uint32_t format;
    uint32_t pool;
    uint32_t width, height, levels, flags;
    uint32_t levelSkip;
    uint32_t memory;
    bool hasTexture;
    float distance;
};
bool Dx9TextureGetInfo(const Dx9Context* context, uint32_t textureId, Dx9TextureInfo* info);
uint32_t Dx9TextureSupported(const Dx9Context* context, bool renderTargets);
