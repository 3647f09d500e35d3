#include "Engine/Map/Terrain/TerrainQuery.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Math.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/Terrain/TerrainTexTask.h"

#include <math.h>

namespace {

constexpr float CHUNK_WORLD = TERRAIN_XY_DIST * TERRAIN_CHUNK_SIZE;
constexpr float HALF_CELL = TERRAIN_XY_DIST / 2;

float Height(Terrain* terrain, uint32_t x, uint32_t y) {
    return SampleGridAt(terrain->mapMgr.heights, x, y);
}

// floor(v) limited to 0 .. limit - 1; not a number counts as 0.
uint32_t ClampIndex(float v, uint32_t limit) {
    float f = floorf(v);
    if (!(f > 0))
        return 0;
    return f >= (float)limit ? limit - 1 : (uint32_t)f;
}

float Clamp(float v, float lo, float hi) {
    return !(v > lo) ? lo : v > hi ? hi : v;
}

void CheckClient(const Terrain* terrain) {
    ASSERT_MSG(terrain, "terrainPtr");
    ASSERT_MSG(terrain->type == TERRAIN_TYPE_CLIENT, "terrainPtr->type == TERRAIN_TYPE_CLIENT");
}

// A rounded vertex index limited to 0 .. limit.
uint32_t RoundIndex(float v, uint32_t limit) {
    if (!(v > 0))
        return 0;
    if (v >= (float)limit)
        return limit;
    return MathRoundUnsigned(v);
}

}  // namespace

float TerrainGetHeight(Terrain* terrain, uint32_t vx, uint32_t vy) {
    ASSERT(vx <= terrain->dims[0] && vy <= terrain->dims[1]);
    return Height(terrain, vx, vy);
}

Vec3 TerrainQueryCellNormal(Terrain* terrain, float x, float y) {
    float ox = x - terrain->bounds.x0, oy = terrain->bounds.y1 - y;
    // A point off the terrain takes the nearest edge cell.
    uint32_t c = ClampIndex(ox / TERRAIN_XY_DIST, terrain->dims[0]);
    uint32_t r = ClampIndex(oy / TERRAIN_XY_DIST, terrain->dims[1]);
    float fx = Clamp(ox - TERRAIN_XY_DIST * (float)c, 0, TERRAIN_XY_DIST);
    float fy = Clamp(oy - TERRAIN_XY_DIST * (float)r, 0, TERRAIN_XY_DIST);
    float nw = Height(terrain, c, r), ne = Height(terrain, c + 1, r);
    float sw = Height(terrain, c, r + 1), se = Height(terrain, c + 1, r + 1);
    constexpr float D = TERRAIN_XY_DIST;
    Vec3 n = fx + fy <= D ? Vec3{D * (ne - nw), D * (nw - sw), -D * D} : Vec3{D * (se - sw), D * (ne - se), -D * D};
    return TerrainNormalize(n);
}

Vec3 TerrainQueryNormal(Terrain* terrain, const Circle& circle) {
    CheckClient(terrain);
    ASSERT_MSG(circle.radius >= 0, "circle.radius >= 0");
    if (circle.radius < TERRAIN_XY_DIST)
        return TerrainQueryCellNormal(terrain, circle.x, circle.y);
    const TerrainRect& b = terrain->bounds;
    float r = circle.radius;
    float x0 = fmaxf(circle.x - r, b.x0), x1 = fminf(circle.x + r, b.x1);
    float y0 = fmaxf(circle.y - r, b.y0), y1 = fminf(circle.y + r, b.y1);
    // A circle whose square misses the terrain holds no vertex.
    if (!(x0 < x1 && y0 < y1))
        return {0, 0, 0};
    uint32_t dimX = terrain->dims[0], dimY = terrain->dims[1];
    uint32_t west = MathFloorUnsigned((x0 - b.x0) / TERRAIN_XY_DIST);
    uint32_t east = MathCeilUnsigned((x1 - b.x0) / TERRAIN_XY_DIST);
    uint32_t north = MathFloorUnsigned((b.y1 - y1) / TERRAIN_XY_DIST);
    uint32_t south = MathCeilUnsigned((b.y1 - y0) / TERRAIN_XY_DIST);
    // The outermost vertices lack a neighbour on one side.
    west = west ? west : 1;
    north = north ? north : 1;
    east = east >= dimX ? dimX - 1 : east;
    south = south >= dimY ? dimY - 1 : south;
    if (west >= east || north >= south)
        return TerrainQueryCellNormal(terrain, circle.x, circle.y);
    float inv = 1 / (r * r);
    Vec3 sum = {0, 0, 0};
    bool any = false;
    for (uint32_t vy = north; vy < south; ++vy)
        for (uint32_t vx = west; vx < east; ++vx) {
            float dx = b.x0 + TERRAIN_XY_DIST * (float)vx - circle.x, dy = b.y1 - TERRAIN_XY_DIST * (float)vy - circle.y;
            float w = 1 - (dx * dx + dy * dy) * inv;
            if (w < 0)
                continue;
            any = true;
            Vec3 n = TerrainNormalize(Vec3{Height(terrain, vx + 1, vy) - Height(terrain, vx - 1, vy),
                                         Height(terrain, vx, vy - 1) - Height(terrain, vx, vy + 1),
                                         -2 * TERRAIN_XY_DIST});
            sum.x += w * n.x;
            sum.y += w * n.y;
            sum.z += w * n.z;
        }
    return any ? TerrainNormalize(sum) : Vec3{0, 0, 0};
}

