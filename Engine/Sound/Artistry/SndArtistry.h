#pragma once
// The adaptive-music plug-in: a library in the folder of the registry value "MusicPath" of
// the key "AdaptiveMusic", asked for by its path through the named-library loader. The
// program registers none, so the plug-in is at most "installed but not usable" and music
// plays from its files. Stream calls for a stream that is not the current one do nothing.

#include <stdint.h>

struct WaveFormat;

enum : unsigned {
    ARTISTRY_STATE_NONE = 0,
    ARTISTRY_STATE_INSTALLED = 1,  // the registry value exists
    ARTISTRY_STATE_READY = 2,
    ARTISTRY_STATE_STREAMING = 3,
};

// From the decode thread's start and stop.
bool ArtistryLoad();
void ArtistryUnload();
unsigned ArtistryGetState();

// The music state {1, mode, variable, three script values} -> a stream id, or 0.
uint32_t ArtistryStartStream(const int32_t* musicState);
void ArtistryStopStream(uint32_t stream);
bool ArtistryGetStreamFormat(uint32_t stream, WaveFormat* format);
// Bytes delivered into buffer.
uint32_t ArtistryRead(uint32_t stream, void* buffer, uint32_t bytes);
int32_t ArtistryGetStreamVolume(uint32_t stream);
