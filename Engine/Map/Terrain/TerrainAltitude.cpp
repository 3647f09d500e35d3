#include "Engine/Map/Terrain/TerrainAltitude.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Engine/Map/Terrain/TerrainChunkMgr.h"
#include "Engine/Map/Terrain/TerrainLod.h"
#include "Engine/Map/Terrain/TerrainLodTables.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"

#include <math.h>

namespace {

constexpr uint32_t WAIT_BUDGET = 3;

float Height(Terrain* terrain, uint32_t x, uint32_t y) {
    return SampleGridAt(terrain->mapMgr.heights, x, y);
}

bool Inside(float x, float y, float r2) {
    return x * x + y * y < r2;
}

// The circle centre, or p, on the inner side of every directed side (clockwise triangles).
bool PointInTriangle(const Vec3 v[3], float px, float py) {
    for (unsigned i = 0; i < 3; ++i) {
        const Vec3& a = v[i];
        const Vec3& b = v[(i + 1) % 3];
        if ((b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x) > 0)
            return false;
    }
    return true;
}

// Lowers *low with the z where the edge meets the disc; true when the edge counts.
bool EdgeCircleAltitude(const Vec3& p, const Vec3& e, float r2, float* low) {
    if (Inside(p.x, p.y, r2) && Inside(e.x, e.y, r2)) {
        float z = p.z < e.z ? p.z : e.z;
        *low = z < *low ? z : *low;
        return true;
    }
    float dx = e.x - p.x, dy = e.y - p.y, dz = e.z - p.z;
    float a = dx * dx + dy * dy;
    if (!(a > 0))
        return false;
    float b = 2 * (p.x * dx + p.y * dy), c = p.x * p.x + p.y * p.y - r2;
    float disc = b * b - 4 * a * c;
    if (disc < 0)
        return false;
    float root = sqrtf(disc);
    bool counts = false;
    const float ts[2] = {(-b - root) / (2 * a), (-b + root) / (2 * a)};
    for (float t : ts)
        if (t >= 0 && t <= 1) {
            float z = p.z + t * dz;
            *low = z < *low ? z : *low;
            counts = true;
        }
    return counts;
}

// The rim point where the plane n.p + d = 0 is highest (smallest z), relative to the centre.
void PlaneCircleLowest(const Vec3& n, float radius, float* x, float* y) {
    // Exact: the table's reciprocal would put the rim point off the rim by its error.
    float h = 1 / sqrtf(n.x * n.x + n.y * n.y);
    float s = n.z > 0 ? radius * h : -radius * h;
    *x = n.x * s;
    *y = n.y * s;
}

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

// Exact: level ground must answer (0, 0, -1), which the table's 0.4 % would miss.
Vec3 TerrainNormalize(const Vec3& v) {
    float l = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(l > 0))
        return {0, 0, 0};
    l = 1 / sqrtf(l);
    return {v.x * l, v.y * l, v.z * l};
}