bool TerrainGetCoord(const Terrain* terrain, float x, float y, TerrainCoord* coord) {
    ASSERT_MSG(terrain, "terrain");
    ASSERT_MSG(coord, "coord");
    float dx = x - terrain->bounds.x0, dy = terrain->bounds.y1 - y;
    // Written so that a point that is not a number is outside.
    if (!(dx >= -HALF_CELL && dy >= -HALF_CELL && dx < TERRAIN_XY_DIST * (float)terrain->dims[0] + HALF_CELL &&
          dy < TERRAIN_XY_DIST * (float)terrain->dims[1] + HALF_CELL))
        return false;
    // Exactly half a cell out rounds away from the grid: the edge vertex is the nearest.
    coord->x = RoundIndex(dx / TERRAIN_XY_DIST, terrain->dims[0]);
    coord->y = RoundIndex(dy / TERRAIN_XY_DIST, terrain->dims[1]);
    return true;
}

void TerrainGetElementSize(Vec2* size, unsigned element) {
    ASSERT(size);
    switch (element) {
    case MAP_ELEMENT_CHUNK:
        *size = {CHUNK_WORLD, CHUNK_WORLD};
        return;
    case MAP_ELEMENT_SAMPLE:
        *size = {TERRAIN_XY_DIST, TERRAIN_XY_DIST};
        return;
    default:
        ASSERT_MSG(false, "No valid case for switch variable 'element'");
    }
}

void TerrainGetVertexBounds(TerrainVertexRect* rect, const Terrain* terrain) {
    ASSERT(rect && terrain);
    *rect = {0, 0, terrain->dims[0] + 1, terrain->dims[1] + 1};
}

bool TerrainGetVertexRect(const Terrain* terrain, const TerrainRect& worldRect, uint32_t alignment,
                          TerrainVertexRect* vertexRect, TerrainCoord* centre, TerrainCoord* counts) {
    ASSERT_MSG(terrain, "terrain");
    ASSERT_MSG(vertexRect, "vertexRect");
    ASSERT_MSG(worldRect.x1 >= worldRect.x0, "worldRect.x1 >= worldRect.x0");
    ASSERT_MSG(worldRect.y1 >= worldRect.y0, "worldRect.y1 >= worldRect.y0");
    ASSERT_MSG(alignment && !(alignment & (alignment - 1)), "MathBitCount(alignment) == 1");
    const TerrainRect& b = terrain->bounds;
    float hw = (worldRect.x1 - worldRect.x0) / 2, hh = (worldRect.y1 - worldRect.y0) / 2;
    float X = TERRAIN_XY_DIST * (float)MathRound((worldRect.x0 + hw) / TERRAIN_XY_DIST);
    float Y = TERRAIN_XY_DIST * (float)MathRound((worldRect.y0 + hh) / TERRAIN_XY_DIST);
    if (counts) {
        counts->x = (uint32_t)(MathRound((X + hw) / TERRAIN_XY_DIST) - MathRound((X - hw) / TERRAIN_XY_DIST) + 1);
        counts->y = (uint32_t)(MathRound((Y + hh) / TERRAIN_XY_DIST) - MathRound((Y - hh) / TERRAIN_XY_DIST) + 1);
    }
    uint32_t dimX = terrain->dims[0], dimY = terrain->dims[1];
    if (centre)
        *centre = {RoundIndex((X - b.x0) / TERRAIN_XY_DIST, dimX), RoundIndex((b.y1 - Y) / TERRAIN_XY_DIST, dimY)};
    float left = fmaxf(X - hw, b.x0), right = fminf(X + hw, b.x1);
    float bottom = fmaxf(Y - hh, b.y0), top = fminf(Y + hh, b.y1);
    // A rectangle beside the terrain covers nothing (its clipped sides would cross).
    if (left > right || bottom > top) {
        *vertexRect = {0, 0, 0, 0};
        return false;
    }
    TerrainVertexRect r = {RoundIndex((left - b.x0) / TERRAIN_XY_DIST, dimX),
                           RoundIndex((b.y1 - top) / TERRAIN_XY_DIST, dimY),
                           RoundIndex((right - b.x0) / TERRAIN_XY_DIST, dimX) + 1,
                           RoundIndex((b.y1 - bottom) / TERRAIN_XY_DIST, dimY) + 1};
    if (alignment > 1) {
        uint32_t mask = alignment - 1;
        r.x0 &= ~mask;
        r.y0 &= ~mask;
        r.x1 = (r.x1 + mask) & ~mask;
        r.y1 = (r.y1 + mask) & ~mask;
        r.x1 = r.x1 < dimX ? r.x1 : dimX;
        r.y1 = r.y1 < dimY ? r.y1 : dimY;
    }
    *vertexRect = r;
    return r.x0 < r.x1 && r.y0 < r.y1;
}

bool TerrainQueryFullLight(Terrain* terrain, float x, float y) {
    CheckClient(terrain);
    const TerrainRect& b = terrain->bounds;
    if (!(x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1))
        return false;
    constexpr float INV_CHUNK = 1 / CHUNK_WORLD;
    float u = (x - b.x0) * INV_CHUNK, v = (b.y1 - y) * INV_CHUNK;
    float fu = floorf(u), fv = floorf(v);
    uint32_t cx = ClampIndex(fu, terrain->chunkDims[0]), cy = ClampIndex(fv, terrain->chunkDims[1]);
    int32_t level = 0;
    HandleRec* texture = TerrainGetLightTexture(terrain, cx * TERRAIN_CHUNK_SIZE, cy * TERRAIN_CHUNK_SIZE, &level);
    if (!texture)
        return false;
    uint32_t mip = level > 1 ? 0 : (uint32_t)(2 - level);
    unsigned texel = GrTextureSampleAlpha(texture, Vec2{u - fu, v - fv}, mip);
    HandleClose(texture);
    return texel == 255;
}
