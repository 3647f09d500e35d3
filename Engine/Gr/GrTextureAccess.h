#pragma once
// What the drivers read of textures, by driver id (kind 10): a texture's description, a
// pixel format its device supports from a fixed fallback chain, and its levels, rectangles
// and cube faces converted into the driver's locked memory. A texture without pixels yet
// is given as a transparent 4 x 4 placeholder, so a driver object always receives data.

#include <stdint.h>

// The format-th chain's entry for an attempt: attempt 0 is the format itself; 27
// (GR_FORMATS) once the chain is exhausted.
uint32_t IGrTextureGetFallbackFormat(uint32_t format, uint32_t attempt);

// Whether the image library converts sourceFormat into destFormat with these blit flags.
bool IGrTextureCanBlt(uint32_t destFormat, uint32_t sourceFormat, uint32_t bltFlags);

// Driver services.
// After the driver has all levels of a texture that lives on the device.
void IGrTextureTransferDone(uint32_t textureId);
// One level of a two-dimensional texture into dest, in destFormat with that row pitch.
void DdiTextureBlt(uint32_t textureId, void* dest, uint32_t destFormat, uint32_t destPitch, uint32_t level);
// The source rectangle {x0, y0, x1, y1} of the first levels into the destination levels at
// destPos; positions and rectangles shrink with each level. Nothing for an id gone.
void IGrTextureBltRect(uint32_t textureId, void* const* dest, uint32_t destFormat, const uint32_t destPos[2],
                       const uint32_t destDims[2], const uint32_t* destPitches, const uint32_t sourceRect[4],
                       uint32_t levels);
// One level of one face (0 to 5) of a cube texture.
void DdiTextureCubeBlt(uint32_t textureId, uint32_t face, void* dest, uint32_t destFormat, uint32_t destPitch,
                       uint32_t level);
void IGrTextureGetDesc(uint32_t textureId, uint32_t dims[2], uint32_t* levels, uint32_t* flags);
// 1 with the attempt's format and its bits per pixel; 0, with format 27 and 0 bits, once
// the chain is exhausted.
uint32_t IGrTextureGetFormat(uint32_t textureId, uint32_t attempt, uint32_t* format, uint32_t* bitsPerPixel);
uint32_t IGrTextureIdGetType(uint32_t textureId);  // DDI_TEXTURE_2D or DDI_TEXTURE_CUBE
