#pragma once
// A character in the water: below the surface (z grows downward, so deeper is larger), deep
// when more than 24 units below, and the ripple ghost that follows a wading character
// changing with its movement.

#include <stdint.h>

class CCharView;

// Deeper than this below the surface counts as deep water.
constexpr float CHAR_DEEP_WATER = 24;
// The ripple's sequences while the character moves and while it stands.
constexpr uint32_t CHAR_RIPPLE_MOVING = 0x58ef8db8;
constexpr uint32_t CHAR_RIPPLE_STANDING = 0xc45a93e0;

// The surface height of the current map's water; +infinity (nothing is below it) when the
// map has no water its environment drives, so a map without any stands nobody in water.
float CharViewWaterHeight();
// Sets or clears the two water bits from the position; leaving the water ends the agent's
// ripple.
void CharViewUpdateWater(CCharView* view);
// The animation changed: below the water the ripple follows it (moving or standing).
void CharViewRippleFollow(CCharView* view);
// The agent's ripple ends (leaving the water, dying).
void CharViewStopRipple(CCharView* view);
