#include "Tests/Support/TestTerrainLod.h"

#include "Engine/Map/Terrain/TerrainChunkGeometry.h"
#include "Engine/Map/Terrain/TerrainChunkModel.h"

#include <math.h>

namespace {

float ShapeHeight(TestTerrainShape shape, uint32_t x, uint32_t y, uint32_t seed) {
    switch (shape) {
    case TEST_SHAPE_FLAT:
        return -100;
    case TEST_SHAPE_RAMP:
        return -10.0f * (float)x - 3.0f * (float)y;
    case TEST_SHAPE_NOISE: {
        // A hash per sample over a gentle swell.
        uint32_t h = (x * 73856093u) ^ (y * 19349663u) ^ (seed * 83492791u);
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return -200 * sinf((float)x / 9) * cosf((float)y / 13) - (float)(h % 160);
    }
    case TEST_SHAPE_CLIFFS:
        // A checkerboard of plateaus 3000 apart, 16 samples wide, off the box grid.
        return ((x + 5) / 16 + (y + 3) / 16) % 2 ? -3000.0f - (float)x : -(float)y;
    }
    return 0;
}

}  // namespace

Terrain* TestTerrainShaped(TestTerrainShape shape, uint32_t chunksX, uint32_t chunksY, uint32_t seed) {
    TerrainRect rect = {0, 0, TERRAIN_XY_DIST * TERRAIN_CHUNK_SIZE * chunksX,
                        TERRAIN_XY_DIST * TERRAIN_CHUNK_SIZE * chunksY};
    Terrain* terrain = TerrainCreateEmpty(rect, 0);
    for (uint32_t y = 0; y < terrain->dims[1]; ++y)
        for (uint32_t x = 0; x < terrain->dims[0]; ++x)
            SampleGridAt(terrain->mapMgr.heights, x, y) = ShapeHeight(shape, x, y, seed);
    SampleGridFillBorder(&terrain->mapMgr.heights);
    TerrainComputeChunkRanges(terrain);
    return terrain;
}

void TestLodCamera(const Terrain* terrain, float sx, float sy, float z, float out[3]) {
    out[0] = terrain->bounds.x0 + TERRAIN_XY_DIST * sx;
    out[1] = terrain->bounds.y1 - TERRAIN_XY_DIST * sy;
    out[2] = z;
}

TestLodDriver::TestLodDriver(Terrain* terrain) : m_terrain(terrain) {
    Build(0, 0, terrain->chunkDims[0], terrain->chunkDims[1]);
}

