// A terrain's level of detail over any heights a file may hold: errors, peaks, vertices, box
// selection, triangulation, split lists and index lists along a camera path never stop or
// read outside their tables, and the result covers every chunk.
//
// Input: one byte of window size (1 to 3 chunks a side), one of texture quality and LOD
// distance, one of camera count (1 to 8), three bytes a camera (sample x, sample y, height
// class), then the heights as raw floats, row by row (those that are no number become 0, as
// the import refuses them; missing ones stay flat).

#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainChunkGeometry.h"
#include "Engine/Map/Terrain/TerrainLod.h"
#include "Tests/Support/TestTerrainLod.h"

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    uint32_t cx = 1 + data[0] % 3, cy = 1 + data[0] / 3 % 3;
    uint32_t quality = data[1] & 3;
    const float distances[4] = {1.0f, 10.0f, 0.05f, 3.0f};
    unsigned cameras = 1 + (data[2] & 7);
    size_t at = 3;
    Terrain* terrain = TestTerrainShaped(TEST_SHAPE_FLAT, cx, cy);
    TerrainTexSetQuality(&terrain->texMgr, quality);
    TerrainSetLodDistance(terrain, distances[data[1] >> 2 & 3]);
    float path[8][3];
    for (unsigned i = 0; i < cameras; ++i, at += 3) {
        uint8_t b[3] = {0, 0, 0};
        for (unsigned k = 0; k < 3 && at + k < size; ++k)
            b[k] = data[at + k];
        TestLodCamera(terrain, (float)b[0] * 32 * cx / 255, (float)b[1] * 32 * cy / 255, -50.0f * b[2] * b[2], path[i]);
    }
    for (uint32_t y = 0; y < terrain->dims[1] && at + 4 <= size; ++y)
        for (uint32_t x = 0; x < terrain->dims[0] && at + 4 <= size; ++x, at += 4) {
            float h;
            memcpy(&h, data + at, 4);
            SampleGridAt(terrain->mapMgr.heights, x, y) = isfinite(h) ? h : 0;
        }
    SampleGridFillBorder(&terrain->mapMgr.heights);
    TerrainComputeChunkRanges(terrain);
    {
        TestLodDriver driver(terrain);
        for (unsigned i = 0; i < cameras; ++i) {
            driver.Step(path[i]);
            for (TerrainChunk* chunk : driver.Chunks()) {
                if (chunk->m_splitsToBeSent || chunk->FlagTest(CHUNK_FLAG_AWAITING_TRIANGULATION))
                    abort();
                if (!chunk->FlagTest(CHUNK_FLAG_HIGH_DETAIL) && chunk->triangleCount < 2)
                    abort();
            }
        }
        for (TerrainChunk* chunk : driver.Chunks()) {
            ChunkBuildLowVertices(&terrain->update, terrain, chunk->coord);
            ChunkBuildHighVertices(&terrain->update, terrain, chunk->coord);
        }
    }
    TerrainSetLodDistance(nullptr, 1.0f);
    TerrainDestroy(terrain);
    return 0;
}
