#include "Engine/Map/Terrain/TerrainLodTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace {

const LodTables& T() {
    return LodTablesGet();
}

LodPoint Vertex(unsigned node, unsigned k) {
    return T().vertexPos[T().nodeVertices[node][k]];
}

TEST(TerrainLodTables, BuildGivesEveryGridPointOneVertexId) {
    auto tables = std::make_unique<LodTables>();
    EXPECT_EQ(LodTablesBuild(tables.get()), 1089u);

    std::vector<uint32_t> ids(T().vertexId, T().vertexId + 33 * 33);
    std::sort(ids.begin(), ids.end());
    for (uint32_t i = 0; i < ids.size(); ++i)
        ASSERT_EQ(ids[i], i);
    for (uint32_t id = 0; id < LOD_VERTEX_COUNT; ++id)
        EXPECT_EQ(T().vertexId[T().vertexPos[id].y * 33 + T().vertexPos[id].x], id);

    struct {
        uint32_t id;
        int32_t x, y;
    } fixed[] = {{0, 0, 32}, {1, 0, 0}, {2, 32, 0}, {3, 32, 32}, {4, 16, 16}, {5, 0, 16}, {6, 16, 0}, {7, 32, 16}, {8, 16, 32}};
    for (auto& c : fixed) {
        EXPECT_EQ(T().vertexPos[c.id].x, c.x) << c.id;
        EXPECT_EQ(T().vertexPos[c.id].y, c.y) << c.id;
    }
}

TEST(TerrainLodTables, BoxesOfEachLevelTileTheChunk) {
    struct {
        unsigned first, end, size;
    } levels[] = {{0, 1, 32}, {1, 5, 16}, {5, 21, 8}, {21, 85, 4}, {85, 341, 2}, {341, 1365, 1}};
    for (auto& level : levels) {
        std::set<std::pair<int, int>> corners;
        for (unsigned i = level.first; i < level.end; ++i) {
            EXPECT_EQ(T().boxSize[i], level.size);
            EXPECT_EQ(T().boxOrigin[i].x % (int)level.size, 0);
            EXPECT_EQ(T().boxOrigin[i].y % (int)level.size, 0);
            corners.insert({T().boxOrigin[i].x, T().boxOrigin[i].y});
            EXPECT_EQ(T().boxTriOffset[i], (i - level.first) * 4 * level.size * level.size);
        }
        EXPECT_EQ(corners.size(), level.end - level.first);
    }
    EXPECT_EQ(T().boxSize[1365], 0u);
    struct {
        unsigned box;
        int32_t x, y;
    } origins[] = {{1, 0, 0}, {2, 16, 0}, {3, 0, 16}, {4, 16, 16}, {8, 8, 8}, {20, 24, 24}};
    for (auto& c : origins) {
        EXPECT_EQ(T().boxOrigin[c.box].x, c.x) << c.box;
        EXPECT_EQ(T().boxOrigin[c.box].y, c.y) << c.box;
    }
    for (unsigned i : {1u, 2u, 3u, 4u})
        EXPECT_EQ(T().boxTriOffset[i], (i - 1) * 1024);
}

