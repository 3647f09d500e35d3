#pragma once
// The graphics device's image entries: loading image files into image memory, creating,
// converting, scaling and writing images, and the stepwise rebuild of downloaded textures.
// Images are level slot arrays of image memory (Engine/Gr/Img/ImgMem.h).

#include "Engine/Gr/Img/ImgFmt.h"

#include <stddef.h>
#include <stdint.h>

template <class T>
class TArray;

// Reads a file of a known format. levelSlots and palette may be null: without levelSlots
// only the description is read; without palette a paletted image arrives as ARGB 8888 (any
// entry with alpha below 255) or RGB 888. False for data that no reader recognises or loads,
// and (with a logged error) for a side beyond IMG_FILE_MAX_SIDE (Engine/Gr/Img/ImgCalc.h).
bool GrImageLoad(const void* data, size_t bytes, void*** levelSlots, uint32_t** palette, unsigned* format,
                 Coord2u* dims, unsigned* levelCount);
// levels 0: a full chain.
void** GrImageCreate(unsigned format, const Coord2u& dims, unsigned levels, uint32_t** palette);
void GrImageFree(void** levelSlots);
unsigned GrImageGetLevelCount(const Coord2u& dims);
// levels 0, or more than a full chain: a full chain. False when the conversion would need
// a temporary too large to allocate.
bool GrImageBlt(void* const* destSlots, const uint32_t* destPalette, unsigned destFormat,
                const void* const* sourceSlots, const uint32_t* sourcePalette, unsigned sourceFormat,
                const Coord2u& dims, unsigned levels, unsigned bltFlags);
// One level, through ARGB 8888.
void GrImageScale(void* destBits, const uint32_t* destPalette, unsigned destFormat, const Coord2u& destDims,
                  const void* sourceBits, const uint32_t* sourcePalette, unsigned sourceFormat,
                  const Coord2u& sourceDims, float sharpness);
// The writer is chosen by the extension of fileName (or the whole name without a ".").
bool GrImageSaveToMemory(TArray<uint8_t>* fileData, const char16_t* fileName, const void* const* levelSlots,
                         const uint32_t* palette, unsigned format, const Coord2u& dims, unsigned levels);
// Rebuilds the full mip chain of a downloaded one-level MTEX file into out, one step per
// call while *state stays non-null (state null: all at once). 0 on failure.
int GrImageBloatTexture(size_t bytes, const void* data, TArray<uint8_t>* out, void** state);
