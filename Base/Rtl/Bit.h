#pragma once
// Bit counting without a processor instruction the build may not assume.

#include <stdint.h>

// The number of set bits, 0..32, by octal-digit sums.
inline unsigned BitCount32(uint32_t v) {
    v = v - (((v >> 1) & 0x5b6db6dbu) + ((v >> 2) & 0x09249249u));
    v = (v + (v >> 3)) & 0xc71c71c7u;
    v = v + (v >> 6);
    return ((v >> 12) + (v >> 24) + v) & 0x3f;
}
