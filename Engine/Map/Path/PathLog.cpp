#include "Engine/Map/Path/PathLog.h"

#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"

int PathLogMissionId() {
    return MapGetCurrent() ? MapGetMissionId() : 0;
}
