#pragma once
// The map's locations: two lists of points with a value and an angle. Shipped as tagged
// records of 11-byte entries, bloated into 16-byte entries of floats.

#include "Base/Rtl/Array.h"

#include <stdint.h>

constexpr uint32_t LOC_SIGNATURE = 0x090923F8;
constexpr unsigned LOC_LISTS = 2;

struct LocEntry {
    float x, y;
    float value;
    float angle;  // radians
};

struct Locations {
    TArray<LocEntry> lists[LOC_LISTS]{TArray<LocEntry>(16), TArray<LocEntry>(16)};
};

Locations* LocCreate();
void LocDestroy(Locations* locations);
// The Bloated chunk's locations, or null when it does not parse.
Locations* LocLoad(uint32_t bytes, const void* data);
// Appends the Bloated chunk for a Stripped one; false (dst partly written) when it does not
// parse.
bool LocBloat(uint32_t srcBytes, const void* src, TArray<uint8_t>* dst);
