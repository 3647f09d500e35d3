#pragma once
// Photoshop files, their merged image only: 8 bits per channel, grey, indexed or RGB, with or
// without alpha, raw or run-length packed. The writer makes raw files; next to it the raw
// writer dumps level 0 with no header at all.
//
// Files come from users: the loader checks every length and packet against the data and the
// image, and refuses files it cannot read although the probe accepted them.

#include "Engine/Gr/Img/ImgFmt.h"

#include <stddef.h>
#include <stdint.h>

template <class T>
class TArray;

// One level: L 8, P 8, RGB 888 or ARGB 8888. Not recognised: sections past the end of the
// data, compression other than raw and run-length, and (with a logged error) sides beyond
// IMG_FILE_MAX_SIDE or more pixels than the data can give (raw planes whole, a packed pair
// 128 bytes at most).
bool ImgPsdProbe(const void* data, size_t bytes, unsigned* format, Coord2u* dims, unsigned* levels);
// Into an image the caller allocated for what the probe gave; the palette of an indexed file
// when palette is not null. False for what the probe refuses, an indexed file without a
// 768-byte palette, a grey or indexed file of more than one channel, and packed rows that run
// past the data or do not end at their byte counts.
bool ImgPsdLoad(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                void* const* levelSlots, const uint32_t* palette);

// The writers of the extensions "psd" (ARGB 8888, RGB 888, L 8, P 8) and "raw" (any format
// but P 8); both take one level only, else false with nothing written.
bool ImgPsdSave(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                unsigned levels, TArray<uint8_t>* fileData);
bool ImgRawSave(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                unsigned levels, TArray<uint8_t>* fileData);