TEST(TerrainLodTables, NeighboursWrapAcrossTheChunkEdges) {
    // Box 1 is the north-west quarter: east of it box 2, south box 3, and across the west and
    // north chunk edges the matching quarters of the adjacent chunks.
    EXPECT_EQ(T().boxNeighbour[LOD_EAST][1], 2u);
    EXPECT_EQ(T().boxNeighbour[LOD_SOUTH][1], 3u);
    EXPECT_EQ(T().boxNeighbour[LOD_WEST][1], 2u);
    EXPECT_EQ(T().boxNeighbour[LOD_NORTH][1], 3u);
    EXPECT_EQ(T().boxEdgeMask[0], 15u);
    EXPECT_EQ(T().boxEdgeMask[1], LOD_EDGE_WEST | LOD_EDGE_NORTH);
    EXPECT_EQ(T().boxEdgeMask[4], LOD_EDGE_EAST | LOD_EDGE_SOUTH);
    for (unsigned i = 1; i < LOD_BOX_COUNT; ++i) {
        int s = (int)T().boxSize[i];
        LodPoint o = T().boxOrigin[i];
        LodPoint east = T().boxOrigin[T().boxNeighbour[LOD_EAST][i]];
        LodPoint south = T().boxOrigin[T().boxNeighbour[LOD_SOUTH][i]];
        EXPECT_EQ(T().boxSize[T().boxNeighbour[LOD_EAST][i]], (uint32_t)s);
        EXPECT_EQ(east.x, (o.x + s) % 32);
        EXPECT_EQ(east.y, o.y);
        EXPECT_EQ(south.y, (o.y + s) % 32);
        EXPECT_EQ(T().boxNeighbour[LOD_WEST][T().boxNeighbour[LOD_EAST][i]], i);
        EXPECT_EQ(T().boxNeighbour[LOD_NORTH][T().boxNeighbour[LOD_SOUTH][i]], i);
        EXPECT_EQ(T().boxOnEdge[LOD_EAST][i], o.x + s == 32 ? 1u : 0u);
        EXPECT_EQ(!!(T().boxEdgeMask[i] & LOD_EDGE_NORTH), o.y == 0);
    }
}

TEST(TerrainLodTables, BintreeNodesFollowTheSplitRule) {
    struct {
        unsigned node;
        LodPoint a, b, c;
    } nodes[] = {
        {0, {0, 0}, {32, 0}, {0, 32}},   {1, {32, 32}, {0, 32}, {32, 0}}, {2, {16, 16}, {0, 32}, {0, 0}},
        {3, {16, 16}, {0, 0}, {32, 0}},  {7, {0, 16}, {0, 0}, {16, 16}},   {8, {16, 0}, {16, 16}, {0, 0}},
    };
    for (auto& c : nodes) {
        LodPoint want[3] = {c.a, c.b, c.c};
        for (unsigned k = 0; k < 3; ++k) {
            EXPECT_EQ(Vertex(c.node, k).x, want[k].x) << c.node << " " << k;
            EXPECT_EQ(Vertex(c.node, k).y, want[k].y) << c.node << " " << k;
        }
    }
    EXPECT_EQ(T().nodeDirection[0], 0);  // (0,0) towards (16,16)
    EXPECT_EQ(T().nodeDirection[1], 1);
    EXPECT_EQ(T().nodeDirection[2], 4);  // (16,16) towards (0,16)
    EXPECT_EQ(T().nodeDirection[3], 5);

    // Every level tiles the frame: the halved areas sum to 32 x 32 x 2.
    for (unsigned level = 0; level <= 10; ++level) {
        long twiceArea = 0;
        for (unsigned n = (2u << level) - 2; n < (4u << level) - 2; ++n) {
            ASSERT_EQ(LodNodeLevel(n), level);
            LodPoint a = Vertex(n, 0), b = Vertex(n, 1), c = Vertex(n, 2);
            long cross = (long)(b.x - a.x) * (c.y - a.y) - (long)(b.y - a.y) * (c.x - a.x);
            twiceArea += cross < 0 ? -cross : cross;
            EXPECT_EQ(T().nodeSquare[n], 32u >> (level / 2));
        }
        EXPECT_EQ(twiceArea, 2 * 32 * 32) << level;
    }
}

