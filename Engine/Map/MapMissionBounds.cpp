#include "Engine/Map/MapMissionBounds.h"

#include "Engine/Map/MapMission.h"
#include "Engine/Map/MapObject.h"

bool MapGetMissionBounds(Vec3* eye, Vec3* target) {
    // A test's line-of-sight stand-in counts as created but has no record: ask for the map itself.
    if (!MapGetCurrent())
        return false;
    MapGetMissionCamera(eye, target);
    return true;
}
