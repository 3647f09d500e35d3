#pragma once
// The JPEG writer: an XRGB 8888 image through the platform's encoder (Base/Os/Linux/OsJpeg.h)
// at quality 95, appended to a byte array as the encoder writes it. There is no JPEG reader.

#include "Engine/Gr/Img/ImgFmt.h"

#include <stddef.h>
#include <stdint.h>

template <class T>
class TArray;

constexpr unsigned IMG_JPEG_QUALITY = 95;

// The writer of the extension "jpg": XRGB 8888, one level and dims of which neither is 0,
// else false with nothing written. The palette is not used. A failing encode returns false
// with what the encoder wrote left in fileData.
bool ImgJpegSave(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                 unsigned levels, TArray<uint8_t>* fileData);
// Appends count bytes to the TArray<uint8_t> at context.
void ImgJpegStreamWrite(void* context, const void* bytes, size_t count);
