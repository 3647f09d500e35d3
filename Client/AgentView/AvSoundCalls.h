#pragma once
// The agent views' fixed sound effects and plain file plays: fire and forget at a position
// (none: at the listener), with a raised priority on request.

#include "Engine/Sound/SndMain.h"

#include <stdint.h>

// Effect 0 is the only one; a higher number (the server's) is logged and ignored.
constexpr uint32_t SOUND_EFFECTS = 1;

void AvSoundPlayEffect(uint32_t effect, const SndVector* position, bool priority);
// The handle is null when the sound is not kept (always so: these plays keep none).
HSound AvSoundPlayFile(const char16_t* file, const SndVector* position, bool priority);
