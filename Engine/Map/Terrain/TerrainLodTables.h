#pragma once
// The constant box and triangle geometry of a chunk's level of detail: the quadtree of
// boxes over the 32 x 32 cells and, inside a box, the triangle bintree over its 0..32 frame.
// Built once, on first use, before any terrain reads them.

#include <stdint.h>

constexpr unsigned LOD_BOX_COUNT = 1365;      // boxes of the complete quadtree; 1365 is "none"
constexpr unsigned LOD_BOX_SPLITTABLE = 341;  // boxes below this index can have children
constexpr unsigned LOD_NODE_COUNT = 4094;     // bintree nodes, levels 0..10
constexpr unsigned LOD_VERTEX_COUNT = 1089;   // every grid point of the 33 x 33 frame
constexpr uint8_t LOD_NO_SIBLING = 0xFF;

enum : unsigned { LOD_WEST, LOD_EAST, LOD_NORTH, LOD_SOUTH, LOD_SIDES };
constexpr uint32_t LOD_EDGE_WEST = 1, LOD_EDGE_EAST = 2, LOD_EDGE_NORTH = 4, LOD_EDGE_SOUTH = 8;

struct LodPoint {
    int32_t x, y;  // x east, y south
};

struct LodTables {
    uint32_t boxSize[LOD_BOX_COUNT + 1];
    LodPoint boxOrigin[LOD_BOX_COUNT + 1];
    uint32_t boxNeighbour[LOD_SIDES][LOD_BOX_COUNT + 1];  // same-size box across the side, modulo 32
    uint32_t boxOnEdge[LOD_SIDES][LOD_BOX_COUNT + 1];
    uint32_t boxEdgeMask[LOD_BOX_COUNT + 1];
    uint32_t boxTriOffset[LOD_BOX_COUNT + 1];  // first bit of the box's slot in the triangle map
    uint32_t boxTriPair[LOD_BOX_COUNT + 1][2];  // the two nodes tiling the box's square, west right angle first
    // Curve order of the leaves: the children of p are 4p + 1 + firstChild[p], then each
    // child's nextSibling position (0..3 under the same parent) until LOD_NO_SIBLING.
    uint8_t nextSibling[LOD_BOX_COUNT + 1];
    uint8_t firstChild[LOD_BOX_COUNT + 1];

    uint32_t nodeVertices[LOD_NODE_COUNT][3];  // ids of (A, B, C): A the right angle, B-C the hypotenuse
    int32_t baseNeighbour[LOD_NODE_COUNT + 1];  // node n at n + 1; -1 at 0
    uint8_t nodeOnBoundary[LOD_NODE_COUNT + 1];  // node n at n + 1
    uint32_t nodeSquare[LOD_NODE_COUNT];
    LodPoint nodeSquareCorner[LOD_NODE_COUNT + 1];  // node n at n + 1
    uint8_t nodeDirection[LOD_NODE_COUNT];
    LodPoint vertexPos[LOD_VERTEX_COUNT];
    uint32_t vertexId[33 * 33];  // index y * 33 + x
};

// Fills the tables; returns the number of vertex ids.
uint32_t LodTablesBuild(LodTables* tables);
// The process's tables, built by the first call (a function-local static, so no start-up order).
const LodTables& LodTablesGet();

inline unsigned LodNodeLevel(unsigned node) {
    return 31 - __builtin_clz(node + 2) - 1;
}
// The box after `box` among its parent's children in curve order, LOD_BOX_COUNT after the last.
inline unsigned LodNextSibling(const LodTables& t, unsigned box) {
    uint8_t next = t.nextSibling[box];
    return next == LOD_NO_SIBLING ? LOD_BOX_COUNT : (box - 1) / 4 * 4 + 1 + next;
}