TEST(TerrainLodTables, BaseNeighboursShareTheHypotenuse) {
    EXPECT_EQ(T().baseNeighbour[0], -1);
    EXPECT_EQ(T().baseNeighbour[0 + 1], 1);
    // Node 2's hypotenuse is the west outline: across it lies node 4, whose hypotenuse is the east one.
    EXPECT_EQ(T().baseNeighbour[2 + 1], 4);
    EXPECT_EQ(T().nodeOnBoundary[0 + 1], 1);
    EXPECT_EQ(T().baseNeighbour[1 + 1], 0);
    for (unsigned n = 0; n < LOD_NODE_COUNT; ++n) {
        int32_t m = T().baseNeighbour[n + 1];
        ASSERT_GE(m, 0);
        EXPECT_EQ(T().baseNeighbour[m + 1], (int32_t)n) << n;
        EXPECT_EQ(LodNodeLevel(m), LodNodeLevel(n));
        LodPoint b = Vertex(n, 1), c = Vertex(n, 2);
        bool outline = (b.x == c.x && (b.x % 32 == 0)) || (b.y == c.y && (b.y % 32 == 0));
        if (!outline) {
            std::set<uint32_t> mine = {T().nodeVertices[n][1], T().nodeVertices[n][2]};
            std::set<uint32_t> theirs = {T().nodeVertices[m][1], T().nodeVertices[m][2]};
            EXPECT_EQ(mine, theirs) << n;
        }
        if (outline) {
            EXPECT_EQ(T().nodeOnBoundary[n + 1], 1) << n;
        }
        bool inside = true;
        for (unsigned k = 0; k < 3; ++k)
            inside = inside && Vertex(n, k).x % 32 && Vertex(n, k).y % 32;
        if (inside) {
            EXPECT_EQ(T().nodeOnBoundary[n + 1], 0) << n;
        }
    }
}

TEST(TerrainLodTables, BoxTrianglePairsTileTheBoxSquare) {
    struct {
        unsigned box, first, second;
    } pairs[] = {{0, 0, 1}, {1, 7, 8}, {2, 9, 10}, {3, 6, 13}, {4, 12, 11}};
    for (auto& c : pairs) {
        EXPECT_EQ(T().boxTriPair[c.box][0], c.first) << c.box;
        EXPECT_EQ(T().boxTriPair[c.box][1], c.second) << c.box;
    }
    for (unsigned i = 0; i < LOD_BOX_COUNT; ++i)
        for (unsigned k = 0; k < 2; ++k) {
            unsigned node = T().boxTriPair[i][k];
            EXPECT_EQ(T().nodeSquare[node], T().boxSize[i]);
            EXPECT_EQ(T().nodeSquareCorner[node + 1].x, T().boxOrigin[i].x);
            EXPECT_EQ(T().nodeSquareCorner[node + 1].y, T().boxOrigin[i].y);
        }
}

TEST(TerrainLodTables, CurveOrderVisitsEveryChildAndNeighboursShareASide) {
    EXPECT_EQ(T().firstChild[0], 0);  // the root starts north-west
    // Leaves of one level in curve order, by depth-first descent.
    for (unsigned depth = 1; depth <= 5; ++depth) {
        std::vector<unsigned> leaves;
        std::vector<std::pair<unsigned, unsigned>> stack = {{0, 0}};
        while (!stack.empty()) {
            auto [p, d] = stack.back();
            stack.pop_back();
            if (d == depth) {
                leaves.push_back(p);
                continue;
            }
            std::vector<unsigned> children;
            for (unsigned c = 4 * p + 1 + T().firstChild[p]; c != LOD_BOX_COUNT; c = LodNextSibling(T(), c))
                children.push_back(c);
            ASSERT_EQ(children.size(), 4u);
            ASSERT_EQ(std::set<unsigned>(children.begin(), children.end()).size(), 4u);
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back({*it, d + 1});
        }
        ASSERT_EQ(leaves.size(), 1u << (2 * depth));
        for (size_t i = 1; i < leaves.size(); ++i) {
            LodPoint a = T().boxOrigin[leaves[i - 1]], b = T().boxOrigin[leaves[i]];
            int step = std::abs(a.x - b.x) + std::abs(a.y - b.y);
            EXPECT_EQ(step, (int)T().boxSize[leaves[i]]) << "depth " << depth << " at " << i;
        }
    }
}

}  // namespace
