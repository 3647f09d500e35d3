#include "Engine/Map/Terrain/TerrainQuery.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <math.h>

// Ray marching step in world units: a sixth of a cell, so a ridge between two samples is not
// stepped over, then bisection to well below a unit.
constexpr float MARCH_STEP = 16;
constexpr unsigned BISECT_STEPS = 32;
constexpr unsigned MARCH_MAX_STEPS = 1 << 16;

float TerrainGetHeight(Terrain* terrain, uint32_t vx, uint32_t vy) {
    ASSERT(vx <= terrain->dims[0] && vy <= terrain->dims[1]);
    return SampleGridAt(terrain->mapMgr.heights, vx, vy);
}

// Vertex-space coordinates of a world point; false off the terrain.
static bool ToVertexSpace(const Terrain* terrain, float x, float y, float* fx, float* fy) {
    *fx = (x - terrain->bounds.x0) / TERRAIN_XY_DIST;
    *fy = (terrain->bounds.y1 - y) / TERRAIN_XY_DIST;
    // Written so that a NaN is off the terrain.
    return *fx >= 0 && *fy >= 0 && *fx <= (float)terrain->dims[0] && *fy <= (float)terrain->dims[1];
}

bool TerrainGetCoord(const Terrain* terrain, float x, float y, TerrainCoord* coord) {
    ASSERT(terrain);
    float fx, fy;
    if (!ToVertexSpace(terrain, x, y, &fx, &fy))
        return false;
    coord->x = (uint32_t)(fx + 0.5f);
    coord->y = (uint32_t)(fy + 0.5f);
    if (coord->x > terrain->dims[0])
        coord->x = terrain->dims[0];
    if (coord->y > terrain->dims[1])
        coord->y = terrain->dims[1];
    return true;
}

// The bilinear ground at vertex-space (fx, fy), on the terrain; gradient per world unit.
static float Sample(Terrain* terrain, float fx, float fy, float* dzdx, float* dzdy) {
    uint32_t ix = (uint32_t)fx, iy = (uint32_t)fy;
    if (ix >= terrain->dims[0])
        ix = terrain->dims[0] - 1;
    if (iy >= terrain->dims[1])
        iy = terrain->dims[1] - 1;
    float tx = fx - (float)ix, ty = fy - (float)iy;
    float h00 = TerrainGetHeight(terrain, ix, iy), h10 = TerrainGetHeight(terrain, ix + 1, iy);
    float h01 = TerrainGetHeight(terrain, ix, iy + 1), h11 = TerrainGetHeight(terrain, ix + 1, iy + 1);
    if (dzdx) {
        *dzdx = ((h10 - h00) * (1 - ty) + (h11 - h01) * ty) / TERRAIN_XY_DIST;
        // Vertex rows run against world y.
        *dzdy = -((h01 - h00) * (1 - tx) + (h11 - h10) * tx) / TERRAIN_XY_DIST;
    }
    return (h00 * (1 - tx) + h10 * tx) * (1 - ty) + (h01 * (1 - tx) + h11 * tx) * ty;
}

bool TerrainQueryAltitude(Terrain* terrain, const Circle& circle, float* altitude, Vec3* normal) {
    ASSERT(terrain);
    ASSERT(altitude);
    float fx, fy;
    if (!ToVertexSpace(terrain, circle.x, circle.y, &fx, &fy))
        return false;
    float dzdx, dzdy;
    *altitude = Sample(terrain, fx, fy, &dzdx, &dzdy);
    if (normal) {
        // z = f(x, y): (f_x, f_y, -1) points up, toward -z.
        float length = sqrtf(dzdx * dzdx + dzdy * dzdy + 1);
        *normal = {dzdx / length, dzdy / length, -1 / length};
    }
    return true;
}

void TerrainQueryGeometry(Terrain* terrain, const Circle& circle, Vec3* normal) {
    ASSERT(normal);
    float altitude;
    if (!TerrainQueryAltitude(terrain, circle, &altitude, normal))
        *normal = {0, 0, -1};
}

// Height of the point above the ground (negative: above, as z grows downward); false off
// the terrain.
static bool Clearance(Terrain* terrain, const Vec3& p, float* clearance) {
    float fx, fy;
    if (!ToVertexSpace(terrain, p.x, p.y, &fx, &fy))
        return false;
    *clearance = p.z - Sample(terrain, fx, fy, nullptr, nullptr);
    return true;
}

