#pragma once
// Rules both render drivers apply to their texture objects: what a new texture object
// reads of the front end's texture, the first level the texture detail setting leaves,
// the bytes a texture is estimated to take from that level down, and the order in which
// textures that lost their device object are made again.

#include <stdint.h>

struct IGrDdiServices;

// A texture as the front end describes it: its type first, then its size, level count and
// flags.
void GrTextureReadDesc(const IGrDdiServices& services, uint32_t textureId, uint32_t* type, uint32_t* width,
                       uint32_t* height, uint32_t* levels, uint32_t* flags);

// A texture with GR_TEXTURE_REDUCE_LESS drops one level fewer; never past the last level.
uint32_t GrTextureFirstLevel(uint32_t detail, bool reduceLess, uint32_t levels);
// One level of the first level's size, or four thirds of it for a chain.
uint32_t GrTextureByteEstimate(uint32_t width, uint32_t height, uint32_t bits, uint32_t levels, uint32_t firstLevel);
// Render targets first, then priority textures, then the larger.
bool GrTextureRecreatesBefore(bool targetA, bool priorityA, uint32_t bytesA, bool targetB, bool priorityB,
                              uint32_t bytesB);
