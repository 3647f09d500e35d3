#include "Engine/Map/Terrain/TerrainLod.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainChunkMgr.h"
#include "Engine/Map/Terrain/TerrainLodTables.h"

#include <string.h>

namespace {

constexpr float CHUNK_WORLD = TERRAIN_XY_DIST * TERRAIN_CHUNK_SIZE;
constexpr uint32_t ALL_SIDES = LOD_EDGE_WEST | LOD_EDGE_EAST | LOD_EDGE_NORTH | LOD_EDGE_SOUTH;
constexpr unsigned QUEUE_CAPACITY = 1024;  // a 32-box's outline cut to single samples needs 252

float s_lodScale = 1.0f;

struct Request {
    uint32_t box, edge;
};
struct WorkItem {
    uint32_t node, box, edge;
};

// Process-wide scratch; one terrain operation at a time.
struct LodScratch {
    TrnEdgeList slots[DIRECTIONS];  // a chunk's old lists during its triangulation
    TArray<Request> requests;       // deferred requests inside one chunk
    WorkItem queue[QUEUE_CAPACITY];
    uint16_t indices[CHUNK_MAX_INDICES];
    // Of the operation running now.
    const uint32_t* chunkDims;
    TArray<TrnFixup>* fixupList;
};
LodScratch s_scratch;

unsigned Side(uint32_t edge) {
    switch (edge) {
    case EDGE_LEFT:
        return LOD_WEST;
    case EDGE_RIGHT:
        return LOD_EAST;
    case EDGE_TOP:
        return LOD_NORTH;
    case EDGE_BOTTOM:
        return LOD_SOUTH;
    }
    ASSERT_MSG(false, "Unknown edge type.");
    return 0;
}

uint32_t Opposite(uint32_t edge) {
    switch (edge) {
    case EDGE_LEFT:
        return EDGE_RIGHT;
    case EDGE_RIGHT:
        return EDGE_LEFT;
    case EDGE_TOP:
        return EDGE_BOTTOM;
    case EDGE_BOTTOM:
        return EDGE_TOP;
    }
    ASSERT_MSG(false, "No valid case for switch variable 'edge'");
    return 0;
}

// The edge a split sent from direction d reaches the receiver on.
constexpr uint32_t RECEIVED_EDGE[DIRECTIONS] = {EDGE_RIGHT, EDGE_LEFT, EDGE_BOTTOM, EDGE_TOP};

bool OnMapBorder(const TerrainChunk* chunk, unsigned side, const uint32_t chunkDims[2]) {
    switch (side) {
    case LOD_WEST:
        return chunk->coord[0] == 0;
    case LOD_EAST:
        return chunk->coord[0] + 1 >= chunkDims[0];
    case LOD_NORTH:
        return chunk->coord[1] == 0;
    default:
        return chunk->coord[1] + 1 >= chunkDims[1];
    }
}

TerrainChunk* BuiltNeighbour(const TerrainChunk* chunk, unsigned side) {
    TerrainChunk* neighbour = chunk->neighbours[side];
    return neighbour && ChunkIsBuilt(neighbour) ? neighbour : nullptr;
}

// Bits of the triangle map: node n of box b at bit boxTriOffset[b] + n.
unsigned LastLevel(unsigned box) {
    return 2 * (31 - __builtin_clz(LodTablesGet().boxSize[box]));
}
bool Bit(const uint8_t* map, unsigned bit) {
    return (map[bit >> 3] >> (bit & 7)) & 1;
}
void SetBit(uint8_t* map, unsigned bit) {
    map[bit >> 3] |= (uint8_t)(1u << (bit & 7));
}

void ClearSlot(uint8_t* map, unsigned box) {
    const LodTables& t = LodTablesGet();
    uint32_t s = t.boxSize[box];
    unsigned first = t.boxTriOffset[box], count = 4 * s * s - 2;
    if (s == 1)
        ASSERT_MSG(count == 2, "nodeCount == 2");
    unsigned bit = first, end = first + count;
    while (bit < end && bit & 7)
        map[bit >> 3] &= (uint8_t)~(1u << (bit & 7)), ++bit;
    if (end - bit >= 8) {
        memset(map + (bit >> 3), 0, (end - bit) >> 3);
        bit += (end - bit) & ~7u;
    }
    while (bit < end)
        map[bit >> 3] &= (uint8_t)~(1u << (bit & 7)), ++bit;
}

struct Split {
    unsigned first;           // 2n + 2
    unsigned boundaryCount;   // children with a side on the box outline
    unsigned lastBoundary;
};

void ChildrenOf(unsigned n, Split* split) {
    const LodTables& t = LodTablesGet();
    split->first = 2 * n + 2;
    split->boundaryCount = 0;
    split->lastBoundary = split->first;
    for (unsigned child = 2 * n + 2; child <= 2 * n + 3; ++child)
        if (t.nodeOnBoundary[child + 1]) {
            ++split->boundaryCount;
            split->lastBoundary = child;
        }
}

// Splits node n of the box's tree; true when n had to be created first.
bool TriMapSplit(uint8_t* map, unsigned box, unsigned n, Split* split) {
    ASSERT_MSG(!TriIsSplit(map, box, n), "!triMap.IsTriSplit(triIndex)");
    ASSERT(LodNodeLevel(n) < LastLevel(box));
    unsigned offset = LodTablesGet().boxTriOffset[box];
    bool created = false;
    if (!Bit(map, offset + n)) {
        // Split the chain of ancestors from the nearest existing one down to n's parent.
        unsigned path[12], depth = 0, a = n;
        while (!Bit(map, offset + a)) {
            ASSERT_MSG(a >= 2, "success");
            path[depth++] = a;
            a = (a - 2) / 2;
        }
        while (depth) {
            unsigned child = path[--depth];
            unsigned parent = (child - 2) / 2;
            SetBit(map, offset + 2 * parent + 2);
            SetBit(map, offset + 2 * parent + 3);
        }
        created = true;
    }
    SetBit(map, offset + 2 * n + 2);
    SetBit(map, offset + 2 * n + 3);
    if (split)
        ChildrenOf(n, split);
    return created;
}

void SendSplit(TerrainChunk* x, unsigned c, unsigned n);

// The node of the 32-frame tree with a side on the given edge of the square (origin, size).
bool HasSideOn(unsigned node, LodPoint origin, int32_t size, uint32_t edge) {
    const LodTables& t = LodTablesGet();
    unsigned on = 0;
    for (unsigned k = 0; k < 3; ++k) {
        LodPoint p = t.vertexPos[t.nodeVertices[node][k]];
        bool inX = p.x >= origin.x && p.x <= origin.x + size, inY = p.y >= origin.y && p.y <= origin.y + size;
        switch (edge) {
        case EDGE_LEFT:
            on += p.x == origin.x && inY;
            break;
        case EDGE_RIGHT:
            on += p.x == origin.x + size && inY;
            break;
        case EDGE_TOP:
            on += p.y == origin.y && inX;
            break;
        default:
            on += p.y == origin.y + size && inX;
            break;
        }
    }
    return on >= 2;
}

bool HypotenuseOn(unsigned node, LodPoint origin, int32_t size, uint32_t edge) {
    const LodTables& t = LodTablesGet();
    LodPoint b = t.vertexPos[t.nodeVertices[node][1]], c = t.vertexPos[t.nodeVertices[node][2]];
    switch (edge) {
    case EDGE_LEFT:
        return b.x == origin.x && c.x == origin.x;
    case EDGE_RIGHT:
        return b.x == origin.x + size && c.x == origin.x + size;
    case EDGE_TOP:
        return b.y == origin.y && c.y == origin.y;
    default:
        return b.y == origin.y + size && c.y == origin.y + size;
    }
}

void ApplySplitRequest(TerrainChunk* y, unsigned m, uint32_t edge) {
    const LodTables& t = LodTablesGet();
    TrnChunkBox& map = y->boxA;
    unsigned leaf = BoxFindExisting(map, m);
    if (leaf == m)
        return;  // its edge is in the triangulation already
    ASSERT_MSG(leaf < m, "leafBoxIndex < boxIndex");
    unsigned p = (m - 1) / 4;
    // P's square in the leaf's own frame: its index relative to the leaf.
    unsigned rel = 0;
    if (p != leaf) {
        unsigned path[8], depth = 0;
        for (unsigned b = p; b != leaf; b = (b - 1) / 4) {
            ASSERT_MSG(depth < TERRAIN_CHUNK_SIZE_LOG2, "pathPtr - s_path < CHUNK_SIZE_LOG2");
            path[depth++] = (b - 1) % 4;
        }
        while (depth)
            rel = 4 * rel + 1 + path[--depth];
    }
    LodPoint origin = t.boxOrigin[rel];
    int32_t size = (int32_t)t.boxSize[rel];
    unsigned node;
    if (p == leaf) {
        node = edge == EDGE_LEFT || edge == EDGE_TOP ? 0 : 1;
    } else {
        const uint32_t* pair = t.boxTriPair[rel];
        node = HasSideOn(pair[0], origin, size, edge) ? pair[0] : pair[1];
        ASSERT(HasSideOn(node, origin, size, edge));
    }
    uint8_t* tri = map.triMap;
    if (LodNodeLevel(node) >= 2) {
        unsigned grand = ((node - 2) / 2 - 2) / 2;
        if (!TriIsSplit(tri, leaf, grand))
            ApplySplitRequest(y, p, edge);
    }
    if (!TriIsSplit(tri, leaf, node)) {
        TriMapSplit(tri, leaf, node, nullptr);
        unsigned q = (unsigned)t.baseNeighbour[node + 1];
        if (!TriIsSplit(tri, leaf, q) && TriMapSplit(tri, leaf, q, nullptr))
            SendSplit(y, p, node);
    }
    unsigned child = HypotenuseOn(2 * node + 2, origin, size, edge) ? 2 * node + 2 : 2 * node + 3;
    ASSERT(HypotenuseOn(child, origin, size, edge));
    if (!TriIsSplit(tri, leaf, child))
        TriMapSplit(tri, leaf, child, nullptr);
}

void ApplyDeferred(TerrainChunk* chunk) {
    // Requests may append more while they run.
    for (unsigned i = 0; i < s_scratch.requests.Count(); ++i) {
        Request r = s_scratch.requests[i];
        ApplySplitRequest(chunk, r.box, r.edge);
    }
    s_scratch.requests.Trim(0);
}

// The split table of a sent split: by the square's position among its siblings and the
// node's parity.
constexpr uint32_t SENT_EDGE[4][2] = {
    {EDGE_LEFT, EDGE_TOP}, {EDGE_TOP, EDGE_RIGHT}, {EDGE_BOTTOM, EDGE_LEFT}, {EDGE_RIGHT, EDGE_BOTTOM}};

void SendSplit(TerrainChunk* x, unsigned c, unsigned n) {
    const LodTables& t = LodTablesGet();
    uint32_t edge = SENT_EDGE[(c - 1) % 4][n & 1];
    unsigned side = Side(edge);
    unsigned m = t.boxNeighbour[side][c];
    if (!t.boxOnEdge[side][c]) {
        if (!BoxIsSplit(x->boxA, m))
            s_scratch.requests.Add({m, Opposite(edge)});
        return;
    }
    if (OnMapBorder(x, side, s_scratch.chunkDims))
        return;
    EdgeListPush(&x->edges[side], (int32_t)m);
    // A delivery waits only for a built neighbour: one queued towards a chunk outside the
    // built window could never be made, and its bit would stop the next predecimate. A
    // neighbour built later triangulates this chunk again, which sends the list then.
    TerrainChunk* y = BuiltNeighbour(x, side);
    if (!y)
        return;
    y->edgeFlags |= (uint8_t)(1u << (side ^ 1));
    if (!(x->m_splitsToBeSent & (1u << side))) {
        x->m_splitsToBeSent |= (uint8_t)(1u << side);
        s_scratch.fixupList->Add({x->coord[0], x->coord[1], side});
    }
}

void TriangulateBox(TerrainChunk* x, unsigned b) {
    const LodTables& t = LodTablesGet();
    uint8_t* tri = x->boxA.triMap;
    unsigned offset = t.boxTriOffset[b];
    ClearSlot(tri, b);
    SetBit(tri, offset + 0);
    SetBit(tri, offset + 1);
    if (t.boxSize[b] == 1)
        return;
    WorkItem* queue = s_scratch.queue;
    unsigned head = 0, tail = 0;
    queue[tail++] = {0, b, EDGE_LEFT};
    queue[tail++] = {0, b, EDGE_TOP};
    queue[tail++] = {1, b, EDGE_RIGHT};
    queue[tail++] = {1, b, EDGE_BOTTOM};
    while (head < tail) {
        WorkItem item = queue[head++];
        unsigned n = item.node, c = item.box, side = Side(item.edge);
        unsigned m = t.boxNeighbour[side][c];
        const TerrainChunk* other = x;
        if (t.boxOnEdge[side][c]) {
            if (OnMapBorder(x, side, s_scratch.chunkDims))
                continue;
            other = BuiltNeighbour(x, side);
            if (!other)
                continue;
        }
        if (!BoxIsSplit(other->boxA, m))
            continue;  // the other side is no finer
        Split split;
        if (TriIsSplit(tri, b, n)) {
            ChildrenOf(n, &split);
        } else {
            TriMapSplit(tri, b, n, &split);
            unsigned q = (unsigned)t.baseNeighbour[n + 1];
            if (!TriIsSplit(tri, b, q) && TriMapSplit(tri, b, q, nullptr))
                SendSplit(x, c, n);
        }
        unsigned k = split.boundaryCount == 1 ? split.lastBoundary
                     : item.edge & EDGE_VERTICAL ? split.first
                                                 : split.first + 1;
        if (!TriIsSplit(tri, b, k))
            TriMapSplit(tri, b, k, nullptr);
        unsigned g = 2 * k + 2;
        if (t.boxSize[c] > 2) {
            ASSERT(tail + 2 <= QUEUE_CAPACITY);
            switch (item.edge) {
            case EDGE_LEFT:
                queue[tail++] = {g, 4 * c + 3, item.edge}, queue[tail++] = {g + 1, 4 * c + 1, item.edge};
                break;
            case EDGE_RIGHT:
                queue[tail++] = {g, 4 * c + 2, item.edge}, queue[tail++] = {g + 1, 4 * c + 4, item.edge};
                break;
            case EDGE_TOP:
                queue[tail++] = {g, 4 * c + 1, item.edge}, queue[tail++] = {g + 1, 4 * c + 2, item.edge};
                break;
            default:
                queue[tail++] = {g, 4 * c + 4, item.edge}, queue[tail++] = {g + 1, 4 * c + 3, item.edge};
                break;
            }
        }
    }
}

bool ListCovers(const TrnEdgeList& newer, const TrnEdgeList& older) {
    if (newer.count < older.count)
        return false;
    for (const TrnEdgeNode* node = older.nodes; node; node = node->next)
        if (!EdgeListContains(newer, node->value))
            return false;
    return true;
}

void QueueTriangulation(TerrainChunk* chunk, TArray<TrnChunkCoord>* decimationList) {
    if (chunk->FlagTest(CHUNK_FLAG_AWAITING_TRIANGULATION))
        return;
    chunk->flags |= CHUNK_FLAG_AWAITING_TRIANGULATION;
    decimationList->Add({chunk->coord[0], chunk->coord[1]});
}

void ResetBoxBits(TrnChunkBox* map) {
    MemZero(map->map, BOX_BITS_BYTES);
    map->map[0] = 0xFF;
    map->count = 1;
    map->checksum = 0;
}

}  // namespace

