#include "Engine/Map/Sound/MapSound.h"

#include "Base/Rtl/Log.h"

MapSound* MapSoundCreate(const MapParams*, Environment* environment) {
    return new MapSound{environment};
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
