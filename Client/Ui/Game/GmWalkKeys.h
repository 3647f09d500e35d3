#pragma once
// The key actions walking answers, claimed on the frame that hands them on (the game view).

#include <stdint.h>

void GmWalkRegisterKeys(uint32_t frameId);