bool TriExists(const uint8_t* triMap, unsigned box, unsigned node) {
    return Bit(triMap, LodTablesGet().boxTriOffset[box] + node);
}

bool TriIsSplit(const uint8_t* triMap, unsigned box, unsigned node) {
    if (LodNodeLevel(node) >= LastLevel(box))
        return false;
    unsigned offset = LodTablesGet().boxTriOffset[box];
    return Bit(triMap, offset + 2 * node + 2) && Bit(triMap, offset + 2 * node + 3);
}

void LodNodeIds(unsigned box, unsigned node, uint16_t ids[3]) {
    const LodTables& t = LodTablesGet();
    uint32_t s = t.boxSize[box];
    unsigned shift = 5 - (31 - __builtin_clz(s));
    LodPoint o = t.boxOrigin[box];
    for (unsigned k = 0; k < 3; ++k) {
        LodPoint p = t.vertexPos[t.nodeVertices[node][k]];
        ids[k] = (uint16_t)t.vertexId[(o.y + (p.y >> shift)) * 33 + o.x + (p.x >> shift)];
    }
}

void TerrainSetLodDistance(Terrain* terrain, float distance) {
    float d = distance < 0.1f ? 0.1f : distance;
    MathFastRecip(&d);
    s_lodScale = d;
    if (terrain) {
        ASSERT_MSG(terrain->type == TERRAIN_TYPE_CLIENT, "terrainPtr->type == TERRAIN_TYPE_CLIENT");
        terrain->update.flags |= UPDATE_FLAG_REEVALUATE;
    }
}

