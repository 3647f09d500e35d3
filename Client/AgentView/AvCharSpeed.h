#pragma once
// What the character client tells a character's view about its attack animations: the speed
// base with its modifier, and whether the view may tint the character. Kept per agent until
// the view takes them over; an agent the server names again replaces its values.

#include <stdint.h>

// base positive, modifier zero or more (the caller checks the server's values).
void AvCharSetAttackSpeed(uint32_t agent, float base, float modifier);
// False without values: base 1, modifier 0.
bool AvCharGetAttackSpeed(uint32_t agent, float* base, float* modifier);
void AvCharSetTintAllowed(uint32_t agent, bool allowed);
// True until the server says otherwise.
bool AvCharIsTintAllowed(uint32_t agent);
void AvCharSpeedReset(uint32_t agent);
void AvCharSpeedClearAll();
