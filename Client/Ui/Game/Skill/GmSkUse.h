#pragma once
// Using a skill of the controlled character's skill bar from a key: on the selected target
// when there is one, else without one.

#include <stdint.h>

constexpr unsigned GM_SK_BAR_SLOTS = 8;

// Whether the request went out; slots past the bar are refused (logged).
bool GmSkUseSlot(unsigned slot);
