#pragma once
// The creation screen's interface sounds, played from the archive by file id.

#include <stdint.h>

constexpr uint32_t CR_SOUND_CLICK = 175328;
// The pick, slider and name sounds use the screen's click.
constexpr uint32_t CR_SOUND_PICK = CR_SOUND_CLICK;

void CrPlaySound(uint32_t fileId);
