#pragma once
// Terrains for the level-of-detail tests and benchmark: height shapes written into an empty
// terrain's grid, and a small driver that runs the chunk operations in the decimate task's
// phase order (predecimate, triangulate, deliver the split lists, build index lists,
// install) over every chunk, as the terrain update's step loop will.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainLod.h"

#include <stdint.h>
#include <vector>

enum TestTerrainShape { TEST_SHAPE_FLAT, TEST_SHAPE_RAMP, TEST_SHAPE_NOISE, TEST_SHAPE_CLIFFS };

// A terrain of chunksX x chunksY chunks at (0, 0) with the shape's heights (the border row and
// column copy their neighbours) and its chunk ranges.
Terrain* TestTerrainShaped(TestTerrainShape shape, uint32_t chunksX, uint32_t chunksY, uint32_t seed = 1);

struct TestLodCounts {
    unsigned predecimated, triangulated, fixups, indexLists;
};

class TestLodDriver {
public:
    // Records for the chunks of rect (x0, y0, x1, y1), half open; all of them by default.
    explicit TestLodDriver(Terrain* terrain);
    TestLodDriver(Terrain* terrain, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
    ~TestLodDriver();

    // Distance and texture level of every chunk, then one decimate task.
    TestLodCounts Step(const float camera[3]);
    // Only the decimate phases, with the chunks predecimated from camera.
    TestLodCounts Decimate(const float camera[3]);
    TerrainChunk* Chunk(uint32_t x, uint32_t y);
    const std::vector<TerrainChunk*>& Chunks() const { return m_chunks; }

private:
    void Build(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);

    Terrain* m_terrain;
    std::vector<TerrainChunk*> m_chunks;
    TArray<TrnChunkCoord> m_decimation;
    TArray<TrnFixup> m_fixups;
    TArray<TrnChunkCoord> m_modeling;
};

// A terrain position (x east, y north) above sample (sx, sy) at height z.
void TestLodCamera(const Terrain* terrain, float sx, float sy, float z, float out[3]);
