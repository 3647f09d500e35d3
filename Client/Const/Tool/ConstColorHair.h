#pragma once
// The hair colours character creation offers, per race, sex and profession.

#include <stdint.h>

#include "Client/Const/Programmer/ConstColor.h"

// count: how many colour records follow the returned one (0 where the race and profession
// have none).
const ConstColorRecord* ConstColorHairGet(unsigned race, unsigned sex, unsigned profession, unsigned* count);
// index: below the number of hair colours.
const uint32_t* ConstColorHairGetFlags(unsigned index);
