#pragma once
// The skin colours character creation offers, per race, sex and profession.

#include <stdint.h>

#include "Client/Const/Programmer/ConstColor.h"

// count: how many colour records follow the returned one (0 where the race and profession
// have none).
const ConstColorRecord* ConstColorSkinGet(unsigned race, unsigned sex, unsigned profession, unsigned* count);
// index: below the number of skin colours.
const uint32_t* ConstColorSkinGetFlags(unsigned index);
