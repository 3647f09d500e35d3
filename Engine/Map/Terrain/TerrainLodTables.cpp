#include "Engine/Map/Terrain/TerrainLodTables.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <string.h>
#include <vector>

namespace {

constexpr int32_t FRAME = 32;
constexpr unsigned LEVELS = 6;  // box levels: sizes 32 .. 1
constexpr unsigned NO_ID = ~0u;

// Quadrants in child order: box 4i + 1 + q.
enum : uint8_t { NW, NE, SW, SE };

// The five visiting orders of the leaf curve and, per order and child quadrant, the
// child's own order.
constexpr uint8_t CURVE_ORDERS[5][4] = {
    {NW, NE, SE, SW}, {SW, NW, NE, SE}, {NE, SE, SW, NW}, {SW, SE, NE, NW}, {NE, NW, SW, SE},
};
constexpr uint8_t CURVE_CHILD_ORDER[5][4] = {
    // NW NE SW SE
    {1, 1, 2, 2}, {1, 1, 3, 4}, {3, 4, 2, 2}, {2, 3, 1, 3}, {4, 2, 4, 1},
};

unsigned LevelFirst(unsigned level) {
    return ((1u << (2 * level)) - 1) / 3;
}

bool SameEdge(LodPoint a0, LodPoint a1, LodPoint b0, LodPoint b1) {
    auto eq = [](LodPoint p, LodPoint q) { return p.x == q.x && p.y == q.y; };
    return (eq(a0, b0) && eq(a1, b1)) || (eq(a0, b1) && eq(a1, b0));
}

// The same edge seen from the box across the outline it lies on, or the edge itself.
void ReflectOnOutline(LodPoint* p0, LodPoint* p1) {
    if (p0->x == p1->x && (p0->x == 0 || p0->x == FRAME))
        p0->x = p1->x = FRAME - p0->x;
    else if (p0->y == p1->y && (p0->y == 0 || p0->y == FRAME))
        p0->y = p1->y = FRAME - p0->y;
}

uint8_t Direction(LodPoint from, LodPoint to) {
    int dx = (to.x > from.x) - (to.x < from.x);
    int dy = (to.y > from.y) - (to.y < from.y);
    static const uint8_t byDelta[3][3] = {
        // dy: -1  0  +1
        {1, 4, 3},  // dx -1
        {5, 0xFF, 7},  // dx 0
        {2, 6, 0},  // dx +1
    };
    uint8_t direction = byDelta[dx + 1][dy + 1];
    ASSERT(direction != 0xFF);
    return direction;
}

void BuildNodes(LodTables* t, std::vector<LodPoint[3]>* nodes) {
    std::vector<LodPoint[3]>& n = *nodes;
    n = std::vector<LodPoint[3]>(LOD_NODE_COUNT);
    n[0][0] = {0, 0}, n[0][1] = {FRAME, 0}, n[0][2] = {0, FRAME};
    n[1][0] = {FRAME, FRAME}, n[1][1] = {0, FRAME}, n[1][2] = {FRAME, 0};
    for (unsigned i = 0; 2 * i + 3 < LOD_NODE_COUNT; ++i) {
        LodPoint a = n[i][0], b = n[i][1], c = n[i][2];
        LodPoint m = {(b.x + c.x) / 2, (b.y + c.y) / 2};
        if (LodNodeLevel(i) % 2 == 0) {
            ASSERT_MSG(b.x != c.x && b.y != c.y, "vert2.x != vert3.x && vert2.y != vert3.y");
            n[2 * i + 2][0] = m, n[2 * i + 2][1] = c, n[2 * i + 2][2] = a;
            n[2 * i + 3][0] = m, n[2 * i + 3][1] = a, n[2 * i + 3][2] = b;
        } else {
            n[2 * i + 2][0] = m, n[2 * i + 2][1] = a, n[2 * i + 2][2] = b;
            n[2 * i + 3][0] = m, n[2 * i + 3][1] = c, n[2 * i + 3][2] = a;
        }
    }

    for (unsigned i = 0; i < LOD_NODE_COUNT; ++i) {
        unsigned level = LodNodeLevel(i);
        uint32_t side = FRAME >> (level / 2);
        t->nodeSquare[i] = side;
        int32_t minX = FRAME, minY = FRAME;
        uint8_t onBoundary = 0;
        for (unsigned k = 0; k < 3; ++k) {
            LodPoint p = n[i][k], q = n[i][(k + 1) % 3];
            minX = p.x < minX ? p.x : minX;
            minY = p.y < minY ? p.y : minY;
            if ((p.x == q.x && (p.x == 0 || p.x == FRAME)) || (p.y == q.y && (p.y == 0 || p.y == FRAME)))
                onBoundary = 1;
        }
        t->nodeSquareCorner[i + 1] = {minX / (int32_t)side * (int32_t)side, minY / (int32_t)side * (int32_t)side};
        t->nodeOnBoundary[i + 1] = onBoundary;
        LodPoint b = n[i][1], c = n[i][2];
        // In doubled coordinates, so the last level's half-cell midpoints stay exact.
        t->nodeDirection[i] = Direction({2 * n[i][0].x, 2 * n[i][0].y}, {b.x + c.x, b.y + c.y});
    }

    // The base neighbour shares the hypotenuse on the same level, or covers it across the outline.
    t->baseNeighbour[0] = -1;
    for (unsigned level = 0; level <= 10; ++level) {
        unsigned first = (2u << level) - 2, end = (4u << level) - 2;
        for (unsigned i = first; i < end; ++i) {
            LodPoint b = n[i][1], c = n[i][2];
            ReflectOnOutline(&b, &c);
            int32_t found = -1;
            for (unsigned j = first; j < end && found < 0; ++j)
                if (j != i && SameEdge(b, c, n[j][1], n[j][2]))
                    found = (int32_t)j;
            ASSERT_MSG(found >= 0, "No hypotenuse found\n");
            t->baseNeighbour[i + 1] = found;
        }
    }
}

uint32_t BuildVertices(LodTables* t, const std::vector<LodPoint[3]>& n) {
    uint32_t ids[33][33];
    memset(ids, 0xFF, sizeof ids);
    uint32_t count = 0;
    auto give = [&](LodPoint p) {
        if (ids[p.y][p.x] == NO_ID) {
            ids[p.y][p.x] = count;
            t->vertexPos[count++] = p;
        }
    };
    give({0, FRAME}), give({0, 0}), give({FRAME, 0}), give({FRAME, FRAME});
    // Midpoints of the hypotenuses that have children; the last level's are not grid points.
    for (unsigned i = 0; 2 * i + 3 < LOD_NODE_COUNT; ++i)
        give({(n[i][1].x + n[i][2].x) / 2, (n[i][1].y + n[i][2].y) / 2});
    for (unsigned i = 0; i < LOD_NODE_COUNT; ++i)
        for (unsigned k = 0; k < 3; ++k)
            t->nodeVertices[i][k] = ids[n[i][k].y][n[i][k].x];
    for (uint32_t id = 0; id < count; ++id)
        t->vertexId[t->vertexPos[id].y * 33 + t->vertexPos[id].x] = id;
    return count;
}

void BuildBoxes(LodTables* t, const std::vector<LodPoint[3]>& n) {
    // Box index by level and position in units of that level's size.
    static_assert(LOD_BOX_COUNT == 1365);
    std::vector<uint32_t> atGrid(LOD_BOX_COUNT);
    t->boxOrigin[0] = {0, 0};
    for (unsigned level = 0; level < LEVELS; ++level) {
        uint32_t size = FRAME >> level, perRow = 1u << level;
        for (unsigned i = LevelFirst(level); i < LevelFirst(level + 1); ++i) {
            t->boxSize[i] = size;
            if (i < LOD_BOX_SPLITTABLE) {
                int32_t h = (int32_t)size / 2;
                LodPoint o = t->boxOrigin[i];
                t->boxOrigin[4 * i + 1] = {o.x, o.y};
                t->boxOrigin[4 * i + 2] = {o.x + h, o.y};
                t->boxOrigin[4 * i + 3] = {o.x, o.y + h};
                t->boxOrigin[4 * i + 4] = {o.x + h, o.y + h};
            }
            LodPoint o = t->boxOrigin[i];
            atGrid[LevelFirst(level) + (o.y / size) * perRow + o.x / size] = i;
            t->boxTriOffset[i] = (i - LevelFirst(level)) * 4 * size * size;
        }
        for (unsigned i = LevelFirst(level); i < LevelFirst(level + 1); ++i) {
            LodPoint o = t->boxOrigin[i];
            uint32_t gx = o.x / size, gy = o.y / size, last = perRow - 1;
            auto at = [&](uint32_t x, uint32_t y) { return atGrid[LevelFirst(level) + y * perRow + x]; };
            t->boxNeighbour[LOD_WEST][i] = at((gx + last) & last, gy);
            t->boxNeighbour[LOD_EAST][i] = at((gx + 1) & last, gy);
            t->boxNeighbour[LOD_NORTH][i] = at(gx, (gy + last) & last);
            t->boxNeighbour[LOD_SOUTH][i] = at(gx, (gy + 1) & last);
            t->boxOnEdge[LOD_WEST][i] = gx == 0;
            t->boxOnEdge[LOD_EAST][i] = gx == last;
            t->boxOnEdge[LOD_NORTH][i] = gy == 0;
            t->boxOnEdge[LOD_SOUTH][i] = gy == last;
            t->boxEdgeMask[i] = (gx == 0 ? LOD_EDGE_WEST : 0) | (gx == last ? LOD_EDGE_EAST : 0) |
                                (gy == 0 ? LOD_EDGE_NORTH : 0) | (gy == last ? LOD_EDGE_SOUTH : 0);
        }
        // A box of level d is tiled by the two nodes of bintree level 2d with its square.
        unsigned first = (2u << (2 * level)) - 2, end = (4u << (2 * level)) - 2;
        for (unsigned node = first; node < end; ++node) {
            LodPoint corner = t->nodeSquareCorner[node + 1];
            uint32_t box = atGrid[LevelFirst(level) + (corner.y / size) * perRow + corner.x / size];
            uint32_t* pair = t->boxTriPair[box];
            if (pair[0] == NO_ID)
                pair[0] = node;
            else if (n[node][0].x < n[pair[0]][0].x)
                pair[1] = pair[0], pair[0] = node;
            else
                pair[1] = node;
        }
    }
}

void BuildLeafOrder(LodTables* t) {
    uint8_t order[LOD_BOX_SPLITTABLE];
    order[0] = 0;
    for (unsigned p = 0; p < LOD_BOX_SPLITTABLE; ++p) {
        const uint8_t* visit = CURVE_ORDERS[order[p]];
        t->firstChild[p] = visit[0];
        for (unsigned k = 0; k < 4; ++k) {
            unsigned child = 4 * p + 1 + visit[k];
            t->nextSibling[child] = k < 3 ? visit[k + 1] : LOD_NO_SIBLING;
            if (child < LOD_BOX_SPLITTABLE)
                order[child] = CURVE_CHILD_ORDER[order[p]][visit[k]];
        }
    }
}

}  // namespace

uint32_t LodTablesBuild(LodTables* t) {
    memset(t, 0, sizeof *t);
    memset(t->boxTriPair, 0xFF, sizeof t->boxTriPair);
    memset(t->nextSibling, LOD_NO_SIBLING, sizeof t->nextSibling);
    std::vector<LodPoint[3]> nodes;
    BuildNodes(t, &nodes);
    uint32_t count = BuildVertices(t, nodes);
    BuildBoxes(t, nodes);
    BuildLeafOrder(t);
    // Entry 1365 stands for "no box".
    t->boxSize[LOD_BOX_COUNT] = 0;
    t->boxTriPair[LOD_BOX_COUNT][0] = t->boxTriPair[LOD_BOX_COUNT][1] = 0;
    return count;
}

const LodTables& LodTablesGet() {
    static const LodTables* tables = [] {
        static LodTables built;
        LodTablesBuild(&built);
        return &built;
    }();
    return *tables;
}
