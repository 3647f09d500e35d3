#pragma once
// The hints the game view gives about the player's heroes as chat lines: free attribute points
// left unspent, and on a game map an empty skill bar or an empty weapon hand. Each names the key
// that opens the window where the player mends it.

#include <stdint.h>

constexpr uint32_t GM_VIEW_HINT_CHANNEL = 11;
// More free points than this, and at least half of the total free, make the attribute hint.
constexpr int32_t GM_VIEW_HINT_FREE_POINTS = 10;

// Whether a hero with these points gets the attribute hint.
bool GmViewAttributeHintDue(int32_t freePoints, uint32_t totalPoints);
// The attribute hint for one hero agent, when due.
void GmViewPostAttributeHint(uint32_t agent);
// Every active hero's hints, as the build gives them.
void GmViewPostHeroHints(bool gameMap, uint32_t mapFlags);
