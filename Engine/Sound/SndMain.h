#pragma once
// The sound system's front: the device the next initialisation uses, the current device,
// the channel preference's row, the sound clock, the global sound variables that sound
// scripts and devices read, the foreground state, and bringing sound up and down. The mute
// and OpenAL devices can be chosen; the others are not built, so their options end in "Sound
// failed to init". Everything runs on the game-logic side, but the decode thread reads the
// current device and the decode steps.

#include <stdint.h>

class CSoundDevice;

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

// The device all calls go to: the null device while sound is off.
CSoundDevice* SndGetDevice();
bool SndIsNullDevice();
// Tests only: makes a device current. The device changes only while the decode thread is
// stopped.
void ISndSetDevice(CSoundDevice* device);

// The channel preference, clamped to 0..4 (2 at first), and the figures of its row.
void SndSetChannelsPref(int level);
int SndGetChannelsPref();
unsigned SndGetDecodeLimit();
unsigned SndGetUpdateInterval();
unsigned SndGetDecodeSteps();  // frames a whole-file decode takes per run

// A volume 0..1 as an attenuation in 1/100 dB: -10000 below 0.01, else 2000 x log10 (volume)
// truncated toward zero. And back: 10^(attenuation / 2000).
int32_t SndVolumeToDb(float volume);
float SndDbToVolume(int32_t attenuation);

// Once per frame: the sound clock and the time since the last update (at most 200 ms),
// finished decode tasks reaped, the device updated; a device that reports itself lost turns
// sound off. Returns the clock.
uint32_t SndUpdate();
uint32_t SndGetCurrentTime();
float SndGetCurrentTimeSeconds();
uint32_t SndGetElapsedMs();
// 4: decodes in progress; the voice, stream, script and cache counts come with the voices.
uint32_t SndGetStatistic(unsigned index);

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
