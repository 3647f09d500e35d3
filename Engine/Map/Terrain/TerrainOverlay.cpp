#include "Engine/Map/Terrain/TerrainOverlay.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/HashTable.h"
#include "Base/Rtl/Math.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Map/Terrain/TerrainChunkBox.h"
#include "Engine/Map/Terrain/TerrainChunkMgr.h"
#include "Engine/Map/Terrain/TerrainLod.h"
#include "Engine/Map/Terrain/TerrainLodTables.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"

#include <math.h>

namespace {

constexpr float CHUNK_WORLD = TERRAIN_XY_DIST * TERRAIN_CHUNK_SIZE;
constexpr uint32_t WAIT_BUDGET = 3;
constexpr uint32_t SIGNATURE_SEED = 0x325D1EAE;
constexpr unsigned LAST_VERTEX = TERRAIN_OVERLAY_MAX_VERTICES - 1;

TArray<Vec3> s_vertices(1024);
bool s_full;  // the current query reached the vertex limit
bool s_fullLogged;

// The shape tests, positions in world units.
struct Shape {
    bool circle;
    Circle c;
    Vec2 q[4];
};

bool BoxTest(const Shape& s, float west, float south, float east, float north);
bool TriangleTest(const Shape& s, const Vec3 v[3]);

float Height(Terrain* terrain, uint32_t x, uint32_t y) {
    return SampleGridAt(terrain->mapMgr.heights, x, y);
}

Vec3 VertexAt(Terrain* terrain, uint32_t x, uint32_t y) {
    return {terrain->bounds.x0 + TERRAIN_XY_DIST * (float)x, terrain->bounds.y1 - TERRAIN_XY_DIST * (float)y,
            Height(terrain, x, y)};
}

void Append(const Vec3 v[3]) {
    if (s_vertices.Count() + 3 > LAST_VERTEX) {
        s_full = true;
        return;
    }
    s_vertices.Add(v, 3);
}

// p inside the directed side a -> b (strictly), clockwise shapes.
bool InsideSide(const Vec2& a, const Vec2& b, const Vec2& p) {
    return (b.y - a.y) * (p.x - a.x) > (p.y - a.y) * (b.x - a.x);
}

bool InsidePolygon(const Vec2* points, unsigned count, const Vec2& p) {
    for (unsigned i = 0; i < count; ++i)
        if (!InsideSide(points[i], points[(i + 1) % count], p))
            return false;
    return true;
}

// Whether segment a -> b meets the closed rectangle (slab clipping).
bool SegmentMeetsRect(const Vec2& a, const Vec2& b, float x0, float y0, float x1, float y1) {
    float lo = 0, hi = 1;
    const float start[2] = {a.x, a.y}, dir[2] = {b.x - a.x, b.y - a.y}, min[2] = {x0, y0}, max[2] = {x1, y1};
    for (unsigned k = 0; k < 2; ++k) {
        if (dir[k] == 0) {
            if (start[k] < min[k] || start[k] > max[k])
                return false;
            continue;
        }
        float t0 = (min[k] - start[k]) / dir[k], t1 = (max[k] - start[k]) / dir[k];
        if (t0 > t1) {
            float swap = t0;
            t0 = t1;
            t1 = swap;
        }
        lo = t0 > lo ? t0 : lo;
        hi = t1 < hi ? t1 : hi;
        if (lo > hi)
            return false;
    }
    return true;
}

bool BoxTest(const Shape& s, float west, float south, float east, float north) {
    if (s.circle) {
        const Circle& c = s.c;
        if (c.radius == 0)
            return c.x >= west && c.x <= east && c.y >= south && c.y <= north;
        return west <= c.x + c.radius && east >= c.x - c.radius && south <= c.y + c.radius &&
               north >= c.y - c.radius;
    }
    for (unsigned i = 0; i < 4; ++i)
        if (SegmentMeetsRect(s.q[i], s.q[(i + 1) % 4], west, south, east, north))
            return true;
    return InsidePolygon(s.q, 4, Vec2{east, north});
}

bool TriangleTest(const Shape& s, const Vec3 v[3]) {
    if (s.circle) {
        float r2 = s.c.radius * s.c.radius;
        Vec2 p[3];
        for (unsigned k = 0; k < 3; ++k) {
            p[k] = {v[k].x - s.c.x, v[k].y - s.c.y};
            if (p[k].x * p[k].x + p[k].y * p[k].y < r2)
                return true;
        }
        bool centreInside = true;
        for (unsigned k = 0; k < 3; ++k) {
            const Vec2& a = p[k];
            const Vec2& b = p[(k + 1) % 3];
            if ((b.x - a.x) * (-a.y) - (b.y - a.y) * (-a.x) > 0)
                centreInside = false;
        }
        if (centreInside)
            return true;
        const Circle origin = {0, 0, s.c.radius};
        for (unsigned k = 0; k < 3; ++k) {
            const Vec2& a = p[k];
            const Vec2& b = p[(k + 1) % 3];
            float t0, t1;
            if (MathCircleIntersectLine2(origin, a, Vec2{b.x - a.x, b.y - a.y}, &t0, &t1) &&
                ((t0 >= 0 && t0 <= 1) || (t1 >= 0 && t1 <= 1)))
                return true;
        }
        return false;
    }
    Vec2 t[3] = {{v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[2].x, v[2].y}};
    for (unsigned i = 0; i < 4; ++i) {
        Vec2 a = s.q[i], da = {s.q[(i + 1) % 4].x - a.x, s.q[(i + 1) % 4].y - a.y};
        for (unsigned k = 0; k < 3; ++k) {
            Vec2 dk = {t[(k + 1) % 3].x - t[k].x, t[(k + 1) % 3].y - t[k].y};
            if (MathSegmentIntersect2(a, da, t[k], dk))
                return true;
        }
    }
    return InsidePolygon(t, 3, s.q[0]) || InsidePolygon(s.q, 4, t[0]);
}

void NodeTriangle(Terrain* terrain, const TerrainChunk* chunk, unsigned box, unsigned node, Vec3 v[3]) {
    const LodTables& t = LodTablesGet();
    uint16_t ids[3];
    LodNodeIds(box, node, ids);
    uint32_t sx = chunk->coord[0] * TERRAIN_CHUNK_SIZE, sy = chunk->coord[1] * TERRAIN_CHUNK_SIZE;
    for (unsigned k = 0; k < 3; ++k) {
        LodPoint p = t.vertexPos[ids[k]];
        v[k] = VertexAt(terrain, sx + (uint32_t)p.x, sy + (uint32_t)p.y);
    }
}

void BoxSquare(const Terrain* terrain, uint32_t cx, uint32_t cy, unsigned box, float* w, float* s, float* e,
               float* n) {
    const LodTables& t = LodTablesGet();
    float size = TERRAIN_XY_DIST * (float)t.boxSize[box];
    *w = terrain->bounds.x0 + CHUNK_WORLD * (float)cx + TERRAIN_XY_DIST * (float)t.boxOrigin[box].x;
    *n = terrain->bounds.y1 - CHUNK_WORLD * (float)cy - TERRAIN_XY_DIST * (float)t.boxOrigin[box].y;
    *e = *w + size;
    *s = *n - size;
}

void CollectDrawn(Terrain* terrain, TerrainChunk* chunk, const Shape& shape) {
    const LodTables& t = LodTablesGet();
    const TrnChunkBox& map = *chunk->currentBox;
    uint16_t* boxes = (uint16_t*)TerrainStackGet(0);
    uint16_t* nodes = (uint16_t*)TerrainStackGet(1);
    uint32_t cx = chunk->coord[0], cy = chunk->coord[1];
    unsigned depth = 0;
    auto walkLeaf = [&](unsigned box) {
        unsigned lastLevel = 2 * (31 - __builtin_clz(t.boxSize[box]));
        unsigned top = 0;
        nodes[top++] = 1;
        nodes[top++] = 0;
        while (top) {
            unsigned n = nodes[--top];
            if (!TriExists(map.triMap, box, n))
                continue;
            Vec3 v[3];
            NodeTriangle(terrain, chunk, box, n, v);
            if (!TriangleTest(shape, v))
                continue;
            if (LodNodeLevel(n) < lastLevel && TriIsSplit(map.triMap, box, n)) {
                nodes[top++] = (uint16_t)(2 * n + 3);
                nodes[top++] = (uint16_t)(2 * n + 2);
            } else {
                Append(v);
            }
        }
    };
    if (!BoxIsSplit(map, 0)) {
        walkLeaf(0);
        return;
    }
    for (unsigned k = 4; k >= 1; --k)
        boxes[depth++] = (uint16_t)k;
    while (depth) {
        unsigned box = boxes[--depth];
        float w, s, e, n;
        BoxSquare(terrain, cx, cy, box, &w, &s, &e, &n);
        if (!BoxTest(shape, w, s, e, n))
            continue;
        if (box < LOD_BOX_SPLITTABLE && BoxIsSplit(map, box)) {
            for (unsigned k = 4; k >= 1; --k)
                boxes[depth++] = (uint16_t)(4 * box + k);
        } else {
            walkLeaf(box);
        }
    }
}

void CollectCells(Terrain* terrain, uint32_t cx, uint32_t cy, const Shape& shape) {
    const LodTables& t = LodTablesGet();
    uint16_t* boxes = (uint16_t*)TerrainStackGet(0);
    unsigned depth = 0;
    for (unsigned k = 4; k >= 1; --k)
        boxes[depth++] = (uint16_t)k;
    while (depth) {
        unsigned box = boxes[--depth];
        float w, s, e, n;
        BoxSquare(terrain, cx, cy, box, &w, &s, &e, &n);
        if (!BoxTest(shape, w, s, e, n))
            continue;
        if (t.boxSize[box] > 1) {
            for (unsigned k = 4; k >= 1; --k)
                boxes[depth++] = (uint16_t)(4 * box + k);
            continue;
        }
        uint32_t x = cx * TERRAIN_CHUNK_SIZE + (uint32_t)t.boxOrigin[box].x;
        uint32_t y = cy * TERRAIN_CHUNK_SIZE + (uint32_t)t.boxOrigin[box].y;
        Vec3 nw = VertexAt(terrain, x, y), ne = VertexAt(terrain, x + 1, y);
        Vec3 sw = VertexAt(terrain, x, y + 1), se = VertexAt(terrain, x + 1, y + 1);
        const Vec3 first[3] = {nw, ne, sw}, second[3] = {se, ne, sw};
        Append(first);
        Append(second);
    }
}

// The chunks under the world rectangle, inside the active window; false when none.
bool ChunkRange(const Terrain* terrain, float x0, float y0, float x1, float y1, uint32_t r[4]) {
    const TerrainRect& b = terrain->bounds;
    const uint32_t* a = terrain->update.activeRect;
    float fx0 = floorf((x0 - b.x0) / CHUNK_WORLD), fy0 = floorf((b.y1 - y1) / CHUNK_WORLD);
    float fx1 = ceilf((x1 - b.x0) / CHUNK_WORLD), fy1 = ceilf((b.y1 - y0) / CHUNK_WORLD);
    auto lower = [](float v, uint32_t bound) { return !(v > (float)bound) ? bound : (uint32_t)v; };
    auto upper = [](float v, uint32_t bound) { return !(v < (float)bound) ? bound : v < 0 ? 0u : (uint32_t)v; };
    r[0] = lower(fx0, a[0]);
    r[1] = lower(fy0, a[1]);
    r[2] = upper(fx1, a[2]);
    r[3] = upper(fy1, a[3]);
    return r[0] < r[2] && r[1] < r[3];
}

void Collect(Terrain* terrain, const Shape& shape, const uint32_t r[4]) {
    TerrainStackAlloc(0);
    TerrainStackAlloc(1);
    for (uint32_t y = r[1]; y < r[3]; ++y)
        for (uint32_t x = r[0]; x < r[2]; ++x) {
            const uint32_t coord[2] = {x, y};
            TerrainChunk* chunk = ChunkLookup(&terrain->chunkMgr, coord);
            if (chunk) {
                TerrainWaitChunk(&terrain->update, terrain, coord, WAIT_BUDGET);
                chunk = ChunkLookup(&terrain->chunkMgr, coord);
            }
            // A record still without a triangulation is laid out from the cells.
            if (chunk && ChunkIsBuilt(chunk) && !chunk->FlagTest(CHUNK_FLAG_UNTRIANGULATED) && chunk->currentBox)
                CollectDrawn(terrain, chunk, shape);
            else
                CollectCells(terrain, x, y, shape);
        }
    TerrainStackFree(1);
    TerrainStackFree(0);
}

void Finish(HandleRec** geoset, uint32_t* signature, bool* changed) {
    if (s_full && !s_fullLogged) {
        LogWrite(LOG_TYPE_ERROR, "Terrain: a ground overlay reaches %u vertices; the triangles beyond are left out.",
                 TERRAIN_OVERLAY_MAX_VERTICES);
        s_fullLogged = true;
    }
    unsigned count = s_vertices.Count();
    if (!count) {
        *signature = 0;
        HandleCloseOptional(*geoset);
        *geoset = nullptr;
        *changed = true;
        return;
    }
    uint32_t sum = HashTableBytes(SIGNATURE_SEED, s_vertices.Ptr(), s_vertices.Bytes()) ^ count;
    if (*geoset && sum == *signature) {
        *changed = false;
        return;
    }
    *signature = sum;
    HandleCloseOptional(*geoset);
    auto* indices = (uint16_t*)MEM_ALLOC(sizeof(uint16_t) * count, 0);
    for (unsigned i = 0; i < count; ++i)
        indices[i] = (uint16_t)i;
    *geoset = GrGeosetCreate(count, TERRAIN_OVERLAY_FVF, s_vertices.Ptr(), count, indices, GR_GEOSET_ADOPT_INDICES);
    *changed = true;
}

void Begin(Terrain* terrain, HandleRec** geoset, uint32_t* signature, bool* changed) {
    ASSERT_MSG(terrain, "terrainPtr");
    ASSERT_MSG(terrain->type == TERRAIN_TYPE_CLIENT, "terrainPtr->type == TERRAIN_TYPE_CLIENT");
    ASSERT(geoset && signature && changed);
    s_vertices.Trim(0);
    s_full = false;
}

}  // namespace

