#pragma once
// Truevision TGA files: colour-mapped, true-colour and grey images, raw or run-length
// encoded, with the version 2 footer. Files come from outside: the probe checks the sizes
// the loader relies on, and the loader keeps run-length packets inside the pixel area.

#include "Engine/Gr/Img/ImgFmt.h"

#include <stddef.h>
#include <stdint.h>

template <class T>
class TArray;

// One level; dims of 0 are not recognised, nor (with a logged error) sides beyond
// IMG_FILE_MAX_SIDE or more pixels than the pixel area can hold.
bool ImgTgaProbe(const void* data, size_t bytes, unsigned* format, Coord2u* dims, unsigned* levels);
// Level 0; the palette, when not null, gets the colour map as 256 entries. Pixels that
// encoded data leaves uncovered are 0.
bool ImgTgaLoad(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                void* const* levelSlots, const uint32_t* palette);
// The writer of "tga": one level of ARGB 8888, ARGB 1555, RGB 888, RGB 555, L 8, A 8 or P 8
// with sides below 65536, else false with nothing written.
bool ImgTgaSave(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                unsigned levels, TArray<uint8_t>* fileData);

// Colour map entries of entryBits (15, 16, 24 or 32) into 256 ARGB words; entries outside
// the map are opaque black.
void ImgTgaLoadColorMap(uint32_t* palette, const uint8_t* colorMap, unsigned firstEntry, unsigned length,
                        unsigned entryBits);
// Run-length packets of the image whose last row starts at lastRow, rows bottom-up, each
// packet within its row; writes up to outEnd at most and gives the bytes the whole encoding
// takes.
size_t ImgTgaEncodeRle(uint8_t* out, uint8_t* outEnd, const uint8_t* lastRow, unsigned bytesPerPixel,
                       const Coord2u& dims);
