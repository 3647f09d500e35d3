#pragma once
// Music settings by the music index the game server names.

#include <stdint.h>

constexpr unsigned CONST_MUSIC_MODES = 23;

// The sound system's music mode and variant of a music index; false, with nothing written,
// for an index the table does not hold (the index comes from the game server).
bool ConstMusicGet(uint32_t index, uint32_t* mode, uint32_t* variant);
