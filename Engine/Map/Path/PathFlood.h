#pragma once
// The ground's walkable area, derived from the terrain heights when the path chunk is
// bloated: every terrain triangle is classed by its slope, the walkable ones are flooded from
// the map's start points, the boundary of the flooded area is traced into loops, and the
// simplified loops become the ground plane's wall segments. All in single precision with the
// library's fast reciprocals, since the result enters the map's path checksum.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/Path/PathBsp.h"

#include <stdint.h>

constexpr float PATH_FLOOD_CELL = 96;

enum : uint32_t {
    PATH_FLOOD_BLOCKED = 1,
    PATH_FLOOD_STEEP = 2,
    PATH_FLOOD_FLOODED = 4,
    PATH_FLOOD_PORTAL = 0x10,
    PATH_FLOOD_NEAR = 0x20,
    PATH_FLOOD_LOOP_END = 0x40,
};

struct PathFloodInput {
    unsigned terrainClass;  // the map type word's top byte
    uint32_t dims[2];       // height samples across and down
    const float* heights;   // rows from the map's largest y
    Vec2 origin;            // the map rectangle's min x and max y
    bool walkableAboveZero; // a triangle whose first corner is at height 0 or more is walkable
    unsigned startCount;
    const Vec2* startPoints;
    unsigned portalPointCount;  // even: each pair one portal edge
    const Vec2* portalPoints;
};

// Appends the ground's segments (plane 0, no portal) and shuffles the whole array; false,
// logged, when the boundary trace meets a state it cannot follow (the segments appended so
// far stay, the caller fails the conversion).
bool PathFloodTerrain(const PathFloodInput& input, TArray<PathSegment>* segments);

// The shuffle of the segment array: the minimal-standard generator seeded 0, the whole count
// as modulus at every step.
void PathShuffleSegments(TArray<PathSegment>* segments);

// A segment of plane 0 from two points, its start the greater in (y, then x).
PathSegment PathSegmentMake(double ax, double ay, double bx, double by, uint16_t map, uint16_t portal);