float TerrainLodScale() {
    return s_lodScale;
}

float LodMetric(const float point[3], const float camera[3]) {
    float dx = camera[0] - point[0], dy = camera[1] - point[1], dz = camera[2] - point[2];
    float d2 = dx * dx + dy * dy + dz * dz;
    float d = d2;
    MathFastSqrt(&d);
    float scale = s_lodScale * 5000;
    MathFastRecip(&scale);
    return (d + 1e-13f * d2 * d2) * scale;
}

bool ChunkSelectBoxes(TerrainChunk* chunk, const float camera[3], uint32_t* mask) {
    const LodTables& t = LodTablesGet();
    TrnChunkBox* work = &chunk->boxA;
    const TrnChunkBox& prev = chunk->boxB;
    ResetBoxBits(work);
    float x0 = chunk->origin[0], y0 = chunk->origin[1];
    const float nwP[3] = {x0, y0, chunk->corners[0]}, neP[3] = {x0 + CHUNK_WORLD, y0, chunk->corners[1]};
    const float seP[3] = {x0 + CHUNK_WORLD, y0 - CHUNK_WORLD, chunk->corners[3]};
    const float swP[3] = {x0, y0 - CHUNK_WORLD, chunk->corners[2]};
    float vnw = LodMetric(nwP, camera), vne = LodMetric(neP, camera);
    float vse = LodMetric(seP, camera), vsw = LodMetric(swP, camera);
    const uint8_t* error = chunk->m_errorField;

    *mask = 0;
    unsigned stack[32], depth = 0;
    stack[depth++] = 0;
    while (depth) {
        unsigned b = stack[--depth];
        uint32_t s = t.boxSize[b];
        ASSERT_MSG(s >= 2, "boxSize >= 2");
        float u = (float)t.boxOrigin[b].x / 32, v = (float)t.boxOrigin[b].y / 32;
        float north = vnw + u * (vne - vnw), south = vsw + u * (vse - vsw);
        float value = north + v * (south - north);
        // Heights far out (or not numbers) in the file only make the box as coarse as it goes.
        float scaled = value * 0.6666667f;
        unsigned d = scaled >= 0 && scaled < 64 ? MathFloorUnsigned(scaled) : scaled >= 64 ? 64 : 0;
        uint32_t f = 1;
        while (f <= d && f < s)
            f <<= 1;
        if (f >= s) {
            f = s;
        } else {
            unsigned c = b;
            while (t.boxSize[c] > f)
                c = 4 * c + 1;
            while (f < s) {
                unsigned p = (c - 1) / 4;
                bool smooth = true;
                for (unsigned k = 0; k < 4 && smooth; ++k) {
                    int childError = f == 1 ? 0 : error[c + k];
                    int diff = (int)error[p] - childError;
                    smooth = diff >= 0 && diff <= 6;
                }
                if (!smooth)
                    break;
                f *= 2;
                c = p;
            }
        }
        bool split = f < s || error[b] > 40;
        if (!split) {
            if (BoxIsSplit(prev, b))
                *mask |= t.boxEdgeMask[b];
            continue;
        }
        if (BoxIsSplit(*work, b))
            continue;
        BoxSplit(work, b);
        if (!BoxIsSplit(prev, b))
            *mask |= t.boxEdgeMask[b];
        if (s > 2) {
            stack[depth++] = 4 * b + 4;
            stack[depth++] = 4 * b + 3;
            stack[depth++] = 4 * b + 2;
            stack[depth++] = 4 * b + 1;
        }
    }
    return work->count != prev.count || work->checksum != prev.checksum;
}

