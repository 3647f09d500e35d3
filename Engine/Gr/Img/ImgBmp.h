#pragma once
// Windows bitmap files: 8-bit paletted (raw or RLE8), 16, 24 and 32 bits, with bit-field
// masks. Files come from outside: the probe checks every size the loader relies on.

#include "Engine/Gr/Img/ImgFmt.h"

#include <stddef.h>
#include <stdint.h>

template <class T>
class TArray;

// One level; dims of 0 and negative (top-down) heights are not recognised, nor (with a
// logged error) sides beyond IMG_FILE_MAX_SIDE, rows that are not all in the file, or more
// pixels than RLE8 codes can give (128 a byte).
bool ImgBmpProbe(const void* data, size_t bytes, unsigned* format, Coord2u* dims, unsigned* levels);
// Level 0 of a file the probe recognised with that format and dims; the palette, when not
// null, gets 256 entries.
bool ImgBmpLoad(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                void* const* levelSlots, const uint32_t* palette);

// The writers of "bmp" (uncompressed) and "rle" (RLE8 for P 8 when that is smaller). False,
// writing nothing, for other than one level of XRGB 8888, RGB 888, RGB 565, RGB 555, BGR 888
// or P 8.
bool ImgBmpSave(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                unsigned levels, TArray<uint8_t>* fileData);
bool ImgBmpSaveRle(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                   unsigned levels, TArray<uint8_t>* fileData);
bool ImgBmpEncode(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                  unsigned levels, bool rle, TArray<uint8_t>* fileData);

// An 8-bit image (rows top-down) from RLE8 codes; bytes past the codes read as 0.
void ImgBmpDecodeRle8(uint8_t* dest, const Coord2u& dims, const uint8_t* codes, size_t bytes);
// Writes the codes of an 8-bit image up to outEnd at most; gives the bytes the whole
// encoding takes.
size_t ImgBmpEncodeRle8(uint8_t* out, uint8_t* outEnd, const uint8_t* image, const Coord2u& dims);
