#include "Engine/Map/Terrain/TerrainChunkGeometry.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Math.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainLodTables.h"
#include "Engine/Map/Terrain/TerrainTileAtlas.h"

#include <math.h>
#include <string.h>

namespace {

constexpr unsigned ROW = TERRAIN_CHUNK_SIZE + 1;

float Height(Terrain* terrain, uint32_t x, uint32_t y) {
    return SampleGridAt(terrain->mapMgr.heights, x, y);
}

TerrainChunk* Record(Terrain* terrain, const uint32_t coord[2]) {
    TerrainChunk* chunk = ChunkLookup(&terrain->chunkMgr, coord);
    ASSERT_MSG(chunk, "chunk");
    return chunk;
}

// Half-texel inset coordinates of a 1024-texel image.
struct TexTable {
    float t[ROW];
    TexTable() {
        for (unsigned i = 0; i < ROW; ++i)
            t[i] = 1.0f / 2048 + (float)i / 32 * (2047.0f / 2048 - 1.0f / 2048);
    }
};
const TexTable s_texCoords;

}  // namespace

uint8_t BoxError(Terrain* terrain, const uint32_t origin[2], uint32_t c, float worldSize) {
    uint32_t x0 = origin[0], y0 = origin[1];
    float tl = Height(terrain, x0, y0), tr = Height(terrain, x0 + c, y0);
    float bl = Height(terrain, x0, y0 + c), br = Height(terrain, x0 + c, y0 + c);
    float s = worldSize, step = worldSize / (float)c;
    // Plane P0 through TL, TR, BL and P1 through TR, BR, BL, in the box's frame (x east,
    // y north, the box's north-west corner at the origin): z = base + a X + b Y.
    float a0 = (tr - tl) / s, b0 = (tl - bl) / s;
    float a1 = (br - bl) / s, b1 = (tr - br) / s;
    float n0 = 1 + a0 * a0 + b0 * b0, n1 = 1 + a1 * a1 + b1 * b1;
    MathFastRecipSqrt(&n0);
    MathFastRecipSqrt(&n1);
    float sum = 0;
    for (uint32_t j = 0; j <= c; ++j)
        for (uint32_t i = 0; i <= c; ++i) {
            float X = step * (float)i, Y = -step * (float)j, h = Height(terrain, x0 + i, y0 + j);
            float d = i + j <= c ? (h - (tl + a0 * X + b0 * Y)) * n0 : (h - (br + a1 * (X - s) + b1 * (Y + s))) * n1;
            sum += d * d;
        }
    // Heights far out overflow the sum (or make it no number): the largest error.
    if (!(sum < 1e30f))
        return 255;
    MathFastSqrt(&sum);
    float area = (float)((c + 1) * (c + 1));
    MathFastRecip(&area);
    float error = 4 * sum * area;
    return error < 255 ? (uint8_t)MathRoundUnsigned(error) : 255;
}

void ChunkBuildErrors(TerrainUpdateState*, Terrain* terrain, const uint32_t coord[2]) {
    TerrainChunk* chunk = Record(terrain, coord);
    const LodTables& t = LodTablesGet();
    for (unsigned box = 0; box < LOD_BOX_SPLITTABLE; ++box) {
        uint32_t c = t.boxSize[box];
        uint32_t origin[2] = {coord[0] * TERRAIN_CHUNK_SIZE + (uint32_t)t.boxOrigin[box].x,
                              coord[1] * TERRAIN_CHUNK_SIZE + (uint32_t)t.boxOrigin[box].y};
        chunk->m_errorField[box] = BoxError(terrain, origin, c, TERRAIN_XY_DIST * (float)c);
    }
}

TerrainChunk* ChunkBuildPeaks(TerrainUpdateState*, Terrain* terrain, const uint32_t coord[2]) {
    TerrainChunk* chunk = Record(terrain, coord);
    const LodTables& t = LodTablesGet();
    uint16_t peaks[LOD_BOX_SPLITTABLE];
    float kept[LOD_BOX_SPLITTABLE];
    float largest = -INFINITY, smallest = INFINITY;
    uint32_t sx = coord[0] * TERRAIN_CHUNK_SIZE, sy = coord[1] * TERRAIN_CHUNK_SIZE;
    for (unsigned box = 85; box < LOD_BOX_SPLITTABLE; ++box) {
        LodPoint o = t.boxOrigin[box];
        float best = INFINITY;
        uint16_t id = 0;
        for (int32_t j = 0; j <= 2; ++j)
            for (int32_t i = 0; i <= 2; ++i) {
                float h = Height(terrain, sx + o.x + i, sy + o.y + j);
                if (h < best) {
                    best = h;
                    id = (uint16_t)t.vertexId[(o.y + j) * ROW + o.x + i];
                }
                largest = h > largest ? h : largest;
                smallest = h < smallest ? h : smallest;
            }
        kept[box] = best;
        peaks[box] = id;
    }
    for (unsigned box = 85; box-- > 0;) {
        unsigned pick = 4 * box + 1;
        for (unsigned child = pick + 1; child < 4 * box + 5; ++child)
            if (kept[child] < kept[pick])
                pick = child;
        kept[box] = kept[pick];
        peaks[box] = peaks[pick];
    }
    memcpy(chunk->m_peakField, peaks, sizeof peaks);
    chunk->heightExtremes[0] = largest;
    chunk->heightExtremes[1] = smallest;
    return chunk;
}

