#pragma once
// The creation preview's profession request: the server re-equips the preview character and
// reports its professions back as UI_MSG_AGENT_PROFESSIONS.

#include <stdint.h>

constexpr uint32_t CHAR_CS_CREATE_PROFESSION = 96;

// chapter 0 to 3 (0 for a player-versus-player character), profession 1 to 10; both travel as
// bytes. True when the game connection took it.
bool CharCliRequestCreateProfession(uint32_t chapter, uint32_t profession);
