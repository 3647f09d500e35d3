#pragma once
// OpenAL's entry points, from the system's OpenAL Soft loaded by soname at the first use:
// the program links against no OpenAL library. Tests may replace entries in the table (a
// recording one in place of a library's) and the way the device is opened (a loopback
// device rendered on demand instead of the default output).

#include <AL/al.h>
#include <AL/alc.h>

#define OPENAL_API_ENTRIES(X)                                                                   \
    X(alcOpenDevice) X(alcCloseDevice) X(alcCreateContext) X(alcDestroyContext)                 \
    X(alcMakeContextCurrent) X(alcProcessContext) X(alcIsExtensionPresent) X(alcGetString)      \
    X(alcGetProcAddress) X(alGetError) X(alGetString) X(alGetProcAddress) X(alDistanceModel)    \
    X(alGenBuffers) X(alDeleteBuffers) X(alBufferData) X(alGetBufferi) X(alGenSources)          \
    X(alDeleteSources) X(alSourcei) X(alSourcef) X(alSource3f) X(alGetSourcei) X(alSourcePlay)  \
    X(alSourceStop) X(alSourceQueueBuffers) X(alSourceUnqueueBuffers) X(alListener3f)           \
    X(alListenerfv)

struct OpenALApi {
#define OPENAL_API_FIELD(fn) decltype(&::fn) fn;
    OPENAL_API_ENTRIES(OPENAL_API_FIELD)
#undef OPENAL_API_FIELD
};

constexpr const char* OPENAL_SONAME = "libopenal.so.1";

// The table, the library loaded at the first call; null when the library or an entry point
// is missing (logged).
OpenALApi* OpenALGetApi();
// Tests: another library to load; forgets the table (the old library stays loaded).
void OpenALSetSoname(const char* soname);

// Opens the device the OpenAL sound device plays through and gives its context's attributes.
typedef ALCdevice* (*OpenALOpenHook)(const OpenALApi* api, const ALCint** contextAttributes);
// null: the default output device.
void OpenALSetOpenHook(OpenALOpenHook hook);
ALCdevice* OpenALOpen(const ALCint** contextAttributes);
