#include "Engine/Map/Environment/Environment.h"

#include "Base/Rtl/Log.h"

Environment* EnvCreateEmpty(const MapParams*) {
    return new Environment{nullptr, nullptr};
}

Environment* EnvLoad(const MapParams*, uint32_t bytes, const void*, const char16_t*, Terrain* terrain,
                     MapWater* water) {
    if (!bytes)
        return new Environment{terrain, water};
    LogWrite(LOG_TYPE_ERROR, "Environment: Failed to import data.");
    return nullptr;
}

void EnvDestroy(Environment* environment) {
    delete environment;
}