void ChunkPredecimate(TerrainChunk* chunk, const float camera[3], TArray<TrnChunkCoord>* decimationList) {
    TrnChunkBox* work = &chunk->boxA;
    TrnChunkBox* prev = &chunk->boxB;
    BoxCopy(prev, work);
    bool changed;
    uint32_t mask;
    if (chunk->FlagTest(CHUNK_FLAG_NEAR)) {
        BoxSetFull(work);
        changed = work->checksum != prev->checksum;
        mask = changed ? ALL_SIDES : 0;
    } else {
        changed = ChunkSelectBoxes(chunk, camera, &mask);
    }
    ASSERT_MSG(!chunk->m_splitsToBeSent, "!m_splitsToBeSent");
    if (chunk->FlagTest(CHUNK_FLAG_GEOMETRY_BUILT)) {
        chunk->flags &= ~CHUNK_FLAG_GEOMETRY_BUILT;
        changed = true;
    }
    if (chunk->FlagTest(CHUNK_FLAG_UNTRIANGULATED))
        mask = ALL_SIDES;
    if (changed) {
        // The queries keep following the triangulation on screen until the new one is made.
        chunk->currentBox = prev;
        QueueTriangulation(chunk, decimationList);
    } else {
        BoxMoveChain(work, prev);
    }
    for (unsigned side = 0; side < DIRECTIONS; ++side)
        if (mask & (1u << side))
            if (TerrainChunk* neighbour = BuiltNeighbour(chunk, side))
                QueueTriangulation(neighbour, decimationList);
}

