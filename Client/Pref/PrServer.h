#pragma once
// The game server's copy of the preference data: the bytes it keeps for the character and
// hands back when the character enters a world.

#include <stdint.h>

constexpr uint32_t PREF_SERVER_DATA_MAX = 256;

// Replaces the copy; bytes may be null only with a count of 0.
void PrefSetServerData(uint32_t count, const uint8_t* bytes);
// The copy and its byte count (0 before the server sent one).
const uint8_t* PrefGetServerData(uint32_t* count);