void TerrainQueryGeometryCircle(Terrain* terrain, const Circle& circle, HandleRec** geoset, uint32_t* signature,
                                bool* changed) {
    Begin(terrain, geoset, signature, changed);
    const TerrainRect& b = terrain->bounds;
    if (circle.radius > 0 && isfinite(circle.x) && isfinite(circle.y) && isfinite(circle.radius)) {
        float x0 = fmaxf(circle.x - circle.radius, b.x0), x1 = fminf(circle.x + circle.radius, b.x1);
        float y0 = fmaxf(circle.y - circle.radius, b.y0), y1 = fminf(circle.y + circle.radius, b.y1);
        uint32_t r[4];
        if (x0 <= x1 && y0 <= y1 && ChunkRange(terrain, x0, y0, x1, y1, r))
            Collect(terrain, Shape{true, circle, {}}, r);
    }
    Finish(geoset, signature, changed);
}

void TerrainQueryGeometryOverlay(Terrain* terrain, const Vec2 corners[4], HandleRec** geoset, uint32_t* signature,
                                 bool* changed) {
    Begin(terrain, geoset, signature, changed);
    ASSERT(corners);
    const TerrainRect& b = terrain->bounds;
    float x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
    for (unsigned i = 1; i < 4; ++i) {
        x0 = fminf(x0, corners[i].x);
        y0 = fminf(y0, corners[i].y);
        x1 = fmaxf(x1, corners[i].x);
        y1 = fmaxf(y1, corners[i].y);
    }
    x0 = fmaxf(x0, b.x0);
    y0 = fmaxf(y0, b.y0);
    x1 = fminf(x1, b.x1);
    y1 = fminf(y1, b.y1);
    uint32_t r[4];
    if (x1 - x0 > 0 && y1 - y0 > 0 && ChunkRange(terrain, x0, y0, x1, y1, r)) {
        Shape shape = {false, {}, {corners[0], corners[1], corners[2], corners[3]}};
        Collect(terrain, shape, r);
    }
    Finish(geoset, signature, changed);
}

void TerrainOverlayReleaseScratch() {
    s_vertices.Clear();
}