void ChunkTriangulate(TerrainChunk* chunk, const uint32_t chunkDims[2], TArray<TrnChunkCoord>* decimationList,
                      TArray<TrnFixup>* fixupList) {
    ASSERT_MSG(chunk->FlagTest(CHUNK_FLAG_AWAITING_TRIANGULATION), "FlagTest(CHUNK_FLAG_AWAITING_TRIANGULATION)");
    s_scratch.chunkDims = chunkDims;
    s_scratch.fixupList = fixupList;
    TrnChunkBox* work = &chunk->boxA;
    BoxBuildLeafChain(work);
    for (unsigned d = 0; d < DIRECTIONS; ++d) {
        ASSERT_MSG(!s_scratch.slots[d].count, "!m_count");
        s_scratch.slots[d] = chunk->edges[d];
        chunk->edges[d] = {};
    }
    for (unsigned d = 0; d < DIRECTIONS; ++d)
        if (TerrainChunk* neighbour = chunk->neighbours[d])
            neighbour->edgeFlags &= (uint8_t)~(1u << (d ^ 1));
    if (!chunk->FlagTest(CHUNK_FLAG_NEAR)) {
        s_scratch.requests.Trim(0);
        TrnChain* chain = &work->chain;
        ChainBegin(chain);
        for (unsigned i = 0; i < chain->count; ++i)
            TriangulateBox(chunk, ChainNext(chain));
        ApplyDeferred(chunk);
    }
    for (unsigned d = 0; d < DIRECTIONS; ++d) {
        TerrainChunk* neighbour = BuiltNeighbour(chunk, d);
        // A neighbour that no longer gets every split it had starts again from scratch.
        if (neighbour && !neighbour->FlagTest(CHUNK_FLAG_AWAITING_TRIANGULATION) &&
            !ListCovers(chunk->edges[d], s_scratch.slots[d]))
            QueueTriangulation(neighbour, decimationList);
        EdgeListClear(&s_scratch.slots[d]);
    }
    chunk->flags &= ~(CHUNK_FLAG_UNTRIANGULATED | CHUNK_FLAG_AWAITING_TRIANGULATION);
    chunk->currentBox = work;
    ChainClear(&chunk->boxB.chain);
}

