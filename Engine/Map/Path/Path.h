#pragma once
// The map's path maps. Until the path chunk's import and the path build exist, only the
// path component of a map without path data is built: no planes, the start points kept; a
// path chunk is refused.

#include "Base/Rtl/Array.h"
#include "Engine/Map/MapParams.h"

#include <stdint.h>

class MsProgress;
struct Terrain;
struct Props;
struct ZoneComponent;
struct Collision;

struct PathPoint {
    float x, y;
};

struct PathState {
    uint32_t guid[4];
    TArray<PathPoint> startPoints;
};

PathState* PathCreate(const uint32_t guid[4], unsigned startCount, const PathPoint* startPoints);
// Null, logged, when the data do not load.
PathState* PathCreateFromData(const uint32_t guid[4], uint32_t bytes, const void* data, MsProgress* progress);
// Appends the Bloated chunk built from the Stripped one and the other components; false when
// it does not convert.
bool PathBloat(unsigned paramsVersion, const MapParams* params, uint32_t flags, uint32_t bytes, const void* data,
               Terrain* terrain, Props* props, ZoneComponent* zones, Collision* collision, MsProgress* progress,
               TArray<uint8_t>* buffer);
void PathDestroy(PathState* path);
