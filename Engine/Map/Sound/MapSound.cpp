#include "Engine/Map/Sound/MapSound.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrHashKey.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/Services/MsChunk.h"

#include <atomic>
#include <string.h>

// ---- Interned names

struct MapSoundName : THashKeyStrI {
    THashLink hashLink;
    std::atomic<int32_t> refs;
    char16_t* text;
};

static THash<MapSoundName, THashKeyStrI>& Names() {
    static THash<MapSoundName, THashKeyStrI> names{&MapSoundName::hashLink};
    return names;
}

static const MapSoundName* Intern(const char16_t* text) {
    if (MapSoundName* name = Names().Find(THashKeyStrI(text))) {
        name->refs.fetch_add(1);
        return name;
    }
    MapSoundName* name = new MapSoundName;
    const unsigned length = StrLen(text);
    name->text = new char16_t[length + 1];
    memcpy(name->text, text, (length + 1) * sizeof(char16_t));
    name->m_str = name->text;
    name->refs.store(1);
    Names().Add(name);
    return name;
}

static void Release(const MapSoundName* constName) {
    if (!constName)
        return;
    MapSoundName* name = const_cast<MapSoundName*>(constName);
    const int32_t prevCount = name->refs.fetch_sub(1);
    ASSERT_MSG(prevCount > 0, "prevCount");
    if (prevCount == 1) {
        Names().Unlink(name);
        delete[] name->text;
        delete name;
    }
}

const char16_t* MapSoundNameText(const MapSoundName* name) {
    ASSERT(name);
    return name->text;
}

int32_t MapSoundNameRefs(const char16_t* text) {
    const MapSoundName* name = Names().Find(THashKeyStrI(text));
    return name ? name->refs.load() : 0;
}

// ---- Groups

static MapSoundStopFn s_stopObserver;

void IMapSoundSetStopObserver(MapSoundStopFn observer) {
    s_stopObserver = observer;
}

static void StopEntry(MapSoundEntry* entry, uint32_t fadeMs) {
    if (!entry->sound)
        return;
    if (s_stopObserver)
        s_stopObserver(entry->sound, fadeMs);
    SndStop(entry->sound, fadeMs);
    HandleClose(entry->sound);
    entry->sound = nullptr;
}

static void ClearGroup(MapSoundGroup* group) {
    for (unsigned i = 0; i < group->entries.Count(); ++i)
        StopEntry(&group->entries[i], MAP_SOUND_OFF_FADE_MS);
    group->entries.SetCount(0);
}

static void Add(MapSoundGroup* group, int32_t key, const MapSoundName* name, float weight) {
    if (!group->enabled)
        return;
    for (unsigned i = 0; i < group->entries.Count(); ++i) {
        MapSoundEntry& entry = group->entries[i];
        if (entry.key != key)
            continue;
        if (entry.stamp == group->stamp) {
            entry.weight += weight;
        } else {
            entry.stamp = group->stamp;
            entry.weight = weight;
        }
        return;
    }
    group->entries.Add(MapSoundEntry{false, group->stamp, key, name, nullptr, weight, 0});
}

// Older stamps first; among equal stamps the heavier entry first.
static bool Before(const MapSoundEntry& a, const MapSoundEntry& b) {
    return a.stamp != b.stamp ? a.stamp < b.stamp : a.weight > b.weight;
}

static void Mix(MapSoundGroup* group, uint32_t startFlags) {
    if (!group->enabled || !group->entries.Count())
        return;
    TArray<MapSoundEntry>& entries = group->entries;
    for (unsigned i = 1; i < entries.Count(); ++i) {
        const MapSoundEntry moving = entries[i];
        unsigned j = i;
        for (; j > 0 && Before(moving, entries[j - 1]); --j)
            entries[j] = entries[j - 1];
        entries[j] = moving;
    }
    float total = 0;
    for (unsigned i = 0; i < entries.Count();) {
        MapSoundEntry& entry = entries[i];
        if (entry.stamp != group->stamp || i >= MAP_SOUND_MIX_MAX) {
            StopEntry(&entry, MAP_SOUND_DROP_FADE_MS);
            entries[i] = entries[entries.Count() - 1];
            entries.SetCount(entries.Count() - 1);
            continue;
        }
        total += entry.weight;
        if (!entry.sound && !entry.failed) {
            entry.sound = SndPlay(MapSoundNameText(entry.name), startFlags);
            entry.failed = !entry.sound;
        }
        ++i;
    }
    if (total < 1)
        total = 1;
    for (unsigned i = 0; i < entries.Count(); ++i) {
        MapSoundEntry& entry = entries[i];
        if (!entry.sound)
            continue;
        entry.volume = entry.weight / total;
        SndSetVolume(entry.sound, entry.volume);
    }
}

// ---- Component

MapSound* MapSoundCreate(const MapParams*, Environment* environment) {
    MapSound* sound = new MapSound;
    sound->environment = environment;
    return sound;
}

void MapSoundDestroy(MapSound* sound) {
    if (!sound)
        return;
    Release(sound->defaults.blendName);
    Release(sound->defaults.nearestName);
    for (unsigned i = 0; i < sound->sources.Count(); ++i) {
        Release(sound->sources[i].blendName);
        Release(sound->sources[i].nearestName);
    }
    for (MapSoundGroup& group : sound->groups)
        ClearGroup(&group);
    delete sound;
}

// The name of an index into the chunk's file names; false for an index past them.
static bool NameAt(const TArray<const char16_t*>& names, uint16_t index, const MapSoundName** out) {
    *out = nullptr;
    if (index == MAP_SOUND_NO_NAME)
        return true;
    if (index >= names.Count())
        return false;
    *out = Intern(names[index]);
    return true;
}

