#pragma once
// PCX files (version 5, run-length encoded, 8 bits per plane: P 8, L 8 and RGB 888) and DCX
// files, a table of PCX pages holding a mip chain, one page per level. Files come from
// outside: the probes check every size the loaders rely on.

#include "Engine/Gr/Img/ImgFmt.h"

#include <stddef.h>
#include <stdint.h>

template <class T>
class TArray;

// One level. Bytes per line must be the width, or the width + 1 for an odd width (the even
// padding other writers use); other padded rows are not recognised, nor (with a logged error)
// sides beyond IMG_FILE_MAX_SIDE, fewer codes than one byte per plane of a row, or more rows
// than the codes can give (63 bytes of a plane for each pair).
bool ImgPcxProbe(const void* data, size_t bytes, unsigned* format, Coord2u* dims, unsigned* levels);
// Level 0; the palette, when not null, gets the 256 entries at the end of a P 8 file. Codes
// missing at the end of the data decode as 0.
bool ImgPcxLoad(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                void* const* levelSlots, const uint32_t* palette);
// The writer of "pcx": one level of RGB 888, L 8 or P 8 with sides below 65536, else false
// with nothing written.
bool ImgPcxSave(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                unsigned levels, TArray<uint8_t>* fileData);

// As many levels as pages; a file with more pages than the full chain of page 0 has is not
// recognised, since the chain is all the caller allocates.
bool ImgDcxProbe(const void* data, size_t bytes, unsigned* format, Coord2u* dims, unsigned* levels);
// Page i into level i; the palette comes from page 0.
bool ImgDcxLoad(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                void* const* levelSlots, const uint32_t* palette);
// The writer of "dcx": 1 to 1024 levels, each one page as ImgPcxSave writes it. A page the
// PCX writer refuses ends the save with false and the pages before it in the array.
bool ImgDcxSave(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                unsigned levels, TArray<uint8_t>* fileData);

// Run-length codes of one plane of a row: count values taken every stride bytes from source.
// Writes up to outEnd at most and gives the bytes the whole encoding takes, at most
// 2 x count.
size_t ImgPcxEncodePlane(uint8_t* out, uint8_t* outEnd, const uint8_t* source, unsigned count, unsigned stride);