TestLodDriver::TestLodDriver(Terrain* terrain, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
    : m_terrain(terrain) {
    Build(x0, y0, x1, y1);
}

void TestLodDriver::Build(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    ChunkMgr* mgr = &m_terrain->chunkMgr;
    ChunkRectIter iter;
    for (ChunkRectIterInit(&iter, mgr, x0, y0, x1, y1); !ChunkRectIterDone(iter); ChunkRectIterNext(&iter)) {
        TerrainChunk* chunk = ChunkGetOrCreate(&iter);
        ChunkSetCoord(chunk, iter.x, iter.y, m_terrain->bounds.x0, m_terrain->bounds.y1);
        uint32_t sx = iter.x * TERRAIN_CHUNK_SIZE, sy = iter.y * TERRAIN_CHUNK_SIZE, n = TERRAIN_CHUNK_SIZE;
        SampleGrid<float>& h = m_terrain->mapMgr.heights;
        const float corners[4] = {SampleGridAt(h, sx, sy), SampleGridAt(h, sx + n, sy), SampleGridAt(h, sx, sy + n),
                                  SampleGridAt(h, sx + n, sy + n)};
        ChunkSetCorners(chunk, corners);
        ChunkBuildErrors(&m_terrain->update, m_terrain, chunk->coord);
        ChunkBuildPeaks(&m_terrain->update, m_terrain, chunk->coord);
        chunk->flags = (chunk->flags & ~CHUNK_FLAG_NEW_GEOMETRY) | CHUNK_FLAG_BUILT | CHUNK_FLAG_GEOMETRY_BUILT;
        m_chunks.push_back(chunk);
    }
    // Neighbours link both ways, built records only.
    for (TerrainChunk* chunk : m_chunks) {
        int32_t x = (int32_t)chunk->coord[0], y = (int32_t)chunk->coord[1];
        const int32_t dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
        for (unsigned d = 0; d < 4; ++d) {
            int32_t nx = x + dx[d], ny = y + dy[d];
            chunk->neighbours[d] = nullptr;
            if (nx >= (int32_t)x0 && ny >= (int32_t)y0 && nx < (int32_t)x1 && ny < (int32_t)y1) {
                uint32_t coord[2] = {(uint32_t)nx, (uint32_t)ny};
                chunk->neighbours[d] = ChunkLookup(mgr, coord);
            }
        }
    }
}

TestLodDriver::~TestLodDriver() {
    ChunkMgr* mgr = &m_terrain->chunkMgr;
    for (TerrainChunk* chunk : m_chunks) {
        ChunkRectIter iter;
        ChunkRectIterInit(&iter, mgr, chunk->coord[0], chunk->coord[1], chunk->coord[0] + 1, chunk->coord[1] + 1);
        ChunkRelease(&iter);
    }
}

TerrainChunk* TestLodDriver::Chunk(uint32_t x, uint32_t y) {
    uint32_t coord[2] = {x, y};
    return ChunkLookup(&m_terrain->chunkMgr, coord);
}

TestLodCounts TestLodDriver::Step(const float camera[3]) {
    for (TerrainChunk* chunk : m_chunks)
        ChunkMeasureDistance(chunk, m_terrain, camera);
    return Decimate(camera);
}

TestLodCounts TestLodDriver::Decimate(const float camera[3]) {
    TestLodCounts counts = {};
    for (TerrainChunk* chunk : m_chunks) {
        ChunkPredecimate(chunk, camera, &m_decimation);
        ++counts.predecimated;
    }
    auto markModeling = [&](TerrainChunk* chunk) {
        if (!chunk->FlagTest(CHUNK_FLAG_AWAITING_MODELING)) {
            chunk->flags |= CHUNK_FLAG_AWAITING_MODELING;
            m_modeling.Add({chunk->coord[0], chunk->coord[1]});
        }
        chunk->flags |= CHUNK_FLAG_AWAITING_INSTALL;
    };
    // Phase 0: the list grows while it is walked.
    for (unsigned i = 0; i < m_decimation.Count(); ++i) {
        TerrainChunk* chunk = Chunk(m_decimation[i].x, m_decimation[i].y);
        if (!chunk || !ChunkIsBuilt(chunk))
            continue;
        ChunkTriangulate(chunk, m_terrain->chunkDims, &m_decimation, &m_fixups);
        ChunkRequestResend(chunk, &m_fixups);
        markModeling(chunk);
        ++counts.triangulated;
    }
    // Phase 1.
    const int32_t dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
    for (unsigned i = 0; i < m_fixups.Count(); ++i) {
        TrnFixup f = m_fixups[i];
        TerrainChunk* sender = Chunk(f.x, f.y);
        int32_t nx = (int32_t)f.x + dx[f.direction], ny = (int32_t)f.y + dy[f.direction];
        bool inside = nx >= 0 && ny >= 0 && nx < (int32_t)m_terrain->chunkDims[0] && ny < (int32_t)m_terrain->chunkDims[1];
        TerrainChunk* receiver = inside ? Chunk((uint32_t)nx, (uint32_t)ny) : nullptr;
        if (!sender || !receiver || !ChunkIsBuilt(sender) || !ChunkIsBuilt(receiver))
            continue;
        ChunkReceiveSplits(sender, m_terrain->chunkDims, receiver, f.direction, &m_fixups);
        markModeling(receiver);
        ++counts.fixups;
    }
    // Phase 2, then the install point.
    for (unsigned i = 0; i < m_modeling.Count(); ++i) {
        TerrainChunk* chunk = Chunk(m_modeling[i].x, m_modeling[i].y);
        if (!chunk || !ChunkIsBuilt(chunk))
            continue;
        ChunkBuildIndexList(chunk);
        ++counts.indexLists;
    }
    for (unsigned i = 0; i < m_modeling.Count(); ++i)
        if (TerrainChunk* chunk = Chunk(m_modeling[i].x, m_modeling[i].y))
            if (chunk->FlagTest(CHUNK_FLAG_AWAITING_INSTALL))
                ChunkInstall(chunk, m_terrain);
    m_decimation.Trim(0);
    m_fixups.Trim(0);
    m_modeling.Trim(0);
    return counts;
}