static bool ReadTag(MsReader* reader, unsigned tag) {
    return MsChunkReadTag(MAP_STAGE_STRIP, &reader->cursor, reader->end, tag, nullptr);
}

static bool ReadChunk(MapSound* sound, MsReader* reader, const TArray<const char16_t*>& names) {
    static const uint8_t MAGIC[4] = {'d', 'n', 's', 'm'};
    uint32_t version = 0;
    if (!reader->Has(8) || memcmp(reader->cursor, MAGIC, 4) || !reader->Skip(4) || !reader->U32(&version) ||
        version != MAP_SOUND_VERSION)
        return false;
    uint16_t blend = 0, nearest = 0;
    if (!ReadTag(reader, MAP_SOUND_TAG_DEFAULTS) || !reader->U16(&blend) || !reader->U16(&nearest) ||
        !NameAt(names, blend, &sound->defaults.blendName) || !NameAt(names, nearest, &sound->defaults.nearestName))
        return false;
    uint16_t count = 0;
    if (!ReadTag(reader, MAP_SOUND_TAG_SOURCES) || !reader->U16(&count))
        return false;
    for (unsigned i = 0; i < count; ++i) {
        uint16_t blendIndex = 0, nearestIndex = 0;
        int32_t x = 0, y = 0;
        uint32_t inner = 0, outer = 0, middle = 0;
        if (!reader->U16(&blendIndex) || !reader->U16(&nearestIndex) || !reader->I32(&x) || !reader->I32(&y) ||
            !reader->U32(&inner) || !reader->U32(&outer) || !reader->U32(&middle))
            return false;
        if (!inner || inner > middle || middle > outer)
            continue;
        MapSoundSource source = {};
        source.x = (float)x;
        source.y = (float)y;
        source.inner2 = (float)inner * (float)inner;
        source.middle2 = (float)middle * (float)middle;
        source.outer2 = (float)outer * (float)outer;
        // Appended at once so that a failure further on releases what was interned.
        const unsigned at = sound->sources.Add(source);
        if (!NameAt(names, blendIndex, &sound->sources[at].blendName) ||
            !NameAt(names, nearestIndex, &sound->sources[at].nearestName))
            return false;
    }
    return ReadTag(reader, MS_CHUNK_TAG_END);
}

MapSound* MapSoundLoad(const MapParams* params, uint32_t bytes, const void* data, const char16_t* dependencies) {
    ASSERT(data || !bytes);
    TArray<const char16_t*> names;
    for (const char16_t* name = dependencies; name && *name; name += StrLen(name) + 1)
        names.Add(name);
    MapSound* sound = MapSoundCreate(params, nullptr);
    MsReader reader = MsReaderMake(bytes, data);
    if (!ReadChunk(sound, &reader, names)) {
        LogWrite(LOG_TYPE_ERROR, "Sound: Failed to import data.");
        MapSoundDestroy(sound);
        return nullptr;
    }
    return sound;
}

void MapSoundEnableGroup(MapSound* sound, unsigned group, bool enable) {
    ASSERT(sound);
    ASSERT(group < MAP_SOUND_GROUPS);
    sound->groups[group].enabled = enable;
    if (!enable)
        ClearGroup(&sound->groups[group]);
}

void MapSoundUpdate(MapSound* sound, const Vec3& listener) {
    ASSERT(sound);
    sound->listener = listener;
    MapSoundGroup& blend = sound->groups[MAP_SOUND_GROUP_BLEND];
    MapSoundGroup& nearest = sound->groups[MAP_SOUND_GROUP_NEAREST];
    ++blend.stamp;
    ++nearest.stamp;
    float sum = 0;
    int best = -1;
    float bestD2 = 0;
    for (unsigned i = 0; i < sound->sources.Count(); ++i) {
        const MapSoundSource& source = sound->sources[i];
        const float dy = listener.y - source.y, dx = listener.x - source.x;
        const float d2 = dy * dy + dx * dx;
        if (!(d2 <= source.outer2))
            continue;
        // Radii all equal leave no fading ring: the whole disc is at full weight.
        const float w = d2 < source.inner2 || source.outer2 <= source.inner2
                            ? 1.0f
                            : (source.outer2 - d2) / (source.outer2 - source.inner2);
        if (source.blendName) {
            Add(&blend, (int32_t)i, source.blendName, w);
            sum += w;
        }
        if (!source.nearestName)
            continue;
        if (best < 0) {
            best = (int)i;
            bestD2 = d2;
            continue;
        }
        const MapSoundSource& b = sound->sources[(unsigned)best];
        const bool closer = d2 <= bestD2;
        bool better;
        if (bestD2 > b.middle2)
            better = d2 <= source.middle2 || closer;
        else if (bestD2 <= b.inner2)
            better = d2 <= source.inner2 && closer;
        else
            better = d2 <= source.middle2 && (d2 <= source.inner2 || closer);
        if (better) {
            best = (int)i;
            bestD2 = d2;
        }
    }
    if (sum < 1 && sound->defaults.blendName)
        Add(&blend, -1, sound->defaults.blendName, 1 - sum);
    if (best >= 0) {
        const MapSoundSource& b = sound->sources[(unsigned)best];
        if (bestD2 > b.middle2) {
            if (sound->defaults.nearestName)
                Add(&nearest, -1, sound->defaults.nearestName, (bestD2 - b.middle2) / (b.outer2 - b.middle2));
        } else {
            const float w = bestD2 > b.inner2 ? (b.middle2 - bestD2) / (b.middle2 - b.inner2) : 1.0f;
            Add(&nearest, best, b.nearestName, w);
        }
    } else if (sound->defaults.nearestName) {
        Add(&nearest, -1, sound->defaults.nearestName, 1);
    }
    Mix(&blend, 0);
    Mix(&nearest, 3);
}
