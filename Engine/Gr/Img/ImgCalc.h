#pragma once
// Geometry of a mip chain: how many levels a full chain has and how many bytes a level takes;
// and the bound on the images that files may describe.

#include "Engine/Gr/Img/ImgFmt.h"

#include <stdint.h>

// The longest side an image file may give. The program draws nothing larger (the device caps
// its textures well below this) and a file's header is just a claim: a larger one is refused
// before anything is allocated for it.
constexpr uint32_t IMG_FILE_MAX_SIDE = 16384;

unsigned ImgCalcLevelCount(const Coord2u& dims);
// Bytes of level level of a chain whose level 0 is dims; 64 bits, since file headers can
// ask for levels far beyond what the heap gives (callers refuse sizes from MAX_ALLOC up).
// A size past 64 bits gives UINT64_MAX.
uint64_t ImgCalcLevelSize(unsigned bitCount, const Coord2u& blockSize, const Coord2u& dims, unsigned level);
uint64_t ImgCalcFormatLevelSize(unsigned format, const Coord2u& dims, unsigned level);

// Whether an image file's reader may take the image its header describes: both sides of dims
// from 1 to IMG_FILE_MAX_SIDE, and needed (what the image takes, in units the reader picks) no
// more than held (the most that the file's data can give in those units, at the format's
// largest expansion). A refusal is logged as an error naming the reader.
bool ImgCalcFileImageFits(const char* reader, const Coord2u& dims, uint64_t needed, uint64_t held);
// The second half alone, for a reader whose caller meets the longest side itself.
bool ImgCalcFileDataHolds(const char* reader, const Coord2u& dims, uint64_t needed, uint64_t held);