void ChunkRequestResend(TerrainChunk* chunk, TArray<TrnFixup>* fixupList) {
    for (unsigned i = 0; i < DIRECTIONS; ++i) {
        if (!(chunk->edgeFlags & (1u << i)))
            continue;
        TerrainChunk* z = BuiltNeighbour(chunk, i);
        if (!z || z->m_splitsToBeSent & (1u << (i ^ 1)))
            continue;
        z->m_splitsToBeSent |= (uint8_t)(1u << (i ^ 1));
        fixupList->Add({z->coord[0], z->coord[1], i ^ 1});
    }
}

void ChunkReceiveSplits(TerrainChunk* sender, const uint32_t chunkDims[2], TerrainChunk* receiver,
                        uint32_t direction, TArray<TrnFixup>* fixupList) {
    ASSERT_MSG(direction < DIRECTIONS, "direction < DIRECTIONS");
    s_scratch.chunkDims = chunkDims;
    s_scratch.fixupList = fixupList;
    sender->m_splitsToBeSent &= (uint8_t)~(1u << direction);
    s_scratch.requests.Trim(0);
    for (const TrnEdgeNode* node = sender->edges[direction].nodes; node && node->value != -1; node = node->next)
        ApplySplitRequest(receiver, (unsigned)node->value, RECEIVED_EDGE[direction]);
    ApplyDeferred(receiver);
}

