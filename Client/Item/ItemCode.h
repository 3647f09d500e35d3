#pragma once
// An item's modifiers: 32-bit code words in the server's order, ending with the terminator.
// Bits 30-31 the word's class (3 in both: the terminator), 20-29 the modifier id, 18 hidden
// from the name composer, 8-17 the first argument, 0-7 the second; 0-17 read whole are the
// modifier's value. A lookup takes the first word with the modifier id.

#include <stdint.h>

constexpr uint32_t ITEM_CODE_TERMINATOR = 0xC0000000;
constexpr uint32_t ITEM_CODE_CLASS_MASK = 0xC0000000;
// The server sends at most this many words; the terminator is added on top.
constexpr unsigned ITEM_CODE_MAX_WORDS = 64;

inline uint32_t ItemCodeGetModifier(uint32_t word) {
    return (word >> 20) & 0x3FF;
}
inline uint32_t ItemCodeGetArg1(uint32_t word) {
    return (word >> 8) & 0x3FF;
}
inline uint32_t ItemCodeGetArg2(uint32_t word) {
    return word & 0xFF;
}
inline uint32_t ItemCodeGetValue(uint32_t word) {
    return word & 0x3FFFF;
}
inline bool ItemCodeIsTerminator(uint32_t word) {
    return (word & ITEM_CODE_CLASS_MASK) == ITEM_CODE_TERMINATOR;
}
inline uint32_t ItemCodeMake(uint32_t modifier, uint32_t value) {
    return ((modifier & 0x3FF) << 20) | (value & 0x3FFFF);
}

// The first word of the modifier before the terminator, or null.
const uint32_t* ItemCodeFind(const uint32_t* code, uint32_t modifier);
// The first argument (bits 8-17) of the modifier, or def.
uint32_t ItemCodeGetArg(const uint32_t* code, uint32_t modifier, uint32_t def);
// The value (bits 0-17) of the modifier, or def.
uint32_t ItemCodeGetModValue(const uint32_t* code, uint32_t modifier, uint32_t def);
// True when the server's words can be stored: at most ITEM_CODE_MAX_WORDS, none of them a
// terminator (the stored code ends at the first one, so a terminator inside would hide the
// words after it and one at the end would be doubled).
bool ItemCodeIsValid(const uint32_t* words, unsigned count);
