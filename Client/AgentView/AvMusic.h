#pragma once
// Fight music: once a second the agent views weigh the levels of the enemies near the camera
// against the levels of the own side; with a recent combat alert and enough intensity the
// music turns to its combat mode, and back when the fight fades. The music itself (modes,
// scripts, global sound variables) is the sound front's; this only decides when to switch
// and what to tell the music scripts, and selects the presets of the agent views' API.

#include <stdint.h>

// Global sound variables the music scripts read.
constexpr uint32_t AV_MUSIC_VAR_GLOW = 0xccbdd8bd;       // a glowing enemy was counted
constexpr uint32_t AV_MUSIC_VAR_INTENSE = 0x44f40ce5;    // the intensity passed 1.5
constexpr uint32_t AV_MUSIC_VAR_COMBAT = 0x8f249bb0;     // the combat state
// The key the music scripts call back under.
constexpr uint32_t AV_MUSIC_CALLBACK_KEY = 0x4f262824;
// Music modes of the sound front.
constexpr int32_t AV_MUSIC_MODE_NORMAL = 0;
constexpr int32_t AV_MUSIC_MODE_COMBAT = 2;

void AvMusicStartup();
void AvMusicShutdown();
// Once a frame from the agent views' tick.
void AvMusicUpdate(float dt);
// An effect tied a character to an attacker of the other side.
void AvMusicResetCombatTimer();
// A preset row's music mode and variant; presets past the table are ignored.
void AvMusicSetPreset(uint32_t preset);
// The music scripts' call: a fight faded to 0.2 or less while combat music plays ends it.
void AvMusicOnSoundCallback(void* param);

// For the tests.
float IAvMusicGetIntensity();
uint32_t IAvMusicGetCombatState();
float IAvMusicGetCombatTimer();
