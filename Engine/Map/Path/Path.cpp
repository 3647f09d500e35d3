#include "Engine/Map/Path/Path.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"

PathState* PathCreate(const uint32_t guid[4], unsigned startCount, const PathPoint* startPoints) {
    ASSERT(!startCount || startPoints);
    PathState* path = new PathState{{guid[0], guid[1], guid[2], guid[3]}, TArray<PathPoint>()};
    path->startPoints.Add(startPoints, startCount);
    return path;
}

PathState* PathCreateFromData(const uint32_t*, uint32_t bytes, const void* data, MsProgress*) {
    const void* bloatData = data;
    uint32_t bloatDataLength = bytes;
    ASSERT(bloatData || !bloatDataLength);
    LogWrite(LOG_TYPE_ERROR, "Path: Failed to import data.");
    return nullptr;
}

bool PathBloat(unsigned, const MapParams*, uint32_t, uint32_t bytes, const void* data, Terrain*, Props*,
               ZoneComponent*, Collision*, MsProgress*, TArray<uint8_t>* buffer) {
    const void* stripData = data;
    uint32_t stripDataLength = bytes;
    ASSERT(stripData || !stripDataLength);
    ASSERT(buffer);
    LogWrite(LOG_TYPE_ERROR, "Path: Failed to bloat data.");
    return false;
}

void PathDestroy(PathState* path) {
    ASSERT(path);
    delete path;
}
