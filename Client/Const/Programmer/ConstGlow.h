#pragma once
// Glow colours of the agent view.

#include <stdint.h>

constexpr unsigned CONST_GLOWS = 11;

// The glow colour is (c0, c1, c2) / 255 with alpha 1.
struct ConstGlowData {
    uint32_t index;
    uint8_t c0, c1, c2;
};

const ConstGlowData* ConstGlowGet(unsigned glow);
// For a glow from outside (the servers): null when it names no glow.
const ConstGlowData* ConstGlowFind(uint32_t glow);
