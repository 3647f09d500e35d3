#pragma once
// The two packed forms of an item's colour, unpacked into an adjustment over the dye colours
// of the item's material (ConstItemGetMaterialColor).

#include <stdint.h>

#include "Client/Const/Programmer/ConstColor.h"
#include "Client/Const/Tool/ConstItem.h"

constexpr uint32_t ITEM_COLOR_IDENTITY = 0;
// Set in the item flags when the packed colour is the dye form (4-bit dye groups) rather
// than the quantised adjustment.
constexpr uint32_t ITEM_COLOR_FLAG_DYE_FORM = 0x20000000;
constexpr uint32_t ITEM_COLOR_DEFAULT_QUANTISED = 0xe038;
constexpr unsigned ITEM_COLOR_DYE_GROUPS_MAX = 4;

// packed and the flags come from the server: a value that names no colour is refused
// (false) and leaves the unchanged adjustment.
bool ConstItemColorUnpack(uint32_t packed, uint32_t itemFlags, unsigned material, ColorAdjust* result);
bool ConstItemColorUnpackMaterial(uint32_t packed, unsigned material, ColorAdjust* result);
bool ConstItemColorIsDefault(uint32_t packed, uint32_t itemFlags);
// 0 for an index of 8 or more.
unsigned ConstItemColorGetDyeIndex(unsigned index);
