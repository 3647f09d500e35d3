#include "Engine/Map/MapEnvironmentColor.h"

#include "Base/Rtl/Log.h"
#include "Engine/Map/MapObject.h"

bool MapGetEnvironmentColor(unsigned type, EnvLightColors* colors) {
    *colors = {};
    if (type > 1) {
        LogWrite(LOG_TYPE_ERROR, "Environment colour type %u refused: 0 or 1", type);
        return false;
    }
    MapObject* map = MapGetCurrent();
    if (!map || !map->environment)
        return false;
    EnvGetLightColors(map->environment, type, colors);
    return true;
}
