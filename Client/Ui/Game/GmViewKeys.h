#pragma once
// The key actions the game view claims: those of a player's own character and walking, and
// those every viewer has. Claimed afresh at every build.

#include <stdint.h>

// Drops the view's claims and makes them again.
void GmViewRegisterKeys(uint32_t frameId, bool observer);
