#pragma once
// The map's path maps: the walkable area as planes of trapezoids (plane 0 the ground, every
// other plane one walkable prop surface) joined by portals, with circular obstacles in a
// coarse grid. Answers where a point lies, which route leads to a goal, how far one can walk
// in a direction and which obstacle a move meets. One component per map, used from the
// thread that updates the map; queries share the component's scratch and do not nest.

#include "Base/Rtl/Array.h"
#include "Engine/Map/MapParams.h"
#include "Engine/Map/Path/PathData.h"
#include "Engine/Map/Path/PathDir.h"
#include "Engine/Map/Path/PathObstacle.h"
#include "Engine/Map/PathPosition.h"
#include "Engine/Map/Path/PathSearch.h"

#include <stdint.h>

class MsProgress;
struct Terrain;
struct Props;
struct ZoneComponent;
struct Collision;

struct PathPoint {
    float x, y;
};

// An empty component: no planes, the start points kept.
PathState* PathCreate(const uint32_t guid[4], unsigned startCount, const PathPoint* startPoints);
// The component of a Bloated path chunk; null, logged, when the data do not load.
PathState* PathCreateFromData(const uint32_t guid[4], uint32_t bytes, const void* data, MsProgress* progress);
// Appends the Bloated chunk built from the Stripped one and the other components; false when
// it does not convert.
bool PathBloat(unsigned paramsVersion, const MapParams* params, uint32_t flags, uint32_t bytes, const void* data,
               Terrain* terrain, Props* props, ZoneComponent* zones, Collision* collision, MsProgress* progress,
               TArray<uint8_t>* buffer);
void PathDestroy(PathState* path);

// The map's world rectangle, which the tile map, the obstacle grid and the direction
// queries' end check are laid over; the map core sets it after creating the component.
void PathSetMapRect(PathState* path, const RectF& mapRect);
// False when the data's checksum differed from the one the server expects.
bool PathIsDataValid(const PathState* path);

// Routes (PathSearch), direction queries (PathQueryDirection) and obstacles
// (PathQueryObstacle) are declared by their modules, included above.
// True when the position locates where it stands and no obstacle covers it.
bool PathCheckPosition(PathState* path, const PathPosition& position);
// True when the position locates exactly or within the buffer distance; the position gets
// the located point and its trapezoid.
bool PathLocate(PathState* path, PathPosition* position);

// Plane 0 gives -1, -1, and so does a plane past the last (after its log lines).
void PathGetProp(const PathState* path, uint32_t plane, int32_t* propIndex, int32_t* propLayer);
// 0 (the ground) when the prop surface has no plane.
uint32_t PathGetPropPlane(const PathState* path, int32_t propIndex, int32_t propLayer);
// A disabled plane is never entered through a portal.
void PathDisablePlane(PathState* path, uint32_t plane);
void PathEnablePlane(PathState* path, uint32_t plane);

// Tiles of 96 units over the map rectangle, rows from its largest y: 0 where ground
// trapezoids lie, 1 elsewhere.
void PathGetTileMap(const PathState* path, uint32_t tileDims[2], TArray<uint8_t>* tileMap);
