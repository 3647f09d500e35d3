#pragma once
// Music: streamed sound outside the voice system. The first object of the music list is the
// current music; later requests wait behind it, and when it ends only the newest of them
// plays. Each object opens its file (or takes a stream from the music plug-in), has the
// decode thread stream it, plays it on the current device and fades out when stopped.
// Game-logic side.

#include "Base/Rtl/Handle.h"
#include "Engine/Sound/SndDevice.h"

typedef HandleRec* HMusic;

// The current music, unless it is flagged SND_FLAG_MUSIC_KEEP, is stopped by a new request.
constexpr uint32_t SND_FLAG_MUSIC_KEEP = 0x8000;
// The music plays from its file, not asking the plug-in.
constexpr uint32_t SND_FLAG_MUSIC_NO_PLUGIN = 0x10000000;
constexpr uint32_t SND_MUSIC_FADE_MAX_MS = 3500;

// A handle always comes back; while the null device is current it never reaches music.
HMusic SndMusicPlay(const char16_t* file, const SoundParams* params);
bool SndMusicIsPlaying(HMusic music);
void SndMusicSetVolume(HMusic music, float volume);
// Every waiting music goes; the current one fades out over its fade time (ms, at most 3500).
void SndMusicStopAll();
void SndMusicStopFade(uint32_t ms);
void SndMusicDestroyAll();
// From the sound update: the current music makes one step.
void SndMusicUpdate();
void SndMusicOnTypeVolume(unsigned type);
// Objects in the music list, the current one first.
unsigned SndMusicCount();