void VertexNormal(Terrain* terrain, uint32_t x, uint32_t y, float normal[3]) {
    const uint32_t* dims = terrain->dims;
    float h = Height(terrain, x, y);
    float hW = x > 0 ? Height(terrain, x - 1, y) : h;
    float hE = x < dims[0] ? Height(terrain, x + 1, y) : h;
    float hN = y > 0 ? Height(terrain, x, y - 1) : h;
    float hS = y < dims[1] ? Height(terrain, x, y + 1) : h;
    normal[0] = (hE - hW) / TERRAIN_XY_DIST;
    normal[1] = (hN - hS) / TERRAIN_XY_DIST;
    normal[2] = -2;
}

void ChunkBuildLowVertices(TerrainUpdateState* update, Terrain* terrain, const uint32_t coord[2]) {
    if (update->scratchChunk[0] == (int32_t)coord[0] && update->scratchChunk[1] == (int32_t)coord[1])
        return;
    if (!update->scratchVertices)
        update->scratchVertices = (TerrainLowVertex*)MEM_ALLOC(sizeof(TerrainLowVertex) * LOD_VERTEX_COUNT, 0);
    const LodTables& t = LodTablesGet();
    uint32_t sx = coord[0] * TERRAIN_CHUNK_SIZE, sy = coord[1] * TERRAIN_CHUNK_SIZE;
    for (uint32_t j = 0; j < ROW; ++j)
        for (uint32_t i = 0; i < ROW; ++i) {
            TerrainLowVertex& v = update->scratchVertices[t.vertexId[j * ROW + i]];
            v.position[0] = terrain->bounds.x0 + TERRAIN_XY_DIST * (float)(sx + i);
            v.position[1] = terrain->bounds.y1 - TERRAIN_XY_DIST * (float)(sy + j);
            v.position[2] = Height(terrain, sx + i, sy + j);
            VertexNormal(terrain, sx + i, sy + j, v.normal);
            v.uv[0] = s_texCoords.t[i];
            v.uv[1] = s_texCoords.t[j];
        }
    update->scratchChunk[0] = (int32_t)coord[0];
    update->scratchChunk[1] = (int32_t)coord[1];
}

void ChunkBuildHighVertices(TerrainUpdateState* update, Terrain* terrain, const uint32_t coord[2]) {
    MemFree(update->highDetailVertices);
    TerrainHighVertex* out = (TerrainHighVertex*)MEM_ALLOC(sizeof(TerrainHighVertex) * CHUNK_HIGH_VERTICES, 0);
    update->highDetailVertices = out;
    TerrainMapMgr& mgr = terrain->mapMgr;
    uint32_t sx = coord[0] * TERRAIN_CHUNK_SIZE, sy = coord[1] * TERRAIN_CHUNK_SIZE;
    TerrainTexBuildCornerOrder(&terrain->texMgr, terrain, coord);
    // The layers draw the chunk's own variants; a texture task between its steps keeps its draws.
    RandomPm texDraws = terrain->texMgr.m_random;
    TerrainTexSeedChunk(&terrain->texMgr, coord);
    // Normals once per vertex, then copied to the cell corners that share it.
    float normals[ROW * ROW][3];
    for (uint32_t j = 0; j < ROW; ++j)
        for (uint32_t i = 0; i < ROW; ++i)
            VertexNormal(terrain, sx + i, sy + j, normals[j * ROW + i]);
    const uint32_t cornerX[4] = {0, 1, 0, 1}, cornerY[4] = {0, 0, 1, 1};
    for (uint32_t y = 0; y < TERRAIN_CHUNK_SIZE; ++y)
        for (uint32_t x = 0; x < TERRAIN_CHUNK_SIZE; ++x) {
            TerrainHighVertex* cell = out + 4 * (y * TERRAIN_CHUNK_SIZE + x);
            uint8_t tiles[4];
            for (unsigned k = 0; k < 4; ++k) {
                uint32_t vx = sx + x + cornerX[k], vy = sy + y + cornerY[k];
                TerrainHighVertex& v = cell[k];
                v.position[0] = terrain->bounds.x0 + TERRAIN_XY_DIST * (float)vx;
                v.position[1] = terrain->bounds.y1 - TERRAIN_XY_DIST * (float)vy;
                v.position[2] = Height(terrain, vx, vy);
                memcpy(v.normal, normals[(y + cornerY[k]) * ROW + x + cornerX[k]], sizeof v.normal);
                v.light[0] = (float)(x + cornerX[k]) / 32;
                v.light[1] = (float)(y + cornerY[k]) / 32;
                tiles[k] = SampleGridAt(mgr.tileIds, vx, vy);
            }
            uint8_t order = terrain->texMgr.m_cornerOrder[y * TERRAIN_CHUNK_SIZE + x];
            uint32_t vx = sx + x, vy = sy + y;
            unsigned variant = 0;
            if (mgr.tileVariants.bytes.Count()) {
                uint32_t at = (vy * mgr.tileVariants.dims[0] + vx) / 4;
                variant = at < mgr.tileVariants.bytes.Count() ? (mgr.tileVariants.bytes[at] >> (2 * (vx % 4))) & 3 : 0;
            }
            TerrainCellLayers(&terrain->texMgr, terrain, tiles, order, variant, cell);
        }
    terrain->texMgr.m_random = texDraws;
}