namespace {

// Corners of vertex (vx, vy) relative to the circle centre.
Vec3 Corner(Terrain* terrain, uint32_t vx, uint32_t vy, const Circle& c) {
    return {terrain->bounds.x0 + TERRAIN_XY_DIST * (float)vx - c.x, terrain->bounds.y1 - TERRAIN_XY_DIST * (float)vy - c.y,
            Height(terrain, vx, vy)};
}

float Finish(Terrain* terrain, bool* hit, float altitude) {
    if ((terrain->flags & TERRAIN_FLAG_FLOOR) && altitude > 0) {
        *hit = true;
        return 0;
    }
    return *hit ? altitude : 0;
}

// A box of the chunk's quadtree: its world square relative to the circle centre.
struct BoxSquare {
    float west, north, east, south;
};

BoxSquare BoxAt(const TerrainChunk* chunk, unsigned box, const Circle& c) {
    const LodTables& t = LodTablesGet();
    float size = TERRAIN_XY_DIST * (float)t.boxSize[box];
    float west = chunk->origin[0] + TERRAIN_XY_DIST * (float)t.boxOrigin[box].x - c.x;
    float north = chunk->origin[1] - TERRAIN_XY_DIST * (float)t.boxOrigin[box].y - c.y;
    return {west, north, west + size, north - size};
}

struct NodeFrame {
    Terrain* terrain;
    const TerrainChunk* chunk;
    const Circle* circle;
};

void NodeTriangle(const NodeFrame& f, unsigned box, unsigned node, Vec3 v[3]) {
    const LodTables& t = LodTablesGet();
    uint16_t ids[3];
    LodNodeIds(box, node, ids);
    uint32_t sx = f.chunk->coord[0] * TERRAIN_CHUNK_SIZE, sy = f.chunk->coord[1] * TERRAIN_CHUNK_SIZE;
    for (unsigned k = 0; k < 3; ++k) {
        LodPoint p = t.vertexPos[ids[k]];
        v[k] = {f.chunk->origin[0] + TERRAIN_XY_DIST * (float)p.x - f.circle->x,
                f.chunk->origin[1] - TERRAIN_XY_DIST * (float)p.y - f.circle->y,
                Height(f.terrain, sx + (uint32_t)p.x, sy + (uint32_t)p.y)};
    }
}

// Walks a leaf box's triangle tree: split nodes as overlap tests, leaves lowering the altitude.
bool NodeCircleTest(const NodeFrame& f, const uint8_t* triMap, unsigned box, float* altitude, uint16_t* stack) {
    const LodTables& t = LodTablesGet();
    unsigned lastLevel = 2 * (31 - __builtin_clz(t.boxSize[box]));
    bool hit = false;
    unsigned depth = 0;
    stack[depth++] = 1;
    stack[depth++] = 0;
    while (depth) {
        unsigned n = stack[--depth];
        if (!TriExists(triMap, box, n))
            continue;
        bool split = LodNodeLevel(n) < lastLevel && TriIsSplit(triMap, box, n);
        Vec3 v[3];
        NodeTriangle(f, box, n, v);
        if (!TriangleCircleTest(v, f.circle->radius, split ? 0 : TRI_ALTITUDE, altitude, nullptr))
            continue;
        if (split) {
            stack[depth++] = (uint16_t)(2 * n + 3);
            stack[depth++] = (uint16_t)(2 * n + 2);
        } else {
            hit = true;
        }
    }
    return hit;
}

bool ChunkQueryDrawnAltitude(Terrain* terrain, uint32_t cx, uint32_t cy, const TerrainVertexRect& rect,
                             const Circle& circle, float* altitude) {
    const uint32_t coord[2] = {cx, cy};
    TerrainChunk* chunk = ChunkLookup(&terrain->chunkMgr, coord);
    if (chunk)
        TerrainWaitChunk(&terrain->update, terrain, coord, WAIT_BUDGET);
    chunk = ChunkLookup(&terrain->chunkMgr, coord);
    // A chunk not triangulated yet (after a wait cut short by a jump) is drawn from nothing:
    // the grid answers for it as for a chunk without a record.
    if (!chunk || !ChunkIsBuilt(chunk) || chunk->FlagTest(CHUNK_FLAG_UNTRIANGULATED) || !chunk->currentBox)
        return ChunkQueryGridAltitude(terrain, cx, cy, rect, circle, TRI_ALTITUDE, altitude, nullptr);
    const LodTables& t = LodTablesGet();
    const TrnChunkBox& map = *chunk->currentBox;
    uint16_t* boxes = (uint16_t*)TerrainStackGet(0);
    uint16_t* nodes = (uint16_t*)TerrainStackGet(1);
    // The leaves to walk go to the top of stack 0, the boxes to test to its bottom.
    const unsigned capacity = TERRAIN_STACK_BYTES / sizeof(uint16_t);
    unsigned depth = 0, leaves = 0;
    if (!BoxIsSplit(map, 0)) {
        boxes[capacity - ++leaves] = 0;
    } else {
        for (unsigned k = 4; k >= 1; --k)
            boxes[depth++] = (uint16_t)k;
    }
    float r = circle.radius, r2 = r * r;
    bool hit = false;
    uint32_t sx = cx * TERRAIN_CHUNK_SIZE, sy = cy * TERRAIN_CHUNK_SIZE;
    while (depth) {
        unsigned box = boxes[--depth];
        BoxSquare s = BoxAt(chunk, box, circle);
        unsigned in = Inside(s.west, s.north, r2) + Inside(s.east, s.north, r2) + Inside(s.west, s.south, r2) +
                      Inside(s.east, s.south, r2);
        if (in == 4) {
            float z;
            if (box < LOD_BOX_SPLITTABLE) {
                LodPoint p = t.vertexPos[((const uint16_t*)chunk->m_peakField)[box]];
                z = Height(terrain, sx + (uint32_t)p.x, sy + (uint32_t)p.y);
            } else {
                LodPoint o = t.boxOrigin[box];
                uint32_t x = sx + (uint32_t)o.x, y = sy + (uint32_t)o.y;
                z = fminf(fminf(Height(terrain, x, y), Height(terrain, x + 1, y)),
                          fminf(Height(terrain, x, y + 1), Height(terrain, x + 1, y + 1)));
            }
            *altitude = z < *altitude ? z : *altitude;
            hit = true;
            continue;
        }
        bool overlaps = in || (s.west <= r && s.east >= -r && s.south <= r && s.north >= -r);
        if (!overlaps)
            continue;
        if (box < LOD_BOX_SPLITTABLE && BoxIsSplit(map, box)) {
            for (unsigned k = 4; k >= 1; --k)
                boxes[depth++] = (uint16_t)(4 * box + k);
        } else {
            ASSERT(depth + leaves < capacity);
            boxes[capacity - ++leaves] = (uint16_t)box;
        }
    }
    NodeFrame frame = {terrain, chunk, &circle};
    for (unsigned i = 0; i < leaves; ++i)
        hit |= NodeCircleTest(frame, map.triMap, boxes[capacity - 1 - i], altitude, nodes);
    return hit;
}

void CheckRadius(const Circle& circle) {
    ASSERT_MSG(circle.radius >= 0, "circle.radius >= 0");
}

}  // namespace

