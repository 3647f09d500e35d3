#pragma once
// The path component's records in memory: the planes of trapezoids with their query DAGs
// and portals, the obstacle grid, and the per-component search scratch. The file keeps
// indices; in memory they are pointers.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Pool.h"
#include "Base/Rtl/PriQ.h"
#include "Base/Services/IdCache.h"
#include "Engine/Map/PathPosition.h"
#include "Engine/Services/Rect.h"

#include <stdint.h>

struct HandleRec;

constexpr uint16_t PATH_PORTAL_NONE = 0xFFFF;
constexpr uint8_t PATH_PORTAL_CLOSED = 4;
constexpr uint32_t PATH_MAP_DISABLED = 1;
constexpr uint32_t PATH_MAX_PORTAL_TRAPEZOIDS = 1024;

// Top and bottom edges are horizontal; yBottom < yTop. The left side runs from
// (xTopLeft, yTop) to (xBottomLeft, yBottom), the right side likewise.
struct PathTrapezoid {
    uint32_t id;  // over all planes, in load order
    PathTrapezoid* above[2];  // across the top edge, left one first; a single one in [0]
    PathTrapezoid* below[2];
    uint16_t portalLeft;  // index into the plane's portals, PATH_PORTAL_NONE for a wall
    uint16_t portalRight;
    float xTopLeft, xTopRight, yTop;
    float xBottomLeft, xBottomRight, yBottom;
};

struct PathPortal {
    uint16_t map;        // plane that owns it
    uint16_t targetMap;  // plane on the other side
    uint8_t flags;       // PATH_PORTAL_CLOSED
    PathPortal* pair;    // the run on targetMap that meets it; null when unpaired
    uint32_t trapezoidCount;
    PathTrapezoid** trapezoids;
};

enum : uint32_t {
    PATH_X_NODE = 0,     // segment test
    PATH_Y_NODE = 1,     // point test
    PATH_SINK_NODE = 2,  // leaf
};

struct PathDagNode {
    uint32_t type;
    uint32_t id;  // over all planes, from 1
};

struct PathXNode : PathDagNode {
    float x, y;    // segment start
    float dx, dy;  // segment end minus start
    PathDagNode* child0;  // left side
    PathDagNode* child1;  // right side
};

struct PathYNode : PathDagNode {
    float x, y;
    PathDagNode* childAbove;
    PathDagNode* childBelow;
};

struct PathSinkNode : PathDagNode {
    PathTrapezoid* trapezoid;
};

// One walkable plane: 0 the ground, n > 0 a prop surface. All arrays live in block.
struct PathMap {
    int32_t propIndex;  // -1 for the ground
    int32_t propLayer;  // earlier planes of the same prop; -1 for the ground
    void* block;
    uint32_t seedPointCount;
    Vec2* seedPoints;
    uint32_t trapezoidCount;
    PathTrapezoid* trapezoids;
    uint32_t sinkNodeCount;
    PathSinkNode* sinkNodes;
    uint32_t xNodeCount;
    PathXNode* xNodes;
    uint32_t yNodeCount;
    PathYNode* yNodes;
    uint32_t portalTrapezoidCount;
    PathTrapezoid** portalTrapezoids;
    uint32_t portalCount;
    PathPortal* portals;
    PathDagNode* root;
};

// The trapezoid a position was located in, kept untyped in the position itself.
inline const PathTrapezoid* PathTrapezoidOf(const PathPosition& position) {
    return (const PathTrapezoid*)position.trapezoid;
}

struct PathObstacle {
    float x, y, radius;
};

struct PathObstacleCell {
    uint32_t count;
    uint32_t first;  // index of its first entry
};

// Cells of 1024 x 1024 units over the map rectangle, row 0 at its largest y.
struct PathObstacleGrid {
    uint32_t width = 0, height = 0;
    TArray<PathObstacleCell> cells;
    TArray<PathObstacle> entries;
};

struct PathPropPlane {
    uint32_t key;  // propIndex << 16 | propLayer
    uint32_t plane;
};

struct PathStaticData {
    uint32_t guid[4];
    TArray<PathMap> map;
    PathObstacleGrid obstacles;
    TArray<PathPropPlane> propPlanes;
    TArray<Vec2> startPoints;
    uint32_t trapezoidIdCount = 0;
    bool crcMismatch = false;
};

// A search node, one per trapezoid a search reaches. Priority is minus (cost + estimate).
struct PathNode {
    uint32_t closed;
    float cost;
    PriQFloat link;
    PathPosition position;  // where the route enters the trapezoid
    PathNode* parent;
    uint32_t chainIndex;  // place on the found route, for the funnel
};

// A plane change met by the funnel: the window it crossed and where it led.
struct PathCrossing {
    Vec2 start;
    Vec2 direction;
    uint32_t targetPlane;
    const PathTrapezoid* target;
};

struct PathState {
    PathStaticData* staticData;
    RectF mapRect;  // the map's world rectangle (minX, minY, maxX, maxY)
    TArray<uint32_t> mapFlags;  // PATH_MAP_DISABLED, one per plane
    TArray<PathNode*> nodeByTrapezoid;
    IdCache nodeCache;
    TPriQ<PathNode, PriQFloat> priQ{&PathNode::link, 64};
    Pool nodePool;
    TArray<PathNode*> nodeList{64};
    TArray<PathNode*> chain{64};  // the found route's nodes, start first
    TArray<PathCrossing> crossings{10};
    TArray<const PathDagNode*> dagStack{64};
    TArray<uint8_t> trapezoidMarks;
    HandleRec* debugModel;
};
