#pragma once
// The sound system's front: the device the next initialisation uses, the global sound
// variables that sound scripts and devices read, the foreground state, and bringing sound
// up and down. Only the null device exists yet: sound comes up silent, and every device
// option but "none" ends in "Sound failed to init". Everything runs on the game-logic side.

#include <stdint.h>

enum : int {
    SND_DEVICE_AUTO = 0,
    SND_DEVICE_FMOD = 1,
    SND_DEVICE_DSOUND = 2,
    SND_DEVICE_MUTE = 3,
    SND_DEVICE_NONE = 4,
    SND_DEVICE_OPENAL = 5,
};

void SndSetDeviceOption(int option);
int SndGetDeviceOption();

// seed 0 draws one. Needs the category and reverb files read first.
void SndInitialize(uint32_t seed);
// Sound off: variables, categories and presets freed, the null device current.
void SndResetState();
// True between a successful initialisation and the next reset.
bool SndIsOn();

// Whether the program is in the foreground; on at first.
void SndSetForeground(bool foreground);
bool SndGetForeground();

// 0 for a key that was never set.
void SndSetGlobalVar(uint32_t key, int32_t value);
int32_t SndGetGlobalVar(uint32_t key);

// How much voice room is free, 0 to 1; 1 at first.
float SndGetLoadFactor();
