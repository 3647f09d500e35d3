#pragma once
// The graphics device's image entries: loading image files into image memory, creating,
// converting, scaling and writing images, and the stepwise rebuild of downloaded textures.
// Images are level slot arrays of image memory (Engine/Gr/Img/ImgMem.h).

#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/Img/ImgBltRect.h"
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
// Reads the file at path (a file-id path included) and loads it like GrImageLoad; the
// outputs are empty when it cannot be read.
bool GrImageLoadFile(const char16_t* fileName, void*** levelSlots, uint32_t** palette, unsigned* format,
                     Coord2u* dims, unsigned* levelCount);
// Reads a DDS cube map into six-face image memory (ImgMemAllocUnpaletted; free with
// GrImageFree on the result cast to void**). faceSlots may be null: only the description is
// read. False, with empty outputs, for data that is not a cube map.
bool GrImageLoadCube(const void* data, size_t bytes, void**** faceSlots, unsigned* format, Coord2u* dims,
                     unsigned* levelCount);
// levels 0: a full chain.
void** GrImageCreate(unsigned format, const Coord2u& dims, unsigned levels, uint32_t** palette);
void GrImageFree(void** levelSlots);
unsigned GrImageGetLevelCount(const Coord2u& dims);
// levels 0, or more than a full chain: a full chain. False when the conversion would need
// a temporary too large to allocate.
bool GrImageBlt(void* const* destSlots, const uint32_t* destPalette, unsigned destFormat,
                const void* const* sourceSlots, const uint32_t* sourcePalette, unsigned sourceFormat,
                const Coord2u& dims, unsigned levels, unsigned bltFlags);
// Converts sourceRect of the source into every level of the destination at destPos: the
// levels both full chains have, at most levels when non-zero. Dims are powers of two and the
// edges lie on the destination format's blocks. False as ImgBltRect.
bool GrImageBltRect(void* const* destSlots, const uint32_t* destPalette, unsigned destFormat, const Coord2u& destPos,
                    const Coord2u& destDims, const void* const* sourceSlots, const uint32_t* sourcePalette,
                    unsigned sourceFormat, const ImgRect& sourceRect, const Coord2u& sourceDims, unsigned levels,
                    unsigned bltFlags);
// Flips every level in place (the full chain, at most levels when non-zero): flags bit 0
// mirrors left to right, bit 1 upside down.
void GrImageFlip(void* const* levelSlots, unsigned format, const Coord2u& dims, unsigned levels, unsigned flags);
// Makes levels levelsProvided to levelsWanted - 1 (levelsWanted 0 or beyond the full chain:
// the full chain) by bicubic scaling of the level above in ARGB 8888. levelSlots must hold
// that many levels.
void GrImageBuildMips(void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                      unsigned levelsProvided, unsigned levelsWanted, float sharpness);
// One level, through ARGB 8888.
void GrImageScale(void* destBits, const uint32_t* destPalette, unsigned destFormat, const Coord2u& destDims,
                  const void* sourceBits, const uint32_t* sourcePalette, unsigned sourceFormat,
                  const Coord2u& sourceDims, float sharpness);
// Encodes into fileData with the writer of fileName's extension (the text after the last "." of
// its last path part, or that whole part without one; any case). False for an unknown
// extension.
bool GrImageSaveByExtension(const char16_t* fileName, const void* const* levelSlots, const uint32_t* palette,
                            unsigned format, const Coord2u& dims, unsigned levels, TArray<uint8_t>* fileData);
// The same into an emptied fileData.
bool GrImageSaveToMemory(TArray<uint8_t>* fileData, const char16_t* fileName, const void* const* levelSlots,
                         const uint32_t* palette, unsigned format, const Coord2u& dims, unsigned levels);
// Encodes by extension and writes the whole file; false when encoding or opening fails.
bool GrImageSaveToFile(const char16_t* fileName, const void* const* levelSlots, const uint32_t* palette,
                       unsigned format, const Coord2u& dims, unsigned levels);
// Rebuilds the full mip chain of a downloaded one-level MTEX file into out, one step per
// call while *state stays non-null (state null: all at once). 0 on failure.
int GrImageBloatTexture(size_t bytes, const void* data, TArray<uint8_t>* out, void** state);

// User-interface pictures. A file-id path serves both outputs from streams 1 and 12 of the
// file (the model library unpacks them from the file's impostor when the archive lacks the
// file); any other path serves only the first, from the image chunk of a container file.
// Outputs are null for what cannot be served.
void GrTextureLoadUiFile(const char16_t* name, HGrTexture* first, uint32_t firstFlags, HGrTexture* second,
                         uint32_t secondFlags);
// The container step of GrTextureLoadUiFile over bytes already read: null when the data are
// no container of type 2 or 5, or its image chunk is missing or has another header; the
// model library's white texture when the chunk's image does not decode or (with a logged
// error) is no image a texture can hold (sides of at least 4, powers of two).
HGrTexture IGrTextureLoadUiContainer(const void* data, uint32_t bytes, uint32_t flags);
