#include "Engine/Map/Terrain/TerrainOverlay.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Crc.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Map/Terrain/TerrainQuery.h"

#include <math.h>

// Reused by every overlay lay-out.
static TArray<Vec3> s_vertices(1024);
static TArray<uint16_t> s_indices(1024);

static void Replace(HandleRec** geoset, uint32_t* checksum, HandleRec* fresh, uint32_t sum, bool* changed) {
    HandleCloseOptional(*geoset);
    *geoset = fresh;
    *checksum = sum;
    *changed = true;
}

// The geometry under the world bounds (min x, min y, max x, max y).
static void QueryBounds(Terrain* terrain, const float b[4], HandleRec** geoset, uint32_t* checksum,
                        bool* changed) {
    ASSERT(terrain && geoset && checksum && changed);
    *changed = false;
    TerrainVertexRect rect;
    bool covered = terrain->type == TERRAIN_TYPE_CLIENT && isfinite(b[0]) && isfinite(b[1]) &&
                   isfinite(b[2]) && isfinite(b[3]) &&
                   TerrainGetVertexRect(terrain, TerrainRect{b[0], b[1], b[2], b[3]}, 1, &rect);
    uint32_t w = covered ? rect.x1 - rect.x0 : 0, h = covered ? rect.y1 - rect.y0 : 0;
    // A cell needs two vertices on each side; more than the indices reach is no ground.
    if (w < 2 || h < 2 || w * h > TERRAIN_OVERLAY_MAX_VERTICES) {
        if (*geoset)
            Replace(geoset, checksum, nullptr, 0, changed);
        return;
    }
    s_vertices.Trim(0);
    const TerrainRect& bounds = terrain->bounds;
    for (uint32_t vy = rect.y0; vy < rect.y1; ++vy)
        for (uint32_t vx = rect.x0; vx < rect.x1; ++vx)
            s_vertices.Add(Vec3{bounds.x0 + TERRAIN_XY_DIST * (float)vx, bounds.y1 - TERRAIN_XY_DIST * (float)vy,
                                TerrainGetHeight(terrain, vx, vy)});
    uint32_t sum = CrcCompute(0, &rect, sizeof(rect));
    sum = CrcCompute(sum, s_vertices.Ptr(), s_vertices.Count() * sizeof(Vec3));
    if (*geoset && sum == *checksum)
        return;
    s_indices.Trim(0);
    for (uint32_t y = 0; y + 1 < h; ++y)
        for (uint32_t x = 0; x + 1 < w; ++x) {
            uint16_t a = (uint16_t)(y * w + x), b1 = (uint16_t)(a + 1), c = (uint16_t)(a + w), d = (uint16_t)(c + 1);
            uint16_t tri[6] = {a, b1, c, b1, d, c};
            s_indices.Add(tri, 6);
        }
    HandleRec* fresh = GrGeosetCreate(s_vertices.Count(), TERRAIN_OVERLAY_FVF, s_vertices.Ptr(), s_indices.Count(),
                                      s_indices.Ptr(), 0);
    Replace(geoset, checksum, fresh, sum, changed);
}

void TerrainQueryGeometryRect(Terrain* terrain, float x, float y, float radius, HandleRec** geoset,
                              uint32_t* checksum, bool* changed) {
    const float b[4] = {x - radius, y - radius, x + radius, y + radius};
    QueryBounds(terrain, b, geoset, checksum, changed);
}

void TerrainQueryGeometryOverlay(Terrain* terrain, const Vec2 corners[4], HandleRec** geoset, uint32_t* checksum,
                                 bool* changed) {
    float b[4] = {corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (unsigned i = 1; i < 4; ++i) {
        b[0] = fminf(b[0], corners[i].x);
        b[1] = fminf(b[1], corners[i].y);
        b[2] = fmaxf(b[2], corners[i].x);
        b[3] = fmaxf(b[3], corners[i].y);
    }
    QueryBounds(terrain, b, geoset, checksum, changed);
}