bool TerrainCircleRects(const Terrain* terrain, const Circle& circle, TerrainVertexRect* vertices,
                        TerrainChunkRect* chunks) {
    ASSERT_MSG(circle.radius != 0, "circle.radius");
    const TerrainRect& b = terrain->bounds;
    // A position that is not a number lies nowhere on the terrain.
    if (!isfinite(circle.x) || !isfinite(circle.y) || !isfinite(circle.radius))
        return false;
    float left = fmaxf(circle.x - circle.radius, b.x0), right = fminf(circle.x + circle.radius, b.x1);
    float bottom = fmaxf(circle.y - circle.radius, b.y0), top = fminf(circle.y + circle.radius, b.y1);
    if (left >= right || bottom >= top)
        return false;
    vertices->x0 = MathFloorUnsigned((left - b.x0) / TERRAIN_XY_DIST);
    vertices->y0 = MathFloorUnsigned((b.y1 - top) / TERRAIN_XY_DIST);
    vertices->x1 = MathCeilUnsigned((right - b.x0) / TERRAIN_XY_DIST);
    vertices->y1 = MathCeilUnsigned((b.y1 - bottom) / TERRAIN_XY_DIST);
    // Rounding at the far edges must not reach past the last vertex.
    vertices->x1 = vertices->x1 < terrain->dims[0] ? vertices->x1 : terrain->dims[0];
    vertices->y1 = vertices->y1 < terrain->dims[1] ? vertices->y1 : terrain->dims[1];
    chunks->x0 = vertices->x0 / TERRAIN_CHUNK_SIZE;
    chunks->y0 = vertices->y0 / TERRAIN_CHUNK_SIZE;
    chunks->x1 = (vertices->x1 + TERRAIN_CHUNK_SIZE - 1) / TERRAIN_CHUNK_SIZE;
    chunks->y1 = (vertices->y1 + TERRAIN_CHUNK_SIZE - 1) / TERRAIN_CHUNK_SIZE;
    return true;
}

Vec3 TriangleFaceNormal(const Vec3 v[3]) {
    return TerrainNormalize(Cross(Sub(v[2], v[1]), Sub(v[0], v[1])));
}

bool TriangleCircleTest(const Vec3 v[3], float radius, unsigned flags, float* altitude, Vec3* normalSum) {
    float r2 = radius * radius;
    float edgeLow = INFINITY;
    bool counted = false;
    for (unsigned i = 0; i < 3; ++i)
        counted |= EdgeCircleAltitude(v[i], v[(i + 1) % 3], r2, &edgeLow);
    if (!counted && (Inside(v[0].x, v[0].y, r2) || Inside(v[1].x, v[1].y, r2) || Inside(v[2].x, v[2].y, r2))) {
        if (flags & TRI_ALTITUDE) {
            float z = fminf(fminf(v[0].z, v[1].z), v[2].z);
            *altitude = z < *altitude ? z : *altitude;
        }
    } else {
        if (!counted && !PointInTriangle(v, 0, 0))
            return false;
        if (flags & TRI_ALTITUDE) {
            *altitude = edgeLow < *altitude ? edgeLow : *altitude;
            Vec3 n = TerrainNormalize(Cross(Sub(v[0], v[1]), Sub(v[2], v[1])));
            float candidate = INFINITY;
            if (n.x != 0 || n.y != 0) {
                float px, py;
                PlaneCircleLowest(n, radius, &px, &py);
                if ((!counted || PointInTriangle(v, px, py)) && n.z != 0) {
                    float d = -(n.x * v[0].x + n.y * v[0].y + n.z * v[0].z);
                    candidate = -(n.x * px + n.y * py + d) / n.z;
                }
            } else {
                candidate = v[0].z;
            }
            *altitude = candidate < *altitude ? candidate : *altitude;
        }
    }
    if (flags & TRI_NORMAL) {
        Vec3 f = TriangleFaceNormal(v);
        normalSum->x += f.x;
        normalSum->y += f.y;
        normalSum->z += f.z;
    }
    return true;
}

