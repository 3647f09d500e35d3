// Map sound chunks: any bytes load or fail, a loaded component mixes for listeners all over
// its sources with volumes in range, and a failed or destroyed component gives back every
// name it interned.
//
// Input: a byte giving how many names (0 to 7) the Dependencies list holds, then the chunk.

#include "Engine/Map/Sound/MapSound.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size || size > 0xFFFFFFFF)
        return 0;
    static const char16_t NAMES[] = u"a.wav\0A.WAV\0b.wav\0c/d.wav\0e.wav\0f.wav\0g.wav\0";
    static const char16_t* const EACH[] = {u"a.wav", u"b.wav", u"c/d.wav", u"e.wav", u"f.wav", u"g.wav"};
    char16_t list[sizeof(NAMES) / sizeof(NAMES[0]) + 1];
    unsigned count = data[0] & 7, at = 0;
    for (unsigned n = 0; n < count; ++at)
        if (!(list[at] = NAMES[at]))
            ++n;
    list[at] = 0;
    MapSound* sound = MapSoundLoad(nullptr, (uint32_t)(size - 1), data + 1, list);
    if (sound) {
        for (unsigned step = 0; step < 24; ++step) {
            Vec3 listener = {0, 0, 0};
            if (sound->sources.Count()) {
                const MapSoundSource& s = sound->sources[step % sound->sources.Count()];
                listener = {s.x + (float)(step % 5) * 7.0f, s.y - (float)(step % 3) * 11.0f, 0};
            }
            if (step == 10)
                MapSoundEnableGroup(sound, MAP_SOUND_GROUP_NEAREST, false);
            if (step == 16)
                MapSoundEnableGroup(sound, MAP_SOUND_GROUP_NEAREST, true);
            MapSoundUpdate(sound, listener);
            for (const MapSoundGroup& group : sound->groups) {
                if (group.entries.Count() > MAP_SOUND_MIX_MAX)
                    abort();
                for (unsigned i = 0; i < group.entries.Count(); ++i) {
                    const float v = group.entries[i].volume;
                    if (group.entries[i].sound && !(v >= 0 && v <= 1))
                        abort();
                }
            }
        }
        MapSoundDestroy(sound);
    }
    for (const char16_t* name : EACH)
        if (MapSoundNameRefs(name))
            abort();
    return 0;
}
