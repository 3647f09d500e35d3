#pragma once
// The outside sound kit's device (CFModDevice): the kit mixes, places and outputs; this device
// maps the engine's buffers, voices and settings onto the kit's system, sound and channel
// objects. "fmod.dll" is asked of the loader when the device initialises; on this system
// nothing registers it, so Initialize answers false. Every kit call is made under one lock,
// as the decode thread locks and queries buffers while the game-logic side plays them.

#include "Engine/Sound/SndDevice.h"

#include <stdint.h>

// Buffers made without data are filled from a zero block of this size.
constexpr uint32_t SND_FMOD_ZERO_BYTES = 1411200;

CSoundDevice* SndGetFmodDevice();

// Tests only: the next successful Initialize describes the device in the error report again.
void ISndFmodReportAgain();