// The first t in [0, limit] where start + t * direction reaches the ground from above.
static bool March(Terrain* terrain, const Vec3& start, const Vec3& direction, float limit, float* hit) {
    float speed = sqrtf(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    float length = speed * limit;
    if (!(length > 0) || !isfinite(length))
        return false;
    // A ray longer than the steps allow is walked in longer steps.
    float count = ceilf(length / MARCH_STEP);
    unsigned steps = count < (float)MARCH_MAX_STEPS ? (unsigned)count : MARCH_MAX_STEPS;
    float step = limit / (float)steps;
    float prevT = 0, prev = 0;
    bool prevOn = Clearance(terrain, start, &prev);
    if (prevOn && prev >= 0) {
        *hit = 0;
        return true;
    }
    for (unsigned i = 1; i <= steps; ++i) {
        float t = i == steps ? limit : step * (float)i;
        Vec3 p = {start.x + direction.x * t, start.y + direction.y * t, start.z + direction.z * t};
        float c;
        bool on = Clearance(terrain, p, &c);
        if (on && c >= 0) {
            float lo = prevOn ? prevT : t, hi = t;
            if (prevOn) {
                for (unsigned k = 0; k < BISECT_STEPS; ++k) {
                    float mid = (lo + hi) / 2, m;
                    Vec3 q = {start.x + direction.x * mid, start.y + direction.y * mid, start.z + direction.z * mid};
                    if (Clearance(terrain, q, &m) && m >= 0)
                        hi = mid;
                    else
                        lo = mid;
                }
            }
            *hit = hi;
            return true;
        }
        prevT = t;
        prevOn = on;
    }
    return false;
}

bool TerrainQueryIntersect(Terrain* terrain, const Vec3& start, const Vec3& direction, float* distance) {
    ASSERT(terrain);
    ASSERT(distance);
    float t;
    if (!March(terrain, start, direction, *distance, &t) || !(t < *distance))
        return false;
    *distance = t;
    return true;
}

bool TerrainIntersectSegment(Terrain* terrain, const Vec3& from, const Vec3& to, float* t) {
    ASSERT(terrain);
    ASSERT(t);
    Vec3 d = {to.x - from.x, to.y - from.y, to.z - from.z};
    return March(terrain, from, d, 1, t);
}

bool TerrainQueryLine(Terrain* terrain, const Vec2& from, const Vec2& to, TArray<Vec3>* points) {
    ASSERT(terrain);
    ASSERT_MSG(points, "lineVertices");
    points->Trim(0);
    float dx = to.x - from.x, dy = to.y - from.y;
    float length = sqrtf(dx * dx + dy * dy);
    // A segment longer than the largest terrain's diagonal is not walked point by point.
    constexpr float MAX_PIECES = 2 * TERRAIN_MAX_DIMS;
    float count = length > 0 ? ceilf(length / TERRAIN_XY_DIST) : 0;
    if (count <= MAX_PIECES) {
        unsigned pieces = (unsigned)count;
        for (unsigned i = 0; i <= pieces; ++i) {
            float f = pieces ? (float)i / (float)pieces : 0;
            Vec2 p = {from.x + dx * f, from.y + dy * f};
            float fx, fy;
            if (ToVertexSpace(terrain, p.x, p.y, &fx, &fy))
                points->Add(Vec3{p.x, p.y, Sample(terrain, fx, fy, nullptr, nullptr)});
        }
    }
    if (points->Count() >= 2)
        return true;
    points->Trim(0);
    points->Add(Vec3{from.x, from.y, 0});
    points->Add(Vec3{to.x, to.y, 0});
    return false;
}

void TerrainGetElementSize(Vec2* size, unsigned element) {
    ASSERT(size);
    *size = {0, 0};
    ASSERT_MSG(element < MAP_ELEMENTS, "element < MAP_ELEMENTS");
    float side = element == MAP_ELEMENT_CHUNK ? TERRAIN_XY_DIST * TERRAIN_CHUNK_SIZE : TERRAIN_XY_DIST;
    *size = {side, side};
}

void TerrainGetVertexBounds(TerrainVertexRect* rect, const Terrain* terrain) {
    ASSERT(rect && terrain);
    *rect = {0, 0, terrain->dims[0] + 1, terrain->dims[1] + 1};
}

static uint32_t ClampVertex(float v, uint32_t limit) {
    if (!(v > 0))
        return 0;
    return v >= (float)limit ? limit : (uint32_t)v;
}

bool TerrainGetVertexRect(const Terrain* terrain, const TerrainRect& worldRect, uint32_t alignment,
                          TerrainVertexRect* vertexRect) {
    ASSERT(terrain);
    ASSERT_MSG(vertexRect, "vertexRect");
    ASSERT_MSG(worldRect.x1 >= worldRect.x0, "worldRect.x1 >= worldRect.x0");
    ASSERT_MSG(worldRect.y1 >= worldRect.y0, "worldRect.y1 >= worldRect.y0");
    ASSERT_MSG(alignment && !(alignment & (alignment - 1)), "MathBitCount(alignment) == 1");
    uint32_t limitX = terrain->dims[0] + 1, limitY = terrain->dims[1] + 1;
    const TerrainRect& b = terrain->bounds;
    uint32_t x0 = ClampVertex(floorf((worldRect.x0 - b.x0) / TERRAIN_XY_DIST), limitX);
    uint32_t x1 = ClampVertex(ceilf((worldRect.x1 - b.x0) / TERRAIN_XY_DIST) + 1, limitX);
    uint32_t y0 = ClampVertex(floorf((b.y1 - worldRect.y1) / TERRAIN_XY_DIST), limitY);
    uint32_t y1 = ClampVertex(ceilf((b.y1 - worldRect.y0) / TERRAIN_XY_DIST) + 1, limitY);
    uint32_t mask = alignment - 1;
    x0 &= ~mask;
    y0 &= ~mask;
    x1 = (x1 + mask) & ~mask;
    y1 = (y1 + mask) & ~mask;
    *vertexRect = {x0, y0, x1 < limitX ? x1 : limitX, y1 < limitY ? y1 : limitY};
    return vertexRect->x0 < vertexRect->x1 && vertexRect->y0 < vertexRect->y1;
}
