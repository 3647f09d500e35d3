#pragma once
// Markers over non-player characters.

#include <stdint.h>

constexpr unsigned CONST_NPC_BANGS = 8;

// Model file ids.
struct ConstNpcBangData {
    uint32_t index;
    uint32_t model;
    uint32_t model40;  // when the character's flag word has bit 0x40
    uint32_t model80;  // when it has bit 0x80 and not 0x40
};

const ConstNpcBangData* ConstNpcBangGet(unsigned marker);
// For a marker from outside (the servers): null when it names no marker.
const ConstNpcBangData* ConstNpcBangFind(uint32_t marker);
