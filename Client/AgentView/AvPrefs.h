#pragma once
// The agent views' preferences; the only one is the shadow quality.

#include <stdint.h>

enum : uint32_t {
    AV_PREF_SHADOW_QUALITY = 0,
};

// Any other preference number stops the program.
uint32_t AvPrefsGet(uint32_t pref);
void AvPrefsSet(uint32_t pref, uint32_t value);
