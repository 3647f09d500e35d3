#pragma once
// Binary space partition of the wall segments of one plane inserted so far. Inserting a
// segment finds where it meets earlier ones (crossings, touching ends, collinear overlaps)
// and returns those fractions along it, so that the trapezoid build only ever sees segments
// meeting at their end points.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Pool.h"

#include <stdint.h>

// A wall segment of the build: the start is the greater end in (y, then x) order.
struct PathSegment {
    double x0, y0, x1, y1, dx, dy;
    uint16_t map;     // plane
    uint16_t portal;  // index among the plane's portal definitions, 0xFFFF for a wall
};

struct PathBspCut {
    double t;         // 0 the start, 1 the end
    uint32_t vertex;  // 1: a point the vertex table has not seen from this segment's tests
};

struct PathBspNode;
struct PathBspRange;

struct PathSegmentBsp {
    PathBspNode* root = nullptr;
    Pool nodePool;
    Pool rangePool;
    TArray<PathBspNode**> slots{64};
    TArray<PathBspNode*> stack{64};
    PathBspRange* ranges = nullptr;  // ascending, disjoint
    TArray<PathBspCut> work{16};
};

void PathSegmentBspCreate(PathSegmentBsp* bsp);
void PathSegmentBspFree(PathSegmentBsp* bsp);
// out receives the part of the segment to use (trimmed to the first and last cut); cuts the
// ascending fractions, none when earlier collinear segments cover the whole segment.
void PathSegmentBspInsert(PathSegmentBsp* bsp, const PathSegment& segment, PathSegment* out,
                          TArray<PathBspCut>* cuts);
// The nodes of the tree: a segment stored on both sides of a node is counted twice.
unsigned PathSegmentBspNodeCount(const PathSegmentBsp* bsp);
