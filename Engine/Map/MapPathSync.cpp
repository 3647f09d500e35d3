#include "Engine/Map/MapPathSync.h"

static bool s_outOfSync;

bool MapIsPathInSync() {
    return !s_outOfSync;
}

void MapSetPathInSync(bool inSync) {
    s_outOfSync = !inSync;
}
