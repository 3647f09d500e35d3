#pragma once
// Writers of the Bloated path chunk's records, in the order the chunk holds them: the
// header, the start points, record 8 with every plane's ten records, the prop list, the
// obstacle grid, the checksum record and the end. The path build writes its planes through
// them; the counts of a plane's records follow from its arrays.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Path/PathData.h"

#include <stdint.h>

// A plane as the chunk stores it: indices instead of pointers (see PathImport.h for the
// node index ranges and 0xFFFFFFFF for none).
struct PathTrapezoidRecord {
    uint32_t above[2], below[2];
    uint16_t portalLeft, portalRight;
    float yTop, yBottom, xTopLeft, xTopRight, xBottomLeft, xBottomRight;
};
struct PathXNodeRecord {
    uint32_t startVertex, endVertex, child0, child1;
};
struct PathYNodeRecord {
    uint32_t vertex, childAbove, childBelow;
};
struct PathPortalRecord {
    uint16_t trapezoidCount, first, targetMap, id;
    uint8_t flags;
};
struct PathPlaneRecords {
    TArray<Vec2> seedPoints;
    TArray<Vec2> vertices;
    TArray<PathTrapezoidRecord> trapezoids;
    uint8_t rootType = 0;
    TArray<PathXNodeRecord> xNodes;
    TArray<PathYNodeRecord> yNodes;
    TArray<uint32_t> sinkNodes;  // trapezoid indices
    TArray<uint32_t> portalTrapezoids;
    TArray<PathPortalRecord> portals;
};

void PathChunkWriteHeader(uint32_t sequence, TArray<uint8_t>* buffer);
void PathChunkWriteStartPoints(unsigned count, const Vec2* points, TArray<uint8_t>* buffer);
// Record 8: begin gives the position of its length, which end patches; between them the
// planes in plane order.
unsigned PathChunkBeginMaps(uint32_t mapCount, TArray<uint8_t>* buffer);
void PathChunkWritePlane(const PathPlaneRecords& plane, TArray<uint8_t>* buffer);
void PathChunkEndMaps(unsigned lengthPos, TArray<uint8_t>* buffer);
void PathChunkWriteProps(unsigned count, const uint16_t* props, TArray<uint8_t>* buffer);
void PathChunkWriteObstacles(const PathObstacleGrid* grid, TArray<uint8_t>* buffer);
void PathChunkWriteChecksum(uint32_t expected, bool mismatch, TArray<uint8_t>* buffer);
void PathChunkWriteEnd(TArray<uint8_t>* buffer);
