#pragma once
// Geometry of a mip chain: how many levels a full chain has and how many bytes a level takes.

#include "Engine/Gr/Img/ImgFmt.h"

#include <stdint.h>

unsigned ImgCalcLevelCount(const Coord2u& dims);
// Bytes of level level of a chain whose level 0 is dims; 64 bits, since file headers can
// ask for levels far beyond what the heap gives (callers refuse sizes from MAX_ALLOC up).
// A size past 64 bits gives UINT64_MAX.
uint64_t ImgCalcLevelSize(unsigned bitCount, const Coord2u& blockSize, const Coord2u& dims, unsigned level);
uint64_t ImgCalcFormatLevelSize(unsigned format, const Coord2u& dims, unsigned level);
