#pragma once
// The game's compressed texture files, MTEX and MTTX: one DXT image with its mip levels,
// each level packed losslessly at block level. Blocks of a few simple kinds (transparent,
// one alpha, one colour) become short run-length codes in a bit stream; the other blocks are
// stored raw in planes (alpha halves, then colour end points, then colour indices). MTTX
// files of 256 x 256 DXT2 or DXT3 terrain leave out the outer 8 pixels of each 128 x 128
// tile, which the loader mirrors from the pixels inside.
//
// Files come from the archive and the file server: the probe and the loader check every
// size they read.

#include "Engine/Gr/Img/ImgFmt.h"

#include <stddef.h>
#include <stdint.h>

template <class T>
class TArray;

// File header, little-endian.
struct MtexHeader {
    char magic[4];   // "MTEX" or "MTTX"
    char fourCC[4];  // "DXT1" to "DXT5", "DXTA", "DXTL", "DXTN"
    uint16_t width;
    uint16_t height;
};
static_assert(sizeof(MtexHeader) == 12);

// Head of a level record; the payload follows.
struct MtexLevel {
    uint32_t bytes;    // the whole record, head included
    uint32_t methods;  // MTEX_METHOD_* used in the level
};
static_assert(sizeof(MtexLevel) == 8);

enum : uint32_t {
    MTEX_METHOD_TRANSPARENT = 0x01,      // DXT1 blocks of transparent pixels only
    MTEX_METHOD_EXPLICIT_ALPHA = 0x02,   // DXT2, DXT3 blocks of one 4-bit alpha
    MTEX_METHOD_INTERP_ALPHA = 0x04,     // DXT4, DXT5, DXTA, DXTL blocks of one alpha
    MTEX_METHOD_SOLID_COLOR = 0x08,      // blocks of one colour
    MTEX_METHOD_TERRAIN_BORDERS = 0x10,  // mirrored tile borders of a 256 x 256 DXT2, DXT3 level
    MTEX_METHODS = 0x20,
};

// Recognises a file and gives its format, dims and the number of level records it holds.
// Dims of 0 are not recognised: no image can be made of them. A record too short to code its
// level even at the largest expansion its methods allow is refused with a logged error: the
// dims are a claim, and image memory is allocated for them.
bool ImgMtexProbe(const void* data, size_t bytes, unsigned* format, Coord2u* dims, unsigned* levels);
// Unpacks the first levels into an image the caller allocated for the format and dims the
// probe gave. The palette must be null. False when a level's payload is cut short, with the
// levels before it loaded and the rest undefined.
bool ImgMtexLoad(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                 void* const* levelSlots, const uint32_t* palette);

// The writers of the extensions "mtex" and "mttx"; the palette is not used.
bool ImgMtexSave(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                 unsigned levels, TArray<uint8_t>* fileData);
bool ImgMttxSave(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                 unsigned levels, TArray<uint8_t>* fileData);
// Replaces the contents of fileData with a whole file. False, writing nothing, for a format
// that is not compressed, dims of 0 or from 65536 up, no levels, or a file that would reach
// MAX_ALLOC bytes unpacked.
bool ImgMtexEncode(const void* const* levelSlots, unsigned format, const Coord2u& dims, unsigned levels,
                   const char magic[4], TArray<uint8_t>* fileData);

// Turns a one-level MTEX file into one with a full chain (levels scaled bicubically through
// ARGB 8888). With state (the caller's pointer, null before the first call) one step per
// call: 1 after each step before the last; the work is over when *state is null again.
// Without state all at once. 0 when the file cannot be loaded, else the last step gives the
// result of writing the file.
int ImgTextureBloat(const void* data, size_t bytes, TArray<uint8_t>* out, void** state);