bool ChunkQueryGridAltitude(Terrain* terrain, uint32_t cx, uint32_t cy, const TerrainVertexRect& rect,
                            const Circle& circle, unsigned flags, float* altitude, Vec3* normalSum) {
    uint32_t x0 = cx * TERRAIN_CHUNK_SIZE, y0 = cy * TERRAIN_CHUNK_SIZE;
    uint32_t x1 = x0 + TERRAIN_CHUNK_SIZE, y1 = y0 + TERRAIN_CHUNK_SIZE;
    x0 = rect.x0 > x0 ? rect.x0 : x0;
    y0 = rect.y0 > y0 ? rect.y0 : y0;
    x1 = rect.x1 < x1 ? rect.x1 : x1;
    y1 = rect.y1 < y1 ? rect.y1 : y1;
    bool hit = false;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            Vec3 nw = Corner(terrain, x, y, circle), ne = Corner(terrain, x + 1, y, circle);
            Vec3 sw = Corner(terrain, x, y + 1, circle), se = Corner(terrain, x + 1, y + 1, circle);
            const Vec3 first[3] = {nw, ne, sw}, second[3] = {ne, se, sw};
            hit |= TriangleCircleTest(first, circle.radius, flags, altitude, normalSum);
            hit |= TriangleCircleTest(second, circle.radius, flags, altitude, normalSum);
        }
    return hit;
}

bool TerrainQueryAltitude(Terrain* terrain, const Circle& circle, float* altitude, Vec3* normal) {
    ASSERT_MSG(terrain, "terrain");
    CheckRadius(circle);
    Circle c = {circle.x, circle.y, circle.radius > 1 ? circle.radius : 1};
    TerrainVertexRect vertices;
    TerrainChunkRect chunks;
    if (!TerrainCircleRects(terrain, c, &vertices, &chunks)) {
        if (altitude)
            *altitude = 0;
        if (normal)
            *normal = {0, 0, 0};
        return false;
    }
    unsigned flags = (altitude ? TRI_ALTITUDE : 0) | (normal ? TRI_NORMAL : 0);
    float low = INFINITY;
    Vec3 sum = {0, 0, 0};
    bool hit = false;
    for (uint32_t y = chunks.y0; y < chunks.y1; ++y)
        for (uint32_t x = chunks.x0; x < chunks.x1; ++x)
            hit |= ChunkQueryGridAltitude(terrain, x, y, vertices, c, flags, &low, &sum);
    if (normal)
        *normal = hit ? TerrainNormalize(sum) : Vec3{0, 0, 0};
    if (!altitude)
        return hit;
    if ((terrain->flags & TERRAIN_FLAG_FLOOR) && low > 0) {
        *altitude = 0;
        if (normal)
            *normal = {0, 0, -1};
        return true;
    }
    *altitude = hit ? low : 0;
    return hit;
}

bool TerrainQueryDrawnAltitude(Terrain* terrain, const Circle& circle, float* altitude) {
    ASSERT_MSG(terrain, "terrainPtr");
    ASSERT_MSG(terrain->type == TERRAIN_TYPE_CLIENT, "terrainPtr->type == TERRAIN_TYPE_CLIENT");
    ASSERT(altitude);
    CheckRadius(circle);
    Circle c = {circle.x, circle.y, circle.radius > 1 ? circle.radius : 1};
    TerrainVertexRect vertices;
    TerrainChunkRect chunks;
    if (!TerrainCircleRects(terrain, c, &vertices, &chunks)) {
        *altitude = 0;
        return false;
    }
    TerrainStackAlloc(0);
    TerrainStackAlloc(1);
    float low = INFINITY;
    bool hit = false;
    for (uint32_t y = chunks.y0; y < chunks.y1; ++y)
        for (uint32_t x = chunks.x0; x < chunks.x1; ++x)
            hit |= ChunkQueryDrawnAltitude(terrain, x, y, vertices, c, &low);
    TerrainStackFree(1);
    TerrainStackFree(0);
    *altitude = Finish(terrain, &hit, low);
    return hit;
}
