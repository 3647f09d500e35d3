#pragma once
// The sound system's front: the device options and the current device, the channel
// preference's row, the sound clock, the listener, the per-type volumes and faders, playing,
// moving and stopping sounds through HSound handles, the global sound variables and
// callbacks, and bringing sound up and down. The FMOD and DirectSound devices find no library
// on Linux: where the options name them and they fail to start, OpenAL is tried instead.
// Everything runs on the game-logic side, but the decode thread reads the current device
// and the decode steps.

#include "Base/Rtl/Handle.h"
#include "Engine/Sound/SndDevice.h"

#include <stdint.h>

typedef HandleRec* HSound;

enum : int {
    SND_DEVICE_AUTO = 0,
    SND_DEVICE_FMOD = 1,
    SND_DEVICE_DSOUND = 2,
    SND_DEVICE_MUTE = 3,
    SND_DEVICE_NONE = 4,
    SND_DEVICE_OPENAL = 5,
};

enum : int {
    SND_MIX_HARDWARE = 0,
    SND_MIX_HARDWARE_FEW = 1,
    SND_MIX_SOFTWARE = 2,
};

void SndSetDeviceOption(int option);
int SndGetDeviceOption();
void SndSetWindow(void* window);
void* SndGetWindow();
// Options the device reads when it starts: a change while sound is on restarts it.
void SndSetHardware3d(bool on);
bool SndGetHardware3d();
void SndSetOpenAL(bool on);
bool SndGetOpenAL();
void SndSetForceStereo(bool on);
bool SndGetForceStereo();
void SndSetReverbEnabled(bool on);
bool SndGetReverbEnabled();
void SndSetBackgroundSound(bool on);
bool SndGetBackgroundSound();
int SndGetMixMode();
unsigned SndGetVoiceLimit();
unsigned SndGetSpeakerMode();
void SndResetOptions();
// Brings sound down and up again on the device the options choose.
void SndReinitialize();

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

// A file as the sound messages name it: "%#08x" of its id for an archive path, else the path
// itself. buffer holds SND_FILE_LABEL_CHARS.
constexpr unsigned SND_FILE_LABEL_CHARS = 16;
const char16_t* SndFileLabel(const char16_t* path, char16_t* buffer);

// Once per frame: the sound clock and the time since the last update (at most 200 ms),
// finished decode tasks reaped, the device updated; a device that reports itself lost turns
// sound off. Returns the clock.
uint32_t SndUpdate();
uint32_t SndGetCurrentTime();
float SndGetCurrentTimeSeconds();
uint32_t SndGetElapsedMs();
float SndGetElapsedSeconds();
// 0 voices in use, 1 streaming voices, 2 scheduled script sounds, 3 cache bytes, 4 decodes.
uint32_t SndGetStatistic(unsigned index);

// Volumes per sound type, 0..1, and their faders.
void SndSetTypeVolume(unsigned type, float volume);
float SndGetTypeVolume(unsigned type);
void SndFadeTypeVolume(unsigned type, float scale, uint32_t ms);
void SndSetMasterScale(float scale);
// The master scale a type's fader applies, 0..1.
float SndGetTypeScale(unsigned type);

// A volume fading over the sound clock; its attenuation follows at each refresh.
struct SoundTypeFader {
    float scale = 1.0f;
    float startValue = 1.0f;
    float target = 1.0f;
    uint32_t startTime = 0;
    uint32_t endTime = 0;
    int32_t attenuation = 0;
    bool active = false;
};
void SndFaderFadeTo(SoundTypeFader* fader, float target, uint32_t ms);
void SndFaderRefresh(SoundTypeFader* fader);
int32_t SndGetTypeAttenuation(unsigned type);

// The listener: stored only when it moved or turned past the preference's thresholds.
void SndSetListener(const SndVector* position, const SndVector* forward);
void SndSetRolloff(float rolloff, float minFactor, float maxFactor, float defaultDistance);
void SndSetListenerDirty();
const SndVector* SndGetListenerPosition();
const SndVector* SndGetListenerForward();
float SndGetMoveThreshold();
// Squared (max-distance factor x default distance), and the squared factor.
float SndGetAudibleRangeSq();
float SndGetMaxDistanceFactorSq();

// Sounds. A handle comes back also while sound is off; it then never reaches a sound.
HSound SndPlay(const char16_t* file, uint32_t flags);
HSound SndPlay3d(const char16_t* file, uint32_t flags, const SndVector* position, float distance);
HSound SndCreate(const char16_t* file, const SoundParams* params);
void SndDetach(HSound sound);
void SndStop(HSound sound, uint32_t fadeMs);
void SndStopAll(uint32_t fadeMs);
bool SndIsPlaying(HSound sound);
void SndSetVolume(HSound sound, float volume);
bool SndSetPosition(HSound sound, const SndVector* position);
void SndSetScriptVar(HSound sound, uint32_t key, int32_t value);
float SndGetLevel(HSound sound);

typedef void (*SndCallback)(void* param);
void SndRegisterCallback(SndCallback fn, uint32_t key, void* param);
void SndUnregisterCallback(uint32_t key);
void SndRunCallback(uint32_t key);
void SndSetMusicMode(int32_t mode, int32_t variant);
int32_t SndGetMusicMode();
// What the music plug-in is started with: {1, mode, variable, three script values}.
const int32_t* SndGetMusicState();
void SndSetMusicVar(int32_t value);
// The music state's three script values, set by a script that starts music.
void SndSetMusicScriptValues(int32_t value1, int32_t value2, int32_t value3);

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
