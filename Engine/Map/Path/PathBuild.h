#pragma once
// The path map build: the wall segments of one plane become a trapezoidal decomposition of
// its walkable area (trapezoids with horizontal top and bottom edges, their neighbours, the
// point-location graph and the portals to other planes), written as the plane's ten records
// of the Bloated path chunk. Segments are inserted one by one, each splitting the trapezoids
// it crosses. The written bytes enter the map's path checksum, so the insertion order, the
// one tolerance (0.01), the double arithmetic and every numbering rule are kept exactly.
// Map data that breaks the build's expectations raises the builder's failure flag (logged):
// the plane is not built, nothing stops.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Path/PathBsp.h"
#include "Engine/Map/Path/PathChunkWrite.h"

#include <stdint.h>

class MsProgress;

constexpr double PATH_BUILD_TOLERANCE = 0.01;

// A portal of a plane, in definition order: a segment's portal index names one.
struct PathPortalDef {
    int16_t map;
    int16_t targetMap;  // the plane on the other side
    int16_t id;
    uint8_t sides;  // 1 left side, 2 right side
};

// A point from which the build reaches a plane's walkable area.
struct PathSeedPoint {
    double x, y;
    int16_t map;
};

// The portal runs of the planes built so far, which later planes trim their portals to.
struct PathPortalLinkTable;
PathPortalLinkTable* PathPortalLinkTableCreate();
void PathPortalLinkTableFree(PathPortalLinkTable* table);

// Builds one plane into records; false (logged) when the builder raised its failure flag.
// The records are filled even when writing them failed.
bool PathBuildMapRecords(unsigned mapIndex, const PathSegment* segments, unsigned segmentCount,
                         const PathPortalDef* portals, unsigned portalCount, const PathSeedPoint* seeds,
                         unsigned seedCount, MsProgress* progress, PathPortalLinkTable* links,
                         PathPlaneRecords* records);
// The same, appending the plane's ten records to out when the build succeeds.
bool PathBuildMap(unsigned stage, unsigned mapIndex, const PathSegment* segments, unsigned segmentCount,
                  const PathPortalDef* portals, unsigned portalCount, const PathSeedPoint* seeds, unsigned seedCount,
                  MsProgress* progress, PathPortalLinkTable* links, TArray<uint8_t>* out);
