#include "Engine/Map/Sound/MapSound.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"

MapSound* MapSoundCreate(const MapParams*, Environment* environment) {
    MapSound* sound = new MapSound;
    sound->environment = environment;
    return sound;
}

MapSound* MapSoundLoad(const MapParams* params, uint32_t bytes, const void*, const char16_t*) {
    if (!bytes)
        return MapSoundCreate(params, nullptr);
    LogWrite(LOG_TYPE_ERROR, "Sound: Failed to import data.");
    return nullptr;
}

void MapSoundDestroy(MapSound* sound) {
    delete sound;
}

void MapSoundUpdate(MapSound* sound, const Vec3& listener) {
    sound->listener = listener;
}

void MapSoundEnableGroup(MapSound* sound, unsigned group, bool enable) {
    ASSERT(group < MAP_SOUND_GROUPS);
    sound->groupEnabled[group] = enable;
}
