#include "Engine/Map/Terrain/TerrainLight.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"

#include <string.h>

static Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

static Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// normalise((c - b) x (a - b))
static Vec3 TriangleNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
    return MathNormalize3(Cross(Sub(c, b), Sub(a, b)));
}

uint8_t TerrainIntensity(float hn, float hw, float hc, float he, float hs, const Vec3& lightDir) {
    const float d = TERRAIN_XY_DIST;
    Vec3 p0 = {0, -d, hn}, p1 = {-d, 0, hw}, p2 = {0, 0, hc}, p3 = {d, 0, he}, p4 = {0, d, hs};
    Vec3 n0 = TriangleNormal(p0, p2, p1), n1 = TriangleNormal(p0, p3, p2);
    Vec3 n2 = TriangleNormal(p1, p2, p4), n3 = TriangleNormal(p2, p3, p4);
    Vec3 n = MathNormalize3({n0.x + n1.x + n2.x + n3.x, n0.y + n1.y + n2.y + n3.y, n0.z + n1.z + n2.z + n3.z});
    float dot = n.x * lightDir.x + n.z * lightDir.z;
    dot = dot < 0 ? 0 : dot > 1 ? 1 : dot;
    float dark = 1 - dot;
    dark *= dark;
    return (uint8_t)MathRoundUnsigned(255 * (1 - dark * dark));
}

static size_t GridIndex(uint32_t chunksPerRow, uint32_t x, uint32_t y) {
    size_t page = (size_t)(y / TERRAIN_CHUNK_SIZE) * chunksPerRow + x / TERRAIN_CHUNK_SIZE;
    return page * TERRAIN_PAGE + (y % TERRAIN_CHUNK_SIZE) * TERRAIN_CHUNK_SIZE + x % TERRAIN_CHUNK_SIZE;
}

void TerrainIntensityBuild(const uint32_t dims[2], const Vec3& lightDir, const float* heights,
                           TArray<uint8_t>* out) {
    unsigned base = out->Count();
    out->SetCount(base + dims[0] * dims[1]);
    TerrainIntensityGrid(dims, lightDir, heights, out->Ptr() + base);
}

void TerrainIntensityGrid(const uint32_t dims[2], const Vec3& lightDir, const void* heightBytes, uint8_t* dest) {
    ASSERT(lightDir.y == 0);
    ASSERT(dims[0] % TERRAIN_CHUNK_SIZE == 0 && dims[1] % TERRAIN_CHUNK_SIZE == 0);
    uint32_t w = dims[0], h = dims[1], chunksPerRow = w / TERRAIN_CHUNK_SIZE;
    const uint8_t* bytes = static_cast<const uint8_t*>(heightBytes);
    auto height = [&](uint32_t x, uint32_t y) {
        float value;
        memcpy(&value, bytes + 4 * GridIndex(chunksPerRow, x, y), 4);
        return value;
    };
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            float hc = height(x, y);
            float hn = y ? height(x, y - 1) : hc;
            float hw = x ? height(x - 1, y) : hc;
            float he = x + 1 < w ? height(x + 1, y) : hc;
            float hs = y + 1 < h ? height(x, y + 1) : hc;
            dest[GridIndex(chunksPerRow, x, y)] = TerrainIntensity(hn, hw, hc, he, hs, lightDir);
        }
}

void TerrainIntensityUpdateRect(const TerrainTexMgr* tex, Terrain* terrain, const TerrainVertexRect& rect) {
    ASSERT(terrain);
    // The vertex grid runs from 0 to dims inclusive.
    uint32_t w = terrain->dims[0] + 1, h = terrain->dims[1] + 1;
    uint32_t x1 = rect.x1 < w ? rect.x1 : w, y1 = rect.y1 < h ? rect.y1 : h;
    SampleGrid<float>& heights = terrain->mapMgr.heights;
    SampleGrid<uint8_t>& intensity = terrain->mapMgr.intensity;
    for (uint32_t y = rect.y0; y < y1; ++y)
        for (uint32_t x = rect.x0; x < x1; ++x) {
            float hc = SampleGridAt(heights, x, y);
            float hn = y ? SampleGridAt(heights, x, y - 1) : hc;
            float hw = x ? SampleGridAt(heights, x - 1, y) : hc;
            float he = x + 1 < w ? SampleGridAt(heights, x + 1, y) : hc;
            float hs = y + 1 < h ? SampleGridAt(heights, x, y + 1) : hc;
            SampleGridAt(intensity, x, y) = TerrainIntensity(hn, hw, hc, he, hs, tex->m_lightDir);
        }
}
