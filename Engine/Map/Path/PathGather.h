#pragma once
// Everything that bounds walking on a map, gathered into one list of wall segments numbered
// by plane (0 the ground, n a walkable prop surface) with each plane's portal definitions and
// seed points, then one built path map per plane. The walls come from the ground's slope
// boundary, the collision polygons and the props' surfaces.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/Path/PathBuild.h"
#include "Engine/Map/Path/PathRecord.h"

#include <stdint.h>

class MsProgress;
struct Terrain;
struct Props;
struct Collision;

// The seed points' bound: start points must lie strictly inside it.
constexpr float PATH_START_LIMIT = 131071.0f;

struct PathGatherInput {
    unsigned terrainClass;
    uint32_t mapType;  // bit 0: ground at height 0 or more is walkable
    float minX, maxY;  // of the map rectangle
    unsigned startCount;
    const Vec2* startPoints;
    Terrain* terrain;           // may be null: no ground walls
    const Props* props;         // may be null
    const Collision* collision; // may be null
};

struct PathGathered {
    TArray<PathSegment> segments{4};
    TArray<PathPortalDef> portals{16};
    TArray<PathSeedPoint> seeds{10};
    TArray<uint16_t> planeProps{128};
};

// False, logged, when the map data give nothing to build or a start point lies outside the
// bound (the conversion then fails).
bool PathGatherSegments(const PathGatherInput& input, MsProgress* progress, PathGathered* out);
// Appends the raw path records' segments, portal definitions and seed points; false, logged,
// at a wall point outside the bound (or not a number), which the build cannot take.
bool PathSplitRecords(const PathRecord* records, unsigned count, PathGathered* out);
// The seed point of a start point: rounded, then to a multiple of 4 (toward zero).
PathSeedPoint PathSeedFromStart(const Vec2& start);
// Writes record 8's body: the map count and every plane's records. False, logged, when a
// plane fails, the planes' indices leave a gap, or fewer planes were built than expected.
bool PathBuildMaps(unsigned stage, unsigned expectedPlanes, const PathGathered& gathered, MsProgress* progress,
                   TArray<uint8_t>* out);
