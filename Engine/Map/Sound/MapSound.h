#pragma once
// The map's background sounds: sources at points of the map with an inner, a middle and an
// outer radius, and two default sounds for where no source reaches. Blend sounds of every
// source in range play together, weighted by distance; of the nearest sounds only the best
// source's plays, the default one fading in as the listener leaves it.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/MapParams.h"
#include "Engine/Sound/SndMain.h"

#include <stdint.h>

struct Environment;
struct MapSoundName;

struct MapSoundSource {
    const MapSoundName* blendName;
    const MapSoundName* nearestName;
    float x, y;
    float inner2, middle2, outer2;  // squared radii
};

struct MapSoundEntry {
    bool failed;  // could not be started; not tried again while the entry lives
    uint32_t stamp;
    int32_t key;  // the source's index, -1 for the default sound
    const MapSoundName* name;
    HSound sound;
    float weight;
    float volume;  // handed to the sound by the last mix
};

struct MapSoundGroup {
    bool enabled = true;
    uint32_t stamp = 0;
    TArray<MapSoundEntry> entries{10};
};

enum : unsigned {
    MAP_SOUND_GROUP_NEAREST = 0,
    MAP_SOUND_GROUP_BLEND = 1,
    MAP_SOUND_GROUPS = 2,
};

struct MapSound {
    Environment* environment = nullptr;
    Vec3 listener = {};  // of the last update
    MapSoundSource defaults = {};
    TArray<MapSoundSource> sources{9};
    MapSoundGroup groups[MAP_SOUND_GROUPS];
};

constexpr uint32_t MAP_SOUND_VERSION = 2;
enum : unsigned {
    MAP_SOUND_TAG_DEFAULTS = 0,
    MAP_SOUND_TAG_SOURCES = 1,
};
constexpr uint32_t MAP_SOUND_ENTRY_BYTES = 24;
constexpr uint16_t MAP_SOUND_NO_NAME = 0xFFFF;
// Entries heard at once in one group; the weakest beyond them are stopped.
constexpr unsigned MAP_SOUND_MIX_MAX = 4;
constexpr uint32_t MAP_SOUND_OFF_FADE_MS = 500;
constexpr uint32_t MAP_SOUND_DROP_FADE_MS = 1000;

// A map without sound data: no sources, no defaults, both groups on.
MapSound* MapSoundCreate(const MapParams* params, Environment* environment);
// Null, logged, when the chunk is malformed. dependencies: the chunk's file names, each followed
// by its NUL and the list by an empty name; null is an empty list.
MapSound* MapSoundLoad(const MapParams* params, uint32_t bytes, const void* data, const char16_t* dependencies);
// Stops every sound (500 ms fade) and releases the names. Null does nothing.
void MapSoundDestroy(MapSound* sound);

// Weights the sources by the listener's map position and starts, re-weights and stops sounds.
void MapSoundUpdate(MapSound* sound, const Vec3& listener);
// A group switched off stops its sounds with a 500 ms fade and takes no entries until it is on.
void MapSoundEnableGroup(MapSound* sound, unsigned group, bool enable);

// The interned text of a name.
const char16_t* MapSoundNameText(const MapSoundName* name);
// References held on the interned name of this text (0 when it is not interned).
int32_t MapSoundNameRefs(const char16_t* text);

// Tests: called with every sound the component stops and its fade, before the stop.
typedef void (*MapSoundStopFn)(HSound sound, uint32_t fadeMs);
void IMapSoundSetStopObserver(MapSoundStopFn observer);
