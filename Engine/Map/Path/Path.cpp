#include "Engine/Map/Path/Path.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Engine/Map/Path/PathDebug.h"
#include "Engine/Map/Path/PathImport.h"
#include "Engine/Map/Path/PathLocate.h"
#include "Engine/Map/Path/PathLog.h"
#include "Engine/Map/Path/PathTileMap.h"

#include <math.h>
#include <stdlib.h>

constexpr unsigned NODE_CACHE_IDS = 512;

static PathState* NewState(const uint32_t guid[4]) {
    PathState* path = new PathState();
    path->staticData = new PathStaticData();
    for (int i = 0; i < 4; ++i)
        path->staticData->guid[i] = guid[i];
    path->mapRect = {0, 0, 0, 0};
    PoolInit(&path->nodePool);
    path->debugModel = nullptr;
    return path;
}

// Sizes the scratch that the queries index by plane and trapezoid.
static void SizeScratch(PathState* path) {
    const PathStaticData* data = path->staticData;
    path->mapFlags.SetCountZero(data->map.Count());
    path->nodeByTrapezoid.SetCountZero(data->trapezoidIdCount);
    path->trapezoidMarks.SetCountZero(data->trapezoidIdCount);
    IdCacheInit(&path->nodeCache, NODE_CACHE_IDS);
}

PathState* PathCreate(const uint32_t guid[4], unsigned startCount, const PathPoint* startPoints) {
    ASSERT(!startCount || startPoints);
    PathState* path = NewState(guid);
    for (unsigned i = 0; i < startCount; ++i)
        path->staticData->startPoints.Add({startPoints[i].x, startPoints[i].y});
    SizeScratch(path);
    return path;
}

PathState* PathCreateFromData(const uint32_t guid[4], uint32_t bytes, const void* data, MsProgress* progress) {
    const void* bloatData = data;
    uint32_t bloatDataLength = bytes;
    ASSERT(bloatData || !bloatDataLength);
    PathState* path = NewState(guid);
    if (!PathImport(path, bloatDataLength, bloatData, progress)) {
        PathDestroy(path);
        return nullptr;
    }
    SizeScratch(path);
    return path;
}

// PathBloat is in PathBloat.cpp.

void PathDestroy(PathState* path) {
    ASSERT(path);
    PathDebugRelease(path);
    if (PathStaticData* data = path->staticData) {
        for (unsigned i = 0; i < data->map.Count(); ++i)
            free(data->map[i].block);
        delete data;
    }
    path->priQ.Clear();
    PoolFreeAll(&path->nodePool);
    delete path;
}

void PathSetMapRect(PathState* path, const RectF& mapRect) {
    path->mapRect = mapRect;
}

bool PathIsDataValid(const PathState* path) {
    return !path->staticData->crcMismatch;
}

bool PathCheckPosition(PathState* path, const PathPosition& position) {
    PathPosition located;
    if (!PathLocatePosition(path, position, &located))
        return false;
    if (located.position.x != position.position.x || located.position.y != position.position.y)
        return false;
    return !PathObstaclesCover(&path->staticData->obstacles, path->mapRect, position.position);
}

bool PathLocate(PathState* path, PathPosition* position) {
    PathPosition located;
    if (!PathLocatePosition(path, *position, &located))
        return false;
    *position = located;
    return true;
}

void PathGetProp(const PathState* path, uint32_t plane, int32_t* propIndex, int32_t* propLayer) {
    const PathStaticData* data = path->staticData;
    bool outside = plane >= data->map.Count();
    if (outside)
        LogWrite(LOG_TYPE_PERF, "PathGetProp: Map=%d (guid=%08x-%08x-%08x-%08x)", plane, data->guid[0],
                 data->guid[1], data->guid[2], data->guid[3]);
    ASSERT_MSG(propIndex && propLayer, "propIndex && propLayer");
    if (outside) {
        LogWrite(LOG_TYPE_PERF, "PathGetProp: mission=%d map=%d", PathLogMissionId(), plane);
        // No such plane: answered like the ground.
        *propIndex = -1;
        *propLayer = -1;
        return;
    }
    *propIndex = data->map[plane].propIndex;
    *propLayer = data->map[plane].propLayer;
}

uint32_t PathGetPropPlane(const PathState* path, int32_t propIndex, int32_t propLayer) {
    uint32_t key = (uint32_t)propIndex << 16 | (uint32_t)propLayer;
    const TArray<PathPropPlane>& planes = path->staticData->propPlanes;
    for (unsigned i = 0; i < planes.Count(); ++i)
        if (planes[i].key == key)
            return planes[i].plane;
    return 0;
}

void PathDisablePlane(PathState* path, uint32_t plane) {
    ASSERT_MSG(plane < path->mapFlags.Count(), "index < m_count");
    path->mapFlags[plane] |= PATH_MAP_DISABLED;
}

void PathEnablePlane(PathState* path, uint32_t plane) {
    ASSERT_MSG(plane < path->mapFlags.Count(), "index < m_count");
    path->mapFlags[plane] &= ~PATH_MAP_DISABLED;
}

void PathGetTileMap(const PathState* path, uint32_t tileDims[2], TArray<uint8_t>* tileMap) {
    ASSERT(tileDims);
    ASSERT(tileMap);
    const RectF& r = path->mapRect;
    float width = roundf((r.x1 - r.x0) / PATH_TILE_SIZE);
    float height = roundf((r.y1 - r.y0) / PATH_TILE_SIZE);
    tileDims[0] = width > 0 ? (uint32_t)width : 0;
    tileDims[1] = height > 0 ? (uint32_t)height : 0;
    tileMap->SetCount(tileDims[0] * tileDims[1]);
    for (unsigned i = 0; i < tileMap->Count(); ++i)
        (*tileMap)[i] = 1;
    PathRasterizeTileMap(path, {r.x0, r.y1}, tileDims[0], tileDims[1], tileMap->Ptr());
}
