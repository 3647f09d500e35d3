#pragma once
// Key codes and key actions as coded text, and the default key map. Key codes 0 to 116 are
// the frame framework's keys; 128 to 297 are key actions.

#include <stdint.h>

constexpr unsigned KEYS = 117;
constexpr unsigned CONST_KEY_UNBOUND = 116;  // the map's value for a key that does nothing
constexpr unsigned CONST_KEY_FIRST = 128;
constexpr unsigned CONST_KEY_TERM = 298;

struct ConstKeyInfo {
    uint32_t name;   // text ids
    uint32_t label;  // name + 1
};

// Keys and actions that share one text and take a number (argument 1, counting up from
// number at first) and, with a non-zero group, the group (argument 2).
struct ConstKeyNumbered {
    uint32_t first;
    uint32_t last;
    uint32_t number;
    uint32_t group;
};

// The character the key gives, when it gives one; else the key's or the action's name.
const char16_t* ConstKeyGetName(unsigned key);
const char16_t* ConstKeyGetActionLabel(unsigned key);
// KEYS entries: the key or action each key code triggers until the user binds it otherwise.
const uint32_t* ConstKeyGetDefaultMap();
// The same table under the name the preferences use.
inline const uint32_t* ConstKeyGetDefaultTable() {
    return ConstKeyGetDefaultMap();
}