void ChunkBuildIndexList(TerrainChunk* chunk) {
    ASSERT_MSG(chunk->FlagTest(CHUNK_FLAG_AWAITING_MODELING), "FlagTest(CHUNK_FLAG_AWAITING_MODELING)");
    ASSERT_MSG(!chunk->pendingIndices, "!m_indexBuffer.indices");
    chunk->flags &= ~CHUNK_FLAG_AWAITING_MODELING;
    if (chunk->FlagTest(CHUNK_FLAG_HIGH_DETAIL)) {
        // The full-detail geometry carries its own fixed list: every cell as two triangles.
        chunk->pendingIndexCount = CHUNK_MAX_INDICES;
        chunk->pendingUsedVertices = 0;
        return;
    }
    uint16_t* out = s_scratch.indices;
    unsigned count = 0;
    uint16_t largest = 0;
    TrnChunkBox* work = &chunk->boxA;
    TrnChain* chain = &work->chain;
    ChainBegin(chain);
    for (unsigned i = 0; i < chain->count; ++i)
        LodBoxTriangles(work->triMap, ChainNext(chain), [&](const uint16_t ids[3]) {
            ASSERT(count + 3 <= CHUNK_MAX_INDICES);
            for (unsigned k = 0; k < 3; ++k) {
                out[count++] = ids[k];
                largest = ids[k] > largest ? ids[k] : largest;
            }
        });
    chunk->pendingIndexCount = count;
    chunk->pendingIndices = (uint16_t*)MEM_ALLOC(sizeof(uint16_t) * (count ? count : 1), 0);
    memcpy(chunk->pendingIndices, out, sizeof(uint16_t) * count);
    chunk->pendingUsedVertices = count ? largest + 1u : 1u;
}

uint32_t ChunkMeasureDistance(TerrainChunk* chunk, Terrain* terrain, const float camera[3]) {
    float x0 = chunk->origin[0], y1 = chunk->origin[1];
    float dx = camera[0] < x0 ? x0 - camera[0] : camera[0] > x0 + CHUNK_WORLD ? camera[0] - (x0 + CHUNK_WORLD) : 0;
    float y0 = y1 - CHUNK_WORLD;
    float dy = camera[1] < y0 ? y0 - camera[1] : camera[1] > y1 ? camera[1] - y1 : 0;
    chunk->distance = (dx > dy ? dx : dy) * s_lodScale;
    uint32_t quality = terrain->texMgr.m_texQuality;
    float offset = quality >= 2 ? LOD_NEAR_OFFSET_HIGH : LOD_NEAR_OFFSET_LOW;
    int32_t level = 0;
    if (chunk->distance != 0) {
        float over = (chunk->distance - offset) / CHUNK_WORLD;
        level = over > 2 ? 3 : (int32_t)MathCeilUnsigned(over > 0 ? over : 0);
    }
    int32_t before = chunk->textureLevel;
    chunk->textureLevel = level;
    bool wasNear = chunk->FlagTest(CHUNK_FLAG_NEAR);
    constexpr uint32_t NEAR_FLAGS = CHUNK_FLAG_NEAR | CHUNK_FLAG_HIGH_DETAIL | CHUNK_FLAG_NEAR_PENDING;
    if (quality >= 2) {
        if (level == 0) {
            if (!chunk->FlagTest(CHUNK_FLAG_HIGH_DETAIL))
                chunk->flags |= CHUNK_FLAG_NEAR_PENDING;
            chunk->flags |= CHUNK_FLAG_NEAR | CHUNK_FLAG_HIGH_DETAIL;
            return wasNear ? 0 : 1;
        }
        chunk->flags &= ~NEAR_FLAGS;
        return wasNear ? 1 : level != before ? 2 : 0;
    }
    chunk->flags &= ~NEAR_FLAGS;
    if (level == 0)
        chunk->flags |= CHUNK_FLAG_NEAR;
    return level != before ? 2 : 0;
}

void TerrainLodReleaseScratch() {
    for (TrnEdgeList& slot : s_scratch.slots)
        EdgeListClear(&slot);
    EdgePoolFreeIfUnused();
    s_scratch.requests.Clear();
}
